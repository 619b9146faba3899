// What a game's world shows and sounds through: the boxes and scenes that wait for the player,
// the ambience, the words said and the lines for the log, and every clip played, heard alike or
// placed at an x and followed there. The world (a level, its player, every thing in it) is
// handed a stage and calls it instead of the framework, so that whoever builds a level chooses
// what it reaches: the framework's own stage (framework_stage.hpp), a test's recording stage, a
// checker's stage that shows and plays nothing.
//
// Each call has the name, the arguments and the answer of the framework call it stands for
// (libbrannock/sound.hpp, positional.hpp, messagebox.hpp, speech.hpp), so that a framework
// call in the world becomes a stage call by writing `stage.` for `brannock::`. A stage call runs
// on the game thread in the frame; none may allocate where its framework call does not.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "libbrannock/mixer.hpp"
#include "libbrannock/sound.hpp"

namespace brannock {

class Stage {
 public:
  virtual ~Stage() = default;

  // ---- what waits for the player (blocks until it ends or is closed) ----
  virtual void messagebox(const std::string& text, const brannock::SoundBank* sounds = nullptr) = 0;
  // A level's dialogue: a text, or a record of entries (libbrannock/messagebox.hpp).
  virtual void show_dialog(const nlohmann::json& dialog, const brannock::SoundBank* sounds = nullptr) = 0;
  virtual void cut_scene(const brannock::SoundBank& sounds, const std::string& soundName) = 0;

  // ---- the ambience and the whole of what sounds ----
  // The first of `paths` that plays becomes the ambience, read off the frame; stop the one before.
  virtual void start_ambience(const std::vector<std::string>& paths) = 0;
  virtual void stop_ambience() = 0;
  // Every channel stops (the ambience plays on).
  virtual void stop_all_sounds() = 0;

  // ---- words ----
  virtual void speak(const std::string& text) = 0;
  // A line for the log: what the game took in place of what a level asked for.
  virtual void note(const std::string& line) = 0;

  // ---- clips heard alike on both sides, or placed by the options' positions ----
  virtual brannock::Channel play_sound(const brannock::SoundBank& sounds, const std::string& key,
                                       const brannock::PlayOptions& options = {}) = 0;
  virtual brannock::Channel play_sound(const brannock::ClipPtr& clip, const brannock::PlayOptions& options = {}) = 0;
  virtual brannock::Channel play_clip(const brannock::ClipPtr& clip, const brannock::PlayOptions& options = {}) = 0;

  // ---- clips placed at an x, heard from there as the player moves ----
  virtual brannock::Channel obj_play(const brannock::SoundBank& sounds, const std::string& soundName,
                                     brannock::Pos playerPos, brannock::Pos objPos, bool loop = true) = 0;
  virtual brannock::Channel obj_play(const brannock::ClipPtr& clip, brannock::Pos playerPos, brannock::Pos objPos,
                                     bool loop = true,
                                     brannock::SoundPriority priority = brannock::SoundPriority::ordinary) = 0;
  // Follows a channel to the object's x; a null channel back once its sound has stopped.
  virtual brannock::Channel obj_update(brannock::Channel channel, brannock::Pos playerPos, brannock::Pos objPos) = 0;
  virtual void obj_stop(brannock::Channel channel) = 0;
  // Whether the channel still plays what it was handed (a stale handle does not).
  virtual bool is_busy(brannock::Channel channel) const = 0;
  virtual brannock::Channel play_directional_sound(const brannock::SoundBank& sounds, const std::string& soundName,
                                                   brannock::Pos playerPos, brannock::Pos objPos,
                                                   double centerDistance = 3, double volume = 1.0,
                                                   brannock::SoundPriority priority = brannock::SoundPriority::ordinary) = 0;
  virtual brannock::Channel play_random_falling(const std::vector<brannock::ClipPtr>& clips, double playerX,
                                                double objectX, double startY, double currentY = 0, double maxY = 20,
                                                brannock::Channel existingChannel = {}) = 0;
  // Which way the listener faces, for the sounds behind them: 1 right, -1 left.
  virtual void set_listener_facing(int direction) = 0;
};

}  // namespace brannock
