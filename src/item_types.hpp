// The seven item kinds, their names (which are also their sound names) and the random draws.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace mirk {

enum class ItemType { GUTS, HAND_OF_GLORY, JACK_O_LANTERN, SHIN_BONE, EXTRA_LIFE, CAULDRON, WITCH_BROOM };

class ItemProperties {
 public:
  using Entry = std::pair<ItemType, std::string_view>;

  static constexpr std::array<Entry, 7> ALL_ITEMS{{
      {ItemType::GUTS, "guts"},
      {ItemType::HAND_OF_GLORY, "hand_of_glory"},
      {ItemType::JACK_O_LANTERN, "jack_o_lantern"},
      {ItemType::SHIN_BONE, "shin_bone"},
      {ItemType::EXTRA_LIFE, "extra_life"},
      {ItemType::CAULDRON, "cauldron"},
      {ItemType::WITCH_BROOM, "witch_broom"},
  }};
  // What a coffin or a grave with "random" may hold.
  static constexpr std::array<Entry, 2> STORY_MODE_ELIGIBLE{{
      {ItemType::HAND_OF_GLORY, "hand_of_glory"},
      {ItemType::JACK_O_LANTERN, "jack_o_lantern"},
  }};
  static constexpr std::array<Entry, 4> SURVIVAL_MODE_ELIGIBLE{{
      {ItemType::HAND_OF_GLORY, "hand_of_glory"},
      {ItemType::JACK_O_LANTERN, "jack_o_lantern"},
      {ItemType::GUTS, "guts"},
      {ItemType::SHIN_BONE, "shin_bone"},
  }};

  static std::string get_sound_name(ItemType itemType);
  static std::string get_random_item(bool survivalMode = false);
  static bool is_valid_item(std::string_view itemName);
  static std::optional<ItemType> get_item_type(std::string_view itemName);
};

// Packs may rename items through their sound overrides; two themed names act as the item they
// stand for. Any other name is its own effect name.
std::string_view effect_item_name(std::string_view itemName);

}  // namespace mirk
