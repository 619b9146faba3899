/*
 * Exercises mirk::Weapon from three sides: the timing of a swing, the built-in weapons, and
 * weapons made from JSON records. Times are passed in as plain numbers, so a test picks exact
 * boundary moments without a clock. Record tests start from one smallest usable record, change it,
 * and pass it to create_from_json, which yields either a weapon or a refusal with its reason. Two
 * tables separate faults that refuse the whole weapon from those that only drop a value and report
 * a line.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "src/weapon.hpp"

using mirk::Enemy;
using mirk::Weapon;
using nlohmann::json;

namespace {
// The weapon only remembers which enemies it hit; any distinct addresses stand in for them.
int enemyTokens[42];
// The index must stay within 0 to 41, the bounds of the token array, and the pointer may only be
// compared: no Enemy lives at that address, so reading through it would be undefined.
const Enemy* enemy(int i) { return reinterpret_cast<const Enemy*>(&enemyTokens[i]); }

// Holds just the five keys a record cannot do without. The refusal cases rely on this, since each
// spoils one key and expects that key alone to be named.
json minimal_record() {
  return {{"name", "bone_saw"}, {"damage", 5}, {"range", 2.5}, {"attack_sound", "saw_swing"}, {"hit_sound", "saw_hit"}};
}
}  // namespace

TEST(WeaponTest, CooldownAndAttackWindowBoundaries) {
  Weapon shovel = Weapon::create_rusty_shovel();
  ASSERT_TRUE(shovel.start_attack(1000));
  // The shovel's cooldown is 500: 1499 is 499 after the start and refused, while 1500 below is
  // exactly 500 after and accepted.
  EXPECT_FALSE(shovel.start_attack(1499));
  EXPECT_EQ(shovel.lastAttackTime, 1000u);  // a refused start changes nothing
  // The window includes both ends, 1000 and 1000 + 200, and a moment before the start lies outside
  // it.
  EXPECT_FALSE(shovel.is_attack_active(999));
  EXPECT_TRUE(shovel.is_attack_active(1000));
  EXPECT_TRUE(shovel.is_attack_active(1200));
  EXPECT_FALSE(shovel.is_attack_active(1201));
  EXPECT_TRUE(shovel.start_attack(1500));

  Weapon nunchucks = Weapon::create_nunchucks();
  ASSERT_TRUE(nunchucks.start_attack(1000));
  // Nunchucks have a shorter window of 100 and a cooldown of 250, so these limits belong to the
  // weapon and are not shared.
  EXPECT_TRUE(nunchucks.is_attack_active(1100));
  EXPECT_FALSE(nunchucks.is_attack_active(1101));
  EXPECT_FALSE(nunchucks.can_attack(1249));
  EXPECT_TRUE(nunchucks.can_attack(1250));
}

TEST(WeaponTest, EachEnemyIsHitOncePerAttack) {
  Weapon shovel = Weapon::create_rusty_shovel();
  shovel.start_attack(1000);
  EXPECT_TRUE(shovel.register_hit(enemy(0), 1050));
  EXPECT_FALSE(shovel.register_hit(enemy(0), 1100));
  EXPECT_TRUE(shovel.register_hit(enemy(1), 1100));
  // A crowd struck in any order is each remembered, past the room made for one swing.
  for (int i = 40; i >= 2; i -= 2) EXPECT_TRUE(shovel.register_hit(enemy(i), 1100));
  // The even tokens went in from high to low; the odd ones now go in between them from low to
  // high. With 0 and 1 from above, all 42 have been struck once in a mixed order.
  for (int i = 3; i <= 41; i += 2) EXPECT_TRUE(shovel.register_hit(enemy(i), 1100));
  // 1150 is still inside the window of 1000 to 1200, so each refusal comes from the remembered hit
  // and not from a closed window.
  for (int i = 0; i <= 41; ++i) EXPECT_FALSE(shovel.register_hit(enemy(i), 1150)) << i;
  shovel.start_attack(1500);
  // The late call comes first on purpose: 1701 is 201 after the start and refused, and the success
  // at 1700 then shows that a refused hit is not remembered.
  EXPECT_FALSE(shovel.register_hit(enemy(0), 1701));  // window closed
  EXPECT_TRUE(shovel.register_hit(enemy(0), 1700));   // a new attack may hit it again
}

TEST(WeaponTest, RangePairFollowsFacing) {
  Weapon nunchucks = Weapon::create_nunchucks();
  // The second argument is true when facing right. With a range of 4 from 20, facing left gives 16
  // to 20 and facing right 20 to 24; the lower bound comes first either way.
  EXPECT_EQ(nunchucks.get_attack_range(20, false), std::make_pair(16.0, 20.0));
  EXPECT_EQ(nunchucks.get_attack_range(20, true), std::make_pair(20.0, 24.0));
}

TEST(WeaponTest, BuiltInsCarryTheirFigures) {
  Weapon broom = Weapon::create_witch_broom();
  EXPECT_EQ(broom.originalName, "witch_broom");
  EXPECT_DOUBLE_EQ(broom.speedBonus, 1.17);
  EXPECT_DOUBLE_EQ(broom.jumpDurationBonus, 1.25);
  EXPECT_EQ(broom.attackSound, "player_broom_attack");
  EXPECT_FALSE(broom.displayName.has_value());
  // With no display name, the spoken name is made from the weapon's name with blanks for
  // underscores.
  EXPECT_EQ(broom.spoken_name(), "witch broom");
  Weapon nunchucks = Weapon::create_nunchucks();
  EXPECT_EQ(nunchucks.damage, 6);
  EXPECT_EQ(nunchucks.range, 4);
  EXPECT_EQ(nunchucks.hitSound, "player_nunchuck_hit");
}

TEST(WeaponTest, CustomRecordTakesDefaults) {
  auto saw = Weapon::create_from_json(minimal_record());
  // The reason is streamed only when the assertion fails, so it is not asked of a weapon that was
  // made.
  ASSERT_TRUE(saw) << saw.reason();
  EXPECT_EQ(saw->name, "bone_saw");
  EXPECT_EQ(saw->originalName, "bone_saw");
  EXPECT_EQ(saw->displayName, "bone_saw");  // as written, not read out with blanks
  EXPECT_EQ(saw->spoken_name(), "bone_saw");
  EXPECT_DOUBLE_EQ(saw->range, 2.5);
  EXPECT_EQ(saw->cooldown, 500);
  EXPECT_EQ(saw->attackDuration, 200);
  EXPECT_EQ(saw->speedBonus, 1.0);
  EXPECT_EQ(saw->jumpDurationBonus, 1.0);
  EXPECT_FALSE(saw->keyBinding);
  EXPECT_TRUE(saw->craftRequirements.empty());
  EXPECT_FALSE(saw->craftSound);
  EXPECT_EQ(saw->weaponType, "melee");
  EXPECT_FALSE(saw->ammoType);
  EXPECT_EQ(saw->ammoCost, 1);
  EXPECT_DOUBLE_EQ(saw->projectileSpeed, 0.2);
}

TEST(WeaponTest, CustomRecordReadsEveryKey) {
  json record = minimal_record();
  // Merges into the smallest record and leaves its five keys as they were. Each value differs from
  // the default checked in the test above, so a key that was not read would show.
  record.update({{"cooldown", 300},
                 {"attack_duration", 150},
                 {"speed_bonus", 1.1},
                 {"jump_bonus", 1.3},
                 {"key", 10},
                 {"display_name", "Bone Saw"},
                 {"requires", {{"shin_bone", 2}, {"guts", 1}}},
                 {"craft_sound", "saw_made"},
                 {"weapon_type", "projectile"},
                 {"ammo_type", "guts"},
                 {"ammo_cost", 2},
                 {"projectile_speed", 0.4}});
  auto saw = Weapon::create_from_json(record);
  ASSERT_TRUE(saw);
  EXPECT_EQ(saw->cooldown, 300);
  EXPECT_EQ(saw->attackDuration, 150);
  EXPECT_DOUBLE_EQ(saw->speedBonus, 1.1);
  EXPECT_DOUBLE_EQ(saw->jumpDurationBonus, 1.3);
  EXPECT_EQ(saw->keyBinding, 10);
  EXPECT_EQ(saw->spoken_name(), "Bone Saw");
  // The map sorts by item name, so the order of the record's entries does not matter.
  EXPECT_EQ(saw->craftRequirements, (std::map<std::string, int>{{"guts", 1}, {"shin_bone", 2}}));
  EXPECT_EQ(saw->craftSound, "saw_made");
  EXPECT_TRUE(saw->is_projectile());
  EXPECT_EQ(saw->ammoType, "guts");
  EXPECT_EQ(saw->ammoCost, 2);
  EXPECT_DOUBLE_EQ(saw->projectileSpeed, 0.4);
}

TEST(WeaponTest, WholeNumbersGivenWithAFractionAreRounded) {
  json record = minimal_record();
  // Rounding goes to the nearest whole number: 5.5 becomes 6, 1.4 becomes 1 and 1.6 becomes 2. An
  // ingredient rounded down to 0 stays in the map with a count of 0.
  record.update({{"key", 5.5}, {"ammo_cost", 1.4}, {"requires", {{"guts", 1.6}, {"bone", 0.2}}}});
  brannock::OrRefusal<Weapon> saw = Weapon::create_from_json(record);
  ASSERT_TRUE(saw);
  EXPECT_EQ(saw->keyBinding, 6);
  EXPECT_EQ(saw->ammoCost, 1);
  EXPECT_EQ(saw->craftRequirements, (std::map<std::string, int>{{"bone", 0}, {"guts", 2}}));
}

// Without a required value, or with something other than a number where a number belongs, there
// is no weapon to make.
TEST(WeaponTest, BadCustomRecordsAreRefusedWithTheWeaponAndKey) {
  struct Case {
    const char* key;
    json value;  // null removes the key
    std::string message;
  };
  // A value of the wrong kind for a number refuses the weapon even under an optional key such as
  // "cooldown" or "speed_bonus". A negative number does so for the required "damage", whereas an
  // optional number out of range is merely ignored, as the later table shows.
  const std::vector<Case> cases = {
      {"damage", nullptr, "Custom weapon \"bone_saw\": \"damage\" is missing"},
      {"range", nullptr, "Custom weapon \"bone_saw\": \"range\" is missing"},
      {"attack_sound", nullptr, "Custom weapon \"bone_saw\": \"attack_sound\" is missing"},
      {"hit_sound", nullptr, "Custom weapon \"bone_saw\": \"hit_sound\" is missing"},
      {"name", nullptr, "Custom weapon record without \"name\""},
      {"name", "", "Custom weapon record: \"name\" must be a text that is not empty"},
      {"damage", "lots", "Custom weapon \"bone_saw\": \"damage\" must be a number, not \"lots\""},
      {"damage", -1, "Custom weapon \"bone_saw\": \"damage\" must be a number from 0 to 1000000"},
      {"range", true, "Custom weapon \"bone_saw\": \"range\" must be a number, not true"},
      {"hit_sound", 7, "Custom weapon \"bone_saw\": \"hit_sound\" must be text, not 7"},
      {"cooldown", "fast", "Custom weapon \"bone_saw\": \"cooldown\" must be a number, not \"fast\""},
      {"key", "four", "Custom weapon \"bone_saw\": \"key\" must be a number, not \"four\""},
      {"speed_bonus", json::array(), "Custom weapon \"bone_saw\": \"speed_bonus\" must be a number, not []"},
      {"requires",
       {{"guts", "two"}},
       "Custom weapon \"bone_saw\": \"requires\" needs a number for \"guts\", not \"two\""},
      {"ammo_cost", "one", "Custom weapon \"bone_saw\": \"ammo_cost\" must be a number, not \"one\""},
  };
  for (const Case& c : cases) {
    // A fresh record for each case keeps one fault from hiding the next.
    json record = minimal_record();
    if (c.value.is_null()) {
      record.erase(c.key);
    } else {
      record[c.key] = c.value;
    }
    auto made = Weapon::create_from_json(record);
    ASSERT_FALSE(made) << c.key;
    EXPECT_EQ(made.reason(), c.message);
  }
  // An array has no name to look up, so this message cannot say which weapon it concerns.
  auto made = Weapon::create_from_json(json::array({1, 2}));
  ASSERT_FALSE(made);
  EXPECT_EQ(made.reason(), "Custom weapon record is not a JSON object");
}

namespace {
// Every field a custom record sets beyond the five it needs.
auto optional_fields(const Weapon& w) {
  // The tuple holds copies, so it does not depend on the weapon it was taken from, and one
  // comparison covers all twelve fields.
  return std::tuple(w.cooldown, w.attackDuration, w.speedBonus, w.jumpDurationBonus, w.keyBinding, w.displayName,
                    w.craftRequirements, w.craftSound, w.weaponType, w.ammoType, w.ammoCost, w.projectileSpeed);
}
}  // namespace

// An optional value the weapon cannot use is one line naming the weapon and the key, and the
// weapon is made as if the key were not there; any type but "projectile" is a melee weapon.
TEST(WeaponTest, OddOptionalValuesTakeTheirDefaultsWithOneLine) {
  struct Case {
    json odd;
    json asIfWritten;  // what the weapon is made as
    std::string line;  // empty: none
  };
  const std::string saw = "Custom weapon \"bone_saw\": ";
  // Only the faulty part is dropped: a "requires" with guts at -3 and shin_bone at 2 keeps the
  // shin_bone, and an empty "ammo_type" leaves the weapon a projectile one without ammo. An
  // unknown "weapon_type" text falls back to melee with no line, while a number there is reported.
  const std::vector<Case> cases = {
      {{{"cooldown", -1}}, json::object(), saw + "\"cooldown\" must be a number from 0 to 86400000; ignored"},
      {{{"attack_duration", 1e9}},
       json::object(),
       saw + "\"attack_duration\" must be a number from 0 to 86400000; ignored"},
      {{{"speed_bonus", 0}}, json::object(), saw + "\"speed_bonus\" must be a number from 0.01 to 100; ignored"},
      {{{"jump_bonus", -2}}, json::object(), saw + "\"jump_bonus\" must be a number from 0.01 to 100; ignored"},
      {{{"key", 3}}, json::object(), saw + "\"key\" must be a whole number from 4 to 10; ignored"},
      {{{"key", 10.6}}, json::object(), saw + "\"key\" must be a whole number from 4 to 10; ignored"},
      {{{"display_name", 7}}, json::object(), saw + "\"display_name\" must be text, not 7; ignored"},
      {{{"craft_sound", false}}, json::object(), saw + "\"craft_sound\" must be text, not false; ignored"},
      {{{"weapon_type", "ranged"}}, json::object(), ""},
      {{{"weapon_type", "Projectile"}}, json::object(), ""},
      {{{"weapon_type", 2}}, json::object(), saw + "\"weapon_type\" must be text, not 2; ignored"},
      {{{"requires", json::array()}},
       json::object(),
       saw + "\"requires\" must be a map from item name to count; ignored"},
      {{{"requires", {{"guts", -3}, {"shin_bone", 2}}}},
       {{"requires", {{"shin_bone", 2}}}},
       saw + "\"requires\" needs a whole number from 0 to 1000000 for \"guts\"; ignored"},
      {{{"weapon_type", "projectile"}, {"ammo_type", ""}},
       {{"weapon_type", "projectile"}},
       saw + "\"ammo_type\" must name an item; ignored"},
      {{{"ammo_cost", -2}}, json::object(), saw + "\"ammo_cost\" must be a whole number from 0 to 1000000; ignored"},
      {{{"projectile_speed", 0}},
       json::object(),
       saw + "\"projectile_speed\" must be a number from 0.001 to 100; ignored"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.odd.dump());
    json record = minimal_record();
    record.update(c.odd);
    std::vector<std::string> lines;
    // The callback collects what is reported during the call; the list is new for each case, so
    // lines from an earlier case cannot count.
    brannock::OrRefusal<Weapon> made =
        Weapon::create_from_json(record, [&](const std::string& line) { lines.push_back(line); });
    ASSERT_TRUE(made) << made.reason();
    // The expected weapon goes through the same reader, so this compares against a record without
    // the odd value and does not repeat the default figures, which CustomRecordTakesDefaults pins
    // down.
    json intended = minimal_record();
    intended.update(c.asIfWritten);
    EXPECT_EQ(optional_fields(*made), optional_fields(*Weapon::create_from_json(intended)));
    // Comparing the whole list also catches a second or repeated line, and any line where none is
    // due.
    EXPECT_EQ(lines, c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line});
  }
}

TEST(WeaponTest, OverrideEntryRenamesButKeepsTheOriginalName) {
  Weapon broom = Weapon::create_witch_broom();
  // Entries are taken one by one: the number under "attack_sound" is passed over without stopping
  // the name and hit sound from being replaced.
  broom.apply_override({{"name", "sleigh_whip"}, {"hit_sound", "whip_crack"}, {"attack_sound", 12}});
  EXPECT_EQ(broom.name, "sleigh_whip");
  EXPECT_EQ(broom.hitSound, "whip_crack");
  EXPECT_EQ(broom.attackSound, "player_broom_attack");  // not a text: left alone
  EXPECT_EQ(broom.originalName, "witch_broom");
}
