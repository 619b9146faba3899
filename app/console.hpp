// The developer console: one typed command word between frames of a story level, acting on the
// game in progress. It holds nothing of its own; the play decides whether it may open at all
// (Play::console_allowed) and whether the free save is left (Play::canSave).
#pragma once

#include <string>
#include <vector>

namespace mirk {

class Play;

class Console {
 public:
  explicit Console(Play& play) : play_(play) {}

  // Asks for a command and carries it out; nothing on Escape.
  void open();
  void process_command(const std::string& command);
  // The warp menu: the pack's levels, the chosen one loaded in place of the level being played.
  void show_level_select_menu();

 private:
  void grant_missing_weapons(std::vector<std::string>* grantedNames);
  void enemy_report();
  void spawn_coffin();
  void free_save();
  void maximum_power();
  void play_if_present(const std::string& key);

  Play& play_;
};

}  // namespace mirk
