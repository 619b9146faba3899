// Keyboard input as the game sees it: the framework's own key codes and events, a swappable
// backend (SDL's queue in the game, a recording played back, a script in tests), and our own key repeat.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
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

// A gamepad's buttons, in the framework's own codes; the stick pushed past half way and a trigger
// pulled past half way count as buttons too.
using PadButton = int32_t;
namespace pad {
constexpr PadButton South = 0, East = 1, West = 2, North = 3, Back = 4, Guide = 5, Start = 6, LeftStick = 7,
                    RightStick = 8, LeftShoulder = 9, RightShoulder = 10, DpadUp = 11, DpadDown = 12,
                    DpadLeft = 13, DpadRight = 14;
constexpr PadButton LeftStickLeft = 32, LeftStickRight = 33, LeftStickUp = 34, LeftStickDown = 35,
                    LeftTrigger = 36, RightTrigger = 37;
}  // namespace pad
// "South", "Left Shoulder"; empty for a code no pad has.
std::string pad_button_name(PadButton b);
std::optional<PadButton> pad_button_from_name(const std::string& name);

// PadDown and PadUp carry the button in `key`; PadAdded and PadRemoved the pad's name in `text`.
enum class EventType { KeyDown, KeyUp, TextInput, Quit, Other, PadDown, PadUp, PadAdded, PadRemoved };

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
  // Not const: a backend that plays a recording back moves on as it answers.
  virtual bool is_key_down(Key k) = 0;
  virtual Mod mod_state() = 0;
  // Whether the upkeep has work left, as found while waiting for input. The answer depends on
  // the world outside (a speech server slow to answer, a file still being written), and it
  // decides how a wait is cut up, so a recording writes it down and a replay gives back what was
  // written instead of `left`.
  virtual bool upkeep_left(bool left) { return left; }
};

// The framework's input: events from the backend plus our key repeat (500 ms, then every
// 100 ms, for the last key pressed while it stays down). A screen that opens drops what is
// pending and mutes the keys still down from before it (`discard_earlier_keys`).
class Input {
 public:
  static Input& get_instance();  // the services' own (services.hpp)

  void set_backend(std::unique_ptr<InputBackend> backend);
  InputBackend& backend() { return *backend_; }
  bool has_backend() const { return backend_ != nullptr; }
  std::unique_ptr<InputBackend> release_backend() { return std::move(backend_); }

  bool poll_event(Event& out);
  bool wait_event(Event& out, int timeoutMs = -1);
  // Sleeps until the clock in force reads `tick`, or less: a key or pad button pressed (or the
  // window closed) ends the sleep at once, true. What arrives meanwhile is read next, in order.
  bool sleep_until_press(uint32_t tick);
  void discard_pending();
  // Called as a screen opens: drops every pending event, and no key that is down now acts on
  // the screen until it has been let go: it does not repeat, and the text its held key keeps
  // sending types nothing. A key held through a death must not write in the name entry.
  void discard_earlier_keys();

  // Work done whenever input is read (bringing back a lost speech server or audio device). It
  // returns true while it has work left, and a wait for input then wakes for it every
  // upkeepIntervalMs.
  void set_upkeep(std::function<bool()> upkeep) { upkeep_ = std::move(upkeep); }
  static constexpr int upkeepIntervalMs = 100;
  // For long work on the game's thread that reads no input meanwhile: a stop signal is carried
  // out and the upkeep runs, as when input is read, while the keys pressed wait for what follows.
  void keep_up();
  bool is_key_held(Key k) const { return backend_ && backend_->is_key_down(k); }
  // Known from the pad's own events, so a recording plays it back as it was.
  bool is_pad_held(PadButton b) const;
  // In menus and boxes the d-pad (and the left stick) moves, south chooses and east goes back,
  // as the arrows, Enter and Escape do; a level reads the pad through its actions instead.
  void set_pad_as_keys(bool on) { padAsKeys_ = on; }
  bool pad_as_keys() const { return padAsKeys_; }
  Mod mod_state() const { return backend_ ? backend_->mod_state() : mod::None; }
  bool alt_held() const { return (mod_state() & mod::Alt) != 0; }

  static constexpr uint32_t repeatDelayMs = 500;
  static constexpr uint32_t repeatIntervalMs = 100;

 private:
  bool take_repeat(Event& out);
  bool wait_backend(Event& out, int timeoutMs);
  bool poll_backend(Event& out);
  bool take_arrived(Event& out);
  bool wait_for_backend(Event& out, int timeoutMs);
  bool run_upkeep() { return upkeep_ && upkeep_(); }
  bool upkeep_left() { return backend_->upkeep_left(run_upkeep()); }
  // Notes what the event changes in the keys held; false for one that must not act.
  // A pad's button on a screen becomes the key it stands for.
  bool take_in(Event& e);
  void let_go(Key k);
  std::optional<uint32_t> next_repeat_tick() const;

  std::unique_ptr<InputBackend> backend_;
  std::function<bool()> upkeep_;
  Key repeatKey_ = key::Unknown;
  uint32_t repeatNext_ = 0;
  std::vector<Key> downKeys_;     // pressed and not yet let go, as the events told
  std::vector<Key> earlierKeys_;  // down when the screen opened, not yet let go
  bool earlierText_ = false;      // typed text still comes from a key held from before
  std::vector<PadButton> downPads_;
  bool padAsKeys_ = true;
  // Taken from the backend by a sleep, from arrived_[nextArrived_] on not yet read.
  static constexpr size_t arrivedRoom = 32;
  std::vector<Event> arrived_;
  size_t nextArrived_ = 0;
};

// Free functions used throughout the framework and the game.
// SDL's events, keyboard and tick count as the input backend and clock.
std::unique_ptr<InputBackend> make_sdl_input();

bool poll_event(Event& out);
bool wait_event(Event& out, int timeoutMs = -1);
void discard_pending_events();
bool sleep_until_press(uint32_t tick);
void discard_earlier_keys();
void keep_up_while_busy();
bool is_key_held(Key k);
bool is_pad_held(PadButton b);
Mod mod_state();
// Whether a level reads the pad by its actions (false) or screens read it as keys (true).
void set_pad_as_keys(bool on);
// Rumbles every pad, if it can, for `ms` at `strength` (0 to 1).
void rumble_pads(double strength, uint32_t ms);

}  // namespace brannock
