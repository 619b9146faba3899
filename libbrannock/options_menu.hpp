// The options menu: the player's speech rate, pitch, volume and voice, the three volume levels,
// a way back to the speech server's own settings, and the groups of the player's other settings
// (player_settings.hpp). Every change is heard at once and kept in
// config.ini.
#pragma once

#include <string>

#include "libbrannock/sound.hpp"

namespace brannock {

// A list menu like the others: Up/Down (W/S), Home and End move with "menu-move", Left and Right
// change the value under the cursor and say it in the new setting, Enter chooses ("menu-select"),
// Escape or a close request of the window goes back. It opens on the speech's own entries; Tab
// (Shift+Tab back) goes to the next group of settings, which says its name with its first entry:
// "Sound. mono sound: off".
void options_menu(const SoundBank& sounds);

// What the options menu says for a speech value: "rate 40", or "rate: the server's own".
std::string spoken_voice_value(const char* name, const std::optional<int>& value);

}  // namespace brannock
