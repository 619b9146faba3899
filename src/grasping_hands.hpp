// Grasping hands: a stretch of ground that crumbles behind the player once they step on it and
// drags down a player it catches.
//
// This first version builds the trap and its fields; `update` is still a placeholder that never
// triggers.
#pragma once

#include <cstdint>
#include <string>

#include "src/object.hpp"

namespace mirk {

class Player;

class GraspingHands : public Object {
 public:
  static constexpr ObjectKind objectKind = ObjectKind::GraspingHands;

  GraspingHands(XRange xRange, double y, SharedBank sounds, double delay = 1000, double crumbleSpeed = 0.03);
  ~GraspingHands() override;  // the crumbling must not outlive the trap

  // True when the player was caught in this call.
  bool update(uint32_t currentTime, Player& player);

  SharedBank sounds;
  double delay;  // ms
  double crumbleSpeed;
  std::string soundPrefix = "grasping_hands";
  std::string warningMessage = "The ground crumbles as the dead reach for you.";
  std::string deathMessage = "The hands of the dead drag you down!";
  bool isTriggered = false;
  uint32_t triggerTime = 0;
  double crumblePosition = 0;
  bool isReset = true;
  brannock::Channel crumbleChannel;
  bool entryFromRight = false;
  int crumbleDirection = 1;
};

}  // namespace mirk
