// The speech server going away under the game and coming back on the same address.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "libbrannock/speech.hpp"
#include "support/headless_test.hpp"
#include "support/test_files.hpp"

using namespace brannock;

namespace {

// Just enough of the speech server's protocol for libspeechd; keeps every message with the
// priority it was sent with. stop() drops every connection the way a killed server does.
class TestSpeechServer {
 public:
  struct Message {
    std::string priority;
    std::string text;
    bool operator==(const Message&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Message& m) { return out << m.priority << ": " << m.text; }
  };

  explicit TestSpeechServer(std::string path) : path_(std::move(path)) { start(); }
  ~TestSpeechServer() { stop(); }

  void start() {
    ::unlink(path_.c_str());
    listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path_.copy(address.sun_path, sizeof address.sun_path - 1);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 4) != 0) {
      throw std::runtime_error("cannot listen on " + path_);
    }
    acceptor_ = std::thread([this] { accept_clients(); });
  }

  void stop() {
    if (listener_ < 0) return;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    listener_ = -1;
    acceptor_.join();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (int fd : clients_) ::shutdown(fd, SHUT_RDWR);
    }
    for (auto& t : sessions_) t.join();
    sessions_.clear();
    clients_.clear();
    ::unlink(path_.c_str());
  }

  std::vector<Message> messages() {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
  }

 private:
  void accept_clients() {
    for (;;) {
      int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) return;
      std::lock_guard<std::mutex> lock(mutex_);
      clients_.push_back(fd);
      sessions_.emplace_back([this, fd] { serve(fd); });
    }
  }

  void serve(int fd) {
    std::string buffer;
    std::string priority = "text";
    std::optional<std::vector<std::string>> lines;
    char chunk[4096];
    for (;;) {
      const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
      if (got <= 0) break;
      buffer.append(chunk, static_cast<size_t>(got));
      for (size_t end; (end = buffer.find("\r\n")) != std::string::npos;) {
        const std::string line = buffer.substr(0, end);
        buffer.erase(0, end + 2);
        if (lines) {
          if (line == ".") {
            std::string text;
            for (size_t i = 0; i < lines->size(); ++i) text += (i ? "\n" : "") + (*lines)[i];
            {
              std::lock_guard<std::mutex> lock(mutex_);
              messages_.push_back({priority, text});
            }
            lines.reset();
            reply(fd, "225-1\r\n225 OK MESSAGE QUEUED\r\n");
          } else {
            lines->push_back(line.rfind("..", 0) == 0 ? line.substr(1) : line);
          }
          continue;
        }
        std::string upper;
        for (char c : line) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (upper.rfind("SPEAK", 0) == 0) {
          lines.emplace();
          reply(fd, "230 OK RECEIVING DATA\r\n");
        } else if (upper.rfind("SET SELF PRIORITY ", 0) == 0) {
          priority = line.substr(18);
          for (char& c : priority) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
          reply(fd, "202 OK PRIORITY SET\r\n");
        } else if (upper.rfind("HISTORY", 0) == 0) {
          reply(fd, "240-1\r\n240 OK CLIENT ID SENT\r\n");
        } else if (upper.rfind("QUIT", 0) == 0) {
          reply(fd, "231 HAPPY HACKING\r\n");
          break;
        } else {
          reply(fd, "200 OK\r\n");
        }
      }
    }
    ::close(fd);
  }

  static void reply(int fd, const char* text) { ::send(fd, text, std::strlen(text), MSG_NOSIGNAL); }

  std::string path_;
  int listener_ = -1;
  std::thread acceptor_;
  std::vector<std::thread> sessions_;
  std::mutex mutex_;
  std::vector<int> clients_;
  std::vector<Message> messages_;
};

// Hands messages on to a recorder the test keeps, so that they stay readable after the
// recovering voice has closed its fallback.
class Forwarding : public SpeechProvider {
 public:
  explicit Forwarding(RecordingSpeech& to) : to_(to) {}
  bool speak(const std::string& text, bool interrupt, Priority priority) override {
    return to_.speak(text, interrupt, priority);
  }
  const char* name() const override { return "fallback"; }

 private:
  RecordingSpeech& to_;
};

class SpeechRecoveryTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    socketPath_ = (testfiles::fresh_dir("speech-recovery") / "speech.sock").string();
    const char* saved = std::getenv("SPEECHD_ADDRESS");
    savedAddress_ = saved ? std::optional<std::string>(saved) : std::nullopt;
    setenv("SPEECHD_ADDRESS", ("unix_socket:" + socketPath_).c_str(), 1);
    server_ = std::make_unique<TestSpeechServer>(socketPath_);
  }
  void TearDown() override {
    Speech::get_instance().set_provider(nullptr);  // joins the worker before the server goes
    server_.reset();
    if (savedAddress_) setenv("SPEECHD_ADDRESS", savedAddress_->c_str(), 1);
    else unsetenv("SPEECHD_ADDRESS");
  }

  // The game's voice: the speech server, with `fallback` behind it; counts finished attempts.
  RecoveringSpeech& install(RecoveringSpeech::Factory fallback) {
    auto server = make_dispatcher_provider();
    EXPECT_NE(server, nullptr);
    auto connect = [this] {
      auto found = make_dispatcher_provider();
      ++attempts_;
      return found;
    };
    auto voice = std::make_unique<RecoveringSpeech>(std::move(server), connect, std::move(fallback));
    RecoveringSpeech& ref = *voice;
    Speech::get_instance().set_provider(std::move(voice));
    return ref;
  }

  // Attempts run on their own thread; these wait for them by the wall clock, generously (the
  // game's clock stands still meanwhile, so no further attempt falls due).
  void wait_for_attempts(int count) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (attempts_ < count && std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(attempts_, count);
  }
  void wait_until_connected() {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Speech::get_instance().upkeep() && std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  std::string socketPath_;
  std::optional<std::string> savedAddress_;
  std::unique_ptr<TestSpeechServer> server_;
  std::atomic<int> attempts_{0};
};

using Sent = TestSpeechServer::Message;

// What the game logs, caught at std::cout itself: gtest's own capture flushes every C stream,
// and libspeechd's reader thread holds the lock of its socket's stream while it waits.
class LogCapture {
 public:
  LogCapture() : saved_(std::cout.rdbuf(caught_.rdbuf())) {}
  ~LogCapture() { std::cout.rdbuf(saved_); }
  std::string text() const { return caught_.str(); }

 private:
  std::ostringstream caught_;
  std::streambuf* saved_;
};

}  // namespace

TEST_F(SpeechRecoveryTest, FallbackSpeaksWhileTheServerIsAwayAndTheServerAgainOnceItIsBack) {
  RecordingSpeech fallback;
  int fallbacksOpened = 0;
  RecoveringSpeech& voice = install([&] {
    ++fallbacksOpened;
    return std::make_unique<Forwarding>(fallback);
  });
  LogCapture log;
  speak("one", false, "important");
  server_->stop();

  // The message that finds the server gone is not lost; a socket closed under us kills nothing.
  speak("two", true, "notification");
  speak("three", false);
  ASSERT_EQ(fallback.messages.size(), 2u);
  EXPECT_EQ(fallback.messages[0].text, "two");
  EXPECT_TRUE(fallback.messages[0].interrupt);
  EXPECT_EQ(fallback.messages[0].priority, Priority::Notification);
  EXPECT_EQ(fallback.messages[1].text, "three");
  wait_for_attempts(1);  // the look made at once when the server was lost, while it was away

  server_->start();
  // Back on the same address, but within the second since the last look nobody looks again.
  clock().advance(RecoveringSpeech::reconnectIntervalMs - 1);
  EXPECT_TRUE(Speech::get_instance().upkeep());
  speak("four");
  EXPECT_EQ(fallback.last(), "four");
  EXPECT_EQ(attempts_, 1);

  clock().advance(1);
  EXPECT_TRUE(Speech::get_instance().upkeep());  // the next look starts, off this thread
  wait_until_connected();
  EXPECT_EQ(attempts_, 2);
  speak("five", false, "important");
  speak("five", true);  // repeats within 250 ms stay suppressed across the reconnection
  speak("six", true, "notification");
  EXPECT_TRUE(voice.connected());
  EXPECT_EQ(server_->messages(),
            (std::vector<Sent>{{"important", "one"}, {"important", "five"}, {"notification", "six"}}));
  EXPECT_EQ(fallback.texts(), (std::vector<std::string>{"two", "three", "four"}));
  EXPECT_EQ(fallbacksOpened, 1);
  EXPECT_EQ(SpeechHistoryService::get_instance().history,
            (std::vector<std::string>{"one", "two", "three", "four", "five", "six"}));
  EXPECT_EQ(log.text(),
            "Speech server lost; speaking through espeak-ng until it is back.\nSpeech server is back.\n");
}

TEST_F(SpeechRecoveryTest, WithoutAnyFallbackVoiceTheTextIsStillDrawnAndKept) {
  int fallbacksOpened = 0;
  install([&] {
    ++fallbacksOpened;
    return std::unique_ptr<SpeechProvider>();
  });
  server_->stop();
  LogCapture log;
  speak("Read this");
  speak("And this");
  EXPECT_TRUE(Display::get_instance().has_lit_pixels());
  EXPECT_EQ(SpeechHistoryService::get_instance().get_most_recent(), "And this");
  EXPECT_EQ(fallbacksOpened, 1);  // not opened again for every message
}
