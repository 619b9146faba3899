// The performance figures: each is a measured value set against a reference, with the target
// their ratio must meet. The reference is either measured in the same run (a floor to beat, a
// smaller case to grow from) or a fixed budget (the 16,667 us frame, say), and the table says
// which. The benchmarks record them; the benchmark program
// prints them together, one line each, once every benchmark has run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

enum class Reference { Measured, Budget, Frames, Floor };

struct Figure {
  std::string name;
  double measured = 0;
  double reference = 0;
  std::string unit;
  // What the reference is: measured in this run, a fixed budget, the number of frames a count
  // was taken over (the ratio is then the count per frame), or the least the worst case can be
  // (the waits a design cannot avoid, added up).
  Reference referenceIs = Reference::Measured;
  // The ratio is measured / reference, or reference / measured when `inverse` (a speed-up).
  bool inverse = false;
  double target = 0;
  bool atMost = true;  // the ratio must stay at or below the target; else at or above it
  std::string note;    // a condition beside the ratio (for example, the bank's keys unchanged)
  bool noteHolds = true;

  double ratio() const;
  bool holds() const;
};

void record_figure(const Figure& figure);
// Allocations counted over steady frames, `elsewhere` of them off the game's thread: the target is
// none at all.
void record_allocations(const std::string& name, uint64_t allocations, uint64_t elsewhere, uint64_t frames);
// Every figure recorded so far, one line each, in the order they were recorded.
void print_figures();
// 0 when every recorded figure holds.
int failed_figures();

// The staged run folder (sounds/, levels/, files/) the figures play from.
std::filesystem::path run_dir();

// Heap allocations made since the program started: every malloc, calloc, realloc and aligned
// allocation, operator new among them (it allocates through malloc), on every thread.
uint64_t allocation_count();
// Of those, the ones made on other threads than the game's (the one that called mark_game_thread).
uint64_t allocations_off_game_thread();
void mark_game_thread();
// With MIRK_BENCH_TRACE_ALLOCATIONS set, every allocation made while tracing is on has its call
// stack kept, and printed to standard error when tracing is turned off: the way to find the call
// that allocates in a frame.
void trace_allocations(bool on);
// Turns tracing off and forgets what it kept, for a frame that is not counted after all.
void drop_traced_allocations();

// The game started in this process up to its main menu; prints its resident memory and the
// decoded sound it holds, then ends the process.
[[noreturn]] void menu_memory_child();

// A figure whose measurement failed (a level that did not load, a session that fell short of what
// it must do): printed as not holding, with the reason, so that the run fails with it.
void record_failure(const std::string& name, const std::string& reason);

// Runs a figure's measurement once; a failure marks the benchmark as skipped with its reason and
// records `name` as a figure that does not hold, instead of ending the program.
template <typename Measure>
void measure_once(benchmark::State& state, const std::string& name, Measure measure) {
  for (auto _ : state) {
    try {
      measure();
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      record_failure(name, e.what());
    } catch (...) {  // an exit type the game threw (the scripted keys ran out, say)
      state.SkipWithError("it ended without a result");
      record_failure(name, "it ended without a result");
    }
  }
}

// Median of a few samples (the machine may be shared: one slow sample must not decide).
double median(std::vector<double> samples);
// The value below which the given share of the samples lies (0.999: the 99.9th percentile), the
// nearest sample at or above that rank.
double percentile(std::vector<double> samples, double share);

}  // namespace bench
