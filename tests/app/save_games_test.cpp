// Saved games through the application: the main menu's load entry and list, the save between
// levels, saves that cannot be played, and a game that goes on in a fresh run where it was saved.
#include <chrono>

#include "app_fixture.hpp"
#include "support/game_report.hpp"
#include "support/player_state.hpp"

using brannock::key::Down;
using brannock::key::Escape;
using brannock::key::Return;
using brannock::key::Right;
using brannock::key::Space;
namespace fs = std::filesystem;
using nlohmann::json;

class SaveGamesTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    stamp = std::chrono::system_clock::from_time_t(1'700'000'000);
    app->saveManager.now = [this] { return stamp; };
  }

  // A free save of the game in progress, stamped `secondsLater` after the previous one.
  fs::path save_now(int secondsLater = 1) {
    stamp += std::chrono::seconds(secondsLater);
    auto saved = app->saveManager.create_save(*app->play.player, app->play.currentLevel->levelId, app->play.gameStartTime,
                                              app->play.currentGame, true);
    EXPECT_TRUE(saved) << saved.reason();
    return fs::path(app->saveManager.saveDir) / (saved ? *saved : "");
  }

  static json read_json(const fs::path& file) {
    std::ifstream in(file);
    return json::parse(in);
  }

  std::string captured_log(const std::function<void()>& run) {
    testing::internal::CaptureStdout();
    run();
    return testing::internal::GetCapturedStdout();
  }

  std::chrono::system_clock::time_point stamp;
};

TEST_F(SaveGamesTest, TheLoadEntryAndTheListOfSaves) {
  write_level("pack", 1, level(1, 50));

  // No saves: the main menu has no load entry, and the list says so.
  script().press(Down).press(Down).press(Down);
  until_script_ends([&] { app->run(); });
  EXPECT_FALSE(said("load_game"));
  script().press(Return);
  EXPECT_EQ(app->load_game_menu(), std::nullopt);
  EXPECT_NE(said_containing("No save files found."), "");

  start_story("pack");
  const fs::path older = save_now();
  save_now(60);  // in the same minute as the next one
  const fs::path sameMinuteLater = save_now(20);
  ASSERT_EQ(app->saveManager.get_save_files().size(), 3u);

  spoken().clear();
  script().press(Down).press(Down);
  until_script_ends([&] { app->run(); });
  EXPECT_TRUE(said("load_game"));

  const std::pair<int, std::optional<fs::path>> picks[] = {
      {1, sameMinuteLater},  // two saves share a name: the newer one is taken
      {3, older},
      {4, std::nullopt},  // Cancel
  };
  for (const auto& [downs, expected] : picks) {
    for (int i = 0; i < downs; ++i) script().press(Down);
    script().press(Return);
    std::optional<mirk::SaveEntry> chosen = app->load_game_menu();
    EXPECT_EQ(chosen ? std::optional<fs::path>(chosen->filepath) : std::nullopt, expected);
  }
  script().press(Down).press(Escape);
  EXPECT_EQ(app->load_game_menu(), std::nullopt);
  EXPECT_TRUE(said("Select a save file to load:"));
}

TEST_F(SaveGamesTest, TheSaveBetweenLevelsIsPaidForAndSaysWhatWentWrong) {
  write_level("pack", 1, level(1, 50));
  start_story("pack");
  mirk::Player& p = *app->play.player;
  const std::string goodFolder = app->saveManager.saveDir;
  write_text(base / "not-a-folder", "");

  struct Case {
    const char* what;
    int saveBoneDust;
    bool survival, withSaveClip, writable;
    bool saved;
    int dustAfter;
    const char* log;
  };
  const Case cases[] = {
      {"enough to pay", 250, false, true, true, true, 50, ""},
      {"one short", 199, false, true, true, false, 199, ""},
      {"survival", 500, true, true, true, false, 500, ""},
      {"no clip", 200, false, false, true, true, 0, "Save sound not found in sounds dictionary\n"},
      {"cannot write", 250, false, true, false, false, 250, "Save failed: Failed to save game: "},
  };
  for (const Case& c : cases) {
    brannock::Mixer::get_instance().stop_all();
    remove_save_files(goodFolder);
    p.set_save_bone_dust(c.saveBoneDust);
    app->play.currentLevel->levelId = c.survival ? mirk::survivalLevelId : 1;
    if (!c.withSaveClip) app->play.soundSystem->erase("save");
    app->saveManager.saveDir = c.writable ? goodFolder : (base / "not-a-folder" / "saves").string();

    bool saved = false;
    spoken().clear();
    const std::string log = captured_log([&] { saved = app->story.auto_save(); });
    EXPECT_EQ(saved, c.saved) << c.what;
    // A save that could have been made and was not is heard, with the reason the log gives.
    const bool failedToWrite = !c.writable;
    ASSERT_EQ(spoken().messages.size(), failedToWrite ? 1u : 0u) << c.what;
    if (failedToWrite) {
      EXPECT_EQ(spoken().last() + "\n", log.substr(log.find("Save failed: "))) << c.what;
    }
    EXPECT_EQ(p.get_save_bone_dust(), c.dustAfter) << c.what;
    EXPECT_EQ(log.rfind(c.log, 0), 0u) << c.what << ": " << log;
    app->saveManager.saveDir = goodFolder;
    EXPECT_EQ(app->saveManager.get_save_files().size(), c.saved ? 1u : 0u) << c.what;

    bool clipPlaying = false;
    const brannock::ClipPtr& clip = *bank.find("save");
    for (int i = 0; i < brannock::Mixer::channelCount; ++i) {
      const brannock::ChannelState& state = brannock::Mixer::get_instance().state(i);
      clipPlaying = clipPlaying || (state.active && state.clip == clip);
    }
    EXPECT_EQ(clipPlaying, c.saved && c.withSaveClip) << c.what;
    if (!c.withSaveClip) app->play.soundSystem->set("save", clip);
  }
}

TEST_F(SaveGamesTest, ASaveThatCannotBePlayedIsReportedAndChangesNothing) {
  write_level("pack", 1, level(1, 50));
  write_level("other", 1, level(1, 50));
  start_story("pack");
  const fs::path file = save_now();
  const json good = read_json(file);

  // The game left behind: another pack, a hurt player standing somewhere.
  app->play.currentGame = "other";
  app->play.initialize_pack_sounds();
  ASSERT_TRUE(app->play.load_level(1));
  PlayerTestAccess::set_health(*app->play.player, 3);
  app->play.player->move_to(7);
  const int64_t startBefore = *app->play.gameStartTime;

  const std::pair<std::function<void(json&)>, const char*> cases[] = {
      {[](json& s) { s["playerState"]["health"] = "full"; }, "Failed to load save: playerState: \"health\" must be"},
      {[](json& s) { s["playerState"].erase("weapons"); }, "Failed to load save: playerState: \"weapons\" is missing"},
      {[](json& s) { s["playerState"]["weapons"][0]["damage"] = 1e300; },
       "Failed to load save: playerState weapon 1: \"damage\" must be"},
      {[](json& s) { s["game_state"]["currentGame"] = "../other"; },
       "Failed to load save: game_state: \"currentGame\" must be the name of a game pack folder"},
      {[](json& s) { s["game_state"]["currentLevel"] = 7; },
       "Failed to load saved level: the game pack \"pack\" has no level 7"},
      {[](json& s) { s["game_state"]["currentGame"] = "gone_pack"; },
       "Failed to load saved level: the game pack \"gone pack\" is not installed"},
  };
  for (const auto& [spoil, message] : cases) {
    json save = good;
    spoil(save);
    write_text(file, save.dump());
    script().press(Down).press(Return).press(Return);  // the save, then the message box
    spoken().clear();
    app->load_game();
    EXPECT_NE(said_containing(message), "") << message;
    EXPECT_EQ(app->play.player->get_health(), 3) << message;
    EXPECT_EQ(app->play.player->get_x(), 7) << message;
    EXPECT_EQ(*app->play.gameStartTime, startBefore) << message;
    if (std::string(message).rfind("Failed to load saved level", 0) != 0) {
      EXPECT_EQ(app->play.currentGame, "other") << message;
    }
  }
}

// A position the game could never have saved (past the end it would finish the level at once,
// far before it the player could reach nothing): the player starts at the level's start and
// keeps the rest of the save.
TEST_F(SaveGamesTest, APositionOutsideTheLevelStartsThePlayerAtItsStart) {
  write_level("pack", 1, level(1, 50));
  start_story("pack");
  const double startX = app->play.player->get_x();
  app->play.player->set_coins(42);
  const fs::path file = save_now();
  const json good = read_json(file);
  for (double x : {1e8, -1e8}) {
    json save = good;
    save["playerState"]["xPos"] = x;
    write_text(file, save.dump());
    script().press(Down).press(Return);  // the save
    const std::string log = captured_log([&] { until_script_ends([&] { app->load_game(); }); });
    EXPECT_EQ(app->play.currentLevel->levelId, 1) << x;
    EXPECT_EQ(app->play.player->get_x(), startX) << x;
    EXPECT_EQ(app->play.player->get_coins(), 42) << x;
    EXPECT_NE(log.find("lies outside level 1 (0 to 50); starting at the level's start"), std::string::npos) << log;
  }
}

TEST_F(SaveGamesTest, AGameSavedBetweenLevelsGoesOnInAFreshRunWhereItWasSaved) {
  fill_high_score_table(1'000'000'000);  // no name is asked at the end
  write_level("pack", 1, level(1, 2));
  write_level("pack", 2, level(2, 50, {{"weapon_sound_overrides", {{"witch_broom", {{"name", "frost_broom"}}}}}}));
  start_story("pack");
  mirk::Player& p = *app->play.player;
  p.set_save_bone_dust(250);
  p.set_coins(31);
  PlayerTestAccess::set_health(p, 7);
  p.set_jack_o_lanterns(4);
  p.add_item("bone_key");
  p.collect_item("candle");
  p.add_weapon(mirk::Weapon::create_witch_broom());
  ASSERT_TRUE(p.switch_to_weapon(2));
  p.get_stats().update_stat("Enemies killed", 3);

  script().key_down(Right).pause(3000).key_up(Right).press(Space).press(Return);  // level 1 and its report
  until_script_ends([&] { app->story.play(1); });
  ASSERT_EQ(app->play.currentLevel->levelId, 2);
  const std::vector<mirk::SaveEntry> saves = app->saveManager.get_save_files();
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].level, 2);
  const int64_t playedMs = saves[0].saveData["game_state"]["playTime"].get<int64_t>();
  EXPECT_GE(playedMs, 3000);

  // What the loaded game must give back: the player as it stood when level 2 began.
  EXPECT_EQ(p.get_save_bone_dust(), 50);
  const int savedLives = p.get_lives(), savedCoins = p.get_coins(), savedScore = p.get_scoreboard().get_score();
  const nlohmann::ordered_json savedTotals = p.get_stats().total;

  // A new run: ticks start again, and the pack's author has renamed the broom meanwhile.
  app.reset();
  clock().set(500);
  app = std::make_unique<mirk::Mirkhallow>(bank);
  write_level("pack", 2, level(2, 50, {{"weapon_sound_overrides", {{"witch_broom", {{"name", "ice_broom"}}}}}}));
  script().press(Down).press(Down).press(Return)  // main menu: load_game, past the high scores
      .press(Down).press(Return)                  // the only save
      .pause(5000).press(Escape)                  // five more seconds of play
      .pause(200).press(Space).press(Return);     // the game-over report
  until_script_ends([&] { app->run(); });

  EXPECT_EQ(app->play.currentGame, "pack");
  ASSERT_TRUE(app->play.currentLevel);
  EXPECT_EQ(app->play.currentLevel->levelId, 2);
  EXPECT_EQ(app->play.levelNumber, 2);
  const mirk::Player& q = *app->play.player;
  EXPECT_EQ(q.get_health(), 7);
  EXPECT_EQ(q.get_lives(), savedLives);
  EXPECT_EQ(q.get_coins(), savedCoins);
  EXPECT_EQ(q.get_save_bone_dust(), 50);
  EXPECT_EQ(q.get_jack_o_lanterns(), 4);
  EXPECT_EQ(q.get_inventory(), std::vector<std::string>{"bone_key"});
  EXPECT_EQ(q.get_collected_items(), (std::vector<std::string>{"bone_key", "candle"}));
  ASSERT_EQ(q.get_weapons().size(), 2u);
  EXPECT_EQ(q.get_weapons()[1].originalName, "witch_broom");
  EXPECT_EQ(q.get_weapons()[1].name, "ice_broom") << "the level's overrides go back on the restored weapons";
  EXPECT_EQ(q.get_current_weapon(), &q.get_weapons()[1]);
  EXPECT_EQ(q.get_stats().total, savedTotals);
  EXPECT_EQ(q.get_scoreboard().get_score(), savedScore);
  EXPECT_GT(savedScore, 0);

  // The total time carries on from the first run's play time.
  const int seconds = seconds_taken(said_containing("Game Over!\nTime taken"));
  EXPECT_GE(seconds, playedMs / 1000 + 5);
  EXPECT_LE(seconds, playedMs / 1000 + 6);
}
