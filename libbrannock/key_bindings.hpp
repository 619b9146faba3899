// The game's actions and the keys the player has them on: described once by the game (a name,
// the keys it starts on), kept in config.ini's [keys] as the player changes them, and asked
// "is it held" / "was this press it" wherever a key acts in a level.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "libbrannock/input.hpp"

namespace brannock {

// A key with the modifier it needs, if any: "W", "Shift+R", "Alt+Page Up".
struct KeyChord {
  Key key = key::Unknown;
  Mod mod = mod::None;  // mod::Shift, mod::Ctrl or mod::Alt (either side), or none
  bool operator==(const KeyChord&) const = default;
};

struct KeyAction {
  std::string name;   // config.ini's key in [keys]: "run_lock"
  std::string label;  // heard in Options > Controls: "run lock"
  std::vector<KeyChord> defaults;
  // Never left without a key: moving its last key to another action keeps it here as well.
  bool keepsAKey = false;
  std::vector<PadButton> padDefaults;  // the gamepad's buttons for it
};

// The name of the action that shows the key list.
inline constexpr const char* keyListAction = "key_list";

class KeyBindings {
 public:
  static KeyBindings& get_instance();  // the services' own (services.hpp)

  // The game's table, in the order it is listed; every action starts on its defaults.
  void set_actions(std::vector<KeyAction> actions);
  size_t size() const { return actions_.size(); }
  const KeyAction& action(size_t i) const { return actions_[i]; }
  const std::vector<KeyChord>& keys(size_t i) const { return keys_[i]; }
  const std::vector<PadButton>& pad_buttons(size_t i) const { return pads_[i]; }
  std::optional<size_t> find(const std::string& name) const;

  // Any of the action's keys down now, with its modifier, or any of its pad buttons.
  bool is_held(size_t i) const;
  // The action a key press (or a pad button's) acts as. A key bound with a modifier wins over the same key bound
  // alone, so Shift+R is not also R.
  std::optional<size_t> action_for(const Event& e) const;
  bool pressed(size_t i, const Event& e) const;

  // The first action other than `i` that `chord` is bound to.
  std::optional<size_t> bound_elsewhere(size_t i, KeyChord chord) const;
  // The action's keys become `chord` alone. With `move`, the chord is taken off every other
  // action, save one that would be left without a key it must keep. Written to config.ini.
  void bind(size_t i, KeyChord chord, bool move);
  // The same for a pad button, kept in [pad].
  std::optional<size_t> button_elsewhere(size_t i, PadButton b) const;
  void bind_button(size_t i, PadButton b, bool move);
  // Every action back on its defaults; [keys] emptied.
  void reset();
  // Reads [keys] and [pad]: an unknown action or key or button name is named in one printed line,
  // the default kept.
  void restore();

  // A press of the action the game names keyListAction, which lists every key, in a level and in menus.
  bool opens_key_list(const Event& e) const;
  // Every action on its keys and buttons, one line each ("jump: Up, W; gamepad: South").
  std::vector<std::string> list_lines() const;

  std::string keys_text(size_t i) const;     // "Up, W"
  std::string buttons_text(size_t i) const;  // "South"
  std::string entry_text(size_t i) const { return actions_[i].label + ": " + keys_text(i); }

 private:
  void remember(size_t i) const;
  void remember_buttons(size_t i) const;
  void report(const std::string& line);
  void restore_section(const char* section, bool pads);
  std::vector<KeyAction> actions_;
  std::vector<std::vector<KeyChord>> keys_;
  std::vector<std::vector<PadButton>> pads_;
  std::vector<std::string> reported_;
};

inline KeyBindings& key_bindings() { return KeyBindings::get_instance(); }

// A key's name as config.ini and the player hear it ("Left Ctrl", "Page Up", "A"); empty for none.
std::string key_name(Key k);
// The key of a name, letters in either case; nothing for a name no key has.
std::optional<Key> key_from_name(const std::string& name);
std::string chord_name(KeyChord chord);
std::optional<KeyChord> chord_from_name(const std::string& name);

}  // namespace brannock
