// The Gameplay group's settings as a player meets them: chosen in options, heard, kept in
// config.ini, and in force in the next game.
#include <iostream>
#include <sstream>

#include "app/gameplay_settings.hpp"
#include "app_fixture.hpp"
#include "libbrannock/options_menu.hpp"
#include "libbrannock/player_settings.hpp"

using brannock::key::Down;
using brannock::key::Escape;
using brannock::key::Return;
using brannock::key::Right;
using brannock::key::Space;
using brannock::key::Tab;

class GameplaySettingsTest : public AppTest {
 protected:
  void TearDown() override {
    brannock::ConfigService& config = brannock::ConfigService::get_instance();
    config.finish_setting_writes();
    config.localConfig.remove_section(mirk::gameplaySection);
    config.write_local_config();
    brannock::player_settings().restore();
    AppTest::TearDown();
  }

  // The game starting again on config.ini as written, with [gameplay] holding `settings` (key and
  // value) and nothing else; what the start printed.
  static std::string restart_with(const std::vector<std::pair<std::string, std::string>>& settings) {
    brannock::ConfigService& config = brannock::ConfigService::get_instance();
    config.finish_setting_writes();
    config.localConfig.remove_section(mirk::gameplaySection);
    for (const auto& [key, value] : settings) config.localConfig.set(mirk::gameplaySection, key, value);
    config.write_local_config();
    return restart();
  }

  // The game starting again on config.ini as it is on disk; what the start printed.
  static std::string restart() {
    brannock::ConfigService& config = brannock::ConfigService::get_instance();
    config.finish_setting_writes();
    config.localConfig.clear();
    config.read_local_config();
    std::ostringstream out;
    std::streambuf* was = std::cout.rdbuf(out.rdbuf());
    brannock::player_settings().restore();
    std::cout.rdbuf(was);
    return out.str();
  }
};

TEST_F(GameplaySettingsTest, TheDifficultyIsChosenInOptionsKeptAndPlayedByTheNextGame) {
  script().press(Tab).press(Tab).press(Down).press(Right).press(Escape);  // Gameplay: difficulty
  brannock::options_menu(bank);
  EXPECT_TRUE(said("difficulty: hard"));
  brannock::ConfigService::get_instance().finish_setting_writes();
  brannock::IniDocument disk;
  disk.read_file((std::filesystem::path(brannock::PathService::get_instance().gamePath) / "config.ini").string());
  EXPECT_EQ(disk.get("gameplay", "difficulty"), "hard");
  EXPECT_EQ(disk.get("gameplay", "confirm_quit"), std::nullopt) << "only the key changed is written";

  EXPECT_EQ(restart(), "");
  write_level("pack", 1, level(1, 50));
  start_story("pack");
  EXPECT_EQ(app->play.player->get_difficulty(), mirk::Difficulty::hard);
  EXPECT_EQ(app->play.player->get_lives(), 1);

  EXPECT_EQ(restart_with({{"difficulty", "easy"}}),
            "config.ini: gameplay \"difficulty\" = \"easy\" is not gentle, normal or hard; the default normal stays\n");
  start_story("pack");
  EXPECT_EQ(app->play.player->get_difficulty(), mirk::Difficulty::normal);
}

// A gentle story game starts with three lives, and its high score says it was gentle.
TEST_F(GameplaySettingsTest, AGentleGameHasThreeLivesAndItsScoreIsFiledAsGentle) {
  restart_with({{"difficulty", "gentle"}});
  write_level("pack", 1, level(1, 50));
  start_story("pack");
  EXPECT_EQ(app->play.player->get_lives(), 3);
  app->play.player->get_scoreboard().set_score(2'000'000'000);

  script().pause(3000).press(Escape)
      .type("Ada").press(Return)               // the name for the table
      .press(Return)                           // the congratulation box
      .pause(200).press(Space).press(Return);  // after the game-over cut scene
  app->story.play(1);

  EXPECT_EQ(brannock::Scoreboard().get_high_scores().front(), (brannock::HighScore{"Ada", 2'000'000'000, "gentle"}));
}
