#include "src/enemy.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iostream>
#include <limits>
#include <sstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "libbrannock/clock.hpp"
#include "libbrannock/config_service.hpp"
#include "libbrannock/json_record.hpp"
#include "libbrannock/positional.hpp"
#include "libbrannock/random.hpp"
#include "src/level.hpp"
#include "src/monster_presets.hpp"
#include "src/pack_sound_system.hpp"

namespace mirk {

namespace {
AttackPattern read_attack_pattern(const brannock::RecordReader& in) {
  AttackPattern read;
  const nlohmann::json* type = in.find("type");
  read.hunts = type && *type == "hunter";
  const nlohmann::json* threshold = in.find("turn_threshold");
  if (threshold && threshold->is_number()) read.turnThreshold = threshold->get<double>();
  return read;
}
}  // namespace

AttackPattern read_attack_pattern(const nlohmann::json& pattern) {
  return read_attack_pattern(brannock::quiet_reader(pattern));
}

const std::vector<std::string_view>& attack_pattern_keys() {
  static const std::vector<std::string> asked =
      brannock::keys_asked_by([](const brannock::RecordReader& in) { read_attack_pattern(in); });
  static const std::vector<std::string_view> keys(asked.begin(), asked.end());
  return keys;
}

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
  play_on(owner.stage);  // a monster made ahead of its coming (a web's) is on its level's stage too
  xPos = xRange.from;  // an enemy walks from the left end of its range
  // A value that is not above 0 would leave the enemy dead from the start, flip its shield
  // every frame or call up a monster every frame: the record's mistake takes the default.
  static const EnemyOptions defaults;  // built once: it holds a record and text
  auto keep_positive = [&](double& value, double fallback, const char* what, const char* key) {
    if (value > 0) return;
    std::ostringstream line;
    line << "Enemy " << enemyType << " at " << xRange.from << ": " << what << " " << value << " is not above 0; using "
         << fallback;
    level->problems()(key, line.str());
    value = fallback;
  };
  keep_positive(health, defaultHealth, "health", "health");
  keep_positive(spawnCooldown, defaults.spawnCooldown, "spawn cooldown", "spawn_cooldown");
  keep_positive(vulnerabilityDuration, defaults.vulnerabilityDuration, "vulnerability duration", "vulnerability_duration");
  keep_positive(invulnerabilityDuration, defaults.invulnerabilityDuration, "invulnerability duration",
                "invulnerability_duration");
  const AttackPattern pattern = read_attack_pattern(attackPattern);
  if (pattern.turnThreshold) turnThreshold = *pattern.turnThreshold;
  huntsByPattern = pattern.hunts;
  isVulnerable = !hasVulnerabilitySystem;
  shieldedLoopClip = monster_loop_clip(*sounds, enemyType);
  if (hasVulnerabilitySystem) {
    vulnerabilityTimer = brannock::get_ticks();
    channel = stage().obj_play(shieldedLoopClip, level->player.get_x(), xPos);
  }

  movementSpeed *= monster_pace(level->player.get_difficulty());
  if (enemyType == "zombie") {
    movementSpeed *= 0.6;
    fit_bite_to(level->player);
    health = 1;
    attackCooldown = 1500;
  } else if (enemyType == "spider") {
    movementSpeed *= speedMultiplier;
    attackPattern = {{"type", "hunter"}};
    turnThreshold = 3;
    huntsByPattern = true;
  }

  alwaysChases = enemyType == "zombie";
  vulnerableLoopClip = sounds->get(enemyType + "_is_vulnerable");
  // A kind without sounds of its own is never silent, shielded or open.
  if (!vulnerableLoopClip && !monster_kind_has_loop(*sounds, enemyType)) vulnerableLoopClip = shieldedLoopClip;
  attackClip = sounds->get(enemyType + "_attack");
  spawnClip = sounds->get(enemyType + "_spawn_" + spawnType);
  playerDamageClip = sounds->get("player_takes_damage");
  if (reach_cue_wanted()) reachCueClip = sounds->get(reachCueSound);
  spawnMessage = spawnType + " spawned";
  make_what_death_leaves();
}

void Enemy::fit_bite_to(const Player& player) {
  if (enemyType == "zombie") damage = player.get_max_health();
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

  if (can_attack(currentTime, player)) attack(currentTime, player);
  warn_of_next_bite(currentTime, player);  // after the bite: it warns of the next one
  if (canSpawn) call_up(currentTime, player);
}

void Enemy::run_vulnerability_cycle(uint32_t currentTime, double playerX) {
  if (channel) {
    channel = stage().obj_update(channel, playerX, xPos);  // out of hearing it stops, and restarts later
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
  channel = stage().obj_play(clip, playerX, xPos);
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

namespace {
constexpr double msPerFrame = 1000.0 / 60.0;
constexpr double never = std::numeric_limits<double>::infinity();
}  // namespace

double Enemy::ms_until_bite(uint32_t currentTime, const Player& player) const {
  const double cooldownLeft = std::max<int64_t>(0, attackCooldown - ticks_since(currentTime, lastAttackTime));
  const double airLeft = player.jump_time_left(currentTime);  // a jumping player is not bitten
  return std::max({cooldownLeft, airLeft, frames_until_in_reach(player) * msPerFrame});
}

namespace {
// Frames until a gap of `distance` is closed by a monster with `room` to walk before its patrol
// ends and a player coming on at `playerToward` (both per frame).
double frames_to_close(double distance, double room, double monsterSpeed, double playerToward) {
  const double closing = monsterSpeed + playerToward;
  if (closing <= 0) return never;
  const double together = distance / closing;
  if (monsterSpeed * together <= room) return together;
  if (playerToward <= 0) return never;
  const double monsterWalks = room / monsterSpeed;
  return monsterWalks + (distance - closing * monsterWalks) / playerToward;
}
}  // namespace

// Facing the player, the gap closes by the monster's step (a patrol only as far as its end) and
// the player's pace toward it; facing away, the monster first has to turn, and then comes on from
// where it turned.
double Enemy::frames_until_in_reach(const Player& player) const {
  if (in_bite_reach(player)) return 0;
  const double reach = attackRange + 0.5;
  const double gap = player.get_x() - xPos;
  const double side = gap > 0 ? 1.0 : -1.0;  // where the player is, as in_bite_reach sees it
  const double pace = level->player_pace();
  // A player walking away may stop at any step: only a pace toward the monster counts.
  const double playerToward = std::max(0.0, -side * pace);
  const bool facing = side > 0 ? movingRight : !movingRight;
  const bool patrols = walks_patrol();
  double turning = 0;
  double distance = std::fabs(gap);
  double from = xPos;  // where it comes on from
  if (!facing) {
    turning = frames_until_facing(player);
    if (!std::isfinite(turning)) return never;
    from = patrols ? (movingRight ? patrolEnd : patrolStart) : xPos;
    distance = patrols ? std::fabs(player.get_x() + pace * turning - from) : turnThreshold;
  }
  if (distance <= reach) return turning;
  const double room = !patrols ? never : std::max(0.0, side > 0 ? patrolEnd - from : from - patrolStart) + movementSpeed;
  return turning + frames_to_close(distance - reach, room, movementSpeed, playerToward);
}

// A patrol turns at the end it walks to; a chaser once the player is at its turning distance.
double Enemy::frames_until_facing(const Player& player) const {
  if (movementSpeed <= 0) return never;
  if (walks_patrol()) {
    const double end = movingRight ? patrolEnd : patrolStart;
    return std::max(1.0, std::fabs(end - xPos) / movementSpeed);
  }
  const double gap = std::fabs(player.get_x() - xPos);
  const double side = player.get_x() > xPos ? 1.0 : -1.0;
  const double opening = movementSpeed + side * level->player_pace();
  if (gap >= turnThreshold) return 1.0;
  if (opening <= 0) return never;
  return std::max(1.0, (turnThreshold - gap) / opening);
}

// Heard from the monster's side, the far ear at half, early enough to jump: once for each bite,
// and again only a whole cooldown later when the bite it warned of did not come - unless that
// bite is now so near that the cue would sound with it: the warning before still stands, and a
// cue with the bite would only say it had come.
void Enemy::warn_of_next_bite(uint32_t currentTime, const Player& player) {
  if (!reachCueClip) return;
  const bool rewarning = lastBiteWarning && !bitSinceWarning;
  const bool mayWarn = !rewarning || ticks_since(currentTime, *lastBiteWarning) >= attackCooldown;
  if (!mayWarn) return;
  const double untilBite = ms_until_bite(currentTime, player);
  if (untilBite > biteWarningLeadMs || (rewarning && untilBite < lateRewarningMs)) return;
  stage().play_clip(reachCueClip, {.playerPos = player.get_x(),
                                     .objPos = xPos,
                                     .centerDistance = 0.0,
                                     .priority = brannock::SoundPriority::important,
                                     .cue = true});
  lastBiteWarning = currentTime;
  bitSinceWarning = false;
}

void Enemy::attack(uint32_t currentTime, Player& player) {
  if (player.is_invincible()) return;  // and the cooldown does not restart: it bites once that ends
  lastAttackTime = currentTime;
  bitSinceWarning = true;
  if (attackClip) stage().play_sound(attackClip, brannock::importantSound);
  player.take_damage(std::max(0, damage));
  if (playerDamageClip) stage().play_sound(playerDamageClip, brannock::importantSound);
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
  // Heard from where the newcomer stands, so the player knows which way to turn to meet it.
  if (spawnClip) stage().play_clip(spawnClip, {.playerPos = player.get_x(), .objPos = x, .centerDistance = 0.0});
  stage().speak(spawnMessage);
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
