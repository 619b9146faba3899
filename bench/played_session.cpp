// Figure (d): a played session of the busiest story level, in the game's own recording format,
// replayed on the real mixer as fast as the machine allows. The session is made afresh by a
// scripted player on the manual clock each run, so it is the same every time: walking both ways,
// running, jumps, ducks, attacks that miss and hit, a throw (the level gives no jack o'lanterns,
// so it is the throw with none in hand), weapon keys, status keys, items collected, damage taken,
// a monster killed and a catapult firing, with god mode off. The recording also holds the two
// clock readings the benchmark takes in each frame, so it is replayed by the benchmark, not by
// the game's MIRKHALLOW_REPLAY.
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
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "figures.hpp"
#include "libbrannock/clock.hpp"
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

// The level with the most monsters and hazards (catapults, skull storms, grasping hands, webs,
// graves), the most objects breaking a tie.
int busiest_story_level() {
  const fs::path dir = bench::run_dir() / "levels" / bench::defaultPack;
  int best = 0;
  std::pair<int, int> bestCount{-1, -1};
  for (int n = 1; fs::exists(dir / (std::to_string(n) + ".json")); ++n) {
    const nlohmann::json level = nlohmann::json::parse(std::ifstream(dir / (std::to_string(n) + ".json")));
    int actors = 0;
    for (const auto& obj : level["objects"]) {
      const std::string type = obj.value("type", "");
      if (obj.contains("enemy_type") || type == "catapult" || type == "skull_storm" || type == "grasping_hands" ||
          type == "spider_web" || type == "grave") {
        ++actors;
      }
    }
    const std::pair<int, int> count{actors, static_cast<int>(level["objects"].size())};
    if (count > bestCount) {
      bestCount = count;
      best = n;
    }
  }
  if (best == 0) throw std::runtime_error("the default story pack has no levels");
  return best;
}

const mirk::Enemy* nearest_enemy(const Mirkhallow& app) {
  const mirk::Enemy* nearest = nullptr;
  for (const auto& enemy : app.currentLevel->enemies) {
    if (!enemy->isActive) continue;
    if (!nearest || std::fabs(enemy->xPos - app.player->xPos) < std::fabs(nearest->xPos - app.player->xPos)) {
      nearest = enemy.get();
    }
  }
  return nearest;
}

bool any_coffin_whole_near(const Mirkhallow& app, double within) {
  for (const auto& obj : app.currentLevel->objects) {
    const auto* coffin = mirk::object_as<mirk::CoffinObject>(obj.get());
    if (coffin && !coffin->isBroken && std::fabs(coffin->xPos - app.player->xPos) <= within) return true;
  }
  return false;
}

// One thing the scripted player does: the keys it holds each frame, until its goal is met.
struct Step {
  std::function<Keys(const Mirkhallow&)> hold;
  std::function<bool(const Mirkhallow&)> done;
};

Step hold_for(Keys keys, int frames) {
  auto left = std::make_shared<int>(frames);
  return {[keys](const Mirkhallow&) { return keys; }, [left](const Mirkhallow&) { return (*left)-- <= 0; }};
}

Step until_x_at_least(Keys keys, double x) {
  return {[keys](const Mirkhallow&) { return keys; }, [x](const Mirkhallow& app) { return app.player->xPos >= x; }};
}

Step until_x_at_most(Keys keys, double x) {
  return {[keys](const Mirkhallow&) { return keys; }, [x](const Mirkhallow& app) { return app.player->xPos <= x; }};
}

// Walks up to the nearest monster within `reach` and strikes until none is left there.
Step fight_within(double reach) {
  return {[](const Mirkhallow& app) {
            const mirk::Enemy* enemy = nearest_enemy(app);
            if (!enemy) return Keys{};
            const double gap = enemy->xPos - app.player->xPos;
            if (std::fabs(gap) > 0.8) return Keys{gap > 0 ? key::Right : key::Left, key::LCtrl};
            // Face it before striking: a step towards it turns the player.
            if ((gap > 0) != app.player->facingRight) return Keys{gap > 0 ? key::Right : key::Left};
            return Keys{key::LCtrl};
          },
          [reach](const Mirkhallow& app) {
            const mirk::Enemy* enemy = nearest_enemy(app);
            return !enemy || std::fabs(enemy->xPos - app.player->xPos) > reach;
          }};
}

// Jumps at the coffin ahead with the weapon swinging until it breaks, then chases what it dropped.
Step break_coffin() {
  return {[](const Mirkhallow&) { return Keys{key::Up, key::LCtrl, key::Right}; },
          [](const Mirkhallow& app) { return !any_coffin_whole_near(app, 2.5); }};
}

Step catch_dropped_item() {
  return {[](const Mirkhallow& app) {
            if (app.currentLevel->bouncingItems.empty()) return Keys{};
            const double gap = app.currentLevel->bouncingItems.front()->_currentX - app.player->xPos;
            return Keys{key::Up, gap > 0 ? key::Right : key::Left};
          },
          [](const Mirkhallow& app) { return app.currentLevel->bouncingItems.empty(); }};
}

// The session, step by step, on the busiest level as it stands in the pack (bone dust at 10-22,
// a catapult at 40, webs on the ground at 65 and at head height at 80, a spider at 110-118, a
// coffin at 122); on another level the steps still end, by their goals or their frame limits.
std::vector<Step> session_steps() {
  const Keys right{key::Right}, left{key::Left};
  return {
      hold_for({key::C}, 20), hold_for({key::H}, 20), hold_for({key::I}, 20), hold_for({key::E}, 20),
      hold_for({key::L}, 3), hold_for({key::J}, 3),
      until_x_at_least({key::Right, key::Up}, 23),         // jumping through the bone dust
      until_x_at_most({key::Left, key::Space}, 12),        // running back
      hold_for({key::Down}, 40),                           // a duck
      hold_for({key::Num2}, 15), hold_for({}, 15),          // weapon switches, there and back
      hold_for({key::Num3}, 15), hold_for({}, 15), hold_for({key::Num1}, 15),
      hold_for({key::LCtrl}, 40),                          // swings at nothing
      hold_for({key::F}, 20),                              // a throw with nothing to throw
      until_x_at_least(right, 36), hold_for({}, 420),       // beside the catapult while it fires
      until_x_at_least({key::Right, key::Up}, 58),          // more bone dust
      until_x_at_least(right, 62.5), until_x_at_least({key::Right, key::Up}, 68),  // over the web
      until_x_at_least(right, 77), until_x_at_least({key::Right, key::Down}, 83),  // under the web
      until_x_at_least({key::Right, key::Up}, 101),
      until_x_at_least({key::Right, key::Space}, 106),
      fight_within(8),                                     // the spider, to its death
      until_x_at_least(right, 119.5), break_coffin(), catch_dropped_item(),
      until_x_at_most({key::Left, key::Space}, 100),
      hold_for({}, 30),
  };
}

// Reads the game clock when a frame starts and when it finishes. The recording and its replays
// both read it there, so the replayed clock answers every reading the recording took; a frame in
// which the clock moved ran a blocking screen (a message box, a cut scene).
class TickedFrames : public mirk::FrameObserver {
 public:
  void frame_started() override {
    startTicks_ = brannock::get_ticks();
    started();
  }
  void frame_finished() override {
    const uint32_t now = brannock::get_ticks();
    finished(now, now != startTicks_);
  }

 protected:
  virtual void started() {}
  virtual void finished(uint32_t now, bool blocked) = 0;
  uint32_t start_ticks() const { return startTicks_; }

 private:
  uint32_t startTicks_ = 0;
};

// Drives the scripted input from the game's own frames: after each frame it sets the keys the
// current step holds, as key events the next frame takes in; the last step leaves the game.
class ScriptedPlayer : public TickedFrames {
 public:
  ScriptedPlayer(Mirkhallow& app, brannock::ScriptedInput& script) : app_(app), script_(script), steps_(session_steps()) {}

  void finished(uint32_t, bool) override {
    if (step_ >= steps_.size()) return;
    if (steps_[step_].done(app_) || ++framesInStep_ > stepFrameLimit) {
      ++step_;
      framesInStep_ = 0;
    }
    if (step_ >= steps_.size()) {
      hold({});
      script_.press(key::Escape);
      for (int i = 0; i < 8; ++i) script_.press(key::Return);  // the report and the score table
      return;
    }
    hold(steps_[step_].hold(app_));
  }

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
  Keys held_;
};

// What the session did, from the player's statistics: the note beside the figure, so that a
// session that stopped doing what it is meant to is seen.
std::string session_summary(const Mirkhallow& app, uint32_t healthLost) {
  const auto& total = app.player->stats.total;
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
    micros.emplace_back();
    unfinished_ = false;
    steadyFrom_.reset();
  }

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
  }

  // The time of every frame of play, replay by replay, and the game tick of each.
  std::vector<std::vector<double>> micros;
  std::vector<uint32_t> ticks;
  uint64_t steadyAllocations = 0;
  uint64_t steadyAllocationsElsewhere = 0;
  uint64_t steadyFrames = 0;

 private:
  void restart_steady(uint32_t now) { steadyFrom_ = now + 1000; }

  bool unfinished_ = false;
  std::optional<uint32_t> steadyFrom_;
  uint64_t allocations_ = 0;
  uint64_t allocationsElsewhere_ = 0;
  std::chrono::steady_clock::time_point start_;
};

struct Recorded {
  int level = 0;
  std::string summary;
};

Recorded record_session(const fs::path& file) {
  brannock::Headless& framework = brannock::Headless::start(mirk::gameTitle);
  framework.reset();
  bench::use_silent_voice();
  auto manual = std::make_unique<brannock::ManualClock>(1000);
  brannock::ManualClock* clock = manual.get();
  brannock::ScriptedInput& script = framework.input();
  script.use_clock(clock);  // the script's own timing is not part of the session
  for (int i = 0; i < 8; ++i) script.press(key::Return);  // the level's introduction
  std::string error;
  if (!brannock::start_recording(file.string(), error, std::move(manual))) throw std::runtime_error(error);
  Recorded recorded{busiest_story_level(), {}};
  {
    auto app = bench::story_app();
    if (!app->load_level(recorded.level)) throw std::runtime_error("the busiest level did not load");
    const int health = app->player->get_health() + (app->player->get_lives() - 1) * app->player->get_max_health();
    ScriptedPlayer player(*app, script);
    app->frameObserver = &player;
    app->game_loop(recorded.level);
    const int healthLeft = app->player->get_health() + (app->player->get_lives() - 1) * app->player->get_max_health();
    recorded.summary = session_summary(*app, static_cast<uint32_t>(std::max(0, health - healthLeft)));
  }
  brannock::stop_session();
  return recorded;
}

void replay_session(const fs::path& file, int level, FrameTimer& timer) {
  brannock::Headless::start(mirk::gameTitle).reset();
  bench::use_silent_voice();
  std::string error;
  if (!brannock::start_replay(file.string(), error)) throw std::runtime_error(error);
  {
    auto app = bench::story_app();
    if (!app->load_level(level)) throw std::runtime_error("the busiest level did not load in the replay");
    timer.new_replay();
    app->frameObserver = &timer;
    app->game_loop(level);
    bench::drop_traced_allocations();  // the frame that left the game never finished
  }
  brannock::stop_session();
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
  bench::measure_once(state, [&] {
    bench::default_sounds();
    const fs::path file = fs::temp_directory_path() / ("mirk-bench-session-" + std::to_string(::getpid()) + ".txt");
    const Recorded recorded = record_session(file);
    FrameTimer timer;
    for (int i = 0; i < replays; ++i) replay_session(file, recorded.level, timer);
    brannock::Headless::start(mirk::gameTitle).reset();
    fs::remove(file);
    const std::vector<double> frames = least_per_frame(timer.micros);
    if (std::getenv("MIRK_BENCH_SLOW_FRAMES")) print_slowest(frames, timer.ticks);
    const std::string note = "level " + std::to_string(recorded.level) + ", " + std::to_string(frames.size()) +
                             " frames, least of " + std::to_string(replays) + " replays each; " + recorded.summary;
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
    bench::record_allocations("allocations/frame (d) played session", timer.steadyAllocations,
                              timer.steadyAllocationsElsewhere, timer.steadyFrames);
  });
}
BENCHMARK(BM_Figure1d_PlayedSession)->Iterations(1)->Unit(benchmark::kMillisecond);
