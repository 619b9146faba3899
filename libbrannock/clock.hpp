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

// Where the game's clock stands against the clock in force: from `wallAt` (a reading of the clock
// in force) it has run on from `gameAt` at `percent` of its pace.
struct GamePace {
  int percent = 100;
  uint32_t wallAt = 0;
  uint32_t gameAt = 0;
};

// The clock in force. Defaults to the real one (SDL's tick count).
Clock& clock();
void set_clock(std::unique_ptr<Clock> c);
std::unique_ptr<Clock> make_real_clock();

// The game's clock, which everything the game times (its frames, its world) reads: the clock in
// force, run at the game's speed. What keeps to real time (speech, the mixer, input) reads
// clock().ticks() instead.
uint32_t get_ticks();
// The game's speed, in percent of real time (1 to 100): from now on the game's clock runs on at
// it, from where it stands. 100, the start, is real time.
void set_game_speed(int percent);
int game_speed();
// Sleeps until the game's clock reads `tick` (at once when it already does).
void wait_until_game_tick(uint32_t tick);
// The first tick of the clock in force at which the game's clock reads `tick` (the game's ms
// rounded up to real ones); it reads no clock.
uint32_t real_tick_of_game_tick(uint32_t tick);
// Waits on the clock in force; a wait also gives a requested stop its chance to end the game.
void delay(uint32_t milliseconds);
void wait(uint32_t milliseconds);

}  // namespace brannock
