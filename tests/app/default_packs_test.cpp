// The packs the game ships with: every one passes the level check, and every level of it builds
// in the application and stands at the number of its file.
#include "app_fixture.hpp"

namespace fs = std::filesystem;

TEST_F(AppTest, EveryShippedLevelLoads) {
  mirk::set_levels_base_path(MIRK_SOURCE_DIR);
  const std::vector<std::string> packs = mirk::get_available_games();
  ASSERT_FALSE(packs.empty());
  for (const std::string& pack : packs) {
    app->play.currentLevel.reset();
    app->play.player.reset();
    app->play.currentGame = pack;
    app->play.initialize_pack_sounds();
    EXPECT_EQ(app->play.validate_levels(), std::vector<std::string>{}) << pack;
    int levels = 0;
    for (int n = 1; fs::exists(mirk::get_level_path(pack, n)); ++n) {
      for (int i = 0; i < 50; ++i) script().press(brannock::key::Return);  // its dialogue and description
      ASSERT_TRUE(app->play.load_level(n)) << pack << " " << n;
      EXPECT_EQ(app->play.currentLevel->levelId, n) << pack;
      levels = n;
    }
    EXPECT_GT(levels, 0) << pack;
  }
}
