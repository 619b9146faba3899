#include "libbrannock/controls_menu.hpp"

#include "libbrannock/menu.hpp"
#include "libbrannock/menu_steps.hpp"
#include "libbrannock/speech.hpp"

namespace brannock {

namespace {

constexpr const char* resetControlsEntry = "reset controls";

bool is_modifier(Key k) {
  return k == key::LShift || k == key::RShift || k == key::LCtrl || k == key::RCtrl || k == key::LAlt ||
         k == key::RAlt;
}

// Either side of a modifier counts, as the bindings match it.
Mod either_side(Mod m) {
  Mod out = mod::None;
  if (m & mod::Shift) out |= mod::Shift;
  if (m & mod::Ctrl) out |= mod::Ctrl;
  if (m & mod::Alt) out |= mod::Alt;
  return out;
}

}  // namespace

size_t controls_entry_count() { return key_bindings().size() + 1; }

std::string controls_entry_text(size_t entry) {
  if (entry == key_bindings().size()) return resetControlsEntry;
  return key_bindings().entry_text(entry);
}

std::optional<KeyChord> wait_for_chord() {
  discard_earlier_keys();
  Key modifierAlone = key::Unknown;
  for (;;) {
    Event e;
    if (!wait_event(e)) continue;
    if (e.type == EventType::Quit) return std::nullopt;
    if (e.type == EventType::KeyUp && e.key == modifierAlone) return KeyChord{modifierAlone, mod::None};
    if (e.type != EventType::KeyDown || e.repeat) continue;
    if (e.key == key::Escape) return std::nullopt;
    if (is_modifier(e.key)) {
      modifierAlone = e.key;
      continue;
    }
    return KeyChord{e.key, either_side(e.mod)};
  }
}

void choose_controls_entry(const SoundBank& sounds, size_t entry) {
  KeyBindings& bindings = key_bindings();
  play_menu_select_and_wait(sounds);
  if (entry == bindings.size()) {
    bindings.reset();
    speak("Every action is back on its own keys.");
    return;
  }
  speak("Press the key for " + bindings.action(entry).label + ". Escape leaves it as it is.");
  const std::optional<KeyChord> chord = wait_for_chord();
  if (!chord) {
    speak(bindings.entry_text(entry));
    return;
  }
  bool move = true;
  if (std::optional<size_t> other = bindings.bound_elsewhere(entry, *chord)) {
    const std::string moveIt = "move it to " + bindings.action(entry).label;
    const std::string keepBoth = "keep it on both";
    std::optional<std::string> choice = instruction_menu(
        sounds, chord_name(*chord) + " is already " + bindings.action(*other).label + ".", {moveIt, keepBoth});
    if (!choice) {
      speak(bindings.entry_text(entry));
      return;
    }
    move = *choice == moveIt;
    const bool lastKeyKept = move && bindings.action(*other).keepsAKey && bindings.keys(*other).size() == 1;
    bindings.bind(entry, *chord, move);
    if (lastKeyKept) {
      speak(bindings.entry_text(entry) + ". " + bindings.action(*other).label + " never goes without a key, so " +
            chord_name(*chord) + " stays on it as well.");
      return;
    }
  } else {
    bindings.bind(entry, *chord, move);
  }
  speak(bindings.entry_text(entry));
}

}  // namespace brannock
