// The keys the story loop takes from the queue itself, and the frame cap it keeps.
#include "app/frame_clock.hpp"
#include "app_fixture.hpp"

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
  until_script_ends([&] { app->game_loop(1); });

  EXPECT_TRUE(said("Run lock enabled."));
  EXPECT_TRUE(said("Run lock disabled."));
  EXPECT_FALSE(app->runLock);
  EXPECT_NEAR(volume.masterVolume, master - 0.1, 1e-9);
  int heard = 0;  // once by Caps Lock, once more by F1, which starts from the newest entry
  for (const auto& m : spoken().messages) heard += m.text == "Run lock disabled.";
  EXPECT_EQ(heard, 2);
  EXPECT_TRUE(app->currentLevel);
}

TEST_F(AppTest, TheFrameCapKeepsItsDeadlinesAndForgivesALongStall) {
  const uint32_t start = clock().ticks();
  mirk::FrameClock frames;
  for (int i = 0; i < 60; ++i) frames.wait_for_next_frame();
  EXPECT_EQ(clock().ticks(), start + 1000);  // 60 frames, no drift from rounding 16.67 ms

  clock().advance(5);  // a short hitch is made up by the next frame
  frames.wait_for_next_frame();
  EXPECT_EQ(clock().ticks(), start + 1016);

  clock().advance(150);  // a long stall starts the count afresh instead of racing
  frames.wait_for_next_frame();
  const uint32_t afterStall = clock().ticks();
  frames.wait_for_next_frame();
  EXPECT_GE(clock().ticks(), afterStall + 16);
}
