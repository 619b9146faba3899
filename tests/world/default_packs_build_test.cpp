// Every level of every pack under levels/ builds into a live level, introduction and all; so do
// the survival waves made from each pack.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "content/generated_sounds.hpp"
#include "level_fixture.hpp"
#include "src/survival_generator.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

TEST_F(LevelTest, EveryLevelOfEveryPackBuilds) {
  const brannock::SoundBank& sounds = content::generated_bank();
  std::vector<fs::path> packs;
  for (const auto& entry : fs::directory_iterator(fs::path(MIRK_SOURCE_DIR) / "levels")) {
    if (entry.is_directory()) packs.push_back(entry.path());
  }
  // Directory order is unspecified, so sorting gives the packs the same order on each run.
  std::sort(packs.begin(), packs.end());
  ASSERT_FALSE(packs.empty());
  int built = 0;
  for (const fs::path& pack : packs) {
    // Counting starts at 1.json and ends at the first number without a file, so a pack's levels
    // have to be numbered without gaps.
    for (int n = 1; fs::exists(pack / (std::to_string(n) + ".json")); ++n) {
      const fs::path file = pack / (std::to_string(n) + ".json");
      std::ifstream in(file);
      const json record = json::parse(in);
      mirk::Player hero(0, 0, sounds);
      // The key presses are queued before the level is made, because the introduction runs while
      // it is being built.
      for (int i = 0; i < 100; ++i) script().press(brannock::key::Return);  // through the introduction
      try {
        mirk::Level built_level(record, sounds, hero, pack.filename().string());
        ++built;
      } catch (const brannock::Refusal& e) {
        // A refusal is recorded without ending the test, so one run names each refused level.
        ADD_FAILURE() << file << ": " << e.what();
      }
    }
  }
  // Without a minimum, packs that held no 1.json would let the test pass with nothing built.
  EXPECT_GE(built, 2);
}

TEST_F(LevelTest, SurvivalWavesOfEveryPackBuild) {
  const brannock::SoundBank& sounds = content::generated_bank();
  for (const auto& entry : fs::directory_iterator(fs::path(MIRK_SOURCE_DIR) / "levels")) {
    if (!entry.is_directory()) continue;
    mirk::SurvivalGenerator generator(entry.path().filename().string(), entry.path());
    // One hero serves all twelve waves of a pack, while the test above makes a new one for each
    // level.
    mirk::Player hero(0, 0, sounds);
    for (int wave = 1; wave <= 12; ++wave) {
      // The second argument grows with the wave, from 320 for wave 1 to 540 for wave 12.
      const json record = generator.generate_survival_level(wave, 300 + 20 * wave);
      try {
        mirk::Level built_level(record, sounds, hero, entry.path().filename().string());
        EXPECT_TRUE(built_level.is_survival());
      } catch (const brannock::Refusal& e) {
        ADD_FAILURE() << entry.path() << " wave " << wave << ": " << e.what();
      }
    }
  }
}
