// The frame cap of the game loops. Every movement advances a fixed step per frame, so the game's
// speed rests on holding 60 frames a second of the game's clock, and on never running faster (a
// game played slower runs its clock slower, and with it the frames): each frame waits for a
// deadline 1/60 second after the later of the previous deadline and the moment the previous
// wait ended. A frame that ran long (a stall, a busy machine) is simply a long frame; the frames
// after it are paced from where it ended, never run back to back to catch up, which the player
// would hear as a burst of speed.
//
// A player who chose a low latency has a press start its frame at once instead of waiting out
// the frame's sleep: the press is heard a frame sooner. The frame stays the one that was due
// next, so the frames keep their pace: the one after it is due when it would have been, and no
// frame starts before the one before it was due (the world is never more than a frame ahead).
#pragma once

#include <cstdint>

#include "libbrannock/clock.hpp"
#include "libbrannock/input.hpp"

namespace mirk {

class FrameClock {
 public:
  static constexpr uint32_t framesPerSecond = 60;

  explicit FrameClock(bool pressStartsFrame = false) : pressStartsFrame_(pressStartsFrame) { restart(); }

  // Paces the next frame from now: after a blocking screen or a level change.
  void restart() { deadline_ = in_steps(brannock::get_ticks()); }

  // Sleeps until the next frame is due (not a busy wait: the machine is shared).
  void wait_for_next_frame() {
    const uint32_t dueBefore = first_tick_at(deadline_);
    deadline_ += stepsPerFrame;
    const uint32_t due = first_tick_at(deadline_);
    if (pressStartsFrame_) {
      brannock::wait_until_game_tick(dueBefore);  // after a frame a press started early
      if (brannock::sleep_until_press(brannock::real_tick_of_game_tick(due))) return;
    } else {
      brannock::wait_until_game_tick(due);
    }
    const uint32_t woke = brannock::get_ticks();
    if (static_cast<int32_t>(woke - due) > 0) deadline_ = in_steps(woke);  // late: pace from here
  }

 private:
  // Time in sixtieths of a millisecond, so that a frame is a whole number of steps.
  static constexpr uint64_t stepsPerMs = framesPerSecond;
  static constexpr uint64_t stepsPerFrame = 1000;
  static uint64_t in_steps(uint32_t ticks) { return uint64_t{ticks} * stepsPerMs; }
  // Deadlines fall between whole milliseconds; a frame starts at the first tick not before its
  // deadline, so the frames take 16 or 17 ms and exactly 1/60 second on average.
  static uint32_t first_tick_at(uint64_t steps) { return static_cast<uint32_t>((steps + stepsPerMs - 1) / stepsPerMs); }

  bool pressStartsFrame_;
  uint64_t deadline_ = 0;
};

}  // namespace mirk
