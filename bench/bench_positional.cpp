// Positional gains are computed for every sounding object on every frame.
#include <benchmark/benchmark.h>

#include "app/game_title.hpp"
#include "libbrannock/testing.hpp"
#include "libbrannock/positional.hpp"

static void BM_StereoPanning(benchmark::State& state) {
  double x = 0.0;
  for (auto _ : state) {
    auto g = brannock::get_stereo_panning(brannock::Pos(x), brannock::Pos(5.0));
    benchmark::DoNotOptimize(g);
    x = x > 20.0 ? 0.0 : x + 0.01;
  }
}
BENCHMARK(BM_StereoPanning);

// The per-frame follow of one sounding object, as the level runs it for each of them.
static void BM_ObjUpdate(benchmark::State& state) {
  brannock::Headless::start(mirk::gameTitle);
  brannock::SoundBank bank;
  bank.set("hum", brannock::Clip::from_samples(std::vector<int16_t>(44100 * 2, 1000)));
  brannock::Channel ch = brannock::obj_play(bank, "hum", 0.0, 5.0);
  double x = 0.0;
  for (auto _ : state) {
    ch = brannock::obj_update(ch, x, 5.0);
    benchmark::DoNotOptimize(ch);
    x = x > 10.0 ? 0.0 : x + 0.01;
  }
  brannock::obj_stop(ch);
}
BENCHMARK(BM_ObjUpdate);

