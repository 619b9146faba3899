// Figures read back out of the reports the game speaks, for tests that check what a player hears.
#pragma once

#include <regex>
#include <string>

// The seconds of the first "Time taken" line in `report` (under a minute); -1 when there is none.
inline int seconds_taken(const std::string& report) {
  std::smatch m;
  if (!std::regex_search(report, m, std::regex("Time taken: 0 minutes and ([0-9]+) seconds"))) return -1;
  return std::stoi(m[1]);
}
