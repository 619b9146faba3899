/*
 * Plays scripted key presses on a test clock and checks which events come out and when. Scripted
 * events wait for their time: polling tests advance the clock themselves, while wait_event moves
 * it on to the next event. Repeats are not scripted but arise from a key that stays down.
 */
#include <gtest/gtest.h>

#include "libbrannock/input.hpp"
#include "support/headless_test.hpp"

using namespace brannock;

class InputTest : public HeadlessTest {};

TEST_F(InputTest, HeldKeyRepeatsAfter500ThenEvery100) {
  script().key_down(key::Down).pause(1000).key_up(key::Down);
  Event e;
  ASSERT_TRUE(poll_event(e));
  EXPECT_TRUE(e.is_key_down(key::Down));
  EXPECT_FALSE(e.repeat);
  std::vector<uint32_t> repeats;
  // 60 * 16 is 960 ms, so the loop ends before the release at 1000.
  for (int frame = 0; frame < 60; ++frame) {  // one second of 16 ms frames
    clock().advance(16);
    while (poll_event(e)) {
      if (e.type == EventType::KeyDown) {
        EXPECT_TRUE(e.repeat);
        repeats.push_back(clock().ticks());
      }
    }
  }
  ASSERT_FALSE(repeats.empty());
  EXPECT_GE(repeats.front(), 500u);
  EXPECT_LT(repeats.front(), 520u);
  // The gap counts from the repeat's delivery, not from a fixed grid: 512, 624, 736, 848 and 960.
  for (size_t i = 1; i < repeats.size(); ++i) EXPECT_GE(repeats[i] - repeats[i - 1], 100u);
  EXPECT_EQ(repeats.size(), 5u);  // 500..900 while held; the key is released at 1000
}

TEST_F(InputTest, WaitingReceivesRepeatsOnTheClock) {
  script().key_down(key::Up).pause(760).key_up(key::Up).press(key::Return);
  std::vector<std::pair<bool, uint32_t>> seen;
  Event e;
  while (wait_event(e)) {
    if (e.type == EventType::KeyDown) seen.push_back({e.repeat, clock().ticks()});
    if (e.is_key_down(key::Return)) break;
  }
  // Waiting stops exactly at each due time, so the ticks are exact. The next repeat would be due
  // at 800, after the release.
  std::vector<std::pair<bool, uint32_t>> expected{{false, 0}, {true, 500}, {true, 600}, {true, 700}, {false, 760}};
  EXPECT_EQ(seen, expected);
}

TEST_F(InputTest, ScriptedDelaysMoveTheClockAndTimedEventsCanBeDiscarded) {
  Event press;
  press.type = EventType::KeyDown;
  press.key = key::A;
  script().at(50, press).press(key::B, mod::None, 200);
  // 100 lies between the two due times, so A is dropped and B, due at 200, survives.
  clock().advance(100);
  discard_pending_events();  // the timed press has arrived and is dropped
  Event e;
  ASSERT_TRUE(wait_event(e));
  EXPECT_TRUE(e.is_key_down(key::B));
  EXPECT_EQ(clock().ticks(), 200u);  // 200 ms after the script began
  ASSERT_TRUE(wait_event(e));
  EXPECT_EQ(e.type, EventType::KeyUp);
  // An empty script throws, so a test cannot wait for ever.
  EXPECT_THROW(wait_event(e), ScriptExhausted);
}

TEST_F(InputTest, KeyReleasedDuringALongWaitDoesNotRepeat) {
  script().press(key::Return).press(key::Down);
  Event e;
  ASSERT_TRUE(wait_event(e));
  EXPECT_TRUE(e.is_key_down(key::Return));
  clock().advance(2000);  // busy long past the repeat delay; the release is already queued
  ASSERT_TRUE(wait_event(e));
  EXPECT_EQ(e.type, EventType::KeyUp);
  ASSERT_TRUE(wait_event(e));
  EXPECT_TRUE(e.is_key_down(key::Down));
  EXPECT_FALSE(e.repeat);
}
