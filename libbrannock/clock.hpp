// The game's clock: one seam that real play, tests and replays each fill with their own time.
#pragma once

#include <cstdint>
#include <memory>

namespace brannock {

class Clock {
 public:
  virtual ~Clock() = default;
  // Whole ms since start-up. Not const: a clock that plays a recording back moves on with each read.
  virtual uint32_t ticks() = 0;
  virtual void delay(uint32_t ms) = 0;    // precise wait (busy)
  virtual void wait(uint32_t ms) = 0;     // sleep
  virtual void advance_to(uint32_t) {}    // a test's clock jumps forward; a real one ignores it
  virtual bool is_manual() const { return false; }
};

// The clock in force. Defaults to the real one (SDL's tick count).
Clock& clock();
void set_clock(std::unique_ptr<Clock> c);
std::unique_ptr<Clock> make_real_clock();

// Time on the clock in force; a wait also gives a requested stop its chance to end the game.
uint32_t get_ticks();
void delay(uint32_t milliseconds);
void wait(uint32_t milliseconds);

}  // namespace brannock
