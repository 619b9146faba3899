// The level's frame, first half: sounds, enemies, hazards, dropped items, combat, projectiles;
// and what throws and spawns add to the level.
#include <algorithm>
#include <cmath>

#include "libbrannock/clock.hpp"
#include "libbrannock/positional.hpp"
#include "libbrannock/random.hpp"
#include "src/level.hpp"
#include "src/monster_presets.hpp"
#include "src/object_kinds.hpp"

namespace mirk {

using nlohmann::json;

namespace {

// Compared with every object's name every frame: a string compares its length first.
const std::string graveSound = "grave";

}  // namespace

// ---- update_audio -------------------------------------------------------------------------

void Level::update_audio() {
  const uint32_t now = brannock::get_ticks();
  // Whatever was heard from last frame's place is still visited: its sound stops as it leaves.
  const double px = player.get_x();
  const double previous = std::isnan(lastHeardFrom_) ? px : lastHeardFrom_;
  const double from = std::min(px, previous);
  const double to = std::max(px, previous);
  lastHeardFrom_ = px;
  // A push (a web, a locked end) is not a pace: a frame's move counts at most as one step.
  const double step = player.get_top_speed();
  playerPace_ = std::clamp(px - previous, -step, step);
  gather_objects(from, to);
  update_object_sounds();
  update_enemies(now, from, to);
  if (update_hazards(now)) return;  // the player was caught: the rest waits for the next frame
  for (Object* obj : nearObjects_) {
    if (auto* cry = object_as<DeathSound>(obj)) cry->update(now);
  }
  remove_spent_objects();
  update_bouncing_items(now);
}

void Level::update_object_sounds() {
  const double px = player.get_x();
  for (Object* ptr : nearObjects_) {
    Object& obj = *ptr;
    if (!obj.isActive) continue;
    if (obj.originalSoundName == graveSound && obj.zombieSpawnChance > 0 && !obj.hasSpawned &&
        std::fabs(px - obj.xPos) < 6.0) {
      rise_zombie_from(obj);
    }
    if (obj.channel) obj.channel = stage.obj_update(obj.channel, px, obj.xPos);
    // No channel, or one whose play has ended or gone to another clip: start the loop again while
    // the object can be heard, rather than leaving it silent until the player walks away and back.
    if (!obj.channel && !obj.soundName.empty() && within_hearing(px, obj.xPos)) {
      obj.channel = stage.obj_play(obj.sound_clip(sounds), px, obj.xPos);
    }
  }
}

void Level::rise_zombie_from(Object& grave) {
  grave.hasSpawned = true;  // one roll per grave, whatever it gives
  if (brannock::randint(1, 100) > grave.zombieSpawnChance) return;
  add_enemy(XRange{grave.xPos, grave.xPos}, grave.yPos, "zombie",
            monster_options(MonsterPreset::GraveZombie, is_survival()));
  stage.speak("A zombie emerges from the grave!");
}

void Level::update_enemies(uint32_t now, double from, double to) {
  ++enemyFrame_;
  index_new_enemies(enemyFrame_ - 1);
  gather_enemies(from, to);
  const size_t known = enemies_.size();
  for (uint32_t i : nearEnemies_) step_enemy(i, now);
  // An enemy may call up others, which join this same pass after every other.
  for (size_t i = known; i < enemies_.size(); ++i) {
    index_new_enemies(enemyFrame_ - 1);
    step_enemy(i, now);
  }
}

void Level::step_enemy(size_t i, uint32_t now) {
  Enemy& enemy = *enemies_[i];
  if (!enemy.isActive) return;
  catch_up(i, enemyFrame_ - 1);
  enemyPaces_[i].steppedTo = enemyFrame_;
  enemy.update(now, player);
  if (!enemy.walks_patrol()) keep_every_frame(i);
  if (!enemy.isActive || enemy.hasVulnerabilitySystem) return;  // those keep their own sound
  const double px = player.get_x();
  if ((!enemy.channel || !stage.is_busy(enemy.channel)) && within_hearing(px, enemy.xPos)) {
    enemy.channel = stage.obj_play(enemy.loop_clip(), px, enemy.xPos);
  }
  if (enemy.channel) enemy.channel = stage.obj_update(enemy.channel, px, enemy.xPos);
}

// The hazards near take their turns kind by kind, in the table's order.
bool Level::update_hazards(uint32_t now) {
  for (const ObjectKindRow& kind : object_kinds()) {
    if (!kind.turn) continue;
    for (Object* obj : nearObjects_) {
      if (obj->kind != kind.objectKind) continue;
      if (kind.turn(*obj, now, player)) return true;
      keep_every_frame(*obj);  // busy after its turn (a catapult's shot), it matters from afar
    }
  }
  return false;
}

void Level::update_bouncing_items(uint32_t now) {
  size_t kept = 0;
  for (size_t i = 0; i < bouncingItems_.size(); ++i) {
    PowerUp& item = *bouncingItems_[i];
    bool stays = true;
    if (!item.update(now, player.get_x())) {
      stays = false;
      if (!item.isActive) stage.speak(spokenText_.assign(item.soundName).append(" got away!"));
    } else if (std::fabs(item._currentX - player.get_x()) < 1.0 && player.is_jumping()) {
      if (const brannock::ClipPtr& clip = item.collect_clip(*item.sounds)) stage.play_sound(clip);
      item.apply_effect(player, *this);
      add_points(1000);
      item.isActive = false;
      stays = false;
    }
    if (!stays) continue;
    if (kept != i) bouncingItems_[kept] = std::move(bouncingItems_[i]);
    ++kept;
  }
  bouncingItems_.erase(bouncingItems_.begin() + static_cast<std::ptrdiff_t>(kept), bouncingItems_.end());
}

// ---- combat and projectiles ----------------------------------------------------------------

void Level::handle_combat(uint32_t currentTime) {
  Weapon* weapon = player.get_current_weapon();
  if (!weapon || !weapon->is_attack_active(currentTime)) return;
  const auto [low, high] = weapon->get_attack_range(player.get_x(), player.is_facing_right());

  index_new_enemies(enemyFrame_);
  gather_enemies(low, high);
  for (uint32_t i : nearEnemies_) {
    catch_up(i, enemyFrame_);
    Enemy& enemy = *enemies_[i];
    if (!enemy.isActive || enemy.xPos < low || enemy.xPos > high) continue;
    if (weapon->register_hit(&enemy, currentTime)) {
      stage.play_sound(sounds, weapon->hitSound, brannock::importantSound);
      enemy.take_damage(weapon->damage);
    }
  }

  if (!player.is_jumping()) return;  // coffins break only under a jumping attack
  gather_objects(low, high);
  for (Object* obj : nearObjects_) {
    auto* coffin = object_as<CoffinObject>(obj);
    if (!coffin || coffin->isBroken || coffin->xPos < low || coffin->xPos > high) continue;
    if (coffin->hit(player.get_x()) && coffin->droppedItem) drop_item(std::move(coffin->droppedItem));
  }
}

void Level::handle_projectiles(uint32_t /*currentTime*/) {
  if (projectiles_.empty()) return;
  index_new_enemies(enemyFrame_);
  size_t kept = 0;
  for (size_t i = 0; i < projectiles_.size(); ++i) {
    Projectile& shot = projectiles_[i];
    bool stays = shot.update();
    if (stays) gather_enemies(shot.x - 1.0, shot.x + 1.0);
    for (size_t n = 0; stays && n < nearEnemies_.size(); ++n) {
      const uint32_t e = nearEnemies_[n];
      catch_up(e, enemyFrame_);
      Enemy& enemy = *enemies_[e];
      if (!enemy.isActive || !(std::fabs(enemy.xPos - shot.x) < 1.0)) continue;
      shot.hit_enemy(enemy);
      stays = false;
      if (brannock::calculate_volume_and_pan(player.get_x(), shot.x).volume > 0) {
        stage.obj_play(sounds, "pumpkin_splat", player.get_x(), shot.x, false);
      }
    }
    if (!stays) continue;
    if (kept != i) projectiles_[kept] = std::move(projectiles_[i]);
    ++kept;
  }
  projectiles_.erase(projectiles_.begin() + static_cast<std::ptrdiff_t>(kept), projectiles_.end());
}

void Level::throw_projectile() {
  std::optional<ThrowRecord> thrown = player.throw_projectile();
  if (!thrown) {
    static const std::string nothingToThrow = "No jack o'lanterns to throw!";  // made once, like the sound's name
    stage.speak(nothingToThrow);
    return;
  }
  launch(Projectile(shot_type("", thrown->type), thrown->start_x, thrown->direction));
  static const std::string throwSound = "throw_jack_o_lantern";  // made once: a throw asks for no memory
  stage.play_sound(sounds, throwSound, brannock::importantSound);
}

void Level::create_weapon_projectile(Player& thrower) {
  const Weapon* weapon = thrower.get_current_weapon();
  if (!weapon || !weapon->is_projectile()) return;
  const int direction = thrower.is_facing_right() ? 1 : -1;
  Projectile& shot = launch(Projectile(shot_type("weapon_", weapon->name), thrower.get_x() + direction, direction));
  shot.damage = weapon->damage;
  shot.speed = weapon->projectileSpeed;
}

// The name of a kind of shot, kept by the level for as long as its shots fly: made at the first
// throw of each kind, so a throw later on asks for no memory.
std::string_view Level::shot_type(std::string_view prefix, std::string_view name) {
  for (const std::string& known : shotTypes_) {
    if (known.size() == prefix.size() + name.size() && known.starts_with(prefix) && known.ends_with(name)) return known;
  }
  std::string made(prefix);
  made += name;
  return shotTypes_.emplace_back(std::move(made));
}

// ---- spawning ------------------------------------------------------------------------------

void Level::spawn_web_enemy(double xPos, double yPos, const std::string& enemyType,
                            const std::optional<json>& enemyStats) {
  add_enemy(make_web_monster(xPos, yPos, enemyType, enemyStats));
}

void Level::let_out_web_monster(const Object& web) {
  auto waiting = std::find_if(webMonsters_.begin(), webMonsters_.end(),
                              [&web](const WaitingMonster& made) { return made.web == &web; });
  if (waiting == webMonsters_.end()) return spawn_web_enemy(web.xPos, web.yPos, web_monster_type(web), web.enemyStatsOverride);
  std::unique_ptr<Enemy> monster = std::move(waiting->monster);
  webMonsters_.erase(waiting);  // the web is spent: nothing else may take its place here
  monster->fit_bite_to(player);  // made with the level, it comes now
  add_enemy(std::move(monster));
}

std::unique_ptr<Enemy> Level::make_web_monster(double xPos, double yPos, const std::string& enemyType,
                                               const std::optional<json>& enemyStats) {
  return std::make_unique<Enemy>(XRange{xPos - 5, xPos + 5}, yPos, enemyType, bank_, *this,
                                 web_monster_options(enemyType, enemyStats));
}

void Level::spawn_spider(double xPos, double yPos) {
  add_enemy(XRange{xPos - 5, xPos + 5}, yPos, "spider", monster_options(MonsterPreset::Spider, is_survival()));
}

}  // namespace mirk
