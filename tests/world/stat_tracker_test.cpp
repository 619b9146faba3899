/*
 * Pins down how StatTracker keeps its two JSON maps, one for the level and one for the total: the
 * order of their names, which map an update reaches and what a level reset clears.
 */
#include <gtest/gtest.h>

#include "src/stat_tracker.hpp"

using mirk::StatTracker;

namespace {
// An ordered_json keeps the order of insertion, so the result shows the order on screen; plain
// json would sort the names.
std::vector<std::string> keys_of(const nlohmann::ordered_json& map) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : map.items()) keys.push_back(key);
  return keys;
}
}  // namespace

TEST(StatTrackerTest, MapsListTheirNamesInScreenOrder) {
  StatTracker stats;
  std::vector<std::string> levelNames = {"Bone dust", "Enemies killed", "Coffins broken", "Items collected", "Total time"};
  EXPECT_EQ(keys_of(stats.level), levelNames);
  levelNames.push_back("levelsCompleted");
  EXPECT_EQ(keys_of(stats.total), levelNames);
  EXPECT_EQ(stats.get_total_stat("levelsCompleted"), 0);
  // The level map has no such name, and asking for it gives 0 instead of an error.
  EXPECT_EQ(stats.get_level_stat("levelsCompleted"), 0);
}

TEST(StatTrackerTest, UpdateReachesTheRightMaps) {
  StatTracker stats;
  stats.update_stat("Bone dust", 3);
  stats.update_stat("Items collected");
  // The true keeps the update to the level map, so the total stays 0.
  stats.update_stat("Total time", 61000, true);
  stats.update_stat("Graves filled");  // a report only: no such figure, no error
  EXPECT_EQ(stats.get_level_stat("Bone dust"), 3);
  EXPECT_EQ(stats.get_total_stat("Bone dust"), 3);
  EXPECT_EQ(stats.get_level_stat("Items collected"), 1);
  EXPECT_EQ(stats.get_total_stat("Items collected"), 1);
  EXPECT_EQ(stats.get_level_stat("Total time"), 61000);
  EXPECT_EQ(stats.get_total_stat("Total time"), 0);
  EXPECT_EQ(stats.get_level_stat("Graves filled"), 0);
  // Neither updating nor reading an unknown name may add it to the map.
  EXPECT_EQ(stats.level.size(), 5u);
}

TEST(StatTrackerTest, ResetLevelClearsEachKindAndKeepsTotals) {
  StatTracker stats;
  stats.update_stat("Enemies killed", 4);
  // A restored save may lay values of any kind over the level map.
  stats.level["Note"] = "left over";
  stats.level["Visited"] = nlohmann::ordered_json::array({1, 2});
  stats.level["Nothing"] = nullptr;
  stats.level["Fraction"] = 2.5;
  // Each value becomes the empty one of its kind: text "", a list without entries, 2.5 to 0, while
  // null stays null.
  stats.reset_level();
  EXPECT_EQ(stats.get_level_stat("Enemies killed"), 0);
  EXPECT_EQ(stats.level["Note"], "");
  EXPECT_TRUE(stats.level["Visited"].empty());
  EXPECT_TRUE(stats.level["Nothing"].is_null());
  EXPECT_EQ(stats.level["Fraction"], 0);
  EXPECT_EQ(stats.get_total_stat("Enemies killed"), 4);
}
