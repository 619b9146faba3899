#include "figures.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {

namespace {
std::vector<Figure>& figures() {
  static std::vector<Figure> all;
  return all;
}
}  // namespace

double Figure::ratio() const {
  if (inverse) return measured > 0 ? reference / measured : 0;
  return reference > 0 ? measured / reference : 0;
}

bool Figure::holds() const {
  const double r = ratio();
  return noteHolds && (atMost ? r <= target : r >= target);
}

void record_figure(const Figure& figure) { figures().push_back(figure); }

void print_figures() {
  if (figures().empty()) return;
  std::printf("\n%-34s %14s %14s %10s %10s %6s\n", "figure", "measured", "reference", "ratio", "target", "holds");
  for (const Figure& f : figures()) {
    char measured[64], reference[64], target[32];
    std::snprintf(measured, sizeof measured, "%.4g %s", f.measured, f.unit.c_str());
    std::snprintf(reference, sizeof reference, "%.4g %s", f.reference, f.unit.c_str());
    std::snprintf(target, sizeof target, "%s %.3g", f.atMost ? "<=" : ">=", f.target);
    std::printf("%-34s %14s %14s %10.4g %10s %6s", f.name.c_str(), measured, reference, f.ratio(), target,
                f.holds() ? "yes" : "no");
    if (!f.note.empty()) std::printf("  (%s: %s)", f.note.c_str(), f.noteHolds ? "yes" : "no");
    std::printf("\n");
  }
  std::fflush(stdout);
}

int failed_figures() {
  return static_cast<int>(std::count_if(figures().begin(), figures().end(), [](const Figure& f) { return !f.holds(); }));
}

std::filesystem::path run_dir() { return MIRK_RUN_DIR; }

double median(std::vector<double> samples) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const size_t mid = samples.size() / 2;
  return samples.size() % 2 ? samples[mid] : (samples[mid - 1] + samples[mid]) / 2;
}

}  // namespace bench
