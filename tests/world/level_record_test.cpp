#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include <gtest/gtest.h>

#include "level_fixture.hpp"
#include "src/level_record.hpp"
#include "support/test_files.hpp"

using brannock::Refusal;
using mirk::ObjectRecordKind;
using nlohmann::json;

// A known "type" wins over "enemy_type", as with the catapult and the coffin. An unknown type such
// as "tree" leaves the choice to "enemy_type", and a type that is not text counts as none. A
// "sound" of "grave" alone does not make a grave.
TEST(LevelRecordTest, KindRulesFirstMatchWins) {
  struct Case {
    json record;
    ObjectRecordKind kind;
  } cases[] = {
      {{{"type", "catapult"}, {"enemy_type", "zombie"}}, ObjectRecordKind::Catapult},
      {{{"type", "grasping_hands"}}, ObjectRecordKind::GraspingHands},
      {{{"type", "grave"}, {"sound", "grave"}}, ObjectRecordKind::Grave},
      {{{"type", "skull_storm"}}, ObjectRecordKind::SkullStorm},
      {{{"type", "coffin"}, {"enemy_type", "zombie"}}, ObjectRecordKind::Coffin},
      {{{"type", "spider_web"}}, ObjectRecordKind::SpiderWeb},
      {{{"type", "tree"}, {"enemy_type", "zombie"}}, ObjectRecordKind::Enemy},
      {{{"type", 5}, {"sound", "gem"}}, ObjectRecordKind::Plain},
      {{{"sound", "grave"}}, ObjectRecordKind::Plain},
  };
  for (const auto& c : cases) EXPECT_EQ(mirk::classify_object_record(c.record), c.kind) << c.record.dump();
}

TEST(LevelRecordTest, DefaultsAndRanges) {
  // One record covers several rules at once: both "x" and "x_range", a backwards range, an enemy
  // with no stats, a frequency with its ends swapped, and a null item.
  json r = {{"level_id", 2},
            {"boundaries", {{"left", 0}, {"right", 50}}},
            {"objects",
             {{{"sound", "gem"}, {"x", 5}, {"x_range", {8, 9}}, {"y", 0}},
              {{"sound", "gem"}, {"x_range", {20, 10}}, {"y", 1}},
              {{"enemy_type", "elf"}, {"x", 3}, {"y", 0}},
              {{"type", "skull_storm"}, {"x_range", {1, 4}}, {"y", 12}, {"frequency", {{"min", 9}, {"max", 3}}}},
              {{"type", "coffin"}, {"x", 7}, {"y", 0}, {"item", nullptr}}}}};
  mirk::LevelRecord level = mirk::parse_level_record(r);
  EXPECT_EQ(level.name, "Unnamed Level");
  EXPECT_EQ(level.footstepSound, "footstep");
  EXPECT_FALSE(level.locked);
  // The expectations below index the list, so a wrong size has to stop the test here.
  ASSERT_EQ(level.objects.size(), 5u);
  EXPECT_EQ(level.objects[0].range.from, 8);  // "x_range" wins over "x"
  EXPECT_EQ(level.objects[1].range.from, 10);  // a range given backwards is the same stretch
  EXPECT_EQ(level.objects[1].range.to, 20);
  ASSERT_TRUE(level.objects[2].enemy);
  const auto& elf = *level.objects[2].enemy;
  EXPECT_EQ(elf.health, 5);
  EXPECT_EQ(elf.vulnerabilityDuration, 1000);  // the file's default, not the enemy's own
  EXPECT_EQ(elf.attackPattern, (json{{"type", "patrol"}}));
  // The record gives min 9 and max 3; the two are put in order, as a backwards "x_range" is.
  EXPECT_EQ(level.objects[3].frequencyMin, 3);
  EXPECT_EQ(level.objects[3].frequencyMax, 9);
  EXPECT_EQ(level.objects[4].item, "random");  // null counts as absent
}

// Health, damage and counts given with a fraction are rounded, not refused.
TEST(LevelRecordTest, WholeNumbersGivenWithAFractionAreRounded) {
  // A level id written as 2.0 is whole in value and passes, unlike the 998.5 refused further down.
  json r = {{"level_id", 2.0},
            {"boundaries", {{"left", 0}, {"right", 50}}},
            {"objects",
             {{{"type", "skull_storm"}, {"x", 1}, {"y", 9}, {"damage", 1.5}, {"maximum_skulls", 2.5}},
              {{"enemy_type", "elf"}, {"x", 3}, {"y", 0}, {"damage", 0.4}}}}};
  mirk::LevelRecord level = mirk::parse_level_record(r);
  EXPECT_EQ(level.levelId, 2);
  // Halves go up: 1.5 becomes 2 and 2.5 becomes 3, where rounding to even would give 2. The elf's
  // damage of 0.4 becomes 0 and is still accepted.
  EXPECT_EQ(level.objects[0].damage, 2);
  EXPECT_EQ(level.objects[0].maximumSkulls, 3);
  EXPECT_EQ(level.objects[1].enemy->damage, 0);
}

// Every refusal is one line that names the level, the object's place and the key.
TEST(LevelRecordTest, BadRecordsAreRefusedWithOneClearLine) {
  const json bounds = {{"left", 0}, {"right", 100}};
  auto with_object = [&](json object) {
    return json{{"level_id", 4}, {"boundaries", bounds}, {"objects", json::array({std::move(object)})}};
  };
  struct Case {
    json record;
    std::string message;
  } cases[] = {
      {{{"name", "Crypt"}, {"boundaries", bounds}, {"objects", json::array()}},
       "Level \"Crypt\": \"level_id\" is missing"},
      {{{"level_id", "four"}, {"boundaries", bounds}, {"objects", json::array()}},
       "Level file: \"level_id\" must be a number, not \"four\""},
      {{{"level_id", 4}, {"objects", json::array()}}, "Level 4: \"boundaries\" is missing"},
      {{{"level_id", 4}, {"boundaries", {{"left", 0}}}, {"objects", json::array()}},
       "Level 4: \"boundaries\": \"right\" is missing"},
      {{{"level_id", 4}, {"boundaries", {{"left", 9}, {"right", 1}}}, {"objects", json::array()}},
       "Level 4: \"boundaries\" has \"left\" beyond \"right\""},
      {{{"level_id", 4}, {"boundaries", bounds}}, "Level 4: \"objects\" is missing"},
      {{{"level_id", 4}, {"boundaries", bounds}, {"objects", json::object()}},
       "Level 4: \"objects\" must be a list, not {}"},
      {with_object({{"sound", "gem"}, {"x", "ten"}, {"y", 0}}),
       "Level 4: objects[0]: \"x\" must be a number, not \"ten\""},
      {with_object({{"sound", "gem"}, {"x", 1}}), "Level 4: objects[0]: \"y\" is missing"},
      {with_object({{"sound", "gem"}, {"y", 0}}), "Level 4: objects[0]: \"x\" is missing"},
      {with_object({{"x", 1}, {"y", 0}}), "Level 4: objects[0]: \"sound\" is missing"},
      {with_object({{"enemy_type", 3}, {"x", 1}, {"y", 0}}), "Level 4: objects[0]: \"enemy_type\" must be text, not 3"},
      {with_object({{"type", "spider_web"}, {"x_range", {1, 2}}, {"y", 0}}), "Level 4: objects[0]: \"x\" is missing"},
      {with_object({{"sound", "gem"}, {"x_range", {1}}, {"y", 0}}),
       "Level 4: objects[0]: \"x_range\" must be a list of two numbers, not [1]"},
      {with_object({{"sound", "gem"}, {"x_range", {1, 2, 3}}, {"y", 0}}),
       "Level 4: objects[0]: \"x_range\" must be a list of two numbers, not [1,2,3]"},
      {with_object({{"sound", "gem"}, {"x", std::nan("")}, {"y", 0}}),
       "Level 4: objects[0]: \"x\" must be a finite number"},
      {with_object({{"sound", "gem"}, {"x", std::numeric_limits<double>::infinity()}, {"y", 0}}),
       "Level 4: objects[0]: \"x\" must be a finite number"},
      {with_object({{"sound", "gem"}, {"x", 1e300}, {"y", 0}}), "Level 4: objects[0]: \"x\" is too far out: 1e+300"},
      {with_object({{"type", "catapult"}, {"x", 1}, {"y", 0}, {"fireInterval", "fast"}}),
       "Level 4: objects[0]: \"fireInterval\" must be a number, not \"fast\""},
      {with_object({{"sound", "gem"}, {"x", 1}, {"y", 0}, {"collectible", "yes"}}),
       "Level 4: objects[0]: \"collectible\" must be true or false, not \"yes\""},
      {with_object({{"type", "skull_storm"}, {"x", 1}, {"y", 0}, {"damage", "lots"}}),
       "Level 4: objects[0]: \"damage\" must be a number, not \"lots\""},
      {with_object(json::array()), "Level 4: objects[0]: must be a record, not []"},
      {{{"level_id", 4}, {"boundaries", bounds}, {"objects", json::array()},
        {"custom_weapons", {{{"name", "axe"}, {"range", 2}, {"attack_sound", "a"}, {"hit_sound", "h"}}}}},
       "Level 4: custom_weapons[0]: Custom weapon \"axe\": \"damage\" is missing"},
      // Text where a number belongs makes no weapon; the level refuses it, so every weapon it
      // accepts is made.
      {{{"level_id", 4}, {"boundaries", bounds}, {"objects", json::array()},
        {"custom_weapons",
         {{{"name", "axe"}, {"damage", 2}, {"range", 2}, {"attack_sound", "a"}, {"hit_sound", "h"}, {"key", "four"}}}}},
       "Level 4: custom_weapons[0]: Custom weapon \"axe\": \"key\" must be a number, not \"four\""},
      // The id decides whether the level is a survival wave: a fraction is no id to round.
      {{{"level_id", 998.5}, {"name", "Crypt"}, {"boundaries", bounds}, {"objects", json::array()}},
       "Level \"Crypt\": \"level_id\" must be a whole number, not 998.5"},
      {{{"level_id", -0.25}, {"boundaries", bounds}, {"objects", json::array()}},
       "Level file: \"level_id\" must be a whole number, not -0.25"},
  };
  for (const auto& c : cases) {
    try {
      mirk::parse_level_record(c.record);
      ADD_FAILURE() << "accepted: " << c.record.dump();
    } catch (const Refusal& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// A custom weapon's odd values are named with the level each time it is built, and the weapon is
// given as if they were not there.
TEST_F(LevelTest, OddCustomWeaponValuesAreNamedWithTheLevelAndTakeTheirDefaults) {
  // The cooldown and the key are numbers outside their ranges, which is tolerated. A key given as
  // text would refuse the whole level, as in the table above.
  const json axe = {{"name", "axe"},     {"damage", 2}, {"range", 2},  {"attack_sound", "gem"}, {"hit_sound", "gem"},
                    {"cooldown", -1}, {"key", 3},    {"weapon_type", "ranged"}};
  testing::internal::CaptureStdout();
  // The weapon has no "requires", so the build hands it over at once and it lands at the end of
  // the player's list.
  build(record(json::array(), {{"custom_weapons", {axe}}}));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Level 1: custom_weapons[0]: Custom weapon \"axe\": \"cooldown\" must be a number from 0 to 86400000; "
            "ignored\n"
            "Level 1: custom_weapons[0]: Custom weapon \"axe\": \"key\" must be a whole number from 4 to 10; "
            "ignored\n");
  const mirk::Weapon& made = player->get_weapons().back();
  EXPECT_EQ(made.originalName, "axe");
  // The default cooldown replaces the -1, and the weapon is left without a key binding instead of
  // one moved into range.
  EXPECT_EQ(made.cooldown, 500);
  EXPECT_FALSE(made.keyBinding);
  // A weapon_type of "ranged" does not make a projectile weapon, and no line is printed about it.
  EXPECT_FALSE(made.is_projectile());
}

// A refused record leaves the player as it was: nothing of the level was applied.
TEST_F(LevelTest, RefusedLevelChangesNothing) {
  json r = record({{{"sound", "gem"}, {"x", 1}, {"y", 0}}, {{"sound", "gem"}, {"x", "far"}, {"y", 0}}},
                  {{"footstep_sound", "gravel"},
                   {"description", "Never shown"},
                   {"weapon_sound_overrides", {{"rusty_shovel", {{"name", "spade"}}}}}});
  EXPECT_THROW(build(r), Refusal);
  EXPECT_FALSE(player->get_footstep_sound());
  EXPECT_EQ(player->get_current_weapon()->name, "rusty_shovel");
  EXPECT_TRUE(spoken().messages.empty());
}

namespace {

// What a level file comes to: its refusal, or what its record and start hold.
std::string outcome_of(const mirk::LevelRecord& level, const json& levelData) {
  std::string said = "level " + std::to_string(level.levelId) + " \"" + level.name + "\", " +
                     std::to_string(level.enemyCount) + " enemies, dialog " + (level.dialog ? level.dialog->dump() : "none");
  for (const mirk::ObjectRecord& o : level.objects) {
    said += "; " + std::to_string(static_cast<int>(o.kind)) + " " + std::to_string(o.range.from) + "-" +
            std::to_string(o.range.to) + " " + o.sound + o.enemyType;
  }
  const auto start = mirk::read_player_start(levelData);
  return said + "; start " + (start ? std::to_string(start->x) : start.reason());
}

std::string read_as_a_tree(const std::filesystem::path& path) {
  brannock::OrRefusal<json> file = mirk::read_level_json(path);
  if (!file) return file.reason();
  try {
    return outcome_of(mirk::parse_level_record(*file), *file);
  } catch (const Refusal& e) {
    return e.what();
  }
}

std::string read_as_it_streams(const std::filesystem::path& path) {
  brannock::OrRefusal<mirk::LevelFile> file = mirk::read_level_file(path);
  if (!file) return file.reason();
  try {
    return outcome_of(mirk::take_level_record(*file), file->outline);
  } catch (const Refusal& e) {
    return e.what();
  }
}

}  // namespace

// The game reads a level file an object at a time rather than as a whole tree; what it makes of
// any file, and the words it refuses one with, are those of the tree.
TEST(LevelRecordTest, ALevelReadAnObjectAtATimeComesOutAsItsTreeDoes) {
  // Carries a valid player start along with the boundaries, so the texts built on it differ in
  // what follows and not in their start.
  const std::string bounds = R"("boundaries": {"left": 0, "right": 100}, "player_start": {"x": 3, "y": 0})";
  const std::string good = R"({"sound": "gem", "x": 1, "y": 0})";
  const std::string bad = R"({"sound": "gem", "x": "ten", "y": 0})";
  // Wraps a 1 in 70 pairs of brackets, to be placed after a bad object.
  std::string deep = "1";
  for (int i = 0; i < 70; ++i) deep = "[" + deep + "]";
  // The last text leaves out "player_start" on purpose: its record is accepted but the level has
  // no start, so check_level_file must complain although the parse does not.
  const std::string texts[] = {
      // Plain levels, the level's name given after its objects.
      "{\"level_id\": 4, " + bounds + ", \"objects\": [" + good + ", {\"enemy_type\": \"elf\", \"x_range\": [9, 5], \"y\": 0}]}",
      "{" + bounds + ", \"objects\": [" + good + ", " + bad + "], \"level_id\": 7}",
      "{" + bounds + ", \"objects\": [" + bad + "], \"name\": \"Crypt\", \"level_id\": \"seven\"}",
      // The first bad object is the one named, and a bad object is outranked by the level's keys
      // and by the file's own faults, wherever they are.
      "{\"level_id\": 4, " + bounds + ", \"objects\": [" + good + ", [], " + bad + ", 5]}",
      "{\"level_id\": 4, \"objects\": [" + bad + "], \"boundaries\": {\"left\": 9, \"right\": 1}}",
      "{\"level_id\": 4, " + bounds + ", \"objects\": [" + bad + "], \"name\": }",
      "{\"level_id\": 4, " + bounds + ", \"objects\": [" + bad + ", " + deep + "]}",
      "{\"level_id\": 4, " + bounds + ", \"objects\": [" + good,
      // A second "objects" replaces the first, as in a tree.
      "{\"level_id\": 4, " + bounds + ", \"objects\": [" + bad + "], \"objects\": [" + good + "]}",
      "{\"level_id\": 4, " + bounds + ", \"objects\": [" + good + "], \"objects\": 5}",
      // Lists of that name elsewhere are the level's own data, kept whole.
      "{\"level_id\": 4, " + bounds + ", \"dialog\": {\"objects\": [1, [2]], \"entries\": []}, \"objects\": []}",
      "{\"level_id\": 4, " + bounds + ", \"objects\": {\"objects\": [" + good + "]}}",
      "[{\"level_id\": 4, \"objects\": [" + good + "]}]",
      "{\"level_id\": 4, \"boundaries\": {\"left\": 0, \"right\": 100}, \"objects\": [" + good + "]}",
  };
  const std::filesystem::path dir = testfiles::fresh_dir("mirk-level-stream");
  for (const std::string& text : texts) {
    // The same path is written again for each text, so error messages that name the file cannot
    // differ between the two readers.
    const std::filesystem::path path = dir / "1.json";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // either reader opens the file.
    std::ofstream(path) << text;
    const std::string expected = read_as_a_tree(path);
    EXPECT_EQ(read_as_it_streams(path), expected) << text;
    // check_level_file returns an empty result only for a playable file: the outcome must begin
    // with "level " and show the start at 3. A refused record and an accepted one without a start
    // both have to give a message.
    EXPECT_EQ(mirk::check_level_file(path).empty(), expected.rfind("level ", 0) == 0 && expected.find("start 3") != std::string::npos)
        << text;
  }
  std::filesystem::remove_all(dir);
}

// The table the level schema is held to (tests/level_schema_test.py): each file the game refuses
// for its shape, with the game's line. The schema must refuse each one too.
TEST(LevelRecordTest, EachLevelOfTheSchemasTableIsRefusedWithItsLine) {
  std::ifstream in(std::filesystem::path(MIRK_SOURCE_DIR) / "tests" / "data" / "level_shape_refusals.json");
  const json table = json::parse(in);
  ASSERT_FALSE(table.empty());
  for (const json& c : table) {
    const std::string expected = c["refusal"];
    std::string refusal;
    try {
      mirk::parse_level_record(c["level"]);
      if (auto start = mirk::read_player_start(c["level"]); !start) refusal = start.reason();
    } catch (const brannock::Refusal& e) {
      refusal = e.what();
    }
    EXPECT_EQ(refusal, expected) << c["level"].dump();
  }
}
