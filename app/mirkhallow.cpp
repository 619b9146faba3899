// Start-up, the main menu flow, packs and their sound maps, and story-mode level loading.
#include "app/mirkhallow.hpp"
#include "app/game_title.hpp"
#include "app/gameplay_settings.hpp"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>

#include <nlohmann/json.hpp>

#include "libbrannock/clock.hpp"
#include "libbrannock/files.hpp"
#include "libbrannock/framework.hpp"
#include "libbrannock/menu.hpp"
#include "libbrannock/messagebox.hpp"
#include "libbrannock/player_settings.hpp"
#include "libbrannock/textview.hpp"
#include "libbrannock/voice_settings.hpp"
#include "libbrannock/volume.hpp"
#include "src/game_selection.hpp"
#include "src/level_record.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace mirk {

namespace {

// How a level file is named to the player: from the levels folder on.
std::string shown_level_path(const std::string& pack, int levelNumber) {
  return "levels/" + pack + "/" + std::to_string(levelNumber) + ".json";
}

// A pack's text file for the mode menu, split at line feeds; the player hears why it failed.
void show_pack_text(const fs::path& file, const std::string& notFound, const std::string& errorPrefix) {
  auto text = brannock::read_file(file.string());
  if (!text) {
    std::error_code ec;
    brannock::speak(fs::exists(file, ec) ? errorPrefix + text.reason() : notFound);
    return;
  }
  std::vector<std::string> lines;
  size_t begin = 0;
  for (size_t end; (end = text->find('\n', begin)) != std::string::npos; begin = end + 1) {
    lines.push_back(text->substr(begin, end - begin));
  }
  lines.push_back(text->substr(begin));
  brannock::display_text(lines);
}

bool pack_file_exists(const fs::path& dir, const char* name) {
  std::error_code ec;
  return fs::exists(dir / name, ec);
}

}  // namespace

std::optional<std::string> game_mode_menu(const brannock::SoundBank& sounds, const std::optional<std::string>& gameDir) {
  for (;;) {
    std::vector<std::string> entries{"Story", "Survival Mode"};
    fs::path dir;
    if (gameDir && !gameDir->empty()) {
      dir = get_game_dir_path(*gameDir);
      if (pack_file_exists(dir, "instructions.txt")) entries.push_back("Instructions");
      if (pack_file_exists(dir, "credits.txt")) entries.push_back("Credits");
    }
    std::optional<std::string> choice = brannock::instruction_menu(sounds, "Select game mode:", entries);
    if (choice == "Story") return "story";
    if (choice == "Survival Mode") return "survival";
    if (choice == "Instructions") {
      show_pack_text(dir / "instructions.txt", "Instructions file not found", "Error loading instructions: ");
    } else if (choice == "Credits") {
      show_pack_text(dir / "credits.txt", "Credits file not found", "Error loading credits: ");
    } else {
      return std::nullopt;
    }
  }
}

// ---- construction and the main menu -----------------------------------------------------

Mirkhallow::Mirkhallow() : Mirkhallow(brannock::initialize_gui(gameTitle)) {}

Mirkhallow::Mirkhallow(brannock::SoundBank generalSounds) : sounds(std::move(generalSounds)) {
  // Tests and tools bring the framework up themselves; they too start at the remembered levels
  // and the player's own voice.
  brannock::restore_volumes();
  brannock::restore_voice_settings();
  add_gameplay_settings();
  brannock::player_settings().restore();
}

Mirkhallow::~Mirkhallow() {
  currentLevel.reset();  // before the player and the sound map it refers to
}

void Mirkhallow::run() {
  brannock::Mixer::get_instance().stop_music();
  for (;;) main_menu_pass();
}

void Mirkhallow::main_menu_pass() {
  // Rebuilt on every pass, so the entry comes and goes with the save files.
  std::vector<std::string> custom;
  if (has_saves()) custom.push_back("load_game");
  const std::string choice = brannock::game_menu(get_sounds(), nullptr, custom);
  if (choice == "load_game") {
    load_game();
  } else if (choice == "play") {
    play();
  } else if (choice == "high_scores") {
    show_high_scores_fallback();  // the menu's own screen failed
  } else if (choice == "learn_sounds") {
    brannock::learn_sounds(get_sounds());
  }
}

void Mirkhallow::play() {
  currentGame = select_game(get_sounds());
  if (!currentGame) return;
  initialize_pack_sounds();

  std::vector<std::string> errors = validate_levels();
  if (!errors.empty()) {
    std::vector<std::string> lines{"Level files contain errors:"};
    lines.insert(lines.end(), errors.begin(), errors.end());
    lines.push_back("\nPlease fix these errors before playing.");
    brannock::display_text(lines);
    return;
  }

  std::optional<std::string> mode = game_mode_menu(get_sounds(), currentGame);
  if (mode == "story") start_story();
  // What the check parsed serves this one game: a later game reads the files as they are then.
  checkedLevels.clear();
  if (mode == "survival") survival.play();
}

void Mirkhallow::start_story() {
  // A new game gets a fresh player; the old level goes first, as it refers to the old player.
  currentLevel.reset();
  player.reset();
  gameStartTime = brannock::get_ticks();
  if (load_level(1)) story.play(1);
}

void Mirkhallow::advance_frame(uint32_t currentTime) {
  player->update(currentTime);
  handle_input();
  currentLevel->update_audio();
  currentLevel->handle_combat(currentTime);
  currentLevel->handle_projectiles(currentTime);
}

void Mirkhallow::show_high_scores_fallback() {
  brannock::Scoreboard board;
  std::vector<std::string> lines{"High Scores:"};
  int place = 1;
  for (const brannock::HighScore& entry : board.get_high_scores()) {
    lines.push_back(std::to_string(place++) + ". " + entry.name + ": " + std::to_string(entry.score));
  }
  brannock::discard_pending_events();
  brannock::display_text(lines);
}

// ---- sound maps -------------------------------------------------------------------------

const brannock::SoundBank& Mirkhallow::get_sounds() { return sound_map_in_force(); }

brannock::SoundBank& Mirkhallow::sound_map_in_force() {
  if (!soundSystem && currentGame) initialize_pack_sounds();
  if (soundSystem && !soundSystem->empty()) return *soundSystem;
  return sounds;
}

void Mirkhallow::initialize_pack_sounds() {
  // The level plays from the map about to be replaced; it cannot outlive it.
  currentLevel.reset();
  // A player's pack brings its clips from the player's folder, a shipped one from the game's.
  const std::string soundDir = currentGame && !currentGame->empty()
                                   ? get_pack_sounds_path(*currentGame).parent_path().string()
                                   : std::string("sounds/");
  soundSystem = std::make_unique<PackSoundSystem>(sounds, soundDir, currentGame);
  if (player) player->set_sounds(get_sounds());
}

// ---- levels -----------------------------------------------------------------------------

std::vector<std::string> Mirkhallow::validate_levels() {
  std::vector<std::string> errors;
  checkedLevels.clear();
  if (!currentGame) return errors;
  for (int n = 1;; ++n) {
    const fs::path path = get_level_path(*currentGame, n);
    std::error_code ec;
    const bool there = fs::exists(path, ec);
    if (ec) errors.push_back("Level " + std::to_string(n) + ": Error reading file - " + ec.message());
    if (!there) break;  // only the unbroken run from 1 counts
    brannock::OrRefusal<LevelFile> file = read_level_file(path);
    if (file) {
      // Kept, so that the level is not read and parsed a second time when play reaches it.
      checkedLevels.emplace(path.string(), std::move(*file));
    } else if (file.refusal().kind() == brannock::Refusal::Kind::Unreadable) {
      errors.push_back("Level " + std::to_string(n) + ": Error reading file - " + file.reason());
    } else {  // bad syntax, a number no double holds, nesting past the limit
      errors.push_back("Level " + std::to_string(n) + ": Invalid JSON format - " + file.reason());
    }
  }
  return errors;
}

bool Mirkhallow::load_level(int levelNumber) { return load_level_file(levelNumber) == LevelLoad::Loaded; }

Mirkhallow::LevelLoad Mirkhallow::load_level_file(int levelNumber) {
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
  if (auto checked = checkedLevels.extract(path.string())) {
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
    player = std::make_unique<Player>(start->x, start->y, get_sounds());
  } else {
    player->reset_for_level(start->x, start->y);
  }
  brannock::discard_pending_events();
  try {
    currentLevel = std::make_unique<Level>(std::move(*record), get_sounds(), *player, currentGame);
  } catch (const brannock::Refusal& e) {
    return refuse(e.what());
  }
  return LevelLoad::Loaded;
}

}  // namespace mirk
