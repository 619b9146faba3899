// Every monster of a level: walks or hunts, bites, may call up others, may be shielded.
//
// This first version builds the enemy completely (fields, type specials) and handles hits,
// death, points, the death sound and the witch's drop. Its per-frame behaviour (`update`,
// `patrol_movement`, `can_attack`, `attack`) is still a placeholder that stands still and never
// bites.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "src/object.hpp"

namespace mirk {

class Level;
class Player;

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
  std::optional<double> turnRate;         // handed over by the spawn paths
};

class Enemy : public Object {
 public:
  static constexpr ObjectKind objectKind = ObjectKind::Enemy;

  Enemy(XRange xRange, double y, std::string enemyType, SharedBank sounds, Level& level,
        const EnemyOptions& options = {});

  void update(uint32_t currentTime, Player& player);
  void patrol_movement();
  bool can_attack(uint32_t currentTime, const Player& player) const;
  void attack(uint32_t currentTime, Player& player);
  void take_damage(double amount);
  void die();

  std::string enemyType;
  Level* level;  // the owning level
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
};

}  // namespace mirk
