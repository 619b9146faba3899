#include "libbrannock/services.hpp"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <locale>
#include <sstream>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "libbrannock/mixer.hpp"
#include "libbrannock/run_state.hpp"
#include "libbrannock/stop_signals.hpp"

namespace fs = std::filesystem;

namespace brannock {

// ---- clock ------------------------------------------------------------------------------

Clock& clock() {
  auto& slot = run_state().clock;
  if (!slot) slot = make_real_clock();
  return *slot;
}

void set_clock(std::unique_ptr<Clock> c) { run_state().clock = std::move(c); }

uint32_t get_ticks() { return clock().ticks(); }
void delay(uint32_t milliseconds) { clock().delay(milliseconds); }
// A wait is a place to stop as well: a clip played out in full or a frame's sleep does not hold
// up an end the system asked for (the real clock cuts its sleep short for it).
void wait(uint32_t milliseconds) {
  end_game_if_stop_requested();
  clock().wait(milliseconds);
  end_game_if_stop_requested();
}

// ---- random -----------------------------------------------------------------------------

Random& Random::get_instance() {
  static Random instance;
  return instance;
}

void Random::seed(std::optional<uint64_t> value) {
  if (value) {
    lastSeed_ = *value;
  } else {
    std::optional<uint64_t> given = freshSeedSource ? freshSeedSource() : std::nullopt;
    if (given) {
      lastSeed_ = *given;
    } else {
      std::random_device device;
      lastSeed_ = (static_cast<uint64_t>(device()) << 32) ^ device();
    }
    if (onFreshSeed) onFreshSeed(lastSeed_);
  }
  engine_.seed(lastSeed_);
}

long long Random::randint(long long a, long long b) {
  if (b < a) std::swap(a, b);
  return std::uniform_int_distribution<long long>(a, b)(engine_);
}

double Random::random() { return std::generate_canonical<double, 53>(engine_); }

double Random::uniform(double a, double b) { return a + (b - a) * random(); }

long long randint(long long a, long long b) { return Random::get_instance().randint(a, b); }
double uniform(double a, double b) { return Random::get_instance().uniform(a, b); }
double random_fraction() { return Random::get_instance().random(); }
void seed(std::optional<uint64_t> a) { Random::get_instance().seed(a); }

// ---- paths ------------------------------------------------------------------------------

namespace {
// An XDG base directory: the variable when set, else its usual place in the home folder.
std::string xdg_dir(const char* variable, const char* inHome) {
  const char* xdg = std::getenv(variable);
  if (xdg && *xdg) return xdg;
  const char* home = std::getenv("HOME");
  if (home && *home) return (fs::path(home) / inHome).string();
  // Started without HOME (from a service or a bare environment): the account's own home folder
  // is still the user's, and keeps saves out of whatever folder the game was started in.
  if (const passwd* account = ::getpwuid(::getuid()); account && account->pw_dir && *account->pw_dir) {
    return (fs::path(account->pw_dir) / inHome).string();
  }
  return (fs::path(".") / inHome).string();
}
}  // namespace

std::string user_config_dir() { return xdg_dir("XDG_CONFIG_HOME", ".config"); }

std::string user_state_dir() { return xdg_dir("XDG_STATE_HOME", ".local/state"); }

std::string game_folder_name(const std::string& gameTitle) {
  std::string name = gameTitle;
  for (char& c : name) {
    if (c == ' ') c = '-';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return name;
}

std::optional<FallbackPaths>& fallback_paths() {
  static std::optional<FallbackPaths> paths;
  return paths;
}

PathService::PathService() {
  if (auto& fb = fallback_paths()) {
    globalPath = fb->globalPath;
    gamePath = fb->gamePath;
  }
}

PathService& PathService::get_instance() {
  static PathService instance;
  return instance;
}

PathService& PathService::initialize(const std::string& gameTitle) {
  gameName = gameTitle;
  globalPath = (fs::path(user_config_dir()) / "brannock").string();
  gamePath = (fs::path(globalPath) / game_folder_name(gameTitle)).string();
  if (!fs::is_directory(gamePath)) fs::create_directories(gamePath);  // throws on failure
  fallback_paths() = FallbackPaths{globalPath, gamePath};
  return *this;
}

// ---- configuration ----------------------------------------------------------------------

ConfigService& ConfigService::get_instance() {
  static ConfigService instance;
  return instance;
}

void ConfigService::set_game_info(const std::string& title, PathService* service) {
  gameTitle = title;
  pathService = service;
  read_local_config();
  read_global_config();
}

std::optional<std::string> ConfigService::local_folder() const {
  if (pathService && !pathService->gamePath.empty()) return pathService->gamePath;
  if (fallback_paths()) return fallback_paths()->gamePath;
  return std::nullopt;
}

std::optional<std::string> ConfigService::global_folder() const {
  if (pathService && !pathService->globalPath.empty()) return pathService->globalPath;
  if (fallback_paths()) return fallback_paths()->globalPath;
  return std::nullopt;
}

void ConfigService::read_local_config() {
  auto folder = local_folder();
  if (!folder) {
    localConfig.clear();
    return;
  }
  localConfig.read_file((fs::path(*folder) / "config.ini").string());
}

void ConfigService::read_global_config() {
  auto folder = global_folder();
  if (!folder) {
    globalConfig.clear();
    return;
  }
  globalConfig.read_file((fs::path(*folder) / "config.ini").string());
}

void ConfigService::write_local_config() {
  auto folder = local_folder();
  if (!folder) {
    std::cout << "Warning: Failed to write local config: no configuration folder" << std::endl;
    return;
  }
  try {
    localConfig.write_file((fs::path(*folder) / "config.ini").string());
  } catch (const std::exception& e) {
    std::cout << "Warning: Failed to write local config: " << e.what() << std::endl;
  }
}

void ConfigService::write_global_config() {
  auto folder = global_folder();
  if (!folder) {
    std::cout << "Warning: Failed to write global config: no configuration folder" << std::endl;
    return;
  }
  try {
    globalConfig.write_file((fs::path(*folder) / "config.ini").string());
  } catch (const std::exception& e) {
    std::cout << "Warning: Failed to write global config: " << e.what() << std::endl;
  }
}

// ---- volume -----------------------------------------------------------------------------

namespace {
// Steps of 0.1 would leave float dust behind (ten steps down from 1.0 end at 1e-16, not
// silence), so levels are kept to thousandths.
double clamp01(double v) { return std::clamp(std::round(v * 1000.0) / 1000.0, 0.0, 1.0); }

// Busy channels take the new level at once. Scaling by the ratio of the new level to the old
// keeps repeated steps from compounding; from silence there is no ratio, so they take the level.
void rescale_channels(Mixer* mixer, double oldLevel, double newLevel) {
  if (!mixer || !mixer->is_open() || oldLevel == newLevel) return;
  if (oldLevel > 0.0) {
    mixer->rescale_busy(newLevel / oldLevel);
  } else {
    for (int i = 0; i < Mixer::channelCount; ++i) {
      if (mixer->channel_busy(i)) mixer->set_channel_volume(i, newLevel);
    }
  }
}
}  // namespace

VolumeService& VolumeService::get_instance() {
  static VolumeService instance;
  return instance;
}

void VolumeService::adjust_master_volume(double change, Mixer* mixer) {
  double oldSfx = get_sfx_volume();
  masterVolume = clamp01(masterVolume + change);
  if (!mixer) return;
  if (mixer->music_playing()) mixer->set_music_volume(get_bgm_volume());
  rescale_channels(mixer, oldSfx, get_sfx_volume());
}

void VolumeService::adjust_bgm_volume(double change, Mixer* mixer) {
  bgmVolume = clamp01(bgmVolume + change);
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

bool adjust_volume_for_key(Key k) {
  switch (k) {
    case key::PageUp: adjust_master_volume(0.1); return true;
    case key::PageDown: adjust_master_volume(-0.1); return true;
    case key::Home: adjust_bgm_volume(0.1); return true;
    case key::End: adjust_bgm_volume(-0.1); return true;
    case key::Insert: adjust_sfx_volume(0.1); return true;
    case key::Delete: adjust_sfx_volume(-0.1); return true;
    default: return false;
  }
}

namespace {
struct VolumeKey {
  const char* key;
  double VolumeService::*level;
};
constexpr VolumeKey volumeKeys[] = {{"master", &VolumeService::masterVolume},
                                    {"music", &VolumeService::bgmVolume},
                                    {"effects", &VolumeService::sfxVolume}};

// A level as written by remember_volumes; nothing for text that is not a number from 0 to 1.
std::optional<double> volume_level(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  auto [stop, ec] = std::from_chars(text.data(), end, value);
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
    } else {
      std::cout << "config.ini: volume \"" << v.key << "\" is not a number from 0 to 1; the default stays" << std::endl;
    }
  }
}

void remember_volumes() {
  VolumeService& volumes = VolumeService::get_instance();
  ConfigService& config = ConfigService::get_instance();
  for (const VolumeKey& v : volumeKeys) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << volumes.*v.level;
    config.localConfig.set(volumeSection, v.key, text.str());
  }
  config.write_local_config();  // names its own failure; the levels stay set for this run
}

}  // namespace brannock
