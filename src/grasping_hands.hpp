// Grasping hands: a stretch of ground that crumbles behind the player once they step on it and
// drags down a player it catches. The edge starts at the end the player came in by and follows
// them; leaving by the far end before it arrives is the way out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "src/level_problems.hpp"
#include "src/object.hpp"

namespace mirk {

class Player;

class GraspingHands : public Object {
 public:
  static constexpr ObjectKind objectKind = ObjectKind::GraspingHands;
  static constexpr double defaultCrumbleSpeed = 0.03;  // units per frame

  // A negative delay counts as none. Hands whose crumble speed is 0 (or below) never move and
  // never reach the player: pack authors place such hands as scenery.
  // A delay it cannot use is told to `problems` (printed when none is given).
  GraspingHands(XRange xRange, double y, SharedBank sounds, double delay = 1000,
                double crumbleSpeed = defaultCrumbleSpeed, const ObjectProblems* problems = nullptr);
  ~GraspingHands() override;  // the crumbling must not outlive the trap

  // True when the player was caught in this call.
  bool update(uint32_t currentTime, Player& player);
  void trigger(uint32_t currentTime, double playerX);
  void reset();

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

 private:
  void sound_crumbling(double playerX);
  // The key of the clip heard as the trap starts or ends: soundPrefix and `ending`, made in room
  // kept from the start, so that a trigger in play asks for no memory.
  const std::string& clip_key(std::string_view ending);
  brannock::ClipPtr crumbleClip;  // asked of the bank at each trigger, not every frame
  std::string clipKey_;
};

}  // namespace mirk
