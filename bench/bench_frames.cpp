// The cost of one whole frame of play on the real mixer, and the heap allocations frames make
// once a level is under way: the first story level walked, a late survival wave, and a crowded
// stress level.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "figures.hpp"
#include "world.hpp"

using nlohmann::json;

namespace {

constexpr int warmUpFrames = 120;
constexpr int countedFrames = 600;
constexpr int timedBatches = 7;
constexpr int framesPerBatch = 600;

// Keeps a crowded level crowded: what a frame used up (shots, dropped items) comes back, outside
// the timed frame.
using TopUp = void (*)(bench::Session&);
void nothing_to_top_up(bench::Session&) {}

// Microseconds per frame: the median of a few batches, each the mean of its frames.
double time_frames(bench::Session& session, TopUp topUp) {
  std::vector<double> perFrame;
  for (int b = 0; b < timedBatches; ++b) {
    std::chrono::steady_clock::duration total{};
    for (int f = 0; f < framesPerBatch; ++f) {
      const auto start = std::chrono::steady_clock::now();
      session.frame();
      total += std::chrono::steady_clock::now() - start;
      topUp(session);
    }
    perFrame.push_back(std::chrono::duration<double, std::micro>(total).count() / framesPerBatch);
  }
  return bench::median(perFrame);
}

uint64_t allocations_over_counted_frames(bench::Session& session) {
  const uint64_t before = bench::allocation_count();
  for (int f = 0; f < countedFrames; ++f) session.frame();
  return bench::allocation_count() - before;
}

void warm_up(bench::Session& session, TopUp topUp) {
  for (int f = 0; f < warmUpFrames; ++f) {
    session.frame();
    topUp(session);
  }
}

void record_frame_cost(const std::string& name, double microseconds, double target) {
  bench::record_figure({.name = name,
                        .measured = microseconds,
                        .reference = bench::frameMicroseconds,
                        .unit = "us",
                        .target = target});
}

void record_allocations(const std::string& name, uint64_t allocations) {
  bench::record_figure({.name = name,
                        .measured = static_cast<double>(allocations),
                        .reference = countedFrames,
                        .unit = "",
                        .target = 0});
}

// 2,000 objects of every plain kind and a few hazards, 500 monsters that do not die of a shot,
// along 1,000 units; the player walks in the middle of it, unhurt.
json stress_level() {
  json objects = json::array();
  for (int i = 0; i < 2000; ++i) {
    const double x = 2 + i * 0.49;
    switch (i % 5) {
      case 0: objects.push_back({{"x_range", {x, x + 1}}, {"y", 0}, {"sound", "bone_dust"}, {"collectible", true}}); break;
      case 1: objects.push_back({{"type", "grave"}, {"x", x}, {"y", 0}}); break;
      case 2: objects.push_back({{"type", "coffin"}, {"x", x}, {"y", 0}}); break;
      case 3: objects.push_back({{"x", x}, {"y", 0}, {"sound", "jack_o_lantern"}}); break;
      default:
        if (i % 100 == 4) {
          objects.push_back({{"type", "catapult"}, {"x", x}, {"y", 0}, {"fireInterval", 1500}, {"range", 15}});
        } else if (i % 100 == 54) {
          objects.push_back({{"type", "skull_storm"}, {"x_range", {x, x + 8}}, {"y", 12}, {"damage", 1}});
        } else {
          objects.push_back({{"x", x}, {"y", 0}, {"sound", "hand_of_glory"}});
        }
    }
  }
  static const char* const kinds[] = {"witch", "elf", "spider", "bone_king"};
  for (int i = 0; i < 500; ++i) {
    const double x = 1 + i * 1.99;
    objects.push_back({{"enemy_type", kinds[i % 4]}, {"x_range", {x, x + 5}}, {"y", 0}, {"health", 1e6}});
  }
  return {{"level_id", 1},
          {"name", "Stress"},
          {"boundaries", {{"left", 0}, {"right", 1000}}},
          {"player_start", {{"x", 480}, {"y", 0}}},
          {"objects", objects}};
}

void keep_stress_level_crowded(bench::Session& session) {
  mirk::Level& level = session.level();
  const double px = session.player().xPos;
  int side = 1;
  while (level.projectiles.size() < 50) {
    level.projectiles.emplace_back("jack_o_lantern", px + side * (1 + level.projectiles.size() % 10), side);
    side = -side;
  }
  while (level.bouncingItems.size() < 20) {
    level.bouncingItems.push_back(std::make_unique<mirk::PowerUp>(px + side * (1 + level.bouncingItems.size() % 9), 0,
                                                                  "cauldron", level.shared_sounds(), side,
                                                                  level.leftBoundary, level.rightBoundary));
    side = -side;
  }
}

}  // namespace

static void BM_Figure1a_StoryFrame(benchmark::State& state) {
  bench::measure_once(state, [&] {
    bench::Session session;
    session.load_story_level(1);
    warm_up(session, nothing_to_top_up);
    record_allocations("allocations (a) story level 1", allocations_over_counted_frames(session));
    record_frame_cost("frame cost (a) story level 1", time_frames(session, nothing_to_top_up), 0.01);
  });
}
BENCHMARK(BM_Figure1a_StoryFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_Figure1b_SurvivalFrame(benchmark::State& state) {
  bench::measure_once(state, [&] {
    bench::Session session;
    session.load_level_record(bench::survival_wave_30(), 10);  // where survival puts the player
    session.player()._godMode = true;  // the wave must not end in a death
    warm_up(session, nothing_to_top_up);
    record_allocations("allocations (b) survival wave 30", allocations_over_counted_frames(session));
    record_frame_cost("frame cost (b) survival wave 30", time_frames(session, nothing_to_top_up), 0.01);
  });
}
BENCHMARK(BM_Figure1b_SurvivalFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_Figure1c_StressFrame(benchmark::State& state) {
  bench::measure_once(state, [&] {
    bench::Session session;
    session.load_level_record(stress_level(), 480);
    session.player()._godMode = true;
    keep_stress_level_crowded(session);
    warm_up(session, keep_stress_level_crowded);
    record_frame_cost("frame cost (c) stress level", time_frames(session, keep_stress_level_crowded), 0.10);
  });
}
BENCHMARK(BM_Figure1c_StressFrame)->Iterations(1)->Unit(benchmark::kMillisecond);
