// Mirkhallow's entry point. The game ends through exit_game - from the main menu's exit or from a
// SIGINT, SIGTERM or SIGHUP - which shuts everything down and unwinds to here with the status to
// return; the other ways out are the command-line answers (--version, --help, --check-pack) and a
// start-up that could not begin (no display, no sound device, a replay file that is no recording).
#include <iostream>

#include "app/command_line.hpp"
#include "app/mirkhallow.hpp"
#include "libbrannock/framework.hpp"
#include "libbrannock/menu.hpp"

int main(int argc, char** argv) {
  if (std::optional<int> status = mirk::run_command_line(argc, argv, std::cout, std::cerr)) return *status;
  try {
    mirk::Mirkhallow game;
    game.run();
  } catch (const brannock::GameExit& end) {
    return end.status;
  } catch (const brannock::StartupError& e) {
    std::cout << e.what() << std::endl;
    return 1;
  }
}
