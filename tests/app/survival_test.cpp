// Survival runs on the manual clock: waves that grow and the one-time bonus, the line that holds
// while monsters live, a death that keeps the wave, and the report at the end of a run.
#include "app_fixture.hpp"

#include "libbrannock/random.hpp"

using brannock::key::Escape;
using brannock::key::Return;
using brannock::key::Right;
using brannock::key::Space;

class SurvivalTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    app->sounds.set("locked", test_clip(0.05));
    brannock::seed(2024);
  }

  // A pack of `levels` story levels; with a monster in each when asked.
  void write_pack(const std::string& pack, int levels, bool monsters) {
    nlohmann::json objects = nlohmann::json::array();
    if (monsters) objects.push_back({{"enemy_type", "zombie"}, {"x", 10}, {"y", 0}});
    for (int n = 1; n <= levels; ++n) write_level(pack, n, level(n, 50, {{"objects", objects}}));
  }

  // A run on `pack` up to its first frame, past the opening box.
  void begin(const std::string& pack) {
    app->play.currentGame = pack;
    app->play.initialize_pack_sounds();
    script().press(Return);
    ASSERT_TRUE(app->survival.begin());
    ASSERT_TRUE(app->play.currentLevel);
  }

  // Puts every monster of the wave at `x`, where it cannot reach the player during the test.
  void move_monsters(double x) {
    for (auto& enemy : app->play.currentLevel->enemies()) enemy->xPos = x;
  }

  bool playing(const std::string& key) {
    brannock::Mixer& mixer = brannock::Mixer::get_instance();
    for (int i = 0; i < brannock::Mixer::channelCount; ++i) {
      if (mixer.state(i).active && mixer.state(i).clip == *app->play.get_sounds().find(key)) return true;
    }
    return false;
  }

  size_t times_said(const std::string& text) {
    const std::vector<std::string> texts = spoken().texts();
    return static_cast<size_t>(std::count(texts.begin(), texts.end(), text));
  }

  mirk::Player& p() { return *app->play.player; }
};

TEST_F(SurvivalTest, WavesGrowLongerAndTheScoreDoublesOnceWhenEveryMonsterIsUnlocked) {
  write_pack("five", 5, false);
  begin("five");
  EXPECT_NE(said_containing("Survival Mode - Wave 1! Survive as long as you can!"), "");
  EXPECT_EQ(app->play.currentLevel->rightBoundary, 300);
  EXPECT_TRUE(app->play.currentLevel->is_survival());
  EXPECT_TRUE(app->play.currentLevel->isLocked);

  app->survival.score = 100;
  const int lengths[] = {340, 360, 380, 400, 420, 440, 460, 480, 500, 500};
  for (int wave = 2; wave <= 11; ++wave) {
    SCOPED_TRACE("wave " + std::to_string(wave));
    spoken().clear();
    p().move_to(250);
    ASSERT_TRUE(app->survival.advance_wave());
    EXPECT_EQ(app->play.wave, wave);
    EXPECT_EQ(app->play.currentLevel->rightBoundary, lengths[wave - 2]);
    EXPECT_EQ(app->play.currentLevel->levelName, "Wave " + std::to_string(wave));
    EXPECT_EQ(p().get_x(), 10);
    EXPECT_EQ(app->survival.score, wave >= 6 ? 200 : 100);
    const std::string bonus = " All monsters unlocked bonus! Score doubled!";
    EXPECT_EQ(spoken().last(), "Wave " + std::to_string(wave) + "!" + (wave == 6 ? bonus : ""));
    EXPECT_EQ(playing("get_extra_life"), wave == 6);
  }
}

TEST_F(SurvivalTest, TheLineHoldsWhileMonstersLiveAndOpensOnceTheyAreDead) {
  write_pack("crypt", 1, true);
  begin("crypt");
  ASSERT_FALSE(app->play.currentLevel->enemies().empty());
  move_monsters(30);
  p().move_to(279);  // the line is at 280

  // Holding Right walks into the line again and again; each time the player is pushed back.
  script().key_down(Right).pause(6000).key_up(Right);
  until_script_ends([&] { app->survival.play_waves(); });
  EXPECT_GE(times_said("You must defeat all enemies before proceeding to the next wave!"), 3u);
  EXPECT_LT(p().get_x(), 280);
  EXPECT_GE(p().get_x(), 274);
  EXPECT_EQ(app->play.wave, 1);

  for (auto& enemy : app->play.currentLevel->enemies()) enemy->isActive = false;
  script().key_down(Right).pause(2000).key_up(Right);
  until_script_ends([&] { app->survival.play_waves(); });
  EXPECT_NE(said_containing("Wave 2!"), "");
  EXPECT_EQ(app->play.wave, 2);
  EXPECT_EQ(app->play.currentLevel->rightBoundary, 340);
}

TEST_F(SurvivalTest, ADeathKeepsTheWaveItsMonstersAndTheScoreUntilTheLastLife) {
  write_pack("crypt", 1, true);
  begin("crypt");
  ASSERT_TRUE(app->survival.advance_wave());
  move_monsters(200);
  const mirk::Level* wave = app->play.currentLevel.get();
  const size_t monsters = wave->enemies().size();
  ASSERT_GT(monsters, 0u);
  app->survival.score = 50;
  p().set_lives(2);
  p().move_to(150);

  p().lose_all_health();  // takes a life; the loop's next frame stands the player up again
  until_script_ends([&] { app->survival.play_waves(); });
  EXPECT_EQ(p().get_lives(), 1);
  EXPECT_EQ(p().get_health(), p().get_max_health());
  EXPECT_EQ(p().get_x(), 10);
  EXPECT_EQ(app->play.currentLevel.get(), wave);
  EXPECT_EQ(app->play.currentLevel->enemies().size(), monsters);
  EXPECT_EQ(app->play.wave, 2);
  EXPECT_GT(app->survival.score, 50);

  // The last life ends the run with its report, read after the two cut scenes.
  script().at(clock().ticks() + 300, {.type = brannock::EventType::KeyDown, .key = Space})
      .key_up(Space).press(Return);
  p().lose_all_health();
  app->survival.play_waves();
  const std::string report = said_containing("Survival Mode Complete!");
  EXPECT_NE(report.find("Final Wave Reached: 2\nFinal Score: " + std::to_string(app->survival.score)),
            std::string::npos)
      << report;
}

TEST_F(SurvivalTest, EscapeEndsTheRunWithTheReport) {
  write_pack("quiet", 1, false);
  begin("quiet");
  ASSERT_TRUE(app->survival.advance_wave());
  ASSERT_TRUE(app->survival.advance_wave());
  const auto escapeAt = static_cast<uint32_t>(*app->play.gameStartTime + 95'500);

  script().at(escapeAt, {.type = brannock::EventType::KeyDown, .key = Escape})
      .pause(200).press(Space).press(Return);  // after the game-over cut scene
  app->survival.play_waves();

  const std::string report = said_containing("Survival Mode Complete!");
  EXPECT_NE(report.find("Survival Mode Complete!\nFinal Wave Reached: 3\nFinal Score: " +
                        std::to_string(app->survival.score) + "\nTime Survived: 1 minutes and 35 seconds\n\n"),
            std::string::npos)
      << report;
  for (const char* line : {"Total Bone dust: 0", "Total Enemies killed: 0", "Total Coffins broken: 0",
                           "Total Items collected: 0"}) {
    EXPECT_NE(report.find(line), std::string::npos) << line << " in " << report;
  }
  EXPECT_EQ(report.find("Total Total time"), std::string::npos);
  EXPECT_EQ(report.find("levelsCompleted"), std::string::npos);
  // Thousands of frames survived, yet no weapon was made: the score board has nothing to enter.
  EXPECT_GT(app->survival.score, 1000);
  EXPECT_EQ(said_containing("on the scoreboard"), "");
}

TEST_F(SurvivalTest, AVanishedPackIsReportedAndAClosedWindowLeavesTheProgram) {
  app->play.currentGame = "gone";
  script().press(Return);
  app->survival.play();
  EXPECT_NE(said_containing("Cannot start survival mode: Game pack 'gone' not found"), "");
  EXPECT_FALSE(app->play.currentLevel);

  write_pack("quiet", 1, false);
  begin("quiet");
  script().pause(500).quit();
  EXPECT_THROW(app->survival.play_waves(), brannock::GameExit);
}
