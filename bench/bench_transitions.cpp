// The frames in which the game changes what is played, each one frame against the frame's budget:
// a survival wave over and the next one built, a level built again after a lost life, a story
// level started. And the frame in which the player asks for the closest enemy on a long level
// that has been played for ten minutes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "figures.hpp"
#include "libbrannock/mixer.hpp"
#include "src/survival_generator.hpp"
#include "world.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr int framesBetween = 90;
constexpr int wavesTimed = 6;

double micros_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

// The default story pack, its levels' introductions left out: those boxes wait for the player
// and are no part of a frame. Everything else of each level (its objects, its ambience) is kept.
class PackWithoutIntroductions {
 public:
  PackWithoutIntroductions() : base_(fs::temp_directory_path() / ("mirk-bench-transitions-" + std::to_string(::getpid()))) {
    const fs::path from = bench::run_dir() / "levels" / bench::defaultPack;
    fs::create_directories(base_ / "levels" / bench::defaultPack);
    for (int n = 1; fs::exists(from / (std::to_string(n) + ".json")); ++n) {
      json level = json::parse(std::ifstream(from / (std::to_string(n) + ".json")));
      level.erase("dialog");
      level.erase("description");
      std::ofstream(base_ / "levels" / bench::defaultPack / (std::to_string(n) + ".json")) << level.dump();
      levels_ = n;
    }
    if (levels_ == 0) throw std::runtime_error("the default story pack has no levels");
  }
  ~PackWithoutIntroductions() {
    std::error_code ignored;
    fs::remove_all(base_, ignored);
  }
  const fs::path& base() const { return base_; }
  int levels() const { return levels_; }

 private:
  fs::path base_;
  int levels_ = 0;
};

void play_frames(bench::Session& session, int frames) {
  for (int f = 0; f < frames; ++f) session.frame();
}

double worst(const std::vector<double>& micros) { return *std::max_element(micros.begin(), micros.end()); }

std::string whole_micros(double micros) { return std::to_string(static_cast<long>(micros)) + " us"; }

}  // namespace

static void BM_Figure8_TransitionFrames(benchmark::State& state) {
  bench::measure_once(state, "transition frames", [&] {
    const PackWithoutIntroductions pack;
    std::vector<double> starts, rebuilds, waves;
    {
      bench::Session session;
      bench::read_music_as_the_game_does();  // a transition is timed the way the game makes it
      for (int n = 1; n <= pack.levels(); ++n) {
        // The frame the level ends in goes on to build the next one and play its first frame.
        const auto start = std::chrono::steady_clock::now();
        session.load_pack_level(pack.base(), bench::defaultPack, n);
        session.frame();
        starts.push_back(micros_since(start));
        play_frames(session, framesBetween);
        // A frame in which the last of the health goes: the sounds stop and the level comes back
        // whole from its file.
        const auto death = std::chrono::steady_clock::now();
        session.frame();
        brannock::Mixer::get_instance().stop_all();
        session.player().restore_health();
        session.load_pack_level(pack.base(), bench::defaultPack, n);
        rebuilds.push_back(micros_since(death));
        play_frames(session, framesBetween);
      }
    }
    {
      bench::Session session;
      bench::read_music_as_the_game_does();  // a transition is timed the way the game makes it
      mirk::Mirkhallow& app = session.app();
      app.survival.generator = std::make_unique<mirk::SurvivalGenerator>(bench::defaultPack, bench::run_dir() / "levels" / bench::defaultPack);
      app.play.wave = 1;
      session.load_level_record(app.survival.generator->generate_survival_level(1, 300), 10);
      session.player().set_god_mode(true);
      for (int w = 0; w < wavesTimed; ++w) {
        session.walk_between(12, 60);
        play_frames(session, framesBetween);
        // The frame the player crosses the wave's line in: the next wave is made and built.
        const auto start = std::chrono::steady_clock::now();
        session.frame();
        if (!app.survival.advance_wave()) throw std::runtime_error("survival wave " + std::to_string(app.play.wave) + " was not built");
        waves.push_back(micros_since(start));
      }
    }
    bench::record_figure({.name = "transition frames",
                          .measured = std::max({worst(waves), worst(rebuilds), worst(starts)}),
                          .reference = bench::frameMicroseconds,
                          .unit = "us",
                          .referenceIs = bench::Reference::Budget,
                          .target = 1.0,
                          .note = "the worst of: survival wave change " + whole_micros(worst(waves)) + " (waves 2 to " +
                                  std::to_string(wavesTimed + 1) + "), level rebuilt after a lost life " +
                                  whole_micros(worst(rebuilds)) + ", story level start " + whole_micros(worst(starts)) +
                                  " (each of the " + std::to_string(pack.levels()) + " story levels, introductions left out)"});
  });
}
BENCHMARK(BM_Figure8_TransitionFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

// Ten minutes of play on the long level, the player walking to and fro in its middle while its
// far monsters are left to be caught up with when next looked at; then the frame in which the
// player holds "I".
static void BM_Figure9_ClosestEnemyLongLevel(benchmark::State& state) {
  bench::measure_once(state, "closest enemy on a 100k-object level after 10 minutes", [&] {
    const json record = bench::crowded_level(100000);
    const double middle = record["player_start"]["x"].get<double>();
    bench::Session session;
    session.load_level_record(record, middle);
    session.walk_between(middle - 20, middle + 20);
    session.player().set_god_mode(true);
    constexpr int tenMinutes = 10 * 60 * 60;
    play_frames(session, tenMinutes);
    session.hold_only(brannock::key::I);
    const auto start = std::chrono::steady_clock::now();
    session.frame();
    const double micros = micros_since(start);
    bench::record_figure({.name = "closest enemy on a 100k-object level after 10 minutes",
                          .measured = micros,
                          .reference = bench::frameMicroseconds,
                          .unit = "us",
                          .referenceIs = bench::Reference::Budget,
                          .target = 0.25,
                          .note = "the frame with \"I\" held, after " + std::to_string(tenMinutes) + " frames"});
  });
}
BENCHMARK(BM_Figure9_ClosestEnemyLongLevel)->Iterations(1)->Unit(benchmark::kMillisecond);
