#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include <unistd.h>

#include <gtest/gtest.h>

#include "level_fixture.hpp"
#include "support/test_files.hpp"
#include "src/catapult.hpp"
#include "src/grasping_hands.hpp"
#include "src/skull_storm.hpp"

using namespace mirk;
using nlohmann::json;

TEST_F(LevelTest, BuildsEveryKindInFileOrderAfterTheEnd) {
  json r = record({
      {{"type", "catapult"}, {"x_range", {10, 20}}, {"y", 0}, {"fireInterval", 3000}},
      {{"enemy_type", "spider"}, {"x_range", {30, 40}}, {"y", 0}},
      {{"type", "grave"}, {"x_range", {10, 20}}, {"y", 0}},
      {{"type", "coffin"}, {"x_range", {10, 20}}, {"y", 0}, {"enemy_type", "zombie"}},
      {{"type", "grasping_hands"}, {"x_range", {40, 50}}, {"y", 0}},
      {{"type", "skull_storm"}, {"x_range", {60, 70}}, {"y", 12}, {"maximum_skulls", 1}},
      {{"sound", "gem"}, {"x", 5}, {"y", 1}, {"collectible", true}},
      // Written backwards, a range still places one-point kinds at its first number.
      {{"type", "catapult"}, {"x_range", {25, 15}}, {"y", 0}},
      {{"type", "grave"}, {"x_range", {26, 16}}, {"y", 0}},
      {{"type", "coffin"}, {"x_range", {27, 17}}, {"y", 0}},
      {{"type", "grasping_hands"}, {"x_range", {50, 40}}, {"y", 0}},
  });
  build(r);
  ASSERT_EQ(level->objects().size(), 11u);
  EXPECT_EQ(object_as<Catapult>(level->objects()[7].get())->xPos, 25);
  EXPECT_EQ(object_as<GraveObject>(level->objects()[8].get())->xPos, 26);
  EXPECT_EQ(object_as<CoffinObject>(level->objects()[9].get())->xPos, 27);
  // Kinds that use the whole stretch have it turned round.
  EXPECT_EQ(object_as<GraspingHands>(level->objects()[10].get())->xRange.from, 40);
  EXPECT_EQ(object_as<GraspingHands>(level->objects()[10].get())->xRange.to, 50);
  const Object& end = *level->objects()[0];
  EXPECT_EQ(end.originalSoundName, "end_of_level");
  EXPECT_EQ(end.xPos, 100);
  EXPECT_FALSE(end.isCollectible || end.isHazard);
  // One-point kinds stand at the first number of the range.
  auto* catapult = object_as<Catapult>(level->objects()[1].get());
  ASSERT_TRUE(catapult);
  EXPECT_EQ(catapult->xPos, 10);
  EXPECT_EQ(catapult->fireInterval, 3000);
  EXPECT_EQ(catapult->firingRange, 20);
  EXPECT_EQ(object_as<GraveObject>(level->objects()[2].get())->xPos, 10);
  auto* coffin = object_as<CoffinObject>(level->objects()[3].get());
  ASSERT_TRUE(coffin);  // a coffin with an "enemy_type" is a coffin
  EXPECT_EQ(coffin->xPos, 10);
  EXPECT_EQ(coffin->specifiedItem, "random");
  auto* hands = object_as<GraspingHands>(level->objects()[4].get());
  ASSERT_TRUE(hands);
  EXPECT_EQ(hands->xRange.from, 40);
  EXPECT_EQ(hands->xRange.to, 50);
  auto* storm = object_as<SkullStorm>(level->objects()[5].get());
  ASSERT_TRUE(storm);
  EXPECT_EQ(storm->maxSkulls, 1);
  EXPECT_EQ(storm->minFreq, 2000u);
  EXPECT_EQ(storm->maxFreq, 5000u);
  EXPECT_TRUE(level->objects()[6]->isCollectible);

  ASSERT_EQ(level->enemies().size(), 1u);
  const Enemy& spider = *level->enemies()[0];
  EXPECT_EQ(spider.xPos, 30);  // an enemy starts at the left end of its range
  EXPECT_DOUBLE_EQ(spider.movementSpeed, 0.06);
  EXPECT_EQ(spider.attackPattern, (json{{"type", "hunter"}}));
  EXPECT_EQ(player->get_footstep_sound(), "footstep");
  EXPECT_EQ(level->warningInterval, 600u);  // the spacing players learned, not the clip's 500 ms
}

TEST_F(LevelTest, IntroductionOrderAndSurvivalSilence) {
  json intro = {{"name", "Crypt"},
                {"locked", true},
                {"description", "Beware!"},
                {"dialog", {{"entries", {{{"text", "Who goes there?"}, {"speaker", "Ghoul"}}}}}}};
  // A survival level shows nothing, whatever it carries.
  json quiet = survival(json::array());
  quiet.update(intro);
  quiet["level_id"] = 999;
  build(quiet);
  EXPECT_TRUE(spoken().messages.empty());

  json story = record(json::array(), intro);
  story["level_id"] = 3;
  // The constructor itself shows the dialogue and then the description, so both key presses have
  // to be waiting before build is called.
  script().press(brannock::key::Return).press(brannock::key::Return);
  build(story);
  std::vector<std::string> texts;
  for (const auto& m : spoken().messages) {
    // Messages holding a single space are not text to compare and are left out.
    if (m.text != " ") texts.push_back(m.text);
  }
  ASSERT_EQ(texts.size(), 2u);
  // rfind with position 0 can match only at the start, so this tests the beginning and lets more
  // text follow. The dialogue comes before the level's own introduction.
  EXPECT_EQ(texts[0].rfind("Ghoul: \"Who goes there?\"", 0), 0u) << texts[0];
  EXPECT_EQ(texts[1].rfind("Level 3, Crypt. This is a boss level. You must defeat all enemies before you can "
                           "advance. Beware!",
                           0),
            0u)
      << texts[1];
}

TEST_F(LevelTest, GraveDraws) {
  // Builds the same grave repeatedly and returns the different items found, with "none" for a
  // grave that holds nothing. The grave is taken by value, so adding the type and place leaves the
  // caller's record alone.
  auto grave_items = [&](json grave, int levelId, int builds) {
    std::set<std::string> items;
    grave.update({{"type", "grave"}, {"x", 10}, {"y", 0}});
    for (int i = 0; i < builds; ++i) {
      json r = record({grave});
      r["level_id"] = levelId;
      build(r);
      auto graves = all_of<GraveObject>();
      items.insert(graves.at(0)->graveItem.value_or("none"));
    }
    return items;
  };
  using Items = std::set<std::string>;
  EXPECT_EQ(grave_items({{"item", "shin_bone"}, {"item_spawn_chance", 0}}, 1, 30), Items{"none"});
  // A negative chance acts as 0: in 30 builds the grave stays empty.
  EXPECT_EQ(grave_items({{"item", "shin_bone"}, {"item_spawn_chance", -5}}, 1, 30), Items{"none"});
  EXPECT_EQ(grave_items({{"item", "shin_bone"}, {"item_spawn_chance", 100}}, 1, 30), Items{"shin_bone"});
  // A full chance gives nothing when no item is named.
  EXPECT_EQ(grave_items({{"item_spawn_chance", 100}}, 1, 5), Items{"none"});
  // Without a chance a "random" grave is filled in each of the 60 builds, since "none" is missing
  // from the expected set. Level 1 draws from two items, level 999 from four.
  EXPECT_EQ(grave_items({{"item", "random"}}, 1, 60), (Items{"hand_of_glory", "jack_o_lantern"}));
  EXPECT_EQ(grave_items({{"item", "random"}}, 999, 80), (Items{"hand_of_glory", "jack_o_lantern", "guts", "shin_bone"}));
  // "random" with a chance is drawn like any other "random", never kept as the word itself.
  EXPECT_EQ(grave_items({{"item", "random"}, {"item_spawn_chance", 100}}, 1, 60),
            (Items{"hand_of_glory", "jack_o_lantern"}));
}

TEST_F(LevelTest, WebPlacement) {
  const json web = {{"type", "spider_web"}, {"x", 12}, {"y", 0}};
  // The web stands at 12. A plain grave at 10 is 2 units away and blocks it; one from 8 to 10 has
  // its centre at 9, 3 units away, and does not, although its near end is just as close. Order
  // matters too, as a grave listed later does not remove a web already placed.
  struct Case {
    json objects;
    bool placed;
  } cases[] = {
      {{{{"sound", "grave"}, {"x", 10}, {"y", 0}}, web}, false},         // a plain "grave" 2 units off
      {{{{"sound", "grave"}, {"x_range", {8, 10}}, {"y", 0}}, web}, true},  // its centre is 3 units off
      {{{{"type", "grave"}, {"x", 10}, {"y", 0}}, web}, true},           // real graves never block
      {{web, {{"sound", "grave"}, {"x", 10}, {"y", 0}}}, true},          // listed after the web
  };
  for (const auto& c : cases) {
    build(record(c.objects));
    int webs = 0;
    for (const auto& obj : level->objects()) webs += obj->originalSoundName == "spiderweb";
    EXPECT_EQ(webs, c.placed ? 1 : 0) << c.objects.dump();
  }
}

// The ambience names one file in an ambience folder; the pack's folder is tried first.
TEST_F(LevelTest, AmbienceLoadsOnlyPlainFileNames) {
  namespace fs = std::filesystem;
  // A folder of this run's own: other builds may run the same test at the same time.
  const fs::path home = fs::temp_directory_path() / ("mirk-ambience-test-" + std::to_string(::getpid()));
  // Clears what a broken-off run with the same process id may have left.
  fs::remove_all(home);
  fs::create_directories(home / "sounds" / "ambience");
  fs::create_directories(home / "sounds" / "dark" / "ambience");
  fs::create_directories(home / "secret");
  const fs::path source = fs::path(MIRK_RUN_DIR) / "sounds" / "music_menu.ogg";
  ASSERT_TRUE(fs::exists(source)) << source;
  // The copies are real, playable clips, so a case that stays silent does so because of the name
  // or folder asked for, not because of the content.
  fs::copy_file(source, home / "sounds" / "ambience" / "wind.ogg");
  fs::copy_file(source, home / "sounds" / "dark" / "ambience" / "howl.ogg");
  fs::copy_file(source, home / "secret" / "x.ogg");
  // Held in an optional so that it can be ended by hand before the folder is removed.
  std::optional<testfiles::WorkingFolder> inHome(home);
  brannock::Mixer& mixer = brannock::Mixer::get_instance();

  // The two cases for x.ogg point at a file that exists: from sounds/ambience, two steps up and
  // into secret reaches it, as does the full path. Silence there shows that a name with folders in
  // it is refused.
  struct Case {
    json ambience;
    std::optional<std::string> pack;
    bool plays;
  } cases[] = {
      {"wind.ogg", std::nullopt, true},
      {"howl.ogg", "dark", true},
      {"wind.ogg", "dark", true},  // falls back to the general folder
      {"howl.ogg", std::nullopt, false},
      {"missing.ogg", std::nullopt, false},
      {"../../secret/x.ogg", std::nullopt, false},
      {(home / "secret" / "x.ogg").string(), std::nullopt, false},
      {"..", std::nullopt, false},
      {nullptr, std::nullopt, false},
  };
  for (const auto& c : cases) {
    mixer.set_music_volume(0.4);
    // A null ambience stands for a record without the key. The fourth case expects silence right
    // after one that plays, so replacing a level must also end the music of the one before.
    build(record(json::array(), c.ambience.is_null() ? json::object() : json{{"ambience", c.ambience}}), c.pack);
    EXPECT_EQ(mixer.music_playing(), c.plays) << c.ambience.dump();
    EXPECT_DOUBLE_EQ(mixer.music_volume(), 0.4);  // the level's ambience keeps the stream's volume
  }
  mixer.stop_music();
  inHome.reset();
  fs::remove_all(home);
}

TEST_F(LevelTest, CustomWeaponsWithoutRequirementsAreGivenAtStartOnce) {
  json r = record(json::array(),
                  {{"weapon_sound_overrides", {{"rusty_shovel", {{"name", "spade"}}}, {"axe", {{"name", "Big Axe"}}}}},
                   {"custom_weapons",
                    {{{"name", "axe"}, {"damage", 4}, {"range", 2}, {"attack_sound", "a"}, {"hit_sound", "h"}},
                     {{"name", "bow"},
                      {"damage", 1},
                      {"range", 6},
                      {"attack_sound", "a"},
                      {"hit_sound", "h"},
                      {"requires", {{"shin_bone", 1}}}}}}});
  player->get_scoreboard().reset_score();
  build(r);
  ASSERT_EQ(player->get_weapons().size(), 2u);
  EXPECT_EQ(player->get_weapons()[0].name, "spade");
  EXPECT_EQ(player->get_weapons()[1].originalName, "axe");
  EXPECT_EQ(player->get_weapons()[1].spoken_name(), "Big Axe");
  EXPECT_EQ(player->get_current_weapon()->originalName, "rusty_shovel");  // given, not wielded
  EXPECT_EQ(player->get_scoreboard().get_score(), 4 * 1000 + 2 * 500);
  EXPECT_EQ(started("get_weapon"), 1);
  EXPECT_EQ(player->get_stats().get_total_stat("Items collected"), 1);

  build(r);  // the same level again after a lost life grants nothing more
  EXPECT_EQ(player->get_weapons().size(), 2u);
  EXPECT_EQ(player->get_scoreboard().get_score(), 5000);
}

// A kind of monster the sounds hold no loop for is named once as the level is built, whether the
// file places it, a monster calls it up or a web lets it out; it loops the zombie's clip, shielded
// or open, so it never bites unheard. A kind with its own loop is not named.
TEST_F(LevelTest, MonsterKindsWithoutALoopAreNamedOnceAndPlayTheStandIn) {
  const json monsters = {
      {{"enemy_type", "ghost"}, {"x", 4}, {"y", 0}},
      {{"enemy_type", "ghost"}, {"x", 6}, {"y", 0}, {"has_vulnerability", true}, {"invulnerability_duration", 100}},
      {{"enemy_type", "spider"}, {"x", 40}, {"y", 0}, {"can_spawn", true}, {"spawn_type", "wraith"}},
      {{"type", "spider_web"}, {"x", 60}, {"y", 0}, {"sound_overrides", {{"spawn_enemy", "ghost"}}}},
      {{"type", "spider_web"}, {"x", 70}, {"y", 0}, {"sound_overrides", {{"spawn_enemy", "banshee"}}}}};
  testing::internal::CaptureStdout();
  build(record(monsters));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Monster kind ghost has no loop clip \"ghost\"; it plays \"zombie\" instead.\n"
            "Monster kind wraith has no loop clip \"wraith\"; it plays \"zombie\" instead.\n"
            "Monster kind banshee has no loop clip \"banshee\"; it plays \"zombie\" instead.\n");
  frame();
  EXPECT_EQ(started("zombie"), 2);  // both ghosts
  clock().advance(100);  // the shielded one opens
  frame();
  EXPECT_EQ(started("zombie"), 1);

  // Sounds without the stand-in either: said as it is.
  level.reset();
  brannock::SoundBank bare;
  testing::internal::CaptureStdout();
  { Level silent(record({monsters[0]}), bare, *player); }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Monster kind ghost has no loop clip \"ghost\"; it is silent.\n");
}
