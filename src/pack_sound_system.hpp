// The sound map of a game pack: the general bank with the pack's own clips laid over it.
#pragma once

#include <optional>
#include <string>

#include "libbrannock/sound.hpp"

namespace mirk {

class PackSoundSystem : public brannock::SoundBank {
 public:
  // Shares every clip of `originalSounds`; then, when a pack is named, loads the pack's clips
  // from soundDir/{pack}/ over them.
  explicit PackSoundSystem(const brannock::SoundBank& originalSounds, std::string soundDir = "sounds/",
                           std::optional<std::string> levelPackName = std::nullopt);

  void _load_pack_sounds();

  std::string soundDir;
  std::optional<std::string> levelPackName;
};

// A monster is heard by its loop, the clip named by its kind ("ghost"). A kind the sound map has
// no loop for (a pack's own monster whose clips were left out) would bite unheard, so it loops
// the zombie's clip instead. The level names such kinds as it is built; the pack checker asks
// the same question.
inline constexpr const char* monsterStandInLoop = "zombie";
bool monster_kind_has_loop(const brannock::SoundBank& sounds, const std::string& enemyType);
// What a monster of the kind loops: its own clip, else the stand-in; null when the map has neither.
brannock::ClipPtr monster_loop_clip(const brannock::SoundBank& sounds, const std::string& enemyType);

}  // namespace mirk
