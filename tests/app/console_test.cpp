// The developer console: its command words and replies, opening it from the story loop, and
// the warp menu.
#include <utility>

#include "app/console.hpp"
#include "app_fixture.hpp"
#include "src/coffin.hpp"
#include "support/player_state.hpp"

namespace key = brannock::key;

// Drives the developer console against a two-level story pack, judging commands by the last thing
// spoken and by the player and level state left behind. Most tests hand a command word straight to
// a console made for that one call, so whatever outlasts a command, such as god mode or the
// used-up save, has to live in the game itself. Commands that open a menu take their keys from the
// script, which must be queued before the command runs. One test goes through the story loop
// instead, to cover the keys that open the console.
class ConsoleTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    write_level("pack", 1, level(1, 100, {{"player_start", {{"x", 2}, {"y", 0}}}}));
    write_level("pack", 2, level(2, 100, {{"player_start", {{"x", 4}, {"y", 0}}}}));
    start_story("pack");
  }

  // Runs a command and gives the last reply (the clock moves on so a repeated reply is heard).
  std::string reply(const std::string& command) {
    // Speech is cleared before the command, so an empty result means that this command said
    // nothing.
    clock().advance(1000);
    spoken().clear();
    mirk::Console(app->play).process_command(command);
    return spoken().last();
  }
  mirk::Player& p() { return *app->play.player; }
};

TEST_F(ConsoleTest, CommandsChangeThePlayerAndSayWhatTheyDid) {
  // The rows run in order on one player and lean on each other: the bone dust goes from 100 to
  // 200, and the repeated words show a toggle and a second grant that finds nothing left to give.
  const std::pair<const char*, const char*> replies[] = {
      {"  WKHGCIB ", "Health restored to 10"},  // capitals and blanks; full health stays full
      {"vhllxxjvxdhpr", "Extra life granted. You now have 2 lives"},
      {"kiylibfexyv", "100 bone dust granted. You now have 100 bone dust and 100 save bone dust"},
      {"zifecw", "Bone dust set to 200. You now have 200 bone dust and 200 save bone dust"},
      {"wjfasbiihdwny", "100 jack o'lanterns granted. You now have 100 jack o'lanterns"},
      {"atlvmztfaz", "13 jack o'lanterns, this power courses through my soul."},
      {"hzdtxnthc", "God mode enabled"},
      {"hzdtxnthc", "God mode disabled"},
      {"knjwjmev", "Granted witch broom, nunchucks"},
      {"knjwjmev", "You already have all weapons"},
      {"", "Unknown command"},
      {"wkhgcib please", "Unknown command"},
      {"xewghzfbk", "No enemies found"},
  };
  for (auto [command, expected] : replies) EXPECT_EQ(reply(command), expected) << '"' << command << '"';
  EXPECT_EQ(p().get_lives(), 2);
  EXPECT_EQ(p().get_jack_o_lanterns(), 13);
  EXPECT_FALSE(p().in_god_mode());

  // Health was full in the table above, so it is lowered here to show that the command really
  // restores it.
  PlayerTestAccess::set_health(p(), 3);
  EXPECT_EQ(reply("wkhgcib"), "Health restored to 10");

  // The fraction is dropped, not rounded: a player at 7.8 gets a coffin at 7. The new coffin is
  // expected last in the object list.
  p().move_to(7.8);
  const size_t objects = app->play.currentLevel->objects().size();
  EXPECT_EQ(reply("imqylrdbpi"), "Coffin spawned at your location");
  ASSERT_EQ(app->play.currentLevel->objects().size(), objects + 1);
  const auto* coffin = mirk::object_as<mirk::CoffinObject>(app->play.currentLevel->objects().back().get());
  ASSERT_TRUE(coffin);
  EXPECT_EQ(coffin->xPos, 7);

  EXPECT_EQ(reply("gravelurker"), "MAXIMUM POWER! All stats maxed, all weapons granted, god mode enabled");
  EXPECT_EQ(p().get_max_health(), 20);
  EXPECT_EQ(p().get_health(), 20);
  EXPECT_EQ(p().get_lives(), 13);
  EXPECT_EQ(p().get_coins(), 999);
  EXPECT_EQ(p().get_save_bone_dust(), 999);
  EXPECT_EQ(p().get_jack_o_lanterns(), 99);
  // The starting weapon plus the broom and nunchucks granted in the table; the second grant adds
  // no duplicates.
  EXPECT_EQ(p().get_weapons().size(), 3u);
  EXPECT_TRUE(p().in_god_mode());

  // Without a player, the player's commands do nothing at all.
  app->play.currentLevel.reset();
  app->play.player.reset();
  EXPECT_EQ(reply("vhllxxjvxdhpr"), "");
  EXPECT_EQ(reply("hzdtxnthc"), "");
}

TEST_F(ConsoleTest, TheFreeSaveWorksOncePerLevel) {
  EXPECT_EQ(reply("gitzpkby"), "Game saved");
  EXPECT_EQ(p().get_save_bone_dust(), 0) << "the free save costs nothing";
  EXPECT_TRUE(app->saveManager.has_saves());
  EXPECT_EQ(reply("gitzpkby"), "Save already used for this level");

  // One Down reaches the first entry, level 1. Loading a level gives the free save back, even when
  // it is the level already being played.
  script().press(key::Down).press(key::Return);  // warp to level 1 again
  EXPECT_EQ(reply("aynxubi"), "Warped to level 1");
  EXPECT_EQ(reply("gitzpkby"), "Game saved");

  // The save just made used up the allowance. It is given back so that the refusal can come from
  // nothing but the level's id.
  app->play.canSave = true;
  app->play.currentLevel->levelId = mirk::survivalLevelId;
  EXPECT_EQ(reply("gitzpkby"), "Cannot save in survival mode");
}

TEST_F(ConsoleTest, TheConsoleOpensFromTheStoryLoopButNotOnSurvivalLevels) {
  script()
      .press('`').type("VHLLXXJVXDHPR").press(key::Return)
      .press('\'').press(key::Escape)  // cancelled: nothing runs
      .pause(500).press(key::Escape)
      .pause(200).press(key::Return);  // the game-over report
  app->story.play(1);
  EXPECT_TRUE(said("Extra life granted. You now have 2 lives"));
  EXPECT_EQ(p().get_lives(), 2);
  EXPECT_TRUE(said("Cancelled"));

  write_level("waves", 1, level(999, 100));
  start_story("waves");
  // Without this, the console prompt spoken in the first half would still be found by the last
  // check.
  spoken().clear();
  script().press('`').type("vhllxxjvxdhpr").press(key::Return).pause(500).press(key::Escape).pause(200).press(key::Return);
  app->story.play(1);
  EXPECT_EQ(p().get_lives(), 1) << "the typed word went to the level, not to a console";
  EXPECT_EQ(said_containing("Enter console command:"), "");
}

TEST_F(ConsoleTest, WarpLoadsTheChosenLevelFreshAndCancelLeavesAll) {
  // Health, position and the used save are set to values a fresh load would not give, so the
  // checks can tell what a warp resets and what it keeps.
  PlayerTestAccess::set_health(p(), 6);
  p().move_to(30);
  app->play.canSave = false;

  script().press(key::Down).press(key::Down).press(key::Down).press(key::Return);  // Cancel
  EXPECT_EQ(reply("aynxubi"), "Cancel");
  EXPECT_EQ(app->play.currentLevel->levelId, 1);
  EXPECT_EQ(p().get_x(), 30);

  script().press(key::Down).press(key::Down).press(key::Return);  // Level 2
  EXPECT_EQ(reply("aynxubi"), "Warped to level 2");
  EXPECT_EQ(app->play.currentLevel->levelId, 2);
  EXPECT_EQ(app->play.levelNumber, 2);
  EXPECT_TRUE(app->play.canSave);
  // Level 2 starts its player at 4, while the health of 6 is carried over.
  EXPECT_EQ(p().get_x(), 4);
  EXPECT_EQ(p().get_health(), 6);
  EXPECT_TRUE(said("Warp to which level?"));

  app->play.currentGame.reset();
  EXPECT_EQ(reply("aynxubi"), "No game loaded");
}

TEST_F(ConsoleTest, EnemyReportAndWarpFailures) {
  EXPECT_EQ(reply("xewghzfbk"), "No enemies found");

  // Written after the story began, yet the menu offers it, so the third entry is now level 3 and
  // no longer Cancel.
  write_level("pack", 3, level(3, 100, {{"objects", {{{"enemy_type", "zombie"}, {"x", 50}, {"y", 0}},
                                                    {{"enemy_type", "witch"}, {"x", 20}, {"y", 0}}}}}));
  script().press(key::Down).press(key::Down).press(key::Down).press(key::Return);  // Level 3
  EXPECT_EQ(reply("aynxubi"), "Warped to level 3");
  p().move_to(2);
  // The witch is 18 away and the zombie 48, so the nearer one is named although it comes second in
  // the list.
  EXPECT_EQ(reply("xewghzfbk"), "Closest enemy: witch close to the right");
  EXPECT_TRUE(said("2 enemies remaining on this level"));
  for (auto& enemy : app->play.currentLevel->enemies()) enemy->isActive = false;
  EXPECT_EQ(reply("xewghzfbk"), "No active enemies on this level");

  // A level that became unreadable since the menu listed it.
  write_text(pack_dir("pack") / "2.json", "{ broken");
  script().press(key::Down).press(key::Down).press(key::Return).press(key::Return);  // Level 2, then its box
  EXPECT_EQ(reply("aynxubi"), "Failed to load level 2");
  // A failed load must leave the level being played in place.
  EXPECT_EQ(app->play.currentLevel->levelId, 3);

  app->play.currentGame = "empty";
  pack_dir("empty");
  EXPECT_EQ(reply("aynxubi"), "No levels found");
}
