// Mirkhallow's entry point. The game ends only through the main menu's exit, which ends the
// process itself; the one way out from here is a start-up that found no display or no sound.
#include <iostream>

#include "app/mirkhallow.hpp"
#include "libbrannock/framework.hpp"

int main() {
  try {
    mirk::Mirkhallow game;
    game.run();
  } catch (const brannock::StartupError& e) {
    std::cout << e.what() << std::endl;
    return 1;
  }
}
