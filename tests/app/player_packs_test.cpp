// The player's own packs under $XDG_DATA_HOME/mirkhallow: listed beside the shipped ones, played
// from there with their own clips, and saved and loaded like any other.
#include <cstdlib>

#include "app_fixture.hpp"

using brannock::key::Down;
using brannock::key::Escape;
using brannock::key::Return;
using brannock::key::Space;
namespace fs = std::filesystem;

class PlayerPacksTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    const char* old = std::getenv("XDG_DATA_HOME");
    savedDataHome = old ? old : "";
    setenv("XDG_DATA_HOME", (base / "data").c_str(), 1);
  }
  void TearDown() override {
    setenv("XDG_DATA_HOME", savedDataHome.c_str(), 1);
    AppTest::TearDown();
  }

  fs::path player_levels() const { return base / "data" / "mirkhallow" / "levels"; }
  void write_player_level(const std::string& pack, int n, const nlohmann::json& record) {
    write_text(player_levels() / pack / (std::to_string(n) + ".json"), record.dump());
  }

  std::string savedDataHome;
};

TEST_F(PlayerPacksTest, ThePlayersPacksAreListedOnceAndTheirCopyWins) {
  write_level("shared", 1, level(1, 10));
  write_level("shipped_only", 1, level(1, 10));
  EXPECT_FALSE(fs::exists(player_levels()));
  EXPECT_EQ(mirk::get_available_games(), (std::vector<std::string>{"shared", "shipped_only"}));
  EXPECT_TRUE(fs::is_directory(player_levels())) << "made at the first listing";

  write_player_level("shared", 1, level(1, 20));
  write_player_level("mine", 1, level(1, 20));
  fs::create_directories(player_levels() / "half_copied");  // no 1.json yet
  write_text(player_levels() / "notes.txt", "not a pack");
  testing::internal::CaptureStdout();
  const std::vector<std::string> packs = mirk::get_available_games();
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(packs, (std::vector<std::string>{"mine", "shared", "shipped_only"}));
  EXPECT_EQ(printed, "Skipping " + (player_levels() / "half_copied").string() + ": no 1.json in it\n");
  EXPECT_EQ(mirk::get_game_dir_path("shared"), player_levels() / "shared");
  EXPECT_EQ(mirk::get_game_dir_path("shipped_only"), base / "levels" / "shipped_only");
  EXPECT_EQ(mirk::get_game_dir_path("half_copied"), base / "levels" / "half_copied");

  // A player's folder that cannot be read is named; the shipped packs stay.
  fs::remove_all(player_levels());
  write_text(player_levels(), "a file where the folder should be");
  testing::internal::CaptureStdout();
  EXPECT_EQ(mirk::get_available_games(), (std::vector<std::string>{"shared", "shipped_only"}));
  EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("Cannot read your packs in " + player_levels().string(), 0), 0u);
}

TEST_F(PlayerPacksTest, APlayersPackPlaysWithItsOwnClipsAndItsSaveLoads) {
  fill_high_score_table(1'000'000'000);  // no name is asked at the end
  write_level("crypt", 1, level(1, 50, {{"name", "Shipped"}}));
  write_player_level("crypt", 1, level(1, 50, {{"name", "Mine"}, {"footstep_sound", "howl"}}));
  testfiles::write_wav(base / "data" / "mirkhallow" / "sounds" / "crypt" / "howl.wav");

  start_story("crypt");
  EXPECT_EQ(app->currentLevel->levelName, "Mine");
  EXPECT_TRUE(app->get_sounds().contains("howl")) << "the clip from the player's sounds/crypt/";
  auto [saved, message] = app->saveManager.create_save(*app->player, 1, app->gameStartTime, app->currentGame, true);
  ASSERT_TRUE(saved) << message;

  app.reset();
  app = std::make_unique<mirk::Mirkhallow>(bank);
  script().press(Down).press(Down).press(Return)  // main menu: load_game, past the high scores
      .press(Down).press(Return)                  // the only save
      .pause(500).press(Escape)
      .pause(200).press(Space).press(Return);  // the game-over report
  until_script_ends([&] { app->run(); });
  EXPECT_EQ(app->currentGame, "crypt");
  ASSERT_TRUE(app->currentLevel);
  EXPECT_EQ(app->currentLevel->levelName, "Mine");
}
