// Every level of every pack under levels/ builds into a live level, introduction and all.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "content/generated_sounds.hpp"
#include "level_fixture.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

TEST_F(LevelTest, EveryLevelOfEveryPackBuilds) {
  const brannock::SoundBank& sounds = content::generated_bank();
  std::vector<fs::path> packs;
  for (const auto& entry : fs::directory_iterator(fs::path(MIRK_SOURCE_DIR) / "levels")) {
    if (entry.is_directory()) packs.push_back(entry.path());
  }
  std::sort(packs.begin(), packs.end());
  ASSERT_FALSE(packs.empty());
  int built = 0;
  for (const fs::path& pack : packs) {
    for (int n = 1; fs::exists(pack / (std::to_string(n) + ".json")); ++n) {
      const fs::path file = pack / (std::to_string(n) + ".json");
      std::ifstream in(file);
      const json record = json::parse(in);
      mirk::Player hero(0, 0, sounds);
      for (int i = 0; i < 100; ++i) script().press(brannock::key::Return);  // through the introduction
      try {
        mirk::Level built_level(record, sounds, hero, pack.filename().string());
        EXPECT_FALSE(built_level.objects.empty()) << file;
        ++built;
      } catch (const mirk::LevelError& e) {
        ADD_FAILURE() << file << ": " << e.what();
      }
    }
  }
  EXPECT_GE(built, 2);
}
