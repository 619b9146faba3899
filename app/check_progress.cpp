#include "app/check_progress.hpp"

#include <algorithm>
#include <system_error>
#include <unordered_set>

namespace fs = std::filesystem;

namespace mirk {

std::string checking_levels_line(int percent) { return "Checking levels: " + std::to_string(percent) + " percent"; }

CheckProgress::CheckProgress(std::function<uint32_t()> now, std::function<void(int)> tell)
    : now_(std::move(now)), tell_(std::move(tell)), lastTold_(now_()) {}

void CheckProgress::at(size_t done, size_t total) {
  if (done == 0) return;  // what went before the first file (loading clips, say) is no progress
  const uint32_t now = now_();
  if (now - lastTold_ < progressIntervalMs) return;
  lastTold_ = now;
  // A file added while the check runs may take the count past the listing's.
  const size_t whole = std::max({total, done, size_t{1}});
  tell_(static_cast<int>(done * 100 / whole));
}

size_t count_level_files(const fs::path& packDir) {
  std::unordered_set<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(packDir, ec), end; !ec && it != end; it.increment(ec)) {
    names.insert(it->path().filename().string());
  }
  size_t count = 0;
  while (names.count(std::to_string(count + 1) + ".json")) ++count;
  return count;
}

}  // namespace mirk
