#include "libbrannock/clock.hpp"

#include <algorithm>

#include "libbrannock/run_state.hpp"
#include "libbrannock/stop_signals.hpp"

namespace brannock {

Clock& clock() {
  auto& slot = run_state().clock;
  if (!slot) slot = make_real_clock();
  return *slot;
}

void set_clock(std::unique_ptr<Clock> c) { run_state().clock = std::move(c); }

namespace {
uint32_t game_tick_at(uint32_t wall) {
  const GamePace& pace = run_state().pace;
  return pace.gameAt + static_cast<uint32_t>(uint64_t{wall - pace.wallAt} * static_cast<uint64_t>(pace.percent) / 100);
}
}  // namespace

uint32_t get_ticks() { return game_tick_at(clock().ticks()); }

void set_game_speed(int percent) {
  percent = std::clamp(percent, 1, 100);
  if (percent == run_state().pace.percent) return;
  const uint32_t wall = clock().ticks();
  GamePace& pace = run_state().pace;
  pace.gameAt = game_tick_at(wall);
  pace.wallAt = wall;
  pace.percent = percent;
}

int game_speed() { return run_state().pace.percent; }

// Waits to the first real tick at which the game's clock reads `tick`: the game's ms are rounded
// up to real ones, so a wait never ends early. The clock is read once, as a wait always read it:
// a recording's readings replay in the same order.
void wait_until_game_tick(uint32_t tick) {
  const uint32_t now = clock().ticks();
  if (static_cast<int32_t>(tick - game_tick_at(now)) <= 0) return;
  const uint32_t due = real_tick_of_game_tick(tick);
  if (static_cast<int32_t>(due - now) > 0) wait(due - now);
}

uint32_t real_tick_of_game_tick(uint32_t tick) {
  const GamePace& pace = run_state().pace;
  const uint64_t percent = static_cast<uint64_t>(pace.percent);
  const uint64_t sinceChange = tick - pace.gameAt;
  return pace.wallAt + static_cast<uint32_t>((sinceChange * 100 + percent - 1) / percent);
}

void delay(uint32_t milliseconds) { clock().delay(milliseconds); }
// A wait is a place to stop as well: a clip played out in full or a frame's sleep does not hold
// up an end the system asked for (the real clock cuts its sleep short for it).
void wait(uint32_t milliseconds) {
  end_game_if_stop_requested();
  clock().wait(milliseconds);
  end_game_if_stop_requested();
}

}  // namespace brannock
