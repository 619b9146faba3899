/*
 * Exercises items from name lookup to pickup, along with the blows and projectiles that share the
 * same per-frame calls. A test places the player, builds a small level from JSON, calls a step
 * such as handle_combat, update_audio or handle_projectiles, and reads back the player, the level
 * and the mixer. The player outlives a rebuilt level, so its totals run on while levelScore and
 * the object lists start afresh. start_attack has to come before handle_combat, and the manual
 * clock is moved on between attacks.
 */
#include <gtest/gtest.h>

#include "level_fixture.hpp"
#include "src/item_types.hpp"

using namespace mirk;
using nlohmann::json;

TEST(ItemTypesTest, NamesAndLookups) {
  EXPECT_EQ(ItemProperties::get_sound_name(ItemType::WITCH_BROOM), "witch_broom");
  EXPECT_EQ(ItemProperties::get_item_type("shin_bone"), ItemType::SHIN_BONE);
  // A themed name is no item type by itself: effect_item_name first maps it, candy_cane to
  // shin_bone, while gem comes back unchanged.
  EXPECT_FALSE(ItemProperties::get_item_type("candy_cane"));
  EXPECT_TRUE(ItemProperties::is_valid_item("cauldron"));
  // "random" asks for a draw and is not an item, so it must not pass as one.
  EXPECT_FALSE(ItemProperties::is_valid_item("random"));
  EXPECT_EQ(effect_item_name("candy_cane"), "shin_bone");
  EXPECT_EQ(effect_item_name("reindeer_guts"), "guts");
  EXPECT_EQ(effect_item_name("gem"), "gem");
}

TEST(ObjectTest, RangesAndCollecting) {
  // The position of a stretch is its middle, (10 + 12) / 2 = 11, and its reach extends half a unit
  // past both ends, with 9.5 and 12.5 themselves included.
  Object stretch(XRange{10, 12}, 0, "gem", true, true);
  EXPECT_EQ(stretch.xPos, 11);
  EXPECT_FALSE(stretch.is_in_range(9.49));
  EXPECT_TRUE(stretch.is_in_range(9.5));
  EXPECT_TRUE(stretch.is_in_range(12.5));
  EXPECT_FALSE(stretch.is_in_range(12.51));
  // The stretch has three whole positions, 10, 11 and 12. The repeated 10 does not count twice, so
  // after three calls 12 is still open and the object stays active.
  stretch.collect_at_position(10);
  stretch.collect_at_position(10);
  stretch.collect_at_position(11);
  EXPECT_TRUE(stretch.isActive);
  stretch.collect_at_position(12);
  EXPECT_FALSE(stretch.isActive);

  Object point(10.0, 0, "gem", true, true);
  point.collect_at_position(10);
  EXPECT_FALSE(point.isActive);
}

class ItemTest : public LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    build(record(json::array()));
  }
  // Applies an item directly, without the drop, bounce and catch. The PowerUp is gone when this
  // returns, so the checks can look only at what it left on the player and the level.
  void apply(const std::string& item, Level& where) {
    PowerUp power(10, 0, item, where.shared_sounds(), 1, 0, 100);
    power.apply_effect(*player, where);
  }
};

TEST_F(ItemTest, Effects) {
  player->_maxHealth = 18;
  apply("guts", *level);
  EXPECT_EQ(player->get_max_health(), 20);
  player->_health = 12;
  apply("reindeer_guts", *level);  // a themed name acts as the item it stands for
  EXPECT_EQ(player->get_health(), 20);
  // The themed name is recorded as the item it stands for, so both entries read "guts".
  EXPECT_EQ(player->collectedItems, (std::vector<std::string>{"guts", "guts"}));

  player->_health = 3;
  apply("cauldron", *level);
  EXPECT_EQ(player->get_health(), 20);

  apply("jack_o_lantern", *level);
  EXPECT_EQ(player->get_jack_o_lanterns(), 1);

  apply("hand_of_glory", *level);
  EXPECT_TRUE(player->isInvincible);

  apply("witch_broom", *level);
  apply("witch_broom", *level);  // a second broom is made all the same
  // Three weapons are the starting shovel and two brooms. The next check compares addresses:
  // currentWeapon must point at the newest element inside weapons, not at an equal copy.
  EXPECT_EQ(player->weapons.size(), 3u);
  EXPECT_EQ(player->currentWeapon, &player->weapons.back());
  EXPECT_EQ(player->currentWeapon->originalName, "witch_broom");

  apply("gem", *level);  // no effect beyond the count
  EXPECT_EQ(player->stats.get_total_stat("Items collected"), 8);
}

TEST_F(ItemTest, ShinBoneAndExtraLifeByLevelKind) {
  player->_coins = 97;
  player->_health = 4;
  apply("candy_cane", *level);
  EXPECT_EQ(player->_coins, 0);  // 102 would be 2 over: a shin bone empties the counter
  EXPECT_EQ(player->get_lives(), 2);
  EXPECT_EQ(player->_saveBoneDust, 5);
  EXPECT_EQ(player->shinBoneCount, 1);
  EXPECT_EQ(player->get_health(), 5);
  EXPECT_EQ(level->levelScore, 1000);

  apply("extra_life", *level);
  EXPECT_EQ(player->get_lives(), 3);

  // build destroys the story level and returns the new one, while the player keeps its 3 lives.
  // With level id 999 the extra life becomes 2000 points instead of a fourth life.
  Level& waves = build(survival(json::array()));
  apply("extra_life", waves);
  EXPECT_EQ(player->get_lives(), 3);
  EXPECT_EQ(waves.levelScore, 2000);
  EXPECT_TRUE(said("Extra life found! Bonus score in survival mode!"));
  EXPECT_EQ(started("survivor_bonus"), 1);
}

TEST_F(ItemTest, NunchucksAreMadeOnce) {
  player->scoreboard.reset_score();
  // Three shin bones and two guts go in, and the later ones must not make a second pair. The total
  // of 6 below is these five items plus one for the nunchucks.
  for (const char* item : {"shin_bone", "guts", "shin_bone", "shin_bone", "guts"}) apply(item, *level);
  int nunchucks = 0;
  for (const Weapon& w : player->weapons) nunchucks += w.originalName == "nunchucks";
  EXPECT_EQ(nunchucks, 1);
  EXPECT_EQ(player->currentWeapon->originalName, "nunchucks");
  EXPECT_EQ(player->scoreboard.get_score(), 8000);
  EXPECT_EQ(player->stats.get_total_stat("Items collected"), 6);
}

TEST_F(ItemTest, CustomWeaponsAreCraftedFromWhatThePlayerHolds) {
  json bow = {{"name", "bow"},      {"damage", 2},      {"range", 8},
              {"attack_sound", "a"}, {"hit_sound", "h"}, {"requires", {{"jack_o_lantern", 2}, {"gem", 1}}},
              {"craft_sound", "rock"}};
  json r = record(json::array(), {{"custom_weapons", {bow}}});
  build(r);
  player->scoreboard.reset_score();
  apply("jack_o_lantern", *level);
  // The gem goes straight into the list, so no item effect runs for it. The second jack_o_lantern
  // is what completes the recipe of two and one, and the bow appears then.
  player->collectedItems.push_back("gem");
  apply("jack_o_lantern", *level);
  ASSERT_EQ(player->weapons.size(), 2u);
  EXPECT_EQ(player->currentWeapon->originalName, "bow");
  EXPECT_EQ(player->get_jack_o_lanterns(), 2);  // nothing is used up
  EXPECT_TRUE(player->craftedCustomWeapons->count("bow"));
  // A weapon scores 1000 for each point of damage and 500 for each unit of range: 2 * 1000 + 8 *
  // 500 = 6000.
  EXPECT_EQ(player->scoreboard.get_score(), 2000 + 4000);
  EXPECT_EQ(started("rock"), 1);
  // The ingredients are still held, so the recipe is met again; the bow must not be made twice.
  apply("jack_o_lantern", *level);
  EXPECT_EQ(player->weapons.size(), 2u);
}

TEST_F(LevelTest, CoffinsBreakUnderAJumpingAttackAndDropTheirItem) {
  struct Case {
    json item;
    int levelId;
    // The exact set of names expected over 40 builds: each one has to turn up at least once and no
    // other may. The fixture seeds the random generator beforehand.
    std::set<std::string> drops;
  } cases[] = {
      {"random", 1, {"hand_of_glory", "jack_o_lantern"}},
      {"random", 999, {"hand_of_glory", "jack_o_lantern", "guts", "shin_bone"}},
      {"candy_cane", 1, {"hand_of_glory", "jack_o_lantern"}},  // not an item: a random one
      {"cauldron", 1, {"cauldron"}},
  };
  for (const auto& c : cases) {
    std::set<std::string> drops;
    for (int i = 0; i < 40; ++i) {
      json r = record({{{"type", "coffin"}, {"x", 11}, {"y", 0}, {"item", c.item}}});
      r["level_id"] = c.levelId;
      build(r);
      player->xPos = 10;
      player->facingRight = true;
      player->isJumping = true;
      // Index 0 is the end of the level, which is built first, so the coffin is at 1.
      auto* coffin = object_as<CoffinObject>(level->objects()[1].get());
      ASSERT_TRUE(player->start_attack(clock().ticks()));
      level->handle_combat(clock().ticks());
      ASSERT_TRUE(coffin->isBroken);
      EXPECT_FALSE(coffin->isActive);
      EXPECT_EQ(level->levelScore, 500);
      ASSERT_EQ(level->bouncing_items().size(), 1u);
      const PowerUp& item = *level->bouncing_items()[0];
      // The item lands 1 or 2 units to either side of the coffin at 11, not on it, and moves away
      // from it: from 9 to the left, from 12 to the right.
      EXPECT_TRUE(item._currentX == 9 || item._currentX == 10 || item._currentX == 12 || item._currentX == 13);
      EXPECT_EQ(item.direction, item._currentX > 11 ? 1 : -1);
      // Made before its name was known, it still sounds as the item it became.
      EXPECT_EQ(level->bouncing_items()[0]->collect_clip(bank), bank.get("get_" + item.itemType));
      drops.insert(item.itemType);
      // The same player attacks in the next round, so time has to pass before start_attack can
      // succeed again.
      clock().advance(600);
    }
    EXPECT_EQ(drops, c.drops) << c.item.dump();
  }
  // Four cases of 40 builds break 160 coffins, all counted on the one player.
  EXPECT_GE(player->stats.get_total_stat("Coffins broken"), 160);

  // Standing on the ground, the same attack leaves a coffin whole.
  build(record({{{"type", "coffin"}, {"x", 11}, {"y", 0}}}));
  player->isJumping = false;
  ASSERT_TRUE(player->start_attack(clock().ticks()));
  level->handle_combat(clock().ticks());
  EXPECT_FALSE(object_as<CoffinObject>(level->objects()[1].get())->isBroken);
}

TEST_F(LevelTest, DroppedItemsBounceGetCaughtOrGetAway) {
  build(record(json::array()));
  auto drop = [&](double x, int direction, const char* item) {
    level->drop_item(std::make_unique<PowerUp>(x, 0, item, level->shared_sounds(), direction, level->leftBoundary,
                                               level->rightBoundary));
    // The level owns the item; the pointer is good only until the item is caught, lost or the
    // level rebuilt.
    return level->bouncing_items().back().get();
  };
  // At a boundary the item turns back.
  player->xPos = 95;
  PowerUp* bouncing = drop(99.98, 1, "jack_o_lantern");
  level->update_audio();
  EXPECT_EQ(bouncing->_currentX, 100);
  EXPECT_EQ(bouncing->direction, -1);
  EXPECT_TRUE(bouncing->channel);  // "item_bounce" follows it
  build(record(json::array()));  // the item gone

  // More than 12 units from the player it is lost, by its own name.
  player->xPos = 8;
  // The item starts exactly 12 units away, which is not yet too far; its first step to the right
  // takes it past the limit.
  drop(20, 1, "hand_of_glory");
  level->update_audio();
  EXPECT_TRUE(level->bouncing_items().empty());
  EXPECT_TRUE(said("hand_of_glory got away!"));

  // Jumping within 1 unit catches it.
  drop(8.5, 1, "jack_o_lantern");
  player->isJumping = true;
  level->update_audio();
  EXPECT_TRUE(level->bouncing_items().empty());
  EXPECT_EQ(player->get_jack_o_lanterns(), 1);
  EXPECT_EQ(level->levelScore, 1000);
  EXPECT_EQ(started("get_jack_o_lantern"), 1);
}

TEST_F(LevelTest, ThrownJackOLanternFliesItsRange) {
  build(record(json::array()));
  level->throw_projectile();
  EXPECT_TRUE(said("No jack o'lanterns to throw!"));
  EXPECT_TRUE(level->projectiles().empty());

  player->xPos = 50;
  player->_jackOLanternCount = 1;
  level->throw_projectile();
  ASSERT_EQ(level->projectiles().size(), 1u);
  EXPECT_EQ(player->get_jack_o_lanterns(), 0);
  EXPECT_EQ(started("throw_jack_o_lantern"), 1);
  double lastX = 50;
  int frames = 0;
  // lastX is read before the step, so it ends as the last place the projectile was seen. From 50,
  // steps of 0.2 reach 62 after 60 frames and the next one removes it. Rounding may shift that by
  // a frame, hence the tolerances. The limit of 100 keeps a projectile that does not end from
  // hanging the test.
  while (!level->projectiles().empty() && frames < 100) {
    lastX = level->projectiles()[0].x;
    level->handle_projectiles(clock().ticks());
    ++frames;
  }
  EXPECT_LE(lastX, 62.0 + 1e-9);
  EXPECT_GT(lastX, 61.7);
  EXPECT_NEAR(frames, 61, 1);
}

TEST_F(LevelTest, ProjectilesHitTheEarlierEnemy) {
  // After the first step to 55.2 the first elf is 0.6 ahead and the second 0.7 behind. The shot is
  // spent on the one listed first, 9 - 5 = 4, and the other keeps its 9.
  build(record({{{"enemy_type", "elf"}, {"x", 55.8}, {"y", 0}, {"health", 9}},
                {{"enemy_type", "elf"}, {"x", 54.5}, {"y", 0}, {"health", 9}}}));
  player->xPos = 50;
  level->launch(Projectile("jack_o_lantern", 55.0, 1));  // 55.2 after its first step
  level->handle_projectiles(clock().ticks());
  EXPECT_TRUE(level->projectiles().empty());
  EXPECT_EQ(level->enemies()[0]->health, 4);
  EXPECT_EQ(level->enemies()[1]->health, 9);
  EXPECT_EQ(started("pumpkin_splat"), 1);

  // A weapon's shot starts a unit ahead with the weapon's damage and speed.
  Weapon sling("sling", 3, 6, "a", "h");
  sling.weaponType = "projectile";
  sling.projectileSpeed = 0.5;
  player->equip_weapon(player->add_weapon(sling));
  // Facing left from 50, the shot starts at 50 - 1 = 49 with direction -1.
  player->facingRight = false;
  level->create_weapon_projectile(*player);
  ASSERT_EQ(level->projectiles().size(), 1u);
  EXPECT_EQ(level->projectiles()[0].x, 49);
  EXPECT_EQ(level->projectiles()[0].direction, -1);
  EXPECT_EQ(level->projectiles()[0].damage, 3);
  EXPECT_EQ(level->projectiles()[0].speed, 0.5);
  EXPECT_EQ(level->projectiles()[0].type, "weapon_sling");
}

TEST_F(LevelTest, ASecondShotPassesTheEnemyTheFirstKilled) {
  build(record({{{"enemy_type", "elf"}, {"x", 55.4}, {"y", 0}, {"health", 1}},
                {{"enemy_type", "elf"}, {"x", 55.6}, {"y", 0}, {"health", 9}}}));
  player->xPos = 50;
  // Both shots move in the same call. The first kills the elf with 1 health, which stays in the
  // list as inactive; the second has to skip it and take 5 from the elf behind.
  level->launch(Projectile("jack_o_lantern", 55.0, 1));
  level->launch(Projectile("jack_o_lantern", 55.0, 1));
  level->handle_projectiles(clock().ticks());
  EXPECT_TRUE(level->projectiles().empty());
  EXPECT_FALSE(level->enemies()[0]->isActive);
  EXPECT_EQ(level->enemies()[1]->health, 4);
}

TEST_F(LevelTest, MeleeHitsEachEnemyOncePerAttackAndDeathLeavesACry) {
  build(record({{{"enemy_type", "witch"}, {"x", 11.5}, {"y", 0}, {"health", 3}},
                {{"enemy_type", "elf"}, {"x", 13}, {"y", 0}}}));
  player->xPos = 10;
  ASSERT_TRUE(player->start_attack(clock().ticks()));
  // Three frames fall within one attack, yet the witch loses 2 health once, not 6.
  for (int i = 0; i < 3; ++i) level->handle_combat(clock().ticks() + i);
  EXPECT_EQ(level->enemies()[0]->health, 1);  // the shovel: 2 damage, once
  EXPECT_EQ(level->enemies()[1]->health, 5);  // out of reach
  EXPECT_EQ(started("player_shovel_hit"), 1);

  clock().advance(500);
  ASSERT_TRUE(player->start_attack(clock().ticks()));
  level->handle_combat(clock().ticks());
  EXPECT_FALSE(level->enemies()[0]->isActive);
  EXPECT_EQ(player->stats.get_total_stat("Enemies killed"), 1);
  ASSERT_EQ(level->bouncing_items().size(), 1u);  // the witch drops her broom
  EXPECT_EQ(level->bouncing_items()[0]->itemType, "witch_broom");
  // The cry is an object of the level, so it can outlast the enemy that left it.
  auto cries = all_of<DeathSound>();
  ASSERT_EQ(cries.size(), 1u);
  EXPECT_EQ(cries[0]->soundName, "witch_dies");
  EXPECT_EQ(cries[0]->soundDuration, 1000u);  // the bank has no "witch_dies"

  // The cry is still there at 999 ms and gone at exactly 1000, so the end of its duration already
  // counts as over.
  clock().advance(999);
  level->update_audio();
  EXPECT_EQ(all_of<DeathSound>().size(), 1u);
  clock().advance(1);
  level->update_audio();
  EXPECT_TRUE(all_of<DeathSound>().empty());
}
