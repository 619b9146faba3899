// The log of a run: every printed line lands in it, the run before is kept beside it, and a log
// that cannot be kept (no folder, a full disk) costs the log and nothing else.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "libbrannock/run_log.hpp"
#include "support/headless_test.hpp"
#include "support/test_files.hpp"

namespace fs = std::filesystem;

namespace {

class RunLogTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    state = testfiles::fresh_dir("mirk-state");
    const char* before = std::getenv("XDG_STATE_HOME");
    stateBefore = before ? before : "";
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    // What reaches the screen is read back from here.
    coutBefore = std::cout.rdbuf(screen.rdbuf());
  }
  void TearDown() override {
    brannock::stop_run_log();
    std::cout.rdbuf(coutBefore);
    setenv("XDG_STATE_HOME", stateBefore.c_str(), 1);
    fs::remove_all(state);
  }

  // One run of the game as far as the log goes: it starts, prints `lines`, ends.
  void run_printing(const std::vector<std::string>& lines) {
    brannock::start_run_log("Mirkhallow");
    for (const auto& line : lines) std::cout << line << std::endl;
    brannock::stop_run_log();
  }

  std::string log_text(const char* name) {
    std::ifstream in(state / "mirkhallow" / name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path state;
  std::string stateBefore;
  std::stringstream screen;
  std::streambuf* coutBefore = nullptr;
};

TEST_F(RunLogTest, EveryLineIsLoggedAndThePreviousRunKept) {
  run_printing({"Error loading sounds: a.ogg", "Game saved to save_1.pickle"});
  EXPECT_EQ(log_text("last-run.log"), "Error loading sounds: a.ogg\nGame saved to save_1.pickle\n");
  EXPECT_EQ(screen.str(), log_text("last-run.log")) << "the screen gets every line as before";

  run_printing({"second run"});
  run_printing({"third run"});
  EXPECT_EQ(log_text("last-run.log"), "third run\n");
  EXPECT_EQ(log_text("last-run.1.log"), "second run\n") << "only the run before is kept";
  std::cout << "after the log" << std::endl;
  EXPECT_EQ(log_text("last-run.log"), "third run\n") << "nothing is logged once the log has stopped";
}

TEST_F(RunLogTest, AnUnmakeableFolderCostsOnlyTheLog) {
  std::ofstream(state / "taken") << "a file where the folder would go";
  setenv("XDG_STATE_HOME", (state / "taken").c_str(), 1);
  run_printing({"still printed"});
  EXPECT_EQ(screen.str().rfind("Cannot keep a log of this run in " + (state / "taken" / "mirkhallow").string() + ": ", 0),
            0u)
      << screen.str();
  EXPECT_NE(screen.str().find("\nstill printed\n"), std::string::npos) << screen.str();
  EXPECT_TRUE(std::cout.good());
}

TEST_F(RunLogTest, AFullDiskStopsTheLogButNotThePrinting) {
  // The file size limit fails the log's writes the way a full disk does.
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  auto xfszBefore = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  small.rlim_cur = 64;
  setrlimit(RLIMIT_FSIZE, &small);
  brannock::start_run_log("Mirkhallow");
  for (int i = 0; i < 10; ++i) std::cout << "line " << i << " of a run that outgrows its disk" << std::endl;
  const bool printing = std::cout.good();
  brannock::stop_run_log();
  setrlimit(RLIMIT_FSIZE, &before);
  ::signal(SIGXFSZ, xfszBefore);

  EXPECT_TRUE(printing);
  EXPECT_NE(screen.str().find("line 9 of a run"), std::string::npos);
  EXPECT_NE(screen.str().find("The log of this run stops here: "), std::string::npos) << screen.str();
  EXPECT_EQ(log_text("last-run.log").rfind("line 0 of a run that outgrows its disk\n", 0), 0u);
  EXPECT_LE(fs::file_size(state / "mirkhallow" / "last-run.log"), 64u);
}

}  // namespace
