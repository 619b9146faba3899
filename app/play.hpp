// One game in progress: the pack chosen, its sound map, the player, the level, when the game
// began, where in the pack it stands, the held keys' controls and what the console may still do.
// The story and survival runs, the controls and the console act on it; the application owns it,
// with the general bank it falls back on and the save manager it writes through, and keeps only
// start-up and the main menu for itself.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/controls.hpp"
#include "app/wayfinding.hpp"
#include "libbrannock/sound.hpp"
#include "src/level.hpp"
#include "src/level_record.hpp"
#include "src/pack_sound_system.hpp"
#include "src/player.hpp"
#include "src/save_manager.hpp"

namespace mirk {

// Told when a story frame starts and when its work is done, before the frame cap waits; frames
// cut short by a death or a level change start but never finish. The benchmarks time frames with
// it and drive their scripted player from it; the game itself sets none.
class FrameObserver {
 public:
  virtual ~FrameObserver() = default;
  virtual void frame_started() = 0;
  virtual void frame_finished() = 0;
};

class Play {
 public:
  // Both must outlive the play.
  Play(brannock::SoundBank& generalSounds, SaveManager& saveManager)
      : saveManager(saveManager), generalSounds_(generalSounds) {}
  Play(const Play&) = delete;
  Play& operator=(const Play&) = delete;
  ~Play() { currentLevel.reset(); }  // before the player and the sound map it refers to

  // What the game's player and levels show, sound and say through: the framework's own.
  brannock::Stage& stage() { return brannock::framework_stage(); }
  // The sound map every game-side call plays from: the pack's map, else the general bank.
  const brannock::SoundBank& get_sounds() { return sound_map_in_force(); }
  // The same map, open to the one change a game makes to it (the end scene).
  brannock::SoundBank& sound_map_in_force();
  // The pack's map made afresh for `currentGame`; the level, which plays from the old one, goes.
  void initialize_pack_sounds();

  enum class LevelLoad { Loaded, Missing, Broken };
  // True when the level file was found and the level built. A file that exists but cannot be
  // played is reported in a message box and gives false.
  bool load_level(int levelNumber) { return load_level_file(levelNumber) == LevelLoad::Loaded; }
  // load_level with the reason it failed: a missing file ends a pack, a broken one ends a game.
  LevelLoad load_level_file(int levelNumber);
  // One line per level file of the pack that does not parse; empty when all do. The files that
  // do are kept for the first load of each.
  std::vector<std::string> validate_levels();
  // What the check parsed serves one game: a later game reads the files as they are then.
  void forget_checked_levels() { checkedLevels_.clear(); }

  // The player, the held keys and the level advance one frame, up to the projectiles: the runs'
  // frame, and that of the tools that drive frames themselves (benchmarks, fuzzing).
  void advance_frame(uint32_t currentTime);
  // The held keys of this frame (the controls), on the player and the level.
  void handle_input() { controls.read_held_keys(*this); }

  // The console is not for survival levels.
  bool console_allowed() const { return !currentLevel || !currentLevel->is_survival(); }

  std::optional<std::string> currentGame;
  std::unique_ptr<PackSoundSystem> soundSystem;
  // The level refers to the player and the sound map: it is always dropped before either.
  std::unique_ptr<Player> player;
  std::unique_ptr<Level> currentLevel;
  // Signed: a game resumed from a save counts its play time from before this run began.
  std::optional<int64_t> gameStartTime;
  // The story level being played, by its file's number; the survival wave.
  int levelNumber = 1;
  int wave = 1;
  // The console's free save, once a story level.
  bool canSave = true;
  Controls controls;
  // What the find-your-way keys keep between presses: the list being browsed, the tone's clips.
  Wayfinding wayfinding;
  SaveManager& saveManager;
  FrameObserver* frameObserver = nullptr;

 private:
  brannock::SoundBank& generalSounds_;
  // Level files as the pack check read them, by path, each taken when play first reaches it.
  std::map<std::string, LevelFile> checkedLevels_;
};

}  // namespace mirk
