/*
 * Checks how SurvivalGenerator turns the numbered level files of a pack into lists of templates
 * and then draws from them at random to build waves. Most tests write a small pack into a
 * temporary folder, load it and look at the lists or at placed copies. The constructor does the
 * reading, so files have to be written before load() is called. As placement is random, tests
 * repeat a draw many times and compare the extremes or the set of results. The last test reads the
 * shipped packs instead.
 */
#include "src/survival_generator.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "libbrannock/random.hpp"
#include "src/game_selection.hpp"

using mirk::SurvivalGenerator;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Keys in extra replace those of the same name, so a caller can change the monster's type as well
// as add fields.
json zombie(json extra = json::object()) {
  json record = {{"enemy_type", "zombie"}, {"x", 10}, {"y", 0}};
  record.update(extra);
  return record;
}

// A custom weapon record the level accepts.
json weapon(const std::string& name) {
  // A record with a name alone is turned down because its damage is missing, as the test of bad
  // packs shows.
  return {{"name", name}, {"damage", 3}, {"range", 2}, {"attack_sound", "swing"}, {"hit_sound", "thud"}};
}

// One template of every kind the generator sorts into.
json every_kind() {
  // Sorted, these give one enemy, two collectibles, two hazards, one grave and three objects. Bone
  // dust is a collectible by its sound, the candle by its flag; the coffin, the web and the plain
  // sound are the objects.
  return json::array({
      zombie(),
      {{"x", 5}, {"y", 0}, {"sound", "bone_dust"}},
      {{"x", 6}, {"y", 0}, {"sound", "candle"}, {"collectible", true}},
      {{"type", "skull_storm"}, {"x_range", {10, 20}}, {"y", 0}},
      {{"type", "catapult"}, {"x", 12}, {"y", 0}},
      {{"type", "grave"}, {"x", 30}, {"y", 0}, {"item", "guts"}},
      {{"type", "coffin"}, {"x", 40}, {"y", 0}, {"item", "shin_bone"}},
      {{"type", "spider_web"}, {"x", 45}, {"y", 0}},
      {{"x", 50}, {"y", 0}, {"sound", "tree"}},
  });
}

}  // namespace

// Gives each test a folder for its pack and a fixed random seed.
class SurvivalGeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The same seed before each test makes its draws repeatable, so a check on extremes does not
    // pass one day and fail the next.
    brannock::seed(12345);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps test runs that go on at the same time out of each other's folders.
    packDir = fs::temp_directory_path() /
              ("mirk-survival-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(packDir);
    fs::create_directories(packDir);
  }
  void TearDown() override { fs::remove_all(packDir); }

  void write_file(const std::string& name, const std::string& text) {
    std::ofstream(packDir / name) << text;
  }
  // The file name carries the level number. Keys in extra go in at the top level and replace whole
  // entries, including the objects if they are named there.
  void write_level(int number, json objects, json extra = json::object()) {
    json record = {{"level_id", number}, {"boundaries", {{"left", 0}, {"right", 100}}}, {"objects", objects}};
    record.update(extra);
    write_file(std::to_string(number) + ".json", record.dump());
  }
  // Reads the folder as it is at this moment; files written later need another call. Giving the
  // folder avoids the search for the pack by name.
  SurvivalGenerator load() { return SurvivalGenerator("crypt", packDir); }

  fs::path packDir;
};

TEST(WaveDensities, GrowAndShrinkUntilTheirBounds) {
  struct Case {
    int wave;
    double collectible, enemy, hazard, grave, object;
  };
  // The bounds are met at wave 10, so 9 and 10 lie on either side of the last step and 100 shows
  // that the values stay there. Enemies, for example, gain 0.025 a wave, from 0.175 at wave 1 to
  // 0.375 at wave 9 and 0.4 at wave 10.
  for (const Case& c : {Case{1, 0.14, 0.175, 0.065, 0.25, 0.095}, Case{9, 0.06, 0.375, 0.185, 0.25, 0.055},
                        Case{10, 0.05, 0.4, 0.2, 0.25, 0.05}, Case{100, 0.05, 0.4, 0.2, 0.25, 0.05}}) {
    SCOPED_TRACE("wave " + std::to_string(c.wave));
    auto d = mirk::wave_densities(c.wave);
    // The decimal steps have no exact binary form, so the values are compared with a tiny
    // tolerance.
    EXPECT_NEAR(d.collectible, c.collectible, 1e-12);
    EXPECT_NEAR(d.enemy, c.enemy, 1e-12);
    EXPECT_NEAR(d.hazard, c.hazard, 1e-12);
    EXPECT_NEAR(d.grave, c.grave, 1e-12);
    EXPECT_NEAR(d.object, c.object, 1e-12);
  }
}

TEST_F(SurvivalGeneratorTest, ParsesThePackIntoTemplatesAndPackWideLists) {
  write_level(1, every_kind(),
              {{"ambience", "crypt.ogg"},
               {"footstep_sound", "footstep_mud"},
               {"weapon_sound_overrides", {{"shovel", {{"name", "spade"}}}, {"broom", {{"name", "mop"}}}}},
               {"custom_weapons", json::array({weapon("scythe")})}});
  // Repeats the footstep and the scythe and redefines the shovel, to show how levels combine:
  // sounds are listed once, the later override wins and custom weapons are simply added up.
  write_level(2, json::array(),
              {{"ambience", "wind.ogg"},
               {"footstep_sound", "footstep_mud"},
               {"weapon_sound_overrides", {{"shovel", {{"name", "trowel"}}}}},
               {"custom_weapons", json::array({weapon("scythe"), weapon("axe")})}});
  write_level(3, json::array(), {{"ambience", "crypt.ogg"}});

  SurvivalGenerator generator = load();
  EXPECT_FALSE(generator.loadError);
  EXPECT_EQ(generator.levelData.size(), 3u);
  EXPECT_EQ(generator.enemyTemplates.size(), 1u);
  EXPECT_EQ(generator.collectibleTemplates.size(), 2u);
  EXPECT_EQ(generator.hazardTemplates.size(), 2u);
  EXPECT_EQ(generator.graveTemplates.size(), 1u);
  EXPECT_EQ(generator.objectTemplates.size(), 3u);  // coffin, spider web, plain sound
  // The template remembers its level, which is what lets early waves leave out monsters from later
  // levels.
  EXPECT_EQ(generator.enemyTemplates[0]["source_level"], 1);
  EXPECT_EQ(generator.ambientSounds, (std::vector<std::string>{"crypt.ogg", "wind.ogg"}));
  EXPECT_EQ(generator.footstepSounds, (std::vector<std::string>{"footstep_mud"}));
  // The shovel comes from level 2, while the broom, which level 2 does not mention, stays as level
  // 1 set it.
  EXPECT_EQ(generator.weaponOverrides, json({{"shovel", {{"name", "trowel"}}}, {"broom", {{"name", "mop"}}}}));
  // One from level 1 and two from level 2; the scythe that both name is kept twice.
  EXPECT_EQ(generator.customWeapons.size(), 3u);
  EXPECT_EQ(generator.availableItems, (std::set<std::string>{"guts", "shin_bone"}));
  EXPECT_EQ(generator.max_level(), 3);

  json wave = generator.generate_survival_level(3, 380);
  EXPECT_EQ(wave["level_id"], 999);
  EXPECT_EQ(wave["name"], "Wave 3");
  EXPECT_EQ(wave["description"], "");
  EXPECT_EQ(wave["player_start"], json({{"x", 0}, {"y", 0}}));
  // The second argument is the right edge of the wave, counted from a left edge of 0.
  EXPECT_EQ(wave["boundaries"], json({{"left", 0}, {"right", 380}}));
  EXPECT_EQ(wave["locked"], true);
  EXPECT_TRUE(wave["ambience"] == "crypt.ogg" || wave["ambience"] == "wind.ogg");
  EXPECT_EQ(wave["footstep_sound"], "footstep_mud");
  EXPECT_EQ(wave["weapon_sound_overrides"], generator.weaponOverrides);
  EXPECT_EQ(wave["custom_weapons"], generator.customWeapons);
}

TEST_F(SurvivalGeneratorTest, EmptyOrMissingPackGivesWavesOfTheEndMarkerAlone) {
  // The order matters: the folder from SetUp serves the first round and is removed for the second.
  for (bool folderExists : {true, false}) {
    SCOPED_TRACE(folderExists ? "empty folder" : "missing folder");
    if (!folderExists) fs::remove_all(packDir);
    SurvivalGenerator generator = load();
    if (folderExists) {
      EXPECT_FALSE(generator.loadError);
    } else {
      EXPECT_EQ(generator.loadError, "Game pack 'crypt' not found");
    }
    EXPECT_EQ(generator.max_level(), 1);
    json wave = generator.generate_survival_level(1, 300);
    // The marker stands 15 before the right edge, 300 - 15 = 285. It is placed without any
    // template, so even a pack with nothing in it can be finished.
    EXPECT_EQ(wave["objects"], json::array({{{"x", 285}, {"y", 0}, {"sound", "end_of_level"}}}));
    EXPECT_EQ(wave["ambience"], "Escaping the Grave.ogg");
    EXPECT_EQ(wave["footstep_sound"], "footstep_stone");
    EXPECT_FALSE(wave.contains("weapon_sound_overrides"));
    EXPECT_FALSE(wave.contains("custom_weapons"));
    // With no monsters to choose from the result is a JSON null, which a caller has to check
    // before using it as an object.
    EXPECT_EQ(generator.place_enemy(50, 1), nullptr);
  }
}

TEST_F(SurvivalGeneratorTest, FindsAPackByNameUnderTheLevelsFolder) {
  fs::path base = packDir / "base";
  fs::create_directories(base / "levels" / "old_crypt");
  // The one file is number 2, so a highest level of 2 shows that the number is taken from the name
  // and that files are not counted.
  std::ofstream(base / "levels" / "old_crypt" / "2.json") << json({{"objects", {zombie()}}}).dump();
  mirk::set_levels_base_path(base);
  SurvivalGenerator generator("old_crypt");
  // The base path is shared by the whole process. It can be reset here because the constructor has
  // already read everything it needs.
  mirk::set_levels_base_path({});
  EXPECT_FALSE(generator.loadError);
  EXPECT_EQ(generator.max_level(), 2);
  EXPECT_EQ(generator.enemyTemplates.size(), 1u);
}

TEST_F(SurvivalGeneratorTest, SegmentOf300KeepsRandomObjectsInsideTheBuffers) {
  write_level(1, every_kind());
  SurvivalGenerator generator = load();

  // Both start outside the expected range, so the first coffin replaces them.
  long long lowestCoffin = 1000, highestCoffin = 0;
  // The coffin can stand at 33 whole positions, 35 to 67; 400 runs are plenty to meet both ends.
  for (int run = 0; run < 400; ++run) {
    json objects = generator.generate_survival_level(1, 300)["objects"];
    ASSERT_GE(objects.size(), 2u);
    const json& coffin = objects.front();
    EXPECT_EQ(coffin["type"], "coffin");
    lowestCoffin = std::min(lowestCoffin, coffin["x"].get<long long>());
    highestCoffin = std::max(highestCoffin, coffin["x"].get<long long>());
    EXPECT_EQ(objects.back(), json({{"x", 285}, {"y", 0}, {"sound", "end_of_level"}}));

    // Leaves out the coffin at the front and the marker at the back, which have places of their
    // own. The others must stay at or above 25 and below 270, which is 30 before the edge.
    for (size_t i = 1; i + 1 < objects.size(); ++i) {
      const json& placed = objects[i];
      EXPECT_GE(placed["x"], 25);
      EXPECT_LT(placed["x"], 270);
      if (placed.contains("x_range")) {
        // An object that covers a range has to start at the place drawn for it, or its two
        // positions would disagree.
        EXPECT_EQ(placed["x_range"][0], placed["x"]);
      }
    }
    for (const json& object : objects) {
      // Placing a container by itself gives the item "random", which this set does not contain.
      // The finished wave must therefore hold a real item name.
      if (object.contains("item")) {
        EXPECT_TRUE(generator.availableItems.count(object["item"].get<std::string>())) << object;
      }
    }
  }
  EXPECT_EQ(lowestCoffin, 35);
  EXPECT_EQ(highestCoffin, 67);
}

TEST_F(SurvivalGeneratorTest, AKindThePackLacksPassesItsShareOn) {
  // With sound objects alone, nineteen steps in twenty place one at wave 10; without handing the
  // other kinds' shares on it would be one in twenty.
  write_level(1, json::array({{{"x", 50}, {"y", 0}, {"sound", "tree"}}}));
  SurvivalGenerator generator = load();
  size_t placed = 0;
  // One object per run is the end marker, which is not counted.
  for (int run = 0; run < 50; ++run) placed += generator.generate_survival_level(10, 500)["objects"].size() - 1;
  // Whole-number division, so the average has to reach at least 21.
  EXPECT_GT(placed / 50, 20u);
}

TEST_F(SurvivalGeneratorTest, EarlyWavesDrawMonstersOnlyFromLevelsReached) {
  struct Case {
    const char* pack;
    int wave;
    std::set<int> levels;
  };
  // Wave 2 is limited to levels 1 and 2, and from wave 4 on all four are open. In the last case
  // wave 1 would find no monster at level 1, so it draws from all there are and does not go
  // without.
  for (const Case& c : {Case{"four levels", 2, {1, 2}}, Case{"four levels", 4, {1, 2, 3, 4}},
                        Case{"four levels", 5, {1, 2, 3, 4}}, Case{"monsters from level 3 on", 1, {3, 4}}}) {
    SCOPED_TRACE(std::string(c.pack) + ", wave " + std::to_string(c.wave));
    // Writes all four files for each case, so nothing of the previous pack is left over.
    for (int level = 1; level <= 4; ++level) {
      bool hasMonster = std::string(c.pack) == "four levels" || level >= 3;
      write_level(level, hasMonster ? json::array({zombie()}) : json::array());
    }
    SurvivalGenerator generator = load();
    std::set<int> drawn;
    // With four levels and 200 draws, missing one of them by chance is next to impossible.
    for (int i = 0; i < 200; ++i) drawn.insert(generator.place_enemy(100, c.wave)["source_level"].get<int>());
    EXPECT_EQ(drawn, c.levels);
  }
}

TEST_F(SurvivalGeneratorTest, MonstersGrowStrongerWithTheWave) {
  write_level(1, json::array({zombie({{"damage", 2}})}));
  write_level(2, json::array({zombie({{"enemy_type", "witch"}})}));
  SurvivalGenerator generator = load();

  struct Case {
    int wave;
    long long lowestHealth, highestHealth;
    std::set<long long> damages;  // from the template with damage 2 and the one without (1)
    long long turnRate;
  };
  // Health lies between half the wave, rounded down but at least 1, and the wave itself: 3 to 7 at
  // wave 7. Wave 1 sees just the first level, hence a single damage value. The turn rate falls
  // from 6 to 1 and stays there.
  for (const Case& c : {Case{1, 1, 1, {2}, 6}, Case{5, 2, 5, {3, 1}, 2}, Case{7, 3, 7, {3, 1}, 1},
                        Case{10, 5, 10, {4, 2}, 1}}) {
    SCOPED_TRACE("wave " + std::to_string(c.wave));
    long long lowest = 1000, highest = 0;
    std::set<long long> damages;
    for (int i = 0; i < 300; ++i) {
      json monster = generator.place_enemy(100, c.wave);
      lowest = std::min(lowest, monster["health"].get<long long>());
      highest = std::max(highest, monster["health"].get<long long>());
      damages.insert(monster["damage"].get<long long>());
      EXPECT_EQ(monster["behavior"], "hunter");
      EXPECT_EQ(monster["turn_rate"], c.turnRate);
      EXPECT_EQ(monster["x"], 100);
    }
    EXPECT_EQ(lowest, c.lowestHealth);
    EXPECT_EQ(highest, c.highestHealth);
    EXPECT_EQ(damages, c.damages);
  }
}

TEST_F(SurvivalGeneratorTest, HazardsGravesAndCoffinsScaleWithTheWave) {
  struct Case {
    const char* name;
    json record;
    // Chooses the placing method, so that one loop can serve hazards, graves and objects.
    std::function<json(const SurvivalGenerator&, int)> place;
    int wave;
    json expected;  // keys the placed copy must hold
  };
  auto hazard = [](const SurvivalGenerator& g, int wave) { return g.place_hazard(100, wave); };
  auto grave = [](const SurvivalGenerator& g, int wave) { return g.place_grave(100, wave); };
  auto object = [](const SurvivalGenerator& g, int wave) { return g.place_object(100, wave); };
  // The damages match a factor of 1 + wave / 10, rounded down: 4 at wave 9 gives 7.6 and so 7.
  // Other values stop at a bound: the fire interval at 1000, the zombie chance at 50 and the item
  // chance at 10. Graves and coffins lose their fixed item and get "random".
  const Case cases[] = {
      // A storm without numbers starts from 1 damage and 2 skulls, and grows with the wave; a
      // value that is not a number counts as missing.
      {"bare skull storm", {{"type", "skull_storm"}, {"x", 1}, {"y", 0}}, hazard, 1,
       {{"damage", 1}, {"maximum_skulls", 2}}},
      {"bare skull storm late", {{"type", "skull_storm"}, {"x", 1}, {"y", 0}}, hazard, 20,
       {{"damage", 3}, {"maximum_skulls", 6}}},
      {"skull storm of words", {{"type", "skull_storm"}, {"x", 1}, {"y", 0}, {"damage", "a lot"},
       {"maximum_skulls", {{"many", true}}}}, hazard, 3, {{"damage", 1}, {"maximum_skulls", 3}}},
      {"skull storm", {{"type", "skull_storm"}, {"x", 1}, {"y", 0}, {"damage", 4}, {"maximum_skulls", 5}}, hazard, 9,
       {{"damage", 7}, {"maximum_skulls", 6}}},
      {"catapult early", {{"type", "catapult"}, {"x", 1}, {"y", 0}}, hazard, 1, {{"fire_interval", 3900}}},
      {"catapult late", {{"type", "catapult"}, {"x", 1}, {"y", 0}}, hazard, 40, {{"fire_interval", 1000}}},
      {"grasping hands", {{"type", "grasping_hands"}, {"x", 1}, {"y", 0}, {"delay", 700}}, hazard, 20,
       {{"delay", 700}}},
      {"grave early", {{"type", "grave"}, {"x", 1}, {"y", 0}, {"zombie_spawn_chance", 5}}, grave, 1,
       {{"zombie_spawn_chance", 7}, {"item_spawn_chance", 48}, {"item", "random"}}},
      {"grave at wave 30", {{"type", "grave"}, {"x", 1}, {"y", 0}, {"item", "guts"}}, grave, 30,
       {{"zombie_spawn_chance", 50}, {"item_spawn_chance", 10}, {"item", "random"}}},
      {"coffin", {{"type", "coffin"}, {"x", 1}, {"y", 0}, {"item", "guts"}}, object, 3, {{"item", "random"}}},
      {"sound object", {{"x", 1}, {"y", 0}, {"sound", "tree"}, {"hazard", true}}, object, 3,
       {{"sound", "tree"}, {"hazard", true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Overwrites the one level file, so the draw can return nothing but this record.
    write_level(1, json::array({c.record}));
    SurvivalGenerator generator = load();
    json placed = c.place(generator, c.wave);
    for (const auto& [key, value] : c.expected.items()) EXPECT_EQ(placed[key], value) << key;
    // The hunting behavior belongs to monsters and must not spread to what is placed here.
    EXPECT_FALSE(placed.contains("behavior"));
  }
}

TEST_F(SurvivalGeneratorTest, ContainersFallBackToCommonItems) {
  write_level(1, json::array({
                     {{"type", "grave"}, {"x", 1}, {"y", 0}, {"item", "random"}},
                     {{"type", "coffin"}, {"x", 2}, {"y", 0}, {"item", "extra_life"}},
                     {{"type", "coffin"}, {"x", 3}, {"y", 0}},
                 }));
  SurvivalGenerator generator = load();
  // "random", an extra life and a missing item do not count as items of the pack, so the set stays
  // empty and the three common items are drawn.
  EXPECT_TRUE(generator.availableItems.empty());
  std::set<std::string> drawn;
  for (int i = 0; i < 100; ++i) drawn.insert(generator.get_random_container_item());
  EXPECT_EQ(drawn, (std::set<std::string>{"hand_of_glory", "jack_o_lantern", "guts"}));
}

TEST_F(SurvivalGeneratorTest, ContainersNameTheirItemByItsSoundOverride) {
  write_level(1, json::array({
                     {{"type", "coffin"}, {"x", 2}, {"y", 0}, {"item", "guts"},
                      {"sound_overrides", {{"item", "shin_bone"}}}},
                     {{"type", "grave"}, {"x", 1}, {"y", 0}, {"item", "cauldron"}},
                     {{"x", 3}, {"y", 0}, {"sound", "tree"}, {"item", "witch_broom"}},  // not a container
                 }));
  SurvivalGenerator generator = load();
  // The sound override wins over the coffin's own item, so guts is missing here. The broom is
  // missing because a plain sound object is no container.
  EXPECT_EQ(generator.availableItems, (std::set<std::string>{"cauldron", "shin_bone"}));
}

TEST_F(SurvivalGeneratorTest, PlacingMovesTheTemplateButKeepsItsWidth) {
  struct Case {
    const char* name;
    json record;
    json x;
    json xRange;  // null: the copy has none
  };
  // The width is carried over: 40 to 46 is 6 wide and becomes 100 to 106, and the web's 1.5 gives
  // 101.5. A record with just a point must not gain a range.
  const Case cases[] = {
      {"range", {{"x_range", {40, 46}}, {"y", 0}, {"sound", "tree"}}, 100, {100, 106}},
      {"point", {{"x", 40}, {"y", 0}, {"sound", "tree"}}, 100, nullptr},
      // A web stands by its "x" alone, so the range moving would leave it behind.
      {"web with both", {{"type", "spider_web"}, {"x", 40}, {"x_range", {40, 41.5}}, {"y", 2}}, 100, {100, 101.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_level(1, json::array({c.record}));
    json placed = load().place_object(100, 1);
    EXPECT_EQ(placed["x"], c.x);
    // A default json value is null, so a copy without a range compares equal to the null in the
    // table.
    EXPECT_EQ(placed.contains("x_range") ? placed["x_range"] : json(), c.xRange);
    EXPECT_EQ(placed["y"], c.record["y"]);
  }
}

TEST_F(SurvivalGeneratorTest, BadPackFilesAreSkippedWithOneLineEach) {
  // Entries are counted from 1 in the log. The first one and the last three are accepted, odd
  // numbers and all; the rest are refused. In the fifth both ends are finite, but their difference
  // is too large for a double.
  json objects = json::array({
      zombie(),
      5,
      {{"x", 1}},
      {{"enemy_type", "bat"}, {"x_range", "wide"}, {"y", 0}},
      {{"enemy_type", "bat"}, {"x_range", {1e308, -1e308}}, {"y", 0}},
      {{"enemy_type", 7}, {"x", 1}, {"y", 0}},
      {{"x", 3}, {"y", 0}},
      {{"x", 3}, {"y", 0}, {"sound", {{"key", "tree"}}}},
      {{"enemy_type", "ghoul"}, {"x", 1}, {"y", 0}, {"damage", 1e308}},
      {{"type", "skull_storm"}, {"x", 1}, {"y", 0}, {"damage", "lots"}, {"maximum_skulls", -1e300}},
      {{"type", "grave"}, {"x", 1}, {"y", 0}, {"zombie_spawn_chance", -1e308}, {"item", 4}},
  });
  write_level(1, objects,
              {{"ambience", 12}, {"custom_weapons", {{"name", "axe"}}}, {"weapon_sound_overrides", {1}}});
  // The part before the first dot gives the number, so this name and 01.json both claim level 1.
  // The file 1.json is the one that counts, and no impostor may appear among the templates.
  write_file("1.old.json", json({{"objects", {zombie({{"enemy_type", "impostor"}})}}}).dump());
  write_file("01.json", json({{"objects", {zombie({{"enemy_type", "impostor"}})}}}).dump());
  write_file("2.json", "{\"objects\": [");
  write_file("3.json", "[1, 2, 3]");
  // The file itself is a valid level and stays in the level data, although its objects and both of
  // its weapons are refused.
  write_file("4.json", json({{"objects", "none"}, {"custom_weapons", {7, {{"name", "axe"}}}}}).dump());
  write_file("5a.json", "{}");
  write_file("99999999999999999999.json", "{}");
  write_file("6.json", "{\"objects\": [" + std::string(5000, '[') + std::string(5000, ']') + "]}");
  write_file("notes.json", "not a level");
  // A folder whose name looks like a level file: it has to be reported and must not stop the
  // loading.
  fs::create_directory(packDir / "7.json");

  testing::internal::CaptureStdout();
  SurvivalGenerator generator = load();
  std::string log = testing::internal::GetCapturedStdout();

  for (const char* line : {
           "Skipping level file '01.json' of pack 'crypt': level 1 is already read from '1.json'",
           "Skipping level file '1.old.json' of pack 'crypt': level 1 is already read from '1.json'",
           "Skipping level file '2.json' of pack 'crypt': it is not valid JSON",
           "Skipping level file '3.json' of pack 'crypt': it is not a JSON object",
           "Skipping level file '5a.json' of pack 'crypt': its name before the first \".\" is not a level number",
           "Skipping level file '99999999999999999999.json' of pack 'crypt': its name before the first \".\" is "
           "not a level number",
           "Skipping level file '6.json' of pack 'crypt': it is nested too deeply",
           "Skipping level file '7.json' of pack 'crypt': it cannot be read",
           "Skipping \"ambience\" in level 1 of pack 'crypt': it is not a name",
           "Skipping \"custom_weapons\" in level 1 of pack 'crypt': it is not a list",
           "Skipping \"weapon_sound_overrides\" in level 1 of pack 'crypt': it is not a JSON object",
           "Skipping object 2 in level 1 of pack 'crypt': it is not a JSON object",
           "Skipping object 3 in level 1 of pack 'crypt': its \"y\" is missing or not a number",
           "Skipping object 4 in level 1 of pack 'crypt': its \"x_range\" is not a list of two numbers",
           "Skipping object 5 in level 1 of pack 'crypt': its \"x_range\" is not a list of two numbers",
           "Skipping object 6 in level 1 of pack 'crypt': its \"enemy_type\" is not a name",
           "Skipping object 7 in level 1 of pack 'crypt': it is a sound object without a \"sound\" name",
           "Skipping object 8 in level 1 of pack 'crypt': it is a sound object without a \"sound\" name",
           "Skipping \"objects\" in level 4 of pack 'crypt': it is not a list",
           "Skipping custom weapon 1 in level 4 of pack 'crypt': it is not a JSON object",
           "Skipping custom weapon 2 in level 4 of pack 'crypt': Custom weapon \"axe\": \"damage\" is missing",
       }) {
    EXPECT_NE(log.find(std::string(line) + "\n"), std::string::npos) << line;
  }
  // As many lines as are listed above, so there is no second complaint about anything. None of
  // them is about notes.json, which is passed over in silence, whereas 5a.json, starting with a
  // digit, is reported.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 21) << log;

  EXPECT_EQ(generator.levelData.size(), 2u);  // 1.json and 4.json
  // The zombie and the ghoul; the ghoul's huge damage is dealt with when it is placed, not when it
  // is read.
  ASSERT_EQ(generator.enemyTemplates.size(), 2u);
  EXPECT_EQ(generator.enemyTemplates[0]["enemy_type"], "zombie");
  EXPECT_EQ(generator.customWeapons, json::array());
  EXPECT_TRUE(generator.availableItems.empty());

  // Whatever the numbers in the pack, every wave holds numbers the level can use.
  std::function<void(const json&)> expectFinite = [&](const json& value) {
    // A std::function because the lambda has to call itself by name for nested lists and objects.
    if (value.is_number()) {
      EXPECT_TRUE(std::isfinite(value.get<double>())) << value;
    }
    if (value.is_structured()) {
      for (const json& inner : value) expectFinite(inner);
    }
  };
  for (int wave = 1; wave <= 100; ++wave) expectFinite(generator.generate_survival_level(wave, 500));
  bool ghoulPlaced = false;
  // Either monster may be drawn, so the loop tries often, passes over the zombies and notes that a
  // ghoul did turn up.
  for (int i = 0; i < 50; ++i) {
    json monster = generator.place_enemy(50, 3);
    if (monster["enemy_type"] != "ghoul") continue;
    ghoulPlaced = true;
    // A damage of 1e308 is held at one thousand million, which still fits a 32-bit integer.
    EXPECT_EQ(monster["damage"], 1000000000);
  }
  EXPECT_TRUE(ghoulPlaced);
  EXPECT_EQ(generator.place_hazard(50, 3)["damage"], 1);  // "lots" counts as missing: 1, scaled
  // The lower end is held at 0, so the huge negative number cannot reach the level.
  EXPECT_EQ(generator.place_hazard(50, 3)["maximum_skulls"], 0);
  // The share added for the wave is far too small to change a double of this size, so the value
  // comes out as it went in and is still finite.
  EXPECT_EQ(generator.place_grave(50, 3)["zombie_spawn_chance"].get<double>(), -1e308);
}

// Guards the packs that come with the game: the checks that refuse bad records must not refuse one
// of these.
TEST(SurvivalGeneratorShippedPacks, EveryRecordBecomesATemplate) {
  for (const auto& entry : fs::directory_iterator(fs::path(MIRK_SOURCE_DIR) / "levels")) {
    if (!entry.is_directory()) continue;
    const std::string pack = entry.path().filename().string();
    SCOPED_TRACE(pack);
    testing::internal::CaptureStdout();
    SurvivalGenerator generator(pack, entry.path());
    // Each skipped file, object or weapon would print a line, so no output means that everything
    // was accepted.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // Silence alone would also fit a pack without records, so at least one monster is required.
    EXPECT_FALSE(generator.enemyTemplates.empty());
  }
}
