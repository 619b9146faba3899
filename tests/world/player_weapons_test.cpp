#include "player_fixture.hpp"

using mirk::Weapon;
using nlohmann::json;

namespace {
Weapon custom(json extra) {
  json record = {{"name", "bone_saw"}, {"damage", 5}, {"range", 2}, {"attack_sound", "saw_swing"}, {"hit_sound", "saw_hit"}};
  record.update(extra);
  return *Weapon::create_from_json(record);
}
}  // namespace

TEST_F(PlayerTest, SwitchingByKeyFindsWeaponsThroughRenames) {
  EXPECT_FALSE(player->switch_to_weapon(2));
  EXPECT_EQ(spoken().last(), "Nothing here");
  EXPECT_EQ(player->currentWeapon->originalName, "rusty_shovel");

  player->set_weapon_overrides({{"witch_broom", {{"name", "sleigh_whip"}}}});
  Weapon& broom = player->add_weapon(Weapon::create_witch_broom());
  EXPECT_EQ(broom.name, "sleigh_whip");
  EXPECT_EQ(broom.originalName, "witch_broom");
  EXPECT_EQ(player->currentWeapon->originalName, "rusty_shovel");  // a second weapon is not wielded by itself
  EXPECT_TRUE(player->switch_to_weapon(2));
  EXPECT_EQ(player->currentWeapon, &broom);
  EXPECT_EQ(spoken().last(), "sleigh whip");

  player->add_weapon(custom({{"key", 10}}));
  player->add_weapon(custom({{"name", "ice_pick"}, {"key", 4}, {"display_name", "Ice pick"}}));
  EXPECT_TRUE(player->switch_to_weapon(10));
  EXPECT_EQ(player->currentWeapon->originalName, "bone_saw");
  EXPECT_EQ(spoken().last(), "bone_saw");  // the name exactly as the level wrote it
  EXPECT_TRUE(player->switch_to_weapon(4));
  EXPECT_EQ(spoken().last(), "Ice pick");
  clock().advance(300);
  EXPECT_FALSE(player->switch_to_weapon(5));
  EXPECT_EQ(spoken().last(), "Nothing here");

  size_t said = spoken().messages.size();
  EXPECT_FALSE(player->switch_to_weapon(0));
  EXPECT_FALSE(player->switch_to_weapon(11));
  EXPECT_EQ(spoken().messages.size(), said);
  EXPECT_EQ(player->currentWeapon->originalName, "ice_pick");
}

TEST_F(PlayerTest, EquipTakesOnlyAWeaponThePlayerHolds) {
  Weapon stranger = Weapon::create_nunchucks();
  player->equip_weapon(stranger);
  EXPECT_EQ(player->currentWeapon, &player->weapons.front());
}

TEST_F(PlayerTest, CustomWeaponRecordsAndTheCraftedSet) {
  player->set_custom_weapons(json::array({{{"name", "bone_saw"}}}));
  ASSERT_TRUE(player->customWeapons);
  EXPECT_EQ(player->customWeapons->size(), 1u);
  ASSERT_TRUE(player->craftedCustomWeapons);
  player->craftedCustomWeapons->insert("bone_saw");
  player->set_custom_weapons(json::array());
  EXPECT_TRUE(player->customWeapons->empty());
  EXPECT_EQ(player->craftedCustomWeapons->count("bone_saw"), 1u);  // what was made stays made
}

TEST_F(PlayerTest, AmmunitionIsCountedAndTakenPerType) {
  player->shinBoneCount = 2;
  player->_coins = 3;
  player->_saveBoneDust = 500;
  player->_jackOLanternCount = 1;
  player->collectedItems = {"guts", "bone_dust", "guts", "hand_of_glory", "guts"};

  EXPECT_TRUE(player->has_ammo("shin_bone", 2));
  EXPECT_FALSE(player->has_ammo("shin_bone", 3));
  EXPECT_FALSE(player->has_ammo("bone_dust", 4));  // the save bone dust is no ammunition
  EXPECT_TRUE(player->has_ammo("guts", 3));
  EXPECT_TRUE(player->has_ammo("hand_of_glory", 1));
  EXPECT_FALSE(player->has_ammo("cauldron", 1));

  player->consume_ammo("shin_bone", 3);
  player->consume_ammo("bone_dust", 2);
  player->consume_ammo("jack_o_lantern", 5);
  player->consume_ammo("guts", 2);
  EXPECT_EQ(player->shinBoneCount, 0);
  EXPECT_EQ(player->_coins, 1);
  EXPECT_EQ(player->_saveBoneDust, 500);
  EXPECT_EQ(player->_jackOLanternCount, 0);
  EXPECT_EQ(player->collectedItems, (std::vector<std::string>{"bone_dust", "hand_of_glory", "guts"}));
  player->consume_ammo("guts", 2);  // only one left: that one goes
  EXPECT_EQ(player->collectedItems, (std::vector<std::string>{"bone_dust", "hand_of_glory"}));
}

TEST_F(PlayerTest, AmmunitionNamesFollowAThemedPack) {
  EXPECT_EQ(player->get_ammo_display_name("shin_bone"), "shin bone");
  player->set_weapon_overrides({{"nunchucks", {{"name", "tinsel_whip"}}}});
  EXPECT_EQ(player->get_ammo_display_name("shin_bone"), "shin bone");  // overrides, but no theme
  player->set_weapon_overrides({{"nunchucks", {{"name", "candy_cane_chucks"}, {"hit_sound", "reindeer_guts_splat"}}}});
  EXPECT_EQ(player->get_ammo_display_name("shin_bone"), "candy cane");
  EXPECT_EQ(player->get_ammo_display_name("guts"), "reindeer guts");
  EXPECT_EQ(player->get_ammo_display_name("bone_dust"), "bone dust");
  EXPECT_EQ(player->get_ammo_display_name("hand_of_glory"), "hand of glory");
}

TEST_F(PlayerTest, ProjectileAttacksNeedAmmunitionBeforeTheCooldown) {
  Weapon& sling = player->add_weapon(custom({{"name", "bone_sling"}, {"weapon_type", "projectile"}, {"ammo_type", "shin_bone"}, {"ammo_cost", 2}}));
  player->equip_weapon(sling);
  player->set_weapon_overrides({{"bone_sling", {{"hit_sound", "candy_cane_crunch"}}}});
  player->shinBoneCount = 1;
  EXPECT_FALSE(player->start_attack(2000));
  EXPECT_EQ(spoken().last(), "Not enough candy cane");

  player->shinBoneCount = 5;
  ASSERT_TRUE(player->start_attack(2000));
  EXPECT_TRUE(player->isProjectileAttack);
  EXPECT_EQ(player->shinBoneCount, 3);
  EXPECT_FALSE(player->start_attack(2100));  // cooling down: nothing used up
  EXPECT_EQ(player->shinBoneCount, 3);

  player->shinBoneCount = 0;
  size_t said = spoken().messages.size();
  clock().advance(300);
  EXPECT_FALSE(player->start_attack(2200));  // still cooling down, but the missing ammunition is said
  EXPECT_EQ(spoken().messages.size(), said + 1);

  player->switch_to_weapon(1);
  ASSERT_TRUE(player->start_attack(3000));
  EXPECT_FALSE(player->isProjectileAttack);
}

TEST_F(PlayerTest, ProjectileWithoutAmmunitionTypeFiresOnlyWhenFree) {
  player->equip_weapon(player->add_weapon(custom({{"weapon_type", "projectile"}})));
  player->shinBoneCount = 10;
  player->collectedItems = {"guts"};
  EXPECT_FALSE(player->start_attack(2000));
  EXPECT_EQ(spoken().last(), "Not enough ammunition");
  player->currentWeapon->ammoCost = 0;
  EXPECT_TRUE(player->start_attack(2000));
  EXPECT_EQ(player->shinBoneCount, 10);
  EXPECT_EQ(player->collectedItems.size(), 1u);
}

TEST_F(PlayerTest, AttackRangeOnlyWhileTheWindowIsOpen) {
  player->xPos = 20;
  player->facingRight = false;
  EXPECT_FALSE(player->get_attack_range(2000));
  ASSERT_TRUE(player->start_attack(2000));
  EXPECT_EQ(player->get_attack_range(2200), std::make_pair(18.0, 20.0));
  EXPECT_FALSE(player->get_attack_range(2201));
  player->currentWeapon = nullptr;
  EXPECT_FALSE(player->start_attack(5000));
  EXPECT_FALSE(player->get_attack_range(5000));
}

TEST_F(PlayerTest, WebSlowdownUndoesExactlyWhatItDidAcrossAWeaponSwitch) {
  Weapon& shovel = player->weapons.front();
  Weapon& nunchucks = player->add_weapon(Weapon::create_nunchucks());
  player->apply_web_penalty(5000);
  EXPECT_EQ(player->webPenaltyEndTime, 20000u);
  EXPECT_DOUBLE_EQ(player->moveSpeed, 0.025);
  EXPECT_EQ(shovel.attackDuration, 400);

  player->switch_to_weapon(3);
  player->apply_web_penalty(8000);  // a second web only moves the end
  EXPECT_EQ(player->webPenaltyEndTime, 23000u);
  EXPECT_DOUBLE_EQ(player->moveSpeed, 0.025);
  EXPECT_EQ(nunchucks.attackDuration, 100);

  player->update(22999);
  EXPECT_TRUE(player->webPenaltyEndTime);
  player->update(23000);
  EXPECT_FALSE(player->webPenaltyEndTime);
  EXPECT_EQ(player->moveSpeed, 0.05);
  EXPECT_EQ(shovel.attackDuration, 200);
  EXPECT_EQ(nunchucks.attackDuration, 100);

  player->apply_web_penalty(30000);  // ended early by a level load
  player->end_web_penalty();
  player->end_web_penalty();
  EXPECT_EQ(player->moveSpeed, 0.05);
  EXPECT_EQ(nunchucks.attackDuration, 100);
  EXPECT_FALSE(player->webPenaltyEndTime);
}

TEST_F(PlayerTest, WebEndTimeSetByHandRestoresTheHalvedSpeed) {
  player->moveSpeed = 0.025;
  player->webPenaltyEndTime = 20000;
  player->update(19999);
  EXPECT_EQ(player->moveSpeed, 0.025);
  player->update(20000);
  EXPECT_EQ(player->moveSpeed, 0.05);
  EXPECT_FALSE(player->webPenaltyEndTime);
  EXPECT_EQ(player->currentWeapon->attackDuration, 200);
}
