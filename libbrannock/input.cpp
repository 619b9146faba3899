#include "libbrannock/input.hpp"

#include <algorithm>

#include "libbrannock/clock.hpp"
#include "libbrannock/stop_signals.hpp"

namespace brannock {

void Input::set_backend(std::unique_ptr<InputBackend> backend) {
  backend_ = std::move(backend);
  repeatKey_ = key::Unknown;
}

void Input::track(const Event& e) {
  if (e.type == EventType::KeyDown && !e.repeat) {
    repeatKey_ = e.key;
    repeatNext_ = clock().ticks() + repeatDelayMs;
  } else if (e.type == EventType::KeyUp && e.key == repeatKey_) {
    repeatKey_ = key::Unknown;
  }
}

std::optional<uint32_t> Input::next_repeat_tick() const {
  if (repeatKey_ == key::Unknown || !backend_ || !backend_->is_key_down(repeatKey_)) {
    return std::nullopt;
  }
  return repeatNext_;
}

bool Input::take_repeat(Event& out) {
  auto due = next_repeat_tick();
  if (!due) {
    repeatKey_ = key::Unknown;
    return false;
  }
  uint32_t now = clock().ticks();
  if (now < *due) return false;
  out = Event{};
  out.type = EventType::KeyDown;
  out.key = repeatKey_;
  out.mod = backend_->mod_state();
  out.repeat = true;
  // Repeats keep to their own beat: one per interval, never a burst after a long frame.
  repeatNext_ = now + repeatIntervalMs;
  return true;
}

bool Input::poll_event(Event& out) {
  // Every screen and the frame loops take their input here: the place where a stop asked for by
  // the system is carried out, whatever the game is doing.
  end_game_if_stop_requested();
  if (!backend_) return false;
  run_upkeep();
  if (backend_->poll(out)) {
    track(out);
    return true;
  }
  return take_repeat(out);
}

void Input::keep_up() {
  end_game_if_stop_requested();
  run_upkeep();
}

bool Input::wait_event(Event& out, int timeoutMs) {
  end_game_if_stop_requested();
  if (!backend_) return false;
  if (!upkeep_left()) return wait_backend(out, timeoutMs);
  // A menu may wait a long time for a key; speech or sound being brought back meanwhile may not.
  const uint32_t start = clock().ticks();
  do {
    const int left = timeoutMs < 0 ? -1 : timeoutMs - static_cast<int>(clock().ticks() - start);
    if (left >= 0 && left <= upkeepIntervalMs) return wait_backend(out, left);
    if (wait_backend(out, upkeepIntervalMs)) return true;
  } while (upkeep_left());
  const int left = timeoutMs < 0 ? -1 : std::max(0, timeoutMs - static_cast<int>(clock().ticks() - start));
  return wait_backend(out, left);
}

bool Input::wait_backend(Event& out, int timeoutMs) {
  // What has already arrived comes before a repeat falling due now: a key released while the
  // program was busy (a menu clip, a fade, a whole game) must not repeat on its return.
  if (backend_->poll(out)) {
    track(out);
    return true;
  }
  if (take_repeat(out)) return true;
  // Wait for a fresh event, but no longer than the next repeat is due.
  if (auto due = next_repeat_tick()) {
    uint32_t now = clock().ticks();
    int untilRepeat = *due > now ? static_cast<int>(*due - now) : 0;
    if (timeoutMs < 0 || untilRepeat < timeoutMs) {
      if (backend_->wait(out, untilRepeat)) {
        track(out);
        return true;
      }
      if (take_repeat(out)) return true;
      end_game_if_stop_requested();
      if (timeoutMs < 0) return wait_backend(out, timeoutMs);
      return false;
    }
  }
  if (backend_->wait(out, timeoutMs)) {
    track(out);
    return true;
  }
  // A backend gives up waiting early when a stop signal comes in.
  end_game_if_stop_requested();
  return take_repeat(out);
}

void Input::discard_pending() {
  if (backend_) backend_->discard_pending();
}

bool poll_event(Event& out) { return Input::get_instance().poll_event(out); }
bool wait_event(Event& out, int timeoutMs) { return Input::get_instance().wait_event(out, timeoutMs); }
void discard_pending_events() { Input::get_instance().discard_pending(); }
void keep_up_while_busy() { Input::get_instance().keep_up(); }
bool is_key_held(Key k) { return Input::get_instance().is_key_held(k); }
Mod mod_state() { return Input::get_instance().mod_state(); }

}  // namespace brannock
