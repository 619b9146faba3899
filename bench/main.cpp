// The benchmark program: Google Benchmark's runs, then the performance figures in one table.
// With --menu-memory it is instead the child process that one figure measures.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "figures.hpp"

int main(int argc, char** argv) {
  bench::mark_game_thread();
  // The figures play from the staged run folder, as the game does: sounds/ and levels/ in it.
  if (chdir(bench::run_dir().c_str()) != 0) {
    std::perror(bench::run_dir().c_str());
    return 2;
  }
  if (argc > 1 && std::strcmp(argv[1], "--menu-memory") == 0) bench::menu_memory_child();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  bench::print_figures();
  return bench::failed_figures() == 0 ? 0 : 1;
}
