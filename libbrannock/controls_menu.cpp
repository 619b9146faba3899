/*
 * Lets the player rebind one action at a time, or reset them all, working on the table that
 * key_bindings() returns. choose_controls_entry speaks a prompt, takes one press from
 * wait_for_binding, asks what to do if another action already has it, then binds it and speaks the
 * result. Nothing is bound before that question is answered, so backing out at either step leaves
 * the table as it was.
 */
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
  // Modifier bits other than these three are dropped, so they never become part of a chord.
  Mod out = mod::None;
  if (m & mod::Shift) out |= mod::Shift;
  if (m & mod::Ctrl) out |= mod::Ctrl;
  if (m & mod::Alt) out |= mod::Alt;
  return out;
}

}  // namespace

size_t controls_entry_count() { return key_bindings().size() + 1; }

std::string controls_entry_text(size_t entry) {
  // The index one past the last action is the reset entry: with 10 actions, 0 to 9 are actions and
  // 10 resets.
  if (entry == key_bindings().size()) return resetControlsEntry;
  return key_bindings().entry_text(entry);
}

namespace {

// A pad's button comes as it is, not as the key it stands for on screens.
bool wait_for_raw_event(Event& e) {
  set_pad_as_keys(false);
  const bool got = wait_event(e);
  set_pad_as_keys(true);
  return got;
}

}  // namespace

std::optional<BindingPress> wait_for_binding() {
  discard_earlier_keys();
  Key modifierAlone = key::Unknown;
  for (;;) {
    Event e;
    if (!wait_for_raw_event(e)) continue;
    if (e.type == EventType::Quit) return std::nullopt;
    if (e.type == EventType::PadDown) return BindingPress{std::nullopt, e.key};
    // A modifier binds alone only on release: Shift down then up gives Shift, while Shift down
    // then A gives A with Shift at the A press.
    if (e.type == EventType::KeyUp && e.key == modifierAlone) return BindingPress{KeyChord{modifierAlone, mod::None}, {}};
    if (e.type != EventType::KeyDown || e.repeat) continue;
    // Tested before any chord is built, so Escape leaves even with a modifier held.
    if (e.key == key::Escape) return std::nullopt;
    if (is_modifier(e.key)) {
      modifierAlone = e.key;
      continue;
    }
    return BindingPress{KeyChord{e.key, either_side(e.mod)}, {}};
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
  const std::string& label = bindings.action(entry).label;
  speak("Press the key or gamepad button for " + label + ". Escape leaves it as it is.");
  const std::optional<BindingPress> press = wait_for_binding();
  if (!press) {
    speak(bindings.entry_text(entry));
    return;
  }
  // Exactly one of chord and button is set, so an empty chord means the button can be read.
  const std::string name = press->chord ? chord_name(*press->chord) : pad_button_name(*press->button);
  const std::optional<size_t> other =
      press->chord ? bindings.bound_elsewhere(entry, *press->chord) : bindings.button_elsewhere(entry, *press->button);
  bool move = true;
  bool lastKeyKept = false;
  if (other) {
    const std::string moveIt = "move it to " + label;
    std::optional<std::string> choice =
        instruction_menu(sounds, name + " is already " + bindings.action(*other).label + ".", {moveIt, "keep it on both"});
    if (!choice) {
      speak(bindings.entry_text(entry));
      return;
    }
    move = *choice == moveIt;
    // Worked out before bind, which may change the other action's keys and so this count.
    lastKeyKept = press->chord && move && bindings.action(*other).keepsAKey && bindings.keys(*other).size() == 1;
  }
  if (press->chord) bindings.bind(entry, *press->chord, move);
  else bindings.bind_button(entry, *press->button, move);
  std::string said = press->chord ? bindings.entry_text(entry) : label + ": gamepad " + bindings.buttons_text(entry);
  if (lastKeyKept) {
    said += ". " + bindings.action(*other).label + " never goes without a key, so " + name + " stays on it as well.";
  }
  speak(said);
}

}  // namespace brannock
