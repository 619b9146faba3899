// Where each thing that sounds in the world is heard from: the gains the mixer holds for its
// sound are those of its own place, with the player standing elsewhere, and follow it as it moves;
// and on a recording stage, the place the world hands the stage for it is that same place.
#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "hazard_fixture.hpp"
#include "src/catapult.hpp"
#include "src/grasping_hands.hpp"
#include "src/skull_storm.hpp"
#include "support/player_state.hpp"
#include "support/recording_stage.hpp"

using namespace mirk;
using nlohmann::json;

namespace {

constexpr double playerX = 20;

// A sound to look for in the mixer's table, and the place it should be heard from.
struct Heard {
  std::string key;
  double x = 0;
  bool directional = false;  // a one-shot heard fully within 3 units, softer on the far side beyond
};

class SoundPlacementTest : public HazardTest {
 protected:
  void SetUp() override {
    HazardTest::SetUp();
    bank.set("spider_dies", test_clip(0.05));
  }

  // A fresh player at playerX, unhurt by the rows before.
  Level& build_around_player(json objects) {
    level.reset();
    player = std::make_unique<Player>(playerX, 0.0, bank, *stage);
    return build(record(std::move(objects)));
  }

  void frames(int count) {
    for (int i = 0; i < count; ++i) frame();
  }

  template <typename T>
  T& the() {
    return *all_of<T>().at(0);
  }

  // A monster of `kind` patrolling 6 to 10 units right of the player, heard after some frames of
  // its walk (a zombie's chase). A shielded monster's sound follows it as its frame begins, from
  // where the step before left it.
  Heard monster_loop(const char* kind, const char* clip, json extra = json::object()) {
    json monster = {{"enemy_type", kind}, {"x_range", {playerX + 6, playerX + 10}}, {"y", 0}};
    monster.update(extra);
    build_around_player({monster});
    frames(19);
    const Enemy& enemy = *level->enemies()[0];
    const double before = enemy.xPos;
    frame();
    return {clip, enemy.hasVulnerabilitySystem ? before : enemy.xPos};
  }

  // An object's own loop, with the player standing `offset` from it.
  Heard object_loop(json object, double offset, const char* clip) {
    object["x"] = playerX + offset;
    object["y"] = 0;
    build_around_player({object});
    frames(3);
    return {clip, playerX + offset};
  }

  // A catapult 6 units to the player's right, fired once: the launch.
  Catapult& fire_catapult() {
    build_around_player({{{"type", "catapult"}, {"x", playerX + 6}, {"y", 0}}});
    frame();  // comes in range; the first shot waits a full interval
    clock().advance(5000);
    frame();
    return the<Catapult>();
  }

  // The same shot, some frames after it left.
  Pumpkin& pumpkin_in_flight() {
    Catapult& catapult = fire_catapult();
    clock().advance(900);  // the shot leaves as its launch sound ends
    frames(10);
    return catapult.activePumpkins.at(0);
  }

  // Flying on until it bursts on the player, who stands where its kind hits; the last frame
  // moved it one step on from where it was last seen.
  Heard pumpkin_splat() {
    Pumpkin& seen = pumpkin_in_flight();
    PlayerTestAccess::set_jumping(*player, !seen.isHigh);
    Catapult& catapult = the<Catapult>();
    double burstAt = 0;
    for (int i = 0; i < 200 && !catapult.activePumpkins.empty(); ++i) {
      const Pumpkin& flying = catapult.activePumpkins[0];
      burstAt = flying.x + flying.direction * flying.speed;
      frame();
    }
    EXPECT_TRUE(catapult.activePumpkins.empty());
    return {"pumpkin_splat", burstAt};
  }

  // A jack o'lantern thrown at a monster 4 units ahead: its burst where it hits.
  Heard thrown_splat() {
    build_around_player({{{"enemy_type", "witch"}, {"x", playerX + 4}, {"y", 0}, {"health", 50}}});
    PlayerTestAccess::set_facing_right(*player, true);
    player->add_jack_o_lantern();
    level->throw_projectile();
    double burstAt = 0;
    for (int i = 0; i < 100 && !level->projectiles().empty(); ++i) {
      const Projectile& shot = level->projectiles()[0];
      burstAt = shot.x + shot.direction * shot.speed;
      frame();
    }
    EXPECT_TRUE(level->projectiles().empty());
    return {"pumpkin_splat", burstAt};
  }

  // Hands over 10 to 25 entered just left of their middle: the ground crumbles from 10 towards
  // the player, heard where the crumbling has got to.
  Heard crumbling_hands() {
    build_around_player({{{"type", "grasping_hands"}, {"x_range", {10, 25}}, {"y", 0}}});
    player->move_to(17.4);
    frame();
    clock().advance(1000);
    frames(10);
    return {"grasping_hands", the<GraspingHands>().crumblePosition};
  }

  Heard bouncing_item() {
    build_around_player(json::array());
    level->drop_item(std::make_unique<PowerUp>(playerX + 6, 0, "guts", level->shared_sounds(), 1, 0, 100));
    frames(10);
    return {"item_bounce", level->bouncing_items()[0]->_currentX};
  }

  // A storm from the player's place to 10 on: one skull, heard where it lands.
  Heard landing_skull() {
    build_around_player({{{"type", "skull_storm"}, {"x_range", {playerX, playerX + 10}}, {"y", 1}, {"maximum_skulls", 1}}});
    SkullStorm& storm = the<SkullStorm>();
    frame();
    EXPECT_EQ(storm.activeSkulls.size(), 1u);
    const double landsAt = storm.activeSkulls.at(0).x;
    for (int i = 0; i < 20 && !storm.activeSkulls.empty(); ++i) frame();
    EXPECT_TRUE(storm.activeSkulls.empty());
    return {"skull_lands", landsAt};
  }

  // Where a monster falls after walking a while, not where it was made.
  Heard death_cry() {
    build_around_player({{{"enemy_type", "spider"}, {"x_range", {playerX - 9, playerX - 5}}, {"y", 0}}});
    frames(20);
    Enemy& spider = *level->enemies()[0];
    const double fellAt = spider.xPos;
    spider.take_damage(99);
    frame();
    return {"spider_dies", fellAt};
  }

  void expect_heard_from_its_place(const Heard& heard) {
    const int channel = channel_of(heard.key);
    ASSERT_GE(channel, 0) << heard.key << " is not sounding";
    const brannock::ChannelState& state = brannock::Mixer::get_instance().state(channel);
    const double px = player->get_x();
    const std::optional<double> zone = heard.directional ? std::optional(3.0) : std::nullopt;
    const brannock::Gains wanted = brannock::get_stereo_panning(px, heard.x, zone);
    const brannock::Gains atPlayer = brannock::get_stereo_panning(px, px, zone);
    ASSERT_GT(std::fabs(wanted.left - atPlayer.left) + std::fabs(wanted.right - atPlayer.right), 0.01)
        << "too near the player to tell its place apart";
    EXPECT_NEAR(state.v * state.left, wanted.left, 1e-9) << "heard from " << heard.x << ", player at " << px;
    EXPECT_NEAR(state.v * state.right, wanted.right, 1e-9) << "heard from " << heard.x << ", player at " << px;
  }

  // The newest place the world gave the recording stage for the sound's clip, from the player's
  // place now, in its zone when it is one that is heard alike within 3 units.
  void expect_placed_at_its_place(const RecordingStage& recorded, const Heard& heard) {
    const StageCall* call = recorded.last_placed(bank.get(heard.key));
    ASSERT_NE(call, nullptr) << heard.key << " was never placed";
    EXPECT_DOUBLE_EQ(*call->x, heard.x);
    ASSERT_TRUE(call->playerX);
    EXPECT_DOUBLE_EQ(*call->playerX, player->get_x());
    EXPECT_EQ(call->centerDistance, heard.directional ? std::optional(3.0) : std::nullopt);
  }

  struct Row {
    const char* what;
    std::function<Heard()> play;
  };
  std::vector<Row> rows() {
    return {
      {"zombie's loop", [this] { return monster_loop("zombie", "zombie"); }},
      {"spider's loop", [this] { return monster_loop("spider", "spider"); }},
      {"witch's loop", [this] { return monster_loop("witch", "witch"); }},
      {"shielded elf's loop", [this] { return monster_loop("elf", "elf", {{"has_vulnerability", true}}); }},
      {"stand-in loop of a kind without clips", [this] { return monster_loop("ghost", "zombie"); }},
      {"a monster's death cry", [this] { return death_cry(); }},
      {"grave's loop", [this] { return object_loop({{"type", "grave"}}, 6, "grave"); }},
      {"coffin's loop", [this] { return object_loop({{"type", "coffin"}}, -5, "coffin"); }},
      {"a hazard's loop", [this] { return object_loop({{"sound", "rock"}, {"hazard", true}}, 3, "rock"); }},
      {"bone dust's loop", [this] { return object_loop({{"sound", "bone_dust"}, {"collectible", true}}, -4, "bone_dust"); }},
      {"web's loop", [this] { return object_loop({{"type", "spider_web"}}, 8, "spiderweb"); }},
      {"catapult's loop", [this] { return object_loop({{"type", "catapult"}}, 6, "catapult"); }},
      {"catapult's launch",
       [this] {
         const Catapult& catapult = fire_catapult();
         return Heard{"catapult_launch", catapult.xPos, true};
       }},
      {"pumpkin in flight",
       [this] {
         const Pumpkin& pumpkin = pumpkin_in_flight();
         return Heard{pumpkin.soundName, pumpkin.x};
       }},
      {"pumpkin's splat", [this] { return pumpkin_splat(); }},
      {"thrown jack o'lantern's splat", [this] { return thrown_splat(); }},
      {"grasping hands' crumble", [this] { return crumbling_hands(); }},
      {"bouncing item", [this] { return bouncing_item(); }},
      {"landing skull", [this] { return landing_skull(); }},
    };
  }
};

TEST_F(SoundPlacementTest, EverythingIsHeardFromItsOwnPlace) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.what);
    expect_heard_from_its_place(row.play());
  }
}

TEST_F(SoundPlacementTest, EverythingIsPlacedOnTheStageAtItsOwnPlace) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.what);
    RecordingStage recorded;
    stage = &recorded;
    const Heard heard = row.play();
    expect_placed_at_its_place(recorded, heard);
    level.reset();  // its objects' last calls go to the stage they were handed
  }
  stage = &brannock::framework_stage();
}

}  // namespace
