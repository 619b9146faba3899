// Each test starts on services made afresh: nothing a test before it left in one reaches it, and
// the window and the sound device it plays on are open and its own, however the test before ended.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "libbrannock/config_service.hpp"
#include "libbrannock/exits.hpp"
#include "libbrannock/config.hpp"
#include "support/headless_test.hpp"

using namespace brannock;

namespace {

class FreshServicesTest : public HeadlessTest {};

// Counts the mixes the sound device reports to the mixer it was set on.
class MixCounter {
 public:
  MixCounter() { timer_.context = &mixes_; }
  const Mixer::MixTimer* timer() const { return &timer_; }
  // Waits, at most ten seconds of real time, for the device to mix once more.
  bool heard_a_mix() const {
    const int before = mixes_.load();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (mixes_.load() == before) {
      if (std::chrono::steady_clock::now() > giveUp) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

 private:
  static void count(void* context, std::chrono::steady_clock::time_point, std::chrono::steady_clock::time_point) {
    static_cast<std::atomic<int>*>(context)->fetch_add(1);
  }
  std::atomic<int> mixes_{0};
  Mixer::MixTimer timer_{&MixCounter::count, nullptr};
};

}  // namespace

TEST_F(FreshServicesTest, NothingATestLeftInAServiceReachesTheNext) {
  struct Case {
    const char* name;
    std::function<void()> leave;
    std::function<bool()> fresh;
  };
  const Case cases[] = {
      {"speech history size", [] { SpeechHistoryService::get_instance().set_max_size(3); },
       [] { return SpeechHistoryService::get_instance().max_size == 10; }},
      {"speech repeat window", [] { Speech::get_instance().speechDelay = 0; },
       [] { return Speech::get_instance().speechDelay == 250; }},
      {"config.ini in memory, never written", [] { ConfigService::get_instance().localConfig.set("test", "left", "1"); },
       [] { return !ConfigService::get_instance().localConfig.has_option("test", "left"); }},
      {"framework-wide config", [] { localConfig().set("test", "left", "1"); },
       [] { return !localConfig().has_option("test", "left"); }},
      {"music volume", [] { Mixer::get_instance().set_music_volume(0.25); },
       [] { return Mixer::get_instance().music_volume() == 1.0; }},
  };
  for (const Case& c : cases) {
    c.leave();
    fw->reset();
    EXPECT_TRUE(c.fresh()) << c.name;
  }
}

TEST_F(FreshServicesTest, TheWindowAndTheSoundDeviceAreOpenAndMixForTheMixerInForce) {
  struct Case {
    const char* name;
    std::function<void()> end;  // how the test before ended
  };
  const Case cases[] = {
      {"left open", [] {}},
      {"mixer closed", [] { Mixer::get_instance().close(); }},
      {"sound device lost", [] { Mixer::get_instance().device_removed(Mixer::get_instance().device_id()); }},
      {"the program's exit", [] { EXPECT_THROW(exit_game(), GameExit); }},
  };
  static MixCounter counter;  // a mix that took the timer may still be under way when it is taken off
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    c.end();
    fw->reset();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(Display::get_instance().is_open()) << c.name;
    Mixer& mixer = Mixer::get_instance();
    ASSERT_TRUE(mixer.is_open()) << c.name;
    mixer.set_mix_timer(counter.timer());
    EXPECT_TRUE(counter.heard_a_mix()) << c.name;
    mixer.set_mix_timer(nullptr);
  }
}
