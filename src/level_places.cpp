// What is near the player. A frame's cost must follow what can be heard, not the length of the
// level, so each pass visits the objects and monsters filed near the player's place, in the
// level's own order so every sound and random draw comes in the order it always did.
//
// A monster far from the player walking its patrol does nothing but step; its steps are walked
// when it next matters (it comes near, a shot or a blow reaches its patrol, a status key asks
// where it is), the same steps it would have made frame by frame. Chasers and shielded monsters,
// whose frame depends on the player or the clock wherever they are, are stepped every frame.
#include <algorithm>
#include <cmath>
#include <limits>

#include "libbrannock/positional.hpp"
#include "src/level.hpp"
#include "src/object_kinds.hpp"

namespace mirk {

namespace {

// How far the player may move between a frame's passes, or an object from where it was filed.
constexpr double placeMargin = 2.0;
const std::string levelEndName = "end_of_level";

// How far from its own range an object can matter to the player: its sound, a grave's zombie,
// an edge warning, and what its kind's row adds (a catapult's firing range).
double reach_of(const Object& obj) {
  double reach = brannock::hearingRange;
  const ObjectKindRow* kind = object_kind_of(obj.kind);
  if (kind && kind->reach) reach = std::max(reach, kind->reach(obj));
  return reach + placeMargin;
}

bool needs_every_frame(const Object& obj) {
  const ObjectKindRow* kind = object_kind_of(obj.kind);
  return kind && kind->everyFrame && kind->everyFrame(obj);
}

bool overlaps(double from, double to, double lo, double hi) { return from <= hi && lo <= to; }

// Where a monster walking its patrol can be on any later frame, from where it stands now: it
// turns once it has reached or passed an end, which it passes by less than a step (the span
// allows two, for the rounding of the steps).
struct PatrolSpan {
  double from = 0;
  double to = 0;
  double nearest_to(double x) const { return x < from ? from - x : (x > to ? x - to : 0.0); }
  double farthest_from(double x) const { return std::max(std::fabs(x - from), std::fabs(x - to)); }
};

PatrolSpan patrol_span(const Enemy& enemy) {
  const double slack = 2 * std::fabs(enemy.movementSpeed);
  return {std::min({enemy.patrolStart, enemy.patrolEnd, enemy.xPos}) - slack,
          std::max({enemy.patrolStart, enemy.patrolEnd, enemy.xPos}) + slack};
}

// Where a monster is filed: the reach of its patrol, which stays within its ends give or take a
// step, with what it can do from there.
PlaceIndex::Reach filed_reach(const Enemy& enemy) {
  const double reach = std::max(brannock::hearingRange, enemy.attackRange + 0.5) + enemy.movementSpeed + placeMargin;
  return {std::min({enemy.patrolStart, enemy.patrolEnd, enemy.xPos}) - reach,
          std::max({enemy.patrolStart, enemy.patrolEnd, enemy.xPos}) + reach};
}

void sort_unique(std::vector<uint32_t>& ids) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

}  // namespace

// ---- objects -------------------------------------------------------------------------------

void Level::index_new_objects() {
  for (; objectsIndexed_ < objects_.size(); ++objectsIndexed_) index_object(*objects_[objectsIndexed_]);
}

// A monster's death cry is filed where it fell, anywhere on the level: each stretch of the line
// has room for a few, so a kill asks for no memory.
void Level::make_room_for_death_cries() {
  constexpr size_t criesAtOnce = 8;
  const double reach = brannock::hearingRange + placeMargin;
  objectPlaces_.make_room(leftBoundary - reach, rightBoundary + reach, criesAtOnce);
}

// A web's monster joins the monsters where its web stood: the lists and the stretches of the line
// it will be filed under have room for it, and the objects for its death cry, so that letting it
// out asks for no memory.
void Level::make_room_for_web_monsters() {
  if (webMonsters_.empty()) return;
  enemies_.reserve(enemies_.size() + webMonsters_.size());
  enemyPaces_.reserve(enemies_.size() + webMonsters_.size());
  objects_.reserve(objects_.capacity() + webMonsters_.size());
  placedObjects_.reserve(placedObjects_.capacity() + webMonsters_.size());
  std::vector<PlaceIndex::Reach> reaches;
  reaches.reserve(webMonsters_.size());
  for (const WaitingMonster& waiting : webMonsters_) reaches.push_back(filed_reach(*waiting.monster));
  enemyPlaces_.make_room_for(reaches);
}

void Level::index_object(Object& obj) {
  obj.placeNumber = static_cast<uint32_t>(placedObjects_.size());
  const double reach = reach_of(obj);
  PlacedObject& placed = placedObjects_.emplace_back(PlacedObject{
      .object = &obj,
      .from = std::min(obj.xRange.from, obj.xRange.to) - reach,
      .to = std::max(obj.xRange.from, obj.xRange.to) + reach,
  });
  objectPlaces_.add(obj.placeNumber, placed.from, placed.to);
  if (obj.originalSoundName == levelEndName) levelEnds_.push_back(obj.placeNumber);
  // Taking it in play must not ask the bank (or for memory): its clip is found now.
  if (obj.isCollectible) obj.collect_clip(sounds);
  keep_every_frame(obj);
}

void Level::unindex_object(const Object& obj) {
  PlacedObject& placed = placedObjects_[obj.placeNumber];
  objectPlaces_.remove(obj.placeNumber, placed.from, placed.to);
  placed.object = nullptr;
  std::erase(levelEnds_, obj.placeNumber);
}

void Level::keep_every_frame(const Object& obj) {
  PlacedObject& placed = placedObjects_[obj.placeNumber];
  if (placed.everyFrame || !needs_every_frame(obj)) return;
  placed.everyFrame = true;
  everyFrameObjects_.push_back(obj.placeNumber);
}

void Level::gather_objects(double from, double to) {
  index_new_objects();
  // What no longer needs every frame goes back to being found by its place.
  std::erase_if(everyFrameObjects_, [&](uint32_t number) {
    PlacedObject& placed = placedObjects_[number];
    if (placed.object && needs_every_frame(*placed.object)) return false;
    placed.everyFrame = false;
    return true;
  });
  gathered_.clear();
  objectPlaces_.gather(from, to, gathered_);
  gathered_.insert(gathered_.end(), everyFrameObjects_.begin(), everyFrameObjects_.end());
  sort_unique(gathered_);
  nearObjects_.clear();
  for (uint32_t number : gathered_) {
    const PlacedObject& placed = placedObjects_[number];
    if (placed.object && (placed.everyFrame || overlaps(placed.from, placed.to, from, to))) {
      nearObjects_.push_back(placed.object);
    }
  }
}

// Spent objects leave the level; none can be spent far from the player, so the whole list is
// gone over only in a frame that has one near.
void Level::remove_spent_objects() {
  const bool anySpent = std::any_of(nearObjects_.begin(), nearObjects_.end(), [](const Object* obj) { return !obj->isActive; });
  if (!anySpent) return;
  index_new_objects();
  std::erase_if(objects_, [&](const std::unique_ptr<Object>& obj) {
    if (obj->isActive) return false;
    unindex_object(*obj);
    return true;
  });
  objectsIndexed_ = objects_.size();
  nearObjects_.clear();
}

// ---- monsters ------------------------------------------------------------------------------

void Level::index_new_enemies(uint64_t steppedTo) {
  for (size_t i = enemyPaces_.size(); i < enemies_.size(); ++i) {
    const Enemy& enemy = *enemies_[i];
    const PlaceIndex::Reach reach = filed_reach(enemy);
    EnemyPace& pace = enemyPaces_.emplace_back(EnemyPace{.steppedTo = steppedTo, .from = reach.from, .to = reach.to});
    if (std::isfinite(pace.from) && std::isfinite(pace.to)) {
      enemyPlaces_.add(static_cast<uint32_t>(i), pace.from, pace.to);
    } else {
      keep_every_frame(i);
    }
    if (!enemy.walks_patrol() || enemy.hasVulnerabilitySystem) keep_every_frame(i);
  }
}

void Level::keep_every_frame(size_t enemy) {
  EnemyPace& pace = enemyPaces_[enemy];
  if (pace.everyFrame) return;
  pace.everyFrame = true;
  everyFrameEnemies_.push_back(static_cast<uint32_t>(enemy));
}

void Level::gather_enemies(double from, double to) {
  // The dead do nothing more in any frame.
  std::erase_if(everyFrameEnemies_, [&](uint32_t i) { return !enemies_[i]->isActive; });
  gathered_.clear();
  enemyPlaces_.gather(from, to, gathered_);
  nearEnemies_.clear();
  for (uint32_t i : gathered_) {
    const EnemyPace& pace = enemyPaces_[i];
    if (!pace.everyFrame && enemies_[i]->isActive && overlaps(pace.from, pace.to, from, to)) nearEnemies_.push_back(i);
  }
  nearEnemies_.insert(nearEnemies_.end(), everyFrameEnemies_.begin(), everyFrameEnemies_.end());
  sort_unique(nearEnemies_);
}

void Level::catch_up(size_t i, uint64_t frame) {
  EnemyPace& pace = enemyPaces_[i];
  Enemy& enemy = *enemies_[i];
  // Far from the player a patrolling monster's frame is its step alone: no bite, no call, no sound.
  for (; pace.steppedTo < frame; ++pace.steppedTo) {
    if (!enemy.isActive || enemy.health <= 0) {
      pace.steppedTo = frame;
      break;
    }
    enemy.patrol_movement();
  }
}

bool Level::stepped_to_last_frame(size_t i) const {
  const EnemyPace& pace = enemyPaces_[i];
  return pace.everyFrame || pace.steppedTo >= enemyFrame_;
}

// A long level played for minutes owes its far monsters millions of steps: only those whose
// patrol could bring them within the nearest one's farthest reach are walked, the rest cannot
// be the nearest, nor tie with it.
const Enemy* Level::closest_enemy_to(double x) {
  index_new_enemies(enemyFrame_);
  double within = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i < enemies_.size(); ++i) {
    const Enemy& enemy = *enemies_[i];
    if (!enemy.isActive) continue;
    const double farthest = stepped_to_last_frame(i) ? std::fabs(enemy.xPos - x) : patrol_span(enemy).farthest_from(x);
    within = std::min(within, farthest);
  }
  const Enemy* closest = nullptr;
  double best = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i < enemies_.size(); ++i) {
    const Enemy& enemy = *enemies_[i];
    if (!enemy.isActive) continue;
    if (!stepped_to_last_frame(i)) {
      if (patrol_span(enemy).nearest_to(x) > within) continue;
      catch_up(i, enemyFrame_);
    }
    const double distance = std::fabs(enemy.xPos - x);
    if (distance < best) {  // among equals, the first in the list
      best = distance;
      closest = &enemy;
    }
  }
  return closest;
}

void Level::catch_up_far_enemies() {
  index_new_enemies(enemyFrame_);
  for (size_t i = 0; i < enemies_.size(); ++i) {
    if (!enemyPaces_[i].everyFrame) catch_up(i, enemyFrame_);
  }
}

// ---- what the player asks about ------------------------------------------------------------

namespace {

double distance_to_range(const Object& obj, double x) {
  const double lo = std::min(obj.xRange.from, obj.xRange.to), hi = std::max(obj.xRange.from, obj.xRange.to);
  return x < lo ? lo - x : (x > hi ? x - hi : 0.0);
}

}  // namespace

void Level::gather_around(double x, double range, std::vector<const Object*>& objects,
                          std::vector<const Enemy*>& monsters) {
  objects.clear();
  monsters.clear();
  index_new_objects();
  askedAbout_.clear();
  objectPlaces_.gather(x - range, x + range, askedAbout_);
  askedAbout_.insert(askedAbout_.end(), everyFrameObjects_.begin(), everyFrameObjects_.end());
  sort_unique(askedAbout_);
  for (uint32_t number : askedAbout_) {
    const Object* obj = placedObjects_[number].object;
    if (obj && obj->isActive && distance_to_range(*obj, x) <= range) objects.push_back(obj);
  }
  index_new_enemies(enemyFrame_);
  askedAbout_.clear();
  enemyPlaces_.gather(x - range, x + range, askedAbout_);
  askedAbout_.insert(askedAbout_.end(), everyFrameEnemies_.begin(), everyFrameEnemies_.end());
  sort_unique(askedAbout_);
  for (uint32_t i : askedAbout_) {
    if (!enemies_[i]->isActive) continue;
    if (!stepped_to_last_frame(i)) catch_up(i, enemyFrame_);
    if (std::fabs(enemies_[i]->xPos - x) <= range) monsters.push_back(enemies_[i].get());
  }
}

std::optional<double> Level::end_position() {
  index_new_objects();
  for (uint32_t number : levelEnds_) {
    if (const Object* obj = placedObjects_[number].object) return obj->xPos;
  }
  return std::nullopt;
}

}  // namespace mirk
