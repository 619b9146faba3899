// A coffin: break it with a jumping attack and it drops an item that bounces away.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "src/object.hpp"
#include "src/powerup.hpp"

namespace mirk {

class Level;

class CoffinObject : public Object {
 public:
  static constexpr ObjectKind objectKind = ObjectKind::Coffin;

  CoffinObject(double x, double y, SharedBank sounds, Level& level, std::string item = "random");

  // Breaks the coffin and leaves its item in `droppedItem`; false when already broken.
  bool hit(double playerPos);

  SharedBank sounds;
  Level* level;  // read freely, changed only through its ways in (level.hpp)
  bool isBroken = false;
  // Made with the coffin, so that breaking it asks for no memory; which item it is, and where it
  // goes, is decided when the coffin breaks.
  std::unique_ptr<PowerUp> droppedItem;
  std::string specifiedItem;
  std::optional<std::string> itemSoundOverride;
};

}  // namespace mirk
