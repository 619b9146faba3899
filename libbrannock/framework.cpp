#include "libbrannock/framework.hpp"

#include "libbrannock/config_service.hpp"
#include "libbrannock/paths.hpp"
#include "libbrannock/player_settings.hpp"
#include "libbrannock/random.hpp"
#include "libbrannock/replay.hpp"
#include "libbrannock/run_log.hpp"
#include "libbrannock/run_state.hpp"
#include "libbrannock/stop_signals.hpp"
#include "libbrannock/volume.hpp"

#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

namespace brannock {

namespace {

const char* const logoFiles[] = {"logo.png", "logo.jpg", "logo.jpeg", "logo.gif", "logo.bmp"};

}  // namespace

void show_logo_with_audio(const SoundBank& sounds, const std::string& audioKey) {
  Display& display = Display::get_instance();
  bool shown = false;
  for (const char* name : logoFiles) {
    std::error_code ec;
    if (fs::exists(name, ec) && display.draw_image(name)) {
      shown = true;
      break;
    }
  }
  cut_scene(sounds, audioKey);
  if (shown) {
    display.clear();
    display.present();
  }
}

SoundBank initialize_gui(const std::string& gameTitle) {
  // The services made at their first use here are those the whole run plays on (services.hpp); a
  // test on the headless framework has made its own already.
  run_state().gameTitle = gameTitle;
  start_run_log(gameTitle);
  install_stop_signals();
  start_session_recording_from_env(gameTitle);
  PathService& paths = PathService::get_instance();
  try {
    paths.initialize(gameTitle);
  } catch (const std::exception& e) {
    // Without its folder the game still plays: saving and the high-score table say why they
    // cannot keep anything when they are used.
    std::cout << "Error creating game directory: " << e.what() << std::endl;
  }
  ConfigService::get_instance().set_game_info(gameTitle, &paths);
  restore_volumes();  // before the intro, so it plays at the levels the player chose
  player_settings().restore();
  seed();
  set_process_title(game_folder_name(gameTitle));
  if (!Input::get_instance().has_backend()) Input::get_instance().set_backend(make_sdl_input());
  open_platform(gameTitle);
  install_recovery_upkeep();
  // A config.ini that could not be read is left alone for the run; the player hears why.
  if (auto notice = ConfigService::get_instance().take_notice()) speak(*notice, false);

  BankLoadReport report;
  SoundBank bank = load_sound_bank("sounds", &report);
  // One damaged file must not silence the game: it is named and left out, the rest loads.
  for (const auto& error : report.errors) std::cout << "Error loading sounds: " << error << std::endl;
  if (!report.errors.empty()) speak("Error loading sounds.", false);

  if (bank.contains("game-intro")) show_logo_with_audio(bank, "game-intro");
  return bank;
}

}  // namespace brannock
