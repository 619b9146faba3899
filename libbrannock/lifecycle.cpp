/*
 * Ends a run in a fixed order and sets up the work done while input is read. Both ways out meet in
 * exit_game, which passes each shutdown step through guarded_step, so an exception derived from
 * std::exception is printed and the next step still runs. The run then ends by a throw, not a
 * return.
 */
#include "libbrannock/lifecycle.hpp"

#include <algorithm>
#include <cstdint>
#include <iostream>

#include "libbrannock/clock.hpp"
#include "libbrannock/exits.hpp"
#include "libbrannock/config_service.hpp"
#include "libbrannock/input.hpp"
#include "libbrannock/mixer.hpp"
#include "libbrannock/speech.hpp"
#include "libbrannock/stop_signals.hpp"
#include "libbrannock/volume.hpp"

namespace brannock {

namespace {
// Each step of the way out runs even when an earlier one failed.
template <typename Step>
void guarded_step(const char* warning, Step step) {
  try {
    step();
  } catch (const std::exception& e) {
    std::cout << warning << e.what() << std::endl;
  }
}
}  // namespace

void install_recovery_upkeep() {
  Input::get_instance().set_upkeep([] {
    // Each result is stored before the four are combined: joining the calls directly with || would
    // skip the later ones as soon as one returned true.
    const bool speechLeft = Speech::get_instance().upkeep();
    const bool soundLeft = Mixer::get_instance().upkeep();
    const bool volumesLeft = write_settled_volumes();
    const bool settingsLeft = ConfigService::get_instance().upkeep();
    return speechLeft || soundLeft || volumesLeft || settingsLeft;
  });
}

void exit_game_fading_music() { exit_game(Mixer::get_instance().music_playing() ? musicFadeOnExitMs : 0); }

void exit_game(int fade) {
  mark_game_ending();
  discard_pending_events();
  Mixer& mixer = Mixer::get_instance();
  guarded_step("Warning: Could not write the volume levels: ", [] { write_unwritten_volumes(); });
  guarded_step("Warning: Could not stop mixer channels: ", [&] { mixer.stop_all(); });
  guarded_step("Warning: Could not close speech: ", [] { Speech::get_instance().close(); });
  guarded_step("Warning: Could not handle music during exit: ", [&] {
    if (fade > 0 && mixer.music_playing()) {
      mixer.fade_out_music(fade);
      // Lets part of the fade be heard before the mixer closes, for 250 ms at most: a fade of 500
      // waits 250, one of 100 waits 100.
      wait(static_cast<uint32_t>(std::min(250, fade)));
    } else {
      mixer.stop_music();
    }
  });
  guarded_step("Warning: Could not close the mixer: ", [&] { mixer.close(); });
  guarded_step("Warning: Could not close the window: ", [] { close_platform(); });
  // From here on a signal ends the process at once, the way it would any program.
  restore_stop_signals();
  throw GameExit{0};
}

}  // namespace brannock
