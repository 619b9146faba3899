// A skull storm: while the player is under it, skulls fall at random places along it.
//
// This first version builds the storm and its fields; `update` is still a placeholder that lets
// no skull fall.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "src/object.hpp"

namespace mirk {

class Player;

struct Skull {
  double x = 0;  // where it lands
  uint32_t start_time = 0;
  uint32_t fall_duration = 0;  // ms: the storm's height times 100
  uint32_t land_time = 0;
  brannock::Channel channel;
};

class SkullStorm : public Object {
 public:
  static constexpr ObjectKind objectKind = ObjectKind::SkullStorm;

  // `minFreqSeconds` and `maxFreqSeconds` bound the wait between skulls, in seconds.
  SkullStorm(XRange xRange, double y, SharedBank sounds, int damage = 5, int maxSkulls = 3, double minFreqSeconds = 2,
             double maxFreqSeconds = 5);

  void update(uint32_t currentTime, Player& player);

  SharedBank sounds;
  int damage;
  int maxSkulls;
  uint32_t minFreq;  // ms
  uint32_t maxFreq;  // ms
  std::vector<Skull> activeSkulls;
  uint32_t lastSkullTime = 0;
  uint32_t nextSkullDelay;
  bool playerInRange = false;
  std::string endMessage = "Skull storm ended.";
  std::string hitMessage = "Hit by falling skull!";
};

}  // namespace mirk
