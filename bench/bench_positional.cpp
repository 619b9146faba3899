// Positional gains are computed for every sounding object on every frame.
#include <benchmark/benchmark.h>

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

BENCHMARK_MAIN();
