#include "src/enemy.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "libbrannock/clock.hpp"
#include "libbrannock/config_service.hpp"
#include "libbrannock/positional.hpp"
#include "libbrannock/random.hpp"
#include "libbrannock/speech.hpp"
#include "src/level.hpp"
#include "src/monster_presets.hpp"

namespace mirk {

bool reach_cue_wanted() {
  const std::optional<std::string> value =
      brannock::ConfigService::get_instance().localConfig.get(reachCueSection, reachCueKey);
  if (!value) return true;
  std::string word;
  for (char c : *value) {
    if (!std::isspace(static_cast<unsigned char>(c))) word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return word != "off";  // anything the game cannot read keeps the cue
}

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
  // A value that is not above 0 would leave the enemy dead from the start, flip its shield
  // every frame or call up a monster every frame: the record's mistake takes the default.
  static const EnemyOptions defaults;  // built once: it holds a record and text
  auto keep_positive = [&](double& value, double fallback, const char* what) {
    if (value > 0) return;
    std::cout << "Enemy " << enemyType << " at " << xRange.from << ": " << what << " " << value
              << " is not above 0; using " << fallback << std::endl;
    value = fallback;
  };
  keep_positive(health, defaultHealth, "health");
  keep_positive(spawnCooldown, defaults.spawnCooldown, "spawn cooldown");
  keep_positive(vulnerabilityDuration, defaults.vulnerabilityDuration, "vulnerability duration");
  keep_positive(invulnerabilityDuration, defaults.invulnerabilityDuration, "invulnerability duration");
  if (attackPattern.is_object()) {
    auto threshold = attackPattern.find("turn_threshold");
    if (threshold != attackPattern.end() && threshold->is_number()) turnThreshold = threshold->get<double>();
  }
  isVulnerable = !hasVulnerabilitySystem;
  if (hasVulnerabilitySystem) {
    vulnerabilityTimer = brannock::get_ticks();
    channel = brannock::obj_play(*sounds, enemyType, level->player.get_x(), xPos);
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

  alwaysChases = enemyType == "zombie";
  if (attackPattern.is_object()) {
    auto type = attackPattern.find("type");
    huntsByPattern = type != attackPattern.end() && *type == "hunter";
  }
  shieldedLoopClip = sounds->get(enemyType);
  vulnerableLoopClip = sounds->get(enemyType + "_is_vulnerable");
  attackClip = sounds->get(enemyType + "_attack");
  spawnClip = sounds->get(enemyType + "_spawn_" + spawnType);
  playerDamageClip = sounds->get("player_takes_damage");
  if (reach_cue_wanted()) reachCueClip = sounds->get(reachCueSound);
  spawnMessage = spawnType + " spawned";
  make_what_death_leaves();
}

void Enemy::make_what_death_leaves() {
  deathCry_ = std::make_unique<DeathSound>(xPos, yPos, enemyType, sounds);
  if (enemyType != "witch") return;
  auto make_drop = [&](const char* item) {
    auto drop = std::make_unique<PowerUp>(xPos, yPos, item, sounds, 1, level->leftBoundary, level->rightBoundary);
    if (sounds) drop->collect_clip(*sounds);  // taking it must not ask the bank either
    return drop;
  };
  broomDrop_ = make_drop("witch_broom");
  cauldronDrop_ = make_drop("cauldron");
}

// The item made for this drop; made now only if a witch somehow drops a second time.
std::unique_ptr<PowerUp> Enemy::take_witch_drop(bool playerHasBroom) {
  std::unique_ptr<PowerUp>& kept = playerHasBroom ? cauldronDrop_ : broomDrop_;
  if (kept) return std::move(kept);
  return std::make_unique<PowerUp>(xPos, yPos, playerHasBroom ? "cauldron" : "witch_broom", sounds, 1,
                                   level->leftBoundary, level->rightBoundary);
}

void Enemy::update(uint32_t currentTime, Player& player) {
  if (!isActive || health <= 0) return;
  const double px = player.get_x();

  if (hasVulnerabilitySystem) run_vulnerability_cycle(currentTime, px);

  if (!hunting && patrolStart <= px && px <= patrolEnd) hunting = true;
  if (alwaysChases || (huntsByPattern && hunting)) {
    chase(px);
  } else {
    patrol_movement();
  }

  tick_on_entering_reach(player);
  if (can_attack(currentTime, player)) attack(currentTime, player);
  if (canSpawn) call_up(currentTime, player);
}

void Enemy::run_vulnerability_cycle(uint32_t currentTime, double playerX) {
  if (channel) {
    channel = brannock::obj_update(channel, playerX, xPos);  // out of hearing it stops, and restarts later
  } else {
    start_phase_sound(playerX);
  }
  const double phaseLength = isVulnerable ? vulnerabilityDuration : invulnerabilityDuration;
  if (ticks_since(currentTime, vulnerabilityTimer) < phaseLength) return;
  isVulnerable = !isVulnerable;
  vulnerabilityTimer = currentTime;
  stop_sound();
  start_phase_sound(playerX);
}

// The shielded enemy sounds as itself, the open one by its own clip; a missing clip leaves it
// silent without asking the bank again every frame.
void Enemy::start_phase_sound(double playerX) {
  const brannock::ClipPtr& clip = isVulnerable ? vulnerableLoopClip : shieldedLoopClip;
  if (!clip || !within_hearing(playerX, xPos)) return;
  channel = brannock::obj_play(clip, playerX, xPos);
}

void Enemy::chase(double playerX) {
  // Close by, the enemy keeps going and walks past; it turns only once the player is far enough.
  const double gap = playerX - xPos;
  if (std::fabs(gap) >= turnThreshold) movingRight = gap > 0;
  xPos += movingRight ? movementSpeed : -movementSpeed;
  if (xPos < level->leftBoundary) {
    xPos = level->leftBoundary;
    movingRight = true;
  } else if (xPos > level->rightBoundary) {
    xPos = level->rightBoundary;
    movingRight = false;
  }
}

void Enemy::patrol_movement() {
  // Not clamped: the enemy may pass an end by less than a step. A one-point range is walked
  // to and fro around its point.
  if (movingRight) {
    xPos += movementSpeed;
    if (xPos >= patrolEnd) movingRight = false;
  } else {
    xPos -= movementSpeed;
    if (xPos <= patrolStart) movingRight = true;
  }
}

bool Enemy::in_bite_reach(const Player& player) const {
  if (std::fabs(player.get_x() - xPos) > attackRange + 0.5) return false;
  return player.get_x() > xPos ? movingRight : !movingRight;
}

bool Enemy::can_attack(uint32_t currentTime, const Player& player) const {
  if (ticks_since(currentTime, lastAttackTime) < attackCooldown) return false;
  if (player.is_jumping()) return false;  // jumping is the way to avoid a bite; ducking is not
  return in_bite_reach(player);
}

// The reach the bite is heard at is hard to judge by loudness alone: once per entry, a tick from
// the monster's side, the far ear hearing it at half.
void Enemy::tick_on_entering_reach(const Player& player) {
  const bool inReach = in_bite_reach(player);
  if (inReach && !wasInReach && reachCueClip) {
    brannock::play_clip(reachCueClip, {.playerPos = player.get_x(),
                                       .objPos = xPos,
                                       .centerDistance = 0.0,
                                       .priority = brannock::SoundPriority::important});
  }
  wasInReach = inReach;
}

void Enemy::attack(uint32_t currentTime, Player& player) {
  if (player.is_invincible()) return;  // and the cooldown does not restart: it bites once that ends
  lastAttackTime = currentTime;
  if (attackClip) brannock::play_sound(attackClip, brannock::importantSound);
  player.take_damage(std::max(0, damage));
  if (playerDamageClip) brannock::play_sound(playerDamageClip, brannock::importantSound);
}

void Enemy::call_up(uint32_t currentTime, const Player& player) {
  if (ticks_since(currentTime, lastSpawnTime) < spawnCooldown) return;
  if (std::fabs(player.get_x() - xPos) > brannock::hearingRange) return;
  if (brannock::randint(1, 100) > spawnChance) return;

  const int side = brannock::randint(0, 1) == 0 ? -1 : 1;
  const double x = std::clamp(player.get_x() + side * spawnDistance, level->leftBoundary, level->rightBoundary);
  // Called up during the enemy pass, it is updated later in that same pass.
  level->add_enemy(XRange{x, x}, yPos, spawnType, monster_options(MonsterPreset::CalledUp, level->is_survival()));
  lastSpawnTime = currentTime;
  if (spawnClip) brannock::play_sound(spawnClip);
  brannock::speak(spawnMessage);
}

void Enemy::take_damage(double amount) {
  if (!isActive) return;  // the dead score once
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
  level->add_points(static_cast<long long>(std::clamp(points, 1000.0, 1e12)));

  if (!deathCry_) deathCry_ = std::make_unique<DeathSound>(xPos, yPos, enemyType, sounds);  // a second death
  deathCry_->cry_at(xPos, yPos);
  level->add_object(std::move(deathCry_));

  if (enemyType == "witch") {
    const Player& player = level->player;
    bool hasBroom = std::any_of(player.get_weapons().begin(), player.get_weapons().end(),
                                [](const Weapon& w) { return w.originalName == "witch_broom"; });
    const int dir = brannock::randint(0, 1) == 0 ? -1 : 1;
    const int distance = static_cast<int>(brannock::randint(1, 2));
    std::unique_ptr<PowerUp> drop = take_witch_drop(hasBroom);
    drop->set_off(xPos + dir * distance, yPos, dir);
    level->drop_item(std::move(drop));
  }
  level->player.get_stats().update_stat("Enemies killed");
}

}  // namespace mirk
