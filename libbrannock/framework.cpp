#include "libbrannock/framework.hpp"

#include "libbrannock/replay.hpp"
#include "libbrannock/run_log.hpp"
#include "libbrannock/stop_signals.hpp"

#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

namespace brannock {

namespace {

const char* const logoFiles[] = {"logo.png", "logo.jpg", "logo.jpeg", "logo.gif", "logo.bmp"};

// Whenever input is read, a speech server or an audio device that went away is looked for again.
void install_recovery_upkeep() {
  Input::get_instance().set_upkeep([] {
    const bool speechLeft = Speech::get_instance().upkeep();
    const bool soundLeft = Mixer::get_instance().upkeep();
    return speechLeft || soundLeft;
  });
}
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
  seed();
  set_process_title(game_folder_name(gameTitle));
  if (!Input::get_instance().has_backend()) Input::get_instance().set_backend(make_sdl_input());
  open_platform(gameTitle);
  install_recovery_upkeep();

  BankLoadReport report;
  SoundBank bank = load_sound_bank("sounds", &report);
  // One damaged file must not silence the game: it is named and left out, the rest loads.
  for (const auto& error : report.errors) std::cout << "Error loading sounds: " << error << std::endl;
  if (!report.errors.empty()) speak("Error loading sounds.", false);

  if (bank.contains("game-intro")) show_logo_with_audio(bank, "game-intro");
  return bank;
}

// ---- headless ---------------------------------------------------------------------------

Headless& Headless::start() {
  static Headless* instance = nullptr;
  if (instance) {
    instance->reset();
    return *instance;
  }
  instance = new Headless();
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto home = fs::temp_directory_path() / ("mirk-config-" + std::to_string(::getpid()));
  fs::create_directories(home);
  setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  // The player's own packs on this machine must not show in a test's pack menu.
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  // Logs of games started in tests stay out of the user's own state folder as well.
  setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);
  instance->configHome_ = home;
  PathService& paths = PathService::get_instance().initialize("Mirkhallow");
  ConfigService::get_instance().set_game_info("Mirkhallow", &paths);
  static std::string homeToRemove = home.string();
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(homeToRemove, ec);
  });
  instance->reset();
  open_platform("Mirkhallow");
  install_recovery_upkeep();
  return *instance;
}

void Headless::reset() {
  // Nothing one test started outlives it: not a signal it noted or handlers it installed, not a
  // log it began.
  reset_stop_signals_for_tests();
  stop_run_log();
  // A test that ran the program's exit has closed the window and the mixer: open them again.
  open_platform("Mirkhallow");
  set_url_opener([](const std::string&, std::string& error) {
    error = "no web browser in headless runs";
    return false;
  });
  auto c = std::make_unique<ManualClock>(0);
  clock_ = c.get();
  set_clock(std::move(c));
  auto in = std::make_unique<ScriptedInput>();
  input_ = in.get();
  Input::get_instance().set_backend(std::move(in));
  auto rec = std::make_unique<RecordingSpeech>();
  speech_ = rec.get();
  Speech::get_instance().set_provider(std::move(rec));
  Speech::get_instance().reset_state();
  SpeechHistoryService::get_instance().clear_history();
  VolumeService::get_instance().reset();
  // Levels a test set are remembered in the shared config.ini; the next test starts from the defaults.
  ConfigService& config = ConfigService::get_instance();
  if (config.localConfig.remove_section(volumeSection)) config.write_local_config();
  Mixer::get_instance().stop_all();
  Mixer::get_instance().stop_music();
  for (int i = 0; i < Mixer::channelCount; ++i) Mixer::get_instance().set_channel_volume(i, 1.0);
  Random::get_instance().seed(12345);
  reset_dialog_hint_for_tests();
  reset_text_viewer_usage_for_tests();
  set_clipboard_function({});
}

}  // namespace brannock
