// An open grave: a hazard the player falls into, unless they dig out its item or fill it in
// with the shovel.
#pragma once

#include <optional>
#include <string>

#include "src/object.hpp"

namespace mirk {

class Player;

class GraveObject : public Object {
 public:
  static constexpr ObjectKind objectKind = ObjectKind::Grave;

  GraveObject(double x, double y, SharedBank sounds, std::optional<std::string> item = std::nullopt,
              double zombieSpawnChance = 0);

  // Marks the item collected and gives true when the player digs for it the right way.
  bool collect_grave_item(const Player& player);
  bool can_fill_grave(const Player& player) const;
  bool fill_grave(const Player& player);

  std::optional<std::string> graveItem;
  bool isCollected = false;
  bool isFilled = false;
  SharedBank sounds;
  std::optional<std::string> itemSoundOverride;
};

// Digging and filling need the shovel in hand (by its original name, whatever a pack calls it),
// while ducking and not running.
bool player_can_dig(const Player& player);

}  // namespace mirk
