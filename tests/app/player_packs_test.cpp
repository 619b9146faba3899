// The player's own packs under $XDG_DATA_HOME/mirkhallow: listed beside the shipped ones, played
// from there with their own clips, and saved and loaded like any other.
#include <sys/stat.h>

#include <cstdlib>

#include "app_fixture.hpp"

using brannock::key::Down;
using brannock::key::Escape;
using brannock::key::Return;
using brannock::key::Space;
namespace fs = std::filesystem;

// Checks how the player's own packs are listed, chosen over shipped ones of the same name, played
// and loaded from a save. The fixture points XDG_DATA_HOME into the test's folder, so the game
// looks for the player's files there, and puts the variable back afterwards. Tests write shipped
// levels with write_level and the player's with write_player_level, then ask get_available_games
// and get_game_dir_path or play through app. Printed reasons are caught from standard output
// around the listing call.
class PlayerPacksTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // An unset variable gives a null pointer, from which no std::string may be made. The value is
    // copied because the pointer may not stay good once setenv has run.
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
  // Must come before the first listing, which is what makes the folder.
  EXPECT_FALSE(fs::exists(player_levels()));
  EXPECT_EQ(mirk::get_available_games(), (std::vector<std::string>{"shared", "shipped_only"}));
  EXPECT_TRUE(fs::is_directory(player_levels())) << "made at the first listing";

  write_player_level("shared", 1, level(1, 20));
  write_player_level("mine", 1, level(1, 20));
  fs::create_directories(player_levels() / "half_copied");  // no 1.json yet
  // A plain file among the packs is passed over without a word: the printed text below has to
  // match exactly and names only half_copied.
  write_text(player_levels() / "notes.txt", "not a pack");
  testing::internal::CaptureStdout();
  const std::vector<std::string> packs = mirk::get_available_games();
  const std::string printed = testing::internal::GetCapturedStdout();
  // The names from both places come in one sorted list, with "shared" in it once.
  EXPECT_EQ(packs, (std::vector<std::string>{"mine", "shared", "shipped_only"}));
  EXPECT_EQ(printed, "Skipping " + (player_levels() / "half_copied").string() + ": no 1.json in it\n");
  EXPECT_EQ(mirk::get_game_dir_path("shared"), player_levels() / "shared");
  EXPECT_EQ(mirk::get_game_dir_path("shipped_only"), base / "levels" / "shipped_only");
  // Without a 1.json the player's folder does not win, so the path falls back to the shipped
  // levels, even though no such pack is there either.
  EXPECT_EQ(mirk::get_game_dir_path("half_copied"), base / "levels" / "half_copied");

  // A player's folder that cannot be read is named; the shipped packs stay.
  fs::remove_all(player_levels());
  // The folder had to be removed first, as a file cannot take its name while it exists.
  write_text(player_levels(), "a file where the folder should be");
  testing::internal::CaptureStdout();
  EXPECT_EQ(mirk::get_available_games(), (std::vector<std::string>{"shared", "shipped_only"}));
  // rfind from position 0 can match only at the very start, so this tests the beginning of the
  // text and leaves the reason after it open.
  EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("Cannot read your packs in " + player_levels().string(), 0), 0u);
}

// A folder among the player's packs that cannot be played is skipped with what is really wrong
// with it, not called a pack without a first level; the folder is left as it was.
TEST_F(PlayerPacksTest, AFolderThatIsNoPackIsSkippedWithItsReason) {
  const fs::path folder = player_levels() / "odd";
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* reason;
  } cases[] = {
      {"no first level", [&] { fs::create_directories(folder); }, "no 1.json in it"},
      {"a first level that is a pipe",
       [&] {
         fs::create_directories(folder);
         ::mkfifo((folder / "1.json").c_str(), 0644);
       },
       "its 1.json is not a regular file"},
      {"a first level that is a device",
       [&] {
         fs::create_directories(folder);
         fs::create_symlink("/dev/zero", folder / "1.json");
       },
       "its 1.json is not a regular file"},
      {"a folder that cannot be listed",
       [&] {
         write_player_level("odd", 1, level(1, 10));
         // The level is written first, since nothing can be put into the folder once its rights
         // are gone.
         fs::permissions(folder, fs::perms::none);
       },
       "the folder cannot be read: Permission denied"},
      {"a folder that can be listed but not looked into",
       [&] {
         write_player_level("odd", 1, level(1, 10));
         // Read without execute lets the names be listed but not the files be reached, so the
         // reason is about 1.json and not about the folder.
         fs::permissions(folder, fs::perms::owner_read);
       },
       "its 1.json cannot be read: Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(player_levels());
    fs::create_directories(player_levels());
    c.make();
    testing::internal::CaptureStdout();
    std::vector<std::string> packs;
    {
      // Root would read past the permission bits, and the last two cases would then list the pack.
      testfiles::WithoutRootsRights asAPlayer;
      packs = mirk::get_available_games();
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Skipping " + folder.string() + ": " + c.reason + "\n");
    EXPECT_TRUE(packs.empty());
    // Given back so that the next round's remove_all can empty the folder.
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_TRUE(fs::is_directory(folder));
  }
}

TEST_F(PlayerPacksTest, APlayersPackPlaysWithItsOwnClipsAndItsSaveLoads) {
  fill_high_score_table(1'000'000'000);  // no name is asked at the end
  write_level("crypt", 1, level(1, 50, {{"name", "Shipped"}}));
  // The two copies differ in name, so levelName tells which one was loaded. The footstep clip
  // exists only among the player's sounds.
  write_player_level("crypt", 1, level(1, 50, {{"name", "Mine"}, {"footstep_sound", "howl"}}));
  testfiles::write_wav(base / "data" / "mirkhallow" / "sounds" / "crypt" / "howl.wav");

  start_story("crypt");
  EXPECT_EQ(app->play.currentLevel->levelName, "Mine");
  EXPECT_TRUE(app->play.get_sounds().contains("howl")) << "the clip from the player's sounds/crypt/";
  auto saved = app->saveManager.create_save(*app->play.player, 1, app->play.gameStartTime, app->play.currentGame, true);
  // Stops the test here, as the menu keys below count on a save being there.
  ASSERT_TRUE(saved) << saved.reason();

  // Destroys the old app before the new one is built; the assignment alone would build the new one
  // while the old still lived. A fresh app also has to get the game from the save, not from
  // memory.
  app.reset();
  app = std::make_unique<mirk::Mirkhallow>(bank);
  // The keys are queued before run() starts, so their order has to match the screens as they come
  // up.
  script().press(Down).press(Down).press(Return)  // main menu: load_game, past the high scores
      .press(Down).press(Return)                  // the only save
      .pause(500).press(Escape)
      .pause(200).press(Space).press(Return);  // the game-over report
  until_script_ends([&] { app->run(); });
  EXPECT_EQ(app->play.currentGame, "crypt");
  ASSERT_TRUE(app->play.currentLevel);
  EXPECT_EQ(app->play.currentLevel->levelName, "Mine");
}
