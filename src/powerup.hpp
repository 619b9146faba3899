// A dropped item bouncing along the ground, and what every item does when the player takes it:
// also the effect of a spider web, and the crafting of weapons from what the player holds.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "src/object.hpp"

namespace mirk {

class Level;
class Player;
class Weapon;

class PowerUp : public Object {
 public:
  static constexpr ObjectKind objectKind = ObjectKind::PowerUp;

  PowerUp(double x, double y, std::string itemType, SharedBank sounds, int direction, double leftBoundary = 1,
          double rightBoundary = 100);

  // Makes an item made ahead of its drop the item `type`.
  void become(std::string_view type);
  // Sets the item off from `x` towards `direction`: an item made before it is dropped.
  void set_off(double x, double y, int direction);
  // One frame of bouncing; false once the item is out of play (it got too far from the player).
  bool update(uint32_t currentTime, double playerPos);
  void apply_effect(Player& player, Level& level);
  void check_for_nunchucks(Player& player);
  void check_for_custom_weapons(Player& player);

  SharedBank sounds;
  std::string itemType;  // an item name (possibly a pack's themed name), or webSound
  int direction;
  double speed = 0.049;
  double _currentX;
  double leftBoundary;
  double rightBoundary;
  // A web effect's links: the level the released enemy joins, and the web (valid while the
  // effect is applied, which the level does at once).
  Level* level = nullptr;
  Object* webObject = nullptr;

 private:
  void apply_shin_bone(Player& player, Level& lvl);
  void apply_extra_life(Player& player, Level& lvl);
  void apply_web(Player& player);
  std::optional<brannock::ClipPtr> bounceClip_;  // "item_bounce", asked of the bank once
};

// A custom weapon record's "name" ("" when it has none that is text).
std::string custom_weapon_name(const nlohmann::json& record);
// Whether the player already owns, or was already given, the custom weapon of that name.
bool owns_custom_weapon(const Player& player, const std::string& name);
// Whether the player holds everything a custom weapon record "requires".
bool meets_requirements(const Player& player, const nlohmann::json& record);
// Makes the weapon of a custom record and gives it to the player: scores it, plays its craft
// sound and counts it as an item. Null (with a log line) when the record cannot make a weapon.
Weapon* award_custom_weapon(Player& player, const nlohmann::json& record, const brannock::SoundBank& sounds);

}  // namespace mirk
