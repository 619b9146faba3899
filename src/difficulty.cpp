/*
 * Maps a difficulty to its written name and its rule values, keeping no state; normal breaks out
 * of each switch to the return below it.
 */
#include "src/difficulty.hpp"

#include <algorithm>

namespace mirk {

const char* difficulty_name(Difficulty difficulty) {
  switch (difficulty) {
    case Difficulty::gentle: return "gentle";
    case Difficulty::hard: return "hard";
    case Difficulty::normal: break;
  }
  return "normal";
}

// Compares with difficulty_name's own output, so both directions agree; case matters, and unknown
// text gives nullopt.
std::optional<Difficulty> difficulty_named(std::string_view name) {
  for (Difficulty d : {Difficulty::gentle, Difficulty::normal, Difficulty::hard}) {
    if (name == difficulty_name(d)) return d;
  }
  return std::nullopt;
}

int felt_damage(Difficulty difficulty, int raw) {
  // Without this, gentle's minimum would turn a hit of 0 into 1.
  if (raw <= 0) return raw;
  switch (difficulty) {
    case Difficulty::gentle: return std::max(1, raw / 2);
    // Adding 1 before halving rounds up: 5 becomes 5 + 3 = 8.
    case Difficulty::hard: return raw + (raw + 1) / 2;
    case Difficulty::normal: break;
  }
  return raw;
}

double monster_pace(Difficulty difficulty) {
  switch (difficulty) {
    case Difficulty::gentle: return 0.75;
    case Difficulty::hard: return 1.25;
    case Difficulty::normal: break;
  }
  return 1.0;
}

int story_starting_lives(Difficulty difficulty) { return difficulty == Difficulty::gentle ? 3 : 1; }

}  // namespace mirk
