/*
 * Keeps the one Services object in force and hands out its members. Each get_instance() here goes
 * through services(), so whichever is asked for first makes them all. A reference got from one
 * should not be kept across replace_services(), which puts another object in force.
 */
#include "libbrannock/services.hpp"

#include <memory>

namespace brannock {

namespace {
std::unique_ptr<Services> current;
}  // namespace

Services& services() {
  if (!current) current = std::make_unique<Services>();
  return *current;
}

void replace_services() {
  // Held here so that the old services last until this function returns, after the handing over
  // below.
  std::unique_ptr<Services> old = std::move(current);
  // From here on get_instance() gives the fresh services, even to code that runs while the old
  // ones are closing.
  current = std::make_unique<Services>();
  // Nothing was in force before, so there is nothing to close or hand on.
  if (!old) return;
  old->config.finish_setting_writes();
  old->speech.close();
  old->mixer.hand_device_to(current->mixer);
  old->display.hand_window_to(current->display);
  // A sound device left closing may still mix for the old mixer: it stays to the end of the
  // process, as the device does.
  if (old->mixer.left_closing()) old.release();
}

RunState& run_state() { return services().runState; }
PathService& PathService::get_instance() { return services().paths; }
ConfigService& ConfigService::get_instance() { return services().config; }
VolumeService& VolumeService::get_instance() { return services().volumes; }
PlayerSettings& PlayerSettings::get_instance() { return services().playerSettings; }
KeyBindings& KeyBindings::get_instance() { return services().keyBindings; }
Random& Random::get_instance() { return services().random; }
SpeechHistoryService& SpeechHistoryService::get_instance() { return services().speechHistory; }
Display& Display::get_instance() { return services().display; }
Mixer& Mixer::get_instance() { return services().mixer; }
Input& Input::get_instance() { return services().input; }
Speech& Speech::get_instance() { return services().speech; }

}  // namespace brannock
