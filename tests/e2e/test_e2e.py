"""End-to-end scenarios: the real executable in a real X window, driven by real key events.
Usage: test_e2e.py RUN_DIR SCENARIO"""

import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import GameSession, rms  # noqa: E402

MAIN_MENU = ["play", "learn_sounds", "instructions", "credits", "donate", "exit_game"]


def expect(condition, message):
    if not condition:
        raise AssertionError(message)


def walk_main_menu(s):
    """Hears the intro, then steps through every entry of a fresh main menu and leaves."""
    s.wait_window()
    s.wait_spoken("play")
    left, right = s.audio()
    expect(rms(left) > 100 and rms(right) > 100, "the intro was not heard (rms %.1f / %.1f)" % (rms(left), rms(right)))
    since = len(s.speech.texts())
    for entry in MAIN_MENU[1:]:
        s.key("Down")
        since = s.wait_spoken(entry, since=since) + 1
    s.key("Down")  # the last entry stays: no wrap to "play"
    s.key("Escape")
    status = s.wait_exit()
    expect(status == 0, "exit status %s" % status)


def scenario_main_menu(run_dir):
    s = GameSession(run_dir)
    try:
        walk_main_menu(s)
        expect(s.speech.texts().count("play") == 1, "the menu wrapped around: %r" % s.speech.texts())
    finally:
        s.close()


def scenario_replay(run_dir):
    """A recorded session replays to the same transcript, with no keyboard at all."""
    recording = os.path.join(tempfile.mkdtemp(prefix="mirk-rec-"), "session.rec")
    s = GameSession(run_dir, {"MIRKHALLOW_RECORD": recording})
    try:
        walk_main_menu(s)
        recorded = s.speech.texts()
    finally:
        s.close()
    for attempt in range(2):
        r = GameSession(run_dir, {"MIRKHALLOW_REPLAY": recording})
        try:
            status = r.wait_exit(timeout=60)
            expect(status == 0, "replay exit status %s\n%s" % (status, r.stdout()))
            expect(r.speech.texts() == recorded,
                   "replay %d differs:\n%r\n%r" % (attempt + 1, r.speech.texts(), recorded))
        finally:
            r.close()


def scenario_story(run_dir):
    """The first shipped pack in story mode: its introduction, a few seconds of walking with the
    status keys, the console, then Escape to the game-over report and out through the menu."""
    s = GameSession(run_dir)
    try:
        s.wait_window()
        s.wait_spoken("play")
        s.key("Return")
        since = s.wait_spoken("Select an adventure")
        s.key("Down")
        s.wait_spoken("escape from mirkhallow", since=since)
        s.key("Return")
        since = s.wait_spoken("Select game mode:")
        s.key("Down")
        s.wait_spoken("Story", since=since)
        s.key("Return")
        # The level's introduction: its dialogue may be skipped, then the description box.
        since = s.wait_spoken(lambda t: t.endswith("or escape to skip all."), since=since)
        s.key("Escape")
        s.wait_spoken(lambda t: t.startswith("Level 1, The Waking."), since=since)
        s.key("Return")
        s.hold("Right", 2)
        since = len(s.speech.texts())
        s.key("h")
        s.wait_spoken(lambda t: t.endswith("health of 10"), since=since)
        s.key("grave")
        since = s.wait_spoken(lambda t: t.startswith("Enter console command:"))
        s.type("vhllxxjvxdhpr")
        s.key("Return")
        s.wait_spoken("Extra life granted. You now have 2 lives", since=since)
        s.key("Escape")
        s.wait_spoken(lambda t: t.startswith("Press space to read the whole text"))
        s.key("space")
        s.wait_spoken(lambda t: t.startswith("Game Over!"))
        s.key("Return")
        since = s.wait_spoken("play")
        s.key("Escape")
        status = s.wait_exit()
        expect(status == 0, "exit status %s\n%s" % (status, s.stdout()))
    finally:
        s.close()


SCENARIOS = {name[len("scenario_"):]: fn for name, fn in globals().items() if name.startswith("scenario_")}

if __name__ == "__main__":
    run_dir, name = sys.argv[1], sys.argv[2]
    SCENARIOS[name](run_dir)
    print("1 passed, 0 failed")
