// What the figures play on: the default sound set, the application on the headless framework
// (real mixer on SDL's dummy driver, manual clock) and a frame driven exactly as the game loops
// drive it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/mirkhallow.hpp"
#include "figures.hpp"
#include "app/game_title.hpp"
#include "libbrannock/testing.hpp"

namespace bench {

inline constexpr const char* defaultPack = "escape_from_mirkhallow";
inline constexpr double frameMicroseconds = 1e6 / 60.0;

// The default sound set of the run folder, decoded once for every figure.
const brannock::SoundBank& default_sounds();

// The headless framework's test recorder copies every text it is given, a cost of the tests and
// not of the game: the figures speak through a voice that takes each message and keeps nothing.
// Called after every start or reset of the framework, which puts the recorder back.
void use_silent_voice();

// The game reads music on a thread of its own; the headless framework reads it at once, on the
// thread that asks, so that tests hear what they start. Until the framework's next reset, music
// is read as the game reads it, so that a figure does not time the decoding of a level's ambience
// that the game does off its frames.
void read_music_as_the_game_does();

// The application on the default sounds and story pack, as the main menu leaves it for a story
// game; no level loaded yet.
std::unique_ptr<mirk::Mirkhallow> story_app();

// Held keys set by the benchmark; no events ever arrive.
class HeldKeys : public brannock::InputBackend {
 public:
  HeldKeys() { held_.reserve(8); }
  void hold_only(brannock::Key k) {
    held_.clear();
    held_.push_back(k);
  }
  bool poll(brannock::Event&) override { return false; }
  bool wait(brannock::Event&, int) override { throw brannock::ScriptExhausted(); }
  void discard_pending() override {}
  bool is_key_down(brannock::Key k) override {
    for (brannock::Key held : held_) {
      if (held == k) return true;
    }
    return false;
  }
  brannock::Mod mod_state() override { return brannock::mod::None; }

 private:
  std::vector<brannock::Key> held_;
};

// The application on the default sounds with a level in play and the player walking.
class Session {
 public:
  Session();
  ~Session();

  // Level `number` of the default story pack, its introduction read through.
  void load_story_level(int number);
  // A level built from its record (a survival wave, a made-up level), the player at `playerX`.
  void load_level_record(const nlohmann::json& record, double playerX);
  // Level `number` of the pack folder `pack` in `levelsBase`/levels, loaded as the game loads a
  // level it reaches: the file read and parsed, the record checked, the level built.
  void load_pack_level(const std::filesystem::path& levelsBase, const std::string& pack, int number);
  // The same load alone, the player not yet set walking: the game's own work, to be timed.
  void build_pack_level(const std::filesystem::path& levelsBase, const std::string& pack, int number);

  // The player walks to and fro between these two places instead of the level's ends.
  void walk_between(double left, double right);

  // Only `k` is held in the next frame; the walk goes on after it.
  void hold_only(brannock::Key k);

  // One frame of play, as the story loop runs it, then the clock moves on by one frame. The
  // player walks to and fro between the level's ends.
  void frame();
  mirk::Mirkhallow& app() { return *app_; }
  mirk::Level& level() { return *app_->play.currentLevel; }
  mirk::Player& player() { return *app_->play.player; }
  uint64_t frames() const { return frames_; }

 private:
  void start_walking();
  void hold_walking_direction();

  brannock::Headless* framework_ = nullptr;
  std::unique_ptr<mirk::Mirkhallow> app_;
  HeldKeys* keys_ = nullptr;
  bool walkingRight_ = true;
  double turnLeftAt_ = 0;  // short of the level's end, which would finish it
  double turnRightAt_ = 0;
  uint64_t frames_ = 0;
};

// Four plain objects of every kind (a few of them hazards) to each monster that does not die of a
// shot, 2.5 things to a unit of the level: 2,000 objects and 500 monsters along 1,000 units make
// the stress level. The player starts in the middle.
nlohmann::json crowded_level(int things);

// The survival wave the frame figures play: wave 30 over 500 units, from a fixed seed.
nlohmann::json survival_wave_30();

}  // namespace bench
