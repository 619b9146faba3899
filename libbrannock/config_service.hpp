// The game's and the framework's config.ini, read and written in the folders the paths give.
#pragma once

#include <optional>
#include <string>

#include "libbrannock/config.hpp"

namespace brannock {

class PathService;

class ConfigService {
 public:
  static ConfigService& get_instance();
  void set_game_info(const std::string& gameTitle, PathService* pathService);
  void read_local_config();
  void read_global_config();
  void write_local_config();   // prints a warning on failure; never throws
  void write_global_config();  // prints a warning on failure; never throws

  IniDocument localConfig;
  IniDocument globalConfig;
  std::optional<std::string> gameTitle;
  PathService* pathService = nullptr;

 private:
  std::optional<std::string> local_folder() const;
  std::optional<std::string> global_folder() const;
};

}  // namespace brannock
