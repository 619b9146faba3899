/*
 * Counts into two JSON maps, level and total, that share their starting names. Updates change only
 * entries already present, so a name must be in a map before it can be counted there, and reads
 * turn whatever number is stored into a whole one.
 */
#include "src/stat_tracker.hpp"

namespace mirk {

namespace {

void add_to(nlohmann::ordered_json& map, const std::string& statName, long long value) {
  auto it = map.find(statName);
  if (it == map.end()) return;
  if (it->is_number_integer()) {
    *it = it->get<long long>() + value;
  } else if (it->is_number_float()) {
    *it = it->get<double>() + static_cast<double>(value);
  }
  // A saved value of another kind is left alone rather than thrown away.
}

// A fraction is cut toward zero: 2.9 reads as 2.
long long read_from(const nlohmann::ordered_json& map, const std::string& statName) {
  auto it = map.find(statName);
  if (it == map.end() || !it->is_number()) return 0;
  return it->is_number_float() ? static_cast<long long>(it->get<double>()) : it->get<long long>();
}

}  // namespace

StatTracker::StatTracker() {
  total = nlohmann::ordered_json::object();
  for (const char* name : {"Bone dust", "Enemies killed", "Coffins broken", "Items collected", "Total time"}) {
    total[name] = 0;
  }
  // Copied before levelsCompleted is added, so that name starts out in total only.
  level = total;
  total["levelsCompleted"] = 0;
}

void StatTracker::update_stat(const std::string& statName, long long value, bool levelOnly) {
  add_to(level, statName, value);
  if (!levelOnly) add_to(total, statName, value);
}

long long StatTracker::get_level_stat(const std::string& statName) const { return read_from(level, statName); }

long long StatTracker::get_total_stat(const std::string& statName) const { return read_from(total, statName); }

void StatTracker::reset_level() {
  // Entries are emptied in place, so names and their order stay; booleans and objects keep their
  // values.
  for (auto& value : level) {
    if (value.is_number()) {
      value = 0;
    } else if (value.is_string()) {
      value = "";
    } else if (value.is_array()) {
      value = nlohmann::ordered_json::array();
    }
  }
}

}  // namespace mirk
