// What the player did, counted twice: for the level being played and for the whole game.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace mirk {

class StatTracker {
 public:
  StatTracker();

  // Adds `value` to the level figure of that name and, unless `levelOnly`, to the total of that
  // name. Names in neither map (reports such as "Graves filled") are ignored.
  void update_stat(const std::string& statName, long long value = 1, bool levelOnly = false);
  // The figure, or 0 when the map has no such name or holds no number under it.
  long long get_level_stat(const std::string& statName) const;
  long long get_total_stat(const std::string& statName) const;
  // Clears every level figure by its kind (number 0, text and list empty, null stays null).
  void reset_level();

  // Name -> value, in the order the screens list them. Saves copy them whole and lay saved
  // entries back over a fresh tracker, so a value may be any JSON kind.
  nlohmann::ordered_json total;
  nlohmann::ordered_json level;
};

}  // namespace mirk
