// Start-up without a display, without an audio device or with a replay that cannot be had: one
// clear line, a non-zero exit, no crash. Runs the real executable from the staged run folder.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/speech_server.hpp"
#include "support/test_files.hpp"

namespace {

struct RunResult {
  std::string output;
  int status = -1;
};

RunResult run_game(const std::string& environment) {
  auto config = std::filesystem::temp_directory_path() / ("mirk-startup-" + std::to_string(::getpid()));
  std::filesystem::create_directories(config);
  std::string command = "cd '" MIRK_RUN_DIR "' && env -u DISPLAY -u WAYLAND_DISPLAY " + environment +
                        " XDG_CONFIG_HOME='" + config.string() + "' XDG_STATE_HOME='" + (config / "state").string() +
                        "' timeout 20 ./mirkhallow 2>/dev/null";
  RunResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  std::array<char, 512> buffer{};
  while (fgets(buffer.data(), buffer.size(), pipe)) result.output += buffer.data();
  int raw = pclose(pipe);
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  std::filesystem::remove_all(config);
  return result;
}

}  // namespace

TEST(Startup, ReportsWhatIsMissingAndExitsNonZero) {
  struct Case {
    const char* name;
    std::string environment;
    std::string expectedStart;
  };
  // A replay asked for but not to be had: a live game instead would be one nobody asked for.
  const std::string notARecording = MIRK_SOURCE_DIR "/README.md";
  const std::string headless = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ";
  const Case cases[] = {
      {"no display", "-u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy", "No display available: "},
      {"no audio device", "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=nosuchdriver", "No audio device available: "},
      {"replay of a missing file", headless + "MIRKHALLOW_REPLAY=/nonexistent/session.rec",
       "Cannot replay the session: cannot read /nonexistent/session.rec: No such file or directory"},
      {"replay of a file that is no recording", headless + "MIRKHALLOW_REPLAY='" + notARecording + "'",
       "Cannot replay the session: " + notARecording + " is not a recorded session"},
  };
  for (const auto& c : cases) {
    RunResult r = run_game(c.environment);
    EXPECT_EQ(r.status, 1) << c.name << "\n" << r.output;
    EXPECT_EQ(r.output.rfind(c.expectedStart, 0), 0u) << c.name << "\n" << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << c.name << "\n" << r.output;
  }
}

// Standard output is a pipe nobody reads: the game's first line would raise SIGPIPE. The game
// goes on (here to its own exit for the missing audio device) and its log file has the line.
TEST(Startup, AStandardOutputNobodyReadsLosesTheScreenNotTheGame) {
  const auto folder = std::filesystem::temp_directory_path() / ("mirk-closed-stdout-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string config = "XDG_CONFIG_HOME=" + folder.string();
  const std::string state = "XDG_STATE_HOME=" + (folder / "state").string();
  const std::string home = "HOME=" + folder.string();
  const char* const environment[] = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=nosuchdriver", config.c_str(),
                                     state.c_str(), home.c_str(), nullptr};
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);  // nobody will ever read
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(ends[1], STDOUT_FILENO);
    if (::chdir(MIRK_RUN_DIR) != 0) ::_exit(126);
    ::execle("./mirkhallow", "mirkhallow", static_cast<char*>(nullptr), environment);
    ::_exit(127);
  }
  ::close(ends[1]);
  int raw = 0;
  ASSERT_EQ(::waitpid(child, &raw, 0), child);
  EXPECT_TRUE(WIFEXITED(raw)) << "ended by signal " << (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
  EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1);
  std::ifstream log(folder / "state" / "mirkhallow" / "last-run.log");
  std::string first;
  std::getline(log, first);
  EXPECT_EQ(first.rfind("No audio device available: ", 0), 0u) << first;
  std::filesystem::remove_all(folder);
}

// The real game against a speech server that accepts it and never answers: it comes up, says it
// speaks through espeak-ng meanwhile, and one SIGTERM ends it with status 0.
TEST(Startup, AHungSpeechServerHoldsNothingUp) {
  const auto folder = testfiles::fresh_dir("mirk-hung-speech");
  const std::string socketPath = (folder / "speech.sock").string();
  TestSpeechServer server(socketPath, TestSpeechServer::Answers::Never);
  // In the foreground, timeout hands the game our SIGTERM once; otherwise it sends it to the whole
  // process group as well, and a second signal rightly ends the game at once.
  const std::string command = "cd '" MIRK_RUN_DIR "' && exec timeout --foreground 60 env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "
                              "SPEECHD_ADDRESS='unix_socket:" + socketPath + "' XDG_CONFIG_HOME='" +
                              folder.string() + "' XDG_STATE_HOME='" + (folder / "state").string() +
                              "' ./mirkhallow 2>/dev/null";
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  // A game stuck before its first frame never prints this: the guard ends the run instead.
  HangGuard guard("the game with a hung speech server", std::chrono::seconds(60));
  FILE* printed = ::fdopen(out[0], "r");
  std::string output;
  std::array<char, 512> line{};
  while (output.find("Speech server lost; speaking through espeak-ng until it is back.\n") == std::string::npos &&
         fgets(line.data(), line.size(), printed)) {
    output += line.data();
  }
  ::kill(child, SIGTERM);
  while (fgets(line.data(), line.size(), printed)) output += line.data();
  fclose(printed);
  int raw = 0;
  ::waitpid(child, &raw, 0);
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << output;
  EXPECT_NE(output.find("Received SIGTERM, ending the game.\n"), std::string::npos) << output;
  std::filesystem::remove_all(folder);
}
