// The system asking the game to end: SIGINT (Ctrl+C in a terminal), SIGTERM (logout, shutdown,
// `kill`) and SIGHUP (the terminal went away). Unlike the window's close button, which the game
// ignores where a stray press would cost a game in progress, these always end the game, through
// the same orderly exit_game as the main menu's "exit_game".
//
// The handlers only note the signal. Every waiting point of the framework (taking input events,
// waiting on the clock) looks at the note and ends the game from there, so the way out runs on
// the game's own thread, never in the middle of writing a file. A second signal while the first
// is still being dealt with ends the process at once.
#pragma once

namespace brannock {

// Takes SIGINT, SIGTERM and SIGHUP over; the handlers in place before are kept for
// restore_stop_signals. Installing twice keeps the first ones.
void install_stop_signals();
// Puts back the handlers that were in place before install_stop_signals, and forgets a signal
// they noted.
void restore_stop_signals();

// The signal asking the game to stop, when one came and the game is not already ending; else 0.
int pending_stop_signal();
// Ends the game through exit_game when a stop signal is pending (prints one line naming it).
void end_game_if_stop_requested();

// exit_game is under way: stop signals no longer start another way out.
void mark_game_ending();

}  // namespace brannock
