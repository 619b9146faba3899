"""End-to-end scenarios: the real executable in a real X window, driven by real key events.
Usage: test_e2e.py RUN_DIR SCENARIO (for "installed", the build folder instead of RUN_DIR)"""

import json
import os
import shutil
import subprocess
import signal
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import GameSession, SpeechServer, rms  # noqa: E402

GAME_MODES = ["Story", "Survival Mode"]
MAIN_MENU = ["play", "learn_sounds", "instructions", "credits", "donate", "options", "exit_game"]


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


def heard_the_same(replayed, recorded):
    """A replay says every message the recorded session said, in the same order, and both end on
    the same words. It may say more: in play a message that interrupts may drop the ones queued
    before it unsaid, while a replay, however fast it runs, hands every message over."""
    said = iter(replayed)
    return all(any(text == heard for heard in said) for text in recorded) and replayed[-1:] == recorded[-1:]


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
            expect(heard_the_same(r.speech.texts(), recorded),
                   "replay %d differs:\n%r\n%r" % (attempt + 1, r.speech.texts(), recorded))
        finally:
            r.close()


SAMPLE_RATE = 44100


def louder_side(s, seconds=0.4):
    """"right" or "left" when the last stretch of mixed output is clearly louder on that side, else None."""
    left, right = s.audio()
    window = int(SAMPLE_RATE * seconds)
    if len(left) < window:
        return None
    l, r = rms(left, -window), rms(right, -window)
    if r > 100 and r > 1.2 * l:
        return "right"
    if l > 100 and l > 1.2 * r:
        return "left"
    return None


def choose_mode(s, mode):
    """From the start through the main menu and the first shipped pack to the chosen mode.
    Returns the transcript index of the mode's name."""
    s.wait_window()
    s.wait_spoken("play")
    s.key("Return")
    since = s.wait_spoken("Select an adventure")
    s.key("Down")
    s.wait_spoken("escape from mirkhallow", since=since)
    s.key("Return")
    since = s.wait_spoken("Select game mode:")
    s.key(*["Down"] * (GAME_MODES.index(mode) + 1))  # the menu starts on its prompt
    since = s.wait_spoken(mode, since=since)
    s.key("Return")
    return since


def choose_story(s):
    """From the main menu to the first level of the first shipped pack in story mode, past its
    dialogue's first line and its description box. Returns the transcript index reached."""
    since = choose_mode(s, "Story")
    since = s.wait_spoken(lambda t: t.startswith("Cold earth presses on your face."), since=since)
    s.wait_spoken(lambda t: t.endswith("or escape to skip all."), since=since)
    s.key("Escape")
    since = s.wait_spoken(lambda t: t.startswith("Level 1, The Waking."), since=since)
    s.key("Return")
    return since


def back_through_game_over(s, report="Game Over!"):
    """Escape during play: the name for a high score when one was earned, the final report (after
    the viewer's hint the first time), then back to the main menu. Returns the transcript index of
    the menu's "play"."""
    since = len(s.speech.texts())
    s.key("Escape")
    index = s.wait_spoken(lambda t: t.startswith(("Press space to read the whole text", report, "New high score!")),
                          since=since)
    if s.speech.texts()[index].startswith("New high score!"):
        s.type("Ada")
        s.key("Return")
        index = s.wait_spoken(lambda t: t.startswith("Congratulations Ada!"), since=index)
        s.key("Return")  # the congratulation box
        index = s.wait_spoken(lambda t: t.startswith(("Press space to read the whole text", report)), since=index)
    if not s.speech.texts()[index].startswith(report):
        s.key("space")
        s.wait_spoken(lambda t: t.startswith(report), since=index)
    s.key("Return")
    return s.wait_spoken("play", since=index)


def leave_through_game_over(s, report="Game Over!"):
    """Back through the game-over report to the main menu, and out. Returns the exit status."""
    back_through_game_over(s, report)
    s.key("Escape")
    return s.wait_exit()


def heard_without_a_key(s, timeout=15):
    """Whether the output turns audible in both ears within `timeout` seconds from now, with no
    key pressed meanwhile."""
    start = len(s.audio()[0])
    window = SAMPLE_RATE // 2
    deadline = time.time() + timeout
    while time.time() < deadline:
        left, right = s.audio()
        if len(left) - start >= window and rms(left, -window) > 30 and rms(right, -window) > 30:
            return True
        time.sleep(0.2)
    return False


def scenario_menu_music(run_dir):
    """The main menu's music plays as soon as it has been read, with nobody pressing a key: after
    the intro, and again when a game has ended and handed back to the menu."""
    s = GameSession(run_dir)
    try:
        s.wait_window()
        s.wait_spoken("play")
        expect(heard_without_a_key(s), "the main menu was silent after the intro")
        choose_story(s)
        back_through_game_over(s)
        expect(heard_without_a_key(s), "the main menu was silent after the game")
        s.key("Escape")
        status = s.wait_exit()
        expect(status == 0, "exit status %s" % status)
    finally:
        s.close()


def scenario_story(run_dir, extra_env=None):
    """Story mode on the first shipped pack: its introduction, a walk to the right, the status
    keys, the console, then Escape to the report."""
    s = GameSession(run_dir, extra_env)
    try:
        choose_story(s)
        s.hold("Right", 2)  # past the first bone dust

        reports = {
            "h": lambda t: t == "10 health of 10",
            "c": lambda t: t == "0 bone dust for extra lives, 0 bone dust for saves",
            "i": lambda t: t.startswith("Level 1, The Waking. 10 health of 10.") and t.endswith("1 lives remaining."),
        }
        for key_name, heard in reports.items():
            since = len(s.speech.texts())
            s.hold(key_name, 0.25)  # the reports follow held keys, looked at once a frame
            try:
                s.wait_spoken(heard, since=since)
            except AssertionError as e:
                raise AssertionError("status key %s: %s" % (key_name, e))

        s.key("grave")
        since = s.wait_spoken(lambda t: t.startswith("Enter console command:"))
        s.type("vhllxxjvxdhpr")
        s.key("Return")
        s.wait_spoken("Extra life granted. You now have 2 lives", since=since)
        status = leave_through_game_over(s)
        expect(status == 0, "exit status %s\n%s" % (status, s.stdout()))
        expect("cannot play with a buffer" not in s.stdout(), "the device fell back:\n" + s.stdout())
    finally:
        s.close()


def scenario_story_lowest_latency(run_dir):
    """The same story at the lowest latency, where a press ends the frame's sleep: the keys the
    loop reads once, the keys it reads held, the console's typing and the way out all work alike,
    and the device plays at the size chosen."""
    config = tempfile.mkdtemp(prefix="mirk-e2e-config-")
    try:
        os.makedirs(os.path.join(config, "mirkhallow"))
        with open(os.path.join(config, "mirkhallow", "config.ini"), "w") as f:
            f.write("[sound]\nlatency = lowest\n")
        scenario_story(run_dir, {"XDG_CONFIG_HOME": config})
    finally:
        shutil.rmtree(config, ignore_errors=True)


def scenario_level_end(run_dir):
    """The first level run to its end: its report, the next level's introduction, Escape to the
    game-over report. The session is recorded, and its replay says the same things in order."""
    recording = os.path.join(tempfile.mkdtemp(prefix="mirk-rec-"), "level.rec")
    s = GameSession(run_dir, {"MIRKHALLOW_RECORD": recording})
    try:
        choose_story(s)
        s.xdotool("keydown", "shift")
        s.xdotool("keydown", "Right")
        try:
            since = s.wait_spoken("Level 1, The Waking, complete!", timeout=60)
        finally:
            s.xdotool("keyup", "Right")
            s.xdotool("keyup", "shift")
        index = s.wait_spoken(lambda t: t.startswith("Press space to read the whole text"), since=since)
        s.key("space")
        s.wait_spoken(lambda t: t.startswith("Time taken: "), since=index)
        s.key("Return")
        since = s.wait_spoken(lambda t: t.startswith('The Gravekeeper: "You still carry'), since=index)
        s.key("Escape")  # the rest of the dialogue
        s.wait_spoken(lambda t: t.startswith("Level 2, Gravedigger's Rest."), since=since)
        s.key("Return")
        time.sleep(1)
        status = leave_through_game_over(s)
        expect(status == 0, "exit status %s\n%s" % (status, s.stdout()))
        left, right = s.audio()
        expect(rms(left) > 100 and rms(right) > 100, "the level was silent")
        recorded = s.speech.texts()
    finally:
        s.close()

    r = GameSession(run_dir, {"MIRKHALLOW_REPLAY": recording})
    try:
        status = r.wait_exit(timeout=120)
        expect(status == 0, "replay exit status %s\n%s" % (status, r.stdout()))
        expect(heard_the_same(r.speech.texts(), recorded), "the replay differs:\n%r\n%r" % (r.speech.texts(), recorded))
    finally:
        r.close()


def scenario_survival(run_dir):
    """Survival mode on the first shipped pack: the first wave's box, a moment of play, Escape to
    the summary (after the name, when the weapon the pack hands out at the start earned a high
    score), back out."""
    s = GameSession(run_dir)
    try:
        since = choose_mode(s, "Survival Mode")
        since = s.wait_spoken(lambda t: t.startswith("Survival Mode - Wave 1! Survive as long as you can!"), since=since)
        s.key("Return")
        s.hold("Right", 1)
        status = leave_through_game_over(s, "Survival Mode Complete!\nFinal Wave Reached: 1")
        expect(status == 0, "exit status %s\n%s" % (status, s.stdout()))
        left, right = s.audio()
        expect(rms(left) > 100 and rms(right) > 100, "survival was silent")
    finally:
        s.close()


def write_player_pack(data_home, name, levels):
    """A pack in the player's own folder; the menu lists every pack by name."""
    folder = os.path.join(data_home, "mirkhallow", "levels", name)
    os.makedirs(folder)
    for number, record in enumerate(levels, 1):
        with open(os.path.join(folder, "%d.json" % number), "w") as f:
            json.dump(record, f)


def short_level(level_id, right, objects=()):
    return {"level_id": level_id, "name": "Stretch %d" % level_id, "boundaries": {"left": 0, "right": right},
            "player_start": {"x": 0, "y": 0}, "objects": list(objects)}


def start_player_pack_story(s, spoken_name):
    """From the start through the main menu to story mode on the player's pack of that name."""
    s.wait_window()
    s.wait_spoken("play")
    s.key("Return")
    since = s.wait_spoken("Select an adventure")
    s.key("Down")
    since = s.wait_spoken(spoken_name, since=since)
    s.key("Return")
    since = s.wait_spoken("Select game mode:", since=since)
    s.key("Down")
    since = s.wait_spoken("Story", since=since)
    s.key("Return")
    return since


def scenario_stereo(run_dir):
    """One looping sound ahead on the right of a silent level: it is heard louder on the right
    while the player walks up to it, and louder on the left once passed. With the channels
    swapped, it is heard on the left first."""
    data_home = tempfile.mkdtemp(prefix="mirk-data-")
    dust = {"x_range": [6, 6], "y": 0, "sound": "bone_dust", "collectible": True}  # walking does not take it
    write_player_pack(data_home, "a_lone_sound", [short_level(1, 40, [dust])])
    s = GameSession(run_dir, {"XDG_DATA_HOME": data_home})
    try:
        start_player_pack_story(s, "a lone sound")
        heard = []
        for _ in range(30):
            side = louder_side(s)
            if side and heard[-1:] != [side]:
                heard.append(side)
            if side == "left" and "right" in heard:
                break
            s.hold("Right", 0.3)  # about one unit a step
            time.sleep(0.4)  # the mixed output of the last stretch reaches the file
        expect(heard == ["right", "left"], "heard ahead then behind on these sides: %r" % heard)
        s.key("Escape")
        since = s.wait_spoken(lambda t: t.startswith("Press space to read the whole text"))
        s.key("Return")
        s.wait_spoken("play", since=since)
        s.key("Escape")
        status = s.wait_exit()
        expect(status == 0, "exit status %s\n%s" % (status, s.stdout()))
    finally:
        s.close()
        shutil.rmtree(data_home, ignore_errors=True)


def scenario_held_key_death(run_dir):
    """Right held down into an open grave with the last life, after a level won for the points:
    the name entry opens while Right is still down. Its repeats say nothing there, and the name
    typed with Right still held is the one filed."""
    data_home = tempfile.mkdtemp(prefix="mirk-data-")
    write_player_pack(data_home, "a_long_hold", [short_level(1, 2), short_level(2, 50, [{"type": "grave", "x": 4, "y": 0}])])
    s = GameSession(run_dir, {"XDG_DATA_HOME": data_home})
    try:
        since = start_player_pack_story(s, "a long hold")
        s.hold("Right", 1.5)  # to the end of the first level
        since = s.wait_spoken(lambda t: t.startswith("Press space to read the whole text"), since=since)
        s.key("Return")  # the report
        time.sleep(0.5)
        s.xdotool("keydown", "Right")
        try:
            since = s.wait_spoken("New high score! Enter your name: Empty text field", since=since)
            time.sleep(1.5)  # held on for a dozen repeats
            expect("End of text" not in s.speech.texts()[since:],
                   "the held key acted in the name entry: %r" % s.speech.texts()[since:])
            s.type("Ada")
            s.key("Return")
        finally:
            s.xdotool("keyup", "Right")
        since = s.wait_spoken("Submitted: Ada", since=since)
        s.wait_spoken(lambda t: t.startswith("Congratulations Ada!"), since=since)
        s.key("Return")  # the congratulation box
        since = s.wait_spoken(lambda t: t.startswith("Game Over!"), since=since)
        s.key("Return")
        s.wait_spoken("play", since=since)
        s.key("Escape")
        status = s.wait_exit()
        expect(status == 0, "exit status %s\n%s" % (status, s.stdout()))
    finally:
        s.close()
        shutil.rmtree(data_home, ignore_errors=True)


EXAMPLE_PACK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs", "example-pack",
                            "crypt_of_whispers")


def install_into_temp_prefix(build_dir):
    """cmake --install into a staging folder (DESTDIR) for the prefix /opt/mirkhallow; returns the
    folder that holds the installed prefix."""
    destdir = tempfile.mkdtemp(prefix="mirk-destdir-")
    cmake = os.environ.get("CMAKE_COMMAND", "cmake")
    subprocess.run([cmake, "--install", build_dir, "--prefix", "/opt/mirkhallow"], env={**os.environ, "DESTDIR": destdir},
                   check=True, stdout=subprocess.DEVNULL)
    return os.path.join(destdir, "opt", "mirkhallow")


def tree_state(folder):
    """Every entry under the folder with its size and modification time."""
    state = {}
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(root, name)
            info = os.lstat(path)
            state[os.path.relpath(path, folder)] = (info.st_size, info.st_mtime_ns)
    return state


def scenario_installed(build_dir):
    """The installed launcher started from another folder: to the main menu and out; then with a
    pack in the player's own folder, which the pack menu lists and whose first level plays. The
    installed tree is left as it was."""
    prefix = install_into_temp_prefix(build_dir)
    try:
        play_the_installed_game(prefix)
    finally:
        shutil.rmtree(os.path.dirname(os.path.dirname(prefix)), ignore_errors=True)


def play_the_installed_game(prefix):
    before = tree_state(prefix)
    elsewhere = tempfile.mkdtemp(prefix="mirk-cwd-")
    launcher = [os.path.join(prefix, "games", "mirkhallow")]

    s = GameSession(prefix, command=launcher, cwd=elsewhere)
    try:
        walk_main_menu(s)
    finally:
        s.close()

    data_home = tempfile.mkdtemp(prefix="mirk-data-")
    shutil.copytree(EXAMPLE_PACK, os.path.join(data_home, "mirkhallow", "levels", "crypt_of_whispers"))
    s = GameSession(prefix, {"XDG_DATA_HOME": data_home}, command=launcher, cwd=elsewhere)
    try:
        s.wait_window()
        s.wait_spoken("play")
        s.key("Return")
        since = s.wait_spoken("Select an adventure")
        s.key("Down")  # the player's pack sorts first
        s.wait_spoken("crypt of whispers", since=since)
        s.key("Return")
        since = s.wait_spoken("Select game mode:", since=since)
        s.key("Down")
        since = s.wait_spoken("Story", since=since)
        s.key("Return")
        s.wait_spoken(lambda t: t.startswith("Level 1, The Whispering Stair."), since=since)
        s.key("Return")
        s.hold("Right", 1)
        status = leave_through_game_over(s)
        expect(status == 0, "exit status %s\n%s" % (status, s.stdout()))
    finally:
        s.close()
    expect(tree_state(prefix) == before, "the game wrote into the installed tree")
def expect_files_whole(s):
    """Every config.ini the game keeps reads as INI lines and every save as JSON; returns the saves."""
    saves = []
    for folder, _, names in os.walk(s.env["XDG_CONFIG_HOME"]):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8") as f:
                text = f.read()
            if name == "config.ini":
                for line in text.splitlines():
                    stripped = line.strip()
                    expect(not stripped or stripped.startswith(("[", ";", "#")) or "=" in stripped,
                           "config.ini has a broken line %r:\n%s" % (line, text))
                expect(text.endswith("\n"), "config.ini ends mid-line:\n%s" % text)
            elif name.startswith("save_"):
                saves.append(json.loads(text))
    return saves


def run_log(s):
    try:
        with open(os.path.join(s.env["XDG_STATE_HOME"], "mirkhallow", "last-run.log")) as f:
            return f.read()
    except OSError as e:
        raise AssertionError("no log of the run: %s" % e)


def scenario_sigterm_menu(run_dir):
    """SIGTERM in the main menu (what logout sends) ends the game at once and in order; its log
    holds every line it printed, and the next run keeps it as the previous run's."""
    state = tempfile.mkdtemp(prefix="mirk-state-")
    logs = []
    for _ in range(2):
        s = GameSession(run_dir, {"XDG_STATE_HOME": state})
        try:
            s.wait_window()
            s.wait_spoken("play")
            s.key("Down")
            s.wait_spoken("learn_sounds")
            status = s.signal_and_wait(signal.SIGTERM)
            expect(status == 0, "exit status %s\n%s" % (status, s.stdout()))
            expect("Received SIGTERM, ending the game.\n" in s.stdout(), "no word of the signal:\n" + s.stdout())
            expect(run_log(s) == s.stdout(), "the log differs from what was printed:\n%r\n%r" % (run_log(s), s.stdout()))
            expect_files_whole(s)
            logs.append(run_log(s))
        finally:
            s.close()
    with open(os.path.join(state, "mirkhallow", "last-run.1.log")) as f:
        expect(f.read() == logs[0], "the previous run's log was not kept")
    shutil.rmtree(state, ignore_errors=True)


def scenario_closed_streams(run_dir):
    """Started with standard input, output and error all closed, the game reaches its main menu,
    is heard there, keeps its log of the run and ends on SIGTERM."""
    s = GameSession(run_dir, closed_streams=True)
    try:
        s.wait_window()
        s.wait_spoken("play")
        s.key("Down")
        s.wait_spoken("learn_sounds")
        status = s.signal_and_wait(signal.SIGTERM)
        expect(status == 0, "exit status %s\n%s" % (status, run_log(s)))
        expect("Received SIGTERM, ending the game.\n" in run_log(s), "not in the log:\n" + run_log(s))
        expect(s.stdout() == "", "standard output was open: %r" % s.stdout())
    finally:
        s.close()


def scenario_sigint_level(run_dir):
    """Ctrl+C in the middle of a story level, just after a save: the game ends in order and the
    save is whole."""
    s = GameSession(run_dir)
    try:
        choose_story(s)
        s.hold("Right", 1)
        s.key("grave")
        since = s.wait_spoken(lambda t: t.startswith("Enter console command:"))
        s.type("gitzpkby")
        s.key("Return")
        s.wait_spoken("Game saved", since=since)
        s.xdotool("keydown", "Right")  # walking when the signal comes
        time.sleep(0.5)
        status = s.signal_and_wait(signal.SIGINT)
        expect(status == 0, "exit status %s\n%s" % (status, s.stdout()))
        saves = expect_files_whole(s)
        expect(len(saves) == 1 and "playerState" in saves[0], "the save is not whole: %r" % saves)
        expect("Received SIGINT, ending the game.\n" in run_log(s), "not in the log:\n" + run_log(s))
    finally:
        s.close()


def scenario_sighup_box(run_dir):
    """SIGHUP while a message box waits for the player ends the game in order, and a state folder
    that cannot be made costs the log alone."""
    blocker = tempfile.NamedTemporaryFile(prefix="mirk-not-a-folder-", delete=False)
    blocker.close()
    s = GameSession(run_dir, {"XDG_STATE_HOME": blocker.name})
    try:
        choose_mode(s, "Story")
        s.wait_spoken(lambda t: t.endswith("or escape to skip all."))
        s.key("Escape")
        s.wait_spoken(lambda t: t.startswith("Level 1, The Waking."))  # the level's box
        status = s.signal_and_wait(signal.SIGHUP)
        expect(status == 0, "exit status %s\n%s" % (status, s.stdout()))
        expect(s.stdout().startswith("Cannot keep a log of this run in "), "no word of the log:\n" + s.stdout())
        expect("Received SIGHUP, ending the game.\n" in s.stdout(), "no word of the signal:\n" + s.stdout())
        expect_files_whole(s)
    finally:
        s.close()
        os.unlink(blocker.name)
def scenario_speech_restart(run_dir):
    """The speech server goes away while the player is in the main menu and is started again on
    the same address: the game keeps talking meanwhile and is heard through the server again.
    Prints how long after the server came back the first menu move arrived through it."""
    s = GameSession(run_dir)
    try:
        s.wait_window()
        s.wait_spoken("play")
        s.speech.kill()
        s.key("Down")  # learn_sounds, for the fallback voice
        s.wait_printed("Speech server lost", timeout=10)
        expect(s.proc.poll() is None, "the game ended when its speech server went away")

        s.speech = SpeechServer(s.speech.path)
        back = time.time()
        # The player goes on moving in the menu, a move every 100 ms, until one is heard again.
        step = 1
        deadline = back + 10
        while not s.speech.texts() and time.time() < deadline:
            s.xdotool("key", "--clearmodifiers", "Down" if step > 0 else "Up")
            step = -step
            time.sleep(0.1)
        heard = s.wait_spoken(lambda t: t in MAIN_MENU, timeout=5)
        first = s.speech.messages[heard]
        print("reconnected %.0f ms and spoke through the server again %.0f ms after it came back"
              % ((s.speech.connected_at[0] - back) * 1000, (first[2] - back) * 1000))
        since = heard + 1
        entry = MAIN_MENU.index(first[1])
        s.key("Down")
        since = s.wait_spoken(MAIN_MENU[entry + 1], since=since) + 1
        s.key("Up")
        s.wait_spoken(MAIN_MENU[entry], since=since)
        out = s.stdout()
        expect(out.count("Speech server lost") == 1 and out.count("Speech server is back.") == 1,
               "one line each way was expected:\n" + out)
        s.key("Escape")
        status = s.wait_exit()
        expect(status == 0, "exit status %s" % status)
    finally:
        s.close()


def scenario_speech_outages(run_dir):
    """The speech server goes away and comes back three times: after every return the player's
    moves in the main menu are heard through it again, the fallback having spoken meanwhile."""
    s = GameSession(run_dir)
    try:
        s.wait_window()
        s.wait_spoken("play")
        moves = ["Down", "Up"]  # every move says another entry
        for outage in range(1, 4):
            s.speech.kill()
            s.key(moves[0])  # for the fallback voice
            moves.reverse()
            wait_until(lambda: s.stdout().count("Speech server lost") == outage,
                       "outage %d was not noticed" % outage, s)
            s.speech = SpeechServer(s.speech.path)
            # The player goes on moving, a move every 100 ms, until one is heard through it.
            deadline = time.time() + 10
            while not s.speech.texts() and time.time() < deadline and s.proc.poll() is None:
                s.xdotool("key", "--clearmodifiers", moves[0])
                moves.reverse()
                time.sleep(0.1)
            s.wait_spoken(lambda t: t in MAIN_MENU, timeout=5)
            wait_until(lambda: s.stdout().count("Speech server is back.") == outage,
                       "not back after outage %d" % outage, s)
        s.key("Escape")
        status = s.wait_exit()
        expect(status == 0, "exit status %s" % status)
    finally:
        s.close()


def wait_until(condition, message, s, timeout=15):
    deadline = time.time() + timeout
    while not condition() and time.time() < deadline and s.proc.poll() is None:
        time.sleep(0.05)
    expect(condition(), message + "\nstdout:\n" + s.stdout())


def scenario_speech_hung(run_dir):
    """A speech server that takes the game's connection and never answers: the game gives up on
    it, reaches the main menu and takes the player's keys there while it speaks through espeak-ng;
    when the server answers at last it is heard through it again, and once the server hangs in
    the middle of a message a signal still ends the game at once and in order."""
    s = GameSession(run_dir, speech_answers=False)
    try:
        s.wait_window()
        s.wait_printed("Speech server lost; speaking through espeak-ng until it is back.")
        # However long the intro plays, enough moves leave the cursor on the menu's last entry,
        # since the menu does not wrap; only a main menu that runs while the server hangs takes them.
        for _ in range(24):
            s.xdotool("key", "--clearmodifiers", "Down")
            time.sleep(0.5)
        expect(not s.speech.texts(), "the hung server was heard: %r" % s.speech.texts())
        s.speech.answer()
        s.wait_printed("Speech server is back.")
        s.key("Up")
        since = s.wait_spoken(MAIN_MENU[-2]) + 1

        s.speech.hang()
        s.key("Down")
        status = s.signal_and_wait(signal.SIGTERM)
        expect(status == 0, "exit status %s\n%s" % (status, s.stdout()))
        expect("Received SIGTERM, ending the game.\n" in s.stdout(), "no word of the signal:\n" + s.stdout())
        expect(MAIN_MENU[-1] not in s.speech.texts()[since:], "the hung server answered: %r" % s.speech.texts())
    finally:
        s.close()


def scenario_speech_rate(run_dir):
    """The player raises the speech rate twice in options: the server is told at once, and the
    next start of the game tells it again as it connects, before anything is said."""
    config = tempfile.mkdtemp(prefix="mirk-e2e-config-")
    try:
        s = GameSession(run_dir, extra_env={"XDG_CONFIG_HOME": config})
        try:
            s.wait_window()
            s.wait_spoken("play")
            expect(not s.speech.settings, "settings were sent before the player chose any: %r" % s.speech.settings)
            s.key("End")
            s.key("Up")
            since = s.wait_spoken("options") + 1
            s.key("Return")
            since = s.wait_spoken("speech rate: the server's own", since=since) + 1
            s.key("Right")
            s.key("Right")
            s.wait_spoken("rate 20", since=since)
            expect("SET SELF RATE 20" in s.speech.settings, "the server was not told: %r" % s.speech.settings)
            s.key("Escape")
            s.key("Escape")
            status = s.wait_exit()
            expect(status == 0, "exit status %s" % status)
        finally:
            s.close()

        s = GameSession(run_dir, extra_env={"XDG_CONFIG_HOME": config})
        try:
            s.wait_window()
            s.wait_spoken("play")
            expect(s.speech.settings[:1] == ["SET SELF RATE 20"],
                   "the remembered rate was not sent at connection: %r" % s.speech.settings)
            s.key("Escape")
            status = s.wait_exit()
            expect(status == 0, "exit status %s" % status)
        finally:
            s.close()
    finally:
        shutil.rmtree(config, ignore_errors=True)


SCENARIOS = {name[len("scenario_"):]: fn for name, fn in globals().items() if name.startswith("scenario_")}

if __name__ == "__main__":
    run_dir, name = sys.argv[1], sys.argv[2]
    SCENARIOS[name](run_dir)
    print("1 passed, 0 failed")
