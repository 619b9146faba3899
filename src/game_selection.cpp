/*
 * Finds game packs in two places, the player's data folder and the base folder, and turns a chosen
 * pack into the paths of its levels and clips. The menu path merges both listings, shows display
 * names, maps the chosen text back to a folder name and checks it against a recorded session. Path
 * lookups keep no list: each asks the disk again whether the player has a usable pack of that
 * name, which then wins over the base one. The only state kept between calls is the base override
 * and a flag for a message said once.
 */
#include "src/game_selection.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <utility>

#include "libbrannock/menu.hpp"
#include "libbrannock/paths.hpp"
#include "libbrannock/replay.hpp"
#include "libbrannock/speech.hpp"

namespace fs = std::filesystem;

namespace mirk {

namespace {
// An empty path means no override. Returned by reference, so the getter and the setter share the
// one static.
fs::path& base_override() {
  static fs::path base;
  return base;
}

bool ends_with(const std::string& s, const std::string& suffix) {
  // The size test comes first: with a shorter s the unsigned subtraction would wrap round.
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::optional<fs::path> player_levels_path() {
  std::optional<fs::path> data = player_data_path();
  if (!data) return std::nullopt;
  return *data / "levels";
}

// The folders under `levels` that may be packs.
std::vector<fs::path> pack_folders_in(const fs::path& levels, std::error_code& ec) {
  std::vector<fs::path> folders;
  fs::directory_iterator it(levels, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    // Each entry's type check has its own error code, so an entry that cannot be examined is
    // skipped, while an error in ec ends the walk and reaches the caller.
    std::error_code typeEc;
    if (it->is_directory(typeEc) && !ends_with(it->path().filename().string(), ".md")) folders.push_back(it->path());
  }
  return folders;
}

// Why a folder in the player's levels/ cannot be offered as a pack; nothing when it can.
std::optional<std::string> player_pack_problem(const fs::path& folder) {
  std::error_code ec;
  // Opened only to learn whether the folder can be listed; nothing is read from it.
  fs::directory_iterator probe(folder, ec);
  if (ec) return "the folder cannot be read: " + ec.message();
  const fs::file_status first = fs::status(folder / "1.json", ec);
  // Tested before ec, because a missing file can set ec too and would then be reported as
  // unreadable.
  if (first.type() == fs::file_type::not_found) return "no 1.json in it";
  if (ec) return "its 1.json cannot be read: " + ec.message();
  if (first.type() != fs::file_type::regular) return "its 1.json is not a regular file";
  return std::nullopt;
}

// The player's packs, with the folder made when it is missing. Packs are found while the game
// runs, so a pack copied in meanwhile shows at the next visit of the menu.
std::vector<std::string> player_packs() {
  const std::optional<fs::path> data = player_data_path();
  if (!data) {
    static bool said = false;
    // The menu may ask for the packs many times in a run; the flag keeps this line to the first.
    if (!std::exchange(said, true)) std::cout << "No home folder is known, so no packs of your own can be kept" << std::endl;
    return {};
  }
  const fs::path levels = *data / "levels";
  std::error_code ec;
  fs::create_directories(levels, ec);
  // Opening levels below sets ec anew, so failing to make sounds does not cost the player the
  // packs.
  if (!ec) fs::create_directories(*data / "sounds", ec);
  std::vector<fs::path> folders = pack_folders_in(levels, ec);
  if (ec) {
    std::cout << "Cannot read your packs in " << levels.string() << ": " << ec.message() << std::endl;
    // An error midway drops the folders already found too; the caller still adds the packs of the
    // base folder.
    return {};
  }
  std::vector<std::string> packs;
  for (const fs::path& folder : folders) {
    if (std::optional<std::string> problem = player_pack_problem(folder)) {
      std::cout << "Skipping " << folder.string() << ": " << *problem << std::endl;
    } else {
      packs.push_back(folder.filename().string());
    }
  }
  return packs;
}

// The recorded keys chose a pack by its place in the menu: with a pack gone or added, the same keys
// land on another, and the rest of the recording would be played in the wrong pack.
void hold_replay_to_recorded_pack(const std::string& pack, const std::vector<std::string>& packs) {
  const std::optional<std::string> recorded = brannock::recorded_choice("pack", pack);
  // Without a recorded pack, or with the same one, there is nothing to hold to.
  if (!recorded || *recorded == pack) return;
  const bool installed = std::find(packs.begin(), packs.end(), *recorded) != packs.end();
  brannock::end_replay("The recorded session played the game pack \"" + pack_display_name(*recorded) + "\", " +
                       (installed ? "not \"" + pack_display_name(pack) + "\" chosen here" : "which is not installed") +
                       "; stopping the replay.");
}

// True only when the data folder is known and the pack passes player_pack_problem, so a caller
// that gets true may dereference player_levels_path(). A broken copy of the player's yields to the
// base folder's pack.
bool is_player_pack(const std::string& gameDir) {
  const std::optional<fs::path> levels = player_levels_path();
  if (!levels) return false;
  std::error_code ec;
  const fs::path folder = *levels / gameDir;
  return fs::is_directory(folder, ec) && !player_pack_problem(folder);
}
}  // namespace

std::optional<fs::path> player_data_path() {
  std::optional<std::string> data = brannock::user_data_dir();
  if (!data) return std::nullopt;
  return fs::path(*data) / "mirkhallow";
}

fs::path get_levels_base_path() {
  if (!base_override().empty()) return base_override();
  std::array<char, 4096> buffer{};
  // readlink writes no terminating zero, so the string is built from the count n.
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  // Without a readable link, the working directory serves as base.
  if (n <= 0) return fs::current_path();
  return fs::path(std::string(buffer.data(), static_cast<size_t>(n))).parent_path();
}

void set_levels_base_path(const fs::path& base) { base_override() = base; }

std::vector<std::string> get_available_games() {
  std::vector<std::string> packs = player_packs();
  std::error_code ec;
  // An error here is not reported: the list then holds whatever was found. These packs are not
  // checked for a 1.json.
  for (const fs::path& folder : pack_folders_in(get_levels_base_path() / "levels", ec)) {
    packs.push_back(folder.filename().string());
  }
  std::sort(packs.begin(), packs.end());
  // unique drops only neighbouring equals, so the sort must come first.
  packs.erase(std::unique(packs.begin(), packs.end()), packs.end());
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
  // For example, "old dark_house" is shown as "old dark house"; neither "old_dark_house" nor "old
  // dark house" is a folder, but this comparison finds it.
  for (const std::string& pack : packs) {
    if (pack_display_name(pack) == displayName) return pack;
  }
  return displayName;
}

std::optional<std::string> selection_menu(const brannock::SoundBank& sounds, const std::vector<std::string>& options) {
  return brannock::instruction_menu(sounds, "Select an adventure", options);
}

std::optional<std::string> select_game(const brannock::SoundBank& sounds) {
  // One listing serves the menu, the way back to a folder name and the replay check, so all three
  // agree even if a pack is copied in meanwhile.
  const std::vector<std::string> packs = get_available_games();
  if (packs.empty()) {
    brannock::speak("No games found in levels directory!");
    return std::nullopt;
  }
  std::vector<std::string> entries;
  for (const std::string& pack : packs) entries.push_back(pack_display_name(pack));
  std::optional<std::string> chosen = selection_menu(sounds, entries);
  if (!chosen) return std::nullopt;
  const std::string pack = pack_folder_for(*chosen, packs);
  hold_replay_to_recorded_pack(pack, packs);
  return pack;
}

fs::path get_game_dir_path(const std::string& gameDir) {
  if (gameDir.empty()) throw std::invalid_argument("no game pack given");
  if (is_player_pack(gameDir)) return *player_levels_path() / gameDir;
  return get_levels_base_path() / "levels" / gameDir;
}

fs::path get_pack_sounds_path(const std::string& gameDir) {
  if (gameDir.empty()) throw std::invalid_argument("no game pack given");
  if (is_player_pack(gameDir)) return pack_sounds_beside(*player_levels_path() / gameDir);
  // A relative path, resolved against the working directory rather than the levels base.
  return fs::path("sounds") / gameDir;
}

fs::path pack_sounds_beside(const fs::path& packFolder) {
  // Two steps up from data/levels/crypt give data, hence data/sounds/crypt. The path must not end
  // in a slash, or its filename would be empty.
  return packFolder.parent_path().parent_path() / "sounds" / packFolder.filename();
}

std::vector<fs::path> ambience_folders(const std::optional<fs::path>& packSounds, const fs::path& generalSounds) {
  std::vector<fs::path> folders;
  if (packSounds) folders.push_back(*packSounds / "ambience");
  // Added last and in every case, so the pack's own clips are looked for first and the list is
  // never empty.
  folders.push_back(generalSounds / "ambience");
  return folders;
}

fs::path get_level_path(const std::string& gameDir, int levelNum) {
  // Level 3 of crypt is 3.json in the pack's folder; the exception for an empty name comes from
  // get_game_dir_path.
  return get_game_dir_path(gameDir) / (std::to_string(levelNum) + ".json");
}

}  // namespace mirk
