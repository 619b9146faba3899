// The object form of the framework, for games that prefer one: `Sound`, which owns its own bank
// and plays from it, and `Game`, a facade that sets a game up and hands out speech, sound and
// the score board with calls that chain.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "libbrannock/config_service.hpp"
#include "libbrannock/input.hpp"
#include "libbrannock/paths.hpp"
#include "libbrannock/positional.hpp"
#include "libbrannock/scoreboard.hpp"
#include "libbrannock/sound.hpp"
#include "libbrannock/speech.hpp"
#include "libbrannock/volume.hpp"

namespace brannock {

class Sound {
 public:
  // Opens the mixer when nothing has yet, then loads every clip under `soundDir`.
  explicit Sound(std::string soundDir = "sounds/", VolumeService* volumeService = nullptr);

  // Walks `soundDir` again. A clip that fails is named on standard output and left out; the
  // others load. Nothing is spoken.
  void load_sounds();

  // play_sound on this bank, except that a key the bank lacks returns null before anything else
  // happens: even a cut scene of a missing key stops nothing.
  Channel play_sound(const std::string& soundName, const PlayOptions& options = {}) const;
  void _handle_cutscene(const std::string& soundName) const;
  std::optional<std::string> _find_matching_sound(const std::string& pattern) const;

  Gains _get_stereo_panning(Pos playerPos, Pos objPos, std::optional<double> centerDistance = std::nullopt) const;
  // Like the free form, except that a silent spot within range (exactly at the edge, or with the
  // master volume at 0) still gives its side factors.
  VolumeAndPan calculate_volume_and_pan(Pos playerPos, Pos objPos, double maxDistance = hearingRange) const;
  Channel update_sound_position(Channel channel, Pos playerPos, Pos objPos) const;
  void stop_sound(Channel channel) const;
  // Positions may be x, y pairs; the x alone counts.
  Channel play_falling_sound(const std::string& soundPrefix, Pos playerPos, Pos objPos, double startY,
                             double currentY = 0, double maxY = 20, Channel existingChannel = {}) const;
  // Prints "Error playing background music: ..." when the file cannot be played.
  void play_bgm(const std::string& musicFile) const;

  void adjust_master_volume(double change);
  void adjust_bgm_volume(double change);
  void adjust_sfx_volume(double change);

  std::string soundDir;
  SoundBank sounds;
  VolumeService* volumeService = nullptr;
};

// The free playback calls with a Sound object as the bank: keys come from its bank.
Channel play_sound(const Sound& sound, const std::string& key, const PlayOptions& options = {});
Channel play_random(const Sound& sound, const std::string& soundName, bool pause = false, bool interrupt = false);
// Ambience is only for map banks: with a Sound object nothing plays.
Channel play_ambiance(const Sound& sound, const std::vector<std::string>& soundNames, int probability,
                      bool randomLocation = false);
void cut_scene(const Sound& sound, const std::string& soundName);
Channel obj_play(const Sound& sound, const std::string& soundName, Pos playerPos, Pos objPos, bool loop = true);
Channel play_directional_sound(const Sound& sound, const std::string& soundName, Pos playerPos, Pos objPos,
                               double centerDistance = 3, double volume = 1.0);
Channel play_random_positional(const Sound& sound, const std::string& soundName, double playerX, double objectX);
Channel play_random_falling(const Sound& sound, const std::string& soundName, double playerX, double objectX,
                            double startY, double currentY = 0, double maxY = 20, Channel existingChannel = {});

class Game {
 public:
  // Sets the shared paths and configuration up for `title`. Throws when the game's folder
  // cannot be created.
  explicit Game(std::string title);

  Speech& speech();
  Sound& sound();            // for "sounds/", made at first use
  Scoreboard& scoreboard();  // starting at 0 on this facade's configuration, made at first use

  // Opens the window and the mixer (throws StartupError without them), loads the bank and plays
  // the intro over the logo when the bank has "game-intro".
  Game& initialize();

  Game& speak(const std::string& text, bool interrupt = true, const std::string& priority = "normal",
              bool add_to_history = true);
  Game& speak_previous();
  Game& speak_current();
  Game& speak_next();
  std::map<Key, std::function<void()>> setup_speech_history_keys(Key previous_key = key::F1, Key current_key = key::F2,
                                                                 Key next_key = key::F3);
  Game& play_bgm(const std::string& musicFile);
  // The text viewer with this facade's own once-per-run usage message; keys pressed before it
  // opened are kept.
  Game& display_text(const std::vector<std::string>& textLines);
  // Closes the speech, stops the music, shuts SDL down and ends the program (GameExit).
  [[noreturn]] void exit();

  std::string title;
  PathService* pathService = nullptr;
  ConfigService* configService = nullptr;
  VolumeService* volumeService = nullptr;

 private:
  bool speechUsed_ = false;
  std::unique_ptr<Sound> sound_;
  std::unique_ptr<Scoreboard> scoreboard_;
  bool usageMessageGiven_ = false;
};

}  // namespace brannock
