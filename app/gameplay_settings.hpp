// The game's own rows of the player's settings (player_settings.hpp): the Gameplay group.
#pragma once

#include "src/difficulty.hpp"

namespace mirk {

inline constexpr const char* gameplaySection = "gameplay";
// "on": Escape in a level asks before it ends the game.
inline constexpr const char* confirmQuitKey = "confirm_quit";
// "gentle", "normal" or "hard": what a game started from now on is played at.
inline constexpr const char* difficultyKey = "difficulty";

// 50 to 100 in steps of 5: the game's speed in percent of real time (libbrannock/clock.hpp).
inline constexpr const char* speedKey = "speed";
// The gamepad rumbles when the player is hurt; off unless asked for.
inline constexpr const char* padSection = "pad";
inline constexpr const char* rumbleKey = "rumble";

// Puts the Gameplay rows into the shared table; the table is read from config.ini after.
void add_gameplay_settings();

// The difficulty a new game starts at. A replay gets the one its recording was played at, whatever
// the settings say now.
Difficulty chosen_difficulty();

}  // namespace mirk
