// The ways out of the game. Each is thrown and unwinds to main(), which turns it into the
// process's status; on the way every object is destroyed properly, and tests can watch the end.
// None of them is a std::exception, so that no "catch (const std::exception&)" on the way can
// swallow the end of the program, and no handler needs to name them to let them pass.
#pragma once

#include <string>

namespace brannock {

// Thrown by exit_game once everything is shut down (always status 0).
struct GameExit {
  int status = 0;
};

// A replayed session is over: it ran to its end (status 0), or the game asked for something the
// recording does not hold next and so can no longer follow it (status 1). `message` says which,
// for main() to print.
struct ReplayEnded {
  int status = 0;
  std::string message;
};

// Start-up could not get a window or an audio device, or a replay its files (status 1); `message`
// says which.
struct StartupError {
  std::string message;
};

}  // namespace brannock
