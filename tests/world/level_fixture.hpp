// A level on the headless framework: a bank holding every clip the level world plays, a player,
// a way to build levels from small JSON records and to run frames on the manual clock, and a
// way to see which clips started.
#pragma once

#include <memory>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "src/level.hpp"
#include "support/headless_test.hpp"

#include "libbrannock/random.hpp"

class LevelTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    brannock::seed(7);
    for (const char* key :
         {"end_of_level", "bone_dust", "get_bone_dust", "grave", "_edge", "coffin", "coffin_shatter", "spiderweb",
          "hit_spiderweb", "item_bounce", "get_hand_of_glory", "get_jack_o_lantern", "get_shin_bone", "get_guts",
          "get_candy_cane", "get_extra_life", "get_nunchucks", "get_weapon", "fill_in_grave", "pumpkin_splat",
          "throw_jack_o_lantern", "zombie", "spider", "witch", "zombie_dies", "spider_dies", "locked", "lose_a_life",
          "player_shovel_hit", "player_nunchuck_hit", "survivor_bonus", "catapult", "gem", "get_gem", "rock",
          "get_rock", "footstep", "duck", "stand", "dialogue", "player_takes_damage"}) {
      bank.set(key, test_clip(0.05));
    }
    bank.set("edge", test_clip(0.5));
    clock().set(10000);
    player = std::make_unique<mirk::Player>(0.0, 0.0, bank);
  }

  void TearDown() override { level.reset(); }

  // A story level (no introduction) from 0 to 100 holding `objects`; `extra` keys are laid over.
  static nlohmann::json record(nlohmann::json objects, nlohmann::json extra = nlohmann::json::object()) {
    nlohmann::json r = {{"level_id", 1}, {"boundaries", {{"left", 0}, {"right", 100}}}, {"objects", objects}};
    r.update(extra);
    return r;
  }
  static nlohmann::json survival(nlohmann::json objects) { return record(std::move(objects), {{"level_id", 999}}); }

  mirk::Level& build(const nlohmann::json& r, std::optional<std::string> pack = std::nullopt) {
    level.reset();
    level = std::make_unique<mirk::Level>(r, bank, *player, pack, mirk::printed_problems(), *stage);
    return *level;
  }

  // One frame as the game loops run it; true when the level was finished in it.
  bool frame() {
    player->update(clock().ticks());
    level->update_audio();
    level->handle_combat(clock().ticks());
    level->handle_projectiles(clock().ticks());
    bool finished = player->get_health() > 0 && level->handle_collisions();
    clock().advance(16);
    return finished;
  }

  // Whether a play of `key` began since the last look (each play has a serial of its own).
  int started(const std::string& key) {
    int found = 0;
    auto& mixer = brannock::Mixer::get_instance();
    for (int i = 0; i < brannock::Mixer::channelCount; ++i) {
      const auto& state = mixer.state(i);
      if (state.active && state.clip == *bank.find(key) && seenSerials.insert(state.serial).second) ++found;
    }
    return found;
  }

  bool said(const std::string& text) {
    for (const auto& m : spoken().messages) {
      if (m.text == text) return true;
    }
    return false;
  }

  template <typename T>
  std::vector<T*> all_of() {
    std::vector<T*> found;
    for (auto& obj : level->objects()) {
      if (auto* typed = mirk::object_as<T>(obj.get())) found.push_back(typed);
    }
    return found;
  }

  brannock::SoundBank bank;
  brannock::Stage* stage = &brannock::framework_stage();  // what built levels play on
  std::unique_ptr<mirk::Player> player;
  std::unique_ptr<mirk::Level> level;
  std::set<uint32_t> seenSerials;
};
