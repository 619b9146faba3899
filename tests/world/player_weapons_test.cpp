/*
 * Checks how the player finds, wields and fires weapons, pays for attacks with ammunition, and
 * recovers from a web's slowdown. The shovel is in hand from the start; other weapons come in
 * through add_weapon and are wielded by key or by equip_weapon before start_attack is tried.
 * Ammunition, cooldown and slowdown carry over from one call to the next, so the order of steps
 * and their rising ticks matter within a test.
 */
#include "player_fixture.hpp"
#include "support/player_state.hpp"

using mirk::Weapon;
using nlohmann::json;

namespace {
// Lays extra over a basic record; a field present in both takes its value from extra. The result
// is dereferenced at once, so extra must leave a record that create_from_json accepts.
Weapon custom(json extra) {
  json record = {{"name", "bone_saw"}, {"damage", 5}, {"range", 2}, {"attack_sound", "saw_swing"}, {"hit_sound", "saw_hit"}};
  record.update(extra);
  return *Weapon::create_from_json(record);
}
}  // namespace

TEST_F(PlayerTest, SwitchingByKeyFindsWeaponsThroughRenames) {
  EXPECT_FALSE(player->switch_to_weapon(2));
  EXPECT_EQ(spoken().last(), "Nothing here");
  EXPECT_EQ(player->get_current_weapon()->originalName, "rusty_shovel");

  // The override is in place before the broom is added, so add_weapon returns it already renamed.
  // Key 2 must still find it under the new name.
  player->set_weapon_overrides({{"witch_broom", {{"name", "sleigh_whip"}}}});
  Weapon& broom = player->add_weapon(Weapon::create_witch_broom());
  EXPECT_EQ(broom.name, "sleigh_whip");
  EXPECT_EQ(broom.originalName, "witch_broom");
  EXPECT_EQ(player->get_current_weapon()->originalName, "rusty_shovel");  // a second weapon is not wielded by itself
  EXPECT_TRUE(player->switch_to_weapon(2));
  EXPECT_EQ(player->get_current_weapon(), &broom);
  EXPECT_EQ(spoken().last(), "sleigh whip");

  player->add_weapon(custom({{"key", 10}}));
  player->add_weapon(custom({{"name", "ice_pick"}, {"key", 4}, {"display_name", "Ice pick"}}));
  EXPECT_TRUE(player->switch_to_weapon(10));
  EXPECT_EQ(player->get_current_weapon()->originalName, "bone_saw");
  EXPECT_EQ(spoken().last(), "bone_saw");  // the name exactly as the level wrote it
  EXPECT_TRUE(player->switch_to_weapon(4));
  EXPECT_EQ(spoken().last(), "Ice pick");
  clock().advance(300);
  EXPECT_FALSE(player->switch_to_weapon(5));
  EXPECT_EQ(spoken().last(), "Nothing here");

  size_t said = spoken().messages.size();
  // Weapon keys run from 1 to 10. An empty key in that range, such as 5, is answered aloud, while
  // 0 and 11 are refused without a word.
  EXPECT_FALSE(player->switch_to_weapon(0));
  EXPECT_FALSE(player->switch_to_weapon(11));
  EXPECT_EQ(spoken().messages.size(), said);
  EXPECT_EQ(player->get_current_weapon()->originalName, "ice_pick");
}

TEST_F(PlayerTest, EquipTakesOnlyAWeaponThePlayerHolds) {
  Weapon stranger = Weapon::create_nunchucks();
  player->equip_weapon(stranger);
  EXPECT_EQ(player->get_current_weapon(), &player->get_weapons().front());
}

TEST_F(PlayerTest, CustomWeaponRecordsAndTheCraftedSet) {
  player->set_custom_weapons(json::array({{{"name", "bone_saw"}}}));
  ASSERT_TRUE(player->get_custom_weapons());
  EXPECT_EQ(player->get_custom_weapons()->size(), 1u);
  ASSERT_TRUE(player->get_crafted_custom_weapons());
  player->add_crafted_weapon(custom({{"name", "bone_saw"}}));
  // An empty array still counts as a set of records, so the getter returns an empty list rather
  // than none.
  player->set_custom_weapons(json::array());
  EXPECT_TRUE(player->get_custom_weapons()->empty());
  EXPECT_EQ(player->get_crafted_custom_weapons()->count("bone_saw"), 1u);  // what was made stays made
}

TEST_F(PlayerTest, AmmunitionIsCountedAndTakenPerType) {
  player->add_shin_bone(2);
  player->set_coins(3);
  player->set_save_bone_dust(500);
  player->set_jack_o_lanterns(1);
  for (const char* item : {"guts", "bone_dust", "guts", "hand_of_glory", "guts"}) player->collect_item(item);

  EXPECT_TRUE(player->has_ammo("shin_bone", 2));
  EXPECT_FALSE(player->has_ammo("shin_bone", 3));
  // Bone dust ammunition is the 3 coins alone: the bone_dust among the collected items does not
  // make it 4. Guts and hand_of_glory, in contrast, are counted from those items.
  EXPECT_FALSE(player->has_ammo("bone_dust", 4));  // the save bone dust is no ammunition
  EXPECT_TRUE(player->has_ammo("guts", 3));
  EXPECT_TRUE(player->has_ammo("hand_of_glory", 1));
  EXPECT_FALSE(player->has_ammo("cauldron", 1));

  player->consume_ammo("shin_bone", 3);
  player->consume_ammo("bone_dust", 2);
  player->consume_ammo("jack_o_lantern", 5);
  // Guts are removed from the front of the list, so of three the last one collected stays and the
  // other items keep their order. The demands above that exceed the stock, 3 of 2 shin bones and 5
  // of 1 lantern, stop at zero.
  player->consume_ammo("guts", 2);
  EXPECT_EQ(player->get_shin_bones(), 0);
  EXPECT_EQ(player->get_coins(), 1);
  EXPECT_EQ(player->get_save_bone_dust(), 500);
  EXPECT_EQ(player->get_jack_o_lanterns(), 0);
  EXPECT_EQ(player->get_collected_items(), (std::vector<std::string>{"bone_dust", "hand_of_glory", "guts"}));
  player->consume_ammo("guts", 2);  // only one left: that one goes
  EXPECT_EQ(player->get_collected_items(), (std::vector<std::string>{"bone_dust", "hand_of_glory"}));
}

TEST_F(PlayerTest, AmmunitionNamesFollowAThemedPack) {
  EXPECT_EQ(player->get_ammo_display_name("shin_bone"), "shin bone");
  player->set_weapon_overrides({{"nunchucks", {{"name", "tinsel_whip"}}}});
  EXPECT_EQ(player->get_ammo_display_name("shin_bone"), "shin bone");  // overrides, but no theme
  // Shin bones and guts take themed names from words inside the overrides, while bone dust and the
  // hand of glory keep theirs even in this pack.
  player->set_weapon_overrides({{"nunchucks", {{"name", "candy_cane_chucks"}, {"hit_sound", "reindeer_guts_splat"}}}});
  EXPECT_EQ(player->get_ammo_display_name("shin_bone"), "candy cane");
  EXPECT_EQ(player->get_ammo_display_name("guts"), "reindeer guts");
  EXPECT_EQ(player->get_ammo_display_name("bone_dust"), "bone dust");
  EXPECT_EQ(player->get_ammo_display_name("hand_of_glory"), "hand of glory");
}

TEST_F(PlayerTest, ProjectileAttacksNeedAmmunitionBeforeTheCooldown) {
  Weapon& sling = player->add_weapon(custom({{"name", "bone_sling"}, {"weapon_type", "projectile"}, {"ammo_type", "shin_bone"}, {"ammo_cost", 2}}));
  player->equip_weapon(sling);
  // Set after the sling is equipped and changing just its hit sound, this is still enough to
  // rename the shin bones in the refusal below.
  player->set_weapon_overrides({{"bone_sling", {{"hit_sound", "candy_cane_crunch"}}}});
  player->add_shin_bone();
  EXPECT_FALSE(player->start_attack(2000));
  EXPECT_EQ(spoken().last(), "Not enough candy cane");

  player->add_shin_bone(4);  // 5 in all
  ASSERT_TRUE(player->start_attack(2000));
  EXPECT_TRUE(player->is_projectile_attack());
  EXPECT_EQ(player->get_shin_bones(), 3);
  EXPECT_FALSE(player->start_attack(2100));  // cooling down: nothing used up
  EXPECT_EQ(player->get_shin_bones(), 3);

  player->consume_ammo("shin_bone", 3);  // none left
  size_t said = spoken().messages.size();
  clock().advance(300);
  EXPECT_FALSE(player->start_attack(2200));  // still cooling down, but the missing ammunition is said
  EXPECT_EQ(spoken().messages.size(), said + 1);

  player->switch_to_weapon(1);
  ASSERT_TRUE(player->start_attack(3000));
  EXPECT_FALSE(player->is_projectile_attack());
}

TEST_F(PlayerTest, ProjectileWithoutAmmunitionTypeFiresOnlyWhenFree) {
  player->equip_weapon(player->add_weapon(custom({{"weapon_type", "projectile"}})));
  player->add_shin_bone(10);
  player->collect_item("guts");
  EXPECT_FALSE(player->start_attack(2000));
  EXPECT_EQ(spoken().last(), "Not enough ammunition");
  // Shin bones and guts in stock cannot pay for a weapon that names no type, so only a cost of 0
  // lets it fire. The same tick works again because a refused attack starts no cooldown.
  player->get_current_weapon()->ammoCost = 0;
  EXPECT_TRUE(player->start_attack(2000));
  EXPECT_EQ(player->get_shin_bones(), 10);
  EXPECT_EQ(player->get_collected_items().size(), 1u);
}

TEST_F(PlayerTest, AttackRangeOnlyWhileTheWindowIsOpen) {
  player->move_to(20);
  PlayerTestAccess::set_facing_right(*player, false);
  EXPECT_FALSE(player->get_attack_range(2000));
  ASSERT_TRUE(player->start_attack(2000));
  // Facing left, a range of 2 reaches from 18 to 20, lower end first. The shovel's window of 200
  // ms includes its last tick, 2200.
  EXPECT_EQ(player->get_attack_range(2200), std::make_pair(18.0, 20.0));
  EXPECT_FALSE(player->get_attack_range(2201));
  PlayerTestAccess::unequip(*player);
  EXPECT_FALSE(player->start_attack(5000));
  EXPECT_FALSE(player->get_attack_range(5000));
}

TEST_F(PlayerTest, WebSlowdownUndoesExactlyWhatItDidAcrossAWeaponSwitch) {
  // This reference is read again after add_weapon, so adding a weapon must not move those already
  // held.
  const Weapon& shovel = player->get_weapons().front();
  Weapon& nunchucks = player->add_weapon(Weapon::create_nunchucks());
  player->apply_web_penalty(5000);
  EXPECT_EQ(player->get_web_penalty_end(), 20000u);
  EXPECT_DOUBLE_EQ(player->get_move_speed(), 0.025);
  EXPECT_EQ(shovel.attackDuration, 400);

  player->switch_to_weapon(3);
  // Nothing is slowed twice: speed stays at 0.025 instead of 0.0125, and the nunchucks now in hand
  // keep 100. The new end is 8000 plus 15000.
  player->apply_web_penalty(8000);  // a second web only moves the end
  EXPECT_EQ(player->get_web_penalty_end(), 23000u);
  EXPECT_DOUBLE_EQ(player->get_move_speed(), 0.025);
  EXPECT_EQ(nunchucks.attackDuration, 100);

  player->update(22999);
  EXPECT_TRUE(player->get_web_penalty_end());
  // The end tick itself lifts the slowdown. The shovel returns from 400 to 200 although it is no
  // longer wielded, and the nunchucks, never slowed, are not halved to 50.
  player->update(23000);
  EXPECT_FALSE(player->get_web_penalty_end());
  EXPECT_EQ(player->get_move_speed(), 0.05);
  EXPECT_EQ(shovel.attackDuration, 200);
  EXPECT_EQ(nunchucks.attackDuration, 100);

  player->apply_web_penalty(30000);  // ended early by a level load
  player->end_web_penalty();
  // A second end finds no penalty and must change nothing, or the speed would double to 0.1.
  player->end_web_penalty();
  EXPECT_EQ(player->get_move_speed(), 0.05);
  EXPECT_EQ(nunchucks.attackDuration, 100);
  EXPECT_FALSE(player->get_web_penalty_end());
}

TEST_F(PlayerTest, WebEndTimeSetByHandRestoresTheHalvedSpeed) {
  // Here an end time and a halved speed exist without apply_web_penalty having slowed a weapon.
  // The speed is doubled back at 20000, and the shovel must stay at 200, not drop to 100.
  PlayerTestAccess::set_web_end_by_hand(*player, 20000, 0.025);
  player->update(19999);
  EXPECT_EQ(player->get_move_speed(), 0.025);
  player->update(20000);
  EXPECT_EQ(player->get_move_speed(), 0.05);
  EXPECT_FALSE(player->get_web_penalty_end());
  EXPECT_EQ(player->get_current_weapon()->attackDuration, 200);
}
