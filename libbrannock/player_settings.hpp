// The player's own settings besides the voice and the volumes: each described once here - its
// group in the options menu, its place in config.ini, its values, its default and the words it
// is heard by - so that the options menu, config.ini and the start of the game all read the
// same row. The framework brings its own rows (sound, display); the game adds its own.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brannock {

// One value of a setting: as config.ini keeps it, and as the player hears it.
struct SettingChoice {
  std::string value;
  std::string spoken;
};

struct PlayerSetting {
  std::string group;    // the options menu's group: "Sound", "Gameplay", "Display"
  std::string section;  // config.ini's section and key
  std::string key;
  std::string label;    // heard before the value: "mono sound" -> "mono sound: on"
  std::vector<SettingChoice> choices;  // in the order Right steps through them
  size_t defaultChoice = 0;            // the game as it plays when nothing is changed
  // Told the value whenever it changes, and once at start with what config.ini holds.
  std::function<void(const std::string& value)> apply;
};

// "on" and "off", off by default.
std::vector<SettingChoice> on_off_choices();
// Levels 0 to 1 in tenths, heard as 0 to 100.
std::vector<SettingChoice> tenths_choices();

// What the framework's own rows set, read where sound is mixed and text is drawn.
struct SoundSettings {
  bool mono = false;  // both ears hear one mix; what is behind the listener is muffled
  bool swap = false;  // left and right exchanged
  double cues = 1.0;  // the warning cues' level, on top of the effects volume
  bool lowLatency = false;  // a shorter wait from a key to its sound than normal was chosen
};

class PlayerSettings {
 public:
  static PlayerSettings& get_instance();  // the services' own (services.hpp)
  PlayerSettings();
  PlayerSettings(const PlayerSettings&) = delete;  // its rows' actions point at it
  PlayerSettings& operator=(const PlayerSettings&) = delete;

  // A row of the game's own; one with the section and key of a row already there replaces it.
  void add(PlayerSetting setting);
  const std::vector<PlayerSetting>& rows() const { return rows_; }
  // The rows of one group, in the order they were added.
  std::vector<size_t> group(const std::string& name) const;

  // The value in force, as config.ini keeps it; empty for a setting there is no row of.
  std::string value(const std::string& section, const std::string& key) const;
  bool is_on(const std::string& section, const std::string& key) const { return value(section, key) == "on"; }

  // Reads every row from config.ini and applies it; a value that is not one of the row's keeps
  // the default, named in one printed line.
  void restore();
  // Left (-1) or Right (1) on a row: the next value, held at the ends, applied, and kept in
  // config.ini (only this key is written). What the player hears: "mono sound: on".
  std::string step(size_t row, int direction);
  // "mono sound: off"
  std::string entry_text(size_t row) const;

  SoundSettings sound;

 private:
  void add_display_rows();
  void set_choice(size_t row, size_t choice);
  void report_bad_value(const PlayerSetting& s, const std::string& text);
  std::vector<std::string> reported_;
  std::vector<PlayerSetting> rows_;
  std::vector<size_t> chosen_;
};

// The shared table.
inline PlayerSettings& player_settings() { return PlayerSettings::get_instance(); }

}  // namespace brannock
