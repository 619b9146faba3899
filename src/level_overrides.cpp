// A pack's weapon overrides and custom weapons, and the sound overrides of single objects.
#include <string>

#include "src/level.hpp"

namespace mirk {

using nlohmann::json;

void Level::_apply_weapon_overrides(const json& overrides) {
  for (Weapon& weapon : player.weapons) {
    auto entry = overrides.find(weapon.originalName);
    if (entry != overrides.end()) weapon.apply_override(*entry);
  }
  // Weapons gained later on this level get the same treatment from the player.
  player.set_weapon_overrides(overrides);
}

void Level::_load_custom_weapons(const json& records) {
  player.set_custom_weapons(records);
  if (player.customWeapons) {
    for (json& record : *player.customWeapons) {
      auto entry = weaponOverrides.find(custom_weapon_name(record));
      if (entry == weaponOverrides.end() || !entry->is_object()) continue;
      if (entry->contains("name")) record["display_name"] = (*entry)["name"];
      if (entry->contains("attack_sound")) record["attack_sound"] = (*entry)["attack_sound"];
      if (entry->contains("hit_sound")) record["hit_sound"] = (*entry)["hit_sound"];
    }
  }
  _check_initial_custom_weapons();
}

void Level::_check_initial_custom_weapons() {
  if (!player.customWeapons || player.customWeapons->empty()) return;
  for (const json& record : *player.customWeapons) {
    auto needs = record.find("requires");
    if (needs != record.end() && !needs->empty()) continue;  // made later, by the crafting check
    if (owns_custom_weapon(player, custom_weapon_name(record))) continue;
    award_custom_weapon(player, record, sounds);  // not wielded, unless it is the only weapon
  }
}

// First version: the object keeps its own sounds and settings. The rules for "base", messages,
// grave and coffin items, clip replacement and web settings come with the overrides work.
void Level::_apply_object_sound_overrides(Object& /*obj*/, const json& /*soundOverrides*/) {}

}  // namespace mirk
