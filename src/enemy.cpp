#include "src/enemy.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "libbrannock/positional.hpp"
#include "libbrannock/services.hpp"
#include "src/level.hpp"

namespace mirk {

Enemy::Enemy(XRange xRange, double y, std::string type, SharedBank bank, Level& owner, const EnemyOptions& o)
    : Object(ObjectKind::Enemy, xRange, y, type, false, false, true, 0),
      enemyType(std::move(type)),
      level(&owner),
      sounds(std::move(bank)),
      health(o.health),
      damage(o.damage),
      attackRange(o.attackRange),
      movementRange(o.movementRange),
      attackPattern(o.attackPattern),
      canSpawn(o.canSpawn),
      spawnCooldown(o.spawnCooldown),
      spawnChance(o.spawnChance),
      spawnType(o.spawnType),
      spawnDistance(o.spawnDistance),
      hasVulnerabilitySystem(o.hasVulnerability),
      vulnerabilityDuration(o.vulnerabilityDuration),
      invulnerabilityDuration(o.invulnerabilityDuration),
      speedMultiplier(o.speedMultiplier),
      turnRate(o.turnRate),
      patrolStart(xRange.from),
      patrolEnd(xRange.to) {
  xPos = xRange.from;  // an enemy walks from the left end of its range
  if (attackPattern.is_object()) {
    auto threshold = attackPattern.find("turn_threshold");
    if (threshold != attackPattern.end() && threshold->is_number()) turnThreshold = threshold->get<double>();
  }
  isVulnerable = !hasVulnerabilitySystem;
  if (hasVulnerabilitySystem) {
    vulnerabilityTimer = brannock::get_ticks();
    channel = brannock::obj_play(*sounds, enemyType, level->player.xPos, xPos);
  }

  if (enemyType == "zombie") {
    movementSpeed *= 0.6;
    damage = level->player.get_max_health();
    health = 1;
    attackCooldown = 1500;
  } else if (enemyType == "spider") {
    movementSpeed *= speedMultiplier;
    attackPattern = {{"type", "hunter"}};
    turnThreshold = 3;
  }
}

// Placeholder until enemies walk, hunt, bite and call up others: the enemy stands still.
void Enemy::update(uint32_t /*currentTime*/, Player& /*player*/) {}

void Enemy::patrol_movement() {}

bool Enemy::can_attack(uint32_t /*currentTime*/, const Player& /*player*/) const { return false; }

void Enemy::attack(uint32_t /*currentTime*/, Player& /*player*/) {}

void Enemy::take_damage(double amount) {
  if (hasVulnerabilitySystem && !isVulnerable) return;
  health -= amount;
  if (health <= 0) die();
}

void Enemy::die() {
  isActive = false;
  stop_sound();

  // The whole part of the speed's share; the tiny bias keeps 0.03 * 1000 from reading as 29.
  const double speedPoints = std::floor(movementSpeed * 1000.0 + 1e-9);
  const double points = health * 500 + damage * 750.0 + attackRange * 250 + speedPoints;
  level->levelScore += static_cast<long long>(std::clamp(points, 1000.0, 1e12));

  level->objects.push_back(std::make_unique<DeathSound>(xPos, yPos, enemyType, sounds));

  if (enemyType == "witch") {
    const Player& player = level->player;
    bool hasBroom = std::any_of(player.weapons.begin(), player.weapons.end(),
                                [](const Weapon& w) { return w.originalName == "witch_broom"; });
    const int dir = brannock::randint(0, 1) == 0 ? -1 : 1;
    const int distance = static_cast<int>(brannock::randint(1, 2));
    level->bouncingItems.push_back(std::make_unique<PowerUp>(xPos + dir * distance, yPos,
                                                             hasBroom ? "cauldron" : "witch_broom", sounds, dir,
                                                             level->leftBoundary, level->rightBoundary));
  }
  level->player.stats.update_stat("Enemies killed");
}

}  // namespace mirk
