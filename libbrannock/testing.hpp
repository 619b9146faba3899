// What tests, benchmarks and fuzzers put in place of the outside world: a clock that moves only
// when told, a script of what the player does, a voice that keeps what it was asked to say, and
// the headless framework that brings them up. Built into its own library, which the game does
// not link.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "libbrannock/clock.hpp"
#include "libbrannock/framework.hpp"
#include "libbrannock/music_loader.hpp"

namespace brannock {

// A clock that moves only when told: by the test, or by the code's own waits.
class ManualClock : public Clock {
 public:
  explicit ManualClock(uint32_t start = 0) : now_(start) {}
  uint32_t ticks() override { return now_; }
  void delay(uint32_t ms) override { now_ += ms; }
  void wait(uint32_t ms) override { now_ += ms; }
  void advance(uint32_t ms) { now_ += ms; }
  void advance_to(uint32_t tick) override {
    if (tick > now_) now_ = tick;
  }
  void set(uint32_t tick) { now_ = tick; }
  bool is_manual() const override { return true; }

 private:
  uint32_t now_;
};

// Thrown by the scripted feed when a test's script has run out while the code still waits for
// input: the test ends there instead of hanging.
// Like the game's own ways out it is no std::exception, so nothing the code under test catches
// can swallow it.
struct ScriptExhausted {};

// A test's script of what the player does. Items are delivered in order as the code asks for
// input: each one arrives `delayMs` after the previous one was taken (the manual clock is moved
// on when the code waits). Items made with `at()` arrive at a fixed tick instead and can be
// thrown away by a discard, like keys pressed during a sound.
class ScriptedInput : public InputBackend {
 public:
  ScriptedInput& press(Key k, Mod m = mod::None, uint32_t delayMs = 0);  // down then up
  ScriptedInput& key_down(Key k, Mod m = mod::None, uint32_t delayMs = 0);
  ScriptedInput& key_up(Key k, uint32_t delayMs = 0);
  ScriptedInput& type(const std::string& utf8, uint32_t delayMs = 0);  // TextInput + key presses
  ScriptedInput& text(const std::string& utf8, uint32_t delayMs = 0);  // one TextInput event
  ScriptedInput& quit(uint32_t delayMs = 0);
  ScriptedInput& event(const Event& e, uint32_t delayMs = 0);
  ScriptedInput& at(uint32_t tick, const Event& e);
  // Wait this long (on the game's clock) before the next item arrives.
  ScriptedInput& pause(uint32_t ms);

  bool poll(Event& out) override;
  bool wait(Event& out, int timeoutMs) override;
  void discard_pending() override;
  bool is_key_down(Key k) override { return held_.count(k) != 0; }
  Mod mod_state() override { return mods_; }

  bool exhausted() const { return items_.empty(); }
  size_t remaining() const { return items_.size(); }
  // The clock the script times itself by (the game's clock unless set).
  void use_clock(Clock* c) { clock_ = c; }
  // Polls allowed after the script ran out before it is taken as a hang (a loop that never ends).
  void set_idle_poll_limit(uint64_t limit) { idlePollLimit_ = limit; }

 private:
  struct Item {
    Event event;
    uint32_t delayMs = 0;
    std::optional<uint32_t> atTick;
  };
  std::optional<uint32_t> due_tick(const Item& item) const;
  void deliver(Event& out);

  Clock& time() const;
  Clock* clock_ = nullptr;
  std::deque<Item> items_;
  uint32_t pendingDelay_ = 0;
  uint32_t lastTaken_ = 0;
  std::unordered_set<Key> held_;
  Mod mods_ = mod::None;
  uint64_t idlePolls_ = 0;
  uint64_t idlePollLimit_ = 5'000'000;
};

// Keeps every message with its interrupt flag and priority, and every change of voice settings,
// for tests.
class RecordingSpeech : public SpeechProvider {
 public:
  struct Message {
    std::string text;
    bool interrupt = true;
    Priority priority = Priority::Normal;
  };
  bool speak(const std::string& text, bool interrupt, Priority priority) override {
    messages.push_back({text, interrupt, priority});
    return true;
  }
  const char* name() const override { return "recorder"; }
  std::optional<std::string> apply(const VoiceSettings& settings) override {
    applied.push_back(settings);
    return std::nullopt;
  }
  std::vector<std::string> texts() const;
  std::string last() const { return messages.empty() ? std::string() : messages.back().text; }
  void clear() { messages.clear(); }
  std::vector<Message> messages;
  std::vector<VoiceSettings> applied;
};

// The headless framework: SDL's dummy video and audio drivers, a manual clock, a scripted input
// feed and a recording speech provider, with configuration kept in a temporary folder. One per
// process; `reset` gives each test a clean start.
class Headless {
 public:
  // Brings everything up once, for the game called `gameTitle`; later calls reset.
  static Headless& start(const std::string& gameTitle);
  // A fresh run: every service made afresh (services.hpp), the window and the sound device
  // handed on, config.ini read again without the volume and speech settings a test left in it,
  // and a new clock, script and recorder put in.
  void reset();

  ManualClock& clock() { return *clock_; }
  ScriptedInput& input() { return *input_; }
  RecordingSpeech& speech() { return *speech_; }
  const std::filesystem::path& config_home() const { return configHome_; }

 private:
  explicit Headless(std::string gameTitle) : gameTitle_(std::move(gameTitle)) {}
  std::string gameTitle_;
  ManualClock* clock_ = nullptr;
  ScriptedInput* input_ = nullptr;
  RecordingSpeech* speech_ = nullptr;
  std::filesystem::path configHome_;
};

// The next `frames` stereo frames the mixer would hand the device, mixed into silence: what the
// channels and the music decoded whole sound like, side by side (left, right, left, ...). The
// device's own thread mixes too, so a clip heard this way may be anywhere in its length.
std::vector<int16_t> mixed_frames(size_t frames);

// A music decoder that holds every decode until released, as a slow disk or a long file would.
// A decode asked of it on the thread that made it (the game's, in a test) is not held, as nothing
// could release it: it is counted, so a test of reading off the game thread fails rather than
// hangs. A decode held past holdBoundMs of real time gives up and says so.
class HeldMusicDecoder {
 public:
  static constexpr int holdBoundMs = 10000;
  HeldMusicDecoder();
  ~HeldMusicDecoder();  // releases what is still held
  MusicDecoder decoder() const;
  // Waits, at most holdBoundMs of real time, until a decode is being held.
  bool wait_until_held() const;
  void release();
  int decodes_on_game_thread() const;
  bool gave_up() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// Stop-signal handlers restored, no signal noted, the game not ending.
void reset_stop_signals_for_tests();

}  // namespace brannock
