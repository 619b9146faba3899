#include "src/pack_sound_system.hpp"

#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

namespace mirk {

PackSoundSystem::PackSoundSystem(const brannock::SoundBank& originalSounds, const std::optional<fs::path>& packClips)
    : brannock::SoundBank(originalSounds) {
  if (packClips) load_pack_sounds(*packClips);
}

void PackSoundSystem::load_pack_sounds(const fs::path& packFolder) {
  // The pack's keys follow the general bank's rules, relative to the pack's folder. A damaged
  // file, or a folder that cannot be read, is named and passed over; the pack's other clips
  // still load. A pack without a folder of its own has no clips of its own.
  brannock::BankLoadReport report;
  brannock::SoundBank packClips = brannock::load_sound_bank(packFolder.string(), &report);
  for (const auto& error : report.errors) std::cout << "Error loading pack sounds: " << error << std::endl;
  for (const auto& [key, clip] : packClips.entries()) set(key, clip);
}

bool monster_kind_has_loop(const brannock::SoundBank& sounds, const std::string& enemyType) {
  const brannock::ClipPtr* clip = sounds.find(enemyType);
  return clip && *clip;
}

brannock::ClipPtr monster_loop_clip(const brannock::SoundBank& sounds, const std::string& enemyType) {
  if (monster_kind_has_loop(sounds, enemyType)) return sounds.get(enemyType);
  return sounds.get(monsterStandInLoop);
}

}  // namespace mirk
