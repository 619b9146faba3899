// SIGINT, SIGTERM and SIGHUP end the game in order from wherever it waits: each screen's loop and
// the clock's waits, on the manual clock. The signal is raised for real, through the installed
// handlers, at the moment the screen has nothing left to do but wait for the player.
#include <gtest/gtest.h>

#include <signal.h>

#include <functional>
#include <string>

#include "libbrannock/clock.hpp"
#include "libbrannock/stop_signals.hpp"
#include "libbrannock/tones.hpp"
#include "support/headless_test.hpp"
#include "support/signal_when_idle.hpp"

using namespace brannock;

namespace {

class StopSignalTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    bank.set("menu-move", test_clip(0.05));
    bank.set("menu-select", test_clip(0.05));
    bank.set("scene", test_clip(1.0));
    install_stop_signals();
  }
  void TearDown() override { reset_stop_signals_for_tests(); }

  // Runs `screen` with `keys` scripted and `signal` raised once it waits; what it printed.
  std::string ended_by_signal(int signal, const std::function<void(ScriptedInput&)>& keys,
                              const std::function<void()>& screen) {
    auto input = std::make_unique<SignalWhenIdle>(signal);
    keys(*input);
    Input::get_instance().set_backend(std::move(input));
    testing::internal::CaptureStdout();
    bool ended = false;
    try {
      screen();
    } catch (const GameExit& exit) {
      ended = exit.status == 0;
    } catch (const ScriptExhausted&) {
    }
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ended) << "no orderly end with status 0\n" << printed;
    EXPECT_FALSE(Mixer::get_instance().is_open()) << "the way out shuts the mixer";
    return printed;
  }

  SoundBank bank;
};

TEST_F(StopSignalTest, EveryWaitingScreenEndsInOrder) {
  struct Case {
    const char* name;
    int signal;
    std::function<void(ScriptedInput&)> keys;
    std::function<void()> screen;
  };
  auto none = [](ScriptedInput&) {};
  const Case cases[] = {
      {"main menu", SIGTERM, [](ScriptedInput& in) { in.press(key::Down).quit(); }, [&] { game_menu(bank); }},
      {"list menu", SIGINT, none, [&] { instruction_menu(bank, "Choose:", {"one", "two"}); }},
      {"sound browser", SIGHUP, none, [&] { learn_sounds(bank); }},
      {"message box", SIGHUP, [](ScriptedInput& in) { in.press(key::Down); }, [] { messagebox("A box."); }},
      {"text viewer", SIGTERM, none, [] { display_text({"one", "two"}); }},
      {"text entry", SIGINT, [](ScriptedInput& in) { in.type("Ada"); }, [] { get_input("Name:"); }},
      {"pause", SIGTERM, none, [] { pause_game(); }},
      {"cut scene", SIGINT, none, [&] { cut_scene(bank, "scene"); }},
      {"power bar", SIGHUP, none, [] { x_powerbar(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fw = &Headless::start(mirk::gameTitle);  // a fresh framework for each screen, handlers included
    install_stop_signals();
    std::string printed = ended_by_signal(c.signal, c.keys, c.screen);
    const std::string name = c.signal == SIGINT ? "SIGINT" : c.signal == SIGTERM ? "SIGTERM" : "SIGHUP";
    EXPECT_NE(printed.find("Received " + name + ", ending the game.\n"), std::string::npos) << printed;
  }
}

TEST_F(StopSignalTest, AWaitOnTheClockEndsAndTheHandlersAreGivenBack) {
  struct sigaction before {};
  reset_stop_signals_for_tests();
  sigaction(SIGTERM, nullptr, &before);
  install_stop_signals();
  ::raise(SIGTERM);
  EXPECT_EQ(pending_stop_signal(), SIGTERM);
  testing::internal::CaptureStdout();
  EXPECT_THROW(wait(1000), GameExit);
  testing::internal::GetCapturedStdout();
  struct sigaction after {};
  sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler) << "the way out puts the old handlers back";
  EXPECT_EQ(pending_stop_signal(), 0) << "the game is already ending";
}

TEST_F(StopSignalTest, TheWindowsCloseRequestIsNoSignal) {
  // Closing the window in the main menu still does nothing; Escape ends it, with no signal line.
  script().quit().press(key::Escape);
  testing::internal::CaptureStdout();
  EXPECT_THROW(game_menu(bank), GameExit);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(StopSignalDeathTest, ASecondSignalWhileEndingEndsAtOnce) {
  EXPECT_EXIT(
      {
        install_stop_signals();
        ::raise(SIGINT);
        ::raise(SIGTERM);
        ::_exit(0);  // never reached
      },
      testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
