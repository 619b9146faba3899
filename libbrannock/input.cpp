#include "libbrannock/input.hpp"

#include <algorithm>

#include "libbrannock/clock.hpp"
#include "libbrannock/speech.hpp"
#include "libbrannock/stop_signals.hpp"

namespace brannock {

namespace {

constexpr std::pair<PadButton, const char*> padButtonNames[] = {
    {pad::South, "South"},         {pad::East, "East"},
    {pad::West, "West"},           {pad::North, "North"},
    {pad::Back, "Back"},           {pad::Guide, "Guide"},
    {pad::Start, "Start"},         {pad::LeftStick, "Left Stick"},
    {pad::RightStick, "Right Stick"}, {pad::LeftShoulder, "Left Shoulder"},
    {pad::RightShoulder, "Right Shoulder"}, {pad::DpadUp, "Dpad Up"},
    {pad::DpadDown, "Dpad Down"}, {pad::DpadLeft, "Dpad Left"},
    {pad::DpadRight, "Dpad Right"}, {pad::LeftStickLeft, "Left Stick Left"},
    {pad::LeftStickRight, "Left Stick Right"}, {pad::LeftStickUp, "Left Stick Up"},
    {pad::LeftStickDown, "Left Stick Down"}, {pad::LeftTrigger, "Left Trigger"},
    {pad::RightTrigger, "Right Trigger"}};

// The key a pad button stands for on a screen, if any.
Key screen_key(PadButton b) {
  switch (b) {
    case pad::DpadUp: case pad::LeftStickUp: return key::Up;
    case pad::DpadDown: case pad::LeftStickDown: return key::Down;
    case pad::DpadLeft: case pad::LeftStickLeft: return key::Left;
    case pad::DpadRight: case pad::LeftStickRight: return key::Right;
    case pad::South: return key::Return;
    case pad::East: return key::Escape;
    default: return key::Unknown;
  }
}

}  // namespace

std::string pad_button_name(PadButton b) {
  for (const auto& [button, name] : padButtonNames) {
    if (button == b) return name;
  }
  return {};
}

std::optional<PadButton> pad_button_from_name(const std::string& text) {
  for (const auto& [button, name] : padButtonNames) {
    const std::string n = name;
    if (n.size() == text.size() && std::equal(n.begin(), n.end(), text.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        })) {
      return button;
    }
  }
  return std::nullopt;
}

bool Input::is_pad_held(PadButton b) const {
  return std::find(downPads_.begin(), downPads_.end(), b) != downPads_.end();
}

void Input::set_backend(std::unique_ptr<InputBackend> backend) {
  backend_ = std::move(backend);
  repeatKey_ = key::Unknown;
  downKeys_.clear();
  earlierKeys_.clear();
  earlierText_ = false;
  // A player holds a few keys at a time: taking in a press asks for no memory.
  downKeys_.reserve(16);
  earlierKeys_.reserve(16);
  downPads_.clear();
  downPads_.reserve(16);
  arrived_.clear();
  nextArrived_ = 0;
  arrived_.reserve(arrivedRoom);
}

bool Input::take_in(Event& e) {
  if (e.type == EventType::KeyDown && !e.repeat) {
    if (std::find(downKeys_.begin(), downKeys_.end(), e.key) == downKeys_.end()) downKeys_.push_back(e.key);
    // A fresh press: the text that follows is its own.
    std::erase(earlierKeys_, e.key);
    earlierText_ = false;
    repeatKey_ = e.key;
    repeatNext_ = clock().ticks() + repeatDelayMs;
  } else if (e.type == EventType::KeyUp) {
    let_go(e.key);
  } else if (e.type == EventType::PadAdded || e.type == EventType::PadRemoved) {
    // Told once, wherever the player is; nothing else acts on it.
    speak((e.type == EventType::PadAdded ? "Gamepad connected: " : "Gamepad disconnected: ") + e.text);
    if (e.type == EventType::PadRemoved) downPads_.clear();
    return false;
  } else if (e.type == EventType::PadDown || e.type == EventType::PadUp) {
    if (e.type == EventType::PadUp) std::erase(downPads_, e.key);
    else if (!is_pad_held(e.key)) downPads_.push_back(e.key);
    if (padAsKeys_) {
      // On a screen the pad is the arrows, Enter and Escape: the event becomes that key's.
      const Key k = screen_key(e.key);
      if (k == key::Unknown) return false;
      const bool down = e.type == EventType::PadDown;
      e.type = down ? EventType::KeyDown : EventType::KeyUp;
      e.key = k;
      e.mod = mod::None;
    }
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
  while (take_arrived(out)) {
    if (take_in(out)) return true;
  }
  while (backend_->poll(out)) {
    if (take_in(out)) return true;
  }
  return false;
}

bool Input::take_arrived(Event& out) {
  if (nextArrived_ == arrived_.size()) return false;
  out = std::move(arrived_[nextArrived_++]);
  if (nextArrived_ == arrived_.size()) {
    arrived_.clear();  // keeps its room
    nextArrived_ = 0;
  }
  return true;
}

bool Input::sleep_until_press(uint32_t tick) {
  end_game_if_stop_requested();
  if (!backend_) {
    const int32_t left = static_cast<int32_t>(tick - clock().ticks());
    if (left > 0) wait(static_cast<uint32_t>(left));
    return false;
  }
  // Each event is kept as the backend gave it and taken in only when asked for, as if it had
  // waited in the backend's own queue: what it means (a pad's button as an arrow or as itself)
  // is for the screen that reads it to say.
  while (arrived_.size() < arrivedRoom) {
    const int32_t left = static_cast<int32_t>(tick - clock().ticks());
    if (left <= 0) return false;
    Event e;
    if (!backend_->wait(e, left)) {
      end_game_if_stop_requested();  // a backend gives up waiting early for a stop
      return false;
    }
    const bool press = e.type == EventType::KeyDown || e.type == EventType::PadDown || e.type == EventType::Quit;
    arrived_.push_back(std::move(e));
    if (press) return true;
  }
  return true;  // no room for more: the frame takes what came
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
  // As the backend drops its own queue: every press and text, but not a pad let go, plugged in
  // or pulled out (else a button would count as held, a pad as there).
  const auto kept = std::remove_if(arrived_.begin() + static_cast<std::ptrdiff_t>(nextArrived_), arrived_.end(),
                                   [](const Event& e) {
                                     return e.type != EventType::PadUp && e.type != EventType::PadAdded &&
                                            e.type != EventType::PadRemoved;
                                   });
  arrived_.erase(kept, arrived_.end());
  if (nextArrived_ == arrived_.size()) {
    arrived_.clear();
    nextArrived_ = 0;
  }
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
bool sleep_until_press(uint32_t tick) { return Input::get_instance().sleep_until_press(tick); }
void discard_earlier_keys() { Input::get_instance().discard_earlier_keys(); }
void keep_up_while_busy() { Input::get_instance().keep_up(); }
bool is_key_held(Key k) { return Input::get_instance().is_key_held(k); }
bool is_pad_held(PadButton b) { return Input::get_instance().is_pad_held(b); }
void set_pad_as_keys(bool on) { Input::get_instance().set_pad_as_keys(on); }
Mod mod_state() { return Input::get_instance().mod_state(); }

}  // namespace brannock
