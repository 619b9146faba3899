/*
 * Keeps the player's settings as a table of rows and, beside it, the index of the choice in force
 * for each row. Building the table fills in defaults but applies nothing; restore() then matches
 * config.ini against the choices and hands the outcome to the rows' actions, which set the mixer,
 * the display or the shared sound settings. A menu step goes through the same set_choice() and
 * also saves the new value.
 */
#include "libbrannock/player_settings.hpp"
#include "libbrannock/menu_steps.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iostream>

#include "libbrannock/config_service.hpp"
#include "libbrannock/display.hpp"
#include "libbrannock/mixer.hpp"
#include "libbrannock/speech.hpp"

namespace brannock {

std::vector<SettingChoice> on_off_choices() { return {{"off", "off"}, {"on", "on"}}; }

std::vector<SettingChoice> tenths_choices() {
  std::vector<SettingChoice> choices;
  for (int tenth = 0; tenth <= 10; ++tenth) {
    // The stored text runs "0", "0.1" to "0.9", "1", and the spoken text is the same level as a
    // percentage: tenth 3 gives "0.3", heard as "30".
    choices.push_back({tenth == 10 ? "1" : tenth == 0 ? "0" : "0." + std::to_string(tenth), std::to_string(tenth * 10)});
  }
  return choices;
}

namespace {

// The whole text has to be a number: "0.5x" leaves stop short of the end, and an empty text sets
// an error, so both give nothing.
std::optional<double> number_in(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  auto [stop, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || stop != end) return std::nullopt;
  return value;
}

// A value written by hand may say a number another way ("0.50" for "0.5").
bool same_value(const std::string& written, const std::string& choice) {
  if (written == choice) return true;
  std::optional<double> a = number_in(written);
  std::optional<double> b = number_in(choice);
  return a && b && std::fabs(*a - *b) < 1e-9;
}

std::string listed(const std::vector<SettingChoice>& choices) {
  std::string text;
  for (size_t i = 0; i < choices.size(); ++i) {
    if (i > 0) text += i + 1 == choices.size() ? " or " : ", ";
    text += choices[i].value;
  }
  return text;
}

}  // namespace

PlayerSettings::PlayerSettings() {
  add({"Sound", "sound", "mono", "mono sound", on_off_choices(), 0,
       [this](const std::string& v) {
         sound.mono = v == "on";
         Mixer::get_instance().set_mono(sound.mono);
       }});
  add({"Sound", "sound", "swap", "left and right swapped", on_off_choices(), 0,
       [this](const std::string& v) { sound.swap = v == "on"; }});
  add({"Menus", menusSection, menuPositionKey, "entry positions in menus", on_off_choices(), 0, nullptr});
  // The default 10 is an index, not a level: the last of eleven choices, whose value is "1".
  add({"Sound", "sound", "cues", "warning cue volume", tenths_choices(), 10,
       [this](const std::string& v) { sound.cues = number_in(v).value_or(1.0); }});
  add({"Sound", "sound", "latency", "sound latency",
       {{"normal", "normal"}, {"low", "low"}, {"lowest", "lowest"}}, 0, [this](const std::string& v) {
         sound.lowLatency = v != "normal";
         Mixer& mixer = Mixer::get_instance();
         mixer.set_buffer_notice([](const std::string& line) { speak(line, false); });
         mixer.set_buffer_frames(v == "lowest" ? 256 : v == "low" ? 512 : Mixer::largestBuffer);
       }});
  add_display_rows();
}

namespace {

struct Colours {
  const char* value;
  const char* spoken;
  uint32_t text, ground;
};
constexpr Colours colourSchemes[] = {{"white_on_black", "white on black", 0xFFFFFF, 0x000000},
                                     {"black_on_white", "black on white", 0x000000, 0xFFFFFF},
                                     {"yellow_on_black", "yellow on black", 0xFFFF00, 0x000000}};

}  // namespace

void PlayerSettings::add_display_rows() {
  std::vector<SettingChoice> sizes;
  for (const char* size : {"36", "48", "72", "96"}) sizes.push_back({size, size});
  // std::stoi gets the row's own choice text, not what was written by hand: "48.0" in config.ini
  // matches "48", and "48" is passed on.
  add({"Display", "display", "text_size", "text size", sizes, 0,
       [](const std::string& v) { Display::get_instance().set_text_size(std::stoi(v)); }});
  std::vector<SettingChoice> colours;
  for (const Colours& c : colourSchemes) colours.push_back({c.value, c.spoken});
  add({"Display", "display", "colours", "colours", colours, 0, [](const std::string& v) {
         for (const Colours& c : colourSchemes) {
           if (v == c.value) Display::get_instance().set_colours(c.text, c.ground);
         }
       }});
  add({"Display", "display", "fullscreen", "fullscreen", on_off_choices(), 0,
       [](const std::string& v) { Display::get_instance().set_fullscreen(v == "on"); }});
}

// A replaced row keeps its place, so row numbers already handed out by group() stay right, while
// its choice goes back to the new default. rows_ and chosen_ must grow together, since one index
// serves both. The default has to be a valid index into choices.
void PlayerSettings::add(PlayerSetting setting) {
  auto same = std::find_if(rows_.begin(), rows_.end(), [&](const PlayerSetting& row) {
    return row.section == setting.section && row.key == setting.key;
  });
  const size_t chosen = setting.defaultChoice;
  if (same != rows_.end()) {
    *same = std::move(setting);
    chosen_[static_cast<size_t>(same - rows_.begin())] = chosen;
    return;
  }
  rows_.push_back(std::move(setting));
  chosen_.push_back(chosen);
}

std::vector<size_t> PlayerSettings::group(const std::string& name) const {
  std::vector<size_t> rows;
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].group == name) rows.push_back(i);
  }
  return rows;
}

std::string PlayerSettings::value(const std::string& section, const std::string& key) const {
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].section == section && rows_[i].key == key) return rows_[i].choices[chosen_[i]].value;
  }
  return {};
}

// The choice is stored before the action runs, so an action that asks value() gets the new one.
// Both indexes must be in range.
void PlayerSettings::set_choice(size_t row, size_t choice) {
  chosen_[row] = choice;
  if (rows_[row].apply) rows_[row].apply(rows_[row].choices[choice].value);
}

void PlayerSettings::report_bad_value(const PlayerSetting& s, const std::string& text) {
  // The framework reads the table as it starts and the game again once its own rows are in.
  std::string line = "config.ini: " + s.section + " \"" + s.key + "\" = \"" + text + "\" is not " +
                     listed(s.choices) + "; the default " + s.choices[s.defaultChoice].value + " stays";
  // The whole line is compared, so a second restore() with the same bad text is silent, but a
  // different bad text for that key is printed.
  if (std::find(reported_.begin(), reported_.end(), line) != reported_.end()) return;
  std::cout << line << std::endl;
  reported_.push_back(std::move(line));
}

void PlayerSettings::restore() {
  const IniDocument& config = ConfigService::get_instance().localConfig;
  for (size_t row = 0; row < rows_.size(); ++row) {
    const PlayerSetting& s = rows_[row];
    size_t choice = s.defaultChoice;
    if (std::optional<std::string> text = config.get(s.section, s.key)) {
      auto found = std::find_if(s.choices.begin(), s.choices.end(),
                                [&](const SettingChoice& c) { return same_value(*text, c.value); });
      if (found != s.choices.end()) {
        choice = static_cast<size_t>(found - s.choices.begin());
      } else {
        report_bad_value(s, *text);
      }
    }
    // Runs for defaults too, so a key missing from config.ini still sets its part of the game to
    // the default.
    set_choice(row, choice);
  }
}

std::string PlayerSettings::step(size_t row, int direction) {
  const PlayerSetting& s = rows_[row];
  const size_t last = s.choices.size() - 1;
  const size_t from = chosen_[row];
  // With two choices, Right from 1 gives min(2, 1) = 1: nothing moves, so nothing is applied or
  // written. A row needs at least one choice, or last would wrap round.
  const size_t to = direction < 0 ? (from == 0 ? 0 : from - 1) : std::min(from + 1, last);
  if (to != from) {
    set_choice(row, to);
    // The edit holds copies of the section, key and value, so it doesn't depend on the row still
    // being there when it runs.
    ConfigService::get_instance().remember_setting(
        [section = s.section, key = s.key, value = s.choices[to].value](IniDocument& config) {
          config.set(section, key, value);
        });
  }
  return entry_text(row);
}

std::string PlayerSettings::entry_text(size_t row) const {
  return rows_[row].label + ": " + rows_[row].choices[chosen_[row]].spoken;
}

}  // namespace brannock
