/*
 * Builds a playable application for the benchmarks and drives it one frame at a time. Sounds come
 * from one bank that lives as long as the process, and levels come from pack files or from JSON
 * records made here. A Session must have a level loaded before frame() is called. The load_
 * methods end in start_walking, which installs the held keys and works out the turning points;
 * build_pack_level leaves that step out. From then on each frame chooses the keys that the next
 * one will read.
 */
#include "world.hpp"

#include <algorithm>
#include <iostream>
#include <stdexcept>

#include "src/game_selection.hpp"
#include "src/survival_generator.hpp"

#include "libbrannock/clock.hpp"
#include "libbrannock/mixer.hpp"
#include "libbrannock/random.hpp"
#include "libbrannock/speech.hpp"

namespace bench {

const brannock::SoundBank& default_sounds() {
  static const brannock::SoundBank bank = [] {
    brannock::Headless::start(mirk::gameTitle);
    brannock::BankLoadReport report;
    brannock::SoundBank loaded = brannock::load_sound_bank("sounds", &report);
    for (const auto& error : report.errors) std::cerr << error << std::endl;
    // Single files that fail are only reported; an empty bank throws. The static then stays
    // uninitialised, so the next call tries the load again.
    if (loaded.empty()) throw std::runtime_error("no sounds in " + (run_dir() / "sounds").string());
    return loaded;
  }();
  return bank;
}

void use_silent_voice() { brannock::Speech::get_instance().set_provider(std::make_unique<brannock::SilentSpeech>()); }

void read_music_as_the_game_does() { brannock::Mixer::get_instance().set_music_read_at_once(false); }

std::unique_ptr<mirk::Mirkhallow> story_app() {
  mirk::set_levels_base_path(run_dir());
  auto app = std::make_unique<mirk::Mirkhallow>(default_sounds());
  app->play.currentGame = defaultPack;
  app->play.initialize_pack_sounds();
  app->play.gameStartTime = brannock::get_ticks();
  return app;
}

Session::Session() : framework_(&brannock::Headless::start(mirk::gameTitle)) {
  mirk::set_levels_base_path(run_dir());
  framework_->clock().set(1000);
  app_ = std::make_unique<mirk::Mirkhallow>(default_sounds());
  app_->play.currentGame = defaultPack;
  app_->play.initialize_pack_sounds();
  app_->play.gameStartTime = brannock::get_ticks();
  use_silent_voice();  // after the sounds are loaded, which may start the framework afresh
}

Session::~Session() {
  // Destroyed here, not with the members after this body, so that the mixer is silenced once the
  // application is gone.
  app_.reset();
  brannock::Mixer::get_instance().stop_all();
}

void Session::load_story_level(int number) {
  auto& script = framework_->input();
  // Queued before the load because load_level itself waits on these boxes. Presses left over do
  // not reach play, since start_walking swaps the input backend.
  for (int i = 0; i < 50; ++i) script.press(brannock::key::Return);  // the dialogue and description
  if (!app_->play.load_level(number)) throw std::runtime_error("level " + std::to_string(number) + " did not load");
  start_walking();
}

void Session::load_level_record(const nlohmann::json& record, double playerX) {
  // The old level goes before the player it was built with, and the new player must exist before
  // the new level, whose constructor takes it.
  app_->play.currentLevel.reset();
  app_->play.player = std::make_unique<mirk::Player>(playerX, 0, app_->play.get_sounds());
  app_->play.currentLevel = std::make_unique<mirk::Level>(record, app_->play.get_sounds(), *app_->play.player, app_->play.currentGame);
  start_walking();
}

void Session::load_pack_level(const std::filesystem::path& levelsBase, const std::string& pack, int number) {
  build_pack_level(levelsBase, pack, number);
  start_walking();
}

void Session::build_pack_level(const std::filesystem::path& levelsBase, const std::string& pack, int number) {
  mirk::set_levels_base_path(levelsBase);
  app_->play.currentGame = pack;
  const bool loaded = app_->play.load_level(number);
  // Put back before the result is looked at, so that a refused level does not leave the path on
  // levelsBase.
  mirk::set_levels_base_path(run_dir());
  if (!loaded) throw std::runtime_error(pack + " level " + std::to_string(number) + " did not load");
}

void Session::start_walking() {
  auto keys = std::make_unique<HeldKeys>();
  // Input takes ownership below, so this plain pointer is good only while that backend stays
  // installed.
  keys_ = keys.get();
  brannock::Input::get_instance().set_backend(std::move(keys));
  const mirk::Level& lvl = level();
  turnLeftAt_ = lvl.rightBoundary;
  for (const auto& obj : lvl.objects()) {
    // The nearest end marker wins over the boundary: with a boundary of 1000 and a marker at 990,
    // the player turns at 987.
    if (obj->originalSoundName == "end_of_level") turnLeftAt_ = std::min(turnLeftAt_, obj->xPos);
  }
  turnLeftAt_ -= 3;
  turnRightAt_ = lvl.leftBoundary + 3;
  hold_walking_direction();
}

void Session::hold_only(brannock::Key k) { keys_->hold_only(k); }

// Lasts until the next start_walking, which works both places out from the level again.
void Session::walk_between(double left, double right) {
  turnRightAt_ = left;
  turnLeftAt_ = right;
  hold_walking_direction();
}

void Session::hold_walking_direction() {
  const double x = player().get_x();
  // Between the two places neither test holds and the direction stays as it was. With places 3 and
  // 987, a player at 987.4 turns left and keeps left until below 3.
  if (x > turnLeftAt_) walkingRight_ = false;
  if (x < turnRightAt_) walkingRight_ = true;
  keys_->hold_only(walkingRight_ ? brannock::key::Right : brannock::key::Left);
}

void Session::frame() {
  mirk::Mirkhallow& a = *app_;
  const uint32_t now = brannock::get_ticks();
  a.play.advance_frame(now);
  // Health is tested first, so collisions are not handled for a dead player.
  if (a.play.player->get_health() > 0 && a.play.currentLevel->handle_collisions()) {
    throw std::runtime_error("the benchmark player reached the end of the level");
  }
  // 16, 17, 17 ms: three frames in 50 ms, as the frame cap paces them.
  framework_->clock().advance(frames_ % 3 == 0 ? 16 : 17);
  ++frames_;
  hold_walking_direction();
}

// Four plain objects of every kind (a few of them hazards) to each monster that does not die of a
// shot, 2.5 things to a unit of the level: 2,000 objects and 500 monsters along 1,000 units make
// the stress level. The player starts in the middle.
nlohmann::json crowded_level(int things) {
  using nlohmann::json;
  const int plain = things * 4 / 5;
  const int monsters = things - plain;
  const double length = things / 2.5;
  json objects = json::array();
  for (int i = 0; i < plain; ++i) {
    // For 2,500 things the last plain object stands at 981.51 and the last monster's range ends at
    // 999.01, inside the length of 1,000.
    const double x = 2 + i * 0.49;
    switch (i % 5) {
      case 0: objects.push_back({{"x_range", {x, x + 1}}, {"y", 0}, {"sound", "bone_dust"}, {"collectible", true}}); break;
      case 1: objects.push_back({{"type", "grave"}, {"x", x}, {"y", 0}}); break;
      case 2: objects.push_back({{"type", "coffin"}, {"x", x}, {"y", 0}}); break;
      case 3: objects.push_back({{"x", x}, {"y", 0}, {"sound", "jack_o_lantern"}}); break;
      default:
        // Only i % 5 == 4 gets here, so each hundred objects hold one catapult, one skull storm
        // and 18 hands of glory.
        if (i % 100 == 4) {
          objects.push_back({{"type", "catapult"}, {"x", x}, {"y", 0}, {"fireInterval", 1500}, {"range", 15}});
        } else if (i % 100 == 54) {
          objects.push_back({{"type", "skull_storm"}, {"x_range", {x, x + 8}}, {"y", 12}, {"damage", 1}});
        } else {
          objects.push_back({{"x", x}, {"y", 0}, {"sound", "hand_of_glory"}});
        }
    }
  }
  static const char* const kinds[] = {"witch", "elf", "spider", "bone_king"};
  for (int i = 0; i < monsters; ++i) {
    const double x = 1 + i * 1.99;
    objects.push_back({{"enemy_type", kinds[i % 4]}, {"x_range", {x, x + 5}}, {"y", 0}, {"health", 1e6}});
  }
  return {{"level_id", 1},
          {"name", "Stress"},
          {"boundaries", {{"left", 0}, {"right", length}}},
          {"player_start", {{"x", length / 2}, {"y", 0}}},
          {"objects", objects}};
}

nlohmann::json survival_wave_30() {
  mirk::SurvivalGenerator generator(defaultPack, run_dir() / "levels" / defaultPack);
  // Seeded after the generator is built, so that numbers drawn during its construction could not
  // shift the wave.
  brannock::seed(30);
  return generator.generate_survival_level(30, 500);
}

}  // namespace bench
