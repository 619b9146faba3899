// A survival wave is generated between two frames, while the player walks across the line; it
// must take a small part of the 16.7 ms frame even on the longest segments.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "figures.hpp"
#include "libbrannock/random.hpp"
#include "world.hpp"
#include "src/survival_generator.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr double frameSeconds = 1.0 / 60.0;

// A pack of the size a generous author writes: ten levels of thirty objects of every kind, with
// the sound overrides and monster settings that make each template a sizeable record to copy.
class BenchPack {
 public:
  BenchPack() : dir_(fs::temp_directory_path() / ("mirk-bench-survival-" + std::to_string(::getpid()))) {
    fs::create_directories(dir_);
    for (int level = 1; level <= 10; ++level) {
      json objects = json::array();
      for (int i = 0; i < 6; ++i) {
        double x = 20 + 50 * i;
        objects.push_back({{"enemy_type", i % 2 ? "witch" : "zombie"},
                           {"x_range", {x, x + 10}},
                           {"y", 0},
                           {"health", 4},
                           {"damage", 2},
                           {"attack_pattern", {{"type", "hunter"}, {"speed", 0.1}}},
                           {"can_spawn", true},
                           {"spawn_type", "spider"}});
        objects.push_back({{"x", x + 5}, {"y", 1}, {"sound", "bone_dust"}, {"collectible", true}});
        objects.push_back({{"type", i % 2 ? "skull_storm" : "catapult"},
                           {"x_range", {x + 12, x + 20}},
                           {"y", 0},
                           {"damage", 3},
                           {"frequency", {{"min", 2}, {"max", 4}}},
                           {"sound_overrides", {{"loop", "storm_loop"}, {"hit", "storm_hit"}}}});
        objects.push_back({{"type", "grave"}, {"x", x + 25}, {"y", 0}, {"item", "shin_bone"}});
        objects.push_back({{"type", i % 2 ? "coffin" : "spider_web"}, {"x", x + 30}, {"y", 0}, {"item", "guts"}});
      }
      json record = {{"level_id", level},
                     {"name", "Crypt " + std::to_string(level)},
                     {"boundaries", {{"left", 0}, {"right", 320}}},
                     {"ambience", "crypt" + std::to_string(level % 3) + ".ogg"},
                     {"footstep_sound", "footstep_mud"},
                     {"weapon_sound_overrides", {{"shovel", {{"name", "spade"}}}}},
                     {"custom_weapons", {{{"name", "scythe"}, {"damage", 4}}}},
                     {"objects", objects}};
      std::ofstream(dir_ / (std::to_string(level) + ".json")) << record.dump();
    }
  }
  ~BenchPack() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
};

const mirk::SurvivalGenerator& generator() {
  static BenchPack pack;
  static mirk::SurvivalGenerator instance("bench", pack.dir());
  return instance;
}

// Arguments: the wave and its segment length.
void BM_GenerateSurvivalWave(benchmark::State& state) {
  const auto& source = generator();
  brannock::seed(12345);
  const int wave = static_cast<int>(state.range(0));
  const int length = static_cast<int>(state.range(1));
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    json record = source.generate_survival_level(wave, length);
    benchmark::DoNotOptimize(record);
  }
  std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  // Share of one frame that a wave costs: 0.01 is a hundredth of a frame.
  state.counters["frame_ratio"] = elapsed.count() / static_cast<double>(state.iterations()) / frameSeconds;
}

// The lengths survival mode gives waves 1, 10 and 100, then wave 1 stretched to the longest.
BENCHMARK(BM_GenerateSurvivalWave)->Args({1, 300})->Args({10, 500})->Args({100, 500})->Args({1, 500});

// One wave of 500 units from the default story pack, against the frame it must fit in.
void BM_Figure6_SurvivalWave(benchmark::State& state) {
  bench::measure_once(state, "survival wave of 500 units", [&] {
    mirk::SurvivalGenerator source(bench::defaultPack, bench::run_dir() / "levels" / bench::defaultPack);
    brannock::seed(30);
    std::vector<double> micros;
    for (int i = 0; i < 41; ++i) {
      const auto start = std::chrono::steady_clock::now();
      json record = source.generate_survival_level(30, 500);
      micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
      benchmark::DoNotOptimize(record);
    }
    bench::record_figure({.name = "survival wave of 500 units",
                          .measured = bench::median(micros),
                          .reference = bench::frameMicroseconds,
                          .unit = "us",
                          .referenceIs = bench::Reference::Budget,
                          .target = 0.05});
  });
}
BENCHMARK(BM_Figure6_SurvivalWave)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
