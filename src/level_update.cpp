// The level's frame, first half: sounds, enemies, hazards, dropped items, combat, projectiles;
// and what throws and spawns add to the level.
#include <algorithm>
#include <cmath>

#include "libbrannock/mixer.hpp"
#include "libbrannock/positional.hpp"
#include "libbrannock/services.hpp"
#include "libbrannock/speech.hpp"
#include "src/catapult.hpp"
#include "src/grasping_hands.hpp"
#include "src/level.hpp"
#include "src/monster_presets.hpp"
#include "src/skull_storm.hpp"

namespace mirk {

using nlohmann::json;

namespace {

// Compared with every object's name every frame: a string compares its length first.
const std::string graveSound = "grave";

}  // namespace

// ---- update_audio -------------------------------------------------------------------------

void Level::update_audio() {
  const uint32_t now = brannock::get_ticks();
  update_object_sounds();
  update_enemies(now);
  if (update_hazards(now)) return;  // the player was caught: the rest waits for the next frame
  for (auto& obj : objects) {
    if (auto* cry = object_as<DeathSound>(obj.get())) cry->update(now);
  }
  std::erase_if(objects, [](const std::unique_ptr<Object>& obj) { return !obj->isActive; });
  update_bouncing_items(now);
}

void Level::update_object_sounds() {
  const double px = player.xPos;
  for (auto& ptr : objects) {
    Object& obj = *ptr;
    if (!obj.isActive) continue;
    if (obj.originalSoundName == graveSound && obj.zombieSpawnChance > 0 && !obj.hasSpawned &&
        std::fabs(px - obj.xPos) < 6.0) {
      rise_zombie_from(obj);
    }
    if (obj.channel) obj.channel = brannock::obj_update(obj.channel, px, obj.xPos);
    // No channel, or one whose play has ended or gone to another clip: start the loop again while
    // the object can be heard, rather than leaving it silent until the player walks away and back.
    if (!obj.channel && !obj.soundName.empty() && within_hearing(px, obj.xPos)) {
      obj.channel = brannock::obj_play(obj.sound_clip(sounds), px, obj.xPos);
    }
  }
}

void Level::rise_zombie_from(Object& grave) {
  grave.hasSpawned = true;  // one roll per grave, whatever it gives
  if (brannock::randint(1, 100) > grave.zombieSpawnChance) return;
  add_enemy(XRange{grave.xPos, grave.xPos}, grave.yPos, "zombie",
            monster_options(MonsterPreset::GraveZombie, is_survival()));
  brannock::speak("A zombie emerges from the grave!");
}

void Level::update_enemies(uint32_t now) {
  brannock::Mixer& mixer = brannock::Mixer::get_instance();
  const double px = player.xPos;
  // By index: an enemy may call up others, which join this same pass.
  for (size_t i = 0; i < enemies.size(); ++i) {
    Enemy& enemy = *enemies[i];
    if (!enemy.isActive) continue;
    enemy.update(now, player);
    if (!enemy.isActive || enemy.hasVulnerabilitySystem) continue;  // those keep their own sound
    if ((!enemy.channel || !mixer.is_busy(enemy.channel)) && within_hearing(px, enemy.xPos)) {
      enemy.channel = brannock::obj_play(enemy.loop_clip(), px, enemy.xPos);
    }
    if (enemy.channel) enemy.channel = brannock::obj_update(enemy.channel, px, enemy.xPos);
  }
}

bool Level::update_hazards(uint32_t now) {
  for (auto& obj : objects) {
    if (auto* catapult = object_as<Catapult>(obj.get())) catapult->update(now, player);
  }
  for (auto& obj : objects) {
    if (auto* storm = object_as<SkullStorm>(obj.get())) storm->update(now, player);
  }
  for (auto& obj : objects) {
    auto* hands = object_as<GraspingHands>(obj.get());
    if (hands && hands->update(now, player)) return true;
  }
  return false;
}

void Level::update_bouncing_items(uint32_t now) {
  size_t kept = 0;
  for (size_t i = 0; i < bouncingItems.size(); ++i) {
    PowerUp& item = *bouncingItems[i];
    bool stays = true;
    if (!item.update(now, player.xPos)) {
      stays = false;
      if (!item.isActive) brannock::speak(item.soundName + " got away!");
    } else if (std::fabs(item._currentX - player.xPos) < 1.0 && player.isJumping) {
      brannock::play_sound(*item.sounds, "get_" + item.soundName);
      item.apply_effect(player, *this);
      add_points(1000);
      item.isActive = false;
      stays = false;
    }
    if (!stays) continue;
    if (kept != i) bouncingItems[kept] = std::move(bouncingItems[i]);
    ++kept;
  }
  bouncingItems.erase(bouncingItems.begin() + static_cast<std::ptrdiff_t>(kept), bouncingItems.end());
}

// ---- combat and projectiles ----------------------------------------------------------------

void Level::handle_combat(uint32_t currentTime) {
  Weapon* weapon = player.currentWeapon;
  if (!weapon || !weapon->is_attack_active(currentTime)) return;
  const auto [low, high] = weapon->get_attack_range(player.xPos, player.facingRight);

  for (size_t i = 0; i < enemies.size(); ++i) {
    Enemy& enemy = *enemies[i];
    if (!enemy.isActive || enemy.xPos < low || enemy.xPos > high) continue;
    if (weapon->register_hit(&enemy, currentTime)) {
      brannock::play_sound(sounds, weapon->hitSound);
      enemy.take_damage(weapon->damage);
    }
  }

  if (!player.isJumping) return;  // coffins break only under a jumping attack
  for (size_t i = 0; i < objects.size(); ++i) {
    auto* coffin = object_as<CoffinObject>(objects[i].get());
    if (!coffin || coffin->isBroken || coffin->xPos < low || coffin->xPos > high) continue;
    if (coffin->hit(player.xPos) && coffin->droppedItem) drop_item(std::move(coffin->droppedItem));
  }
}

void Level::handle_projectiles(uint32_t /*currentTime*/) {
  if (projectiles.empty()) return;
  // Every shot is tested against every enemy, and the enemies lie scattered through memory: their
  // places are gathered side by side once. Nothing moves them during the pass; a hit enemy that
  // dies is seen by its own flag.
  enemyPlaces_.clear();
  for (const auto& enemy : enemies) enemyPlaces_.push_back(enemy->isActive ? enemy->xPos : std::nan(""));
  size_t kept = 0;
  for (size_t i = 0; i < projectiles.size(); ++i) {
    Projectile& shot = projectiles[i];
    bool stays = shot.update();
    for (size_t e = 0; stays && e < enemyPlaces_.size(); ++e) {
      if (!(std::fabs(enemyPlaces_[e] - shot.x) < 1.0)) continue;
      Enemy& enemy = *enemies[e];
      if (!enemy.isActive) continue;
      shot.hit_enemy(enemy);
      stays = false;
      if (brannock::calculate_volume_and_pan(player.xPos, shot.x).volume > 0) {
        brannock::obj_play(sounds, "pumpkin_splat", player.xPos, shot.x, false);
      }
    }
    if (!stays) continue;
    if (kept != i) projectiles[kept] = std::move(projectiles[i]);
    ++kept;
  }
  projectiles.erase(projectiles.begin() + static_cast<std::ptrdiff_t>(kept), projectiles.end());
}

void Level::throw_projectile() {
  std::optional<ThrowRecord> thrown = player.throw_projectile();
  if (!thrown) {
    brannock::speak("No jack o'lanterns to throw!");
    return;
  }
  projectiles.emplace_back(thrown->type, thrown->start_x, thrown->direction);
  brannock::play_sound(sounds, "throw_jack_o_lantern");
}

void Level::create_weapon_projectile(Player& thrower) {
  const Weapon* weapon = thrower.currentWeapon;
  if (!weapon || !weapon->is_projectile()) return;
  const int direction = thrower.facingRight ? 1 : -1;
  Projectile& shot = projectiles.emplace_back("weapon_" + weapon->name, thrower.xPos + direction, direction);
  shot.damage = weapon->damage;
  shot.speed = weapon->projectileSpeed;
}

// ---- spawning ------------------------------------------------------------------------------

void Level::spawn_web_enemy(double xPos, double yPos, const std::string& enemyType,
                            const std::optional<json>& enemyStats) {
  add_enemy(XRange{xPos - 5, xPos + 5}, yPos, enemyType, web_monster_options(enemyType, enemyStats));
}

void Level::spawn_spider(double xPos, double yPos) {
  add_enemy(XRange{xPos - 5, xPos + 5}, yPos, "spider", monster_options(MonsterPreset::Spider, is_survival()));
}

}  // namespace mirk
