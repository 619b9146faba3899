/*
 * Builds the choices of the game's own settings rows, registers them in the shared table and turns
 * stored values back into play. Speed is applied through a callback handed over with its row,
 * while difficulty has none and is looked up whenever chosen_difficulty is called. Both pass
 * through recorded_choice first, falling back to the player's setting when it gives nothing.
 */
#include "app/gameplay_settings.hpp"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "app/wayfinding.hpp"
#include "libbrannock/clock.hpp"
#include "libbrannock/player_settings.hpp"
#include "libbrannock/replay.hpp"

namespace mirk {

namespace {

std::vector<brannock::SettingChoice> difficulty_choices() {
  std::vector<brannock::SettingChoice> choices;
  // The order matters: add_gameplay_settings picks normal by its index, 1.
  for (Difficulty d : {Difficulty::gentle, Difficulty::normal, Difficulty::hard}) {
    choices.push_back({difficulty_name(d), difficulty_name(d)});
  }
  return choices;
}

std::vector<brannock::SettingChoice> speed_choices() {
  std::vector<brannock::SettingChoice> choices;
  for (int percent = 50; percent <= 100; percent += 5) {
    choices.push_back({std::to_string(percent), std::to_string(percent) + " percent"});
  }
  return choices;
}

// A replay plays at the pace it was recorded at: the same readings of the clock make the same
// game only on the same game's clock.
void play_at_speed(const std::string& percent) {
  const std::string played = brannock::recorded_choice("game speed", percent).value_or(percent);
  int speed = 100;  // what a damaged recording holds plays at full speed
  // Text that doesn't start with a number leaves speed at 100; a parsed 30 is raised to 50 by the
  // clamp below.
  std::from_chars(played.data(), played.data() + played.size(), speed);
  brannock::set_game_speed(std::clamp(speed, 50, 100));
}

}  // namespace

void add_gameplay_settings() {
  brannock::PlayerSettings& settings = brannock::player_settings();
  settings.add({"Gameplay", gameplaySection, confirmQuitKey, "ask before ending the game",
                brannock::on_off_choices(), 0, nullptr});
  settings.add({"Gameplay", gameplaySection, difficultyKey, "difficulty", difficulty_choices(), 1, nullptr});
  const std::vector<brannock::SettingChoice> speeds = speed_choices();
  // The choices run upwards from 50, so the last of the eleven, index 10, is 100 percent.
  settings.add({"Gameplay", gameplaySection, speedKey, "game speed", speeds, speeds.size() - 1, play_at_speed});
  settings.add({"Gameplay", padSection, rumbleKey, "gamepad rumble when hurt", brannock::on_off_choices(), 0, nullptr});
  add_wayfinding_settings();
}

Difficulty chosen_difficulty() {
  const std::string chosen = brannock::player_settings().value(gameplaySection, difficultyKey);
  const std::string played = brannock::recorded_choice("difficulty", chosen).value_or(chosen);
  // A name that difficulty_named doesn't know gives normal.
  return difficulty_named(played).value_or(Difficulty::normal);
}

}  // namespace mirk
