// The frame loops of both modes end in order when the system sends a stop signal mid-level.
#include <signal.h>

#include <functional>

#include "app_fixture.hpp"
#include "libbrannock/stop_signals.hpp"
#include "support/signal_when_idle.hpp"

using brannock::key::Return;
using brannock::key::Right;

class StopSignalAppTest : public AppTest {
 protected:
  void TearDown() override {
    brannock::reset_stop_signals_for_tests();
    AppTest::TearDown();
  }

  // Runs `loop` with the player walking right for a while, then `signal` mid-level.
  void expect_ended_by(int signal, const std::function<void()>& loop) {
    auto input = std::make_unique<SignalWhenIdle>(signal);
    input->key_down(Right).pause(800).key_up(Right).pause(400);
    brannock::Input::get_instance().set_backend(std::move(input));
    brannock::install_stop_signals();
    testing::internal::CaptureStdout();
    bool ended = false;
    try {
      loop();
    } catch (const brannock::GameExit& exit) {
      ended = exit.status == 0;
    } catch (const brannock::ScriptExhausted&) {
    }
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ended) << printed;
    EXPECT_GT(app->play.player->get_x(), 1.0) << "the level was being played";
    EXPECT_FALSE(brannock::Mixer::get_instance().is_open());
  }
};

TEST_F(StopSignalAppTest, AStoryLevelEndsInOrder) {
  write_level("crypt", 1, level(1, 200));
  start_story("crypt");
  expect_ended_by(SIGINT, [&] { app->story.play(1); });
}

TEST_F(StopSignalAppTest, ASurvivalWaveEndsInOrder) {
  for (int n = 1; n <= 2; ++n) write_level("crypt", n, level(n, 200));
  app->play.currentGame = "crypt";
  app->play.initialize_pack_sounds();
  script().press(Return);  // the opening box
  ASSERT_TRUE(app->survival.begin());
  expect_ended_by(SIGTERM, [&] { app->survival.play_waves(); });
}
