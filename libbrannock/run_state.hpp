// Everything the framework keeps for the whole run besides its services, in one object: the
// title the application gave, the clock in force, a recording or replay under way, the hints
// given once per run, the hooks that stand in for the browser and the clipboard, the
// framework-wide config documents and the compiled sound-key patterns. It is one of the services
// (services.hpp): starting a fresh run, as each test does, replaces it whole with them, so
// nothing added here can be left over from the run before.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>

#include "libbrannock/clock.hpp"
#include "libbrannock/config.hpp"
#include "libbrannock/lifecycle.hpp"
#include "libbrannock/voice_settings.hpp"

namespace brannock {

class Session;

struct RunState {
  std::string gameTitle;             // as the application gave it at start-up
  std::unique_ptr<Clock> clock;      // null until first read: then the real clock
  GamePace pace;                     // the game's clock against it
  std::shared_ptr<Session> session;  // the recording or replay under way, if any
  bool dialogHintGiven = false;
  bool textViewerUsageGiven = false;
  bool gameEnding = false;           // exit_game is under way
  UrlOpener urlOpener;               // empty: the desktop's web browser
  ClipboardFunction clipboard;       // empty: the system clipboard
  VoiceLister voiceLister;           // empty: the speech server is asked
  IniDocument localConfig;           // localConfig() and globalConfig() (config.hpp)
  IniDocument globalConfig;
  std::map<std::string, std::optional<std::regex>> compiledPatterns;
  int listenerFacing = 1;            // the way the listener faces: 1 right, -1 left (positional.hpp)
};

RunState& run_state();

// The title as a name for files, folders and connections: the title's folder name, or "game"
// when the application gave none.
std::string game_name();

}  // namespace brannock
