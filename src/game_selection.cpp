#include "src/game_selection.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <stdexcept>

#include "libbrannock/menu.hpp"
#include "libbrannock/speech.hpp"

namespace fs = std::filesystem;

namespace mirk {

namespace {
fs::path& base_override() {
  static fs::path base;
  return base;
}

bool ends_with(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}
}  // namespace

fs::path get_levels_base_path() {
  if (!base_override().empty()) return base_override();
  std::array<char, 4096> buffer{};
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return fs::current_path();
  return fs::path(std::string(buffer.data(), static_cast<size_t>(n))).parent_path();
}

void set_levels_base_path(const fs::path& base) { base_override() = base; }

std::vector<std::string> get_available_games() {
  std::vector<std::string> packs;
  std::error_code ec;
  fs::path levels = get_levels_base_path() / "levels";
  fs::directory_iterator it(levels, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code typeEc;
    std::string name = it->path().filename().string();
    if (it->is_directory(typeEc) && !ends_with(name, ".md")) packs.push_back(name);
  }
  std::sort(packs.begin(), packs.end());
  return packs;
}

std::string pack_display_name(const std::string& folderName) {
  std::string text = folderName;
  std::replace(text.begin(), text.end(), '_', ' ');
  return text;
}

std::string pack_folder_for(const std::string& displayName, const std::vector<std::string>& packs) {
  std::string folder = displayName;
  std::replace(folder.begin(), folder.end(), ' ', '_');
  if (std::find(packs.begin(), packs.end(), folder) != packs.end()) return folder;
  // A folder whose own name holds blanks; or one with blanks and underscores both, which the menu
  // shows with blanks only, so it is found by the name it was shown under.
  if (std::find(packs.begin(), packs.end(), displayName) != packs.end()) return displayName;
  for (const std::string& pack : packs) {
    if (pack_display_name(pack) == displayName) return pack;
  }
  return displayName;
}

std::optional<std::string> selection_menu(const brannock::SoundBank& sounds, const std::vector<std::string>& options) {
  return brannock::instruction_menu(sounds, "Select an adventure", options);
}

std::optional<std::string> select_game(const brannock::SoundBank& sounds) {
  const std::vector<std::string> packs = get_available_games();
  if (packs.empty()) {
    brannock::speak("No games found in levels directory!");
    return std::nullopt;
  }
  std::vector<std::string> entries;
  for (const std::string& pack : packs) entries.push_back(pack_display_name(pack));
  std::optional<std::string> chosen = selection_menu(sounds, entries);
  if (!chosen) return std::nullopt;
  return pack_folder_for(*chosen, packs);
}

fs::path get_game_dir_path(const std::string& gameDir) {
  if (gameDir.empty()) throw std::invalid_argument("no game pack given");
  return get_levels_base_path() / "levels" / gameDir;
}

fs::path get_level_path(const std::string& gameDir, int levelNum) {
  return get_game_dir_path(gameDir) / (std::to_string(levelNum) + ".json");
}

}  // namespace mirk
