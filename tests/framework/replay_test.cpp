#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <chrono>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>

#include "libbrannock/clock.hpp"
#include "libbrannock/paths.hpp"
#include "libbrannock/random.hpp"
#include "libbrannock/replay.hpp"
#include "libbrannock/speech_thread.hpp"
#include "support/headless_test.hpp"

using namespace brannock;
namespace fs = std::filesystem;

namespace {

// A small stand-in for a game: frames that read the clock, the held keys and the events, draw
// random numbers and speak what happens, until Escape.
void play_session() {
  seed();
  speak("Ready " + std::to_string(randint(1, 1000000)));
  uint32_t lastReport = get_ticks();
  for (int frame = 0; frame < 10000; ++frame) {
    Event e;
    while (poll_event(e)) {
      if (e.is_key_down(key::Escape)) {
        speak("Bye at " + std::to_string(get_ticks()));
        return;
      }
      if (e.type == EventType::KeyDown) speak("Key " + std::to_string(e.key) + (e.repeat ? " again" : "") + " roll " + std::to_string(randint(1, 6)));
      if (e.type == EventType::TextInput) speak("Typed " + e.text);
    }
    if (is_key_held(key::Right) && get_ticks() - lastReport >= 250) {
      lastReport = get_ticks();
      speak("Walking " + std::to_string(lastReport) + ((mod_state() & mod::Shift) ? " fast" : ""));
    }
    wait(16);
  }
}

// A voice that takes its time over every message, as a speech server does, and keeps what the
// speech thread gave it.
class SlowVoice {
 public:
  std::unique_ptr<SpeechProvider> open() { return std::make_unique<Voice>(*this); }
  std::vector<RecordingSpeech::Message> messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }

 private:
  class Voice : public SpeechProvider {
   public:
    explicit Voice(SlowVoice& to) : to_(to) {}
    bool speak(const std::string& text, bool interrupt, Priority priority) override {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      std::lock_guard lock(to_.mutex_);
      to_.messages_.push_back({text, interrupt, priority});
      return true;
    }
    const char* name() const override { return "slow"; }

   private:
    SlowVoice& to_;
  };
  std::mutex mutex_;
  std::vector<RecordingSpeech::Message> messages_;
};

// The game's voice, a speech queue (which reads the game's clock as the game waits, and so must be
// there alike in the recording and the replay), with everything the game asked it to say kept
// beside it.
class KeptAndQueued : public SpeechProvider {
 public:
  KeptAndQueued(RecordingSpeech& kept, SlowVoice& voice) : kept_(kept), queue_([&voice](VoiceHooks) { return voice.open(); }) {}
  bool speak(const std::string& text, bool interrupt, Priority priority) override {
    kept_.speak(text, interrupt, priority);
    return queue_.speak(text, interrupt, priority);
  }
  bool upkeep() override { return queue_.upkeep(); }
  void close() override { queue_.close(); }
  const char* name() const override { return "kept"; }

 private:
  RecordingSpeech& kept_;
  QueuedSpeech queue_;
};

}  // namespace

class ReplayTest : public HeadlessTest {
 protected:
  void TearDown() override { stop_session(); }

  // A short session recorded from `keys` (the manual clock standing in for real time); its file.
  fs::path record(const std::function<void(ScriptedInput&)>& keys) {
    fs::path file = fs::temp_directory_path() / ("mirk-session-" + std::to_string(::getpid()) + ".rec");
    keys(script());
    auto* manual = new ManualClock(0);
    script().use_clock(manual);
    const OrRefusal<> started = start_recording(file.string(), std::unique_ptr<Clock>(manual));
    EXPECT_TRUE(started) << started.reason();
    play_session();
    stop_session();
    fw->reset();
    return file;
  }
};

TEST_F(ReplayTest, ReplayedSessionSaysTheSameThingsInTheSameOrder) {
  fs::path file = fs::temp_directory_path() / ("mirk-session-" + std::to_string(::getpid()) + ".rec");
  script().pause(100).key_down(key::Right, mod::LShift).pause(1200).key_up(key::Right)
      .type("hé", 50).press(key::A, mod::None, 30).pause(40).press(key::Escape);

  // Record: the scripted feed and the manual clock stand in for the keyboard and real time.
  auto* manual = new ManualClock(0);
  script().use_clock(manual);  // the feed stands in for the keyboard, which has its own time
  const OrRefusal<> recording = start_recording(file.string(), std::unique_ptr<Clock>(manual));
  ASSERT_TRUE(recording) << recording.reason();
  Random::get_instance().freshSeedSource = [] { return std::optional<uint64_t>(987654321); };
  play_session();
  Random::get_instance().freshSeedSource = nullptr;
  stop_session();
  std::vector<std::string> recorded = spoken().texts();
  ASSERT_GE(recorded.size(), 6u);

  // Replay in a fresh framework: no script at all, a different random seed source.
  fw->reset();
  const OrRefusal<> replay = start_replay(file.string());
  ASSERT_TRUE(replay) << replay.reason();
  play_session();
  EXPECT_EQ(spoken().texts(), recorded);
  fs::remove(file);
}

// A menu's wait is cut in slices while the upkeep has work left (a speech server slow to answer,
// config.ini still being written), and that depends on the world outside, not on the recording:
// a replay made while nothing was left must still wait as the recording did.
TEST_F(ReplayTest, AMenuWaitReplaysTheSameWhateverTheUpkeepHasLeft) {
  const auto waitInAMenu = [] {
    for (;;) {
      Event e;
      if (!wait_event(e, 1000)) {
        speak("Still waiting at " + std::to_string(get_ticks()));
      } else if (e.is_key_down(key::Escape)) {
        speak("Bye at " + std::to_string(get_ticks()));
        return;
      } else if (e.type == EventType::KeyDown) {
        speak("Key at " + std::to_string(get_ticks()));
      }
    }
  };
  int upkeepAsked = 0;
  fs::path file = fs::temp_directory_path() / ("mirk-session-" + std::to_string(::getpid()) + ".rec");
  script().pause(350).press(key::A).pause(2500).press(key::Escape);
  auto* manual = new ManualClock(0);
  script().use_clock(manual);
  const OrRefusal<> recording = start_recording(file.string(), std::unique_ptr<Clock>(manual));
  ASSERT_TRUE(recording) << recording.reason();
  Input::get_instance().set_upkeep([&] { return ++upkeepAsked % 7 != 0; });  // busy, now and then idle
  waitInAMenu();
  stop_session();
  const std::vector<std::string> recorded = spoken().texts();
  ASSERT_EQ(recorded.back(), "Bye at 2850");

  for (const bool left : {false, true}) {
    SCOPED_TRACE(left ? "the upkeep always busy" : "nothing left to keep up");
    fw->reset();
    Input::get_instance().set_upkeep([left] { return left; });
    const OrRefusal<> replay = start_replay(file.string());
    ASSERT_TRUE(replay) << replay.reason();
    waitInAMenu();
    EXPECT_EQ(spoken().texts(), recorded);
    stop_session();
  }
  fs::remove(file);
}

// A replay runs as fast as the machine allows, far ahead of a voice that takes its time. A message
// that interrupts right after queued ones (the last line of a level's report, say) must not
// overtake them, or the replay leaves out what the player heard; and its last words are said
// before it leaves.
TEST_F(ReplayTest, AReplaySaysEveryMessageInOrderThoughOneInterruptsTheOnesQueuedBeforeIt) {
  const auto levelReports = [] {
    for (int level = 1;; ++level) {
      Event e;
      if (!wait_event(e) || e.type != EventType::KeyDown) continue;
      if (e.key == key::Escape) {
        speak("Leaving the crypt", false);
        speak("Goodbye", false);
        return;
      }
      speak("Level " + std::to_string(level) + " complete!", false);
      speak("Time taken: " + std::to_string(get_ticks()), false);
      speak("Bone dust: 12", false);
      speak("Press Enter for level " + std::to_string(level + 1), true);
    }
  };
  fs::path file = fs::temp_directory_path() / ("mirk-session-" + std::to_string(::getpid()) + ".rec");
  script().pause(500).press(key::Return).pause(800).press(key::Return).pause(300).press(key::Escape);
  auto* manual = new ManualClock(0);
  script().use_clock(manual);
  RecordingSpeech asked;
  SlowVoice heardInPlay;
  Speech::get_instance().set_provider(std::make_unique<KeptAndQueued>(asked, heardInPlay));
  const OrRefusal<> recording = start_recording(file.string(), std::unique_ptr<Clock>(manual));
  ASSERT_TRUE(recording) << recording.reason();
  levelReports();
  stop_session();
  Speech::get_instance().close();
  const std::vector<RecordingSpeech::Message> recorded = asked.messages;
  ASSERT_EQ(recorded.size(), 10u);

  fw->reset();
  RecordingSpeech askedAgain;
  SlowVoice voice;
  Speech::get_instance().set_provider(std::make_unique<KeptAndQueued>(askedAgain, voice));
  const OrRefusal<> replay = start_replay(file.string());
  ASSERT_TRUE(replay) << replay.reason();
  levelReports();
  Speech::get_instance().close();  // as the game does on leaving
  const std::vector<RecordingSpeech::Message> said = voice.messages();
  ASSERT_EQ(said.size(), recorded.size());
  for (size_t i = 0; i < said.size(); ++i) {
    EXPECT_EQ(said[i].text, recorded[i].text);
    EXPECT_EQ(said[i].interrupt, recorded[i].interrupt) << said[i].text;
  }
  fs::remove(file);
}

// A replay ends the game as an exit of its own, never by ending the process: when the recording
// runs out (status 0), and when the game asks for something the recording does not hold next
// (status 1). Running out of clock readings ends it at the next look at the input, never inside the
// clock read itself: a destructor that stops a sound reads the clock, and a throw there would end
// the process. From then on the replayed clock stands still, so nothing on the way out ends it twice.
TEST_F(ReplayTest, ReplayEndsAsAnExitWithItsStatus) {
  struct Case {
    const char* name;
    std::function<void()> game;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"played to the end and past it",
       [] {
         play_session();
         for (;;) {
           const uint32_t before = get_ticks();
           EXPECT_LT(before, get_ticks()) << "a wait past the recording must not stand still";
           Event e;
           poll_event(e);
         }
       },
       0, "End of the recorded session."},
      {"the clock runs out inside a destructor",
       [] {
         play_session();
         {
           struct StopsASoundOnTheWayOut {
             ~StopsASoundOnTheWayOut() {
               for (int i = 0; i < 1000; ++i) get_ticks();
             }
           } object;
         }
         for (;;) {
           Event e;
           poll_event(e);
         }
       },
       0, "End of the recorded session."},
      {"a wait where the recording polled",
       [] {
         Event e;
         wait_event(e);
       },
       1, "The recorded session went its own way here; stopping the replay."},
  };
  fs::path file = record([](ScriptedInput& keys) { keys.pause(50).press(key::A).pause(20).press(key::Escape); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fw->reset();
    const OrRefusal<> replay = start_replay(file.string());
    ASSERT_TRUE(replay) << replay.reason();
    try {
      c.game();
      ADD_FAILURE() << "the replay never ended";
    } catch (const ReplayEnded& end) {
      EXPECT_EQ(end.status, c.status);
      EXPECT_EQ(end.message, c.message);
    }
    const uint32_t stoodAt = get_ticks();
    EXPECT_EQ(get_ticks(), stoodAt);
    Event e;
    EXPECT_FALSE(poll_event(e));
  }
  fs::remove(file);
}

// A replay plays the recorded game again, saves and high scores included: in an empty folder of
// its own, so the player's config.ini and saves are neither changed by it nor read into it.
TEST_F(ReplayTest, AReplayKeepsItsFilesInAnEmptyFolderOfItsOwn) {
  fs::path file = record([](ScriptedInput& keys) { keys.press(key::Escape); });
  const std::string playersHome = std::getenv("XDG_CONFIG_HOME");
  const std::string variable = "MIRKHALLOW_REPLAY";
  setenv(variable.c_str(), file.c_str(), 1);
  start_session_recording_from_env(mirk::gameTitle);
  unsetenv(variable.c_str());
  const std::string replayHome = std::getenv("XDG_CONFIG_HOME");
  setenv("XDG_CONFIG_HOME", playersHome.c_str(), 1);
  EXPECT_TRUE(replay_active());
  stop_session();
  EXPECT_NE(replayHome, playersHome);
  EXPECT_TRUE(fs::is_directory(replayHome));
  EXPECT_TRUE(fs::is_empty(replayHome));
  fs::remove(file);
}

// A recording names the game that made it: another game's file is refused, not played. One made
// before recordings wrote down the game's choices (version 1) still plays.
TEST_F(ReplayTest, AnotherGamesRecordingIsRefused) {
  fs::path file = record([](ScriptedInput& keys) { keys.press(key::Escape); });
  std::ifstream in(file);
  std::string header, rest((std::istreambuf_iterator<char>(std::getline(in, header))), std::istreambuf_iterator<char>());
  in.close();
  const std::string game = game_folder_name(mirk::gameTitle);
  EXPECT_EQ(header, game + "-recording 3");
  std::ofstream(file) << "othergame-recording 3\n" << rest;
  const OrRefusal<> refused = start_replay(file.string());
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.reason().find("is not a recorded session"), std::string::npos) << refused.reason();

  std::ofstream(file) << game << "-recording 1\n" << rest;
  const OrRefusal<> replay = start_replay(file.string());
  ASSERT_TRUE(replay) << replay.reason();
  EXPECT_EQ(recorded_choice("pack", "crypt"), std::nullopt);
  play_session();
  EXPECT_EQ(spoken().last().rfind("Bye at ", 0), 0u);
  fs::remove(file);
}

TEST(ReplayEvents, RoundTripThroughText) {
  Event e;
  e.type = EventType::TextInput;
  e.text = "a b\n\xF0\x9F\x8E\x83";
  e.mod = mod::LAlt;
  auto back = decode_event(encode_event(e));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->text, e.text);
  EXPECT_EQ(back->mod, e.mod);
  EXPECT_EQ(back->type, EventType::TextInput);
  EXPECT_FALSE(decode_event("down x"));
  EXPECT_FALSE(decode_event("down 1 0 0 zz"));
}
