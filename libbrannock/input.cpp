#include "libbrannock/input.hpp"

#include <algorithm>

#include "libbrannock/services.hpp"
#include "libbrannock/stop_signals.hpp"

namespace brannock {

// ---- scripted feed ----------------------------------------------------------------------

ScriptedInput& ScriptedInput::event(const Event& e, uint32_t delayMs) {
  items_.push_back({e, pendingDelay_ + delayMs, std::nullopt});
  pendingDelay_ = 0;
  idlePolls_ = 0;
  return *this;
}

ScriptedInput& ScriptedInput::at(uint32_t tick, const Event& e) {
  items_.push_back({e, 0, tick});
  return *this;
}

ScriptedInput& ScriptedInput::pause(uint32_t ms) {
  pendingDelay_ += ms;
  return *this;
}

ScriptedInput& ScriptedInput::key_down(Key k, Mod m, uint32_t delayMs) {
  Event e;
  e.type = EventType::KeyDown;
  e.key = k;
  e.mod = m;
  return event(e, delayMs);
}

ScriptedInput& ScriptedInput::key_up(Key k, uint32_t delayMs) {
  Event e;
  e.type = EventType::KeyUp;
  e.key = k;
  return event(e, delayMs);
}

ScriptedInput& ScriptedInput::press(Key k, Mod m, uint32_t delayMs) {
  key_down(k, m, delayMs);
  Event up;
  up.type = EventType::KeyUp;
  up.key = k;
  up.mod = m;
  return event(up, 0);
}

ScriptedInput& ScriptedInput::text(const std::string& utf8, uint32_t delayMs) {
  Event e;
  e.type = EventType::TextInput;
  e.text = utf8;
  return event(e, delayMs);
}

ScriptedInput& ScriptedInput::type(const std::string& utf8, uint32_t delayMs) {
  // One key press and one text event per character, as a keyboard would send them.
  bool first = true;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    std::string ch = utf8.substr(i, len);
    Key k = len == 1 ? static_cast<Key>(std::tolower(c)) : key::Unknown;
    key_down(k, mod::None, first ? delayMs : 0);
    text(ch);
    key_up(k);
    first = false;
    i += len;
  }
  return *this;
}

ScriptedInput& ScriptedInput::quit(uint32_t delayMs) {
  Event e;
  e.type = EventType::Quit;
  return event(e, delayMs);
}

Clock& ScriptedInput::time() const { return clock_ ? *clock_ : clock(); }

std::optional<uint32_t> ScriptedInput::due_tick(const Item& item) const {
  if (item.atTick) return *item.atTick;
  return lastTaken_ + item.delayMs;
}

void ScriptedInput::deliver(Event& out) {
  out = items_.front().event;
  items_.pop_front();
  lastTaken_ = time().ticks();
  idlePolls_ = 0;
  if (out.type == EventType::KeyDown) {
    held_.insert(out.key);
    mods_ = out.mod;
  } else if (out.type == EventType::KeyUp) {
    held_.erase(out.key);
    mods_ = mod::None;
  }
}

bool ScriptedInput::poll(Event& out) {
  if (items_.empty()) {
    if (++idlePolls_ > idlePollLimit_) throw ScriptExhausted();
    return false;
  }
  if (time().ticks() < *due_tick(items_.front())) return false;
  deliver(out);
  return true;
}

bool ScriptedInput::wait(Event& out, int timeoutMs) {
  uint32_t now = time().ticks();
  if (items_.empty()) {
    if (timeoutMs < 0) throw ScriptExhausted();
    if (++idlePolls_ > idlePollLimit_) throw ScriptExhausted();
    time().advance_to(now + static_cast<uint32_t>(timeoutMs));
    return false;
  }
  uint32_t due = *due_tick(items_.front());
  if (timeoutMs >= 0 && due > now + static_cast<uint32_t>(timeoutMs)) {
    time().advance_to(now + static_cast<uint32_t>(timeoutMs));
    return false;
  }
  time().advance_to(due);
  deliver(out);
  return true;
}

void ScriptedInput::discard_pending() {
  // Only events fixed to a tick that has come are "already queued"; the rest of the script is
  // what the player does next.
  uint32_t now = time().ticks();
  while (!items_.empty() && items_.front().atTick && *items_.front().atTick <= now) {
    items_.pop_front();
  }
}

// ---- the framework's input --------------------------------------------------------------

Input& Input::get_instance() {
  static Input instance;
  return instance;
}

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

bool Input::wait_event(Event& out, int timeoutMs) {
  end_game_if_stop_requested();
  if (!backend_) return false;
  if (!run_upkeep()) return wait_backend(out, timeoutMs);
  // A menu may wait a long time for a key; speech or sound being brought back meanwhile may not.
  const uint32_t start = clock().ticks();
  do {
    const int left = timeoutMs < 0 ? -1 : timeoutMs - static_cast<int>(clock().ticks() - start);
    if (left >= 0 && left <= upkeepIntervalMs) return wait_backend(out, left);
    if (wait_backend(out, upkeepIntervalMs)) return true;
  } while (run_upkeep());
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
bool is_key_held(Key k) { return Input::get_instance().is_key_held(k); }
Mod mod_state() { return Input::get_instance().mod_state(); }

}  // namespace brannock
