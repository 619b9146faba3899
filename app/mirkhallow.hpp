// The application: it starts the framework, runs the main menu and carries out each choice. It
// owns the general sound bank, the save manager and the game in progress (play.hpp), which it
// hands to the runs of play: the story (story_run), survival (survival_run), both on the frame of
// run.hpp. The keys (controls) and the developer console (console.hpp) act on the play too.
#pragma once

#include <optional>
#include <string>

#include "app/play.hpp"
#include "app/practice_run.hpp"
#include "app/story_run.hpp"
#include "app/survival_run.hpp"
#include "libbrannock/sound.hpp"
#include "src/save_manager.hpp"

namespace mirk {

// "story", "survival", "practice", or nothing when the player backed out. Offers the pack's instructions and
// credits when the pack has them.
std::optional<std::string> game_mode_menu(const brannock::SoundBank& sounds,
                                          const std::optional<std::string>& gameDir);

class Mirkhallow {
 public:
  // Opens the window and the mixer and loads the sounds (initialize_gui). Throws
  // brannock::StartupError when there is no display or no audio device.
  Mirkhallow();
  // For tests and tools that brought the framework up themselves.
  explicit Mirkhallow(brannock::SoundBank generalSounds);
  Mirkhallow(const Mirkhallow&) = delete;
  Mirkhallow& operator=(const Mirkhallow&) = delete;

  // The main menu loop. Never returns: the process ends through the menu's exit.
  [[noreturn]] void run();

  // ---- saved games (save_games.cpp) ----
  // Whether the main menu offers "load_game".
  bool has_saves();
  // The main menu's "load_game": the list of saves, then the chosen game goes on where it was
  // saved. Every failure is shown and leads back to the main menu.
  void load_game();
  // The save the player picked, or nothing when there is none or the player backed out.
  std::optional<SaveEntry> load_game_menu();
  // A loaded player outside the level's bounds starts at the level's start (given), with a line.
  void keep_loaded_player_inside_level(const std::string& savePath, double startX, double startY);

  // ---- state, in the order it is made: each refers only to what comes before it ----
  brannock::SoundBank sounds;
  SaveManager saveManager;
  Play play{sounds, saveManager};
  StoryRun story{play};
  SurvivalRun survival{play};
  PracticeRun practice{play};

 private:
  // Why the level a save goes on at is not there: its pack removed, or only that level.
  static std::string why_missing(const SavedGame& game);
  void main_menu_pass();
  void play_chosen_pack();
  void start_story();
  void show_high_scores_fallback();
};

}  // namespace mirk
