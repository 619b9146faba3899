/*
 * Collects the results of the benchmarks in one process-wide list and judges each by its ratio to
 * a reference. Recording appends to that list; the table and the count of failures read it without
 * changing it, so both belong after the last benchmark has run. A row's verdict and the failure
 * count come from the same test, so they agree. The median and percentile helpers stand apart from
 * the list and reduce raw samples to one value.
 */
#include "figures.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace bench {

namespace {
std::vector<Figure>& figures() {
  static std::vector<Figure> all;
  return all;
}
}  // namespace

// A divisor of zero or less gives 0 instead of infinity. With `atMost` set, that 0 meets any
// target of 0 or more, so the ratio alone can't show that a measurement is missing.
double Figure::ratio() const {
  if (inverse) return measured > 0 ? reference / measured : 0;
  return reference > 0 ? measured / reference : 0;
}

bool Figure::holds() const {
  const double r = ratio();
  return noteHolds && (atMost ? r <= target : r >= target);
}

void record_figure(const Figure& figure) { figures().push_back(figure); }

void record_failure(const std::string& name, const std::string& reason) {
  // Measured, reference and target all stay 0, so the ratio test passes as 0 <= 0; `noteHolds =
  // false` is what makes the figure fail.
  record_figure({.name = name, .note = "not measured, " + reason, .noteHolds = false});
}

// With a target of 0, a single allocation fails the figure: 1 over 600 frames is about 0.0017.
void record_allocations(const std::string& name, uint64_t allocations, uint64_t elsewhere, uint64_t frames) {
  record_figure({.name = name,
                 .measured = static_cast<double>(allocations),
                 .reference = static_cast<double>(frames),
                 .unit = "",
                 .referenceIs = Reference::Frames,
                 .target = 0,
                 // The game's own frames and its mixer ask for nothing; what a frame can still ask
                 // for, outside what these sessions do, is named here so the figure reads honestly.
                 .note = std::to_string(elsewhere) +
                         " of them off the game's thread. Not counted: the speech server's client, as the"
                         " figures speak through a voice that keeps nothing (against a stand-in server it asks"
                         " 15 times per message and 4 per cancel); music over 8 MiB, streamed and decoded as it"
                         " plays. Still asking, where a frame has them: a message with letters beyond ASCII, a"
                         " text longer than the room kept for it, a monster called up by another or risen from a grave"});
}

void print_figures() {
  if (figures().empty()) return;
  std::printf("\n%-40s %14s %22s %10s %10s %6s\n", "figure", "measured", "reference", "ratio", "target", "holds");
  for (const Figure& f : figures()) {
    char measured[64], reference[64], target[32];
    std::snprintf(measured, sizeof measured, "%.4g %s", f.measured, f.unit.c_str());
    switch (f.referenceIs) {
      case Reference::Measured: std::snprintf(reference, sizeof reference, "%.4g %s measured", f.reference, f.unit.c_str()); break;
      case Reference::Budget: std::snprintf(reference, sizeof reference, "%.4g %s budget", f.reference, f.unit.c_str()); break;
      case Reference::Frames: std::snprintf(reference, sizeof reference, "%.0f frames", f.reference); break;
      case Reference::Floor: std::snprintf(reference, sizeof reference, "%.4g %s floor", f.reference, f.unit.c_str()); break;
    }
    std::snprintf(target, sizeof target, "%s %.3g", f.atMost ? "<=" : ">=", f.target);
    std::printf("%-40s %14s %22s %10.4g %10s %6s", f.name.c_str(), measured, reference, f.ratio(), target,
                f.holds() ? "yes" : "no");
    // This yes or no is for the note's condition alone; the column before it also needs the ratio
    // to meet its target.
    if (!f.note.empty()) std::printf("  (%s: %s)", f.note.c_str(), f.noteHolds ? "yes" : "no");
    std::printf("\n");
  }
  std::fflush(stdout);
}

int failed_figures() {
  return static_cast<int>(std::count_if(figures().begin(), figures().end(), [](const Figure& f) { return !f.holds(); }));
}

std::filesystem::path run_dir() { return MIRK_RUN_DIR; }

// Sorts its own copy, leaving the caller's order alone. An even count averages the middle pair: 4,
// 1, 3, 2 gives 2.5.
double median(std::vector<double> samples) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const size_t mid = samples.size() / 2;
  return samples.size() % 2 ? samples[mid] : (samples[mid - 1] + samples[mid]) / 2;
}

double percentile(std::vector<double> samples, double share) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  // Ranks count from 1: a share of 0.999 over 41 samples is 40.96, rounded up to 41, the largest.
  // The clamp keeps a share of 0 from indexing before the first sample.
  const auto rank = static_cast<size_t>(std::ceil(share * static_cast<double>(samples.size())));
  return samples[std::clamp<size_t>(rank, 1, samples.size()) - 1];
}

}  // namespace bench
