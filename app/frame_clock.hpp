// The frame cap of the game loops. Every movement advances a fixed step per frame, so the game's
// speed rests on holding 60 frames a second: each frame sleeps to its own deadline, counted from
// the start, so a late wake-up shortens the next sleep instead of slowing the game down.
#pragma once

#include <cstdint>

#include "libbrannock/services.hpp"

namespace mirk {

class FrameClock {
 public:
  static constexpr uint32_t framesPerSecond = 60;
  static constexpr uint32_t maxCatchUpMs = 100;

  FrameClock() { restart(); }

  // Counts deadlines afresh from now: after a blocking screen or a level change, the frames
  // missed meanwhile are not raced through.
  void restart() {
    origin_ = brannock::get_ticks();
    frame_ = 0;
  }

  // Sleeps until the next frame is due (not a busy wait: the machine is shared).
  void wait_for_next_frame() {
    ++frame_;
    const uint32_t deadline = origin_ + static_cast<uint32_t>(frame_ * 1000 / framesPerSecond);
    const uint32_t now = brannock::get_ticks();
    const int32_t ahead = static_cast<int32_t>(deadline - now);
    if (ahead > 0) {
      brannock::wait(static_cast<uint32_t>(ahead));
    } else if (-ahead > static_cast<int32_t>(maxCatchUpMs)) {
      restart();  // a long stall (a busy machine, a blocking call): not a pace to race through
    }
    // A short hitch is made up by the next frames' shorter sleeps.
  }

 private:
  uint32_t origin_ = 0;
  uint64_t frame_ = 0;
};

}  // namespace mirk
