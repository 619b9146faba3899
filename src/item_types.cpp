/*
 * Translates between item types and names by scanning ALL_ITEMS, draws random names from the list
 * for the mode, and maps themed names to the item they act as.
 */
#include "src/item_types.hpp"

#include "libbrannock/random.hpp"

namespace mirk {

std::string ItemProperties::get_sound_name(ItemType itemType) {
  for (const auto& [type, name] : ALL_ITEMS) {
    if (type == itemType) return std::string(name);
  }
  return {};
}

std::string ItemProperties::get_random_item(bool survivalMode) {
  if (survivalMode) return std::string(brannock::choice(SURVIVAL_MODE_ELIGIBLE).second);
  return std::string(brannock::choice(STORY_MODE_ELIGIBLE).second);
}

bool ItemProperties::is_valid_item(std::string_view itemName) { return get_item_type(itemName).has_value(); }

std::optional<ItemType> ItemProperties::get_item_type(std::string_view itemName) {
  for (const auto& [type, name] : ALL_ITEMS) {
    if (name == itemName) return type;
  }
  return std::nullopt;
}

// The result may view the caller's own characters, so the storage behind itemName must outlive it.
std::string_view effect_item_name(std::string_view itemName) {
  if (itemName == "candy_cane") return "shin_bone";
  if (itemName == "reindeer_guts") return "guts";
  return itemName;
}

}  // namespace mirk
