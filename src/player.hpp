// The character the user steers: position and movement state, health and lives, the hand of
// glory's invincibility, bone dust and items, the weapons it owns and wields, its statistics and
// its score board. It has no loop of its own: the game loop calls `update` once per frame, the
// controls move it, and the level, enemies, hazards, items, the console and saves read its state
// through the accessors below and change it only through its operations, which keep its rules.
#pragma once

#include <algorithm>
#include <cstddef>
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
#include "src/difficulty.hpp"
#include "libbrannock/stage.hpp"
#include "src/stat_tracker.hpp"
#include "src/weapon.hpp"

namespace mirk {

// What `throw_projectile` hands the level to launch.
struct ThrowRecord {
  std::string type = "jack_o_lantern";
  double start_x = 0.0;
  int direction = 1;  // 1 to the right, -1 to the left
};

// What a save holds of the player, checked; `Player::restore` lays it on.
struct SavedPlayer {
  double xPos = 0, yPos = 0;
  int health = 0, maxHealth = 0, lives = 0, coins = 0, saveBoneDust = 0, jackOLanternCount = 0, shinBoneCount = 0;
  std::vector<std::string> inventory, collectedItems;
  std::vector<Weapon> weapons;
  std::optional<std::string> currentWeaponName;
  std::set<std::string> craftedCustomWeapons;
  std::vector<nlohmann::json> customWeapons;
  StatTracker stats;
  int currentScore = 0;
  Difficulty difficulty = Difficulty::normal;  // saves from before difficulties were normal
};

class Player {
 public:
  // `sounds` is not copied: it must outlive the player, or be replaced through `set_sounds` first.
  // What the player sounds, says and the scene of a lost life go to `stage`, which must outlive
  // it; without one, the game's framework stage.
  Player(double xPos, double yPos, const brannock::SoundBank& sounds, brannock::Stage& stage);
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

  // The walking speed before the weapon and running: a web slowdown halves it.
  double get_move_speed() const { return moveSpeed; }
  double get_current_speed() const;
  // The fastest the player can go on the ground just now (running, with the weapon in hand):
  // what a warning must allow for, since a player may break into a run at any step.
  double get_top_speed() const;
  int get_current_jump_duration() const;
  // How long the jump under way has still to last, in ms; 0 on the ground.
  int jump_time_left(uint32_t now) const;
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
  // stops every sound and plays the "lose_a_life" cut scene on the player's stage (which, on the
  // framework's, blocks until it ends or the user skips it).
  // `amount` is the hit as the monster or hazard deals it; the game's difficulty says what it costs.
  void take_damage(int amount) { set_health(_health - felt_damage(difficulty_, amount)); }
  // A fall that kills at once (an open grave, the grasping hands), by the same rules.
  void lose_all_health() { set_health(0); }
  // Raises the health by `amount`, to the maximum at most; health above the maximum (a save
  // can hold that) comes down to it.
  void heal(int amount) { _health = std::min(_health + amount, _maxHealth); }
  void set_max_health(int value) { _maxHealth = value; }
  void restore_health() { _health = _maxHealth; }
  void extra_life() { ++_lives; }
  void set_lives(int lives) { _lives = lives; }
  // The difficulty of the game this player is in; a high score it makes is filed with it.
  Difficulty get_difficulty() const { return difficulty_; }
  void set_difficulty(Difficulty difficulty);
  // Grows the maximum by 2 up to 20; at 20 it heals to the maximum instead.
  void add_guts();
  void add_jack_o_lantern(int count = 1) { _jackOLanternCount += count; }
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
  // than changing the weapon's attack time yourself, or a weapon switch during the slowdown would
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

  // ---- position and posture ----

  double get_x() const { return xPos; }
  double get_y() const { return yPos; }
  bool is_jumping() const { return isJumping; }
  bool is_ducking() const { return isDucking; }
  bool is_running() const { return isRunning; }
  bool is_facing_right() const { return facingRight; }
  // Places the player without a step: a start, a respawn, a save's position.
  void place_at(double x, double y) {
    xPos = x;
    yPos = y;
  }
  void move_to(double x) { xPos = x; }
  // A push the player does not walk: a web, a locked end, the wave line.
  void move_by(double distance) { xPos += distance; }
  // The controls set it every frame from the run key and the run lock.
  void set_running(bool running) { isRunning = running; }
  // A level built afresh: the player stands at its start, neither ducking nor invincible nor
  // slowed by a web, without a sound.
  void reset_for_level(double x, double y);

  // ---- protection ----

  bool is_invincible() const { return isInvincible; }
  bool in_god_mode() const { return godMode; }
  void set_god_mode(bool on) { godMode = on; }
  // Practice: no loss takes the last point of health; one that would says so instead.
  bool in_practice() const { return practice; }
  void set_practice(bool on) { practice = on; }
  // Whether a life was lost since the last `update`.
  bool died_this_frame() const { return diedThisFrame; }

  // ---- what the player collects ----

  void add_coins(int amount = 1) { _coins += amount; }
  void set_coins(int count) { _coins = count; }
  void set_save_bone_dust(int amount) { _saveBoneDust = amount; }
  void set_jack_o_lanterns(int count) { _jackOLanternCount = count; }
  int get_shin_bones() const { return shinBoneCount; }
  void add_shin_bone(int count = 1) { shinBoneCount += count; }
  const std::vector<std::string>& get_inventory() const { return inventory; }
  // Everything taken, in order: what crafting and item ammunition count.
  const std::vector<std::string>& get_collected_items() const { return collectedItems; }
  // Taken without going into the inventory: a level's collectible, guts.
  void collect_item(const std::string& item) { collectedItems.push_back(item); }
  // Room for `count` more taken items, so that taking one in play asks for no memory.
  void make_room_for_items(size_t count) { collectedItems.reserve(collectedItems.size() + count); }

  // ---- weapons held ----

  const std::deque<Weapon>& get_weapons() const { return weapons; }
  // The wielded weapon, or null; the level registers its hits on it.
  Weapon* get_current_weapon() { return currentWeapon; }
  const Weapon* get_current_weapon() const { return currentWeapon; }
  bool is_projectile_attack() const { return isProjectileAttack; }
  // A level's weapon made by crafting (or given at the level's start): kept like `add_weapon`,
  // and remembered by its original name so that it is never made twice.
  Weapon& add_crafted_weapon(Weapon weapon);
  // A level's "weapon_sound_overrides", checked: laid on the weapons held now, and kept for those
  // gained later (`set_weapon_overrides`).
  void apply_weapon_overrides(const nlohmann::json& overrides);
  const std::map<std::string, nlohmann::json>& get_weapon_overrides() const { return weaponOverrides; }
  // The level's custom weapon records (set by `set_custom_weapons`), and the names made so far.
  const std::optional<std::vector<nlohmann::json>>& get_custom_weapons() const { return customWeapons; }
  const std::optional<std::set<std::string>>& get_crafted_custom_weapons() const { return craftedCustomWeapons; }
  // The attack time a running web slowdown added to `weapon`, or 0: a save leaves it out.
  int get_web_duration_added(const Weapon& weapon) const {
    return webPenalty && webPenalty->slowedWeapon == &weapon ? webPenalty->durationAdded : 0;
  }
  std::optional<uint32_t> get_web_penalty_end() const { return webPenaltyEndTime; }

  // ---- sounds, statistics, score ----

  // A new sound map in force (another pack): `sounds` must outlive the player.
  void set_sounds(const brannock::SoundBank& bank) { sounds = &bank; }
  const std::optional<std::string>& get_footstep_sound() const { return footstepSound; }
  brannock::Stage& stage() const { return *stage_; }
  StatTracker& get_stats() { return stats; }
  const StatTracker& get_stats() const { return stats; }
  brannock::Scoreboard& get_scoreboard() { return scoreboard; }
  const brannock::Scoreboard& get_scoreboard() const { return scoreboard; }

  // Lays a save's player state on the player in one go. The weapons are the save's (the one
  // named held, else the first); a running web slowdown keeps giving back its speed, but has no
  // weapon to give attack time back to. The score is the save's, the high-score table stays the
  // one of config.ini: a save's copy of it is older than the file.
  void restore(SavedPlayer saved);

 private:
  // Where `take_damage` and `lose_all_health` meet the rules above.
  void set_health(int value);
  void lose_a_life();
  void update_invincibility(uint32_t currentTime);
  bool holds(const Weapon* weapon) const;
  double step_factor() const;
  void play_footstep(uint32_t now);

  // Tests put a player straight into a state play reaches only slowly (tests/support/player_state.hpp).
  friend struct PlayerTestAccess;

  const brannock::SoundBank* sounds;  // the sound map in force; owned by the application
  brannock::Stage* stage_;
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
  Difficulty difficulty_ = Difficulty::normal;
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
  // slowdown) point at one of them. `restore` replaces the whole list and points `currentWeapon`
  // into the new one.
  std::deque<Weapon> weapons;
  Weapon* currentWeapon = nullptr;
  bool isProjectileAttack = false;
  bool isInvincible = false;
  uint32_t invincibilityStartTime = 0;
  int invincibilityDuration = 10000;
  bool diedThisFrame = false;
  bool godMode = false;
  bool practice = false;
  std::map<std::string, nlohmann::json> weaponOverrides;
  brannock::Scoreboard scoreboard;  // this game's running score and the high-score table

  std::optional<std::string> footstepSound;
  std::optional<uint32_t> webPenaltyEndTime;
  std::optional<int> _last_countdown;
  std::optional<std::vector<nlohmann::json>> customWeapons;
  std::optional<std::set<std::string>> craftedCustomWeapons;

  // What a running web slowdown took away, so that its end gives back exactly that.
  struct WebPenalty {
    double speedTaken = 0.0;
    Weapon* slowedWeapon = nullptr;
    int durationAdded = 0;
  };
  std::optional<WebPenalty> webPenalty;
};

}  // namespace mirk
