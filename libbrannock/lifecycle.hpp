// How a run of the game is brought up and ends, the upkeep it does whenever input is read, and
// the hooks that stand in for the world outside it (the web
// browser, the clipboard) where a run may not reach it.
#pragma once

#include <functional>
#include <string>

#include "libbrannock/refusal.hpp"

namespace brannock {

// Opens a web page: the desktop's web browser unless replaced (headless runs put in their own).
using UrlOpener = std::function<OrRefusal<>(const std::string& url)>;
// Copies text: the system clipboard unless replaced.
using ClipboardFunction = std::function<bool(const std::string&)>;

inline constexpr int musicFadeOnExitMs = 500;

// Opens SDL (video, events, timer, audio), the text renderer, the window and the mixer, each
// unless it is open already; throws StartupError (exits.hpp).
void open_platform(const std::string& title);
void close_platform();
// Sets the process title.
void set_process_title(const std::string& title);

// Whenever input is read: a speech server or an audio device that went away is looked for again,
// and settled volume changes and settings are handed on.
void install_recovery_upkeep();

// Stops the sound, writes what the volume keys left, closes the speech, fades or stops the music,
// shuts the mixer and the window, then ends the program with status 0 by throwing GameExit.
// `fade` is in milliseconds. Each step runs even when one before it failed.
[[noreturn]] void exit_game(int fade = 0);
// exit_game as the main menu's exit does it: the music fades for half a second when it plays.
[[noreturn]] void exit_game_fading_music();

}  // namespace brannock
