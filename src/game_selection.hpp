// Game packs: where they live, which there are, and the paths of their files.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "libbrannock/sound.hpp"

namespace mirk {

// The folder that holds the executable (packs live in its levels/ folder).
std::filesystem::path get_levels_base_path();
// Tests and tools point the game at another base folder; an empty path restores the default.
void set_levels_base_path(const std::filesystem::path& base);

// Pack folder names under levels/: folders only, not those ending in ".md"; sorted so the menu
// lists them in the same order every time.
std::vector<std::string> get_available_games();

// Menu text of a pack (underscores shown as blanks) and back again.
std::string pack_display_name(const std::string& folderName);
std::string pack_folder_for(const std::string& displayName, const std::vector<std::string>& packs);

// The pack menu: "Select an adventure" over the given entries; nothing on Escape.
std::optional<std::string> selection_menu(const brannock::SoundBank& sounds, const std::vector<std::string>& options);
// Lets the player choose a pack; its folder name, or nothing when there is none or on Escape.
std::optional<std::string> select_game(const brannock::SoundBank& sounds);

// Throws std::invalid_argument when no pack is given.
std::filesystem::path get_level_path(const std::string& gameDir, int levelNum);
std::filesystem::path get_game_dir_path(const std::string& gameDir);

}  // namespace mirk
