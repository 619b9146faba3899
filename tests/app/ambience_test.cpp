// A level's ambience is read off the game thread: a level built again after a lost life and a
// new survival wave each go on frame after frame while their ambience is still being read, and
// the ambience is heard once it is ready.
#include <chrono>
#include <optional>
#include <thread>

#include "app_fixture.hpp"

using brannock::key::Return;

class AmbienceTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    inBase.emplace(base);
    testfiles::write_wav(base / "sounds" / "ambience" / "wind.wav", 22050);
    mixer().set_music_read_at_once(false);  // as the game reads it
    mixer().set_music_decoder(decoder.decoder());
  }

  void TearDown() override {
    decoder.release();
    inBase.reset();
    AppTest::TearDown();
  }

  static brannock::Mixer& mixer() { return brannock::Mixer::get_instance(); }

  // The first read of the ambience is held off the game thread, not done on it.
  void expect_held_off_the_game_thread() {
    ASSERT_EQ(decoder.decodes_on_game_thread(), 0) << "the ambience was decoded on the game thread";
    ASSERT_TRUE(decoder.wait_until_held());
  }

  // Lets the decode go and runs the upkeep of each frame until the music starts, or a bound of
  // real time passes (a guard: the test fails rather than hangs).
  bool heard_once_released() {
    decoder.release();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!mixer().device_playing_music() && std::chrono::steady_clock::now() < giveUp) {
      mixer().upkeep();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return mixer().device_playing_music();
  }

  brannock::HeldMusicDecoder decoder;
  std::optional<testfiles::WorkingFolder> inBase;
};

TEST_F(AmbienceTest, ALevelBuiltAgainAfterALostLifeGoesOnWhileItsAmbienceIsRead) {
  write_level("pack", 1, level(1, 50, {{"ambience", "wind.wav"}}));
  start_story("pack");
  ASSERT_NO_FATAL_FAILURE(expect_held_off_the_game_thread());
  app->play.player->set_lives(2);
  app->play.player->lose_all_health();
  const uint32_t diedAt = clock().ticks();

  until_script_ends([&] { app->story.play(1); });  // the first frame builds the level again
  EXPECT_EQ(app->play.player->get_lives(), 1);
  EXPECT_EQ(app->play.player->get_health(), app->play.player->get_max_health());
  EXPECT_GT(clock().ticks(), diedAt + 1000) << "frames went on after the level was built again";
  EXPECT_TRUE(mixer().music_loading());
  EXPECT_TRUE(mixer().music_playing()) << "on its way";
  EXPECT_FALSE(mixer().device_playing_music());

  EXPECT_TRUE(heard_once_released());
  EXPECT_EQ(decoder.decodes_on_game_thread(), 0);
  EXPECT_FALSE(decoder.gave_up());
}

TEST_F(AmbienceTest, ANewWaveGoesOnWhileItsAmbienceIsRead) {
  write_level("crypt", 1, level(1, 50, {{"ambience", "wind.wav"}}));
  app->play.currentGame = "crypt";
  app->play.initialize_pack_sounds();
  script().press(Return);  // the opening box
  ASSERT_TRUE(app->survival.begin());
  ASSERT_NO_FATAL_FAILURE(expect_held_off_the_game_thread());
  app->play.player->move_to(290);  // past the wave's line, with no monster to hold it
  const int scoreBefore = app->survival.score;

  until_script_ends([&] { app->survival.play_waves(); });
  EXPECT_EQ(app->play.wave, 2);
  EXPECT_GT(app->survival.score, scoreBefore + 60) << "frames went on after the wave changed";
  EXPECT_TRUE(mixer().music_loading());
  EXPECT_FALSE(mixer().device_playing_music());

  EXPECT_TRUE(heard_once_released());
  EXPECT_EQ(decoder.decodes_on_game_thread(), 0);
  EXPECT_FALSE(decoder.gave_up());
}
