#include "libbrannock/clock.hpp"

#include "libbrannock/run_state.hpp"
#include "libbrannock/stop_signals.hpp"

namespace brannock {

Clock& clock() {
  auto& slot = run_state().clock;
  if (!slot) slot = make_real_clock();
  return *slot;
}

void set_clock(std::unique_ptr<Clock> c) { run_state().clock = std::move(c); }

uint32_t get_ticks() { return clock().ticks(); }
void delay(uint32_t milliseconds) { clock().delay(milliseconds); }
// A wait is a place to stop as well: a clip played out in full or a frame's sleep does not hold
// up an end the system asked for (the real clock cuts its sleep short for it).
void wait(uint32_t milliseconds) {
  end_game_if_stop_requested();
  clock().wait(milliseconds);
  end_game_if_stop_requested();
}

}  // namespace brannock
