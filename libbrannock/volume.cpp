#include "libbrannock/volume.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iostream>
#include <locale>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "libbrannock/clock.hpp"
#include "libbrannock/config_service.hpp"
#include "libbrannock/mixer.hpp"

namespace brannock {

namespace {
// Steps of 0.1 would leave float dust behind (ten steps down from 1.0 end at 1e-16, not
// silence), so levels are kept to thousandths.
double clamp01(double v) { return std::clamp(std::round(v * 1000.0) / 1000.0, 0.0, 1.0); }

// Busy channels take the new level at once. Scaling by the ratio of the new level to the old
// keeps repeated steps from compounding; from silence there is no ratio, so they take the level.
void rescale_channels(Mixer* mixer, double oldLevel, double newLevel) {
  if (!mixer || !mixer->is_open() || oldLevel == newLevel) return;
  if (oldLevel > 0.0) {
    // Going from 0.8 to 0.4 passes 0.5, so channels keep their loudness relative to each other.
    mixer->rescale_busy(newLevel / oldLevel);
  } else {
    for (int i = 0; i < Mixer::channelCount; ++i) {
      if (mixer->channel_busy(i)) mixer->set_channel_volume(i, newLevel);
    }
  }
}
}  // namespace

void VolumeService::adjust_master_volume(double change, Mixer* mixer) {
  // The effects level must be read before the master changes, because rescaling needs both the old
  // and the new value.
  double oldSfx = get_sfx_volume();
  masterVolume = clamp01(masterVolume + change);
  if (!mixer) return;
  if (mixer->music_playing()) mixer->set_music_volume(get_bgm_volume());
  rescale_channels(mixer, oldSfx, get_sfx_volume());
}

void VolumeService::adjust_bgm_volume(double change, Mixer* mixer) {
  bgmVolume = clamp01(bgmVolume + change);
  // The new level is stored even without a mixer or music; only music that is playing is updated
  // here.
  if (mixer && mixer->music_playing()) mixer->set_music_volume(get_bgm_volume());
}

void VolumeService::adjust_sfx_volume(double change, Mixer* mixer) {
  double oldSfx = get_sfx_volume();
  sfxVolume = clamp01(sfxVolume + change);
  rescale_channels(mixer, oldSfx, get_sfx_volume());
}

namespace {
Mixer* open_mixer() {
  Mixer& m = Mixer::get_instance();
  // A closed mixer is passed on as null, so levels can still be changed and saved without sound.
  return m.is_open() ? &m : nullptr;
}
}  // namespace

void adjust_master_volume(double change) {
  VolumeService::get_instance().adjust_master_volume(change, open_mixer());
  remember_volumes();
}
void adjust_bgm_volume(double change) {
  VolumeService::get_instance().adjust_bgm_volume(change, open_mixer());
  remember_volumes();
}
void adjust_sfx_volume(double change) {
  VolumeService::get_instance().adjust_sfx_volume(change, open_mixer());
  remember_volumes();
}

bool adjust_volume_for_key(Key k, Key heldKey) {
  VolumeService& volumes = VolumeService::get_instance();
  Mixer* mixer = open_mixer();
  switch (k) {
    case key::PageUp: volumes.adjust_master_volume(0.1, mixer); break;
    case key::PageDown: volumes.adjust_master_volume(-0.1, mixer); break;
    case key::Home: volumes.adjust_bgm_volume(0.1, mixer); break;
    case key::End: volumes.adjust_bgm_volume(-0.1, mixer); break;
    case key::Insert: volumes.adjust_sfx_volume(0.1, mixer); break;
    case key::Delete: volumes.adjust_sfx_volume(-0.1, mixer); break;
    default: return false;
  }
  if (!volumes.unwrittenSince) volumes.unwrittenSince = clock().ticks();
  volumes.unwrittenKey = heldKey == key::Unknown ? k : heldKey;
  return true;
}

bool write_settled_volumes() {
  VolumeService& volumes = VolumeService::get_instance();
  if (!volumes.unwrittenSince) return false;
  const bool held = is_key_held(volumes.unwrittenKey);
  // True tells the caller that a save is still waiting. Releasing the key ends the wait at the
  // next call; holding it ends the wait after settleWriteMs.
  if (held && clock().ticks() - *volumes.unwrittenSince < settleWriteMs) return true;
  // Cleared before saving, so a further step from a key still held starts a new wait.
  volumes.unwrittenSince.reset();
  remember_volumes();
  return false;
}

void write_unwritten_volumes() {
  VolumeService& volumes = VolumeService::get_instance();
  if (volumes.unwrittenSince) {
    volumes.unwrittenSince.reset();
    remember_volumes();
  }
  // Called even when no change is noted here, because earlier saves may still be under way off the
  // game thread.
  ConfigService::get_instance().finish_setting_writes();
}

namespace {
struct VolumeKey {
  const char* key;
  double VolumeService::*level;
  double VolumeService::*remembered;
};
constexpr VolumeKey volumeKeys[] = {{"master", &VolumeService::masterVolume, &VolumeService::rememberedMaster},
                                    {"music", &VolumeService::bgmVolume, &VolumeService::rememberedBgm},
                                    {"effects", &VolumeService::sfxVolume, &VolumeService::rememberedSfx}};

// A level as written by remember_volumes; nothing for text that is not a number from 0 to 1.
std::optional<double> volume_level(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  auto [stop, ec] = std::from_chars(text.data(), end, value);
  // Written as a negated range so that "nan", which from_chars accepts, is refused as well: every
  // comparison with NaN is false.
  if (ec != std::errc() || stop != end || !(value >= 0.0 && value <= 1.0)) return std::nullopt;
  return clamp01(value);
}
}  // namespace

void restore_volumes() {
  VolumeService& volumes = VolumeService::get_instance();
  volumes.reset();
  const IniDocument& config = ConfigService::get_instance().localConfig;
  for (const VolumeKey& v : volumeKeys) {
    std::optional<std::string> text = config.get(volumeSection, v.key);
    if (!text) continue;
    if (std::optional<double> level = volume_level(*text)) {
      volumes.*v.level = *level;
      volumes.*v.remembered = *level;
    } else {
      std::cout << "config.ini: volume \"" << v.key << "\" is not a number from 0 to 1; the default stays" << std::endl;
    }
  }
}

void remember_volumes() {
  VolumeService& volumes = VolumeService::get_instance();
  std::vector<std::pair<const char*, std::string>> levels;
  for (const VolumeKey& v : volumeKeys) {
    // A level still as this copy found it may be one another copy has changed since.
    if (volumes.*v.level == volumes.*v.remembered) continue;
    volumes.*v.remembered = volumes.*v.level;
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << volumes.*v.level;
    levels.emplace_back(v.key, text.str());
  }
  if (levels.empty()) return;
  // Written off the game thread; a failure is printed, the levels stay set for this run and are
  // written with the next setting.
  ConfigService::get_instance().remember_setting([levels = std::move(levels)](IniDocument& config) {
    for (const auto& [key, text] : levels) config.set(volumeSection, key, text);
  });
}

}  // namespace brannock
