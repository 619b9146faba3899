// The sound map of a game pack: the general bank with the pack's own clips laid over it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "libbrannock/sound.hpp"

namespace mirk {

class PackSoundSystem : public brannock::SoundBank {
 public:
  // Shares every clip of `originalSounds`; then, when given the folder of a pack's own clips
  // (get_pack_sounds_path), loads them over those.
  explicit PackSoundSystem(const brannock::SoundBank& originalSounds,
                           const std::optional<std::filesystem::path>& packClips = std::nullopt);

 private:
  void load_pack_sounds(const std::filesystem::path& packClips);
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
