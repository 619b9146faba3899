#include <gtest/gtest.h>

#include <filesystem>

#include "libbrannock/replay.hpp"
#include "support/headless_test.hpp"

using namespace brannock;
namespace fs = std::filesystem;

namespace {

// A small stand-in for a game: frames that read the clock, the held keys and the events, draw
// random numbers and speak what happens, until Escape.
void play_session() {
  seed();
  speak("Ready " + std::to_string(randint(1, 1000000)));
  uint32_t lastReport = get_ticks();
  for (int frame = 0; frame < 10000; ++frame) {
    Event e;
    while (poll_event(e)) {
      if (e.is_key_down(key::Escape)) {
        speak("Bye at " + std::to_string(get_ticks()));
        return;
      }
      if (e.type == EventType::KeyDown) speak("Key " + std::to_string(e.key) + (e.repeat ? " again" : "") + " roll " + std::to_string(randint(1, 6)));
      if (e.type == EventType::TextInput) speak("Typed " + e.text);
    }
    if (is_key_held(key::Right) && get_ticks() - lastReport >= 250) {
      lastReport = get_ticks();
      speak("Walking " + std::to_string(lastReport) + ((mod_state() & mod::Shift) ? " fast" : ""));
    }
    wait(16);
  }
}

}  // namespace

class ReplayTest : public HeadlessTest {
 protected:
  void TearDown() override { stop_session(); }
};

TEST_F(ReplayTest, ReplayedSessionSaysTheSameThingsInTheSameOrder) {
  fs::path file = fs::temp_directory_path() / ("mirk-session-" + std::to_string(::getpid()) + ".rec");
  script().pause(100).key_down(key::Right, mod::LShift).pause(1200).key_up(key::Right)
      .type("hé", 50).press(key::A, mod::None, 30).pause(40).press(key::Escape);

  // Record: the scripted feed and the manual clock stand in for the keyboard and real time.
  std::string error;
  auto* manual = new ManualClock(0);
  script().use_clock(manual);  // the feed stands in for the keyboard, which has its own time
  ASSERT_TRUE(start_recording(file.string(), error, std::unique_ptr<Clock>(manual))) << error;
  Random::get_instance().freshSeedSource = [] { return std::optional<uint64_t>(987654321); };
  play_session();
  Random::get_instance().freshSeedSource = nullptr;
  stop_session();
  std::vector<std::string> recorded = spoken().texts();
  ASSERT_GE(recorded.size(), 6u);

  // Replay in a fresh framework: no script at all, a different random seed source.
  fw->reset();
  ASSERT_TRUE(start_replay(file.string(), error)) << error;
  play_session();
  EXPECT_EQ(spoken().texts(), recorded);
  fs::remove(file);
}

TEST(ReplayEvents, RoundTripThroughText) {
  Event e;
  e.type = EventType::TextInput;
  e.text = "a b\n\xF0\x9F\x8E\x83";
  e.mod = mod::LAlt;
  auto back = decode_event(encode_event(e));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->text, e.text);
  EXPECT_EQ(back->mod, e.mod);
  EXPECT_EQ(back->type, EventType::TextInput);
  EXPECT_FALSE(decode_event("down x"));
  EXPECT_FALSE(decode_event("down 1 0 0 zz"));
}
