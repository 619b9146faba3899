// A weapon: its damage, reach, timing, sounds, the bonuses it gives to walking and jumping, and
// the extra fields of weapons that level files define.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "libbrannock/refusal.hpp"

namespace mirk {

class Enemy;

// "witch_broom" -> "witch broom": how names made for files are read out.
std::string underscores_to_spaces(std::string text);
// The same at the end of `out`, for a text built in a kept string.
void append_underscores_as_spaces(std::string& out, std::string_view text);

// Milliseconds from `earlier` to `currentTime`, signed, so that a tick before the mark (a
// restored weapon, a clock that started later) reads as "not yet" instead of wrapping around.
inline int64_t ticks_since(uint32_t currentTime, uint32_t earlier) {
  return static_cast<int64_t>(currentTime) - static_cast<int64_t>(earlier);
}

class Weapon {
 public:
  Weapon(std::string name, double damage, double range, std::string attackSound, std::string hitSound,
         int cooldown = 500, int attackDuration = 200, double speedBonus = 1.0, double jumpDurationBonus = 1.0);

  // The built-ins. Every new player starts with the shovel.
  static Weapon create_rusty_shovel();
  static Weapon create_nunchucks();
  static Weapon create_witch_broom();
  // A weapon from a level file's custom weapon record. A record with a required key missing or
  // unusable, or with something other than a number where a number belongs, builds nothing: it
  // is refused, naming the weapon and the key. An optional value the weapon cannot use (out of
  // range, or not text where text belongs) takes its default, and `passedOver` (when given) is
  // told one line naming the weapon and the key. `asked`, when given, is told every key the
  // record is read for (what it has besides is read by nobody).
  static brannock::OrRefusal<Weapon> create_from_json(const nlohmann::json& record,
                                                      const std::function<void(const std::string&)>& passedOver = nullptr,
                                                      std::vector<std::string>* asked = nullptr);

  bool can_attack(uint32_t currentTime) const;
  // Starts an attack when the cooldown allows it; a new attack may hit every enemy again.
  bool start_attack(uint32_t currentTime);
  // The attack window, both ends included.
  bool is_attack_active(uint32_t currentTime) const;
  // (low, high) of the reach from `playerPos` in the facing direction.
  std::pair<double, double> get_attack_range(double playerPos, bool facingRight) const;
  // True, and the enemy is remembered, only for the first hit on it within an open window.
  bool register_hit(const Enemy* enemy, uint32_t currentTime);

  // A level's weapon override entry ({"name", "attack_sound", "hit_sound"}, all optional): each
  // text present replaces that field. `originalName` never changes.
  void apply_override(const nlohmann::json& entry);

  bool is_projectile() const { return weaponType == "projectile"; }
  // What the game says when the weapon is wielded: its display name, or its name read out.
  std::string spoken_name() const;
  // The same at the end of `out`, for a text built in a kept string.
  void append_spoken_name(std::string& out) const;

  std::string name;
  double damage;
  double range;
  std::string attackSound;
  std::string hitSound;
  int cooldown;
  int attackDuration;
  double speedBonus;
  double jumpDurationBonus;

  std::string originalName;  // identifies the weapon through renames (keys, digging, saves)
  uint32_t lastAttackTime = 0;
  // Sorted, with room made when the weapon is made, so a hit in play asks for no memory.
  std::vector<const Enemy*> hitEnemies;
  static constexpr size_t roomForHitsPerAttack = 16;

  // Fields of weapons made from a level's record; the built-ins keep these defaults.
  std::optional<int> keyBinding;  // 4 to 9 for those number keys, 10 for the 0 key
  std::optional<std::string> displayName;
  std::map<std::string, int> craftRequirements;
  std::optional<std::string> craftSound;
  std::string weaponType = "melee";  // or "projectile"
  std::optional<std::string> ammoType;
  int ammoCost = 1;
  double projectileSpeed = 0.2;
};

}  // namespace mirk
