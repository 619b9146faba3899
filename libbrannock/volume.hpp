// The master, music and effects levels, the keys that step them, and their place in config.ini.
#pragma once

#include <cstdint>
#include <optional>

#include "libbrannock/input.hpp"

namespace brannock {

class Mixer;

class VolumeService {
 public:
  static VolumeService& get_instance();  // the services' own (services.hpp)

  double masterVolume = 1.0;
  double bgmVolume = 0.75;
  double sfxVolume = 1.0;

  void adjust_master_volume(double change, Mixer* mixer = nullptr);
  void adjust_bgm_volume(double change, Mixer* mixer = nullptr);
  void adjust_sfx_volume(double change, Mixer* mixer = nullptr);
  double get_bgm_volume() const { return bgmVolume * masterVolume; }
  double get_sfx_volume() const { return sfxVolume * masterVolume; }
  void reset() {
    masterVolume = 1.0;
    bgmVolume = 0.75;
    sfxVolume = 1.0;
    rememberedMaster = masterVolume;
    rememberedBgm = bgmVolume;
    rememberedSfx = sfxVolume;
    unwrittenSince.reset();
  }

  // Each level as this copy of the game last read it from config.ini (or its default) or gave it
  // to be written: only a level the player has changed since is written, so that another copy's
  // change to another level stands.
  double rememberedMaster = 1.0;
  double rememberedBgm = 0.75;
  double rememberedSfx = 1.0;

  // Levels stepped by the volume keys and not yet in config.ini: since when, and by which key.
  std::optional<uint32_t> unwrittenSince;
  Key unwrittenKey = key::Unknown;
};

// Free volume steps: the shared service with the open mixer (when there is one). Each step is
// remembered in the game's config.ini.
void adjust_master_volume(double change);
void adjust_bgm_volume(double change);
void adjust_sfx_volume(double change);
// The volume keys, held with Alt wherever the player is: Page Up/Down step the master volume,
// Home/End the music, Insert/Delete the effects, a tenth at a time. False for any other key.
// The level changes at once; config.ini is written once the change settles.
// `heldKey` is the key the player holds for it, when bound elsewhere: its release settles the write.
bool adjust_volume_for_key(Key k, Key heldKey = key::Unknown);
// A held key steps ten times a second, and writing config.ini is a file synced to disk: levels
// changed by the keys are written once the key is let go, or every settleWriteMs while it is
// held. Run whenever input is read; true while a change waits to be written.
inline constexpr uint32_t settleWriteMs = 1000;
bool write_settled_volumes();
// Writes what the keys changed and is not written yet, settled or not, and waits a moment for
// config.ini's writer to finish: the game is ending.
void write_unwritten_volumes();

// The section of config.ini that keeps the three levels ("master", "music", "effects").
inline constexpr const char* volumeSection = "volume";
// Sets the shared levels from the configuration read at start-up; a missing value, or one that
// is not a number from 0 to 1, leaves its default.
void restore_volumes();
// Puts the shared levels the player changed since they were last read or remembered into the
// configuration; config.ini is written off the game thread.
void remember_volumes();

}  // namespace brannock
