/*
 * Times a death cry: the constructor measures the clip, cry_at restarts the clock where the enemy
 * fell, and update retires the object once that length has passed.
 */
#include "src/die_monster_die.hpp"

#include <utility>

#include "libbrannock/clock.hpp"

namespace mirk {

DeathSound::DeathSound(double x, double y, const std::string& type, SharedBank bank)
    : Object(ObjectKind::DeathSound, XRange{x, x}, y, type + "_dies", true, false, false, 0),
      sounds(std::move(bank)),
      enemyType(type),
      startTime(brannock::get_ticks()),
      soundDuration(1000) {
  if (const brannock::ClipPtr* clip = sounds->find(soundName); clip && *clip) {
    soundDuration = static_cast<uint32_t>((*clip)->length_seconds() * 1000.0);
  }
}

void DeathSound::cry_at(double x, double y) {
  xRange = XRange{x, x};
  xPos = x;
  yPos = y;
  startTime = brannock::get_ticks();
}

void DeathSound::update(uint32_t currentTime) {
  // Signed 64-bit, so a startTime taken just after currentTime gives a small negative age, not a
  // huge unsigned one.
  if (static_cast<int64_t>(currentTime) - static_cast<int64_t>(startTime) >= soundDuration) {
    isActive = false;
    stop_sound();
  }
}

}  // namespace mirk
