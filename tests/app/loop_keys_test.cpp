// The keys the story loop takes from the queue itself, and the frame cap it keeps.
#include "app/frame_clock.hpp"
#include "app_fixture.hpp"

#include "libbrannock/volume.hpp"

namespace key = brannock::key;
namespace mod = brannock::mod;

TEST_F(AppTest, TheLoopsOwnKeys) {
  write_level("pack", 1, level(1, 500));
  start_story("pack");
  brannock::VolumeService& volume = brannock::VolumeService::get_instance();
  const double master = volume.masterVolume;

  script()
      .press(key::Tab).pause(300)
      .press(key::CapsLock).pause(300)
      .press(key::PageDown, mod::Alt).pause(300)
      .quit().pause(300)  // the window's close request does not end a game
      .press(key::F1).pause(300);
  until_script_ends([&] { app->story.play(1); });

  EXPECT_TRUE(said("Run lock enabled."));
  EXPECT_TRUE(said("Run lock disabled."));
  EXPECT_FALSE(app->play.controls.runLock);
  EXPECT_NEAR(volume.masterVolume, master - 0.1, 1e-9);
  int heard = 0;  // once by Caps Lock, once more by F1, which starts from the newest entry
  for (const auto& m : spoken().messages) heard += m.text == "Run lock disabled.";
  EXPECT_EQ(heard, 2);
  EXPECT_TRUE(app->play.currentLevel);
}

// No frame is shorter than 1/60 second, and a frame that ran long is not made up for by frames
// run back to back after it.
TEST_F(AppTest, FramesAreNeverShorterThanASixtiethAndAStallIsNotCaughtUp) {
  mirk::FrameClock frames;
  std::vector<uint32_t> starts{clock().ticks()};
  auto run_frames = [&](int count, uint32_t workMs) {
    for (int i = 0; i < count; ++i) {
      clock().advance(workMs);
      frames.wait_for_next_frame();
      starts.push_back(clock().ticks());
    }
  };
  run_frames(60, 5);
  EXPECT_EQ(starts.back(), starts.front() + 1000) << "60 frames a second, no drift from rounding 16.67 ms";

  for (uint32_t stall : {30u, 50u, 150u}) {
    run_frames(1, stall);  // one long frame
    const uint32_t afterStall = starts.back();
    run_frames(60, 2);
    EXPECT_EQ(starts.back(), afterStall + 1000) << stall << " ms: paced from the stall's end";
  }
  for (size_t i = 1; i < starts.size(); ++i) {
    EXPECT_GE(starts[i] - starts[i - 1], 16u) << "frame " << i;  // 16 or 17 ticks: 1/60 s on the ms clock
  }
}

// At a lower latency a press starts its frame at once instead of waiting out the frame's sleep,
// and the frames keep their pace all the same: the frame after an early one is due when it was
// due anyway, and no frame starts before the one before it was due, so the world never runs
// more than a frame ahead. What came in meanwhile is read in that frame, a pad's button as the
// button it is (the level reads the pad by its actions).
TEST_F(AppTest, AtALowerLatencyAPressStartsItsFrameAndTheFramesKeepTheirPace) {
  struct Case {
    const char* what;
    bool pressStartsFrame;
    std::vector<uint32_t> presses;  // ticks from the start
    std::vector<uint32_t> starts;   // of the frames after the first, at 0
  };
  const Case cases[] = {
      {"normal latency waits for the frame", false, {22}, {17, 34, 50, 67, 84, 100}},
      {"lower, nothing pressed", true, {}, {17, 34, 50, 67, 84, 100}},
      {"lower, a press", true, {22}, {17, 22, 50, 67, 84, 100}},
      {"lower, two presses in one frame", true, {22, 25}, {17, 22, 34, 67, 84, 100}},
      {"lower, a press at every tick", true, {18, 19, 20, 21, 22, 23, 24, 25, 26, 27},
       {17, 18, 34, 67, 84, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fw->reset();
    const uint32_t start = 1000;
    clock().set(start);
    for (uint32_t tick : c.presses) {
      brannock::Event e;
      e.type = brannock::EventType::PadDown;
      e.key = brannock::pad::South;
      script().at(start + tick, e);
    }
    script().set_idle_poll_limit(1000);
    mirk::FrameClock frames(c.pressStartsFrame);
    std::vector<uint32_t> starts;
    size_t read = 0;
    for (size_t i = 0; i < c.starts.size(); ++i) {
      clock().advance(1);  // the frame's work
      frames.wait_for_next_frame();
      starts.push_back(clock().ticks() - start);
      brannock::Event e;
      brannock::set_pad_as_keys(false);  // as the level reads it; a screen's read is the rest
      while (brannock::poll_event(e)) {
        EXPECT_EQ(e.type, brannock::EventType::PadDown);
        EXPECT_EQ(e.key, brannock::pad::South);
        EXPECT_LE(c.presses[read++], starts.back()) << "read before it came";
      }
      brannock::set_pad_as_keys(true);
    }
    EXPECT_EQ(starts, c.starts);
    EXPECT_EQ(read, c.presses.size() - std::count_if(c.presses.begin(), c.presses.end(), [&](uint32_t t) {
                       return t > c.starts.back();
                     }));
  }
}
