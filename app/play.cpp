// A game in progress: its sound map, its levels loaded from the pack's files, and its frame.
#include "app/play.hpp"
#include "app/gameplay_settings.hpp"
#include "libbrannock/input.hpp"
#include "libbrannock/player_settings.hpp"

#include <filesystem>
#include <iostream>

#include "app/check_progress.hpp"
#include "app/gameplay_settings.hpp"
#include "libbrannock/clock.hpp"
#include "libbrannock/input.hpp"
#include "libbrannock/messagebox.hpp"
#include "libbrannock/speech.hpp"
#include "src/game_selection.hpp"

namespace fs = std::filesystem;

namespace mirk {

namespace {

// How a level file is named to the player: from the levels folder on.
std::string shown_level_path(const std::string& pack, int levelNumber) {
  return "levels/" + pack + "/" + std::to_string(levelNumber) + ".json";
}

}  // namespace

// ---- the sound map ----------------------------------------------------------------------

brannock::SoundBank& Play::sound_map_in_force() {
  if (!soundSystem && currentGame) initialize_pack_sounds();
  if (soundSystem && !soundSystem->empty()) return *soundSystem;
  return generalSounds_;
}

void Play::initialize_pack_sounds() {
  // The level plays from the map about to be replaced; it cannot outlive it.
  currentLevel.reset();
  // A player's pack brings its clips from the player's folder, a shipped one from the game's.
  std::optional<fs::path> packClips;
  if (currentGame && !currentGame->empty()) packClips = get_pack_sounds_path(*currentGame);
  soundSystem = std::make_unique<PackSoundSystem>(generalSounds_, packClips);
  if (player) player->set_sounds(get_sounds());
}

// ---- levels -----------------------------------------------------------------------------

std::vector<std::string> Play::validate_levels() {
  std::vector<std::string> errors;
  checkedLevels_.clear();
  if (!currentGame) return errors;
  // A pack of many levels takes a while: the player hears how far it has got, and the game still
  // answers a stop signal and keeps speech and sound going.
  const size_t total = count_level_files(get_game_dir_path(*currentGame));
  CheckProgress progress([] { return brannock::clock().ticks(); }, [](int percent) { brannock::speak(checking_levels_line(percent), false); });
  for (int n = 1;; ++n) {
    brannock::keep_up_while_busy();
    progress.at(n - 1, total);
    const fs::path path = get_level_path(*currentGame, n);
    std::error_code ec;
    const bool there = fs::exists(path, ec);
    if (ec) errors.push_back("Level " + std::to_string(n) + ": Error reading file - " + ec.message());
    if (!there) break;  // only the unbroken run from 1 counts
    brannock::OrRefusal<LevelFile> file = read_level_file(path);
    if (file) {
      // Kept, so that the level is not read and parsed a second time when play reaches it.
      checkedLevels_.emplace(path.string(), std::move(*file));
    } else if (file.refusal().kind() == brannock::Refusal::Kind::Unreadable) {
      errors.push_back("Level " + std::to_string(n) + ": Error reading file - " + file.reason());
    } else {  // bad syntax, a number no double holds, nesting past the limit
      errors.push_back("Level " + std::to_string(n) + ": Invalid JSON format - " + file.reason());
    }
  }
  return errors;
}

Play::LevelLoad Play::load_level_file(int levelNumber) {
  if (!currentGame) return LevelLoad::Missing;
  const fs::path path = get_level_path(*currentGame, levelNumber);

  // Everything is checked before anything changes, so a bad file leaves the game as it was.
  auto refuse = [&](const std::string& fault) {
    const std::string text = "Cannot play " + shown_level_path(*currentGame, levelNumber) + ": " + fault;
    std::cout << text << std::endl;
    brannock::messagebox(text, &get_sounds());
    return LevelLoad::Broken;
  };
  // A level the game may not look at is no end of the pack: it is refused with the reason.
  std::error_code ec;
  const bool there = fs::exists(path, ec);
  if (ec) return refuse(ec.message());
  if (!there) return LevelLoad::Missing;
  LevelFile file;
  if (auto checked = checkedLevels_.extract(path.string())) {
    file = std::move(checked.mapped());
  } else {
    brannock::OrRefusal<LevelFile> read = read_level_file(path);
    if (!read) return refuse(read.reason());
    file = std::move(*read);
  }
  std::optional<LevelRecord> record;
  try {
    record = take_level_record(file);
  } catch (const brannock::Refusal& e) {
    return refuse(e.what());
  }
  brannock::OrRefusal<StartPosition> start = read_player_start(file.outline);
  if (!start) return refuse(start.reason());

  currentLevel.reset();
  if (!player) {
    // A new story game (a loaded one lays its save's difficulty and lives over these).
    player = std::make_unique<Player>(start->x, start->y, get_sounds(), stage());
    player->set_difficulty(chosen_difficulty());
    player->set_lives(story_starting_lives(player->get_difficulty()));
  } else {
    player->reset_for_level(start->x, start->y);
  }
  brannock::discard_pending_events();
  try {
    currentLevel = std::make_unique<Level>(std::move(*record), get_sounds(), *player, currentGame, printed_problems(), stage());
  } catch (const brannock::Refusal& e) {
    return refuse(e.what());
  }
  return LevelLoad::Loaded;
}

// ---- the frame --------------------------------------------------------------------------

void Play::advance_frame(uint32_t currentTime) {
  const int healthBefore = player->get_health();
  player->update(currentTime);
  handle_input();
  currentLevel->update_audio();
  currentLevel->handle_combat(currentTime);
  currentLevel->handle_projectiles(currentTime);
  // A hurt felt in the hands as well, for a player who asks for it.
  if (player->get_health() < healthBefore && brannock::player_settings().is_on(padSection, rumbleKey)) {
    brannock::rumble_pads(0.6, 250);
  }
}

}  // namespace mirk
