// The level's frame, second half: what the player walks into, and the end of the level.
#include <algorithm>
#include <cmath>
#include <limits>

#include "libbrannock/clock.hpp"
#include "libbrannock/mixer.hpp"
#include "src/grasping_hands.hpp"
#include "src/level.hpp"

namespace mirk {

bool Level::handle_collisions() {
  if (player.get_health() <= 0) return false;
  const uint32_t now = brannock::get_ticks();

  gather_objects(player.get_x(), player.get_x());
  const size_t known = objects_.size();
  for (Object* obj : nearObjects_) {
    if (collide_with(*obj, now) == GraveOutcome::PlayerFell) return false;
  }
  // What the pass added (a web's spider joins `enemies`, but still) comes after the rest, as in
  // a pass by index.
  for (size_t i = known; i < objects_.size(); ++i) {
    if (collide_with(*objects_[i], now) == GraveOutcome::PlayerFell) return false;
  }

  if (player.get_x() < leftBoundary) {
    player.move_to(leftBoundary);
    stage.speak("Start of level!");
  }

  if (player.get_health() > 0) {
    if (std::optional<bool> finished = reach_level_end()) return *finished;
  }
  return false;
}

Level::GraveOutcome Level::collide_with(Object& obj, uint32_t now) {
  if (!obj.isActive) return GraveOutcome::Passed;
  warn_of_edge(obj, now);  // before the range test: it warns from outside the range too
  if (!obj.is_in_range(player.get_x())) return GraveOutcome::Passed;

  if (obj.isCollectible && player.is_jumping() && !player.died_this_frame()) {
    collect(obj);
    return GraveOutcome::Passed;
  }
  if (is_web(obj)) {
    // A web on the ground is jumped over; one at head height is ducked under.
    const bool caught = obj.yPos == 0 ? !player.is_jumping() : !player.is_ducking();
    if (caught) {
      trigger_web(obj);
      return GraveOutcome::Passed;
    }
  }
  auto* grave = object_as<GraveObject>(&obj);
  if (grave && obj.isHazard && !player.is_jumping()) return handle_grave(*grave);
  return GraveOutcome::Passed;
}

// A hazard warns while the player could be in it within edgeWarningLeadMs, and always when the
// player stands within its old warning distance of it. Each hazard keeps its own spacing, so the
// grave just cleared does not silence the next one, and the warning is heard from the hazard's side.
void Level::warn_of_edge(const Object& obj, uint32_t now) {
  if (!obj.isHazard || is_web(obj) || obj.kind == ObjectKind::GraspingHands) return;
  if (player.is_invincible() || player.in_god_mode()) return;
  if (obj.placeNumber >= placedObjects_.size() || placedObjects_[obj.placeNumber].object != &obj) return;
  const bool beside = !player.is_jumping() && std::fabs(obj.xPos - player.get_x()) <= edgeWarningDistance;
  if (!beside && ms_until_player_could_enter(obj, now) > edgeWarningLeadMs) return;
  std::optional<uint32_t>& last = placedObjects_[obj.placeNumber].lastEdgeWarning;
  if (last && static_cast<int64_t>(now) - static_cast<int64_t>(*last) < warningInterval) return;
  const auto* grave = object_as<GraveObject>(&obj);
  const bool holdsItem = grave && grave->graveItem && !grave->isCollected;
  const double lip = std::max(obj.xRange.from - 0.5, std::min(player.get_x(), obj.xRange.to + 0.5));
  stage.play_sound(sounds, holdsItem ? "_edge" : "edge",
                       {.playerPos = player.get_x(),
                        .objPos = lip,
                        .centerDistance = 0.0,
                        .priority = brannock::SoundPriority::important,
                        .cue = true});
  last = now;
  lastWarningTime = now;
}

// The soonest the player, going on the way they move, could stand in the hazard's range: after
// the jump under way lands where the present pace takes it, then on at a run. A hazard the player
// moves away from is not being approached.
double Level::ms_until_player_could_enter(const Object& obj, uint32_t now) const {
  constexpr double msPerFrame = 1000.0 / 60.0;
  const double from = obj.xRange.from - 0.5, to = obj.xRange.to + 0.5;
  const double airMs = player.jump_time_left(now);
  const double landing = player.get_x() + playerPace_ * airMs / msPerFrame;
  if (landing >= from && landing <= to) return airMs;
  const double ahead = landing < from ? from - landing : landing - to;
  const bool movingAway = (landing < from && playerPace_ < 0) || (landing > to && playerPace_ > 0);
  const double run = player.get_top_speed();
  if (movingAway || run <= 0) return std::numeric_limits<double>::infinity();
  return airMs + ahead / run * msPerFrame;
}

void Level::collect(Object& obj) {
  const double x = player.get_x();
  if (!std::isfinite(x)) return;
  // To the nearest whole position, a half to the even neighbour (the default rounding mode).
  const auto position = static_cast<long long>(std::nearbyint(x));
  if (obj.was_collected_at(position)) return;
  if (const brannock::ClipPtr& clip = obj.collect_clip(sounds)) stage.play_sound(clip);
  obj.collect_at_position(position);
  player.collect_item(obj.originalSoundName);
  player.get_stats().update_stat("Items collected");
  if (obj.originalSoundName == "bone_dust") collect_bone_dust();
}

void Level::collect_bone_dust() {
  player.add_coins(1);
  player.add_save_bone_dust(1);
  add_points(100);
  player.get_stats().update_stat("Bone dust");
  if (player.get_coins() % 5 == 0 && player.get_health() < player.get_max_health()) {
    player.heal(1);
  }
  if (player.get_coins() < 100) return;
  if (is_survival()) {
    player.set_coins(0);
    add_points(2000);
    stage.speak("100 bone dust collected! Bonus score!");
    stage.play_sound(sounds, sounds.contains("survivor_bonus") ? "survivor_bonus" : "bone_dust");
  } else {
    player.set_coins(player.get_coins() - 100);
    player.extra_life();
    add_points(1000);
    stage.play_sound(sounds, "get_extra_life");
  }
}

void Level::trigger_web(Object& web) {
  static const std::string hitSound = "hit_spiderweb";
  PowerUp& effect = web_effect();
  effect.set_off(web.xPos, web.yPos, 0);
  effect.level = this;
  effect.webObject = &web;
  stage.play_sound(sounds, web.hitSoundOverride ? *web.hitSoundOverride : hitSound, brannock::importantSound);
  effect.apply_effect(player, *this);
  effect.webObject = nullptr;
  web.isActive = false;
  web.stop_sound();
}

// What a web does to the player, as an item taken where the web stands: one for all the webs.
PowerUp& Level::web_effect() {
  if (!webEffect_) {
    webEffect_ = std::make_unique<PowerUp>(0, 0, webSound, bank_, 0, leftBoundary, rightBoundary);
    webEffect_->play_on(stage);
  }
  return *webEffect_;
}

Level::GraveOutcome Level::handle_grave(GraveObject& grave) {
  // A player who died in this frame takes nothing, and the grave keeps its item for later.
  const bool canCollect = !player.died_this_frame() && grave.collect_grave_item(player);
  const bool canFill = grave.can_fill_grave(player);
  if (canCollect) {
    const std::string item = grave.itemSoundOverride.value_or(*grave.graveItem);
    stage.play_sound(sounds, "get_" + item);
    play_fill_sound();
    player.get_stats().update_stat("Items collected");
    PowerUp dugUp(grave.xPos, grave.yPos, item, bank_, 1, leftBoundary, rightBoundary);
    dugUp.play_on(stage);
    dugUp.apply_effect(player, *this);
    grave.stop_sound();
    grave.graveItem.reset();
    grave.isActive = false;
    return GraveOutcome::Resolved;
  }
  if (canFill && grave.fill_grave(player)) {
    play_fill_sound();
    player.get_stats().update_stat("Graves filled");
    grave.stop_sound();
    grave.isActive = false;
    return GraveOutcome::Resolved;
  }
  if (player.is_invincible() || player.in_god_mode()) return GraveOutcome::Passed;
  stage.play_sound(sounds, grave.soundName);
  stage.speak("You fell in an open grave! Now, it's yours!");
  player.lose_all_health();
  // Practice leaves the player alive: climbing out the way they came, they do not fall again.
  if (player.get_health() > 0) {
    player.move_by(player.is_facing_right() ? -(edgeWarningDistance + 1) : edgeWarningDistance + 1);
    return GraveOutcome::Passed;
  }
  return GraveOutcome::PlayerFell;
}

void Level::play_fill_sound() {
  if (sounds.contains("fill_in_grave")) {
    stage.play_sound(sounds, "fill_in_grave");
  } else if (sounds.contains("shovel_dig")) {
    stage.play_sound(sounds, "shovel_dig");
  }
}

// Empty while the player is short of every end; otherwise whether the level is finished.
std::optional<bool> Level::reach_level_end() {
  index_new_objects();
  for (uint32_t number : levelEnds_) {
    const Object* obj = placedObjects_[number].object;
    if (player.get_x() < obj->xPos) continue;
    static const std::string warning = "You must defeat all enemies before proceeding!";
    if (holds_back_at_locked_end(warning)) return false;
    stage.stop_all_sounds();
    stage.play_sound(sounds, "end_of_level");
    add_points(10000);
    add_to_score_board(player, levelScore);
    return true;
  }
  return std::nullopt;
}

bool Level::holds_back_at_locked_end(const std::string& warning) {
  if (!isLocked) return false;
  if (std::none_of(enemies_.begin(), enemies_.end(), [](const auto& enemy) { return enemy->isActive; })) return false;
  stage.speak(warning);
  stage.play_sound(sounds, "locked");
  player.move_by(-5);
  return true;
}

}  // namespace mirk
