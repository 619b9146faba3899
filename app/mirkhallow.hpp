// The application: it starts the framework, owns everything that outlives a frame (the general
// sound bank, the pack's sound map, the player, the level), runs the main menu and carries out
// each choice. The story loop lives in game_loop.cpp, survival in survival_mode.cpp, the held keys
// in controls.cpp, the developer console in console.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "libbrannock/sound.hpp"
#include "src/level.hpp"
#include "src/pack_sound_system.hpp"
#include "src/player.hpp"
#include "src/save_manager.hpp"
#include "src/survival_generator.hpp"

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

  // ---- story mode (game_loop.cpp) ----
  void game_loop(int startingLevelNum = 1);
  void display_level_stats(uint32_t timeTaken);
  void display_game_over(uint32_t timeTaken);

  // ---- held keys (controls.cpp) ----
  void handle_input();
  std::optional<std::string> get_closest_enemy_info() const;

  // ---- developer console (console.cpp) ----
  void open_console();
  void process_console_command(const std::string& command);
  void show_level_select_menu();

  // ---- survival mode (survival_mode.cpp) ----
  // Plays a run on the chosen pack, from wave 1 to the loss of the last life or Escape.
  void start_survival_mode();
  // Everything start_survival_mode does before the loop: a fresh generator and player, the
  // opening box and wave 1. False (already reported) when the pack gives no wave to play.
  bool begin_survival_run();
  void survival_loop();
  // Replaces the current level by the next wave. False (already reported) when the wave could
  // not be built; the run cannot go on.
  bool advance_survival_wave();
  void display_survival_stats(uint32_t timeTaken);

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
  // The save between story levels, paid with save bone dust. True when a file was written.
  bool auto_save();

  // ---- state ----
  brannock::SoundBank sounds;
  std::unique_ptr<PackSoundSystem> soundSystem;
  // The level refers to the player and the sound map: it is always dropped before either.
  std::unique_ptr<Player> player;
  std::unique_ptr<Level> currentLevel;
  std::unique_ptr<SurvivalGenerator> survivalGenerator;
  // Signed: a game resumed from a save counts its play time from before this run began.
  std::optional<int64_t> gameStartTime;
  uint32_t lastThrowTime = 0;
  uint32_t throwDelay = 250;
  uint32_t lastWeaponSwitchTime = 0;
  uint32_t weaponSwitchDelay = 200;
  uint32_t lastStatusTime = 0;
  uint32_t statusDelay = 300;
  // Texts built in play to be spoken (counts, status reports), in one string kept with room: a
  // status key in play asks for no memory.
  std::string spokenText_;
  std::optional<std::string> currentGame;
  bool runLock = false;
  SaveManager saveManager;
  uint32_t lastBroomLandingTime = 0;
  int survivalWave = 1;
  int survivalScore = 0;
  int currentLevelNum = 1;
  bool canSave = true;
  FrameObserver* frameObserver = nullptr;

  // The player, the held keys and the level advance one frame, up to the projectiles: the loops'
  // frame, and that of the tools that drive frames themselves (benchmarks, fuzzing).
  void advance_frame(uint32_t currentTime);

 private:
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

  // game_loop.cpp: the story loop, and the frame pieces and reports the survival loop shares
  enum class FrameEvents { Continue, Escaped };
  // The story drops the window's close request; survival leaves the program on it.
  enum class CloseRequest { Ignore, ExitProgram };
  // The keys that act once per press. On Escape every sound and the music are already stopped.
  FrameEvents handle_key_presses(CloseRequest onClose);
  void finish_pack();
  uint32_t game_time() const;
  static std::string minutes_and_seconds(uint32_t milliseconds);
  // "Total {key}: {value}" for each total statistic a report shows.
  void append_total_stats(std::vector<std::string>& lines) const;
  // The end of every game's report: the high-score entry when earned, the cut scene, the lines.
  void close_game_report(const std::vector<std::string>& lines);

  // survival_mode.cpp
  bool build_survival_wave(int segmentLength);
  void end_survival_run();

  // controls.cpp
  void speak_status_report(char reportKey);
  // "{count}{noun}", built in spokenText_: a count spoken every frame a key is held asks for no
  // memory.
  const std::string& count_text(int count, std::string_view noun);
  std::string weapon_report() const;
  void append_weapon_report(std::string& text) const;
  // The closest enemy, its distance and side, at the end of `text`; false when there is none.
  bool append_closest_enemy_info(std::string& text) const;

  // console.cpp
  void grant_missing_weapons(std::vector<std::string>* grantedNames);
  void console_enemy_report();
  void console_spawn_coffin();
  void console_free_save();
  void console_maximum_power();
  void play_if_present(const std::string& key);
};

}  // namespace mirk
