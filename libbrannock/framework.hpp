// Start-up of the framework.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "libbrannock/config.hpp"
#include "libbrannock/display.hpp"
#include "libbrannock/input.hpp"
#include "libbrannock/lifecycle.hpp"
#include "libbrannock/menu.hpp"
#include "libbrannock/messagebox.hpp"
#include "libbrannock/mixer.hpp"
#include "libbrannock/positional.hpp"
#include "libbrannock/scoreboard.hpp"
#include "libbrannock/sound_object.hpp"
#include "libbrannock/sound.hpp"
#include "libbrannock/speech.hpp"
#include "libbrannock/textview.hpp"

namespace brannock {

// Takes the game's title (the application's to give: it names the window, the folders, the logs
// and the recordings), starts the log of the run (run_log.hpp), takes over the stop signals
// (stop_signals.hpp), starts a recording or replay asked for, opens the window and the mixer,
// loads every clip under "sounds/" and plays the intro over the logo. Throws StartupError when there is no display or
// no audio device, or when the replay asked for cannot be had.
SoundBank initialize_gui(const std::string& gameTitle);

// The logo (the first of logo.png, .jpg, .jpeg, .gif, .bmp that decodes) with `audioKey` played
// over it as a cut scene; the sound alone when there is no logo.
void show_logo_with_audio(const SoundBank& sounds, const std::string& audioKey);

}  // namespace brannock
