// Options > Controls: every action the game has, with its keys, then "reset controls". Enter on
// an action and a key press puts the action on that key.
#pragma once

#include <cstddef>
#include <string>

#include "libbrannock/key_bindings.hpp"
#include "libbrannock/sound.hpp"

namespace brannock {

inline constexpr const char* controlsGroup = "Controls";

size_t controls_entry_count();
// "jump: Up, W"; the last entry "reset controls".
std::string controls_entry_text(size_t entry);
// Enter on an entry: waits for the key to bind, or resets every action.
void choose_controls_entry(const SoundBank& sounds, size_t entry);
// What the player pressed to bind: a key with the modifier held with it (or a modifier alone,
// once let go), or a pad's button.
struct BindingPress {
  std::optional<KeyChord> chord;
  std::optional<PadButton> button;
};
// The next press to bind; nothing for Escape (which always leaves) or a close request.
std::optional<BindingPress> wait_for_binding();

}  // namespace brannock
