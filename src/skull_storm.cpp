/*
 * Drops skulls at random spots along a stretch of ground while the player stands in it. The update
 * method notices the player entering or leaving, moves each falling sound or lands its skull, then
 * may add a new skull. Skulls in the air sit in activeSkulls with their start and landing ticks,
 * so height and landing are worked out from the current tick. Leaving the range or destroying the
 * storm stops their sounds and empties the list.
 */
#include "src/skull_storm.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>

#include "libbrannock/random.hpp"
#include "src/player.hpp"

namespace mirk {

namespace {
uint32_t seconds_to_ms(double seconds) { return static_cast<uint32_t>(std::clamp(seconds, 0.0, 86400.0) * 1000.0); }

constexpr const char* fallingSoundPattern = "falling_skull";
// Keys too long for a string's own room, made once: a frame that plays them asks for no memory.
const std::string stormEndsSound = "skull_storm_ends";
const std::string playerHurtSound = "player_takes_damage";
}  // namespace

// nextSkullDelay is drawn from minFreq and maxFreq, so both must stay declared before it in the
// class.
SkullStorm::SkullStorm(XRange range, double y, SharedBank bank, int damageValue, int maximumSkulls,
                       double minFreqSeconds, double maxFreqSeconds)
    : Object(ObjectKind::SkullStorm, range, y, "", true, false, false, 0),
      sounds(std::move(bank)),
      damage(damageValue),
      maxSkulls(maximumSkulls),
      minFreq(seconds_to_ms(std::min(minFreqSeconds, maxFreqSeconds))),
      maxFreq(seconds_to_ms(std::max(minFreqSeconds, maxFreqSeconds))),
      nextSkullDelay(static_cast<uint32_t>(brannock::randint(minFreq, maxFreq))) {
  // Must come before the casts to size_t here and in update, where a negative limit would become a
  // huge one.
  maxSkulls = std::max(maxSkulls, 0);
  activeSkulls.reserve(static_cast<size_t>(std::min(maxSkulls, 64)));
}

SkullStorm::~SkullStorm() { silence_skulls(); }

uint32_t SkullStorm::fall_duration() const {
  // A storm on or below the ground drops its skulls at once; none falls longer than a day.
  return static_cast<uint32_t>(std::clamp(yPos * 100.0, 0.0, 86'400'000.0));
}

void SkullStorm::update(uint32_t currentTime, Player& player) {
  if (!isActive) return;

  const bool inStorm = xRange.from <= player.get_x() && player.get_x() <= xRange.to;
  if (inStorm && !playerInRange) {
    stage().play_sound(*sounds, "skull_storm", brannock::importantSound);
    playerInRange = true;
    // carry_falling_sounds dereferences fallingClips, so the search must have run before any skull
    // is carried.
    find_falling_clips();
  } else if (!inStorm && playerInRange) {
    playerInRange = false;
    stage().play_sound(*sounds, stormEndsSound);
    stage().speak(endMessage);
    silence_skulls();  // skulls still in the air vanish harmlessly
  }
  if (!inStorm) return;

  carry_falling_sounds(currentTime, player);

  // The wait runs on while the player is away, so walking back in after it has passed can drop a
  // skull in that same update.
  if (activeSkulls.size() < static_cast<size_t>(maxSkulls) &&
      ticks_since(currentTime, lastSkullTime) >= nextSkullDelay) {
    spawn_skull(currentTime);
  }
}

void SkullStorm::find_falling_clips() {
  if (!fallingClips) fallingClips = brannock::find_matching_clips(fallingSoundPattern, *sounds);
}

void SkullStorm::carry_falling_sounds(uint32_t currentTime, Player& player) {
  const double scaleTop = std::max(fallingSoundTop, yPos);
  size_t kept = 0;
  for (size_t i = 0; i < activeSkulls.size(); ++i) {
    Skull& skull = activeSkulls[i];
    if (currentTime >= skull.land_time) {
      handle_landing(skull, player);
      continue;
    }
    // Not landed yet, so the fall lasts longer than 0 ms.
    const double fallen = static_cast<double>(currentTime - skull.start_time) / skull.fall_duration;
    // With yPos 10 a fall takes 1000 ms; 250 ms in, fallen is 0.25 and height 7.5.
    const double height = yPos * (1.0 - fallen);
    if (skull.channel || !fallingClips->empty()) {
      skull.channel =
          stage().play_random_falling(*fallingClips, player.get_x(), skull.x, yPos, height, scaleTop, skull.channel);
    }
    // Closes the gaps landed skulls leave: if the first of three lands, the others move to slots 0
    // and 1 and the resize drops the last.
    if (kept != i) activeSkulls[kept] = activeSkulls[i];
    ++kept;
  }
  activeSkulls.resize(kept);
}

void SkullStorm::spawn_skull(uint32_t currentTime) {
  lastSkullTime = currentTime;
  nextSkullDelay = static_cast<uint32_t>(brannock::randint(minFreq, maxFreq));
  const uint32_t fall = fall_duration();
  activeSkulls.push_back(Skull{.x = brannock::uniform(xRange.from, xRange.to),
                               .start_time = currentTime,
                               .fall_duration = fall,
                               .land_time = currentTime + fall,
                               .channel = {}});
}

// Exactly one unit away is a miss: a skull at 12.0 hits a player at 11.5 but not at 11.0. This
// runs inside the loop over activeSkulls, so it must not add or remove skulls.
void SkullStorm::handle_landing(Skull& skull, Player& player) {
  stage().obj_stop(skull.channel);
  skull.channel = {};
  stage().obj_play(*sounds, "skull_lands", player.get_x(), skull.x, false);
  // Neither jumping nor ducking helps: only standing clear of the spot does.
  if (std::fabs(player.get_x() - skull.x) >= 1.0 || player.is_invincible() || player.in_god_mode()) return;
  player.take_damage(std::max(0, damage));
  stage().play_sound(*sounds, playerHurtSound, brannock::importantSound);
  stage().speak(hitMessage);
}

void SkullStorm::silence_skulls() {
  for (Skull& skull : activeSkulls) stage().obj_stop(skull.channel);
  activeSkulls.clear();
}

}  // namespace mirk
