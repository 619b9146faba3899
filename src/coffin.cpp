#include "src/coffin.hpp"

#include <utility>

#include "libbrannock/random.hpp"
#include "libbrannock/sound.hpp"
#include "src/item_types.hpp"
#include "src/level.hpp"

namespace mirk {

CoffinObject::CoffinObject(double x, double y, SharedBank bank, Level& owner, std::string item)
    : Object(ObjectKind::Coffin, XRange{x, x}, y, "coffin", true, false, false, 0),
      sounds(std::move(bank)),
      level(&owner),
      droppedItem(std::make_unique<PowerUp>(x, y, "", sounds, 1, owner.leftBoundary, owner.rightBoundary)),
      specifiedItem(std::move(item)) {
  play_on(owner.stage);
  droppedItem->play_on(owner.stage);
}

bool CoffinObject::hit(double /*playerPos*/) {
  if (isBroken) return false;
  isBroken = true;
  stage().play_sound(*sounds, "coffin_shatter");
  level->add_points(500);
  level->player.get_stats().update_stat("Coffins broken");
  stop_sound();
  isActive = false;

  // "random" and names that are no item both give a random item of the level's kind.
  std::string item = ItemProperties::is_valid_item(specifiedItem)
                         ? specifiedItem
                         : ItemProperties::get_random_item(level->is_survival());
  const int dir = brannock::randint(0, 1) == 0 ? -1 : 1;
  const int distance = static_cast<int>(brannock::randint(1, 2));
  if (itemSoundOverride) item = *itemSoundOverride;
  if (!droppedItem) return true;  // nothing left in it to drop
  droppedItem->sounds = sounds;  // the coffin's own bank, if a pack re-sounded it since
  droppedItem->become(item);
  droppedItem->set_off(xPos + dir * distance, yPos, dir);
  return true;
}

}  // namespace mirk
