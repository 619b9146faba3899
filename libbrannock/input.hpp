// Keyboard input as the game sees it: the framework's own key codes and events, a swappable
// backend (SDL's queue in the game, a scripted feed in tests), and our own key repeat.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

namespace brannock {

class Clock;

// Key codes carry the same values as SDL's keycodes, so the backend only forwards them.
using Key = int32_t;
namespace key {
constexpr Key Unknown = 0;
constexpr Key Return = '\r';
constexpr Key Escape = 27;
constexpr Key Backspace = '\b';
constexpr Key Tab = '\t';
constexpr Key Space = ' ';
constexpr Key Delete = 127;
constexpr Key Comma = ',';
constexpr Key Period = '.';
constexpr Key Slash = '/';
constexpr Key Minus = '-';
constexpr Key Equals = '=';
constexpr Key Num0 = '0', Num1 = '1', Num2 = '2', Num3 = '3', Num4 = '4', Num5 = '5', Num6 = '6',
              Num7 = '7', Num8 = '8', Num9 = '9';
constexpr Key A = 'a', B = 'b', C = 'c', D = 'd', E = 'e', F = 'f', G = 'g', H = 'h', I = 'i',
              J = 'j', K = 'k', L = 'l', M = 'm', N = 'n', O = 'o', P = 'p', Q = 'q', R = 'r',
              S = 's', T = 't', U = 'u', V = 'v', W = 'w', X = 'x', Y = 'y', Z = 'z';
constexpr Key ScancodeMask = 1 << 30;
constexpr Key CapsLock = 57 | ScancodeMask;
constexpr Key F1 = 58 | ScancodeMask, F2 = 59 | ScancodeMask, F3 = 60 | ScancodeMask,
              F4 = 61 | ScancodeMask, F5 = 62 | ScancodeMask, F6 = 63 | ScancodeMask,
              F7 = 64 | ScancodeMask, F8 = 65 | ScancodeMask, F9 = 66 | ScancodeMask,
              F10 = 67 | ScancodeMask, F11 = 68 | ScancodeMask, F12 = 69 | ScancodeMask;
constexpr Key Pause = 72 | ScancodeMask;
constexpr Key Insert = 73 | ScancodeMask;
constexpr Key Home = 74 | ScancodeMask;
constexpr Key PageUp = 75 | ScancodeMask;
constexpr Key End = 77 | ScancodeMask;
constexpr Key PageDown = 78 | ScancodeMask;
constexpr Key Right = 79 | ScancodeMask;
constexpr Key Left = 80 | ScancodeMask;
constexpr Key Down = 81 | ScancodeMask;
constexpr Key Up = 82 | ScancodeMask;
constexpr Key KpEnter = 88 | ScancodeMask;
constexpr Key LCtrl = 224 | ScancodeMask, LShift = 225 | ScancodeMask, LAlt = 226 | ScancodeMask,
              RCtrl = 228 | ScancodeMask, RShift = 229 | ScancodeMask, RAlt = 230 | ScancodeMask;
}  // namespace key

// Modifier bits, again SDL's values.
using Mod = uint16_t;
namespace mod {
constexpr Mod None = 0;
constexpr Mod LShift = 0x0001, RShift = 0x0002, Shift = 0x0003;
constexpr Mod LCtrl = 0x0040, RCtrl = 0x0080, Ctrl = 0x00C0;
constexpr Mod LAlt = 0x0100, RAlt = 0x0200, Alt = 0x0300;
}  // namespace mod

enum class EventType { KeyDown, KeyUp, TextInput, Quit, Other };

struct Event {
  EventType type = EventType::Other;
  Key key = key::Unknown;
  Mod mod = mod::None;
  bool repeat = false;  // made by our key repeat, not by a fresh press
  std::string text;     // TextInput: the UTF-8 text the key produced

  bool is_key_down(Key k) const { return type == EventType::KeyDown && key == k; }
  bool alt() const { return (mod & mod::Alt) != 0; }
  bool ctrl() const { return (mod & mod::Ctrl) != 0; }
  bool shift() const { return (mod & mod::Shift) != 0; }
};

// Where raw events come from. Backends deliver fresh presses only; repeats are ours.
class InputBackend {
 public:
  virtual ~InputBackend() = default;
  // Next pending event, without waiting.
  virtual bool poll(Event& out) = 0;
  // Next event, waiting at most timeoutMs (negative: for ever).
  virtual bool wait(Event& out, int timeoutMs) = 0;
  // Drop every event that has already arrived.
  virtual void discard_pending() = 0;
  virtual bool is_key_down(Key k) const = 0;
  virtual Mod mod_state() const = 0;
};

// Thrown by the scripted feed when a test's script has run out while the code still waits for
// input: the test ends there instead of hanging.
class ScriptExhausted : public std::runtime_error {
 public:
  ScriptExhausted() : std::runtime_error("input script exhausted") {}
};

// A test's script of what the player does. Items are delivered in order as the code asks for
// input: each one arrives `delayMs` after the previous one was taken (the manual clock is moved
// on when the code waits). Items made with `at()` arrive at a fixed tick instead and can be
// thrown away by a discard, like keys pressed during a sound.
class ScriptedInput : public InputBackend {
 public:
  ScriptedInput& press(Key k, Mod m = mod::None, uint32_t delayMs = 0);  // down then up
  ScriptedInput& key_down(Key k, Mod m = mod::None, uint32_t delayMs = 0);
  ScriptedInput& key_up(Key k, uint32_t delayMs = 0);
  ScriptedInput& type(const std::string& utf8, uint32_t delayMs = 0);  // TextInput + key presses
  ScriptedInput& text(const std::string& utf8, uint32_t delayMs = 0);  // one TextInput event
  ScriptedInput& quit(uint32_t delayMs = 0);
  ScriptedInput& event(const Event& e, uint32_t delayMs = 0);
  ScriptedInput& at(uint32_t tick, const Event& e);
  // Wait this long (on the game's clock) before the next item arrives.
  ScriptedInput& pause(uint32_t ms);

  bool poll(Event& out) override;
  bool wait(Event& out, int timeoutMs) override;
  void discard_pending() override;
  bool is_key_down(Key k) const override { return held_.count(k) != 0; }
  Mod mod_state() const override { return mods_; }

  bool exhausted() const { return items_.empty(); }
  size_t remaining() const { return items_.size(); }
  // The clock the script times itself by (the game's clock unless set).
  void use_clock(Clock* c) { clock_ = c; }
  // Polls allowed after the script ran out before it is taken as a hang (a loop that never ends).
  void set_idle_poll_limit(uint64_t limit) { idlePollLimit_ = limit; }

 private:
  struct Item {
    Event event;
    uint32_t delayMs = 0;
    std::optional<uint32_t> atTick;
  };
  std::optional<uint32_t> due_tick(const Item& item) const;
  void deliver(Event& out);

  Clock& time() const;
  Clock* clock_ = nullptr;
  std::deque<Item> items_;
  uint32_t pendingDelay_ = 0;
  uint32_t lastTaken_ = 0;
  std::unordered_set<Key> held_;
  Mod mods_ = mod::None;
  uint64_t idlePolls_ = 0;
  uint64_t idlePollLimit_ = 5'000'000;
};

// The framework's input: events from the backend plus our key repeat (500 ms, then every
// 100 ms, for the last key pressed while it stays down).
class Input {
 public:
  static Input& get_instance();

  void set_backend(std::unique_ptr<InputBackend> backend);
  InputBackend& backend() { return *backend_; }
  bool has_backend() const { return backend_ != nullptr; }
  std::unique_ptr<InputBackend> release_backend() { return std::move(backend_); }

  bool poll_event(Event& out);
  bool wait_event(Event& out, int timeoutMs = -1);
  void discard_pending();

  // Work done whenever input is read (bringing back a lost speech server or audio device). It
  // returns true while it has work left, and a wait for input then wakes for it every
  // upkeepIntervalMs.
  void set_upkeep(std::function<bool()> upkeep) { upkeep_ = std::move(upkeep); }
  static constexpr int upkeepIntervalMs = 100;
  bool is_key_held(Key k) const { return backend_ && backend_->is_key_down(k); }
  Mod mod_state() const { return backend_ ? backend_->mod_state() : mod::None; }
  bool alt_held() const { return (mod_state() & mod::Alt) != 0; }

  static constexpr uint32_t repeatDelayMs = 500;
  static constexpr uint32_t repeatIntervalMs = 100;

 private:
  bool take_repeat(Event& out);
  bool wait_backend(Event& out, int timeoutMs);
  bool run_upkeep() { return upkeep_ && upkeep_(); }
  void track(const Event& e);
  std::optional<uint32_t> next_repeat_tick() const;

  std::unique_ptr<InputBackend> backend_;
  std::function<bool()> upkeep_;
  Key repeatKey_ = key::Unknown;
  uint32_t repeatNext_ = 0;
};

// Free functions used throughout the framework and the game.
bool poll_event(Event& out);
bool wait_event(Event& out, int timeoutMs = -1);
void discard_pending_events();
bool is_key_held(Key k);
Mod mod_state();

}  // namespace brannock
