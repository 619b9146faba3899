// The character the user steers: position and movement state, health and lives, the hand of
// glory's invincibility, bone dust and items, the weapons it owns and wields, its statistics and
// its score board. It has no loop of its own: the game loop calls `update` once per frame, the
// controls move it, and the level, enemies, hazards and items read and change its fields.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "libbrannock/scoreboard.hpp"
#include "libbrannock/sound.hpp"
#include "src/stat_tracker.hpp"
#include "src/weapon.hpp"

namespace mirk {

// What `throw_projectile` hands the level to launch.
struct ThrowRecord {
  std::string type = "jack_o_lantern";
  double start_x = 0.0;
  int direction = 1;  // 1 to the right, -1 to the left
};

class Player {
 public:
  // `sounds` is not copied: it must outlive the player, or be replaced in `sounds` first.
  Player(double xPos, double yPos, const brannock::SoundBank& sounds);

  // `currentWeapon` points into `weapons`; a copy would point into the wrong list.
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Once per frame, before the controls: ends a due web slowdown, sounds the last seconds of
  // invincibility and ends it.
  void update(uint32_t currentTime);

  bool duck();
  void stand();

  // Jumping, landing and footsteps. The controls read the keys once per frame and call these;
  // `now` is the frame's tick.

  // One step to the left (direction -1) or right (1) at the current speed, facing that way. On
  // the ground the step counts toward the next footstep, which sounds once it is due.
  void walk(int direction, uint32_t now);
  // Leaves the ground with the "jump" clip; false, and nothing happens, in the air or ducking.
  bool jump(uint32_t now);
  // The witch broom (by its original name, whatever a pack calls it) ends a jump at once; false
  // when the player is not in the air or holds another weapon.
  bool land_by_broom(uint32_t now);
  // Lands once the jump has lasted its full time; true when it did.
  bool land_when_due(uint32_t now);
  // Back on the ground: the footstep sounds, and the next one is counted from here.
  void land(uint32_t now);

  double get_current_speed() const;
  int get_current_jump_duration() const;
  double get_step_distance() const;
  double get_step_interval() const;
  bool should_play_footstep(uint32_t currentTime) const;
  void set_footstep_sound(const std::string& soundName) { footstepSound = soundName; }

  int get_health() const { return _health; }
  int get_max_health() const { return _maxHealth; }
  int get_lives() const { return _lives; }
  int get_coins() const { return _coins; }
  int get_save_bone_dust() const { return _saveBoneDust; }
  int get_jack_o_lanterns() const { return _jackOLanternCount; }

  // Losses are refused while invincible or in god mode; reaching 0 from above costs one life,
  // stops every sound and plays the "lose_a_life" cut scene (which blocks until it ends or the
  // user skips it). Callers that heal cap the value at the maximum themselves.
  void set_health(int value);
  void set_max_health(int value) { _maxHealth = value; }
  void restore_health() { _health = _maxHealth; }
  void extra_life() { ++_lives; }
  // Grows the maximum by 2 up to 20; at 20 it heals to the maximum instead.
  void add_guts();
  void add_jack_o_lantern() { ++_jackOLanternCount; }
  std::optional<ThrowRecord> throw_projectile();
  void add_save_bone_dust(int amount = 1) { _saveBoneDust += amount; }
  bool can_save() const { return _saveBoneDust >= 200; }
  bool spend_save_bone_dust(int amount);
  // A second hand of glory restarts the full time and its warnings.
  void start_invincibility();
  void add_item(const std::string& item);

  // Spider-web slowdown. The web calls `apply_web_penalty`: it halves `moveSpeed`, doubles the
  // wielded weapon's `attackDuration` and sets `webPenaltyEndTime`; a web that catches the player
  // while a slowdown runs only moves the end time. `end_web_penalty` (called by `update` when the
  // time is up, and by the level load) gives back exactly the speed it took and the attack time
  // it added, to the weapon it slowed, whichever weapon is wielded by then. Use these two rather
  // than changing the speed or the weapon yourself, or a weapon switch during the slowdown would
  // leave one weapon slow for good.
  void apply_web_penalty(uint32_t currentTime, uint32_t durationMs = 15000);
  void end_web_penalty();

  // ---- weapons and ammunition ----

  // Gives the weapon the level's override, keeps it, and wields it when it is the only one.
  // Callers that award a weapon in play equip the returned one themselves.
  Weapon& add_weapon(Weapon weapon);
  // Wields the weapon when it is one of `weapons` (the same object, not a copy).
  void equip_weapon(const Weapon& weapon);
  // 1 shovel, 2 broom, 3 nunchucks (by original name), 4 to 10 a level's weapon by its key.
  bool switch_to_weapon(int weaponIndex);
  // `overrides` is a level's "weapon_sound_overrides" map: original weapon name -> entry.
  void set_weapon_overrides(const nlohmann::json& overrides);
  // `records` is a level's list of custom weapon records.
  void set_custom_weapons(const nlohmann::json& records);
  // How much of an ammunition the player holds: a counter for "shin_bone", "bone_dust" (the
  // extra-life bone dust) and "jack_o_lantern", else the entries of that name in collectedItems.
  int get_ammo_count(const std::string& ammoType) const;
  bool has_ammo(const std::string& ammoType, int cost) const;
  void consume_ammo(const std::string& ammoType, int cost);
  std::string get_ammo_display_name(const std::string& ammoType) const;
  bool start_attack(uint32_t currentTime);
  // The wielded weapon's reach while its attack window is open.
  std::optional<std::pair<double, double>> get_attack_range(uint32_t currentTime) const;

  // ---- state (read and written directly by the level, controls, console and saves) ----

  const brannock::SoundBank* sounds;  // the sound map in force; owned by the application
  double xPos;
  double yPos;
  double moveSpeed = 0.05;
  int jumpDuration = 1000;
  uint32_t jumpStartTime = 0;
  bool isDucking = false;
  bool isJumping = false;
  bool isRunning = false;
  double runMultiplier = 1.5;
  bool facingRight = true;
  int _health = 10;
  int _maxHealth = 10;
  int _lives = 1;
  double distanceSinceLastStep = 0.0;
  double baseStepDistance = 0.8;
  double baseStepInterval = 250.0;
  uint32_t lastStepTime = 0;
  StatTracker stats;
  std::vector<std::string> inventory;
  std::vector<std::string> collectedItems;
  int _coins = 0;
  int _saveBoneDust = 0;
  int _jackOLanternCount = 0;
  int shinBoneCount = 0;
  // A deque, so that adding a weapon never moves the others: `currentWeapon` (and a running web
  // slowdown) point at one of them. Whoever replaces the whole list (a restored save) must point
  // `currentWeapon` into the new list or set it to null.
  std::deque<Weapon> weapons;
  Weapon* currentWeapon = nullptr;
  bool isProjectileAttack = false;
  bool isInvincible = false;
  uint32_t invincibilityStartTime = 0;
  int invincibilityDuration = 10000;
  bool diedThisFrame = false;
  std::map<std::string, nlohmann::json> weaponOverrides;
  brannock::Scoreboard scoreboard;  // this game's running score and the high-score table

  std::optional<std::string> footstepSound;
  std::optional<uint32_t> webPenaltyEndTime;
  std::optional<int> _last_countdown;
  std::optional<bool> _godMode;
  std::optional<std::vector<nlohmann::json>> customWeapons;
  std::optional<std::set<std::string>> craftedCustomWeapons;

  // What a running web slowdown took away, so that its end gives back exactly that.
  struct WebPenalty {
    double speedTaken = 0.0;
    Weapon* slowedWeapon = nullptr;
    int durationAdded = 0;
  };
  std::optional<WebPenalty> webPenalty;

 private:
  void lose_a_life();
  void update_invincibility(uint32_t currentTime);
  bool holds(const Weapon* weapon) const;
  double step_factor() const;
  void play_footstep(uint32_t now);
};

}  // namespace mirk
