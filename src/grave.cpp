/*
 * Settles whether a grave yields its item or is filled in. Both need player_can_dig, and a flag
 * set on success refuses a second time.
 */
#include "src/grave.hpp"

#include <utility>

#include "src/player.hpp"

namespace mirk {

GraveObject::GraveObject(double x, double y, SharedBank bank, std::optional<std::string> item, double zombieChance)
    : Object(ObjectKind::Grave, XRange{x, x}, y, "grave", true, false, true, zombieChance),
      graveItem(std::move(item)),
      sounds(std::move(bank)) {}

bool player_can_dig(const Player& player) {
  return player.is_ducking() && !player.is_running() && player.get_current_weapon() &&
         player.get_current_weapon()->originalName == "rusty_shovel";
}

bool GraveObject::collect_grave_item(const Player& player) {
  if (!graveItem || isCollected) return false;
  if (!player_can_dig(player)) return false;
  isCollected = true;
  return true;
}

bool GraveObject::can_fill_grave(const Player& player) const {
  // Collecting leaves graveItem set, so a grave that held an item cannot be filled even after the
  // item is dug out.
  if (graveItem || isFilled) return false;
  return player_can_dig(player);
}

bool GraveObject::fill_grave(const Player& player) {
  if (!can_fill_grave(player)) return false;
  isFilled = true;
  isHazard = false;
  return true;
}

}  // namespace mirk
