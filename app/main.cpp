// Mirkhallow's entry point. Every way out of a started game unwinds to here as its own exit type
// and becomes the process's status: exit_game - from the main menu's exit or from a SIGINT,
// SIGTERM or SIGHUP - once everything is shut down; the end of a replayed session; a start-up that
// could not begin (no display, no sound device, a replay file that is no recording). The
// command-line answers (--version, --help, --check-pack) come before any of that.
#include <csignal>
#include <iostream>

#include "app/command_line.hpp"
#include "app/mirkhallow.hpp"
#include "libbrannock/exits.hpp"
#include "libbrannock/framework.hpp"
#include "libbrannock/standard_streams.hpp"

int main(int argc, char** argv) {
  brannock::open_closed_standard_streams();
  // Standard output is only the log: started with nobody reading it (a closed pipe, a desktop
  // launcher's), a printed line must not end the game. Writes then fail quietly instead.
  std::signal(SIGPIPE, SIG_IGN);
  if (std::optional<int> status = mirk::run_command_line(argc, argv, std::cout, std::cerr)) return *status;
  try {
    mirk::Mirkhallow game;
    game.run();
  } catch (const brannock::GameExit& end) {
    return end.status;
  } catch (const brannock::ReplayEnded& end) {
    std::cout << end.message << std::endl;
    return end.status;
  } catch (const brannock::StartupError& start) {
    std::cout << start.message << std::endl;
    return 1;
  }
}
