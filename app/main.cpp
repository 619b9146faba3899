// Mirkhallow's entry point.
#include <iostream>

#include "libbrannock/framework.hpp"

int main() {
  using namespace brannock;
  try {
    SoundBank bank = initialize_gui("Mirkhallow");
    speak("Mirkhallow. Press escape to leave.");
    for (;;) {
      Event e;
      if (!wait_event(e)) continue;
      if (e.type == EventType::Quit || e.is_key_down(key::Escape)) break;
    }
    Speech::get_instance().close();
    close_platform();
  } catch (const GameExit& exit) {
    // exit_game has already shut everything down in order.
    return exit.status;
  } catch (const StartupError& e) {
    std::cout << e.what() << std::endl;
    return 1;
  }
  return 0;
}
