// The Gameplay group's settings as a player meets them: chosen in options, heard, kept in
// config.ini, and in force in the next game.
#include <functional>
#include <iostream>
#include <sstream>

#include "app/gameplay_settings.hpp"
#include "app_fixture.hpp"
#include "libbrannock/exits.hpp"
#include "libbrannock/options_menu.hpp"
#include "libbrannock/player_settings.hpp"
#include "libbrannock/replay.hpp"
#include "libbrannock/run_state.hpp"

using brannock::key::Down;
using brannock::key::Escape;
using brannock::key::Return;
using brannock::key::Right;
using brannock::key::Space;
using brannock::key::Tab;

namespace {
// Where the play stood at the start of its last frame, and the real and game time since its first.
struct FrameWatch : mirk::FrameObserver {
  explicit FrameWatch(mirk::Play& play) : play(&play) {}
  void frame_started() override {
    if (frames++ == 0) {
      wallStart = brannock::clock().ticks();
      gameStart = brannock::get_ticks();
    }
    wallMs = brannock::clock().ticks() - wallStart;
    gameMs = brannock::get_ticks() - gameStart;
    playerX = play->player->get_x();
    elfX = play->currentLevel->enemies().front()->xPos;
  }
  void frame_finished() override {}
  mirk::Play* play;
  int frames = 0;
  uint32_t wallStart = 0, gameStart = 0, wallMs = 0, gameMs = 0;
  double playerX = 0, elfX = 0;
};
}  // namespace

class GameplaySettingsTest : public AppTest {
 protected:
  using Settings = std::vector<std::pair<std::string, std::string>>;

  void TearDown() override {
    brannock::ConfigService& config = brannock::ConfigService::get_instance();
    config.finish_setting_writes();
    config.localConfig.remove_section(mirk::gameplaySection);
    config.localConfig.remove_section("sound");
    config.write_local_config();
    brannock::player_settings().restore();
    AppTest::TearDown();
  }

  // The game starting again on config.ini as written, with [gameplay] holding `settings` (key and
  // value) and nothing else; what the start printed.
  static std::string restart_with(const Settings& settings) {
    write_settings(settings);
    return restart();
  }
  static void write_settings(const Settings& settings) {
    brannock::ConfigService& config = brannock::ConfigService::get_instance();
    config.finish_setting_writes();
    config.localConfig.remove_section(mirk::gameplaySection);
    for (const auto& [key, value] : settings) config.localConfig.set(mirk::gameplaySection, key, value);
    config.write_local_config();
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

  // Right held for 1.5 s from 0.5 s in, Escape 0.7 s later: each `stretch` times as long.
  void script_play(uint32_t stretch) {
    script().key_up(brannock::key::Left)  // taken in the first frame: the delays count from there
        .key_down(Right, brannock::mod::None, 500 * stretch)
        .key_up(Right, 1500 * stretch)
        .press(Escape, brannock::mod::None, 700 * stretch)
        .pause(200).press(Space).press(Return);  // after the game-over cut scene
  }

  // A story game played to its end from level 1: where it stood in its last frame, its real and
  // game time counted from its start.
  FrameWatch watched_story() {
    FrameWatch watch(app->play);
    watch_story(watch);
    return watch;
  }
  // The scripted story played from level 1 while it is recorded, then `before_replay` (what the
  // settings say as the replay plays) and the replay of that recording: what each of them saw.
  void record_then_replay(FrameWatch& recorded, FrameWatch& replayed, const std::function<void()>& before_replay) {
    const std::filesystem::path file = base / "session.rec";
    auto* manual = new brannock::ManualClock(clock().ticks());
    script().use_clock(manual);  // the feed stands in for the keyboard, which has its own time
    brannock::run_state().pace = {};  // each run of the game starts its clock at real time
    ASSERT_TRUE(brannock::start_recording(file.string(), std::unique_ptr<brannock::Clock>(manual)));
    restart();
    watch_story(recorded);
    brannock::stop_session();

    before_replay();
    brannock::run_state().pace = {};
    ASSERT_TRUE(brannock::start_replay(file.string()));
    restart();
    // How long the game-over scene's clip is heard for is the sound device's, not the recording's:
    // the replay may run out there, after the frames compared.
    try {
      watch_story(replayed);
    } catch (const brannock::ReplayEnded&) {
    }
  }

  void watch_story(FrameWatch& watch) {
    start_story("pack");
    app->play.frameObserver = &watch;
    try {
      app->story.play(1);
    } catch (...) {
      app->play.frameObserver = nullptr;
      throw;
    }
    app->play.frameObserver = nullptr;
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

TEST_F(GameplaySettingsTest, TheGameSpeedIsChosenInOptionsAndKept) {
  script().press(Tab).press(Tab).press(Down).press(Down).press(brannock::key::Left).press(Escape);
  brannock::options_menu(bank);
  EXPECT_TRUE(said("game speed: 95 percent"));
  EXPECT_EQ(brannock::game_speed(), 95);
  EXPECT_EQ(restart(), "");
  EXPECT_EQ(brannock::game_speed(), 95);
  EXPECT_EQ(restart_with({{"speed", "120"}}),
            "config.ini: gameplay \"speed\" = \"120\" is not 50, 55, 60, 65, 70, 75, 80, 85, 90, 95 or 100; "
            "the default 100 stays\n");
  EXPECT_EQ(brannock::game_speed(), 100);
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

// At half speed the same play, its keys coming twice as late in real time, takes exactly twice the
// real time frame for frame and leaves the world where full speed leaves it.
TEST_F(GameplaySettingsTest, HalfSpeedTakesTwiceTheRealTimeForTheSamePlay) {
  write_level("pack", 1, level(1, 500, {{"objects", {{{"enemy_type", "elf"}, {"x", 40}, {"y", 0}, {"x_range", {30, 60}}}}}}));
  auto play_at = [&](int percent) {
    restart_with({{"speed", std::to_string(percent)}});
    script_play(100 / static_cast<uint32_t>(percent));
    return watched_story();
  };
  const FrameWatch full = play_at(100);
  const FrameWatch half = play_at(50);
  EXPECT_GT(full.playerX, 1.0);
  EXPECT_EQ(half.frames, full.frames);
  EXPECT_EQ(half.gameMs, full.gameMs);
  EXPECT_EQ(half.wallMs, 2 * full.wallMs);
  EXPECT_EQ(half.playerX, full.playerX);
  EXPECT_EQ(half.elfX, full.elfX);
}

// A replay plays at the speed its recording was made at, whatever the settings say as it plays.
TEST_F(GameplaySettingsTest, AReplayPlaysAtTheSpeedItWasRecordedAt) {
  write_level("pack", 1, level(1, 500, {{"objects", {{{"enemy_type", "elf"}, {"x", 40}, {"y", 0}, {"x_range", {30, 60}}}}}}));
  write_settings({{"speed", "50"}});
  script_play(2);
  FrameWatch recorded(app->play), replayed(app->play);
  record_then_replay(recorded, replayed, [] { restart_with({{"speed", "100"}}); });
  EXPECT_EQ(replayed.frames, recorded.frames);
  EXPECT_EQ(replayed.gameMs, recorded.gameMs);
  EXPECT_EQ(replayed.playerX, recorded.playerX);
  EXPECT_EQ(replayed.elfX, recorded.elfX);
}

// A replay meets the keys as its recording did: made at a lower latency, where a press started
// its frame at once, it plays those very frames whatever latency the settings say as it plays.
TEST_F(GameplaySettingsTest, AReplayStartsTheFramesItsRecordingStarted) {
  write_level("pack", 1, level(1, 500, {{"objects", {{{"enemy_type", "elf"}, {"x", 40}, {"y", 0}, {"x_range", {30, 60}}}}}}));
  auto latency_on_disk = [](const char* latency) {
    brannock::ConfigService& config = brannock::ConfigService::get_instance();
    config.finish_setting_writes();
    config.localConfig.set("sound", "latency", latency);
    config.write_local_config();
  };
  latency_on_disk("lowest");
  script().pause(7);  // the first key comes between two frames, and the rest after it
  script_play(1);
  FrameWatch recorded(app->play), replayed(app->play);
  record_then_replay(recorded, replayed, [&] { latency_on_disk("normal"); });
  EXPECT_EQ(replayed.frames, recorded.frames);
  EXPECT_EQ(replayed.wallMs, recorded.wallMs);
  EXPECT_EQ(replayed.playerX, recorded.playerX);
  EXPECT_EQ(replayed.elfX, recorded.elfX);
}
