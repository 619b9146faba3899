// Start-up and the main menu: a pack chosen and its levels checked, then a story or a survival
// game begun on the play.
#include "app/mirkhallow.hpp"
#include "app/game_title.hpp"
#include "app/actions.hpp"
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

namespace fs = std::filesystem;
using nlohmann::json;

namespace mirk {

namespace {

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
    entries.push_back("Practice");
    std::optional<std::string> choice = brannock::instruction_menu(sounds, "Select game mode:", entries);
    if (choice == "Story") return "story";
    if (choice == "Survival Mode") return "survival";
    if (choice == "Practice") return "practice";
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
  add_game_actions();
}

void Mirkhallow::run() {
  brannock::Mixer::get_instance().stop_music();
  for (;;) main_menu_pass();
}

void Mirkhallow::main_menu_pass() {
  // Rebuilt on every pass, so the entry comes and goes with the save files.
  std::vector<std::string> custom;
  if (has_saves()) custom.push_back("load_game");
  const std::string choice = brannock::game_menu(play.get_sounds(), nullptr, custom);
  if (choice == "load_game") {
    load_game();
  } else if (choice == "play") {
    play_chosen_pack();
  } else if (choice == "high_scores") {
    show_high_scores_fallback();  // the menu's own screen failed
  } else if (choice == "learn_sounds") {
    brannock::learn_sounds(play.get_sounds());
  }
}

void Mirkhallow::play_chosen_pack() {
  play.currentGame = select_game(play.get_sounds());
  if (!play.currentGame) return;
  play.initialize_pack_sounds();

  std::vector<std::string> errors = play.validate_levels();
  if (!errors.empty()) {
    std::vector<std::string> lines{"Level files contain errors:"};
    lines.insert(lines.end(), errors.begin(), errors.end());
    lines.push_back("\nPlease fix these errors before playing.");
    brannock::display_text(lines);
    return;
  }

  std::optional<std::string> mode = game_mode_menu(play.get_sounds(), play.currentGame);
  // Backing out of practice's level menu comes back to the mode menu.
  while (mode == "practice") {
    practice.choose_and_play();
    mode = game_mode_menu(play.get_sounds(), play.currentGame);
  }
  if (mode == "story") start_story();
  play.forget_checked_levels();
  if (mode == "survival") survival.play();
}

void Mirkhallow::start_story() {
  // A new game gets a fresh player; the old level goes first, as it refers to the old player.
  play.currentLevel.reset();
  play.player.reset();
  play.gameStartTime = brannock::get_ticks();
  if (play.load_level(1)) story.play(1);
}

void Mirkhallow::show_high_scores_fallback() {
  brannock::Scoreboard board;
  std::vector<std::string> lines{"High Scores:"};
  int place = 1;
  for (const brannock::HighScore& entry : board.get_high_scores()) {
    lines.push_back(brannock::high_score_line(place++, entry));
  }
  brannock::discard_pending_events();
  brannock::display_text(lines);
}

}  // namespace mirk
