// The game's own rows of the player's settings (player_settings.hpp): the Gameplay group.
#pragma once

namespace mirk {

inline constexpr const char* gameplaySection = "gameplay";
// "on": Escape in a level asks before it ends the game.
inline constexpr const char* confirmQuitKey = "confirm_quit";
// The gamepad rumbles when the player is hurt; off unless asked for.
inline constexpr const char* padSection = "pad";
inline constexpr const char* rumbleKey = "rumble";

// Puts the Gameplay rows into the shared table; the table is read from config.ini after.
void add_gameplay_settings();

}  // namespace mirk
