// Where things lie along the level's line, so a frame visits what is near the player instead of
// the whole level. Each entry is filed under every stretch of the line its reach overlaps; an
// entry that reaches over very many stretches, or has no finite place, is kept aside and handed
// out on every ask.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

namespace mirk {

class PlaceIndex {
 public:
  // `from` <= `to` is the entry's reach: where it may matter to a player (or a shot) standing there.
  void add(uint32_t id, double from, double to);
  // With the same reach it was added with.
  void remove(uint32_t id, double from, double to);
  // Gives every stretch over [from, to] room for `spare` more entries than it holds, so that adding
  // a few in play asks for no memory. A stretch of the line too long to fill is left as it is.
  void make_room(double from, double to, size_t spare);
  struct Reach {
    double from = 0;
    double to = 0;
  };
  // Room for entries still to come with these reaches: each is then added, in any order, without
  // asking for memory.
  void make_room_for(std::span<const Reach> reaches);
  // Appends every id whose reach may overlap [from, to]: some more than once, and some that do not
  // overlap at all, so the caller tests each against the reach it keeps.
  void gather(double from, double to, std::vector<uint32_t>& out) const;

 private:
  struct Span {
    long long first = 0;
    long long last = 0;
    bool aside = false;
  };
  static Span span_of(double from, double to);

  std::unordered_map<long long, std::vector<uint32_t>> stretches_;
  std::vector<uint32_t> aside_;
};

}  // namespace mirk
