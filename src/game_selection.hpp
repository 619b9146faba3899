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

// The player's own folder for packs: $XDG_DATA_HOME/mirkhallow, else ~/.local/share/mirkhallow.
// Its levels/ holds the player's packs, its sounds/{pack}/ their clips. Nothing when the account
// has no home folder: the game then keeps no packs of the player's.
std::optional<std::filesystem::path> player_data_path();

// Pack folder names under levels/ beside the executable and under the player's levels/: folders
// only, not those ending in ".md"; a pack in both places is listed once; sorted so the menu lists
// them in the same order every time. The player's levels/ is made when missing; a folder there
// that is no pack (no 1.json, or unreadable) is named in one line and left out.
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
// The player's copy of a pack when there is one, else the one beside the executable.
std::filesystem::path get_game_dir_path(const std::string& gameDir);
// The folder of a pack's own clips: sounds/{pack}/ beside its levels/ for the player's packs,
// the game's sounds/{pack}/ for the shipped ones.
std::filesystem::path get_pack_sounds_path(const std::string& gameDir);
// sounds/{pack}/ beside the levels/ folder that holds the pack's folder.
std::filesystem::path pack_sounds_beside(const std::filesystem::path& packFolder);
// Where a level's "ambience" is looked for, in order: the pack's own ambience/ (when the pack
// has clips of its own), then the general sounds' ambience/.
std::vector<std::filesystem::path> ambience_folders(const std::optional<std::filesystem::path>& packSounds,
                                                    const std::filesystem::path& generalSounds);
// A pack's end scene, heard once its last level is finished: the first of these files in the
// pack's folder that decodes.
inline constexpr const char* endSceneFiles[] = {"end.wav", "end.ogg", "end.mp3"};

}  // namespace mirk
