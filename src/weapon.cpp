#include "src/weapon.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "libbrannock/json_record.hpp"

namespace mirk {

std::string underscores_to_spaces(std::string text) {
  std::replace(text.begin(), text.end(), '_', ' ');
  return text;
}

void append_underscores_as_spaces(std::string& out, std::string_view text) {
  const size_t start = out.size();
  out += text;
  std::replace(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), '_', ' ');
}

Weapon::Weapon(std::string name, double damage, double range, std::string attackSound, std::string hitSound,
               int cooldown, int attackDuration, double speedBonus, double jumpDurationBonus)
    : name(std::move(name)),
      damage(damage),
      range(range),
      attackSound(std::move(attackSound)),
      hitSound(std::move(hitSound)),
      cooldown(cooldown),
      attackDuration(attackDuration),
      speedBonus(speedBonus),
      jumpDurationBonus(jumpDurationBonus),
      originalName(this->name) {
  hitEnemies.reserve(roomForHitsPerAttack);
}

Weapon Weapon::create_rusty_shovel() {
  return Weapon("rusty_shovel", 2, 2, "player_shovel_attack", "player_shovel_hit");
}

Weapon Weapon::create_nunchucks() {
  return Weapon("nunchucks", 6, 4, "player_nunchuck_attack", "player_nunchuck_hit", 250, 100);
}

Weapon Weapon::create_witch_broom() {
  return Weapon("witch_broom", 3, 3, "player_broom_attack", "player_broom_hit", 500, 200, 1.17, 1.25);
}

// ---- the custom weapon record ---------------------------------------------------------

namespace {

using brannock::Refusal;
using brannock::RecordReader;

// Limits that keep later arithmetic (doubled attack windows, jump lengths in ms, scores) inside
// the integer range; no sane level comes near them.
constexpr double maxMilliseconds = 86'400'000;
constexpr double maxFactor = 100;
constexpr double maxCount = 1'000'000;

// The weapon's name, which every later complaint begins with.
std::string weapon_name(const RecordReader& in) {
  if (!in.value().is_object()) throw Refusal("Custom weapon record is not a JSON object");
  const nlohmann::json* name = in.find("name");
  if (!name) throw Refusal("Custom weapon record without \"name\"");
  if (!name->is_string() || name->get_ref<const std::string&>().empty()) {
    throw Refusal("Custom weapon record: \"name\" must be a text that is not empty");
  }
  return name->get<std::string>();
}

double required_number(const RecordReader& r, const char* key, double min, double max) {
  return *r.number_of(key, *r.require(key), min, max);
}

std::string required_text(const RecordReader& r, const char* key) { return *r.text_of(key, *r.require(key)); }

// An optional key is read twice over: text (or anything else) where a number belongs is no number
// at all and refuses the weapon, as a missing required key does; a number the weapon cannot use
// is named once and the key's default taken, so one odd value never costs the author the level.
class OptionalKeys {
 public:
  OptionalKeys(const RecordReader& refusing, const RecordReader& lenient) : refusing_(refusing), lenient_(lenient) {}

  double number_or(const char* key, double fallback, double min, double max) const {
    refuse_what_is_no_number(key);
    return lenient_.number_or(key, fallback, min, max);
  }
  std::optional<long long> whole(const char* key, double min, double max) const {
    refuse_what_is_no_number(key);
    return lenient_.whole(key, min, max);
  }
  std::optional<std::string> text(const char* key) const { return lenient_.text(key); }
  const RecordReader& refusing() const { return refusing_; }
  const RecordReader& lenient() const { return lenient_; }

 private:
  void refuse_what_is_no_number(const char* key) const {
    if (const nlohmann::json* value = refusing_.find(key)) refusing_.number_of(key, *value);
  }

  const RecordReader& refusing_;
  const RecordReader& lenient_;
};

// A count that is no number refuses the weapon; one out of range is left out, so that item is
// not needed.
std::map<std::string, int> requirements(const OptionalKeys& keys) {
  std::map<std::string, int> result;
  const nlohmann::json* value = keys.refusing().find("requires");
  if (!value) return result;
  if (!value->is_object()) {
    keys.lenient().fail("requires", "must be a map from item name to count");
    return result;
  }
  for (const auto& [item, count] : value->items()) {
    if (!count.is_number()) {
      keys.refusing().fail("requires", "needs a number for \"" + item + "\", not " + brannock::shown_value(count));
    }
    // A count given with a fraction is rounded, as every whole number of a record is.
    const double wanted = count.get<double>();
    if (!(wanted >= -0.5 && wanted <= maxCount)) {
      const std::string bounds = "from 0 to " + brannock::shown_number(maxCount);
      keys.lenient().fail("requires", "needs a whole number " + bounds + " for \"" + item + "\"");
      continue;
    }
    result[item] = static_cast<int>(std::max(0.0, std::round(wanted)));
  }
  return result;
}

// A name that is there but empty names no item.
std::optional<std::string> item_name(const OptionalKeys& keys, const char* key) {
  std::optional<std::string> name = keys.text(key);
  if (name && name->empty()) {
    keys.lenient().fail(key, "must name an item");
    return std::nullopt;
  }
  return name;
}

Weapon build_from_record(const nlohmann::json& record, const RecordReader::Report& passedOver,
                         std::vector<std::string>* asked) {
  RecordReader named(record, "");
  if (asked) named.keep_keys_asked(asked);
  const std::string name = weapon_name(named);
  const std::string where = "Custom weapon \"" + name + "\": ";
  RecordReader r(record, where);
  RecordReader lenient(record, where, brannock::OnBadValue::Ignore, passedOver);
  if (asked) {
    r.keep_keys_asked(asked);
    lenient.keep_keys_asked(asked);
  }
  const OptionalKeys optional(r, lenient);
  // Read one after another, so that the first bad key in the record's own order is the one named.
  const double damage = required_number(r, "damage", 0, maxCount);
  const double range = required_number(r, "range", 0, maxCount);
  std::string attackSound = required_text(r, "attack_sound");
  std::string hitSound = required_text(r, "hit_sound");
  Weapon weapon(name, damage, range, std::move(attackSound), std::move(hitSound));
  weapon.cooldown = static_cast<int>(std::lround(optional.number_or("cooldown", 500, 0, maxMilliseconds)));
  weapon.attackDuration = static_cast<int>(std::lround(optional.number_or("attack_duration", 200, 0, maxMilliseconds)));
  // A factor of 0 would leave the player standing and divide the footstep spacing by zero.
  weapon.speedBonus = optional.number_or("speed_bonus", 1.0, 0.01, maxFactor);
  weapon.jumpDurationBonus = optional.number_or("jump_bonus", 1.0, 0.01, maxFactor);
  if (auto key = optional.whole("key", 4, 10)) weapon.keyBinding = static_cast<int>(*key);
  weapon.displayName = optional.text("display_name").value_or(name);
  weapon.craftRequirements = requirements(optional);
  weapon.craftSound = optional.text("craft_sound");
  // Only a projectile weapon is told apart: every other type is a weapon held in the hand.
  weapon.weaponType = optional.text("weapon_type") == "projectile" ? "projectile" : "melee";
  weapon.ammoType = item_name(optional, "ammo_type");
  weapon.ammoCost = static_cast<int>(optional.whole("ammo_cost", 0, maxCount).value_or(1));
  weapon.projectileSpeed = optional.number_or("projectile_speed", 0.2, 0.001, maxFactor);
  return weapon;
}

}  // namespace

brannock::OrRefusal<Weapon> Weapon::create_from_json(const nlohmann::json& record,
                                                     const std::function<void(const std::string&)>& passedOver,
                                                     std::vector<std::string>* asked) {
  try {
    return build_from_record(record, passedOver, asked);
  } catch (const Refusal& refusal) {
    return refusal;
  }
}

// ---- attacks ----------------------------------------------------------------------------

bool Weapon::can_attack(uint32_t currentTime) const { return ticks_since(currentTime, lastAttackTime) >= cooldown; }

bool Weapon::start_attack(uint32_t currentTime) {
  if (!can_attack(currentTime)) return false;
  lastAttackTime = currentTime;
  hitEnemies.clear();
  return true;
}

bool Weapon::is_attack_active(uint32_t currentTime) const {
  int64_t elapsed = ticks_since(currentTime, lastAttackTime);
  return elapsed >= 0 && elapsed <= attackDuration;
}

std::pair<double, double> Weapon::get_attack_range(double playerPos, bool facingRight) const {
  if (facingRight) return {playerPos, playerPos + range};
  return {playerPos - range, playerPos};
}

bool Weapon::register_hit(const Enemy* enemy, uint32_t currentTime) {
  if (!is_attack_active(currentTime)) return false;
  auto place = std::lower_bound(hitEnemies.begin(), hitEnemies.end(), enemy);
  if (place != hitEnemies.end() && *place == enemy) return false;
  hitEnemies.insert(place, enemy);
  return true;
}

void Weapon::apply_override(const nlohmann::json& entry) {
  // Entries were checked, and their bad values reported, where the level read them.
  const RecordReader in = brannock::quiet_reader(entry);
  for (auto [key, field] : {std::pair{"name", &name}, {"attack_sound", &attackSound}, {"hit_sound", &hitSound}}) {
    if (std::optional<std::string> text = in.text(key)) *field = std::move(*text);
  }
}

std::string Weapon::spoken_name() const {
  std::string text;
  append_spoken_name(text);
  return text;
}

void Weapon::append_spoken_name(std::string& out) const {
  if (displayName) {
    out += *displayName;
  } else {
    append_underscores_as_spaces(out, name);
  }
}

}  // namespace mirk
