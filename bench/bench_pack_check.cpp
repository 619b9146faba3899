// The pack checker against the game's own load of the same levels: per level (a pack of many
// empty levels) and per object (one level crowded with monsters). The game's load is what
// choosing the pack and playing each level do: the file read, its record taken, the level built.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>

#include "app/game_title.hpp"
#include "app/pack_check.hpp"
#include "figures.hpp"
#include "libbrannock/sound.hpp"
#include "libbrannock/testing.hpp"
#include "src/level.hpp"
#include "src/level_record.hpp"
#include "src/player.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int manyLevels = 100000;
constexpr int crowdMonsters = 400000;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void write_level(const fs::path& file, int id, int monsters) {
  std::ofstream out(file);
  out << R"({"level_id": )" << id << R"(, "boundaries": {"left": 0, "right": 1000}, "player_start": {"x": 0, "y": 0}, "objects": [)";
  // Written tight: the crowd must stay within the game's size limit of a level file.
  for (int i = 0; i < monsters; ++i) out << (i ? "," : "") << R"({"x":)" << (i % 999 + 1) << R"(,"y":0,"enemy_type":"zombie"})";
  out << "]}";
}

// The game's load of every level of the pack, as choosing it and then playing each level does.
double game_load_seconds(const fs::path& pack, const brannock::SoundBank& bank) {
  const auto start = std::chrono::steady_clock::now();
  for (int n = 1;; ++n) {
    const fs::path file = pack / (std::to_string(n) + ".json");
    if (!fs::exists(file)) break;
    brannock::OrRefusal<mirk::LevelFile> read = mirk::read_level_file(file);
    mirk::LevelRecord record = mirk::take_level_record(*read);
    mirk::Player player(0, 0, bank);
    mirk::Level level(std::move(record), bank, player, pack.filename().string());
    benchmark::DoNotOptimize(level.enemies().size());
  }
  return seconds_since(start);
}

double check_seconds(const fs::path& pack) {
  const auto start = std::chrono::steady_clock::now();
  const mirk::PackCheck check = mirk::check_pack(pack, "sounds");
  benchmark::DoNotOptimize(check.problems.size());
  return seconds_since(start);
}

void record(const std::string& name, const fs::path& pack, const brannock::SoundBank& bank, double per) {
  const double game = game_load_seconds(pack, bank);
  const double checker = check_seconds(pack);
  bench::record_figure({.name = name, .measured = checker * 1e6 / per, .reference = game * 1e6 / per, .unit = "us",
                        .target = 2.0});
}

}  // namespace

static void BM_PackCheck(benchmark::State& state) {
  bench::measure_once(state, "pack check vs the game's load", [&] {
    brannock::Headless::start(mirk::gameTitle);
    const brannock::SoundBank bank = brannock::load_sound_bank("sounds");
    const fs::path base = fs::temp_directory_path() / ("mirk-bench-check-" + std::to_string(::getpid()));
    fs::create_directories(base / "levels" / "many");
    fs::create_directories(base / "levels" / "crowd");
    for (int n = 1; n <= manyLevels; ++n) write_level(base / "levels" / "many" / (std::to_string(n) + ".json"), n, 0);
    write_level(base / "levels" / "crowd" / "1.json", 1, crowdMonsters);
    record("pack check per level vs the game's load", base / "levels" / "many", bank, manyLevels);
    record("pack check per monster vs the game's load", base / "levels" / "crowd", bank, crowdMonsters);
    fs::remove_all(base);
  });
}
BENCHMARK(BM_PackCheck)->Iterations(1)->Unit(benchmark::kMillisecond);
