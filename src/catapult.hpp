// The pumpkin catapult: while the player is in its range it throws pumpkins at them, low ones to
// jump over and high ones to stay under.
//
// This first version builds the catapult and its fields; `update` is still a placeholder that
// never fires.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "src/object.hpp"

namespace mirk {

class Player;

// A pumpkin in flight (not a world object).
struct Pumpkin {
  Pumpkin(double x, bool isHigh, int direction, int playerMaxHealth, nlohmann::json soundOverrides);

  double x;
  bool isHigh;
  int direction;
  double speed = 0.15;
  bool isActive = true;
  int damage;  // half the player's maximum health at the shot, rounded down
  brannock::Channel soundChannel;
  std::string soundName;
  nlohmann::json soundOverrides;
};

// A shot waiting for the end of its launch sound.
struct PendingPumpkin {
  bool isHigh = false;
  int direction = 1;
  int playerMaxHealth = 10;
  nlohmann::json soundOverrides = nlohmann::json::object();
};

class Catapult : public Object {
 public:
  static constexpr ObjectKind objectKind = ObjectKind::Catapult;

  Catapult(double x, double y, SharedBank sounds, double fireInterval = 5000, double firingRange = 20);

  void update(uint32_t currentTime, Player& player);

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
};

}  // namespace mirk
