// Where the game keeps its files: the user's folders, the game's own folder, and safe file names.
#pragma once

#include <optional>
#include <string>

namespace brannock {

// The user's configuration directory after the XDG rules.
std::string user_config_dir();
// The user's state directory (logs and the like): $XDG_STATE_HOME, else ~/.local/state.
std::string user_state_dir();
// The user's data directory: $XDG_DATA_HOME when it is an absolute path, else ~/.local/share;
// nothing when there is no home folder at all (HOME unset and no account home), so that the
// caller never makes the player's folders in whatever folder the game was started from.
std::optional<std::string> user_data_dir();

class PathService {
 public:
  static PathService& get_instance();  // the services' own (services.hpp)
  // Sets the paths from the title and creates the game folder (throws when it cannot).
  PathService& initialize(const std::string& gameTitle);

  std::optional<std::string> gameName;
  std::string globalPath;
  std::string gamePath;

  PathService();
};

// The fallback paths: the two paths last initialised.
struct FallbackPaths {
  std::string globalPath;
  std::string gamePath;
};
std::optional<FallbackPaths>& fallback_paths();

// Folder name of a game: spaces to "-", lower-cased.
std::string game_folder_name(const std::string& gameTitle);

// Drops \ / * ? : " < > |, turns spaces into "_" and keeps at most 255 characters (UTF-8 aware).
std::string sanitize_filename(const std::string& filename);

}  // namespace brannock
