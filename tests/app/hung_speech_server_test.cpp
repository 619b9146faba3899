// A speech server that accepts the game and then never answers, at start-up or in the middle of a
// level: the game reaches its menu and speaks through the fallback voice, its frames go on, and a
// signal ends it with status 0 all the same.
#include <signal.h>

#include <chrono>
#include <functional>

#include "app_fixture.hpp"
#include "libbrannock/speech_thread.hpp"
#include "libbrannock/stop_signals.hpp"
#include "support/signal_when_idle.hpp"
#include "support/speech_server.hpp"

namespace {

// The player does nothing; once `heard` has said `text` the system asks the game to end.
class SignalOnceHeard : public brannock::ScriptedInput {
 public:
  SignalOnceHeard(HeardVoice& heard, std::string text) : heard_(heard), text_(std::move(text)) {}
  bool poll(brannock::Event&) override { return signal_once_heard(); }
  bool wait(brannock::Event&, int) override { return signal_once_heard(); }

 private:
  bool signal_once_heard() {
    if (++asked_ == 1) {
      EXPECT_TRUE(heard_.heard(text_)) << "the fallback voice never said " << text_;
      ::raise(SIGTERM);
    }
    if (asked_ > 3) {
      ADD_FAILURE() << "the game went on waiting after the signal";
      throw brannock::ScriptExhausted();
    }
    return false;
  }
  HeardVoice& heard_;
  std::string text_;
  int asked_ = 0;
};

}  // namespace

class HungSpeechServerTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    socketPath_ = (base / "speech.sock").string();
    address_.emplace(socketPath_);
  }
  void TearDown() override {
    brannock::Speech::get_instance().set_provider(nullptr);
    server_.reset();
    address_.reset();
    brannock::reset_stop_signals_for_tests();
    AppTest::TearDown();
  }

  void use_game_voice(std::chrono::milliseconds answerBound) {
    brannock::Speech::get_instance().set_provider(brannock::make_game_voice(
        brannock::make_dispatcher_provider, [this] { return heard_.open(); }, answerBound));
  }

  // Runs `game` until it ends; true when it ended through the orderly way out with status 0.
  bool ends_in_order(const std::function<void()>& game) {
    brannock::install_stop_signals();
    try {
      game();
    } catch (const brannock::GameExit& exit) {
      return exit.status == 0;
    } catch (const brannock::ScriptExhausted&) {
    }
    return false;
  }

  std::string socketPath_;
  std::optional<SpeechAddress> address_;
  std::unique_ptr<TestSpeechServer> server_;
  HeardVoice heard_;
};

TEST_F(HungSpeechServerTest, AtStartUpTheMainMenuIsSpokenThroughTheFallbackAndASignalEndsTheGame) {
  server_ = std::make_unique<TestSpeechServer>(socketPath_, TestSpeechServer::Answers::Never);
  HangGuard guard("start-up with a hung speech server");
  LogCapture log;
  use_game_voice(std::chrono::milliseconds(200));
  brannock::Input::get_instance().set_backend(std::make_unique<SignalOnceHeard>(heard_, "play"));
  EXPECT_TRUE(ends_in_order([&] { app->run(); })) << log.text();
  EXPECT_NE(log.text().find("Received SIGTERM, ending the game.\n"), std::string::npos) << log.text();
  EXPECT_FALSE(brannock::Mixer::get_instance().is_open());
}

TEST_F(HungSpeechServerTest, MidLevelTheFramesGoOnAndASignalEndsTheGame) {
  server_ = std::make_unique<TestSpeechServer>(socketPath_);
  HangGuard guard("a level with a hung speech server");
  LogCapture log;
  use_game_voice(brannock::speechAnswerBound);
  write_level("crypt", 1, level(1, 200));
  start_story("crypt");
  brannock::speak("Connected", false);
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (server_->messages().empty() && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_FALSE(server_->messages().empty()) << "the server never heard the game";
  server_->stop_answering();
  brannock::speak("Nobody answers this", true);

  auto input = std::make_unique<SignalWhenIdle>(SIGTERM);
  input->key_down(brannock::key::Right).pause(800).key_up(brannock::key::Right).pause(400);
  brannock::Input::get_instance().set_backend(std::move(input));
  EXPECT_TRUE(ends_in_order([&] { app->story.play(1); })) << log.text();
  EXPECT_GT(app->play.player->get_x(), 1.0) << "the level was being played";
  EXPECT_FALSE(brannock::Mixer::get_instance().is_open());
}
