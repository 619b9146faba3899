// Every monster of a level: walks or hunts, bites, may call up others, may be shielded.
//
// An enemy looks up its clips and reads its attack pattern once, when it is built: its frame
// does no lookup in the bank and builds no text. Set `attackPattern` before construction (in the
// options), not on a built enemy.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "src/die_monster_die.hpp"
#include "src/object.hpp"
#include "src/powerup.hpp"

namespace mirk {

class Level;
class Player;

// The bite warning: a cue from a monster's side when, facing the player, its next bite would
// land within biteWarningLeadMs at the pace the two are closing, and again that long before each
// later bite while the player stays in reach; never more than once for each bite. On unless
// config.ini says `[settings] reach_cue = off`; read when a monster is made, so a change holds
// from the next level on.
inline constexpr const char* reachCueSection = "settings";
inline constexpr const char* reachCueKey = "reach_cue";
inline constexpr const char* reachCueSound = "reach_cue";
inline constexpr uint32_t biteWarningLeadMs = 600;
// A warning again for a bite that has not come is held back once the bite is nearer than this.
inline constexpr uint32_t lateRewarningMs = 300;
bool reach_cue_wanted();

// What a monster's "attack_pattern" record says: whether it hunts, and the distance it turns at
// when one is given. A value of the wrong kind counts as absent.
struct AttackPattern {
  bool hunts = false;
  std::optional<double> turnThreshold;
};
AttackPattern read_attack_pattern(const nlohmann::json& pattern);
// The keys an "attack_pattern" is read for: any other key is read by nobody.
const std::vector<std::string_view>& attack_pattern_keys();

// Everything the level file (or a spawner) can set on an enemy. The defaults are the enemy's
// own; the level file has some defaults of its own and fills every field.
struct EnemyOptions {
  double health = 5;
  int damage = 1;
  double attackRange = 1;
  double movementRange = 5;  // kept, not used: the patrol range is always the x range
  nlohmann::json attackPattern = {{"type", "patrol"}};
  bool canSpawn = false;
  double spawnCooldown = 2000;  // ms
  double spawnChance = 25;      // percent
  std::string spawnType = "zombie";
  double spawnDistance = 5;
  bool hasVulnerability = false;
  bool isVulnerable = false;  // kept, not used: a cycle always starts shielded
  double vulnerabilityDuration = 2000;    // ms
  double invulnerabilityDuration = 5000;  // ms
  double speedMultiplier = 2.0;           // spiders only
  // Handed over by the spawn paths and kept, but not read: an enemy turns by the threshold of its
  // pattern (5, or 3 for spiders), however it came into the level.
  std::optional<double> turnRate;
};

class Enemy : public Object {
 public:
  static constexpr ObjectKind objectKind = ObjectKind::Enemy;

  static constexpr double defaultHealth = 5;

  // Health that is not above 0 would leave an enemy that neither moves nor bites until its first
  // hit; it takes the default instead.
  Enemy(XRange xRange, double y, std::string enemyType, SharedBank sounds, Level& level,
        const EnemyOptions& options = {});

  void update(uint32_t currentTime, Player& player);
  void patrol_movement();
  // Near enough to bite and facing the player; the cooldown and a jump decide whether it does.
  bool in_bite_reach(const Player& player) const;
  bool can_attack(uint32_t currentTime, const Player& player) const;
  // When the next bite could land, in ms from now, if the monster and the player keep their pace
  // (the player's from the level); infinity when they are not closing.
  double ms_until_bite(uint32_t currentTime, const Player& player) const;
  void attack(uint32_t currentTime, Player& player);
  void take_damage(double amount);
  void die();
  // A zombie's bite empties a full health bar: it takes the player's maximum health as the zombie
  // comes into the level, which guts may have raised since a zombie made ahead of time was built.
  void fit_bite_to(const Player& player);
  // "{enemyType}", the enemy's own loop, or the stand-in for a kind without one, looked up when
  // it was built (null when the bank has neither).
  const brannock::ClipPtr& loop_clip() const { return shieldedLoopClip; }
  // True while the monster walks its patrol rather than chasing the player.
  bool walks_patrol() const { return !(alwaysChases || (huntsByPattern && hunting)); }

  std::string enemyType;
  Level* level;  // the owning level: read freely, changed only through its ways in (level.hpp)
  SharedBank sounds;
  double health;
  int damage;
  double attackRange;
  double movementRange;
  nlohmann::json attackPattern;
  bool canSpawn;
  double spawnCooldown;
  double spawnChance;
  std::string spawnType;
  double spawnDistance;
  bool hasVulnerabilitySystem;
  double vulnerabilityDuration;
  double invulnerabilityDuration;
  double speedMultiplier;
  std::optional<double> turnRate;

  bool movingRight = true;
  double movementSpeed = 0.03;
  double patrolStart;
  double patrolEnd;
  bool hunting = false;
  uint32_t lastAttackTime = 0;
  uint32_t attackCooldown = 1000;
  uint32_t lastSpawnTime = 0;
  double turnThreshold = 5;
  bool isVulnerable = true;
  uint32_t vulnerabilityTimer = 0;

 private:
  void run_vulnerability_cycle(uint32_t currentTime, double playerX);
  void start_phase_sound(double playerX);
  void chase(double playerX);
  void call_up(uint32_t currentTime, const Player& player);
  void warn_of_next_bite(uint32_t currentTime, const Player& player);
  double frames_until_in_reach(const Player& player) const;
  double frames_until_facing(const Player& player) const;
  void make_what_death_leaves();
  std::unique_ptr<PowerUp> take_witch_drop(bool playerHasBroom);

  bool alwaysChases = false;   // zombies chase from the start, whatever their pattern
  bool huntsByPattern = false;  // a "hunter" pattern: chases once the player has entered its range
  brannock::ClipPtr shieldedLoopClip;    // "{enemyType}"
  brannock::ClipPtr vulnerableLoopClip;  // "{enemyType}_is_vulnerable"
  brannock::ClipPtr attackClip;  // null when the bank has none
  brannock::ClipPtr spawnClip;
  brannock::ClipPtr playerDamageClip;
  brannock::ClipPtr reachCueClip;  // null when the player turned the cue off or the bank has none
  std::optional<uint32_t> lastBiteWarning;
  bool bitSinceWarning = false;
  std::string spawnMessage;
  // What the enemy leaves when it dies, made with it so that a kill asks for no memory: its death
  // cry and, for a witch, both the items she may drop (which one depends on the player then).
  std::unique_ptr<DeathSound> deathCry_;
  std::unique_ptr<PowerUp> broomDrop_;
  std::unique_ptr<PowerUp> cauldronDrop_;
};

}  // namespace mirk
