// The keys a game in play reads: the held keys once per frame (duck, run, walk, status reports,
// throw, weapon keys, attack, jump and the landings) and the timers that space their repeats.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mirk {

class Level;
class Play;
class Player;

class Controls {
 public:
  Controls() { spokenText_.reserve(256); }  // the longest status report, with a long level name

  // The held keys of this frame, acting on the play's player and level; nothing without either.
  void read_held_keys(Play& play);
  // Caps Lock or Tab: running becomes the default, and a run key walks.
  void toggle_run_lock();

  uint32_t lastThrowTime = 0;
  uint32_t throwDelay = 250;
  uint32_t lastWeaponSwitchTime = 0;
  uint32_t weaponSwitchDelay = 200;
  uint32_t lastStatusTime = 0;
  uint32_t statusDelay = 300;
  uint32_t lastBroomLandingTime = 0;
  bool runLock = false;

 private:
  void speak_status_report(char reportKey, Play& play);
  // "{count}{noun}", built in spokenText_: a count spoken every frame a key is held asks for no
  // memory.
  const std::string& count_text(int count, std::string_view noun);

  // Texts built in play to be spoken (counts, status reports), in one string kept with room: a
  // status key in play asks for no memory.
  std::string spokenText_;
};

// "Wielding {weapon}" with its ammunition, or "No weapon equipped", at the end of `text`.
void append_weapon_report(std::string& text, const Player& player);
// The closest enemy, its distance and side, at the end of `text`; false when there is none.
bool append_closest_enemy_info(std::string& text, Level& level, const Player& player);
std::optional<std::string> closest_enemy_info(Level* level, const Player* player);

}  // namespace mirk
