// The speech server going away under the game and coming back on the same address.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "libbrannock/paths.hpp"
#include "libbrannock/replay.hpp"
#include "libbrannock/speech_thread.hpp"
#include "support/headless_test.hpp"
#include "support/speech_server.hpp"
#include "support/test_files.hpp"

using namespace brannock;
namespace fs = std::filesystem;

namespace {

// Hands messages on to a recorder the test keeps, so that they stay readable after the
// recovering voice has closed its fallback.
class Forwarding : public SpeechProvider {
 public:
  explicit Forwarding(RecordingSpeech& to) : to_(to) {}
  bool speak(const std::string& text, bool interrupt, Priority priority) override {
    return to_.speak(text, interrupt, priority);
  }
  std::optional<std::string> apply(const VoiceSettings& settings) override { return to_.apply(settings); }
  const char* name() const override { return "fallback"; }

 private:
  RecordingSpeech& to_;
};

class SpeechRecoveryTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    socketPath_ = (testfiles::fresh_dir("speech-recovery") / "speech.sock").string();
    address_.emplace(socketPath_);
    server_ = std::make_unique<TestSpeechServer>(socketPath_);
  }
  void TearDown() override {
    Speech::get_instance().set_provider(nullptr);  // closes the voice before the server goes
    server_.reset();
    address_.reset();
  }

  // The voice straight on the test's thread: the speech server, with `fallback` behind it;
  // counts finished connections, the first one included.
  RecoveringSpeech& install(RecoveringSpeech::Factory fallback) {
    auto connect = [this] {
      auto found = make_dispatcher_provider();
      ++attempts_;
      return found;
    };
    auto voice = std::make_unique<RecoveringSpeech>(connect, std::move(fallback));
    EXPECT_TRUE(voice->connected());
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
  std::optional<SpeechAddress> address_;
  std::unique_ptr<TestSpeechServer> server_;
  std::atomic<int> attempts_{0};
};

using Sent = TestSpeechServer::Message;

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
  wait_for_attempts(2);  // the look made at once when the server was lost, while it was away

  server_->start();
  // Back on the same address, but within the second since the last look nobody looks again.
  clock().advance(RecoveringSpeech::reconnectIntervalMs - 1);
  EXPECT_TRUE(Speech::get_instance().upkeep());
  speak("four");
  EXPECT_EQ(fallback.last(), "four");
  EXPECT_EQ(attempts_, 2);

  clock().advance(1);
  EXPECT_TRUE(Speech::get_instance().upkeep());  // the next look starts, off this thread
  wait_until_connected();
  EXPECT_EQ(attempts_, 3);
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

namespace {

// Keeps the speech thread on the first message it is given until the test lets it go, so that
// what the game says meanwhile waits in the queue.
class HeldVoice : public SpeechProvider {
 public:
  struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;
    bool released = false;
    void release() {
      std::lock_guard lock(mutex);
      released = true;
      changed.notify_all();
    }
    void wait_until_holding() {
      std::unique_lock lock(mutex);
      changed.wait(lock, [this] { return holding; });
    }
  };
  HeldVoice(HeardVoice& heard, Gate& gate) : voice_(heard.open()), gate_(gate) {}
  bool speak(const std::string& text, bool interrupt, Priority priority) override {
    voice_->speak(text, interrupt, priority);
    std::unique_lock lock(gate_.mutex);
    gate_.holding = true;
    gate_.changed.notify_all();
    gate_.changed.wait(lock, [this] { return gate_.released; });
    return true;
  }
  const char* name() const override { return "held"; }

 private:
  std::unique_ptr<SpeechProvider> voice_;
  Gate& gate_;
};

// Never lets go of the first message it is given: a hung server with a fallback stuck as well. It
// shares its gate, as the thread left behind with it outlives the test.
class StuckVoice : public SpeechProvider {
 public:
  explicit StuckVoice(std::shared_ptr<HeldVoice::Gate> gate) : gate_(std::move(gate)) {}
  bool speak(const std::string&, bool, Priority) override {
    std::unique_lock lock(gate_->mutex);
    gate_->changed.wait(lock, [this] { return gate_->released; });
    return true;
  }
  const char* name() const override { return "stuck"; }

 private:
  std::shared_ptr<HeldVoice::Gate> gate_;
};

class SpeechQueueTest : public HeadlessTest {};

}  // namespace

TEST_F(SpeechQueueTest, TheQueueKeepsOrderPriorityAndInterruptAndDropsWhatAnInterruptSaysOver) {
  HeardVoice heard;
  HeldVoice::Gate gate;
  Speech::get_instance().set_provider(std::make_unique<QueuedSpeech>(
      [&](VoiceHooks) { return std::unique_ptr<SpeechProvider>(std::make_unique<HeldVoice>(heard, gate)); }));
  speak("held", false, "notification");
  gate.wait_until_holding();
  speak("dropped by the interrupt", false);
  speak("dropped as well", false, "important");
  speak("interrupts", true, "important");
  speak("after it", false, "notification");
  speak("last", false, "whatever");
  gate.release();
  ASSERT_TRUE(heard.heard("last"));
  const std::vector<RecordingSpeech::Message> said = heard.messages();
  ASSERT_EQ(heard.texts(), (std::vector<std::string>{"held", "interrupts", "after it", "last"}));
  const std::pair<bool, Priority> expected[] = {
      {false, Priority::Notification}, {true, Priority::Important}, {false, Priority::Notification}, {false, Priority::Normal}};
  for (size_t i = 0; i < said.size(); ++i) {
    EXPECT_EQ(said[i].interrupt, expected[i].first) << said[i].text;
    EXPECT_EQ(said[i].priority, expected[i].second) << said[i].text;
  }
  // The game went on drawing and keeping every message, whatever the voice was doing.
  EXPECT_EQ(SpeechHistoryService::get_instance().get_history_size(), 6u);
  Speech::get_instance().set_provider(nullptr);
}

TEST_F(SpeechQueueTest, AQueueHeldUpKeepsTheNewestMessages) {
  HeardVoice heard;
  HeldVoice::Gate gate;
  Speech::get_instance().set_provider(std::make_unique<QueuedSpeech>(
      [&](VoiceHooks) { return std::unique_ptr<SpeechProvider>(std::make_unique<HeldVoice>(heard, gate)); }));
  speak("held", false);
  gate.wait_until_holding();
  const size_t said = QueuedSpeech::queueRoom + 5;
  for (size_t i = 0; i < said; ++i) speak("message " + std::to_string(i), false);
  gate.release();
  ASSERT_TRUE(heard.heard("message " + std::to_string(said - 1)));
  const std::vector<std::string> texts = heard.texts();
  ASSERT_EQ(texts.size(), QueuedSpeech::queueRoom + 1);
  EXPECT_EQ(texts[1], "message 5");
  Speech::get_instance().set_provider(nullptr);
}

TEST_F(SpeechRecoveryTest, AServerThatNeverAnswersIsLostAndTheGameNeitherWaitsNorStaysOnLeaving) {
  struct Case {
    const char* name;
    bool answersAtFirst;  // hung from the start, or once connected
  } cases[] = {{"hung at start-up", false}, {"hung mid-game", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.reset();
    server_ = std::make_unique<TestSpeechServer>(
        socketPath_, c.answersAtFirst ? TestSpeechServer::Answers::Always : TestSpeechServer::Answers::Never);
    HangGuard guard(c.name);
    HeardVoice heard;
    LogCapture log;
    // A server that answers gets the game's own bound, so that a slow machine does not lose it.
    const auto bound = c.answersAtFirst ? speechAnswerBound : std::chrono::milliseconds(200);
    Speech::get_instance().set_provider(make_game_voice(make_dispatcher_provider, [&] { return heard.open(); }, bound));
    if (c.answersAtFirst) {
      speak("while it answers", false, "important");
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (server_->messages().empty() && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      ASSERT_EQ(server_->messages(), (std::vector<Sent>{{"important", "while it answers"}}));
      server_->stop_answering();
    }
    speak("Main menu", true, "important");
    speak("play", false);
    EXPECT_TRUE(heard.heard("play"));
    EXPECT_EQ(heard.texts(), (std::vector<std::string>{"Main menu", "play"}));
    EXPECT_NE(log.text().find("Speech server lost; speaking through espeak-ng until it is back.\n"), std::string::npos)
        << log.text();
    Speech::get_instance().set_provider(nullptr);  // leaves, the server still hung
    server_.reset();
  }
}

TEST_F(SpeechRecoveryTest, ThePlayersVoiceReachesEveryConnectionAndTheFallbackAndNothingIsSentUnasked) {
  RecordingSpeech fallback;
  install([&] { return std::make_unique<Forwarding>(fallback); });
  server_->offer({{"espeak-ng", {{"Alice", "en-GB"}, {"Bob", "de"}}}, {"festival", {{"Carl", "en"}}}});
  speak("one");
  EXPECT_TRUE(server_->settings().empty()) << "a player who changed nothing keeps their own server settings";

  const VoiceSettings chosen{40, -10, 20, "festival", "Carl", "en"};
  Speech::get_instance().set_voice_settings(chosen);
  speak("two");
  const std::vector<std::string> sent{"SET SELF RATE 40", "SET SELF PITCH -10", "SET SELF VOLUME 20",
                                      "SET SELF OUTPUT_MODULE festival", "SET SELF SYNTHESIS_VOICE Carl"};
  EXPECT_EQ(server_->settings(), sent);

  // Away: the fallback voice takes the same settings as it opens.
  server_->stop();
  speak("three");
  ASSERT_EQ(fallback.applied.size(), 1u);
  EXPECT_EQ(fallback.applied[0], chosen);

  // Back: the new connection is given them before it says anything.
  server_->start();
  clock().advance(RecoveringSpeech::reconnectIntervalMs);
  wait_until_connected();
  speak("four");
  std::vector<std::string> sentTwice = sent;
  sentTwice.insert(sentTwice.end(), sent.begin(), sent.end());
  EXPECT_EQ(server_->settings(), sentTwice);
  EXPECT_EQ(server_->messages().back().text, "four");

  // Back to the server's own: a fresh connection, with nothing sent on it.
  Speech::get_instance().set_voice_settings({});
  speak("five");
  EXPECT_EQ(server_->settings(), sentTwice);
  EXPECT_EQ(server_->messages().back().text, "five");
}

TEST_F(SpeechRecoveryTest, AVoiceTheServerNoLongerOffersLeavesItsOwnWithOneLine) {
  install(nullptr);
  server_->offer({{"espeak-ng", {{"Alice", "en-GB"}}}});
  LogCapture log;
  for (const VoiceSettings& settings : {VoiceSettings{10, {}, {}, "espeak-ng", "Zed", "fr"},
                                        VoiceSettings{20, {}, {}, "espeak-ng", "Zed", "fr"},
                                        VoiceSettings{30, {}, {}, "gone", "Alice", "en-GB"}}) {
    Speech::get_instance().set_voice_settings(settings);
    speak("rate " + std::to_string(*settings.rate));
  }
  Speech::get_instance().upkeep();
  EXPECT_EQ(server_->settings(), (std::vector<std::string>{"SET SELF RATE 10", "SET SELF OUTPUT_MODULE espeak-ng",
                                                           "SET SELF RATE 20", "SET SELF OUTPUT_MODULE espeak-ng",
                                                           "SET SELF RATE 30"}));
  EXPECT_EQ(log.text(),
            "The speech server has no voice \"Zed\"; its own voice speaks\n"
            "The speech server has no module \"gone\"; its own voice speaks\n");
}

// A replay waits for room in a full queue rather than lose a message, but only so long: a voice
// that never takes the next one is given up, and the replay goes on to its end and leaves.
TEST_F(SpeechQueueTest, AReplayGoesOnPastAVoiceThatNeverTakesTheNextMessage) {
  const fs::path file = testfiles::fresh_dir("speech-replay") / "session.rec";
  std::ofstream(file) << game_folder_name(mirk::gameTitle) << "-recording 3\n";
  ASSERT_TRUE(start_replay(file.string()));  // under way; nothing in it is asked for
  HangGuard guard("a replay waiting on a voice that never answers");
  auto gate = std::make_shared<HeldVoice::Gate>();
  const std::chrono::milliseconds bound(20);
  Speech::get_instance().set_provider(std::make_unique<QueuedSpeech>(
      [gate](VoiceHooks) { return std::unique_ptr<SpeechProvider>(std::make_unique<StuckVoice>(gate)); }, bound, bound));
  const size_t said = QueuedSpeech::queueRoom + 20;
  for (size_t i = 0; i < said; ++i) speak("message " + std::to_string(i), i % 3 == 0);
  EXPECT_EQ(SpeechHistoryService::get_instance().get_most_recent(), "message " + std::to_string(said - 1));
  Speech::get_instance().set_provider(nullptr);  // leaves, the voice still stuck
  gate->release();
  stop_session();
  fs::remove_all(file.parent_path());
}
