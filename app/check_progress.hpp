// Word of how far a long check of a pack's levels has got: a quick check says nothing, a long one
// tells its share done once it has run for progressIntervalMs and again every progressIntervalMs,
// so a player choosing a big pack is not left in silence.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace mirk {

inline constexpr uint32_t progressIntervalMs = 2000;

// "Checking levels: 40 percent"
std::string checking_levels_line(int percent);

class CheckProgress {
 public:
  // `now` reads a clock in milliseconds; `tell` is given the share done, in percent.
  CheckProgress(std::function<uint32_t()> now, std::function<void(int percent)> tell);

  // `done` of `total` are checked; tells the share when it is due.
  void at(size_t done, size_t total);

 private:
  std::function<uint32_t()> now_;
  std::function<void(int)> tell_;
  uint32_t lastTold_;
};

// The unbroken run of level files from 1.json in `packDir`, counted from one listing of the
// folder: the whole a check's share is taken of. 0 when the folder cannot be listed.
size_t count_level_files(const std::filesystem::path& packDir);

}  // namespace mirk
