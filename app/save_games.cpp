// Saved games on the application's side: the main menu's load path and the save between levels.
// The files themselves are the save manager's business; the console's free save is in console.cpp.
#include <filesystem>
#include <iostream>

#include "app/mirkhallow.hpp"
#include "src/game_selection.hpp"
#include "libbrannock/clock.hpp"
#include "libbrannock/framework.hpp"
#include "libbrannock/menu.hpp"
#include "libbrannock/messagebox.hpp"
#include "libbrannock/speech.hpp"

namespace fs = std::filesystem;

namespace mirk {

bool Mirkhallow::has_saves() { return saveManager.has_saves(); }

std::optional<SaveEntry> Mirkhallow::load_game_menu() {
  std::vector<SaveEntry> saves = saveManager.get_save_files();
  if (saves.empty()) {
    brannock::messagebox("No save files found.", &play.get_sounds());
    return std::nullopt;
  }
  std::vector<std::string> entries;
  entries.reserve(saves.size() + 1);
  for (const SaveEntry& save : saves) entries.push_back(save.displayName);
  entries.push_back("Cancel");
  std::optional<std::string> choice = brannock::instruction_menu(play.get_sounds(), "Select a save file to load:", entries);
  if (!choice || *choice == "Cancel") return std::nullopt;
  // Two saves of one pack and level within a minute share a name: the newer one, listed first,
  // is the one taken.
  for (SaveEntry& save : saves) {
    if (save.displayName == *choice) return std::move(save);
  }
  return std::nullopt;
}

void Mirkhallow::load_game() {
  std::optional<SaveEntry> chosen = load_game_menu();
  if (!chosen) return;
  const brannock::OrRefusal<SaveRecord> loaded = saveManager.load_save(chosen->filepath);
  if (!loaded) return brannock::messagebox(loaded.reason(), &play.get_sounds());
  // Everything the game and the player will take is checked before anything changes, so a save
  // that cannot be played leaves the player and the game as they were.
  const brannock::OrRefusal<SavedGame> check = SaveManager::check_save(*loaded);
  if (!check) return brannock::messagebox(check.reason(), &play.get_sounds());
  const SavedGame& game = *check;

  // The play time spent before the save carries on from the moment the load began, as a new
  // game's time begins before its first level is built.
  const int64_t resumedStart = SaveManager::resumed_start_time(game, brannock::get_ticks());
  play.currentGame = game.gameName;
  play.initialize_pack_sounds();
  switch (play.load_level_file(game.levelNumber)) {
    case Play::LevelLoad::Loaded:
      break;
    case Play::LevelLoad::Missing:
      return brannock::messagebox("Failed to load saved level: " + why_missing(game), &play.get_sounds());
    case Play::LevelLoad::Broken:  // its box has said why
      return brannock::messagebox("Failed to load saved level.", &play.get_sounds());
  }
  play.gameStartTime = resumedStart;

  Player& player = *play.player;
  const double startX = player.get_x(), startY = player.get_y();
  auto restored = SaveManager::restore_player_state(player, *loaded);
  if (!restored) return brannock::messagebox(restored.reason(), &play.get_sounds());  // already ruled out by the check
  keep_loaded_player_inside_level(chosen->filepath, startX, startY);
  // The weapons were rebuilt from the save under their own names: the level's names and sounds
  // go back on them as when the level was built.
  Level& level = *play.currentLevel;
  if (!level.weaponOverrides.empty()) level._apply_weapon_overrides(level.weaponOverrides);
  story.play(game.levelNumber);
}

void Mirkhallow::keep_loaded_player_inside_level(const std::string& savePath, double startX, double startY) {
  // The game never leaves the player outside the level, so a save that does was changed by
  // hand or damaged. Past the end it would finish the level at once, before it the player could
  // never reach anything: the player starts where the level starts, and keeps the rest.
  const Level& level = *play.currentLevel;
  Player& player = *play.player;
  if (player.get_x() >= level.leftBoundary && player.get_x() <= level.rightBoundary) return;
  std::cout << "Save " << savePath << ": position " << player.get_x() << " lies outside level " << level.levelId << " ("
            << level.leftBoundary << " to " << level.rightBoundary << "); starting at the level's start" << std::endl;
  player.place_at(startX, startY);
}

std::string Mirkhallow::why_missing(const SavedGame& game) {
  std::error_code ec;
  if (!fs::is_directory(get_game_dir_path(game.gameName), ec)) {
    return "the game pack \"" + pack_display_name(game.gameName) + "\" is not installed";
  }
  return "the game pack \"" + pack_display_name(game.gameName) + "\" has no level " + std::to_string(game.levelNumber);
}

}  // namespace mirk
