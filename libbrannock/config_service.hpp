// The game's and the framework's config.ini, read and written in the folders the paths give.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "libbrannock/config.hpp"
#include "libbrannock/refusal.hpp"

namespace brannock {

class PathService;

class ConfigService {
 public:
  static ConfigService& get_instance();  // the services' own (services.hpp)
  ConfigService() = default;
  ~ConfigService();
  void set_game_info(const std::string& gameTitle, PathService* pathService);
  void read_local_config();
  void read_global_config();
  void write_local_config();   // prints a warning on failure; never throws
  void write_global_config();  // prints a warning on failure; never throws

  // Writes the game's config.ini so that nothing on disk is lost: under a lock beside the file,
  // the file is read again, this copy's own changes since it last read or wrote it are laid
  // over it, then `change` (when given) changes it, and the result is written and becomes the
  // document in memory. Another copy of the game writing meanwhile loses nothing. A file the
  // game could not read whole at start is never written: the player was told once, and that is
  // no refusal here. Refused when the file could not be written. Whatever happens, `localConfig`
  // holds the change for the rest of the run.
  OrRefusal<> update_local_config(const std::function<void(IniDocument&)>& change = nullptr);

  // A setting the player changed (a volume, the voice): `change` holds in memory at once, and
  // config.ini is written on a thread of its own, in the order given, each write under the
  // folder's lock over the file as it is on disk then, which another copy of the game may have
  // changed: `change` sets only what the player changed. No frame or menu waits on the disk; a
  // failure is printed when upkeep() takes it back, and that change is written again, before
  // it, with the next setting.
  void remember_setting(std::function<void(IniDocument&)> change);
  // Takes back what the settings writer finished; true while a setting waits to be written.
  bool upkeep();
  // The game is ending: waits at most `bound` for every setting given so far to be on disk.
  void finish_setting_writes(std::chrono::milliseconds bound = std::chrono::milliseconds(1000));
  struct SettingsWriter;  // the queue of settings and the thread that writes them

  // The words to say once the window is up when config.ini could not be read, once a run.
  std::optional<std::string> take_notice();

  IniDocument localConfig;
  IniDocument globalConfig;
  std::optional<std::string> gameTitle;
  PathService* pathService = nullptr;
  // Why the game's config.ini could not be read whole this run, if so: it is then never written.
  std::optional<std::string> localFileUnreadable;

 private:
  std::optional<std::string> local_folder() const;
  std::optional<std::string> global_folder() const;
  void report_unplaced_lines(const std::string& path, const std::vector<std::string>& lines);

  std::shared_ptr<SettingsWriter> writer_;  // made with the first setting to write
  IniDocument localOnDisk_;  // the game's file as last read or written: what this copy changed is the rest
  std::optional<std::string> notice_;
  std::vector<std::string> reportedLines_;
};

}  // namespace brannock
