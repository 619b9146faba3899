// The game's actions in a level, each on the keys the player has it on (Options > Controls,
// config.ini's [keys]). Every key a level acts on is read through these, never by its code.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "libbrannock/input.hpp"

namespace mirk {

enum class Action {
  Left, Right, Jump, Duck, Run, RunLock, Attack, Throw,
  Weapon1, Weapon2, Weapon3, Weapon4, Weapon5, Weapon6, Weapon7, Weapon8, Weapon9, Weapon10,
  BoneDust, Weapon, Health, Overview, Lives, JackOLanterns,
  Pause, HistoryPrevious, HistoryCurrent, HistoryNext, Console,
  MasterVolumeUp, MasterVolumeDown, MusicVolumeUp, MusicVolumeDown, EffectsVolumeUp, EffectsVolumeDown,
  Scan, ScanBack, ScanCategory, Position, TrackingTone, KeyList, PreviousWeapon, NextWeapon,
};

// The pad's button that ends the game as Escape does; no action, so it is never left unbound.
inline constexpr brannock::PadButton endGameButton = brannock::pad::Back;

// Puts the game's table into the framework's bindings and reads [keys] from config.ini.
void add_game_actions();

// Any of the action's keys held now.
bool action_held(Action a);
// Whether this key press is the action.
bool action_pressed(Action a, const brannock::Event& e);
// The action a key press is, if any.
std::optional<Action> action_of(const brannock::Event& e);
// Weapon1 + i for i in 0..9.
Action weapon_slot(int index);

// Every action with its keys, one line each ("jump: Up, W"), for the key list.
std::vector<std::string> key_list_lines();

}  // namespace mirk
