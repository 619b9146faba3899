#include "src/catapult.hpp"

#include <cmath>
#include <sstream>
#include <utility>

#include "libbrannock/random.hpp"
#include "src/player.hpp"

namespace mirk {

namespace {

const std::string playerHurtSound = "player_takes_damage";  // made once: a hit asks for no memory

bool invulnerable(const Player& player) { return player.is_invincible() || player.in_god_mode(); }

}  // namespace

// ---- Pumpkin -------------------------------------------------------------------------------

Pumpkin::Pumpkin(double startX, bool high, int dir, int playerMaxHealth, const nlohmann::json& soundOverrides)
    : x(startX), isHigh(high), direction(dir), damage(playerMaxHealth / 2), launchX(startX) {
  // Told apart by ear: the pumpkin to jump over sounds low. A pack may give either kind its own clip.
  const char* defaultKey = isHigh ? "pumpkin_low" : "pumpkin_high";
  soundName = defaultKey;
  if (soundOverrides.is_object()) {
    auto it = soundOverrides.find(defaultKey);
    if (it != soundOverrides.end() && it->is_string()) soundName = it->get<std::string>();
  }
}

bool Pumpkin::update(brannock::Stage& stage, const brannock::SoundBank& sounds, double playerX) {
  if (!isActive) return false;
  ++framesFlown;
  x = launchX + direction * speed * static_cast<double>(framesFlown);

  if (!flightClip) flightClip = sounds.get(soundName);
  if (soundChannel && stage.is_busy(soundChannel)) {
    soundChannel = stage.obj_update(soundChannel, playerX, x);
  } else if (*flightClip && within_hearing(playerX, x)) {
    soundChannel = stage.obj_play(*flightClip, playerX, x, true, brannock::SoundPriority::important);
  } else {
    soundChannel = {};
  }
  return true;
}

void Pumpkin::stop_sound(brannock::Stage& stage, const brannock::SoundBank& sounds, double playerX) {
  stage.obj_stop(soundChannel);
  soundChannel = {};
  // The burst is heard even from a pumpkin whose flight clip the pack left out.
  if (brannock::calculate_volume_and_pan(playerX, x).volume > 0) {
    stage.obj_play(sounds, "pumpkin_splat", playerX, x, false);
  }
}

bool Pumpkin::check_collision(const Player& player) const {
  if (!isActive || std::fabs(player.get_x() - x) >= 1.0) return false;
  // The low-sounding kind is jumped over; the other flies over a player who stays down.
  return isHigh ? !player.is_jumping() : player.is_jumping();
}

// ---- Catapult ------------------------------------------------------------------------------

Catapult::Catapult(double x, double y, SharedBank bank, double interval, double range, const ObjectProblems* problems)
    : Object(ObjectKind::Catapult, XRange{x, x}, y, "catapult", true, false, false, 0),
      sounds(std::move(bank)),
      fireInterval(interval),
      firingRange(range) {
  activePumpkins.reserve(4);  // a launch in play asks for no memory until several are in flight
  if (!(fireInterval > 0)) {
    std::ostringstream line;
    line << "Catapult at " << x << ": fireInterval " << interval << " is not above 0; using " << defaultFireInterval
         << " ms";
    (problems ? *problems : ObjectProblems(printed_problems()))("fireInterval", line.str());
    fireInterval = defaultFireInterval;
  }
}

Catapult::~Catapult() {
  for (Pumpkin& pumpkin : activePumpkins) stage().obj_stop(pumpkin.soundChannel);
}

void Catapult::update(uint32_t currentTime, Player& player) {
  if (!isActive) return;

  const bool inRange = std::fabs(player.get_x() - xPos) <= firingRange;
  if (inRange && !isFiring) {
    isFiring = true;
    lastFireTime = currentTime;  // the first shot waits one full interval
    stage().speak(activateMessage);
  } else if (!inRange && isFiring) {
    isFiring = false;
    stage().speak(deactivateMessage);
  }

  // A launched shot leaves even when the player has walked out of range meanwhile.
  if (pendingPumpkin && ticks_since(currentTime, pumpkinLaunchTime) >= 0) {
    PendingPumpkin& shot = *pendingPumpkin;
    activePumpkins.emplace_back(xPos, shot.isHigh, shot.direction, shot.playerMaxHealth, soundOverrides);
    pendingPumpkin.reset();
  }

  if (isFiring && ticks_since(currentTime, lastFireTime) >= fireInterval) fire(currentTime, player);

  update_pumpkins(player);
}

void Catapult::fire(uint32_t currentTime, const Player& player) {
  lastFireTime = currentTime;
  stage().play_directional_sound(*sounds, launchSound, player.get_x(), xPos, 3, 1.0,
                                   brannock::SoundPriority::important);
  // A shot still waiting for its launch (an interval below the launch delay) gives way to this one.
  pendingPumpkin = PendingPumpkin{
      .isHigh = brannock::randint(0, 1) == 1,
      .direction = player.get_x() > xPos ? 1 : -1,
      .playerMaxHealth = player.get_max_health(),
  };
  pumpkinLaunchTime = currentTime + launchDelay;
}

void Catapult::update_pumpkins(Player& player) {
  size_t kept = 0;
  for (size_t i = 0; i < activePumpkins.size(); ++i) {
    Pumpkin& pumpkin = activePumpkins[i];
    bool stays = pumpkin.update(stage(), *sounds, player.get_x());
    if (!stays) {
      pumpkin.stop_sound(stage(), *sounds, player.get_x());
    } else if (pumpkin.check_collision(player)) {
      // The hit may cost the last life, whose scene stops every sound; the burst follows it.
      player.take_damage(pumpkin.damage);
      pumpkin.stop_sound(stage(), *sounds, player.get_x());
      pumpkin.isActive = false;
      stays = false;
      if (!invulnerable(player)) stage().play_sound(*sounds, playerHurtSound, brannock::importantSound);
    }
    if (!stays) continue;
    if (kept != i) activePumpkins[kept] = std::move(activePumpkins[i]);
    ++kept;
  }
  activePumpkins.erase(activePumpkins.begin() + static_cast<std::ptrdiff_t>(kept), activePumpkins.end());
}

}  // namespace mirk
