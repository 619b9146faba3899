// The death cry an enemy leaves where it fell: it plays there for the length of its clip.
#pragma once

#include <cstdint>
#include <string>

#include "src/object.hpp"

namespace mirk {

class DeathSound : public Object {
 public:
  static constexpr ObjectKind objectKind = ObjectKind::DeathSound;

  DeathSound(double x, double y, const std::string& enemyType, SharedBank sounds);

  // Starts the cry where the enemy fell, now: a cry made with its enemy waits for the death.
  void cry_at(double x, double y);

  void update(uint32_t currentTime);

  SharedBank sounds;
  std::string enemyType;
  uint32_t startTime;
  uint32_t soundDuration;  // ms
};

}  // namespace mirk
