// The framework's shared services (paths, configuration, volume), the clock and random seams,
// and the thin wrappers over time, arithmetic and random numbers.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "libbrannock/config.hpp"
#include "libbrannock/input.hpp"

namespace brannock {

// ---- clock seam -------------------------------------------------------------------------

class Clock {
 public:
  virtual ~Clock() = default;
  // Whole ms since start-up. Not const: a clock that plays a recording back moves on with each read.
  virtual uint32_t ticks() = 0;
  virtual void delay(uint32_t ms) = 0;    // precise wait (busy)
  virtual void wait(uint32_t ms) = 0;     // sleep
  virtual void advance_to(uint32_t) {}    // a test's clock jumps forward; a real one ignores it
  virtual bool is_manual() const { return false; }
};

// The clock in force. Defaults to the real one (SDL's tick count).
Clock& clock();
void set_clock(std::unique_ptr<Clock> c);
std::unique_ptr<Clock> make_real_clock();

// ---- random seam ------------------------------------------------------------------------

class Random {
 public:
  static Random& get_instance();
  void seed(std::optional<uint64_t> value);  // a fresh source when empty
  uint64_t last_seed() const { return lastSeed_; }
  long long randint(long long a, long long b);  // both ends included
  double uniform(double a, double b);           // [a, b)
  double random();                              // [0, 1)
  std::mt19937_64& engine() { return engine_; }

  // A recorded session is told every fresh seed; a replayed one supplies them.
  std::function<void(uint64_t)> onFreshSeed;
  std::function<std::optional<uint64_t>()> freshSeedSource;

 private:
  std::mt19937_64 engine_{0};
  uint64_t lastSeed_ = 0;
};

// ---- thin wrappers ----------------------------------------------------------------------

uint32_t get_ticks();
void delay(uint32_t milliseconds);
void wait(uint32_t milliseconds);
inline double sin(double x) { return std::sin(x); }
inline double cos(double x) { return std::cos(x); }
inline double sqrt(double x) { return std::sqrt(x); }
inline long long floor(double x) { return static_cast<long long>(std::floor(x)); }
inline long long ceil(double x) { return static_cast<long long>(std::ceil(x)); }
long long randint(long long a, long long b);
double uniform(double a, double b);
double random_fraction();
void seed(std::optional<uint64_t> a = std::nullopt);
template <typename Seq>
const typename Seq::value_type& choice(const Seq& seq) {
  if (seq.empty()) throw std::out_of_range("choice from an empty sequence");
  return seq[static_cast<size_t>(randint(0, static_cast<long long>(seq.size()) - 1))];
}

// ---- paths ------------------------------------------------------------------------------

// The user's configuration directory after the XDG rules.
std::string user_config_dir();
// The user's state directory (logs and the like): $XDG_STATE_HOME, else ~/.local/state.
std::string user_state_dir();

class PathService {
 public:
  static PathService& get_instance();
  // Sets the paths from the title and creates the game folder (throws when it cannot).
  PathService& initialize(const std::string& gameTitle);

  std::optional<std::string> gameName;
  std::string globalPath;
  std::string gamePath;

  PathService();
};

// The fallback paths: the two paths last initialised.
struct FallbackPaths {
  std::string globalPath;
  std::string gamePath;
};
std::optional<FallbackPaths>& fallback_paths();

// Folder name of a game: spaces to "-", lower-cased.
std::string game_folder_name(const std::string& gameTitle);

// ---- configuration ----------------------------------------------------------------------

class ConfigService {
 public:
  static ConfigService& get_instance();
  void set_game_info(const std::string& gameTitle, PathService* pathService);
  void read_local_config();
  void read_global_config();
  void write_local_config();   // prints a warning on failure; never throws
  void write_global_config();  // prints a warning on failure; never throws

  IniDocument localConfig;
  IniDocument globalConfig;
  std::optional<std::string> gameTitle;
  PathService* pathService = nullptr;

 private:
  std::optional<std::string> local_folder() const;
  std::optional<std::string> global_folder() const;
};

// ---- volume -----------------------------------------------------------------------------

class Mixer;

class VolumeService {
 public:
  static VolumeService& get_instance();

  double masterVolume = 1.0;
  double bgmVolume = 0.75;
  double sfxVolume = 1.0;

  void adjust_master_volume(double change, Mixer* mixer = nullptr);
  void adjust_bgm_volume(double change, Mixer* mixer = nullptr);
  void adjust_sfx_volume(double change, Mixer* mixer = nullptr);
  double get_bgm_volume() const { return bgmVolume * masterVolume; }
  double get_sfx_volume() const { return sfxVolume * masterVolume; }
  void reset() { masterVolume = 1.0; bgmVolume = 0.75; sfxVolume = 1.0; }
};

// Free volume steps: the shared service with the open mixer (when there is one). Each step is
// remembered in the game's config.ini.
void adjust_master_volume(double change);
void adjust_bgm_volume(double change);
void adjust_sfx_volume(double change);
// The volume keys, held with Alt wherever the player is: Page Up/Down step the master volume,
// Home/End the music, Insert/Delete the effects, a tenth at a time. False for any other key.
bool adjust_volume_for_key(Key k);

// The section of config.ini that keeps the three levels ("master", "music", "effects").
inline constexpr const char* volumeSection = "volume";
// Sets the shared levels from the configuration read at start-up; a missing value, or one that
// is not a number from 0 to 1, leaves its default.
void restore_volumes();
// Puts the shared levels into the configuration and writes config.ini.
void remember_volumes();

// Framework version.
inline constexpr const char* frameworkVersion = "2.0.0";

}  // namespace brannock
