#include "libbrannock/input.hpp"

#include <algorithm>

#include "libbrannock/clock.hpp"
#include "libbrannock/stop_signals.hpp"

namespace brannock {

void Input::set_backend(std::unique_ptr<InputBackend> backend) {
  backend_ = std::move(backend);
  repeatKey_ = key::Unknown;
  downKeys_.clear();
  earlierKeys_.clear();
  earlierText_ = false;
  // A player holds a few keys at a time: taking in a press asks for no memory.
  downKeys_.reserve(16);
  earlierKeys_.reserve(16);
}

bool Input::take_in(const Event& e) {
  if (e.type == EventType::KeyDown && !e.repeat) {
    if (std::find(downKeys_.begin(), downKeys_.end(), e.key) == downKeys_.end()) downKeys_.push_back(e.key);
    // A fresh press: the text that follows is its own.
    std::erase(earlierKeys_, e.key);
    earlierText_ = false;
    repeatKey_ = e.key;
    repeatNext_ = clock().ticks() + repeatDelayMs;
  } else if (e.type == EventType::KeyUp) {
    let_go(e.key);
  } else if (e.type == EventType::TextInput) {
    // A held key goes on sending its text without any press of ours; only the last key pressed
    // does, so until a fresh press comes the text is that of a key held from before the screen.
    return !earlierText_;
  }
  return true;
}

void Input::let_go(Key k) {
  std::erase(downKeys_, k);
  std::erase(earlierKeys_, k);
  if (earlierKeys_.empty()) earlierText_ = false;
  if (k == repeatKey_) repeatKey_ = key::Unknown;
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
  if (poll_backend(out)) return true;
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
  if (poll_backend(out)) return true;
  if (take_repeat(out)) return true;
  // Wait for a fresh event, but no longer than the next repeat is due.
  if (auto due = next_repeat_tick()) {
    uint32_t now = clock().ticks();
    int untilRepeat = *due > now ? static_cast<int>(*due - now) : 0;
    if (timeoutMs < 0 || untilRepeat < timeoutMs) {
      if (wait_for_backend(out, untilRepeat)) return true;
      if (take_repeat(out)) return true;
      end_game_if_stop_requested();
      if (timeoutMs < 0) return wait_backend(out, timeoutMs);
      return false;
    }
  }
  if (wait_for_backend(out, timeoutMs)) return true;
  // A backend gives up waiting early when a stop signal comes in.
  end_game_if_stop_requested();
  return take_repeat(out);
}

bool Input::poll_backend(Event& out) {
  while (backend_->poll(out)) {
    if (take_in(out)) return true;
  }
  return false;
}

// The backend's next event that may act, within timeoutMs all told (negative: for ever).
bool Input::wait_for_backend(Event& out, int timeoutMs) {
  const uint32_t start = timeoutMs < 0 ? 0 : clock().ticks();
  int left = timeoutMs;
  for (;;) {
    if (!backend_->wait(out, left)) return false;
    if (take_in(out)) return true;
    if (timeoutMs >= 0) left = std::max(0, timeoutMs - static_cast<int>(clock().ticks() - start));
  }
}

void Input::discard_pending() {
  if (backend_) backend_->discard_pending();
}

void Input::discard_earlier_keys() {
  discard_pending();
  repeatKey_ = key::Unknown;
  if (!backend_) return;
  // A release that waited in the queue just dropped still counts: that key is up.
  std::erase_if(downKeys_, [this](Key k) { return !backend_->is_key_down(k); });
  earlierKeys_.assign(downKeys_.begin(), downKeys_.end());
  earlierText_ = !earlierKeys_.empty();
}

bool poll_event(Event& out) { return Input::get_instance().poll_event(out); }
bool wait_event(Event& out, int timeoutMs) { return Input::get_instance().wait_event(out, timeoutMs); }
void discard_pending_events() { Input::get_instance().discard_pending(); }
void discard_earlier_keys() { Input::get_instance().discard_earlier_keys(); }
void keep_up_while_busy() { Input::get_instance().keep_up(); }
bool is_key_held(Key k) { return Input::get_instance().is_key_held(k); }
Mod mod_state() { return Input::get_instance().mod_state(); }

}  // namespace brannock
