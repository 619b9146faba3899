#include "src/object.hpp"

#include <algorithm>
#include <cmath>

#include "libbrannock/framework_stage.hpp"

namespace mirk {

Object::Object(ObjectKind objectKind, XRange x, double y, std::string sound, bool staticFlag, bool collectible,
               bool hazard, double zombieChance)
    : kind(objectKind),
      xRange(x),
      xPos((x.from + x.to) / 2.0),
      yPos(y),
      soundName(sound),
      originalSoundName(std::move(sound)),
      isStatic(staticFlag),
      isCollectible(collectible),
      isHazard(hazard),
      zombieSpawnChance(zombieChance),
      stage_(&brannock::framework_stage()) {
  if (isCollectible) collectedPositions.reserve(positions_to_collect() + 2);  // the ends may round outward
}

// Every whole position of the range must be taken; a range shorter than one unit needs one. A
// very long range makes its room as it is walked.
size_t Object::positions_to_collect() const {
  const double needed = std::floor(xRange.to - xRange.from + 1.0);
  return needed >= 1 && needed <= 64 ? static_cast<size_t>(needed) : 1;
}

Object::Object(XRange x, double y, std::string sound, bool staticFlag, bool collectible, bool hazard,
               double zombieChance)
    : Object(ObjectKind::Plain, x, y, std::move(sound), staticFlag, collectible, hazard, zombieChance) {}

Object::Object(double x, double y, std::string sound, bool staticFlag, bool collectible, bool hazard,
               double zombieChance)
    : Object(XRange{x, x}, y, std::move(sound), staticFlag, collectible, hazard, zombieChance) {}

Object::~Object() { stop_sound(); }

bool Object::is_in_range(double x) const { return xRange.from - 0.5 <= x && x <= xRange.to + 0.5; }

bool Object::was_collected_at(long long x) const {
  return std::binary_search(collectedPositions.begin(), collectedPositions.end(), x);
}

void Object::collect_at_position(long long x) {
  auto at = std::lower_bound(collectedPositions.begin(), collectedPositions.end(), x);
  if (at != collectedPositions.end() && *at == x) return;
  collectedPositions.insert(at, x);
  const double needed = std::floor(xRange.to - xRange.from + 1.0);
  if (static_cast<double>(collectedPositions.size()) >= needed) {
    isActive = false;
    stop_sound();
  }
}

const brannock::ClipPtr& Object::sound_clip(const brannock::SoundBank& sounds) {
  if (!soundClip_) soundClip_ = sounds.get(soundName);
  return *soundClip_;
}

const brannock::ClipPtr& Object::collect_clip(const brannock::SoundBank& sounds) {
  if (!collectClip_) {
    // The key is built in a string kept with room, as an item dropped in play is looked up then.
    thread_local std::string key = [] {
      std::string room;
      room.reserve(64);
      return room;
    }();
    key.assign("get_").append(soundName);
    collectClip_ = sounds.get(key);
  }
  return *collectClip_;
}

void Object::rename(std::string_view name) {
  soundName.assign(name);
  originalSoundName.assign(name);
  soundClip_.reset();
  collectClip_.reset();
}

void Object::stop_sound() {
  if (channel) stage().obj_stop(channel);
  channel = {};
}

}  // namespace mirk
