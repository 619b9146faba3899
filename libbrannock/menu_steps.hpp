// The steps every menu screen of the framework shares: which keys move and choose, the clips
// that tell a move and a choice, and the pause between events.
#pragma once

#include <cstddef>

#include "libbrannock/input.hpp"
#include "libbrannock/sound.hpp"

namespace brannock {

bool is_enter(Key k);
bool is_down(Key k);
bool is_up(Key k);
// Every menu handles one event at a time: whatever queued up meanwhile is dropped.
void settle_after_event();
void play_menu_move(const SoundBank& sounds);
void play_menu_select_and_wait(const SoundBank& sounds);
// Where Home, End, Down/S and Up/W take the cursor; the same place when it cannot move.
size_t moved_cursor(Key k, size_t cursor, size_t last);

}  // namespace brannock
