// The held keys, read once per frame: duck, run, walk, status reports, throw, weapon keys,
// attack, jump and the landings.
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/mirkhallow.hpp"
#include "libbrannock/clock.hpp"
#include "libbrannock/framework.hpp"

namespace mirk {

namespace {

namespace key = brannock::key;
using brannock::is_key_held;

// The broom lands the player at once; for this long the still-held Down does not duck.
constexpr uint32_t broomGraceMs = 250;

bool any_held(std::initializer_list<brannock::Key> keys) {
  return std::any_of(keys.begin(), keys.end(), [](brannock::Key k) { return is_key_held(k); });
}

// The ammunition as the weapon report names it.
std::string ammo_report_name(const std::string& ammoType) {
  if (ammoType == "bone_dust") return "bone dust";
  if (ammoType == "shin_bone") return "shin bones";
  if (ammoType == "jack_o_lantern") return "jack o'lanterns";
  if (ammoType == "guts") return "guts";
  if (ammoType == "hand_of_glory") return "hands of glory";
  return underscores_to_spaces(ammoType);
}

std::string distance_words(double distance) {
  if (distance <= 10) return "very close";
  if (distance <= 30) return "close";
  if (distance <= 60) return "far";
  if (distance <= 100) return "very far";
  return "extremely far";
}

}  // namespace

void Mirkhallow::handle_input() {
  if (!player || !currentLevel) return;
  Player& p = *player;
  uint32_t now = brannock::get_ticks();
  const bool downHeld = any_held({key::S, key::Down});

  // Duck, unless in the air or just landed by broom.
  const bool inBroomGrace = ticks_since(now, lastBroomLandingTime) < broomGraceMs;
  if (!p.isJumping && !inBroomGrace) {
    if (downHeld && !p.isDucking) {
      p.duck();
    } else if (!downHeld && p.isDucking) {
      p.stand();
    }
  }

  // With the run lock, running is the default and a run key walks.
  const bool runKeyHeld = any_held({key::Space, key::LShift, key::RShift});
  p.isRunning = runLock ? !runKeyHeld : runKeyHeld;

  // Left wins when both directions are held.
  if (any_held({key::A, key::Left})) {
    p.walk(-1, now);
  } else if (any_held({key::D, key::Right})) {
    p.walk(1, now);
  }

  // Status reports: the first held of C, E, H, I speaks, no more often than statusDelay.
  if (any_held({key::C, key::E, key::H, key::I}) && ticks_since(now, lastStatusTime) >= statusDelay) {
    lastStatusTime = now;
    for (char reportKey : {'c', 'e', 'h', 'i'}) {
      if (is_key_held(reportKey)) {
        speak_status_report(reportKey);
        break;
      }
    }
  }
  // These two repeat every frame; the speech layer's repeat rule spaces them.
  if (is_key_held(key::L)) brannock::speak(count_text(p.get_lives(), " lives"));
  if (is_key_held(key::J)) {
    static const std::string thirteen = "13 jack o'lanterns, this power courses through my soul.";
    const int count = p.get_jack_o_lanterns();
    brannock::speak(count == 13 ? thirteen : count_text(count, " jack o'lanterns"));
  }

  // The throw timer runs whether or not anything was thrown.
  if (any_held({key::F, key::Z, key::Slash}) && ticks_since(now, lastThrowTime) >= throwDelay) {
    currentLevel->throw_projectile();
    lastThrowTime = now;
  }

  now = brannock::get_ticks();
  if (ticks_since(now, lastWeaponSwitchTime) >= weaponSwitchDelay) {
    static constexpr brannock::Key weaponKeys[] = {key::Num1, key::Num2, key::Num3, key::Num4, key::Num5,
                                                   key::Num6, key::Num7, key::Num8, key::Num9, key::Num0};
    for (int i = 0; i < 10; ++i) {
      if (!is_key_held(weaponKeys[i])) continue;
      if (p.switch_to_weapon(i + 1)) lastWeaponSwitchTime = now;  // the 0 key is weapon 10
      break;
    }
  }

  if (any_held({key::LCtrl, key::RCtrl}) && p.start_attack(now)) {
    if (p.currentWeapon) brannock::play_sound(get_sounds(), p.currentWeapon->attackSound);
    if (p.isProjectileAttack) currentLevel->create_weapon_projectile(p);
  }

  if (any_held({key::W, key::Up})) p.jump(now);
  if (downHeld && p.land_by_broom(now)) lastBroomLandingTime = now;
  p.land_when_due(now);
}

const std::string& Mirkhallow::count_text(int count, std::string_view noun) {
  countText_ = std::to_string(count);
  countText_ += noun;
  return countText_;
}

void Mirkhallow::speak_status_report(char reportKey) {
  const Player& p = *player;
  const bool survival = currentLevel->is_survival();
  const std::string health = std::to_string(p.get_health()) + " health of " + std::to_string(p.get_max_health());
  switch (reportKey) {
    case 'c':
      brannock::speak(survival ? std::to_string(p.get_coins()) + " bone dust collected"
                               : std::to_string(p.get_coins()) + " bone dust for extra lives, " +
                                     std::to_string(p.get_save_bone_dust()) + " bone dust for saves");
      return;
    case 'e':
      brannock::speak(weapon_report());
      return;
    case 'h':
      brannock::speak(health);
      return;
    default: {
      const std::string where = survival ? "Wave " + std::to_string(survivalWave)
                                         : "Level " + std::to_string(currentLevel->levelId) + ", " +
                                               currentLevel->levelName;
      std::string text = where + ". " + health + ". " + std::to_string(currentLevel->levelScore) + " points on this " +
                         (survival ? "wave" : "level") + " so far. " + std::to_string(p.get_lives()) +
                         " lives remaining.";
      if (std::optional<std::string> enemy = get_closest_enemy_info()) text += " " + *enemy;
      brannock::speak(text);
    }
  }
}

std::string Mirkhallow::weapon_report() const {
  const Weapon* weapon = player->currentWeapon;
  if (!weapon) return "No weapon equipped";
  std::string text = "Wielding " + weapon->spoken_name();
  if (weapon->is_projectile() && weapon->ammoType) {
    text += ". " + std::to_string(player->get_ammo_count(*weapon->ammoType)) + " " + ammo_report_name(*weapon->ammoType);
  }
  return text;
}

std::optional<std::string> Mirkhallow::get_closest_enemy_info() const {
  if (!currentLevel || !player) return std::nullopt;
  currentLevel->catch_up_far_enemies();
  const Enemy* closest = nullptr;
  double best = std::numeric_limits<double>::infinity();
  for (const auto& enemy : currentLevel->enemies) {
    if (!enemy->isActive) continue;
    const double distance = std::fabs(enemy->xPos - player->xPos);
    if (distance < best) {  // among equals, the first in the list
      best = distance;
      closest = enemy.get();
    }
  }
  if (!closest) return std::nullopt;
  if (best == 0) return closest->enemyType + " right on top of you";
  const char* direction = closest->xPos > player->xPos ? "right" : "left";
  return closest->enemyType + " " + distance_words(best) + " to the " + direction;
}

}  // namespace mirk
