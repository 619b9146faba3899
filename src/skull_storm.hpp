// A skull storm: while the player is under it, skulls fall at random places along it. Each skull
// is heard swelling as it comes down and hurts a player standing within a unit of where it lands.
#pragma once

#include <cstdint>
#include <optional>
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
  static constexpr int defaultMaxSkulls = 3;
  // The height at which a falling sound is silent; a higher storm stretches the scale to its own
  // height, so its skulls are heard from the start of their fall instead of only its lower part.
  static constexpr double fallingSoundTop = 20;

  // `minFreqSeconds` and `maxFreqSeconds` bound the wait between skulls, in seconds; given the
  // wrong way round they still mean that span. A storm of at most 0 skulls drops none: only
  // its enter and leave clips play, as scenery.
  SkullStorm(XRange xRange, double y, SharedBank sounds, int damage = 5, int maxSkulls = defaultMaxSkulls,
             double minFreqSeconds = 2, double maxFreqSeconds = 5);
  ~SkullStorm() override;  // skulls in the air fall silent with the storm

  void update(uint32_t currentTime, Player& player);
  // Asks the storm's bank for its "falling_skull" clips, the first time only. The level asks once
  // the bank is final (after the pack's overrides), as the search asks for memory and walking
  // into the storm in play must not; a storm made otherwise asks as the player first walks in.
  void find_falling_clips();
  void spawn_skull(uint32_t currentTime);
  void handle_landing(Skull& skull, Player& player);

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

 private:
  void silence_skulls();
  void carry_falling_sounds(uint32_t currentTime, Player& player);
  uint32_t fall_duration() const;
  // The "falling_skull" clips: each skull picks among them as it starts.
  std::optional<std::vector<brannock::ClipPtr>> fallingClips;
};

}  // namespace mirk
