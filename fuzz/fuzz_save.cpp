// A save file as it might be found in the configuration folder after years, or after a crash:
// listed beside a sound save, loaded, checked and laid onto a player. A save that loads must
// survive being saved again: the player restored from the new save is the same player.
//
// Run with MIRK_FUZZ_SEED_DIR set, it first writes a genuine save there to seed the corpus.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>

#include "src/save_manager.hpp"
#include "support.hpp"

namespace {

using mirk::SaveManager;
using mirk::SaveRecord;

constexpr const char* fuzzedName = "save_2024-10-31_23-05-09.pickle";

std::chrono::system_clock::time_point stamp(int secondsAfterFirst) {
  return std::chrono::system_clock::time_point{} + std::chrono::hours(24 * 365 * 40) +
         std::chrono::seconds(secondsAfterFirst);
}

// The last save written in `manager`'s folder, read back whole.
SaveRecord newest_save(SaveManager& manager) {
  auto saves = manager.get_save_files();
  if (saves.empty()) __builtin_trap();
  auto loaded = manager.load_save(saves.front().filepath);
  if (!loaded) __builtin_trap();
  return std::move(*loaded);
}

// Saves `player` at the next stamp and returns the record as it reads back.
SaveRecord save_again(SaveManager& manager, mirk::Player& player, const mirk::SavedGame& game, int second) {
  manager.now = [second] { return stamp(second); };
  auto saved = manager.create_save(player, game.levelNumber, 0, game.gameName, true);
  if (!saved) {
    std::cerr << "a restored player could not be saved: " << saved.reason() << std::endl;
    __builtin_trap();
  }
  return newest_save(manager);
}

void write_seed(const char* folder) {
  fuzz::start_input("");
  SaveManager manager(std::string{folder});
  mirk::Player player(12.0, 0.0, fuzz::game_bank());
  player.add_item("shin_bone");
  player.add_item("jack_o_lantern");
  player.add_guts();
  player.add_save_bone_dust(250);
  player.extra_life();
  player.get_stats().update_stat("Zombies killed", 3);
  (void)manager.create_save(player, 3, 0, std::string("escape_from_mirkhallow"), true);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* seeds = std::getenv("MIRK_FUZZ_SEED_DIR")) write_seed(seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::start_input("");
  const std::filesystem::path folder = fuzz::fresh_dir("mirk-fuzz-save");
  fuzz::write_text(folder / fuzzedName, fuzz::as_text(data, size));

  SaveManager manager(folder.string());
  manager.get_save_files();  // may delete a damaged file: loading it then fails cleanly
  const auto loaded = manager.load_save((folder / fuzzedName).string());
  if (!loaded) return 0;

  const auto check = SaveManager::check_save(*loaded);
  mirk::Player first(0.0, 0.0, fuzz::game_bank());
  const auto restored = SaveManager::restore_player_state(first, *loaded);
  if (check && !restored) __builtin_trap();  // what the check passes, the restore takes
  if (!check) return 0;

  const SaveRecord once = save_again(manager, first, *check, 1);
  const auto again = SaveManager::check_save(once);
  if (!again) {
    std::cerr << "a restored player's save does not load: " << again.reason() << std::endl;
    __builtin_trap();
  }
  mirk::Player second(0.0, 0.0, fuzz::game_bank());
  if (!SaveManager::restore_player_state(second, once)) __builtin_trap();
  const SaveRecord twice = save_again(manager, second, *again, 2);
  if (once["playerState"] != twice["playerState"]) {
    std::cerr << "a save changes on its way through a player:\n"
              << once["playerState"].dump() << "\n" << twice["playerState"].dump() << std::endl;
    __builtin_trap();
  }
  return 0;
}
