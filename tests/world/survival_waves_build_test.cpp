// Every wave the generator makes from a pack must build into a level, however flawed the pack:
// a record the level would refuse is skipped when the pack is read, never handed to a wave.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "level_fixture.hpp"
#include "src/survival_generator.hpp"
#include "support/test_files.hpp"

using nlohmann::json;

TEST_F(LevelTest, WavesFromAFlawedPackAlwaysBuild) {
  const std::filesystem::path pack = testfiles::fresh_dir("mirk-flawed-pack");
  const json level = {
      {"level_id", 1},
      {"boundaries", {{"left", 0}, {"right", 100}}},
      {"custom_weapons", json::array({{{"name", "rake"}, {"damage", 2}}})},
      {"objects",
       json::array({
           {{"enemy_type", "zombie"}, {"x", 10}, {"y", 0}},
           {{"enemy_type", "ghoul"}, {"x", 10}, {"y", 0}, {"attack_range", "far"}},
           {{"sound", "tree"}, {"x_range", {-1e6, 1e6}}, {"y", 0}},
           {{"sound", "bell"}, {"x", 10}, {"y", 0}, {"static", "yes"}},
           {{"type", "catapult"}, {"x", 12}, {"y", 0}, {"fireInterval", "often"}},
           // Keys that placing writes afresh do not count against a template.
           {{"type", "grave"}, {"x", 30}, {"y", 0}, {"item", 4}},
       })},
  };
  std::ofstream(pack / "1.json") << level.dump();

  testing::internal::CaptureStdout();
  mirk::SurvivalGenerator generator("flawed", pack);
  const std::string log = testing::internal::GetCapturedStdout();
  for (const char* line : {
           "Skipping custom weapon 1 in level 1 of pack 'flawed': Custom weapon \"rake\": \"range\" is missing",
           "Skipping object 2 in level 1 of pack 'flawed': \"attack_range\" must be a number, not \"far\"",
           "Skipping object 4 in level 1 of pack 'flawed': \"static\" must be true or false, not \"yes\"",
           "Skipping object 5 in level 1 of pack 'flawed': \"fireInterval\" must be a number, not \"often\"",
       }) {
    EXPECT_NE(log.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << log;
  }
  EXPECT_EQ(generator.enemyTemplates.size(), 1u);
  EXPECT_EQ(generator.graveTemplates.size(), 1u);
  ASSERT_EQ(generator.objectTemplates.size(), 1u);  // the tree, whose width is kept within a level's reach

  for (int wave = 1; wave <= 30; ++wave) {
    const json record = generator.generate_survival_level(wave, 300 + 7 * wave);
    EXPECT_NO_THROW(build(record, "flawed")) << "wave " << wave;
  }
  std::filesystem::remove_all(pack);
}
