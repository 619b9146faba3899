// The story loop's frame rate on the real clock: a scripted minute of walking through a busy
// level. Every frame moves the walking player the same fixed step, so the distance walked counts
// the frames the loop achieved.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/mirkhallow.hpp"
#include "app/game_title.hpp"
#include "libbrannock/clock.hpp"
#include "libbrannock/testing.hpp"
#include "src/game_selection.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A long level with something to hear every few units: bone dust, graves, coffins, monsters.
json busy_level() {
  json objects = json::array();
  for (int x = 10; x < 1000; x += 10) {
    objects.push_back({{"x", x}, {"y", 0}, {"sound", "bone_dust"}, {"collectible", true}});
    objects.push_back({{"type", "grave"}, {"x", x + 3}, {"y", 0}});
    objects.push_back({{"type", "coffin"}, {"x", x + 5}, {"y", 0}});
    objects.push_back({{"enemy_type", "zombie"}, {"x", x + 7}, {"y", 0}});
  }
  return {{"level_id", 1},
          {"name", "Benchmark"},
          {"boundaries", {{"left", 0}, {"right", 1000}}},
          {"player_start", {{"x", 0}, {"y", 0}}},
          {"objects", objects}};
}

brannock::ClipPtr tone(double seconds) {
  return brannock::Clip::from_samples(std::vector<int16_t>(static_cast<size_t>(seconds * 44100) * 2, 800));
}

}  // namespace

static void BM_StoryLoopMinute(benchmark::State& state) {
  brannock::Headless& framework = brannock::Headless::start(mirk::gameTitle);
  const fs::path base = fs::temp_directory_path() / ("mirk-bench-" + std::to_string(::getpid()));
  fs::create_directories(base / "levels" / "bench");
  std::ofstream(base / "levels" / "bench" / "1.json") << busy_level().dump();
  mirk::set_levels_base_path(base);

  brannock::SoundBank bank;
  for (const char* key : {"footstep", "bone_dust", "grave", "edge", "coffin", "zombie"}) bank.set(key, tone(1.0));

  const uint32_t seconds = static_cast<uint32_t>(state.range(0));
  double frames = 0;
  double elapsed = 0;
  for (auto _ : state) {
    brannock::set_clock(brannock::make_real_clock());
    mirk::Mirkhallow app(bank);
    app.play.currentGame = "bench";
    app.play.initialize_pack_sounds();
    app.play.gameStartTime = brannock::get_ticks();
    if (!app.play.load_level(1)) {
      state.SkipWithError("the benchmark level did not load");
      break;
    }
    app.play.player->set_god_mode(true);  // the graves and monsters must not end the minute early
    const double speed = app.play.player->get_current_speed();

    // On the real clock the script's pauses are real time; the game-over screen closes at once.
    framework.input().key_down(brannock::key::Right).pause(seconds * 1000)
        .key_up(brannock::key::Right).press(brannock::key::Escape).press(brannock::key::Return);
    const uint32_t start = brannock::get_ticks();
    app.story.play(1);
    elapsed = (brannock::get_ticks() - start) / 1000.0;
    frames = app.play.player->get_x() / speed;
  }
  state.counters["frames_per_second"] = frames / elapsed;
  state.counters["seconds"] = elapsed;

  mirk::set_levels_base_path({});
  fs::remove_all(base);
}
BENCHMARK(BM_StoryLoopMinute)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
