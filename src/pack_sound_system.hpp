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

}  // namespace mirk
