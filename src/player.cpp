#include "src/player.hpp"

#include <algorithm>
#include <iterator>

#include "libbrannock/clock.hpp"
#include "libbrannock/positional.hpp"
#include "libbrannock/framework_stage.hpp"

namespace mirk {

Player::Player(double xPos, double yPos, const brannock::SoundBank& sounds, brannock::Stage& stage)
    : sounds(&sounds), stage_(&stage), xPos(xPos), yPos(yPos) {
  add_weapon(Weapon::create_rusty_shovel());
  stage.set_listener_facing(1);  // a player starts facing right
}

Player::Player(double xPos, double yPos, const brannock::SoundBank& sounds)
    : Player(xPos, yPos, sounds, brannock::framework_stage()) {}

// ---- per frame ------------------------------------------------------------------------

void Player::update(uint32_t currentTime) {
  diedThisFrame = false;
  if (webPenaltyEndTime && currentTime >= *webPenaltyEndTime) end_web_penalty();
  if (isInvincible) update_invincibility(currentTime);
}

void Player::update_invincibility(uint32_t currentTime) {
  double remaining =
      (static_cast<double>(invincibilityStartTime) + invincibilityDuration - static_cast<double>(currentTime)) / 1000.0;
  if (!_last_countdown) _last_countdown = 4;
  int second = static_cast<int>(remaining);
  // One warning as the time left drops below 4, 3 and 2 seconds; a late frame that skips a
  // second sounds only the lower one.
  if (second < *_last_countdown && second > 0 && second <= 3) {
    static const std::string warningSound = "end_of_invincibility_warning";  // made once: no memory asked in play
    stage().play_sound(*sounds, warningSound, brannock::importantSound);
    _last_countdown = second;
  }
  if (ticks_since(currentTime, invincibilityStartTime) >= invincibilityDuration) {
    isInvincible = false;
    static const std::string woreOff = "Invincibility wore off!";
    stage().speak(woreOff);
    _last_countdown.reset();
  }
}

// ---- movement -------------------------------------------------------------------------

void Player::reset_for_level(double x, double y) {
  isDucking = false;
  place_at(x, y);
  isInvincible = false;
  _last_countdown.reset();
  invincibilityStartTime = 0;
  end_web_penalty();  // gives back exactly what the web took
}

bool Player::duck() {
  if (isDucking || isJumping) return false;
  isDucking = true;
  stage().play_sound(*sounds, "duck", brannock::importantSound);
  return true;
}

void Player::stand() {
  if (!isDucking) return;
  isDucking = false;
  stage().play_sound(*sounds, "stand", brannock::importantSound);
}

// The weapon's speed bonus, and the run factor while running or in the air.
double Player::step_factor() const {
  double factor = currentWeapon ? currentWeapon->speedBonus : 1.0;
  if (isRunning || isJumping) factor *= runMultiplier;
  return factor;
}

double Player::get_current_speed() const { return moveSpeed * step_factor(); }

double Player::get_top_speed() const {
  const double bonus = currentWeapon ? currentWeapon->speedBonus : 1.0;
  return moveSpeed * bonus * runMultiplier;
}

int Player::get_current_jump_duration() const {
  double bonus = currentWeapon ? currentWeapon->jumpDurationBonus : 1.0;
  return static_cast<int>(jumpDuration * bonus);
}

int Player::jump_time_left(uint32_t now) const {
  if (!isJumping) return 0;
  return static_cast<int>(std::max<int64_t>(0, get_current_jump_duration() - ticks_since(now, jumpStartTime)));
}

double Player::get_step_distance() const { return baseStepDistance / step_factor(); }

double Player::get_step_interval() const { return baseStepInterval / step_factor(); }

bool Player::should_play_footstep(uint32_t currentTime) const {
  return distanceSinceLastStep >= get_step_distance() &&
         static_cast<double>(ticks_since(currentTime, lastStepTime)) >= get_step_interval();
}

// ---- jumping, landing and footsteps ---------------------------------------------------

void Player::walk(int direction, uint32_t now) {
  const double speed = get_current_speed();
  xPos += direction < 0 ? -speed : speed;
  facingRight = direction > 0;
  stage().set_listener_facing(direction);
  if (isJumping) return;  // steps in the air are silent, and do not count
  distanceSinceLastStep += speed;
  if (should_play_footstep(now)) play_footstep(now);
}

bool Player::jump(uint32_t now) {
  if (isJumping || isDucking) return false;
  isJumping = true;
  jumpStartTime = now;
  stage().play_sound(*sounds, "jump", brannock::importantSound);
  return true;
}

bool Player::land_by_broom(uint32_t now) {
  if (!isJumping || !currentWeapon || currentWeapon->originalName != "witch_broom") return false;
  land(now);
  return true;
}

bool Player::land_when_due(uint32_t now) {
  if (!isJumping || ticks_since(now, jumpStartTime) < get_current_jump_duration()) return false;
  land(now);
  return true;
}

void Player::land(uint32_t now) {
  isJumping = false;
  play_footstep(now);
}

void Player::play_footstep(uint32_t now) {
  if (footstepSound) stage().play_sound(*sounds, *footstepSound, brannock::importantSound);
  distanceSinceLastStep = 0;
  lastStepTime = now;
}

// ---- health, lives, items -------------------------------------------------------------

void Player::set_health(int value) {
  int old = _health;
  if (value < old && (isInvincible || godMode)) return;
  if (practice && value <= 0 && old > 0) {
    _health = 1;
    stage().speak("That would have killed you");
    return;
  }
  _health = std::max(0, value);
  if (_health == 0 && old > 0) lose_a_life();
}

void Player::lose_a_life() {
  --_lives;
  diedThisFrame = true;
  stage().stop_all_sounds();
  stage().stop_ambience();
  stage().cut_scene(*sounds, "lose_a_life");
}

void Player::set_difficulty(Difficulty difficulty) {
  difficulty_ = difficulty;
  // Only a score made off the usual rules says so in the table.
  scoreboard.entryTag = difficulty == Difficulty::normal ? std::string() : difficulty_name(difficulty);
}

void Player::add_guts() {
  if (_maxHealth < 20) {
    _maxHealth += 2;
  } else {
    _health = _maxHealth;
  }
}

std::optional<ThrowRecord> Player::throw_projectile() {
  if (_jackOLanternCount <= 0) return std::nullopt;
  --_jackOLanternCount;
  return ThrowRecord{"jack_o_lantern", xPos, facingRight ? 1 : -1};
}

bool Player::spend_save_bone_dust(int amount) {
  if (_saveBoneDust < amount) return false;
  _saveBoneDust -= amount;
  return true;
}

void Player::start_invincibility() {
  isInvincible = true;
  invincibilityStartTime = brannock::get_ticks();
  _last_countdown.reset();
}

void Player::add_item(const std::string& item) {
  inventory.push_back(item);
  collectedItems.push_back(item);
}

// ---- spider-web slowdown --------------------------------------------------------------

void Player::apply_web_penalty(uint32_t currentTime, uint32_t durationMs) {
  bool running = webPenaltyEndTime.has_value();
  webPenaltyEndTime = currentTime + durationMs;
  // Overlapping webs do not compound: the player is already as slow as a web makes them.
  if (running) return;
  WebPenalty penalty;
  penalty.speedTaken = moveSpeed / 2;
  moveSpeed -= penalty.speedTaken;
  if (currentWeapon) {
    penalty.slowedWeapon = currentWeapon;
    penalty.durationAdded = currentWeapon->attackDuration;
    currentWeapon->attackDuration += penalty.durationAdded;
  }
  webPenalty = penalty;
}

void Player::end_web_penalty() {
  if (!webPenaltyEndTime) return;
  if (webPenalty) {
    moveSpeed += webPenalty->speedTaken;
    // The weapon list may have been rebuilt since (a restored save); then there is nothing to undo.
    if (holds(webPenalty->slowedWeapon)) webPenalty->slowedWeapon->attackDuration -= webPenalty->durationAdded;
  } else {
    // An end time set by hand, without a web: the speed is taken to have been halved.
    moveSpeed *= 2;
  }
  webPenaltyEndTime.reset();
  webPenalty.reset();
}

// ---- weapons --------------------------------------------------------------------------

bool Player::holds(const Weapon* weapon) const {
  if (!weapon) return false;
  return std::any_of(weapons.begin(), weapons.end(), [weapon](const Weapon& held) { return &held == weapon; });
}

Weapon& Player::add_weapon(Weapon weapon) {
  auto entry = weaponOverrides.find(weapon.originalName);
  if (entry != weaponOverrides.end()) weapon.apply_override(entry->second);
  weapons.push_back(std::move(weapon));
  if (weapons.size() == 1) currentWeapon = &weapons.back();
  return weapons.back();
}

Weapon& Player::add_crafted_weapon(Weapon weapon) {
  Weapon& added = add_weapon(std::move(weapon));
  if (!craftedCustomWeapons) craftedCustomWeapons.emplace();
  craftedCustomWeapons->insert(added.originalName);
  return added;
}

void Player::equip_weapon(const Weapon& weapon) {
  for (Weapon& held : weapons) {
    if (&held == &weapon) currentWeapon = &held;
  }
}

bool Player::switch_to_weapon(int weaponIndex) {
  static const char* const builtIns[] = {"rusty_shovel", "witch_broom", "nunchucks"};
  Weapon* found = nullptr;
  if (weaponIndex >= 1 && weaponIndex <= 3) {
    for (Weapon& held : weapons) {
      if (held.originalName == builtIns[weaponIndex - 1]) {
        found = &held;
        break;
      }
    }
  } else if (weaponIndex >= 4 && weaponIndex <= 10) {
    for (Weapon& held : weapons) {
      if (held.keyBinding == weaponIndex) {
        found = &held;
        break;
      }
    }
  } else {
    return false;
  }
  if (!found) {
    stage().speak("Nothing here");
    return false;
  }
  currentWeapon = found;
  // The built-in keys speak the (possibly renamed) name; a level's weapons their display name.
  stage().speak(weaponIndex <= 3 ? underscores_to_spaces(found->name) : found->spoken_name());
  return true;
}

void Player::set_weapon_overrides(const nlohmann::json& overrides) {
  weaponOverrides.clear();
  if (!overrides.is_object()) return;
  for (const auto& [weaponName, entry] : overrides.items()) weaponOverrides[weaponName] = entry;
}

void Player::apply_weapon_overrides(const nlohmann::json& overrides) {
  for (Weapon& weapon : weapons) {
    auto entry = overrides.find(weapon.originalName);
    if (entry != overrides.end()) weapon.apply_override(*entry);
  }
  set_weapon_overrides(overrides);
}

void Player::set_custom_weapons(const nlohmann::json& records) {
  customWeapons.emplace();
  if (records.is_array()) customWeapons->assign(records.begin(), records.end());
  if (!craftedCustomWeapons) craftedCustomWeapons.emplace();
}

// ---- ammunition -----------------------------------------------------------------------

int Player::get_ammo_count(const std::string& ammoType) const {
  if (ammoType == "shin_bone") return shinBoneCount;
  if (ammoType == "bone_dust") return _coins;
  if (ammoType == "jack_o_lantern") return _jackOLanternCount;
  return static_cast<int>(std::count(collectedItems.begin(), collectedItems.end(), ammoType));
}

bool Player::has_ammo(const std::string& ammoType, int cost) const { return get_ammo_count(ammoType) >= cost; }

void Player::consume_ammo(const std::string& ammoType, int cost) {
  auto takeFrom = [cost](int& counter) { counter = std::max(0, counter - cost); };
  if (ammoType == "shin_bone") return takeFrom(shinBoneCount);
  if (ammoType == "bone_dust") return takeFrom(_coins);
  if (ammoType == "jack_o_lantern") return takeFrom(_jackOLanternCount);
  // Item ammunition: the earliest entries go first, the order of the rest is kept.
  int toRemove = cost;
  auto kept = collectedItems.begin();
  for (auto it = collectedItems.begin(); it != collectedItems.end(); ++it) {
    if (toRemove > 0 && *it == ammoType) {
      --toRemove;
      continue;
    }
    if (kept != it) *kept = std::move(*it);
    ++kept;
  }
  collectedItems.erase(kept, collectedItems.end());
}

std::string Player::get_ammo_display_name(const std::string& ammoType) const {
  // A themed pack that renames its weapons (a winter pack's candy canes) names the ammunition
  // in the same theme, when its overrides mention the themed name anywhere.
  if (!weaponOverrides.empty() && (ammoType == "shin_bone" || ammoType == "guts")) {
    const std::string themed = ammoType == "shin_bone" ? "candy_cane" : "reindeer_guts";
    for (const auto& [weaponName, entry] : weaponOverrides) {
      std::string text = weaponName + entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      if (text.find(themed) != std::string::npos) return underscores_to_spaces(themed);
    }
  }
  return underscores_to_spaces(ammoType);
}

// ---- attacks --------------------------------------------------------------------------

bool Player::start_attack(uint32_t currentTime) {
  if (!currentWeapon) return false;
  Weapon& weapon = *currentWeapon;
  if (!weapon.is_projectile()) {
    if (!weapon.start_attack(currentTime)) return false;
    isProjectileAttack = false;
    return true;
  }
  // A projectile weapon whose record names no ammunition cannot count any: it fires only when it
  // costs nothing.
  bool armed = weapon.ammoType ? has_ammo(*weapon.ammoType, weapon.ammoCost) : weapon.ammoCost <= 0;
  if (!armed) {
    // Checked before the cooldown, so every try without ammunition says so.
    stage().speak("Not enough " + (weapon.ammoType ? get_ammo_display_name(*weapon.ammoType) : "ammunition"));
    return false;
  }
  if (!weapon.start_attack(currentTime)) return false;
  if (weapon.ammoType) consume_ammo(*weapon.ammoType, weapon.ammoCost);
  isProjectileAttack = true;
  return true;
}

std::optional<std::pair<double, double>> Player::get_attack_range(uint32_t currentTime) const {
  if (!currentWeapon || !currentWeapon->is_attack_active(currentTime)) return std::nullopt;
  return currentWeapon->get_attack_range(xPos, facingRight);
}

// ---- a save laid on ----------------------------------------------------------------------

void Player::restore(SavedPlayer saved) {
  brannock::Scoreboard board(saved.currentScore);  // reads the high-score table from config.ini
  place_at(saved.xPos, saved.yPos);
  _health = saved.health;
  _maxHealth = saved.maxHealth;
  _lives = saved.lives;
  _coins = saved.coins;
  _saveBoneDust = saved.saveBoneDust;
  _jackOLanternCount = saved.jackOLanternCount;
  shinBoneCount = saved.shinBoneCount;
  inventory = std::move(saved.inventory);
  collectedItems = std::move(saved.collectedItems);

  // A running web slowdown keeps giving back its speed, but the weapon it slowed is gone.
  if (webPenalty) {
    webPenalty->slowedWeapon = nullptr;
    webPenalty->durationAdded = 0;
  }
  weapons.assign(std::make_move_iterator(saved.weapons.begin()), std::make_move_iterator(saved.weapons.end()));
  // The weapon held before belongs to the old list; without a saved match the first one is held.
  currentWeapon = weapons.empty() ? nullptr : &weapons.front();
  if (saved.currentWeaponName && !saved.currentWeaponName->empty()) {
    for (Weapon& weapon : weapons) {
      if (weapon.name == *saved.currentWeaponName) {
        currentWeapon = &weapon;
        break;
      }
    }
  }
  craftedCustomWeapons = std::move(saved.craftedCustomWeapons);
  customWeapons = std::move(saved.customWeapons);
  stats = std::move(saved.stats);
  // The table of config.ini stays in force: a save's copy of it is older than the file.
  scoreboard = std::move(board);
  set_difficulty(saved.difficulty);
}

}  // namespace mirk
