#include "src/place_index.hpp"

#include <algorithm>
#include <cmath>

namespace mirk {

namespace {

// A frame asks about a few units around the player: a stretch this long holds one ask or two.
constexpr double stretchLength = 16.0;
// An entry over more stretches than this (a storm across the whole level) is cheaper kept aside.
constexpr long long widestSpan = 64;

long long stretch_of(double x) {
  return static_cast<long long>(std::floor(std::clamp(x, -1e15, 1e15) / stretchLength));
}

void erase_one(std::vector<uint32_t>& ids, uint32_t id) {
  auto it = std::find(ids.begin(), ids.end(), id);
  if (it != ids.end()) ids.erase(it);
}

}  // namespace

PlaceIndex::Span PlaceIndex::span_of(double from, double to) {
  if (!std::isfinite(from) || !std::isfinite(to) || from > to) return {.aside = true};
  const Span span{.first = stretch_of(from), .last = stretch_of(to)};
  if (span.last - span.first >= widestSpan) return {.aside = true};
  return span;
}

void PlaceIndex::add(uint32_t id, double from, double to) {
  const Span span = span_of(from, to);
  if (span.aside) {
    aside_.push_back(id);
    return;
  }
  for (long long s = span.first; s <= span.last; ++s) stretches_[s].push_back(id);
}

void PlaceIndex::make_room(double from, double to, size_t spare) {
  constexpr long long mostStretches = 1 << 20;
  if (!std::isfinite(from) || !std::isfinite(to) || from > to) return;
  const long long first = stretch_of(from), last = stretch_of(to);
  if (last - first >= mostStretches) return;
  for (long long s = first; s <= last; ++s) {
    std::vector<uint32_t>& ids = stretches_[s];
    ids.reserve(ids.size() + spare);
  }
}

void PlaceIndex::make_room_for(std::span<const Reach> reaches) {
  std::unordered_map<long long, size_t> coming;
  size_t comingAside = 0;
  for (const Reach& reach : reaches) {
    const Span span = span_of(reach.from, reach.to);
    if (span.aside) ++comingAside;
    for (long long s = span.first; !span.aside && s <= span.last; ++s) ++coming[s];
  }
  aside_.reserve(aside_.size() + comingAside);
  for (const auto& [stretch, count] : coming) {
    std::vector<uint32_t>& ids = stretches_[stretch];
    ids.reserve(ids.size() + count);
  }
}

void PlaceIndex::remove(uint32_t id, double from, double to) {
  const Span span = span_of(from, to);
  if (span.aside) {
    erase_one(aside_, id);
    return;
  }
  for (long long s = span.first; s <= span.last; ++s) {
    auto it = stretches_.find(s);
    if (it != stretches_.end()) erase_one(it->second, id);
  }
}

void PlaceIndex::gather(double from, double to, std::vector<uint32_t>& out) const {
  out.insert(out.end(), aside_.begin(), aside_.end());
  const Span span = span_of(from, to);
  // An ask over more stretches than are filled (a long teleport, a wild weapon range) goes
  // through what is filled instead.
  if (span.aside || span.last - span.first >= static_cast<long long>(stretches_.size())) {
    for (const auto& [stretch, ids] : stretches_) out.insert(out.end(), ids.begin(), ids.end());
    return;
  }
  for (long long s = span.first; s <= span.last; ++s) {
    auto it = stretches_.find(s);
    if (it != stretches_.end()) out.insert(out.end(), it->second.begin(), it->second.end());
  }
}

}  // namespace mirk
