// Every service the framework keeps for a run, owned by one object: the run-wide state, the
// paths, config.ini, the volume levels, the random numbers, the speech history, the window, the
// mixer, the input and the speech. Each service's get_instance() is its member of the object in
// force. The game's services are made at their first use, as initialize_gui brings the game up;
// the headless framework makes a fresh object for every test (Headless::reset, testing.hpp), so
// nothing one test left in a service reaches the next.
#pragma once

#include "libbrannock/config_service.hpp"
#include "libbrannock/display.hpp"
#include "libbrannock/input.hpp"
#include "libbrannock/key_bindings.hpp"
#include "libbrannock/mixer.hpp"
#include "libbrannock/paths.hpp"
#include "libbrannock/player_settings.hpp"
#include "libbrannock/random.hpp"
#include "libbrannock/run_state.hpp"
#include "libbrannock/speech.hpp"
#include "libbrannock/volume.hpp"

namespace brannock {

// Members are made in this order and go in the reverse one.
struct Services {
  // Made first and gone last: the clock and the session the other services read while they run.
  RunState runState;
  PathService paths;
  ConfigService config;  // its writer thread holds a share of its own and may outlive it
  VolumeService volumes;
  PlayerSettings playerSettings;
  KeyBindings keyBindings;
  Random random;
  SpeechHistoryService speechHistory;
  Display display;
  Mixer mixer;
  Input input;
  // Gone first: the speech thread ends (within speechCloseBound) before anything else goes.
  Speech speech;
};

// The services in force; made when first asked for.
Services& services();

// Puts fresh services, as a run has them before anything is read or set, in place of those in
// force. The old ones end as the game's exit ends them, save for the window and the sound device:
// the settings given to config.ini's writer are waited for (at most a second, so that the fresh
// config reads the file with them), the voice is closed (its thread ends within
// speechCloseBound), and the open sound device and window are handed to the fresh mixer and
// display rather than closed (closing and opening them again costs more than a test).
void replace_services();

}  // namespace brannock
