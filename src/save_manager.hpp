// Save games of a story game: writing the player's state between levels, listing the saves with
// names a player can choose from, reading one back and laying it onto the player.
//
// A save file is JSON text (an ordered map, so the keys keep their order) in the game's
// configuration folder, named "save_{YYYY-MM-DD_HH-MM-SS}.pickle" after the local time of saving
// ("-2" and on before the extension when that name is taken). Only the ten newest valid saves are
// kept, by the files' own times, and never the one just written. Files are only ever read from, written to and deleted
// in that folder: symbolic links and folders that carry a save's name are reported and left alone.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "libbrannock/refusal.hpp"

#include "src/player.hpp"

namespace mirk {

using SaveRecord = nlohmann::ordered_json;

// One save in the load menu.
struct SaveEntry {
  std::string filepath;
  std::string displayName;  // "October 31 11:05PM {gameName} Level {level}"
  std::string saveTime;     // local date-time, "2024-10-31T23:05:09.123456"
  SaveRecord level;         // the saved "currentLevel"
  SaveRecord gameName;      // the saved "currentGame"
  SaveRecord saveData;      // the whole record
};

// Where a loaded game goes on: checked so that the caller can build paths from it.
struct SavedGame {
  int levelNumber = 1;     // the level file to open
  std::string gameName;    // the pack's folder name: a single plain folder name
  int64_t playTimeMs = 0;  // play time already spent when the save was made
};

class SaveManager {
 public:
  // The folder defaults to the game's configuration folder (XDG_CONFIG_HOME or ~/.config, then
  // brannock/mirkhallow). A folder that cannot be made is reported; saving then fails with its
  // reason instead of the game failing to start.
  explicit SaveManager(std::optional<std::string> folder = std::nullopt);

  // Spends 200 save bone dust (unless `bypassCost`) and writes a save. `gameStartTime` is the
  // tick the current game's play time is measured from; the play time spent so far is stored
  // with it, so that a later run can carry on counting. Gives the save's file name; a save that
  // cannot be written is refused with the reason and costs nothing.
  brannock::OrRefusal<std::string> create_save(Player& player, std::optional<int> currentLevel,
                                               std::optional<int64_t> gameStartTime,
                                               const std::optional<std::string>& currentGame, bool bypassCost = false);

  // Valid saves, newest first. Damaged files are deleted on the way; each problem is printed.
  std::vector<SaveEntry> get_save_files();
  bool has_saves();

  // Reads and decodes one save of this folder; does not check what is inside. Refused as
  // "Failed to load save: {error}".
  brannock::OrRefusal<SaveRecord> load_save(const std::string& filepath) const;

  // Checks everything a load needs (where the game goes on and every value the player takes)
  // without changing anything: where the game goes on, or "Failed to load save: {error}".
  static brannock::OrRefusal<SavedGame> check_save(const SaveRecord& record);

  // Lays the saved player state onto the player, all or nothing: a record whose player state
  // fails `check_save` leaves the player untouched and is refused as "Failed to load save:
  // {error}". Where the game goes on is not its concern; callers check that with `check_save`.
  static brannock::OrRefusal<> restore_player_state(Player& player, const SaveRecord& record);

  // The tick a loaded game's start moves to, so that now minus it is the play time already
  // spent. May lie before 0 on a fresh run.
  static int64_t resumed_start_time(const SavedGame& game, uint32_t now) { return int64_t{now} - game.playTimeMs; }

  std::string saveDir;
  int maxSaves = 10;
  // The wall clock that stamps saves; tests set their own.
  std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); };

 private:
  std::string unused_save_name(const std::string& stampText) const;
  // Keeps the `maxSaves` newest saves, the one just written always among them.
  void remove_old_saves(const std::string& justWritten);
};

}  // namespace mirk
