// Figure (d): a played session of a busy level of its own, in the game's own recording format,
// replayed on the real mixer as fast as the machine allows, speaking through the game's real
// voice to a stand-in speech server. The session is made afresh by a scripted player on the
// manual clock each run, so it is the same every time: a crowd of sounds heard at once, walking
// both ways, running, jumps, ducks, attacks that miss and hit, throws, weapon and status keys,
// items collected, every kind of hazard met and a dozen monsters fought and killed, in god mode
// (with it off, the hazards and the crowd end the session before its end). What the session must have done is counted after it, and the figures fail
// when it fell short. The recording also holds the two clock readings the benchmark takes in each
// frame, so it is replayed by the benchmark, not by the game's MIRKHALLOW_REPLAY.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "audio_timing.hpp"
#include "figures.hpp"
#include "libbrannock/clock.hpp"
#include "libbrannock/speech.hpp"
#include "libbrannock/speech_thread.hpp"
#include "src/game_selection.hpp"
#include "support/stand_in_speech_server.hpp"
#include "libbrannock/exits.hpp"
#include "libbrannock/files.hpp"
#include "libbrannock/replay.hpp"
#include "world.hpp"

namespace fs = std::filesystem;
namespace key = brannock::key;

namespace {

using Keys = std::vector<brannock::Key>;
using mirk::Mirkhallow;

constexpr int replays = 7;
constexpr int stepFrameLimit = 900;  // a step that never reaches its goal gives up after 15 s

constexpr const char* sessionPack = "played_session";
constexpr int sessionMonsters = 12;

// The session's level: a crowd of sounds by the start (bone dust, lanterns, hands of glory), then
// one of every hazard (a catapult, grasping hands, a skull storm, a web, a grave, a coffin and a
// plain hazard), then a dozen monsters of every kind that die of a blow or two.
nlohmann::json session_level() {
  using nlohmann::json;
  json objects = json::array();
  static const char* const crowd[] = {"jack_o_lantern", "hand_of_glory", "bone_dust"};
  for (int i = 0; i < 24; ++i) {
    objects.push_back({{"x", 8 + i * 0.5}, {"y", 0}, {"sound", crowd[i % 3]}});
  }
  for (int i = 0; i < 6; ++i) objects.push_back({{"x", 22 + i * 1.5}, {"y", 0}, {"sound", "bone_dust"}, {"collectible", true}});
  objects.push_back({{"type", "catapult"}, {"x", 45}, {"y", 0}, {"fireInterval", 2500}, {"range", 14}});
  objects.push_back({{"type", "grasping_hands"}, {"x_range", {55, 58}}, {"y", 0}, {"delay", 500}});
  objects.push_back({{"type", "skull_storm"}, {"x_range", {66, 74}}, {"y", 12}, {"damage", 1}});
  objects.push_back({{"type", "spider_web"}, {"x", 82}, {"y", 0}});
  objects.push_back({{"type", "grave"}, {"x", 90}, {"y", 0}});
  objects.push_back({{"type", "coffin"}, {"x", 96}, {"y", 0}});
  objects.push_back({{"x", 102}, {"y", 0}, {"sound", "hand_of_glory"}, {"hazard", true}});
  static const char* const kinds[] = {"zombie", "witch", "spider", "elf", "bone_king"};
  for (int i = 0; i < sessionMonsters; ++i) {
    const double x = 115 + i * 6;
    objects.push_back({{"enemy_type", kinds[i % 5]}, {"x_range", {x, x + 2}}, {"y", 0}, {"health", 1}, {"damage", 1}});
  }
  return {{"level_id", 1},
          {"name", "Played session"},
          {"boundaries", {{"left", 0}, {"right", 200}}},
          {"player_start", {{"x", 4}, {"y", 0}}},
          {"objects", objects}};
}

// The level as the only level of a pack in a folder of its own, for as long as it is needed; the
// game loads it from there as it loads a pack's level.
class SessionPack {
 public:
  SessionPack() : base_(fs::temp_directory_path() / ("mirk-bench-session-pack-" + std::to_string(::getpid()))) {
    fs::create_directories(base_ / "levels" / sessionPack);
    std::ofstream(base_ / "levels" / sessionPack / "1.json") << session_level().dump();
  }
  ~SessionPack() {
    std::error_code ignored;
    fs::remove_all(base_, ignored);
  }
  // The application on the default sounds, the pack chosen.
  std::unique_ptr<Mirkhallow> app() const {
    auto app = bench::story_app();
    mirk::set_levels_base_path(base_);
    app->play.currentGame = sessionPack;
    app->play.initialize_pack_sounds();
    return app;
  }

 private:
  fs::path base_;
};

const mirk::Enemy* nearest_enemy(const Mirkhallow& app) {
  const mirk::Enemy* nearest = nullptr;
  for (const auto& enemy : app.play.currentLevel->enemies()) {
    if (!enemy->isActive) continue;
    if (!nearest || std::fabs(enemy->xPos - app.play.player->get_x()) < std::fabs(nearest->xPos - app.play.player->get_x())) {
      nearest = enemy.get();
    }
  }
  return nearest;
}

bool any_coffin_whole_near(const Mirkhallow& app, double within) {
  for (const auto& obj : app.play.currentLevel->objects()) {
    const auto* coffin = mirk::object_as<mirk::CoffinObject>(obj.get());
    if (coffin && !coffin->isBroken && std::fabs(coffin->xPos - app.play.player->get_x()) <= within) return true;
  }
  return false;
}

// One thing the scripted player does: the keys it holds each frame, until its goal is met.
struct Step {
  std::function<Keys(const Mirkhallow&)> hold;
  std::function<bool(const Mirkhallow&)> done;
  int frameLimit = stepFrameLimit;
};

Step hold_for(Keys keys, int frames) {
  auto left = std::make_shared<int>(frames);
  return {[keys](const Mirkhallow&) { return keys; }, [left](const Mirkhallow&) { return (*left)-- <= 0; }};
}

Step until_x_at_least(Keys keys, double x) {
  return {[keys](const Mirkhallow&) { return keys; }, [x](const Mirkhallow& app) { return app.play.player->get_x() >= x; }};
}

Step until_x_at_most(Keys keys, double x) {
  return {[keys](const Mirkhallow&) { return keys; }, [x](const Mirkhallow& app) { return app.play.player->get_x() <= x; }};
}

// Walks up to the nearest monster within `reach` and strikes until none is left there.
Step fight_within(double reach) {
  return {[](const Mirkhallow& app) {
            const mirk::Enemy* enemy = nearest_enemy(app);
            if (!enemy) return Keys{};
            const double gap = enemy->xPos - app.play.player->get_x();
            if (std::fabs(gap) > 0.8) return Keys{gap > 0 ? key::Right : key::Left, key::LCtrl};
            // Face it before striking: a step towards it turns the player.
            if ((gap > 0) != app.play.player->is_facing_right()) return Keys{gap > 0 ? key::Right : key::Left};
            return Keys{key::LCtrl};
          },
          [reach](const Mirkhallow& app) {
            const mirk::Enemy* enemy = nearest_enemy(app);
            return !enemy || std::fabs(enemy->xPos - app.play.player->get_x()) > reach;
          }};
}

// Goes for the nearest monster and strikes until none is left standing.
Step fight_all() {
  Step step = fight_within(1e9);
  step.done = [](const Mirkhallow& app) { return nearest_enemy(app) == nullptr; };
  step.frameLimit = 60 * 60;
  return step;
}

// Jumps at the coffin ahead with the weapon swinging until it breaks, then chases what it dropped.
Step break_coffin() {
  return {[](const Mirkhallow&) { return Keys{key::Up, key::LCtrl, key::Right}; },
          [](const Mirkhallow& app) { return !any_coffin_whole_near(app, 2.5); }};
}

Step catch_dropped_item() {
  return {[](const Mirkhallow& app) {
            if (app.play.currentLevel->bouncing_items().empty()) return Keys{};
            const double gap = app.play.currentLevel->bouncing_items().front()->_currentX - app.play.player->get_x();
            return Keys{key::Up, gap > 0 ? key::Right : key::Left};
          },
          [](const Mirkhallow& app) { return app.play.currentLevel->bouncing_items().empty(); }};
}

// The session, step by step, on the level above; a step that cannot reach its goal still ends,
// by its frame limit, and the counts after the session say what was missed.
std::vector<Step> session_steps() {
  const Keys right{key::Right}, left{key::Left};
  return {
      until_x_at_least(right, 13), hold_for({}, 90),         // in the crowd of sounds
      hold_for({key::L}, 3), hold_for({key::J}, 3),
      until_x_at_least({key::Right, key::Up}, 31),         // jumping through the bone dust
      until_x_at_most({key::Left, key::Space}, 18),        // running back
      hold_for({key::Down}, 40),                           // a duck
      hold_for({key::Num2}, 15), hold_for({}, 15),          // weapon switches, there and back
      hold_for({key::Num3}, 15), hold_for({}, 15), hold_for({key::Num1}, 15),
      hold_for({key::LCtrl}, 40),                          // swings at nothing
      hold_for({key::F}, 20),                              // a throw with nothing to throw
      until_x_at_least(right, 34), hold_for({}, 150),       // within the catapult's reach while it fires
      until_x_at_least({key::Right, key::Space}, 60),       // through the grasping hands
      until_x_at_least(right, 76),                         // under the skull storm
      until_x_at_least(right, 86),                         // into the web
      until_x_at_least({key::Right, key::Space}, 93), break_coffin(), catch_dropped_item(),
      until_x_at_least({key::Right, key::Up}, 108),         // over the plain hazard
      fight_all(),                                         // the monsters, to the last
      until_x_at_most({key::Left, key::Space}, 150),
      hold_for({}, 30),
  };
}

// A status key now and then while the session plays, so that the voice is busy all along.
constexpr int statusEveryFrames = 60;
constexpr brannock::Key statusKeys[] = {key::C, key::H, key::E, key::I};

// Reads the game clock when a frame starts and when it finishes. The recording and its replays
// both read it there, so the replayed clock answers every reading the recording took; a frame in
// which the clock moved ran a blocking screen (a message box, a cut scene). Nothing else a frame
// observer does may read the game clock (the mixer reads it whenever it is asked what plays), or
// the recording holds readings its replays never take, and they fall out of step with it.
// The readings are kept, so that a replay can be held to the recording's.
class TickedFrames : public mirk::FrameObserver {
 public:
  void frame_started() override {
    startTicks_ = brannock::get_ticks();
    readings_.push_back(startTicks_);
    started();
  }
  void frame_finished() override {
    const uint32_t now = brannock::get_ticks();
    finished(now, now != startTicks_);
    readings_.push_back(now);
  }
  // Every frame's readings so far, when it started and when it finished.
  const std::vector<uint32_t>& readings() const { return readings_; }

 protected:
  virtual void started() {}
  virtual void finished(uint32_t now, bool blocked) = 0;
  uint32_t start_ticks() const { return startTicks_; }
  void forget_readings() { readings_.clear(); }

 private:
  uint32_t startTicks_ = 0;
  std::vector<uint32_t> readings_;
};

// Drives the scripted input from the game's own frames: after each frame it sets the keys the
// current step holds, as key events the next frame takes in; the last step leaves the game.
class ScriptedPlayer : public TickedFrames {
 public:
  ScriptedPlayer(Mirkhallow& app, brannock::ScriptedInput& script) : app_(app), script_(script), steps_(session_steps()) {}

  void finished(uint32_t, bool) override {
    if (step_ >= steps_.size()) return;
    if (steps_[step_].done(app_) || ++framesInStep_ > steps_[step_].frameLimit) {
      ++step_;
      framesInStep_ = 0;
    }
    if (step_ >= steps_.size()) {
      hold({});
      script_.press(key::Escape);
      for (int i = 0; i < 8; ++i) script_.press(key::Return);  // the report and the score table
      return;
    }
    Keys keys = steps_[step_].hold(app_);
    if (++frames_ % statusEveryFrames < 2) keys.push_back(statusKeys[frames_ / statusEveryFrames % 4]);
    hold(keys);
  }

 protected:
  const Mirkhallow& app_ref() const { return app_; }

 private:
  void hold(const Keys& keys) {
    for (brannock::Key k : held_) {
      if (std::find(keys.begin(), keys.end(), k) == keys.end()) script_.key_up(k);
    }
    for (brannock::Key k : keys) {
      if (std::find(held_.begin(), held_.end(), k) == held_.end()) script_.key_down(k);
    }
    held_ = keys;
  }

  Mirkhallow& app_;
  brannock::ScriptedInput& script_;
  std::vector<Step> steps_;
  size_t step_ = 0;
  int framesInStep_ = 0;
  uint64_t frames_ = 0;
  Keys held_;
};

// What the session did, from the player's statistics: the note beside the figure, so that a
// session that stopped doing what it is meant to is seen.
std::string session_summary(const Mirkhallow& app, uint32_t healthLost) {
  const auto& total = app.play.player->get_stats().total;
  auto stat = [&](const char* name) { return total.contains(name) ? brannock::json_text(total[name]) : "0"; };
  return "items " + stat("Items collected") + ", kills " + stat("Enemies killed") + ", coffins " +
         stat("Coffins broken") + ", net health lost " + std::to_string(healthLost);
}

// Times each frame of play and counts its allocations, leaving out any frame in which a blocking
// screen ran (the game clock moved inside it) and the first second after a level (re)started.
class FrameTimer : public TickedFrames {
 public:
  // Each replay plays the same frames; a new one starts its list afresh.
  void new_replay() {
    forget_readings();
    micros.emplace_back();
    unfinished_ = false;
    steadyFrom_.reset();
    nextSlot_.reset();
  }

  // Plays at the game's own pace instead of as fast as the machine allows: a frame of play ends
  // no sooner than 1/60 second after the one before, so that the audio device mixes the session
  // as a player hears it, a buffer at a time while the frames go on.
  void pace_in_real_time() { paced_ = true; }

  void started() override {
    if (unfinished_) {  // the last frame never finished: a death or a new level
      bench::drop_traced_allocations();
      restart_steady(start_ticks());
    }
    unfinished_ = true;
    if (!steadyFrom_) steadyFrom_ = start_ticks() + 1000;
    allocations_ = bench::allocation_count();
    allocationsElsewhere_ = bench::allocations_off_game_thread();
    bench::trace_allocations(steadyFrom_ && start_ticks() >= *steadyFrom_);
    start_ = std::chrono::steady_clock::now();
  }
  void finished(uint32_t now, bool blocked) override {
    const auto end = std::chrono::steady_clock::now();
    const uint64_t allocated = bench::allocation_count() - allocations_;
    const uint64_t allocatedElsewhere = bench::allocations_off_game_thread() - allocationsElsewhere_;
    unfinished_ = false;
    if (blocked) {  // a message box or cut scene: not a frame of play
      bench::drop_traced_allocations();
      restart_steady(now);
      return;
    }
    bench::trace_allocations(false);
    micros.back().push_back(std::chrono::duration<double, std::micro>(end - start_).count());
    ticks.push_back(now);
    if (now >= *steadyFrom_) {
      steadyAllocations += allocated;
      steadyAllocationsElsewhere += allocatedElsewhere;
      ++steadyFrames;
    }
    if (paced_) wait_for_slot(end);
  }

  // The time of every frame of play, replay by replay, and the game tick of each.
  std::vector<std::vector<double>> micros;
  std::vector<uint32_t> ticks;
  uint64_t steadyAllocations = 0;
  uint64_t steadyAllocationsElsewhere = 0;
  uint64_t steadyFrames = 0;

 private:
  void restart_steady(uint32_t now) { steadyFrom_ = now + 1000; }
  void wait_for_slot(std::chrono::steady_clock::time_point end) {
    constexpr auto frame = std::chrono::microseconds(16667);
    nextSlot_ = nextSlot_ ? std::max(*nextSlot_ + frame, end) : end + frame;
    std::this_thread::sleep_until(*nextSlot_);
  }

  bool paced_ = false;
  std::optional<std::chrono::steady_clock::time_point> nextSlot_;
  bool unfinished_ = false;
  std::optional<uint32_t> steadyFrom_;
  uint64_t allocations_ = 0;
  uint64_t allocationsElsewhere_ = 0;
  std::chrono::steady_clock::time_point start_;
};

// What the session did, tallied frame by frame as it is recorded.
class SessionTally : public ScriptedPlayer {
 public:
  using ScriptedPlayer::ScriptedPlayer;
  void finished(uint32_t now, bool blocked) override {
    ScriptedPlayer::finished(now, blocked);
    const Mirkhallow& app = app_ref();
    mostSounds = std::max(mostSounds, brannock::Mixer::get_instance().channels_held());
    const double x = app.play.player->get_x();
    for (const auto& obj : app.play.currentLevel->objects()) {
      if (x < obj->xRange.from - 2 || x > obj->xRange.to + 2) continue;
      if (obj->originalSoundName == "spiderweb") hazardsMet.insert("web");
      if (obj->isHazard) hazardsMet.insert("plain hazard");
      switch (obj->kind) {
        case mirk::ObjectKind::Catapult: hazardsMet.insert("catapult"); break;
        case mirk::ObjectKind::GraspingHands: hazardsMet.insert("grasping hands"); break;
        case mirk::ObjectKind::SkullStorm: hazardsMet.insert("skull storm"); break;
        case mirk::ObjectKind::Grave: hazardsMet.insert("grave"); break;
        case mirk::ObjectKind::Coffin: hazardsMet.insert("coffin"); break;
        default: break;
      }
    }
  }
  int mostSounds = 0;
  std::set<std::string> hazardsMet;
};

// The voice of the recording and of the counted replay: it counts what the game says and hands it
// to the game's own speech queue, with a voice behind it that keeps nothing. The timed replays
// speak through that queue too, and it reads the game clock at every look at the input (to hand
// the tick to its thread): the recording holds those readings, so every replay must take them.
class CountingVoice : public brannock::SpeechProvider {
 public:
  explicit CountingVoice(uint64_t& count)
      : count_(count), queue_([](brannock::VoiceHooks) { return std::make_unique<brannock::SilentSpeech>(); }) {}
  bool speak(const std::string& text, bool interrupt, brannock::Priority priority) override {
    ++count_;
    return queue_.speak(text, interrupt, priority);
  }
  bool upkeep() override { return queue_.upkeep(); }
  void close() override { queue_.close(); }
  const char* name() const override { return "counting"; }

 private:
  uint64_t& count_;
  brannock::QueuedSpeech queue_;
};

constexpr int hazardKinds = 7;
constexpr int soundsAtOnce = 20;
constexpr double speechEverySeconds = 2.0;

struct Recorded {
  std::string summary;
  std::string shortfall;  // what the session failed to do; empty when it did all of it
  std::vector<uint32_t> readings;  // the clock, read when each frame started and finished
};

Recorded record_session(const fs::path& file, const SessionPack& pack) {
  brannock::Headless& framework = brannock::Headless::start(mirk::gameTitle);
  framework.reset();
  uint64_t spoken = 0;
  brannock::Speech::get_instance().set_provider(std::make_unique<CountingVoice>(spoken));
  auto manual = std::make_unique<brannock::ManualClock>(1000);
  brannock::ManualClock* clock = manual.get();
  brannock::ScriptedInput& script = framework.input();
  script.use_clock(clock);  // the script's own timing is not part of the session
  for (int i = 0; i < 8; ++i) script.press(key::Return);  // the level's introduction
  if (auto recording = brannock::start_recording(file.string(), std::move(manual)); !recording) throw recording.refusal();
  Recorded recorded;
  {
    auto app = pack.app();
    if (!app->play.load_level(1)) throw std::runtime_error("the session's level did not load");
    app->play.player->set_god_mode(true);  // the hazards bite, but must not end the session early
    const int health = app->play.player->get_health() + (app->play.player->get_lives() - 1) * app->play.player->get_max_health();
    SessionTally player(*app, script);
    app->play.frameObserver = &player;
    const uint32_t start = clock->ticks();
    const uint64_t spokenBefore = spoken;
    try {
      app->story.play(1);
    } catch (const brannock::ScriptExhausted&) {
      // The score screens asked for more than the script gives (a name for the high scores): the
      // play is over by then, and the recording holds it all.
    }
    const double seconds = (clock->ticks() - start) / 1000.0;
    const int healthLeft = app->play.player->get_health() + (app->play.player->get_lives() - 1) * app->play.player->get_max_health();
    const auto& total = app->play.player->get_stats().total;
    const long long kills = total.contains("Enemies killed") ? total["Enemies killed"].get<long long>() : 0;
    const uint64_t said = spoken - spokenBefore;
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.2f", said ? seconds / static_cast<double>(said) : 0.0);
    recorded.summary = session_summary(*app, static_cast<uint32_t>(std::max(0, health - healthLeft))) + ", hazard kinds met " +
                       std::to_string(player.hazardsMet.size()) + ", most sounds at once " +
                       std::to_string(player.mostSounds) + ", a message every " + rate + " s";
    if (kills < 10) recorded.shortfall += " " + std::to_string(kills) + " monsters killed of 10;";
    if (static_cast<int>(player.hazardsMet.size()) < hazardKinds) {
      recorded.shortfall += " " + std::to_string(player.hazardsMet.size()) + " hazard kinds met of " + std::to_string(hazardKinds) + ";";
    }
    if (player.mostSounds < soundsAtOnce) recorded.shortfall += " at most " + std::to_string(player.mostSounds) + " sounds at once;";
    if (said == 0 || seconds / static_cast<double>(said) > speechEverySeconds) recorded.shortfall += std::string(" a message every ") + rate + " s;";
    recorded.readings = player.readings();
  }
  brannock::stop_session();
  return recorded;
}

// The voice of the timed replays: the game's own, through the speech server's client, to a
// stand-in server on a thread of the benchmark.
class StandInServer {
 public:
  StandInServer()
      : path_((fs::temp_directory_path() / ("mirk-bench-speech-" + std::to_string(::getpid()))).string()),
        server_(path_),
        address_(path_) {}
  size_t messages() { return server_.messages().size(); }

 private:
  std::string path_;
  TestSpeechServer server_;
  SpeechAddress address_;
};

enum class Voice { Counting, SpeechServer };

// Where a replay's frames first read the clock otherwise than the recording's did; nothing when
// they read it alike throughout.
std::optional<std::string> first_departure(const std::vector<uint32_t>& recorded, const std::vector<uint32_t>& replayed) {
  const auto [there, here] = std::mismatch(recorded.begin(), recorded.end(), replayed.begin(), replayed.end());
  if (there == recorded.end() && here == replayed.end()) return std::nullopt;
  const size_t at = static_cast<size_t>(there - recorded.begin());
  const std::string when = "frame " + std::to_string(at / 2 + 1) + (at % 2 ? " finished" : " started");
  if (there == recorded.end()) return "played on past the recording's " + std::to_string(recorded.size() / 2) + " frames";
  if (here == replayed.end()) return "ended before " + when + " in the recording";
  return when + " at tick " + std::to_string(*here) + " where the recording's did at " + std::to_string(*there);
}

// Replays the recording, timing its frames; says how it went another way than the recording, if
// it did.
std::optional<std::string> replay_session(const fs::path& file, const SessionPack& pack, const Recorded& recorded,
                                          FrameTimer& timer, Voice voice) {
  std::optional<std::string> departure;
  brannock::Headless::start(mirk::gameTitle).reset();
  uint64_t spoken = 0;
  if (voice == Voice::Counting) {
    brannock::Speech::get_instance().set_provider(std::make_unique<CountingVoice>(spoken));
  } else {
    brannock::Speech::get_instance().set_provider(
        brannock::make_game_voice(brannock::make_dispatcher_provider, [] { return nullptr; }));
  }
  if (auto replay = brannock::start_replay(file.string()); !replay) throw replay.refusal();
  {
    auto app = pack.app();
    if (!app->play.load_level(1)) throw std::runtime_error("the session's level did not load in the replay");
    app->play.player->set_god_mode(true);
    timer.new_replay();
    app->play.frameObserver = &timer;
    try {
      app->story.play(1);
    } catch (const brannock::ReplayEnded& end) {
      // Where the recording ran out of keys, in the score screens after the play; or where the
      // game asked for input the recording does not hold next.
      if (end.status != 0) departure = end.message;
    }
    bench::drop_traced_allocations();  // the frame that left the game never finished
  }
  brannock::stop_session();
  brannock::Headless::start(mirk::gameTitle).reset();  // the voice closed, its thread ended
  if (!departure) departure = first_departure(recorded.readings, timer.readings());
  return departure;
}

// The ten slowest frames and their game ticks, to find what made them slow.
void print_slowest(const std::vector<double>& frames, const std::vector<uint32_t>& ticks) {
  std::vector<size_t> order(frames.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return frames[a] > frames[b]; });
  for (size_t i = 0; i < std::min<size_t>(10, order.size()); ++i) {
    std::fprintf(stderr, "slow frame %zu at tick %u: %.0f us\n", order[i], ticks[order[i]], frames[order[i]]);
  }
}

// Frame by frame, the least time any replay took over it: the replays play the very same frames,
// so what one of them lost to the machine's other work (a shared machine) another did not.
std::vector<double> least_per_frame(const std::vector<std::vector<double>>& replays) {
  std::vector<double> least = replays.front();
  for (const auto& replay : replays) {
    if (replay.size() != least.size()) throw std::runtime_error("the replays did not play the same frames");
    for (size_t i = 0; i < least.size(); ++i) least[i] = std::min(least[i], replay[i]);
  }
  return least;
}

}  // namespace

static void BM_Figure1d_PlayedSession(benchmark::State& state) {
  bench::measure_once(state, "frame cost (d) played session", [&] {
    bench::default_sounds();
    const SessionPack pack;
    const fs::path file = fs::temp_directory_path() / ("mirk-bench-session-" + std::to_string(::getpid()) + ".txt");
    const Recorded recorded = record_session(file, pack);
    // Allocations are counted in a replay of their own with the recording's voice, which keeps
    // nothing: the speech server's client asks for memory on its own thread for every message.
    FrameTimer counted;
    const std::optional<std::string> countedDeparture = replay_session(file, pack, recorded, counted, Voice::Counting);
    FrameTimer timer;
    // The mixes are timed in one more replay, played in real time: one played as fast as the
    // machine allows is over within a few of the device's buffers.
    FrameTimer paced;
    paced.pace_in_real_time();
    bench::MixTimes mixes;
    size_t heard = 0;
    std::optional<std::string> timedDeparture;
    {
      StandInServer server;
      for (int i = 0; i < replays; ++i) {
        std::optional<std::string> departure = replay_session(file, pack, recorded, timer, Voice::SpeechServer);
        if (departure && !timedDeparture) timedDeparture = "replay " + std::to_string(i + 1) + ": " + *departure;
      }
      mixes.start();
      std::optional<std::string> departure = replay_session(file, pack, recorded, paced, Voice::SpeechServer);
      mixes.stop();
      if (departure && !timedDeparture) timedDeparture = "the replay in real time: " + *departure;
      heard = server.messages();
    }
    brannock::Headless::start(mirk::gameTitle).reset();
    fs::remove(file);
    if (!recorded.shortfall.empty()) throw std::runtime_error("the session fell short:" + recorded.shortfall + " (" + recorded.summary + ")");
    if (timedDeparture) throw std::runtime_error("a timed replay went another way than its recording, " + *timedDeparture);
    if (heard == 0) throw std::runtime_error("the stand-in speech server heard nothing");
    const std::vector<double> frames = least_per_frame(timer.micros);
    if (std::getenv("MIRK_BENCH_SLOW_FRAMES")) print_slowest(frames, timer.ticks);
    std::vector<double> pooled;
    for (const auto& replay : timer.micros) pooled.insert(pooled.end(), replay.begin(), replay.end());
    const std::string note = std::to_string(frames.size()) + " frames, least of " + std::to_string(replays) +
                             " replays each; " + recorded.summary + "; the speech server heard " +
                             std::to_string(heard) + " messages";
    bench::record_figure({.name = "frame cost (d) played session, median",
                          .measured = bench::median(frames),
                          .reference = bench::frameMicroseconds,
                          .unit = "us",
                          .referenceIs = bench::Reference::Budget,
                          .target = 0.01,
                          .note = note});
    bench::record_figure({.name = "frame cost (d) played session, 99.9th",
                          .measured = bench::percentile(frames, 0.999),
                          .reference = bench::frameMicroseconds,
                          .unit = "us",
                          .referenceIs = bench::Reference::Budget,
                          .target = 0.05});
    bench::record_figure({.name = "frame cost (d) played session, pooled 99.9th",
                          .measured = bench::percentile(pooled, 0.999),
                          .reference = bench::frameMicroseconds,
                          .unit = "us",
                          .referenceIs = bench::Reference::Budget,
                          .target = 0.10,
                          .note = std::to_string(pooled.size()) + " frames of " + std::to_string(replays) + " replays"});
    if (countedDeparture) {
      bench::record_failure("allocations/frame (d) played session",
                            "its replay went another way than the recording, " + *countedDeparture);
    } else if (counted.steadyFrames == 0) {
      bench::record_failure("allocations/frame (d) played session", "its replay counted no steady frame");
    } else {
      bench::record_allocations("allocations/frame (d) played session", counted.steadyAllocations,
                                counted.steadyAllocationsElsewhere, counted.steadyFrames);
    }
    const std::vector<double> mixMicros = mixes.durations();
    if (mixMicros.empty()) throw std::runtime_error("the audio device mixed nothing during the session");
    bench::record_figure({.name = "audio mix time, 99.9th percentile",
                          .measured = bench::percentile(mixMicros, 0.999),
                          .reference = bench::mixPeriodMicros,
                          .unit = "us",
                          .referenceIs = bench::Reference::Budget,
                          .target = 0.05,
                          .note = std::to_string(mixMicros.size()) + " mixes during a replay in real time, " +
                                  std::to_string(mixes.dropped()) + " past the room kept"});
    bench::record_figure({.name = "audio mixes late",
                          .measured = static_cast<double>(mixes.late()),
                          .reference = static_cast<double>(mixMicros.size()),
                          .unit = "",
                          .referenceIs = bench::Reference::Frames,
                          .target = 0,
                          .note = "mixes that ended more than a 1,024-frame period after they began"});
  });
}
BENCHMARK(BM_Figure1d_PlayedSession)->Iterations(1)->Unit(benchmark::kMillisecond);
