// The application: it starts the framework, owns everything that outlives a frame (the general
// sound bank, the pack's sound map, the player, the level), runs the main menu and carries out
// each choice. The runs of play are its parts: the story (story_run), survival (survival_run),
// both on the frame of run.hpp; the keys are its controls, the developer console is console.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/controls.hpp"
#include "app/story_run.hpp"
#include "app/survival_run.hpp"
#include "libbrannock/sound.hpp"
#include "src/level.hpp"
#include "src/pack_sound_system.hpp"
#include "src/player.hpp"
#include "src/save_manager.hpp"

namespace mirk {

// "story", "survival", or nothing when the player backed out. Offers the pack's instructions and
// credits when the pack has them.
std::optional<std::string> game_mode_menu(const brannock::SoundBank& sounds,
                                          const std::optional<std::string>& gameDir);

// Told when a story frame starts and when its work is done, before the frame cap waits; frames
// cut short by a death or a level change start but never finish. The benchmarks time frames with
// it and drive their scripted player from it; the game itself sets none.
class FrameObserver {
 public:
  virtual ~FrameObserver() = default;
  virtual void frame_started() = 0;
  virtual void frame_finished() = 0;
};

class Mirkhallow {
 public:
  // Opens the window and the mixer and loads the sounds (initialize_gui). Throws
  // brannock::StartupError when there is no display or no audio device.
  Mirkhallow();
  // For tests and tools that brought the framework up themselves.
  explicit Mirkhallow(brannock::SoundBank generalSounds);
  Mirkhallow(const Mirkhallow&) = delete;
  Mirkhallow& operator=(const Mirkhallow&) = delete;
  ~Mirkhallow();

  // The main menu loop. Never returns: the process ends through the menu's exit.
  [[noreturn]] void run();

  // The sound map every game-side call plays from: the pack's map, else the general bank.
  const brannock::SoundBank& get_sounds();
  void initialize_pack_sounds();

  // True when the level file was found and the level built. A file that exists but cannot be
  // played is reported in a message box and gives false.
  bool load_level(int levelNumber);
  // One line per level file of the pack that does not parse; empty when all do.
  std::vector<std::string> validate_levels();

  // The held keys of this frame (the controls), on the player and the level.
  void handle_input() { controls.read_held_keys(*this); }

  // ---- developer console (console.cpp) ----
  void open_console();
  void process_console_command(const std::string& command);
  void show_level_select_menu();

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

  // ---- state ----
  brannock::SoundBank sounds;
  std::unique_ptr<PackSoundSystem> soundSystem;
  // The level refers to the player and the sound map: it is always dropped before either.
  std::unique_ptr<Player> player;
  std::unique_ptr<Level> currentLevel;
  // Signed: a game resumed from a save counts its play time from before this run began.
  std::optional<int64_t> gameStartTime;
  std::optional<std::string> currentGame;
  SaveManager saveManager;
  Controls controls;
  StoryRun story{*this};
  SurvivalRun survival{*this};
  FrameObserver* frameObserver = nullptr;

  // The player, the held keys and the level advance one frame, up to the projectiles: the loops'
  // frame, and that of the tools that drive frames themselves (benchmarks, fuzzing).
  void advance_frame(uint32_t currentTime);

 private:
  friend class StoryRun;
  friend class SurvivalRun;
  enum class LevelLoad { Loaded, Missing, Broken };
  // Level files as the pack check read them, by path, each taken when play first reaches it.
  std::map<std::string, LevelFile> checkedLevels;
  // load_level with the reason it failed: a missing file ends a pack, a broken one ends a game.
  LevelLoad load_level_file(int levelNumber);
  // Why the level a save goes on at is not there: its pack removed, or only that level.
  static std::string why_missing(const SavedGame& game);
  // The map get_sounds gives, open to the one change a game makes to it (the end scene).
  brannock::SoundBank& sound_map_in_force();
  void main_menu_pass();
  void play();
  void start_story();
  void show_high_scores_fallback();

  // console.cpp
  void grant_missing_weapons(std::vector<std::string>* grantedNames);
  void console_enemy_report();
  void console_spawn_coffin();
  void console_free_save();
  void console_maximum_power();
  void play_if_present(const std::string& key);
};

}  // namespace mirk
