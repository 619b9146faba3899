/*
 * Keeps what the player has each action on, as lists that share one index: actions_ holds the
 * game's table, keys_ and pads_ the live keys and gamepad buttons. set_actions fills all three and
 * has to run first, since the other methods index them without a bounds check. restore then lays
 * config.ini over the defaults, and bind, bind_button and reset change the live lists and pass the
 * same change to ConfigService. Play code asks either about an event, which action_for settles on
 * one action, or about the keys down now, through is_held. chord_name and chord_from_name turn
 * chords into the text that is stored and back.
 */
#include "libbrannock/key_bindings.hpp"

#include <algorithm>
#include <cctype>
#include <iostream>

#include "libbrannock/config_service.hpp"

namespace brannock {

namespace {

constexpr const char* keysSection = "keys";
constexpr const char* padSection = "pad";
// An action the player took every key from.
constexpr const char* noKeys = "none";

struct ModifierName {
  const char* prefix;
  Mod mod;
};
// chord_name writes prefixes in this order, so a chord with Ctrl and Shift comes out as
// "Shift+Ctrl+...". Reading takes them in any order.
constexpr ModifierName modifierNames[] = {{"Shift+", mod::Shift}, {"Ctrl+", mod::Ctrl}, {"Alt+", mod::Alt}};

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  // Text of nothing but blanks gives an empty string. Without this return, substr would be given
  // npos as its start and throw.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool starts_with_nocase(const std::string& text, const std::string& prefix) {
  // The size test comes first because std::equal reads as many characters of text as prefix has.
  // The casts are there because std::tolower is undefined for a negative char.
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

// The keys' list in config.ini is cut at commas, so the comma key goes by a word.
constexpr const char* commaName = "Comma";

// The modifiers held, from the keys themselves as well as the mod state: a held key is all a
// frame (or a script) may know of it.
Mod modifiers_held() {
  Mod held = mod_state();
  if (is_key_held(key::LShift)) held |= mod::LShift;
  if (is_key_held(key::RShift)) held |= mod::RShift;
  if (is_key_held(key::LCtrl)) held |= mod::LCtrl;
  if (is_key_held(key::RCtrl)) held |= mod::RCtrl;
  if (is_key_held(key::LAlt)) held |= mod::LAlt;
  if (is_key_held(key::RAlt)) held |= mod::RAlt;
  return held;
}

bool chord_held(KeyChord c) {
  // A chord without a modifier counts as held whatever modifiers are down. With R on one action
  // and Shift+R on another, holding both keys therefore holds both actions; only action_for
  // chooses between them.
  return is_key_held(c.key) && (c.mod == mod::None || (modifiers_held() & c.mod) != 0);
}

bool chord_matches(KeyChord c, const Event& e) {
  // The modifiers come from the event, not from the keyboard as it is now, so a press is judged by
  // what was down when it was made.
  return e.type == EventType::KeyDown && e.key == c.key && (c.mod == mod::None || (e.mod & c.mod) != 0);
}

}  // namespace

std::string chord_name(KeyChord chord) {
  std::string name;
  for (const ModifierName& m : modifierNames) {
    if (chord.mod & m.mod) name += m.prefix;
  }
  return name + (chord.key == key::Comma ? commaName : key_name(chord.key));
}

std::optional<KeyChord> chord_from_name(const std::string& text) {
  KeyChord chord;
  std::string rest = trimmed(text);
  // Goes round until a pass strips nothing, which is what lets prefixes stand in any order.
  // "ctrl+shift+r" loses "ctrl+" in the first pass and "shift+" in the second, and the third finds
  // nothing and ends with "r". A bare "Shift+" is not stripped, since something must follow the
  // prefix.
  for (bool found = true; found;) {
    found = false;
    for (const ModifierName& m : modifierNames) {
      if (rest.size() > std::string(m.prefix).size() && starts_with_nocase(rest, m.prefix)) {
        chord.mod |= m.mod;
        rest = rest.substr(std::string(m.prefix).size());
        found = true;
      }
    }
  }
  // Same start and same length together make a comparison that ignores case.
  if (starts_with_nocase(rest, commaName) && rest.size() == std::string(commaName).size()) {
    chord.key = key::Comma;
    return chord;
  }
  std::optional<Key> k = key_from_name(rest);
  if (!k) return std::nullopt;
  chord.key = *k;
  return chord;
}

void KeyBindings::set_actions(std::vector<KeyAction> actions) {
  actions_ = std::move(actions);
  // Bindings made before are dropped here. The player's own come back only with a call to restore.
  keys_.clear();
  pads_.clear();
  for (const KeyAction& a : actions_) {
    keys_.push_back(a.defaults);
    pads_.push_back(a.padDefaults);
  }
}

std::optional<size_t> KeyBindings::find(const std::string& name) const {
  // The match is exact, case included, and the first of two actions with one name is found.
  for (size_t i = 0; i < actions_.size(); ++i) {
    if (actions_[i].name == name) return i;
  }
  return std::nullopt;
}

bool KeyBindings::is_held(size_t i) const {
  return std::any_of(keys_[i].begin(), keys_[i].end(), chord_held) ||
         std::any_of(pads_[i].begin(), pads_[i].end(), [](PadButton b) { return is_pad_held(b); });
}

std::optional<size_t> KeyBindings::action_for(const Event& e) const {
  // For a pad event e.key holds the button. With one button on two actions, the one earlier in the
  // table gets it.
  if (e.type == EventType::PadDown) {
    for (size_t i = 0; i < pads_.size(); ++i) {
      if (std::find(pads_[i].begin(), pads_[i].end(), e.key) != pads_[i].end()) return i;
    }
    return std::nullopt;
  }
  // A plain match is only remembered while the search goes on, as a later action may have the key
  // with a modifier. With R on action 2 and Shift+R on action 5, pressing Shift+R notes 2 and then
  // returns 5; R by itself returns 2.
  std::optional<size_t> plain;
  for (size_t i = 0; i < keys_.size(); ++i) {
    for (const KeyChord& c : keys_[i]) {
      if (!chord_matches(c, e)) continue;
      if (c.mod != mod::None) return i;
      if (!plain) plain = i;
    }
  }
  return plain;
}

// An empty result equals no index, so a press bound to nothing is false for each action, and one
// event is a press of at most one action.
bool KeyBindings::pressed(size_t i, const Event& e) const { return action_for(e) == i; }

std::optional<size_t> KeyBindings::bound_elsewhere(size_t i, KeyChord chord) const {
  for (size_t other = 0; other < keys_.size(); ++other) {
    // Chords are compared whole: R and Shift+R are different and do not clash.
    if (other != i && std::find(keys_[other].begin(), keys_[other].end(), chord) != keys_[other].end()) return other;
  }
  return std::nullopt;
}

void KeyBindings::bind(size_t i, KeyChord chord, bool move) {
  if (move) {
    for (size_t other = 0; other < keys_.size(); ++other) {
      std::vector<KeyChord>& keys = keys_[other];
      if (other == i || std::find(keys.begin(), keys.end(), chord) == keys.end()) continue;
      // An action that must keep a key and has just this one is passed over, so both actions then
      // hold the chord. One on "Up, W" loses W and stays on Up.
      if (actions_[other].keepsAKey && keys.size() == 1) continue;
      std::erase(keys, chord);
      remember(other);
    }
  }
  // Replaces the whole list: an action on "Up, W" that is bound to J is on J alone.
  keys_[i] = {chord};
  remember(i);
}

std::optional<size_t> KeyBindings::button_elsewhere(size_t i, PadButton b) const {
  for (size_t other = 0; other < pads_.size(); ++other) {
    if (other != i && std::find(pads_[other].begin(), pads_[other].end(), b) != pads_[other].end()) return other;
  }
  return std::nullopt;
}

void KeyBindings::bind_button(size_t i, PadButton b, bool move) {
  if (move) {
    for (size_t other = 0; other < pads_.size(); ++other) {
      if (other == i || std::find(pads_[other].begin(), pads_[other].end(), b) == pads_[other].end()) continue;
      // Unlike in bind, keepsAKey plays no part here, so an action may lose its last button and is
      // then written as "none".
      std::erase(pads_[other], b);
      remember_buttons(other);
    }
  }
  pads_[i] = {b};
  remember_buttons(i);
}

void KeyBindings::remember_buttons(size_t i) const {
  std::string buttons;
  for (PadButton b : pads_[i]) buttons += (buttons.empty() ? "" : ", ") + pad_button_name(b);
  // An empty list needs a word of its own: an action absent from the file gets its defaults at
  // restore, while "none" clears it.
  if (buttons.empty()) buttons = noKeys;
  // The lambda holds its own copies of the name and the text, so it depends on nothing in this
  // object when it runs.
  ConfigService::get_instance().remember_setting(
      [name = actions_[i].name, buttons](IniDocument& config) { config.set(padSection, name, buttons); });
}

void KeyBindings::reset() {
  for (size_t i = 0; i < actions_.size(); ++i) {
    keys_[i] = actions_[i].defaults;
    pads_[i] = actions_[i].padDefaults;
  }
  ConfigService::get_instance().remember_setting([](IniDocument& config) {
    config.remove_section(keysSection);
    config.remove_section(padSection);
  });
}

void KeyBindings::remember(size_t i) const {
  std::string keys;
  // The ", " put between names is undone in restore_section, which cuts at the comma and trims
  // each part.
  for (const KeyChord& c : keys_[i]) keys += (keys.empty() ? "" : ", ") + chord_name(c);
  if (keys.empty()) keys = noKeys;
  ConfigService::get_instance().remember_setting(
      [name = actions_[i].name, keys](IniDocument& config) { config.set(keysSection, name, keys); });
}

void KeyBindings::report(const std::string& line) {
  // The game reads its table at every start of a play; each fault is told once.
  if (std::find(reported_.begin(), reported_.end(), line) != reported_.end()) return;
  std::cout << line << std::endl;
  reported_.push_back(line);
}

void KeyBindings::restore() {
  // Defaults go in first because the file need not name each action, and so that a binding from an
  // earlier restore does not outlast its entry.
  for (size_t i = 0; i < actions_.size(); ++i) {
    keys_[i] = actions_[i].defaults;
    pads_[i] = actions_[i].padDefaults;
  }
  restore_section(keysSection, false);
  restore_section(padSection, true);
}

void KeyBindings::restore_section(const char* sectionName, bool pads) {
  const IniDocument::Section* section = ConfigService::get_instance().localConfig.section(sectionName);
  if (!section) return;
  for (const auto& [name, value] : *section) {
    // [pad] rumble is the player's setting, not an action.
    if (pads && name == "rumble") continue;
    std::optional<size_t> action = find(name);
    if (!action) {
      report("config.ini: " + std::string(sectionName) + " \"" + name + "\" is no action of the game; it is left alone");
      continue;
    }
    if (trimmed(value) == noKeys) {
      if (pads) pads_[*action].clear();
      else keys_[*action].clear();
      continue;
    }
    std::vector<KeyChord> keys;
    std::vector<PadButton> buttons;
    bool allKnown = true;
    size_t from = 0;
    // The bound includes value.size() so that a trailing comma is harmless: for "Up," the second
    // round starts at 3, takes an empty part and skips it.
    while (from <= value.size()) {
      const size_t comma = value.find(',', from);
      const std::string part = trimmed(value.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
      if (!part.empty()) {
        if (pads) {
          if (std::optional<PadButton> b = pad_button_from_name(part)) buttons.push_back(*b);
          else allKnown = false;
        } else if (std::optional<KeyChord> chord = chord_from_name(part)) {
          keys.push_back(*chord);
        } else {
          allKnown = false;
        }
      }
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
    // An entry is taken whole or not at all: one unknown name in "Up, Foo" discards Up as well. An
    // empty value, or one of commas alone, also ends here because it yields no names.
    if (!allKnown || (pads ? buttons.empty() : keys.empty())) {
      // The text of the default can be read from the live lists because restore has just reset
      // them and this entry has not been stored.
      report("config.ini: " + std::string(sectionName) + " \"" + name + "\" = \"" + value + "\" names no " +
             (pads ? "button" : "key") + " the game knows; the default " + (pads ? buttons_text(*action) : keys_text(*action)) + " stays");
      continue;
    }
    if (pads) pads_[*action] = std::move(buttons);
    else keys_[*action] = std::move(keys);
  }
}

bool KeyBindings::opens_key_list(const Event& e) const {
  const std::optional<size_t> list = find(keyListAction);
  // A table without an action of that name has no key for the list, and the answer is then false
  // for any event.
  return list && pressed(*list, e);
}

std::vector<std::string> KeyBindings::list_lines() const {
  std::vector<std::string> lines{"Keys. Escape leaves; Options, Controls changes them."};
  for (size_t i = 0; i < actions_.size(); ++i) {
    // Actions without a button leave the gamepad part out, so "no button" is not read after each
    // of them.
    lines.push_back(pads_[i].empty() ? entry_text(i) : entry_text(i) + "; gamepad: " + buttons_text(i));
  }
  return lines;
}

std::string KeyBindings::keys_text(size_t i) const {
  std::string text;
  for (const KeyChord& c : keys_[i]) {
    if (!text.empty()) text += ", ";
    text += chord_name(c);
  }
  return text.empty() ? "no key" : text;
}

std::string KeyBindings::buttons_text(size_t i) const {
  std::string text;
  for (PadButton b : pads_[i]) {
    if (!text.empty()) text += ", ";
    text += pad_button_name(b);
  }
  return text.empty() ? "no button" : text;
}

}  // namespace brannock
