#include "app/gameplay_settings.hpp"

#include "libbrannock/player_settings.hpp"
#include "libbrannock/replay.hpp"

namespace mirk {

namespace {

std::vector<brannock::SettingChoice> difficulty_choices() {
  std::vector<brannock::SettingChoice> choices;
  for (Difficulty d : {Difficulty::gentle, Difficulty::normal, Difficulty::hard}) {
    choices.push_back({difficulty_name(d), difficulty_name(d)});
  }
  return choices;
}

}  // namespace

void add_gameplay_settings() {
  brannock::PlayerSettings& settings = brannock::player_settings();
  settings.add({"Gameplay", gameplaySection, confirmQuitKey, "ask before ending the game",
                brannock::on_off_choices(), 0, nullptr});
  settings.add({"Gameplay", gameplaySection, difficultyKey, "difficulty", difficulty_choices(), 1, nullptr});
}

Difficulty chosen_difficulty() {
  const std::string chosen = brannock::player_settings().value(gameplaySection, difficultyKey);
  const std::string played = brannock::recorded_choice("difficulty", chosen).value_or(chosen);
  return difficulty_named(played).value_or(Difficulty::normal);
}

}  // namespace mirk
