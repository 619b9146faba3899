/*
 * Checks the small helpers against worked values: file names, interpolation, versions, line
 * reading, tones, power bars and the update check. The pure functions are called directly, while
 * the tone and bar tests run on the headless fixture, where scripted key times decide which frame
 * a bar stops on. The bars are also heard through an input backend that looks at the mixer
 * whenever it is polled for a key. The update check talks over a real loopback socket to a server
 * thread that lives as long as its test.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "libbrannock/clock.hpp"
#include "libbrannock/files.hpp"
#include "libbrannock/numbers.hpp"
#include "libbrannock/paths.hpp"
#include "libbrannock/tones.hpp"
#include "libbrannock/update_check.hpp"
#include "libbrannock/versions.hpp"
#include "libbrannock/volume.hpp"
#include "support/headless_test.hpp"

using namespace brannock;
namespace fs = std::filesystem;

TEST(Utils, SanitizeFilenameDropsReservedCharactersAndCuts) {
  // Spaces turn into underscores while the reserved colon vanishes, so ": " leaves one underscore
  // and not two.
  EXPECT_EQ(sanitize_filename("Level 2: The Crypt"), "Level_2_The_Crypt");
  EXPECT_EQ(sanitize_filename("a\\b/c*d?e\"f<g>h|i"), "abcdefghi");
  EXPECT_EQ(sanitize_filename(std::string(300, 'x')), std::string(255, 'x'));
  // Characters, not bytes: 300 two-byte letters keep 255 whole letters.
  std::string umlauts;
  for (int i = 0; i < 300; ++i) umlauts += "\xC3\xA4";
  EXPECT_EQ(sanitize_filename(umlauts).size(), 510u);
}

TEST(Utils, InterpolationAndDistance) {
  EXPECT_DOUBLE_EQ(lerp(10, 20, 0.25), 12.5);
  // Outside the edges the result is clamped: -1 lies below 0 and gives 0, 11 lies above 10 and
  // gives 1.
  EXPECT_DOUBLE_EQ(smooth_step(0, 10, -1), 0.0);
  EXPECT_DOUBLE_EQ(smooth_step(0, 10, 11), 1.0);
  EXPECT_DOUBLE_EQ(smooth_step(0, 10, 5), 0.5);
  EXPECT_DOUBLE_EQ(smooth_step(3, 3, 2), 0.0);  // edges that meet: a step, not a division by zero
  EXPECT_DOUBLE_EQ(smooth_step(3, 3, 3), 1.0);
  EXPECT_DOUBLE_EQ(distance_2d(1, 1, 4, 5), 5.0);
}

TEST(Utils, VersionsCompareNumberByNumber) {
  EXPECT_EQ(get_version_tuple("1.2.10"), (std::vector<long long>{1, 2, 10}));
  struct Case {
    const char* required;
    const char* current;
    bool compatible;
  };
  // Parts compare as numbers from the left, so 1.10 satisfies 1.9. When one version runs out
  // first, the shorter counts as lower: 1.2.0 satisfies 1.2, but 1.2 does not satisfy 1.2.0.
  const Case cases[] = {
      {"1.2", "1.2.0", true}, {"1.2", "1.1.9", false}, {"1.9", "1.10", true},
      {"1.2.0", "1.2", false}, {"2", "10", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check_compatibility(c.required, c.current), c.compatible) << c.required << " vs " << c.current;
  }
  // The last entry has twenty digits and does not fit a long long. It must raise the same
  // invalid_argument as malformed text, so callers need to catch only one type.
  for (const char* bad : {"1.x", "", "1..2", "1.2-beta", "99999999999999999999"}) {
    EXPECT_THROW(get_version_tuple(bad), std::invalid_argument) << bad;
  }
}

TEST(Utils, ReadLinesKeepsLineEnds) {
  auto path = fs::temp_directory_path() / ("mirk-lines-" + std::to_string(::getpid()));
  // The temporary stream closes at the end of this statement, so the text is on disk before it is
  // read back.
  std::ofstream(path) << "one\n\ntwo\nlast";
  EXPECT_EQ(read_lines(path.string()), (std::vector<std::string>{"one\n", "\n", "two\n", "last"}));
  fs::remove(path);
  // A file that cannot be read gives an empty optional, which differs from a list with no lines.
  EXPECT_FALSE(read_lines(path.string()));
}

class ToneTest : public HeadlessTest {};

TEST_F(ToneTest, GenerateToneGivesTheFramesAndTheSameSampleOnBothSides) {
  ClipPtr tone = generate_tone(440);
  ASSERT_EQ(tone->frames(), 4410u);
  // Two samples per frame, left then right, so frame 25 sits at indexes 50 and 51.
  std::vector<int16_t> samples(tone->frames() * 2);
  std::memcpy(samples.data(), tone->pcm().data(), tone->pcm().size());
  EXPECT_EQ(samples[0], 0);
  // Frame 25 of 440 Hz over 0.1 s: a quarter turn plus a little, near the peak of 0.2 * 32767.
  int16_t expected = static_cast<int16_t>(std::trunc(std::sin(2 * M_PI * 440 * 25 * 0.1 / 4410) * 32767 * 0.2));
  EXPECT_EQ(samples[50], expected);
  EXPECT_EQ(samples[51], expected);
  // Frames are seconds times rate: 0.5 * 8000 = 4000. A negative length gives an empty clip
  // instead of a huge unsigned count.
  EXPECT_EQ(generate_tone(440, 0.5, 8000)->frames(), 4000u);
  EXPECT_EQ(generate_tone(440, -1)->frames(), 0u);
}

class PowerBarTest : public HeadlessTest {};

TEST_F(PowerBarTest, HorizontalBarTurnsAtFiftyAfterAHundredFrames) {
  // One frame every 25 ms: frame 100 shows 50, frame 101 stays at the end, frame 102 is back at 49.
  script().pause(100 * 25).press(key::Space);
  EXPECT_EQ(x_powerbar(), 50);
  Display& display = Display::get_instance();
  EXPECT_EQ(display.pixel(display.width() - 22, display.height() / 2), 0xFF0000u) << "marker at the right end";
  EXPECT_FALSE(Mixer::get_instance().any_busy()) << "Space silences the tone";

  // Each call starts a new sweep from -50, so this pause counts from the new bar's first frame and
  // not from where the last one stopped.
  script().pause(102 * 25).press(key::Space);
  EXPECT_EQ(x_powerbar(), 49);
  script().pause(10 * 25).press(key::Escape);
  EXPECT_EQ(x_powerbar(), std::nullopt);
}

TEST_F(PowerBarTest, VerticalBarRisesToAHundredAndFallsBack) {
  script().pause(100 * 25).press(key::Space);
  EXPECT_EQ(y_powerbar(), 100);
  // Unlike the horizontal bar, this one does not linger at its end: frame 100 shows 100 and three
  // frames later it is already at 97.
  script().pause(103 * 25).press(key::Space);
  EXPECT_EQ(y_powerbar(), 97);
}

namespace {
// The player's script, noting each tone as the bar asks for keys: the levels it was started at.
class ToneListener : public ScriptedInput {
 public:
  struct Levels {
    double v, left, right;
  };
  // A tone may still be playing over several polls, so only serials above the last one seen are
  // noted, which records each tone once. This relies on later sounds getting higher serials. The
  // scripted poll follows unchanged, so listening does not alter the keys.
  bool poll(Event& out) override {
    for (const auto& st : Mixer::get_instance().table()) {
      if (st.active && st.serial > lastSerial_) {
        lastSerial_ = st.serial;
        tones.push_back({st.v, st.left, st.right});
      }
    }
    return ScriptedInput::poll(out);
  }
  std::vector<Levels> tones;

 private:
  uint32_t lastSerial_ = 0;
};
}  // namespace

// The bars' tones are how the player aims: the x bar's sides follow its position alone, the y
// bar's tone plays as it is, whatever the effects and master levels.
TEST_F(PowerBarTest, TonesIgnoreTheVolumeLevels) {
  // If both levels were applied, the tones would start at 0.5 * 0.5 = 0.25 instead of 1.0.
  VolumeService::get_instance().sfxVolume = 0.5;
  VolumeService::get_instance().masterVolume = 0.5;
  auto listen = [](std::optional<int> (*bar)()) {
    auto feed = std::make_unique<ToneListener>();
    // Moving the unique_ptr hands over ownership but leaves the object where it is, so this
    // reference stays good while the backend is installed. The tones are returned as a copy,
    // because the next call replaces the backend.
    ToneListener& ears = *feed;
    // The time is absolute, so it is counted from now: the clock has already moved on when the
    // second bar is tried.
    feed->at(get_ticks() + 10 * 25, {.type = EventType::KeyDown, .key = key::Space});
    Input::get_instance().set_backend(std::move(feed));
    bar();
    return ears.tones;
  };
  const std::vector<ToneListener::Levels> xTones = listen(x_powerbar);
  ASSERT_GE(xTones.size(), 10u);
  for (size_t frame = 0; frame < 10; ++frame) {
    // The bar starts at -50 with the tone wholly on the left (1.0 and 0.0); by frame 9 it is at
    // -41, giving 0.91 and 0.09.
    const int p = -50 + static_cast<int>(frame);
    EXPECT_DOUBLE_EQ(xTones[frame].v, 1.0) << p;
    EXPECT_DOUBLE_EQ(xTones[frame].left, (50 - p) / 100.0) << p;
    EXPECT_DOUBLE_EQ(xTones[frame].right, (p + 50) / 100.0) << p;
  }
  const std::vector<ToneListener::Levels> yTones = listen(y_powerbar);
  ASSERT_GE(yTones.size(), 10u);
  for (const auto& tone : yTones) {
    EXPECT_DOUBLE_EQ(tone.v, 1.0);
    EXPECT_DOUBLE_EQ(tone.left, 1.0);
    EXPECT_DOUBLE_EQ(tone.right, 1.0);
  }
}

// ---- the update check against a small server of our own --------------------------------

namespace {

// Serves a fixed answer per path on 127.0.0.1. "/silent" takes the connection and never answers.
class LocalHttpServer {
 public:
  LocalHttpServer() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname reads back below for url().
    addr.sin_port = 0;
    int yes = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 8) != 0) {
      throw std::runtime_error("cannot start the test server");
    }
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started last, when the socket is already listening: a client that connects before the first
    // accept waits in the queue.
    thread_ = std::thread([this] { serve(); });
  }
  ~LocalHttpServer() {
    // The flag is set before the socket is shut down, so the serving loop ends rather than taking
    // another client. The silent connections are closed only after the join, since the thread adds
    // to that list without a lock.
    stopping_ = true;
    ::shutdown(listenFd_, SHUT_RDWR);
    ::close(listenFd_);
    thread_.join();
    for (int fd : silent_) ::close(fd);
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  void serve() {
    while (!stopping_) {
      int fd = ::accept(listenFd_, nullptr, nullptr);
      if (fd < 0) return;
      std::string request;
      char buffer[1024];
      while (request.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<size_t>(n));
      }
      // Expects a GET request: in "GET /newer HTTP/1.1" the path begins at index 4 and runs to the
      // next space.
      std::string path = request.substr(4, request.find(' ', 4) - 4);
      if (path == "/silent") {
        // Kept open on purpose: closing it would give the client an immediate end of connection
        // instead of a wait.
        silent_.push_back(fd);
        continue;
      }
      std::string reply = answer(path);
      ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
      ::close(fd);
    }
  }
  static std::string answer(const std::string& path) {
    auto ok = [](const std::string& body) {
      return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
             "\r\nConnection: close\r\n\r\n" + body;
    };
    // As text "1.10.0" sorts before "1.9.0", so this answer also proves that the check compares
    // numbers.
    if (path == "/newer") return ok(R"({"version": "1.10.0", "url": "https://example.org/get", "notes": "Faster bats"})");
    if (path == "/newer-bare") return ok(R"({"version": "3.0"})");
    if (path == "/older") return ok(R"({"version": "1.2.0", "url": "x"})");
    if (path == "/same") return ok(R"({"version": "1.9.0"})");
    if (path == "/notjson") return ok("<html>maintenance</html>");
    if (path == "/numeric") return ok(R"({"version": 2})");
    return "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  }

  int listenFd_ = -1;
  int port_ = 0;
  // Written by the test's thread and read by the serving thread, hence atomic.
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  std::vector<int> silent_;
};

}  // namespace

TEST(UpdateCheck, AgainstALocalServer) {
  LocalHttpServer server;
  const std::string current = "1.9.0";

  auto newer = check_for_updates(current, "Mirkhallow", server.url("/newer"));
  ASSERT_TRUE(newer);
  EXPECT_EQ(newer->version, "1.10.0");
  EXPECT_EQ(newer->url, "https://example.org/get");
  EXPECT_EQ(newer->notes, "Faster bats");
  auto bare = check_for_updates(current, "Mirkhallow", server.url("/newer-bare"));
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->url, "");
  EXPECT_EQ(bare->notes, "");

  struct Case {
    const char* path;
    bool printsError;
  };
  // Having no update and having no such page are both silent; only a body that cannot be used,
  // such as a version given as a number, prints an error.
  const Case quiet[] = {{"/older", false}, {"/same", false}, {"/missing", false},
                        {"/notjson", true}, {"/numeric", true}};
  for (const auto& c : quiet) {
    testing::internal::CaptureStdout();
    EXPECT_FALSE(check_for_updates(current, "Mirkhallow", server.url(c.path))) << c.path;
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("Error checking for updates: ", 0) == 0, c.printsError) << c.path << ": " << out;
  }

  // A server that takes the connection and never answers: the call gives up at its time-out.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(check_for_updates(current, "Mirkhallow", server.url("/silent"), std::chrono::milliseconds(300)));
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("Error checking for updates: ", 0), 0u) << out;

  // Nothing listening at all, and an address that is not the web.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(check_for_updates(current, "Mirkhallow", "http://127.0.0.1:1/"));
  EXPECT_FALSE(check_for_updates(current, "Mirkhallow", "file:///etc/passwd"));
  out = testing::internal::GetCapturedStdout();
  // Two failed calls, two line ends: each failure is reported on a line of its own.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
}
