// The pumpkin catapult: while the player is in its range it throws pumpkins at them, low ones to
// jump over and high ones to stay under.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "src/level_problems.hpp"
#include "src/object.hpp"

namespace mirk {

class Player;

// A pumpkin in flight (not a world object). It flies until it hits the player or the level is
// replaced; out of hearing it is simply silent.
struct Pumpkin {
  static constexpr double defaultSpeed = 0.15;  // units per frame: 9 units a second at 60 frames

  // `soundOverrides` is the catapult's: read for the flight clip's name, not kept.
  Pumpkin(double x, bool isHigh, int direction, int playerMaxHealth, const nlohmann::json& soundOverrides);

  // One frame of flight; false once the pumpkin is no longer in play.
  // Its sounds go to its catapult's stage.
  bool update(brannock::Stage& stage, const brannock::SoundBank& sounds, double playerX);
  // Silences the flight and bursts the pumpkin where it is, when the player can hear that spot.
  void stop_sound(brannock::Stage& stage, const brannock::SoundBank& sounds, double playerX);
  bool check_collision(const Player& player) const;

  double x;
  bool isHigh;
  int direction;
  double speed = defaultSpeed;
  bool isActive = true;
  int damage;  // half the player's maximum health at the shot, rounded down
  brannock::Channel soundChannel;
  std::string soundName;

 private:
  // The position is worked out from the launch point and the frames flown rather than summed step
  // by step, so a pumpkin is exactly where its speed says after any number of frames.
  double launchX;
  long long framesFlown = 0;
  std::optional<brannock::ClipPtr> flightClip;  // asked of the bank once (null when it has none)
};

// A shot waiting for the end of its launch sound.
struct PendingPumpkin {
  bool isHigh = false;
  int direction = 1;
  int playerMaxHealth = 10;
};

class Catapult : public Object {
 public:
  static constexpr ObjectKind objectKind = ObjectKind::Catapult;
  static constexpr double defaultFireInterval = 5000;  // ms

  // A fire interval that is not above 0 would throw every frame; it takes the default instead.
  // A value it cannot use is told to `problems` (printed when none is given).
  Catapult(double x, double y, SharedBank sounds, double fireInterval = defaultFireInterval, double firingRange = 20,
           const ObjectProblems* problems = nullptr);
  ~Catapult() override;  // pumpkins in flight fall silent with the level that threw them

  void update(uint32_t currentTime, Player& player);
  void fire(uint32_t currentTime, const Player& player);
  // True while a shot waits or flies, or the player is in range: its frame then matters wherever
  // the player is.
  bool is_busy() const { return isFiring || pendingPumpkin || !activePumpkins.empty(); }

  SharedBank sounds;
  double fireInterval;  // ms
  double firingRange;
  uint32_t lastFireTime = 0;
  std::vector<Pumpkin> activePumpkins;
  bool isFiring = false;
  uint32_t launchDelay = 900;
  std::optional<PendingPumpkin> pendingPumpkin;
  uint32_t pumpkinLaunchTime = 0;
  std::string launchSound = "catapult_launch";
  nlohmann::json soundOverrides = nlohmann::json::object();
  std::string activateMessage = "Pumpkin catapult activates!";
  std::string deactivateMessage = "Out of pumpkin catapult range.";

 private:
  void update_pumpkins(Player& player);
};

}  // namespace mirk
