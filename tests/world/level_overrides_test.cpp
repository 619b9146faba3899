// A pack's theming: renamed and re-sounded weapons, custom weapons given at level start, and
// objects that play other clips and speak other messages.
#include <fstream>

#include <gtest/gtest.h>

#include "content/generated_sounds.hpp"
#include "level_fixture.hpp"
#include "src/catapult.hpp"
#include "src/grasping_hands.hpp"
#include "src/pack_sound_system.hpp"
#include "src/skull_storm.hpp"
#include "support/player_state.hpp"

using nlohmann::json;

namespace {

// Fixture for levels whose record carries overrides. A test builds a level, then reads back what
// each object ended up with through object, object_as and clip. Overrides are mostly checked
// against the bank, so the clips a test wants accepted must be in it before build is called.
class OverridesTest : public LevelTest {
 protected:
  // googletest calls only this override, so the base set-up has to be called by hand, and first,
  // before more clips are added to the bank.
  void SetUp() override {
    LevelTest::SetUp();
    // The gaps in this list matter as much as the keys. There is icicle1 and icicle2 but no
    // icicle3, and hail has no number, which is what the test of numbered clips rests on. Adding
    // icicle3 or a bare icicle here would change its result.
    for (const char* key : {"catapult_launch", "pumpkin_low", "pumpkin_high", "grasping_hands", "grasping_hands_start",
                            "grasping_hands_end", "skull_storm", "skull_lands", "falling_skull1", "falling_skull2",
                            "falling_skull3", "icicle1", "icicle2", "hail", "player_shovel_attack"}) {
      bank.set(key, test_clip(0.05));
    }
  }

  // The level's objects after the end-of-level object, in file order.
  mirk::Object& object(size_t n) { return *level->objects()[n + 1]; }
  // This member hides mirk::object_as inside the fixture, so the call below must be qualified. It
  // takes a position in the record instead of a pointer.
  template <typename T>
  T& object_as(size_t n) {
    T* typed = mirk::object_as<T>(&object(n));
    // Throwing makes the test fail here with a reason, where a null pointer would crash the whole
    // test program at its first use.
    if (!typed) throw std::logic_error("object of another kind");
    return *typed;
  }
  // The key must be one the bank holds, because the result of find is dereferenced unchecked.
  // Tests compare the clips themselves, so two keys count as equal when they lead to the same
  // clip.
  const brannock::ClipPtr& clip(const std::string& key) { return *bank.find(key); }
};

// Puts the object on the ground at x. The fields are taken by value, so a json shared by several
// objects is not changed, and an x or y already in them is overwritten.
json at(double x, json fields) {
  fields["x"] = x;
  fields["y"] = 0;
  return fields;
}

}  // namespace

// The override map is keyed by the weapon's original name. A rename changes the name that is
// spoken, while originalName stays rusty_shovel, and the grave below is still dug up with the
// renamed weapon.
TEST_F(OverridesTest, RenamedShovelIsAnnouncedByItsNewNameAndStillDigs) {
  build(record({at(5, {{"type", "grave"}, {"item", "jack_o_lantern"}})},
               {{"weapon_sound_overrides", {{"rusty_shovel", {{"name", "snow_shovel"}, {"attack_sound", "gem"}}}}}}));
  mirk::Weapon& shovel = *player->get_current_weapon();
  EXPECT_EQ(shovel.originalName, "rusty_shovel");
  EXPECT_EQ(shovel.attackSound, "gem");
  EXPECT_EQ(shovel.hitSound, "player_shovel_hit");  // a key the entry lacks stays as it was

  // Weapons are chosen by a number that starts at 1, so 1 is the shovel, the first entry of
  // get_weapons. The underscore of snow_shovel is spoken as a space.
  EXPECT_TRUE(player->switch_to_weapon(1));
  EXPECT_EQ(spoken().messages.back().text, "snow shovel");

  // Digging needs the player to stand at the grave, duck and not be running. Without the duck the
  // player would fall in and the item would not be collected.
  player->move_to(5);
  player->duck();
  frame();
  EXPECT_EQ(started("get_jack_o_lantern"), 1);
  EXPECT_EQ(player->get_jack_o_lanterns(), 1);
  EXPECT_FALSE(object(0).isActive);
}

TEST_F(OverridesTest, CustomWeaponWithoutRequirementsIsGivenOnceThemedByTheOverrideMap) {
  bank.set("anvil", test_clip(0.05));
  // The axe has no "requires" and is given as the level is built. The bow asks for one shin bone,
  // so it only joins the list of custom weapons.
  json axe = {{"name", "axe"}, {"damage", 4}, {"range", 2}, {"attack_sound", "a"}, {"hit_sound", "h"},
              {"craft_sound", "anvil"}};
  json bow = {{"name", "bow"}, {"damage", 1}, {"range", 6}, {"attack_sound", "a"}, {"hit_sound", "h"},
              {"requires", {{"shin_bone", 1}}}};
  // The entry is found by the weapon's own name, axe. It holds two usable values and one of the
  // wrong type, to show that the bad one does not spoil the others.
  json r = record(json::array(),
                  {{"weapon_sound_overrides", {{"axe", {{"name", "Big Axe"}, {"attack_sound", "whoosh"}, {"hit_sound", 5}}}}},
                   {"custom_weapons", {axe, bow}}});
  // The score for a given weapon is paid during build, so the reset has to come before it.
  player->get_scoreboard().reset_score();
  build(r);

  ASSERT_EQ(player->get_weapons().size(), 2u);
  const mirk::Weapon& made = player->get_weapons()[1];
  EXPECT_EQ(made.originalName, "axe");
  EXPECT_EQ(made.displayName, "Big Axe");
  EXPECT_EQ(made.attackSound, "whoosh");
  EXPECT_EQ(made.hitSound, "h");  // a number is no sound key
  // The new name is also written into the player's list of custom weapons as display_name. The bow
  // has no entry in the override map and so gets no such key.
  EXPECT_EQ((*player->get_custom_weapons())[0]["display_name"], "Big Axe");
  EXPECT_FALSE((*player->get_custom_weapons())[1].contains("display_name"));
  EXPECT_EQ(player->get_current_weapon()->originalName, "rusty_shovel");  // given, not wielded
  // The reward is 1000 for each point of damage and 500 for each unit of range: 4 and 2 give 4000
  // + 1000 = 5000.
  EXPECT_EQ(player->get_scoreboard().get_score(), 4 * 1000 + 2 * 500);
  // A weapon with a craft_sound plays that clip when it is given, in place of get_weapon.
  EXPECT_EQ(started("anvil"), 1);
  EXPECT_EQ(started("get_weapon"), 0);
  EXPECT_EQ(player->get_stats().get_total_stat("Items collected"), 1);

  // The player is kept between builds, so the second build finds the axe already owned. It adds no
  // second copy, pays no second 5000, plays nothing and counts no item.
  build(r);  // the same level after a lost life
  EXPECT_EQ(player->get_weapons().size(), 2u);
  EXPECT_EQ(player->get_scoreboard().get_score(), 5000);
  EXPECT_EQ(started("anvil"), 0);
  EXPECT_EQ(player->get_stats().get_total_stat("Items collected"), 1);
}

// "base" takes a clip of the bank on every kind but grasping hands, whose stem it sets unchecked.
TEST_F(OverridesTest, BaseReplacesTheSoundOnlyWithAClipOfTheBank) {
  build(record({at(2, {{"sound", "bone_dust"}, {"collectible", true}, {"sound_overrides", {{"base", "gem"}}}}),
                at(10, {{"sound", "rock"}, {"sound_overrides", {{"base", "no_such_clip"}}}}),
                at(15, {{"sound", "rock"}, {"sound_overrides", {{"base", 5}}}}),
                at(20, {{"type", "grave"}, {"sound_overrides", {{"base", "rock"}}}}),
                at(25, {{"type", "coffin"}, {"sound_overrides", {{"base", "no_such_clip"}}}}),
                at(30, {{"type", "catapult"}, {"sound_overrides", {{"base", "rock"}}}}),
                at(40, {{"type", "grasping_hands"}, {"sound_overrides", {{"base", "no_such_clip"}}}})}));
  // The number is the object's position in the record above. An accepted base changes soundName,
  // while originalSoundName goes on telling what the object is.
  struct Case {
    size_t n;
    std::string soundName, originalSoundName;
  };
  // Object 0 takes gem, object 1 names a clip the bank lacks and object 2 gives a number, so both
  // rocks stay rocks. Graves and catapults accept a known clip in the same way, and the coffin
  // turns down an unknown one.
  for (const Case& c : {Case{0, "gem", "bone_dust"}, Case{1, "rock", "rock"}, Case{2, "rock", "rock"},
                        Case{3, "rock", "grave"}, Case{4, "coffin", "coffin"}, Case{5, "rock", "catapult"},
                        Case{6, "", ""}}) {
    EXPECT_EQ(object(c.n).soundName, c.soundName) << c.n;
    EXPECT_EQ(object(c.n).originalSoundName, c.originalSoundName) << c.n;
  }
  EXPECT_EQ(object_as<mirk::GraspingHands>(6).soundPrefix, "no_such_clip");

  // Re-sounded bone dust is still bone dust.
  player->move_to(2);
  // Something on the ground is collected by jumping at its place. The pick-up clip is "get_" with
  // the new sound, here get_gem, but the coin is counted by the original one, bone_dust.
  PlayerTestAccess::set_jumping(*player, true);
  frame();
  EXPECT_EQ(started("get_gem"), 1);
  EXPECT_EQ(player->get_coins(), 1);
}

TEST_F(OverridesTest, CatapultKeepsOnlyThePumpkinClipsTheBankHolds) {
  build(record({at(10, {{"type", "catapult"},
                        {"sound_overrides",
                         {{"launch", "no_such_clip"},
                          {"pumpkin_low", "no_such_clip"},
                          {"pumpkin_high", "rock"},
                          {"pumpkin_splat", "gem"},
                          {"activate_message", "A snow cannon swings toward you!"},
                          {"deactivate_message", 3}}}}),
                at(50, {{"type", "catapult"}, {"sound_overrides", {{"launch", "gem"}}}})}));
  // The overrides end up in different places: the launch clip and the messages in fields of their
  // own, the flying pumpkin's clips by name in soundOverrides, and the splat in the catapult's own
  // bank. A value that can't be used leaves the default standing.
  auto& cannon = object_as<mirk::Catapult>(0);
  EXPECT_EQ(cannon.launchSound, "catapult_launch");
  EXPECT_EQ(cannon.soundOverrides, json({{"pumpkin_high", "rock"}}));
  EXPECT_EQ(cannon.activateMessage, "A snow cannon swings toward you!");
  EXPECT_EQ(cannon.deactivateMessage, "Out of pumpkin catapult range.");
  // The second argument picks the low pumpkin when true and the high one when false. Each looks
  // for its key in the overrides handed to it: pumpkin_low was dropped and keeps its default,
  // pumpkin_high becomes rock.
  EXPECT_EQ(mirk::Pumpkin(10, true, 1, 10, cannon.soundOverrides).soundName, "pumpkin_low");
  EXPECT_EQ(mirk::Pumpkin(10, false, 1, 10, cannon.soundOverrides).soundName, "rock");
  // The splat is this catapult's alone.
  EXPECT_EQ(*cannon.sounds->find("pumpkin_splat"), clip("gem"));
  EXPECT_NE(*bank.find("pumpkin_splat"), clip("gem"));

  auto& other = object_as<mirk::Catapult>(1);
  // A launch override alone changes just this field. It needs no bank of the catapult's own, as
  // the last check shows.
  EXPECT_EQ(other.launchSound, "gem");
  EXPECT_EQ(other.soundOverrides, json::object());
  EXPECT_EQ(other.sounds.get(), &bank);  // nothing replaced: it plays from the level's bank
}

TEST_F(OverridesTest, ItemOverrideRenamesOnlyAnItemTheObjectHolds) {
  json renamed = {{"item", "candy_cane"}};
  // Of these five, the second and third hold a fixed item and take the new name. The others are a
  // random item, a grave without an item, and a grave whose spawn chance of 0 leaves it empty.
  build(record({at(10, {{"type", "coffin"}, {"item", "random"}, {"sound_overrides", renamed}}),
                at(20, {{"type", "coffin"}, {"item", "shin_bone"}, {"sound_overrides", renamed}}),
                at(30, {{"type", "grave"}, {"item", "shin_bone"}, {"sound_overrides", renamed}}),
                at(40, {{"type", "grave"}, {"sound_overrides", renamed}}),
                at(50, {{"type", "grave"}, {"item", "shin_bone"}, {"item_spawn_chance", 0},
                        {"sound_overrides", renamed}})}));
  EXPECT_FALSE(object_as<mirk::CoffinObject>(0).itemSoundOverride);
  EXPECT_EQ(object_as<mirk::CoffinObject>(1).itemSoundOverride, "candy_cane");
  EXPECT_EQ(object_as<mirk::GraveObject>(2).itemSoundOverride, "candy_cane");
  EXPECT_FALSE(object_as<mirk::GraveObject>(3).itemSoundOverride);
  EXPECT_FALSE(object_as<mirk::GraveObject>(4).itemSoundOverride);

  auto& coffin = object_as<mirk::CoffinObject>(1);
  // The override must reach the item that falls out: hitting the coffin drops something whose
  // itemType is already candy_cane, not shin_bone.
  ASSERT_TRUE(coffin.hit(player->get_x()));
  EXPECT_EQ(coffin.droppedItem->itemType, "candy_cane");
}

TEST_F(OverridesTest, WebSettingsFromItsOverrides) {
  build(record({at(5, {{"type", "spider_web"},
                       {"sound_overrides",
                        {{"slowdown", false},
                         {"spawn_enemy", "elf"},
                         {"hit_sound", "rock"},
                         {"enemy_stats", {{"health", "lots"}, {"damage", 3}}}}}}),
                at(20, {{"type", "spider_web"}, {"sound_overrides", {{"hit_sound", "no_such_clip"}}}}),
                at(30, {{"sound", "spiderweb"}, {"sound_overrides", {{"slowdown", "no"}}}}),
                at(40, {{"type", "spider_web"}})}));
  // The setting has three states: true, false and not set. EXPECT_EQ with true asks for a held
  // value, while EXPECT_FALSE passes here because nothing is held. Text such as "no" is not taken
  // as false and leaves the web slowing.
  EXPECT_EQ(object(1).slowdownOverride, true);  // overrides without the key still slow
  EXPECT_FALSE(object(1).hitSoundOverride);
  EXPECT_EQ(object(2).slowdownOverride, true);
  EXPECT_FALSE(object(3).slowdownOverride);  // no overrides at all: the defaults
  EXPECT_FALSE(object(3).spawnEnemyOverride);

  // {"slowdown": false}: pushed and an elf comes out, but the player keeps their pace.
  player->move_to(5);
  // A web pushes the player by 3, and one who stands right at its centre goes to the right, so 5
  // becomes 8. The speed and the missing penalty end show that only the slowdown was switched off.
  frame();
  EXPECT_DOUBLE_EQ(player->get_x(), 8);
  EXPECT_DOUBLE_EQ(player->get_move_speed(), 0.05);
  EXPECT_FALSE(player->get_web_penalty_end());
  EXPECT_EQ(started("rock"), 1);
  EXPECT_EQ(started("hit_spiderweb"), 0);
  ASSERT_EQ(level->enemies().size(), 1u);
  EXPECT_EQ(level->enemies()[0]->enemyType, "elf");
  EXPECT_EQ(level->enemies()[0]->damage, 3);
  EXPECT_EQ(object(0).enemyStatsOverride, json({{"damage", 3}}));  // the text value is left out
}

// A web's monster is made with the level from that web's own settings, and comes into play only
// when its web is met: webs met out of their order each let out their own. A zombie bites for the
// maximum health the player has when its web is met, raised by guts taken since the level began.
TEST_F(OverridesTest, EachWebLetsOutItsOwnMonsterWhenMet) {
  build(record({at(10, {{"type", "spider_web"}, {"sound_overrides", {{"spawn_enemy", "elf"}, {"enemy_stats", {{"damage", 3}}}}}}),
                at(30, {{"type", "spider_web"}}),
                at(50, {{"type", "spider_web"}, {"sound_overrides", {{"spawn_enemy", "zombie"}}}})}));
  EXPECT_TRUE(level->enemies().empty());
  // The guts are taken after the build on purpose. They raise the maximum health to 12, and the
  // zombie's damage below can only match if it is read when the web is met.
  player->add_guts();
  ASSERT_EQ(player->get_max_health(), 12);
  struct Met {
    double x;
    const char* type;
    // The webs are met in the order 30, 10, 50, not in that of the record. The default spider has
    // damage 8, the elf takes 3 from its web's enemy_stats, and the zombie takes the raised
    // maximum health.
    int damage;
  } met[] = {{30, "spider", 8}, {10, "elf", 3}, {50, "zombie", 12}};
  for (size_t i = 0; i < std::size(met); ++i) {
    player->move_to(met[i].x);
    frame();
    // Monsters join the list in the order their webs are met and stay there, so entry i belongs to
    // meeting i. Its patrol starts 5 to the left of its own web, for example at 25 for the web at
    // 30.
    ASSERT_EQ(level->enemies().size(), i + 1);
    const mirk::Enemy& monster = *level->enemies()[i];
    EXPECT_EQ(monster.enemyType, met[i].type);
    EXPECT_EQ(monster.damage, met[i].damage);
    EXPECT_EQ(monster.patrolStart, met[i].x - 5);
  }
}

TEST_F(OverridesTest, SkullStormsKeepTheirOwnClipReplacementsApart) {
  // Both storms replace the same key with different clips, so a bank shared between them would
  // show the second clip in the first storm. The unknown skull_storm clip is dropped without harm
  // to its neighbours.
  build(record({at(10, {{"type", "skull_storm"},
                        {"sound_overrides", {{"skull_lands", "gem"}, {"end_message", "The blizzard passes."}}}}),
                at(30, {{"type", "skull_storm"},
                        {"sound_overrides", {{"skull_lands", "rock"}, {"skull_storm", "no_such_clip"},
                                             {"hit_message", "An icicle strikes you!"}}}})}));
  auto& first = object_as<mirk::SkullStorm>(0);
  auto& second = object_as<mirk::SkullStorm>(1);
  EXPECT_EQ(*first.sounds->find("skull_lands"), clip("gem"));
  EXPECT_EQ(*second.sounds->find("skull_lands"), clip("rock"));
  EXPECT_EQ(*second.sounds->find("skull_storm"), clip("skull_storm"));
  EXPECT_NE(clip("skull_lands"), clip("gem"));  // the level's bank is never changed
  EXPECT_EQ(first.endMessage, "The blizzard passes.");
  EXPECT_EQ(first.hitMessage, "Hit by falling skull!");
  EXPECT_EQ(second.hitMessage, "An icicle strikes you!");
}

// The falling skulls are played by pattern, so the bank holds them numbered.
TEST_F(OverridesTest, NumberedClipsTakeTheSameNumberOfTheReplacement) {
  build(record({at(10, {{"type", "skull_storm"}, {"sound_overrides", {{"falling_skull", "icicle"}}}}),
                at(30, {{"type", "skull_storm"}, {"sound_overrides", {{"falling_skull", "hail"}}}}),
                at(50, {{"type", "skull_storm"}, {"sound_overrides", {{"falling_skull", "no_such_clip"}}}})}));
  // An override of falling_skull stands for all the numbered keys. Each looks first for the
  // replacement with its own number, then for the bare name, and otherwise keeps its clip. So
  // icicle covers 1 and 2, and hail covers all three.
  const auto& icicles = *object_as<mirk::SkullStorm>(0).sounds;
  EXPECT_EQ(*icicles.find("falling_skull1"), clip("icicle1"));
  EXPECT_EQ(*icicles.find("falling_skull2"), clip("icicle2"));
  EXPECT_EQ(*icicles.find("falling_skull3"), clip("falling_skull3"));  // no icicle3, no bare icicle
  const auto& hail = *object_as<mirk::SkullStorm>(1).sounds;
  for (const char* key : {"falling_skull1", "falling_skull2", "falling_skull3"}) EXPECT_EQ(*hail.find(key), clip("hail"));
  // When no key finds a replacement the storm gets no bank of its own and goes on using the
  // level's.
  EXPECT_EQ(object_as<mirk::SkullStorm>(2).sounds.get(), &bank);
}

// The storm finds its falling clips as the level is built, and must find them in its re-sounded
// bank, not in the one it was made with.
TEST_F(OverridesTest, ReplacedFallingClipsAreTheOnesThatFall) {
  build(record({{{"type", "skull_storm"}, {"x_range", {10, 20}}, {"y", 12}, {"sound_overrides", {{"falling_skull", "hail"}}}}}));
  // 15 lies inside the storm's range of 10 to 20. Whichever numbered skull the storm picks, its
  // key leads to hail, so the check does not depend on chance.
  player->move_to(15);
  frame();
  frame();
  EXPECT_EQ(started("hail"), 1);
  for (const char* key : {"falling_skull1", "falling_skull2", "falling_skull3"}) EXPECT_EQ(started(key), 0) << key;
}

// Bad values in a pack's overrides cost only themselves: the level builds and the rest applies.
TEST_F(OverridesTest, BadOverridesAreIgnoredKeyByKey) {
  // Each object mixes kinds of bad value: a whole table that is text, single keys of the wrong
  // type, and one good key, death_message, that must still apply. The axe entry is valid though
  // the player owns no axe, and it prints nothing.
  json r = record({at(10, {{"sound", "rock"}, {"sound_overrides", "loud"}}),
                   at(20, {{"type", "grasping_hands"},
                           {"sound_overrides", {{"warning_message", {"a"}}, {"death_message", "Down!"}, {"base", ""}}}}),
                   at(30, {{"type", "coffin"}, {"item", "guts"},
                           {"sound_overrides", {{"item", 5}, {"coffin_shatter", 7}, {"coffin", {1, 2}}}}}),
                   at(40, {{"type", "spider_web"}, {"sound_overrides", {{"enemy_stats", "strong"}, {"spawn_enemy", 2}}}})},
                  {{"weapon_sound_overrides",
                    {{"rusty_shovel", {{"name", 7}, {"attack_sound", "gem"}}}, {"witch_broom", 5}, {"axe", {{"name", "Big Axe"}}}}}});
  // The messages are printed while the level is built, so the capture has to start first. The text
  // is compared as a whole, which makes the order of the checks part of the test: weapons first,
  // then objects by position.
  testing::internal::CaptureStdout();
  build(r);
  // One printed line for each value left out, naming the object or weapon and the key.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Level 1: weapon override \"rusty_shovel\" \"name\" must be text, not 7; ignored\n"
            "Level 1: weapon override \"witch_broom\" must be a record, not 5; ignored\n"
            "Level 1, object at x 10: \"sound_overrides\" must be a record, not \"loud\"; ignored\n"
            "Level 1, object at x 20: sound override \"warning_message\" must be text, not [\"a\"]; ignored\n"
            "Level 1, object at x 20: sound override \"base\" must not be empty; ignored\n"
            "Level 1, object at x 30: sound override \"item\" must be text, not 5; ignored\n"
            "Level 1, object at x 30: sound override \"coffin\" must be text, not [1,2]; ignored\n"
            "Level 1, object at x 30: sound override \"coffin_shatter\" must be text, not 7; ignored\n"
            "Level 1, object at x 40: sound override \"spawn_enemy\" must be text, not 2; ignored\n"
            "Level 1, object at x 40: sound override \"enemy_stats\" must be a record, not \"strong\"; ignored\n");
  // The number given as name is dropped, yet attack_sound from the same entry is applied.
  EXPECT_EQ(player->get_current_weapon()->name, "rusty_shovel");
  EXPECT_EQ(player->get_current_weapon()->attackSound, "gem");
  EXPECT_FALSE(player->get_weapon_overrides().count("witch_broom"));
  EXPECT_EQ(object(0).soundName, "rock");
  auto& hands = object_as<mirk::GraspingHands>(1);
  EXPECT_EQ(hands.warningMessage, "The ground crumbles as the dead reach for you.");
  EXPECT_EQ(hands.deathMessage, "Down!");
  EXPECT_EQ(hands.soundPrefix, "grasping_hands");
  auto& coffin = object_as<mirk::CoffinObject>(2);
  EXPECT_FALSE(coffin.itemSoundOverride);
  // With none of its clip overrides usable, the coffin stays on the level's bank.
  EXPECT_EQ(coffin.sounds.get(), &bank);
  EXPECT_FALSE(object(3).enemyStatsOverride);
  EXPECT_FALSE(object(3).spawnEnemyOverride);

  // A weapon map that is no record at all changes nothing.
  build(record(json::array(), {{"weapon_sound_overrides", 5}}));
  // The gem comes from the build before this one: the player carries its weapon changes over, and
  // a map of the wrong type does not undo them.
  EXPECT_EQ(player->get_current_weapon()->attackSound, "gem");
}

// The themed pack shipped with the game, on its own generated clips laid over the general set.
TEST_F(OverridesTest, ThemedDefaultPackPlaysWithItsRenamesAndReplacedClips) {
  // The pack and the hero last for the whole test, while each level lives in a block of its own
  // and is gone before the next is built. Weapons, coins and renames therefore carry over from
  // level to level.
  mirk::PackSoundSystem pack(content::generated_bank(), std::filesystem::path(MIRK_RUN_DIR) / "sounds" / "yuletide_graves");
  auto packClip = [&pack](const std::string& key) {
    const brannock::ClipPtr* found = pack.find(key);
    if (!found) throw std::logic_error("the pack lacks " + key);
    return *found;
  };
  // Looks for the clip itself on the mixer's active channels. It tells whether the clip sounds at
  // this moment, not how often it was started.
  auto playing = [](const brannock::ClipPtr& clip) {
    auto& mixer = brannock::Mixer::get_instance();
    for (int i = 0; i < brannock::Mixer::channelCount; ++i) {
      if (mixer.state(i).active && mixer.state(i).clip == clip) return true;
    }
    return false;
  };
  // If the file can't be opened, json::parse throws on the empty stream and the test fails there.
  auto load = [](int n) {
    std::ifstream in(std::string(MIRK_SOURCE_DIR) + "/levels/yuletide_graves/" + std::to_string(n) + ".json");
    return json::parse(in);
  };
  mirk::Player hero(2, 0, pack);
  for (int i = 0; i < 100; ++i) script().press(brannock::key::Return);  // through the introductions
  // Returns the first object of the kind in the level's order. The reference is good only as long
  // as the level it came from.
  auto first = [](mirk::Level& lvl, mirk::ObjectKind kind) -> mirk::Object& {
    for (auto& obj : lvl.objects()) {
      if (obj->kind == kind) return *obj;
    }
    throw std::logic_error("no such object");
  };

  {
    mirk::Level one(load(1), pack, hero, "yuletide_graves");
    EXPECT_EQ(hero.get_weapons()[0].name, "snow_shovel");
    EXPECT_EQ(hero.get_weapons()[0].attackSound, "player_snow_shovel_attack");
    EXPECT_EQ((*hero.get_custom_weapons())[0]["display_name"], "frost flinger");
    EXPECT_TRUE(hero.switch_to_weapon(1));
    EXPECT_EQ(spoken().messages.back().text, "snow shovel");

    // Entry 0 is the end of the level, so 1 is the first object of the file. It is bone dust under
    // another sound: jumping at it plays get_sleigh_bell and still adds a coin.
    mirk::Object& bells = *one.objects()[1];
    EXPECT_EQ(bells.soundName, "sleigh_bell");
    hero.move_to(10);
    PlayerTestAccess::set_jumping(hero, true);
    one.handle_collisions();
    EXPECT_TRUE(playing(packClip("get_sleigh_bell")));
    EXPECT_EQ(hero.get_coins(), 1);
    // The jump was set by hand and would stay set, since the same hero is used in the checks and
    // levels that follow.
    PlayerTestAccess::set_jumping(hero, false);

    EXPECT_EQ(mirk::object_as<mirk::GraveObject>(&first(one, mirk::ObjectKind::Grave))->itemSoundOverride,
              "candy_cane");
    auto& present = *mirk::object_as<mirk::CoffinObject>(&first(one, mirk::ObjectKind::Coffin));
    EXPECT_EQ(present.soundName, "present");
    // Opening the present must play the replacement and must not play the clip it replaces, so
    // both are checked. What drops out already bears the pack's name for the item.
    ASSERT_TRUE(present.hit(52));
    EXPECT_TRUE(playing(packClip("present_unwrap")));
    EXPECT_FALSE(playing(packClip("coffin_shatter")));
    EXPECT_EQ(present.droppedItem->itemType, "reindeer_guts");
  }
  {
    mirk::Level two(load(2), pack, hero, "yuletide_graves");
    auto& cannon = *mirk::object_as<mirk::Catapult>(&first(two, mirk::ObjectKind::Catapult));
    EXPECT_EQ(cannon.soundName, "snow_cannon");
    EXPECT_EQ(cannon.launchSound, "snowball_launch");
    // The two flying clips stay as names, for each pumpkin to look up. The splat is checked apart
    // because it is replaced in the cannon's own bank.
    EXPECT_EQ(cannon.soundOverrides, json({{"pumpkin_low", "snowball_low"}, {"pumpkin_high", "snowball_high"}}));
    EXPECT_EQ(*cannon.sounds->find("pumpkin_splat"), packClip("snowball_splat"));
    EXPECT_EQ(cannon.activateMessage, "A snow cannon swings toward you!");

    auto& hands = *mirk::object_as<mirk::GraspingHands>(&first(two, mirk::ObjectKind::GraspingHands));
    EXPECT_EQ(hands.soundPrefix, "frost_hands");
    // The hands play clips built from the stem, so the pack has to supply the bare stem and its
    // _start and _end forms.
    for (const char* key : {"frost_hands", "frost_hands_start", "frost_hands_end"}) EXPECT_TRUE(hands.sounds->contains(key));
    EXPECT_EQ(hands.deathMessage, "The frozen dead pull you under the ice!");

    // Counted so that the checks in the loop can't pass merely because no web was found.
    int webs = 0;
    for (auto& obj : two.objects()) {
      // The webs now sound as tinsel, so only the original name still picks them out.
      if (obj->originalSoundName != "spiderweb") continue;
      ++webs;
      EXPECT_EQ(obj->soundName, obj->yPos == 0 ? "tinsel" : "tinsel_high");  // the tinsel hung at head height
      EXPECT_EQ(obj->hitSoundOverride, "hit_tinsel");
      EXPECT_EQ(obj->spawnEnemyOverride, "elf");
      // This has to be EXPECT_EQ with false. EXPECT_FALSE would also pass for a web whose slowdown
      // was never set, and such a web does slow the player.
      EXPECT_EQ(obj->slowdownOverride, false);
    }
    EXPECT_EQ(webs, 2);
  }
  {
    mirk::Level three(load(3), pack, hero, "yuletide_graves");
    auto& blizzard = *mirk::object_as<mirk::SkullStorm>(&first(three, mirk::ObjectKind::SkullStorm));
    const brannock::SoundBank& own = *blizzard.sounds;
    EXPECT_EQ(*own.find("skull_storm"), packClip("blizzard"));
    EXPECT_EQ(*own.find("skull_storm_ends"), packClip("blizzard_ends"));
    EXPECT_EQ(*own.find("skull_lands"), packClip("icicle_shatters"));
    // Every falling skull the storm can pick is an icicle.
    int falling = 0;
    for (const auto& [key, clip] : own.entries()) {
      if (key.rfind("falling_skull", 0) != 0) continue;
      ++falling;
      // "falling_skull" has 13 letters, so substr(13) leaves the number: falling_skull2 must hold
      // the clip of falling_icicle2. If the pack lacks that number, packClip throws and the test
      // fails.
      EXPECT_EQ(clip, packClip("falling_icicle" + key.substr(13))) << key;
    }
    EXPECT_GE(falling, 1);
    EXPECT_EQ(blizzard.endMessage, "The blizzard passes.");
    // The storm's replacements must not leak out: the pack still gives the general set's own clip
    // for skull_lands.
    EXPECT_EQ(*pack.find("skull_lands"), *content::generated_bank().find("skull_lands"));
  }
}
