// A way into a player's state for tests: sets a scene that play reaches only with sounds and time
// of its own (standing in the air, a step half walked, health at a chosen value, an end of a web
// slowdown set by hand) and reads what the game never asks for. The game changes the player only
// through its operations; use the real ones where they do what the test needs.
#pragma once

#include <cstdint>
#include <optional>

#include "src/player.hpp"

namespace mirk {

struct PlayerTestAccess {
  static void set_jumping(Player& player, bool jumping) { player.isJumping = jumping; }
  static void set_ducking(Player& player, bool ducking) { player.isDucking = ducking; }
  static void set_facing_right(Player& player, bool right) { player.facingRight = right; }
  // Only the flag: no start time, no warnings to come.
  static void set_invincible(Player& player, bool invincible) { player.isInvincible = invincible; }
  // Without the rules of a loss: no refusal, no life lost.
  static void set_health(Player& player, int health) { player._health = health; }
  static void unequip(Player& player) { player.currentWeapon = nullptr; }

  static void set_last_step(Player& player, uint32_t time, double distanceSince) {
    player.lastStepTime = time;
    player.distanceSinceLastStep = distanceSince;
  }
  static uint32_t last_step_time(const Player& player) { return player.lastStepTime; }
  static double distance_since_last_step(const Player& player) { return player.distanceSinceLastStep; }

  // A slowdown's end time and speed set by hand, without a web to remember what it took.
  static void set_web_end_by_hand(Player& player, uint32_t endTime, double speed) {
    player.webPenaltyEndTime = endTime;
    player.moveSpeed = speed;
  }
  static std::optional<int> invincibility_countdown(const Player& player) { return player._last_countdown; }
};

}  // namespace mirk

using mirk::PlayerTestAccess;
