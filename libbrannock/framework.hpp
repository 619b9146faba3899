// Start-up of the framework.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "libbrannock/config.hpp"
#include "libbrannock/display.hpp"
#include "libbrannock/input.hpp"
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

// Start-up could not get a window or an audio device; the message says which.
class StartupError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Takes the game's title (the application's to give: it names the window, the folders, the logs
// and the recordings), starts the log of the run (run_log.hpp), takes over the stop signals
// (stop_signals.hpp), starts a recording or replay asked for, opens the window and the mixer,
// loads every clip under "sounds/" and plays the intro over the logo. Throws StartupError when there is no display or
// no audio device, or when the replay asked for cannot be had.
SoundBank initialize_gui(const std::string& gameTitle);

// The logo (the first of logo.png, .jpg, .jpeg, .gif, .bmp that decodes) with `audioKey` played
// over it as a cut scene; the sound alone when there is no logo.
void show_logo_with_audio(const SoundBank& sounds, const std::string& audioKey);

// SDL's events, keyboard and tick count as the input backend and clock.
std::unique_ptr<InputBackend> make_sdl_input();

// Opens SDL (video, events, timer, audio) and the text renderer; throws StartupError.
void open_platform(const std::string& title);
void close_platform();

// Whenever input is read, a speech server or an audio device that went away is looked for again.
void install_recovery_upkeep();

// Sets the process title.
void set_process_title(const std::string& title);

}  // namespace brannock
