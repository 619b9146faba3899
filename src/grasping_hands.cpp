/*
 * Runs a trap whose edge sweeps across a stretch of ground toward the player. Each update compares
 * the player's place with the range: stepping in calls trigger, which picks the starting end and
 * direction, and stepping out calls reset. Once the delay has passed, update moves the edge,
 * sounds it, then tests for a catch.
 */
#include "src/grasping_hands.hpp"

#include <sstream>
#include <utility>

#include "src/player.hpp"

namespace mirk {

GraspingHands::GraspingHands(XRange range, double y, SharedBank bank, double delayMs, double speed,
                             const ObjectProblems* problems)
    : Object(ObjectKind::GraspingHands, range, y, "", true, false, true, 0),
      sounds(std::move(bank)),
      delay(delayMs),
      crumbleSpeed(speed) {
  if (delay < 0) {
    std::ostringstream line;
    line << "Grasping hands at " << range.from << ": delay " << delayMs << " is below 0; using 0 ms";
    (problems ? *problems : ObjectProblems(printed_problems()))("delay", line.str());
    delay = 0;
  }
  // Written as a negated test so that NaN becomes 0 too.
  if (!(crumbleSpeed > 0)) crumbleSpeed = 0;
  clipKey_.reserve(64);
}

GraspingHands::~GraspingHands() { stage().obj_stop(crumbleChannel); }

bool GraspingHands::update(uint32_t currentTime, Player& player) {
  if (!isActive) return false;

  const double px = player.get_x();
  const bool inTrap = xRange.from <= px && px <= xRange.to;
  if (inTrap && !isTriggered) {
    trigger(currentTime, px);
  } else if (!inTrap && isTriggered) {
    reset();
    return false;
  }

  if (!isTriggered || ticks_since(currentTime, triggerTime) < delay) return false;

  // The step is per call, not per elapsed millisecond: from 10 at speed 0.03, 100 calls bring the
  // edge to 13.
  crumblePosition += crumbleSpeed * crumbleDirection;
  sound_crumbling(px);
  if (crumbleSpeed == 0) return false;  // scenery: the crumbling stays where it began

  const bool reached = crumbleDirection > 0 ? px <= crumblePosition : px >= crumblePosition;
  // A jump spares the player for this call only; the edge keeps moving, so landing behind it is a
  // catch.
  if (!reached || player.is_jumping() || player.is_invincible() || player.in_god_mode()) return false;

  stage().obj_stop(crumbleChannel);
  crumbleChannel = {};
  stage().speak(deathMessage);
  player.lose_all_health();
  // Practice leaves the player alive: the hands sink back, to rise again as on a fresh try.
  if (player.get_health() > 0) isTriggered = false;
  return true;
}

void GraspingHands::sound_crumbling(double playerX) {
  // A busy channel is only moved; one that has ended starts again while within hearing.
  if (crumbleChannel && stage().is_busy(crumbleChannel)) {
    crumbleChannel = stage().obj_update(crumbleChannel, playerX, crumblePosition);
  } else if (crumbleClip && within_hearing(playerX, crumblePosition)) {
    crumbleChannel = stage().obj_play(crumbleClip, playerX, crumblePosition);
  } else {
    crumbleChannel = {};
  }
}

void GraspingHands::trigger(uint32_t currentTime, double playerX) {
  if (isTriggered) return;
  isTriggered = true;
  triggerTime = currentTime;
  // The ground gives way behind the player: from the end they came in by.
  entryFromRight = playerX > (xRange.from + xRange.to) / 2.0;
  // For a range of 10 to 20, entering at 19 is past the midpoint 15, so the edge starts at 20 and
  // moves left.
  crumblePosition = entryFromRight ? xRange.to : xRange.from;
  crumbleDirection = entryFromRight ? -1 : 1;
  isReset = false;
  crumbleClip = sounds->get(soundPrefix);
  stage().play_sound(*sounds, clip_key("_start"), brannock::importantSound);
  stage().speak(warningMessage);
}

void GraspingHands::reset() {
  // Keeps the end clip from playing twice for one trigger.
  if (isReset) return;
  isTriggered = false;
  crumblePosition = 0;
  isReset = true;
  stage().obj_stop(crumbleChannel);
  crumbleChannel = {};
  stage().play_sound(*sounds, clip_key("_end"));
}

const std::string& GraspingHands::clip_key(std::string_view ending) {
  // The next call overwrites this buffer, so use the result before asking for another key.
  clipKey_.assign(soundPrefix).append(ending);
  return clipKey_;
}

}  // namespace mirk
