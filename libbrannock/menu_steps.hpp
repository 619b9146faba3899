// The steps every menu screen of the framework shares: which keys move and choose, the clips
// that tell a move and a choice, and the pause between events.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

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
// Where Home, End, Down/S, Up/W and Page Down/Up (ten at a time) take the cursor; the same place
// when it cannot move. No list wraps.
size_t moved_cursor(Key k, size_t cursor, size_t last);
// As moved_cursor over `entries` from `first` on, and a letter (other than W and S, which move)
// goes to the next entry that starts with it, from the top again after the last.
size_t list_cursor(Key k, size_t cursor, const std::vector<std::string>& entries, size_t first = 0);
// The entry as heard: with the player's [menus] position on, its place too ("options, 8 of 9").
std::string spoken_entry(const std::string& entry, size_t place, size_t count);
// The key list's key pressed: the text viewer with every action and its keys. False for any other.
bool show_key_list_for(const Event& e);
inline constexpr const char* menusSection = "menus";
inline constexpr const char* menuPositionKey = "position";

}  // namespace brannock
