// How hard a game is: chosen before a story or survival game begins and kept with it (its saves
// and its high score say which). Normal is the game as it always played; every rule a difficulty
// bends is bent here, so that the monsters, the hazards and the player only ask.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mirk {

enum class Difficulty { gentle, normal, hard };

// As config.ini and saves write it: "gentle", "normal", "hard".
const char* difficulty_name(Difficulty difficulty);
std::optional<Difficulty> difficulty_named(std::string_view name);

// What a hit of `raw` points costs the player: half on gentle (at least 1), half as much again on
// hard (rounded up); a hit of nothing stays nothing.
int felt_damage(Difficulty difficulty, int raw);
// How fast the monsters move against their normal pace.
double monster_pace(Difficulty difficulty);
// The lives a new story game starts with.
int story_starting_lives(Difficulty difficulty);

}  // namespace mirk
