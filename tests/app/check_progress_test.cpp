// Choosing a pack of many levels: the check of its files says how far it has got once it has
// taken a while, says nothing when quick, and still answers the system's stop signal.
#include <signal.h>

#include "app/check_progress.hpp"
#include "app/pack_check.hpp"
#include "app_fixture.hpp"
#include "libbrannock/stop_signals.hpp"

class CheckProgressTest : public AppTest {
 protected:
  void TearDown() override {
    brannock::reset_stop_signals_for_tests();
    AppTest::TearDown();
  }

  void write_pack(int levels) {
    for (int n = 1; n <= levels; ++n) write_level("long", n, level(n, 50));
    app->play.currentGame = "long";
    app->play.initialize_pack_sounds();
  }

  // Each level's check is given `msPerLevel` on the manual clock: the upkeep, run once a level,
  // moves it on.
  void take_per_level(uint32_t msPerLevel, std::function<void()> also = [] {}) {
    brannock::Input::get_instance().set_upkeep([this, msPerLevel, also] {
      clock().advance(msPerLevel);
      also();
      return false;
    });
  }

  std::vector<brannock::RecordingSpeech::Message> progress_spoken() {
    std::vector<brannock::RecordingSpeech::Message> found;
    for (const auto& m : spoken().messages) {
      if (m.text.rfind("Checking levels", 0) == 0) found.push_back(m);
    }
    return found;
  }
};

TEST_F(CheckProgressTest, ALongCheckSaysHowFarItHasGotAndAQuickOneSaysNothing) {
  struct Case {
    uint32_t msPerLevel;
    std::vector<std::string> heard;
  };
  // Ten levels: at half a second each, 2 s have passed when three are checked, 4 s at seven.
  const std::vector<Case> cases = {
      {500, {"Checking levels: 30 percent", "Checking levels: 70 percent"}},
      {150, {}},
  };
  write_pack(10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msPerLevel);
    spoken().clear();
    take_per_level(c.msPerLevel);
    EXPECT_EQ(app->play.validate_levels(), std::vector<std::string>{});
    std::vector<std::string> heard;
    for (const auto& m : progress_spoken()) {
      heard.push_back(m.text);
      EXPECT_FALSE(m.interrupt) << "progress must not cut off what is being said";
    }
    EXPECT_EQ(heard, c.heard);
  }
}

TEST_F(CheckProgressTest, AStopSignalEndsTheGameMidCheck) {
  write_pack(10);
  brannock::install_stop_signals();
  int levelsSeen = 0;
  take_per_level(100, [&] {
    if (++levelsSeen == 3) ::raise(SIGTERM);
  });
  testing::internal::CaptureStdout();
  EXPECT_THROW(app->play.validate_levels(), brannock::GameExit);
  testing::internal::GetCapturedStdout();
  EXPECT_LT(levelsSeen, 10) << "the check ran to its end before the signal was acted on";
}

TEST_F(CheckProgressTest, ThePackCheckerCountsItsLevelsAgainstTheWholePack) {
  for (int n = 1; n <= 4; ++n) write_level("long", n, level(n, 50));
  write_level("long", 6, level(6, 50));  // past a gap: not played, so not counted
  uint32_t now = 0;
  std::vector<int> told;
  mirk::CheckProgress progress([&] { return now += 1000; }, [&](int percent) { told.push_back(percent); });
  const mirk::PackCheck check = mirk::check_pack(pack_dir("long"), base / "sounds", &progress);
  EXPECT_EQ(check.levelsChecked, 4);
  EXPECT_EQ(told, (std::vector<int>{50, 100}));
}
