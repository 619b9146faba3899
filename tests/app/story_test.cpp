// The application driven by key presses on the manual clock: the main menu flow into a story
// game, the level report, death and restart, the end of a pack and the game-over report.
#include "app_fixture.hpp"
#include "libbrannock/config_service.hpp"
#include "libbrannock/player_settings.hpp"
#include "support/game_report.hpp"

using brannock::key::Down;
using brannock::key::Escape;
using brannock::key::Return;
using brannock::key::Right;
using brannock::key::Space;
using brannock::key::Up;
namespace fs = std::filesystem;

TEST_F(AppTest, MainMenuToTheSecondLevelIntro) {
  // A pack whose name has both blanks and underscores is listed with blanks and found again.
  write_level("old crypt_two", 1, level(1, 2));
  write_level("old crypt_two", 2, level(2, 50, {{"name", "Bell Tower"}, {"description", "The bells toll."}}));
  write_level("another", 1, level(1, 2));

  script()
      .press(Return)                        // main menu: play
      .press(Down).press(Down).press(Return)  // pack menu: "another", then "old crypt two"
      .press(Down).press(Return)            // mode menu: Story
      .key_down(Right)                      // walk to the end of level 1
      .pause(3000).key_up(Right)
      .press(Space)                         // the level report, read whole
      .press(Return)
      .press(Return);                       // level 2 introduction waits for the player
  until_script_ends([&] { app->run(); });

  EXPECT_TRUE(said("old crypt two"));
  EXPECT_EQ(app->play.currentGame, "old crypt_two");
  EXPECT_TRUE(said("Level 1, Level1, complete!"));
  const std::string report = said_containing("Time taken:");
  EXPECT_NE(report.find("Enemies killed: 0"), std::string::npos) << report;
  EXPECT_NE(report.find("Score: 10000"), std::string::npos) << report;
  EXPECT_EQ(report.find("Total time"), std::string::npos) << report;
  EXPECT_NE(said_containing("Level 2, Bell Tower. The bells toll."), "");
  ASSERT_TRUE(app->play.currentLevel);
  EXPECT_EQ(app->play.currentLevel->levelId, 2);
  EXPECT_EQ(app->play.levelNumber, 2);
}

TEST_F(AppTest, BadLevelFilesAreListedBeforeAnythingIsPlayed) {
  const fs::path dir = pack_dir("broken");
  write_text(dir / "1.json", "{\"level_id\": 1,");
  fs::create_directories(dir / "2.json");  // a folder where a file should be
  write_text(dir / "3.json", "{\"level_id\": 3, \"x\": 1e400}");  // a number no double holds
  write_level("broken", 5, level(5, 2));   // beyond a gap: never looked at
  write_text(dir / "5.json", "not json at all");
  app->play.currentGame = "broken";

  const std::vector<std::string> errors = app->play.validate_levels();
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0].rfind("Level 1: Invalid JSON format - ", 0), 0u) << errors[0];
  EXPECT_EQ(errors[1], "Level 2: Error reading file - it is not a regular file");
  EXPECT_EQ(errors[2].rfind("Level 3: Invalid JSON format - ", 0), 0u) << errors[2];

  // Through the menus: the list is shown and the game goes back to the main menu.
  script().press(Return).press(Down).press(Return).press(Space).press(Return);
  until_script_ends([&] { app->run(); });
  EXPECT_NE(said_containing("Level files contain errors:\nLevel 1: Invalid JSON format"), "");
  EXPECT_NE(said_containing("\nPlease fix these errors before playing."), "");
  EXPECT_FALSE(app->play.currentLevel);
  EXPECT_EQ(spoken().last(), "play");
}

TEST_F(AppTest, ALevelThatCannotBeBuiltIsReportedAndChangesNothing) {
  write_level("pack", 1, level(1, 20, {{"player_start", {{"x", 3}, {"y", 0}}}}));
  // Each of these exists and parses but cannot be played.
  write_level("pack", 2, level(2, 20, {{"objects", {{{"type", "grave"}, {"x", "ten"}, {"y", 0}}}}}));
  nlohmann::json noStart = level(3, 20);
  noStart.erase("player_start");
  write_level("pack", 3, noStart);
  write_text(pack_dir("pack") / "4.json", "[1, 2");
  fs::create_symlink("5.json", pack_dir("pack") / "5.json");  // a link to itself: no file, nor the pack's end
  write_text(pack_dir("pack") / "7.json", "{\"level_id\": 21e308}");  // a number no double holds
  start_story("pack");
  app->play.player->move_to(7);

  for (int n : {2, 3, 4, 5, 7}) {
    script().press(Return);
    EXPECT_FALSE(app->play.load_level(n)) << n;
    const std::string box = said_containing("Cannot play levels/pack/" + std::to_string(n) + ".json: ");
    EXPECT_NE(box, "") << n;
    EXPECT_EQ(app->play.player->get_x(), 7) << "the player is not moved by a level that was refused";
    ASSERT_TRUE(app->play.currentLevel);
    EXPECT_EQ(app->play.currentLevel->levelId, 1);
  }
  EXPECT_NE(said_containing("\"x\" must be a number"), "");
  EXPECT_NE(said_containing("\"player_start\" is missing"), "");
  EXPECT_NE(said_containing("5.json: Too many levels of symbolic links"), "");
  EXPECT_FALSE(app->play.load_level(6));

  // Story on a pack without level 1 goes back to the main menu without a word.
  pack_dir("empty");
  script().press(Return).press(Down).press(Return).press(Down).press(Return);
  spoken().clear();
  until_script_ends([&] { app->run(); });
  EXPECT_TRUE(said("Story"));
  EXPECT_EQ(spoken().last(), "play");
}

TEST_F(AppTest, ADeathWithLivesLeftRestartsTheLevelAndItsTimer) {
  // An open grave at 2 between the start and the end at 5.
  write_level("pack", 1, level(1, 5, {{"objects", {{{"type", "grave"}, {"x", 2}, {"y", 0}}}}}));
  write_level("pack", 2, level(2, 50, {{"description", "Next."}}));
  start_story("pack");
  const int64_t gameStart = *app->play.gameStartTime;
  app->play.player->set_lives(2);
  app->play.canSave = false;  // as after the console's free save in this level

  script()
      .pause(10000).key_down(Right)  // ten seconds in, walk into the grave
      .pause(700).key_up(Right)      // released after the fall, before the grave comes again
      .pause(1000).key_down(Up).key_down(Right)  // jump over it this time
      .pause(4000).key_up(Right).key_up(Up)
      .press(Space).press(Return)  // the level report
      .press(Return);              // level 2 introduction
  until_script_ends([&] { app->story.play(1); });

  EXPECT_TRUE(said("You fell in an open grave! Now, it's yours!"));
  EXPECT_EQ(app->play.player->get_lives(), 1);
  EXPECT_EQ(app->play.player->get_health(), app->play.player->get_max_health());
  EXPECT_EQ(*app->play.gameStartTime, gameStart);
  const int seconds = seconds_taken(said_containing("Time taken:"));
  EXPECT_GE(seconds, 0);
  EXPECT_LT(seconds, 10) << "the level timer starts again after the death";
  EXPECT_EQ(app->play.currentLevel->levelId, 2);
  EXPECT_TRUE(app->play.canSave) << "a completed level allows the free save again";
}

// The player, standing at the level's end, is caught by grasping hands in the same frame: the
// death is handled and the end is not taken. The level is built again from its file: the player
// stands at "player_start" and the monster killed before is back.
TEST_F(AppTest, ADeathAtTheEndRebuildsTheLevelInsteadOfFinishingIt) {
  const nlohmann::json hands = {{"type", "grasping_hands"}, {"x_range", {35, 40}}, {"y", 0}, {"delay", 0},
                                {"crumble_speed", 5}};
  const nlohmann::json witch = {{"enemy_type", "witch"}, {"x", 25}, {"y", 0}};
  write_level("pack", 1, level(1, 40, {{"player_start", {{"x", 3}, {"y", 0}}}, {"objects", {hands, witch}}}));
  write_level("pack", 2, level(2, 50, {{"description", "Next."}}));
  start_story("pack");
  app->play.player->set_lives(2);
  ASSERT_EQ(app->play.currentLevel->enemies().size(), 1u);
  app->play.currentLevel->enemies()[0]->isActive = false;
  app->play.player->move_to(40);

  // A few frames after the death, Escape: the game-over report, whose wait for a key ends the test.
  script().at(clock().ticks() + 100, {.type = brannock::EventType::KeyDown, .key = Escape}).key_up(Escape);
  until_script_ends([&] { app->story.play(1); });

  EXPECT_EQ(app->play.player->get_lives(), 1);
  EXPECT_FALSE(said("Level 1, Level1, complete!"));
  ASSERT_TRUE(app->play.currentLevel);
  EXPECT_EQ(app->play.currentLevel->levelId, 1);
  EXPECT_EQ(app->play.levelNumber, 1);
  EXPECT_EQ(app->play.player->get_x(), 3);
  ASSERT_EQ(app->play.currentLevel->enemies().size(), 1u);
  EXPECT_TRUE(app->play.currentLevel->enemies()[0]->isActive);
}

TEST_F(AppTest, EscapeEndsTheGameWithTheReport) {
  write_level("pack", 1, level(1, 50));
  start_story("pack");

  script().pause(3000).press(Escape)
      .pause(200).press(Space).press(Return);  // after the game-over cut scene
  app->story.play(1);

  const std::string report = said_containing("Game Over!");
  for (const char* line : {"Total Bone dust: 0", "Total Enemies killed: 0", "Total Coffins broken: 0",
                           "Total Items collected: 0", "Final Score: 0"}) {
    EXPECT_NE(report.find(line), std::string::npos) << line << " in " << report;
  }
  EXPECT_EQ(report.find("Total Total time"), std::string::npos);
  EXPECT_EQ(report.find("levelsCompleted"), std::string::npos);
  EXPECT_EQ(seconds_taken(report), 2);
  EXPECT_EQ(said_containing("on the scoreboard"), "") << "a score of 0 never enters the table";
}

// With confirm_quit on, Escape asks first: any other key plays on, Enter ends the game.
TEST_F(AppTest, EscapeAsksFirstWhenThePlayerWantsItTo) {
  write_level("pack", 1, level(1, 50));
  start_story("pack");
  brannock::ConfigService::get_instance().localConfig.set("gameplay", "confirm_quit", "on");
  brannock::player_settings().restore();

  script().pause(1000).press(Escape).press(brannock::key::Left)  // plays on
      .pause(2000).press(Escape).press(Return)                    // ends it
      .pause(200).press(Space).press(Return);                     // after the game-over cut scene
  app->story.play(1);

  const std::vector<std::string> said = spoken().texts();
  EXPECT_EQ(std::count(said.begin(), said.end(), "End the game? Enter ends it, any other key plays on."), 2);
  EXPECT_EQ(seconds_taken(said_containing("Game Over!")), 2);  // as Escape alone at 3 s: the level starts first
}

TEST_F(AppTest, AScoreThatEarnsAPlaceAsksForTheName) {
  write_level("pack", 1, level(1, 50));
  start_story("pack");
  app->play.player->get_scoreboard().set_score(2'000'000'000);  // first place, whatever the table holds

  script().pause(3000).press(Escape)
      .type("Ada").press(Return)               // the name for the table
      .press(Return)                           // the congratulation box
      .pause(200).press(Space).press(Return);  // after the game-over cut scene
  app->story.play(1);

  EXPECT_NE(said_containing("Congratulations Ada! You got position 1 on the scoreboard!"), "");
  EXPECT_NE(said_containing("Final Score: 2000000000"), "");
  EXPECT_EQ(brannock::Scoreboard().get_high_scores().front(), (brannock::HighScore{"Ada", 2'000'000'000}));
}

// Walking right into an open grave with the last life, Right and D held on: the name entry
// opens while both are down. Neither their repeats nor the text a held key goes on sending may
// reach it; only what is typed after it opened does.
TEST_F(AppTest, KeysHeldThroughADeathDoNotActOnTheNameEntry) {
  write_level("pack", 1, level(1, 50, {{"objects", {{{"type", "grave"}, {"x", 2}, {"y", 0}}}}}));
  start_story("pack");
  app->play.player->set_lives(1);
  app->play.player->get_scoreboard().set_score(2'000'000'000);

  script()
      .key_down(brannock::key::D).key_down(Right)
      .pause(3000).text("d")                   // the held D's own text, well into the entry
      .pause(1000).type("Ada").press(Return)   // the name
      .press(Return)                           // the congratulation box
      .pause(200).press(Space).press(Return);  // the game-over report
  app->story.play(1);

  ASSERT_TRUE(said("New high score! Enter your name: Empty text field"));
  EXPECT_FALSE(said("End of text"));
  EXPECT_NE(said_containing("Congratulations Ada! You got position 1"), "");
}

// The Return that closed the level report is still down as the next level's box opens: it
// does not close the box, which waits for a key pressed for it.
TEST_F(AppTest, TheKeyThatClosedTheReportDoesNotCloseTheNextLevelsBox) {
  write_level("pack", 1, level(1, 1));
  write_level("pack", 2, level(2, 50, {{"description", "Next."}}));
  start_story("pack");

  script()
      .key_down(Right).pause(1000).key_up(Right)   // to the end; the report opens meanwhile
      .key_down(Return).pause(1500).key_up(Return)  // the report, closed by a long press
      .press(Space)                                 // asks the box to say it again
      .press(Return);
  until_script_ends([&] { app->story.play(1); });

  const std::string box = "Level 2, Level2. Next.\nPress any key to repeat or enter to continue.";
  const std::vector<std::string> texts = spoken().texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), box), 2);
  EXPECT_EQ(app->play.currentLevel->levelId, 2);
}

TEST_F(AppTest, TheEndOfAPackPlaysItsEndSceneOrCongratulates) {
  fill_high_score_table(1'000'000'000);  // the level's points earn no place: no name is asked
  write_level("plain", 1, level(1, 1));
  start_story("plain");
  script().key_down(Right).pause(1000).key_up(Right).press(Return)  // level report
      .press(Return)                                                 // congratulation box
      .pause(200).press(Return);                                     // game over
  app->story.play(1);
  EXPECT_NE(said_containing("Congratulations! You've completed all available levels!"), "");
  EXPECT_NE(said_containing("Game Over!"), "");

  // With both an end.wav and an end.ogg, the WAV is the one that plays.
  write_level("scene", 1, level(1, 1));
  testfiles::write_wav(pack_dir("scene") / "end.wav", 4410, 44100);
  testfiles::write_wav(pack_dir("scene") / "end.ogg", 44100, 44100);  // not even a real OGG: never opened
  start_story("scene");
  spoken().clear();
  script().key_down(Right).pause(1000).key_up(Right).press(Return)
      .pause(300).press(Return);  // after the end scene and the game-over cut scene
  app->story.play(1);
  const brannock::ClipPtr* scene = app->play.get_sounds().find("end_scene");
  ASSERT_TRUE(scene);
  EXPECT_EQ((*scene)->length_ms(), 100u);
  EXPECT_EQ(said_containing("Congratulations! You've"), "");
  EXPECT_NE(said_containing("Game Over!"), "");
}

TEST_F(AppTest, TheModeMenuShowsThePacksTextsAndComesBack) {
  write_level("pack", 1, level(1, 5));
  write_text(pack_dir("pack") / "instructions.txt", "Walk right.\nJump graves.");
  app->play.currentGame = "pack";

  script().press(Down).press(Down).press(Down).press(Return)  // Instructions
      .press(Down).press(Down).press(Return)                  // the text, then back
      .press(Escape);
  EXPECT_EQ(mirk::game_mode_menu(app->play.get_sounds(), app->play.currentGame), std::nullopt);
  EXPECT_TRUE(said("Walk right."));
  EXPECT_TRUE(said("Jump graves."));
  const std::vector<std::string> texts = spoken().texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Select game mode:"), 2);

  script().press(Down).press(Down).press(Return);
  EXPECT_EQ(mirk::game_mode_menu(app->play.get_sounds(), app->play.currentGame), "survival");
}
