#include "src/weapon.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace mirk {

std::string underscores_to_spaces(std::string text) {
  std::replace(text.begin(), text.end(), '_', ' ');
  return text;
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
      originalName(this->name) {}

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

// Thrown while reading one record and turned into the refusal message at the boundary.
class RecordError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Limits that keep later arithmetic (doubled attack windows, jump lengths in ms, scores) inside
// the integer range; no sane level comes near them.
constexpr double maxMilliseconds = 86'400'000;
constexpr double maxFactor = 100;
constexpr double maxCount = 1'000'000;

class RecordReader {
 public:
  explicit RecordReader(const nlohmann::json& record) : record_(record) {
    if (!record.is_object()) throw RecordError("Custom weapon record is not a JSON object");
    const nlohmann::json* name = find("name");
    if (!name) throw RecordError("Custom weapon record without \"name\"");
    if (!name->is_string() || name->get<std::string>().empty()) {
      throw RecordError("Custom weapon record: \"name\" must be a text that is not empty");
    }
    name_ = name->get<std::string>();
  }

  const std::string& name() const { return name_; }

  std::string required_text(const char* key) const { return text(key, true).value(); }

  std::optional<std::string> optional_text(const char* key) const { return text(key, false); }

  double required_number(const char* key, double min, double max) const { return number(key, min, max, true).value(); }

  double number_or(const char* key, double fallback, double min, double max) const {
    return number(key, min, max, false).value_or(fallback);
  }

  std::optional<int> whole_number(const char* key, double min, double max) const {
    auto value = number(key, min, max, false);
    if (!value) return std::nullopt;
    if (*value != std::floor(*value)) fail(key, "must be a whole number");
    return static_cast<int>(*value);
  }

  std::map<std::string, int> requirements() const {
    std::map<std::string, int> result;
    const nlohmann::json* value = find("requires");
    if (!value) return result;
    if (!value->is_object()) fail("requires", "must be a map from item name to count");
    for (const auto& [item, count] : value->items()) {
      if (!count.is_number() || count.get<double>() < 0 || count.get<double>() > maxCount ||
          count.get<double>() != std::floor(count.get<double>())) {
        fail("requires", "needs a whole number of at least 0 for \"" + item + "\"");
      }
      result[item] = count.get<int>();
    }
    return result;
  }

  [[noreturn]] void fail(const char* key, const std::string& problem) const {
    throw RecordError("Custom weapon \"" + name_ + "\": \"" + key + "\" " + problem);
  }

 private:
  // A key given as null counts as left out.
  const nlohmann::json* find(const char* key) const {
    auto it = record_.find(key);
    return (it == record_.end() || it->is_null()) ? nullptr : &*it;
  }

  std::optional<std::string> text(const char* key, bool required) const {
    const nlohmann::json* value = find(key);
    if (!value) {
      if (required) fail(key, "is missing");
      return std::nullopt;
    }
    if (!value->is_string()) fail(key, "must be a text");
    return value->get<std::string>();
  }

  std::optional<double> number(const char* key, double min, double max, bool required) const {
    const nlohmann::json* value = find(key);
    if (!value) {
      if (required) fail(key, "is missing");
      return std::nullopt;
    }
    if (!value->is_number()) fail(key, "must be a number");
    double n = value->get<double>();
    if (n < min || n > max) fail(key, range_text(min, max));
    return n;
  }

  static std::string range_text(double min, double max) {
    auto show = [](double v) {
      std::string s = std::to_string(v);
      s.erase(s.find_last_not_of('0') + 1);
      if (s.back() == '.') s.pop_back();
      return s;
    };
    return "must be from " + show(min) + " to " + show(max);
  }

  const nlohmann::json& record_;
  std::string name_;
};

Weapon build_from_record(const nlohmann::json& record) {
  RecordReader r(record);
  Weapon weapon(r.name(), r.required_number("damage", 0, maxCount), r.required_number("range", 0, maxCount),
                r.required_text("attack_sound"), r.required_text("hit_sound"));
  weapon.cooldown = static_cast<int>(std::lround(r.number_or("cooldown", 500, 0, maxMilliseconds)));
  weapon.attackDuration = static_cast<int>(std::lround(r.number_or("attack_duration", 200, 0, maxMilliseconds)));
  // A factor of 0 would leave the player standing and divide the footstep spacing by zero.
  weapon.speedBonus = r.number_or("speed_bonus", 1.0, 0.01, maxFactor);
  weapon.jumpDurationBonus = r.number_or("jump_bonus", 1.0, 0.01, maxFactor);
  weapon.keyBinding = r.whole_number("key", 4, 10);
  weapon.displayName = r.optional_text("display_name").value_or(r.name());
  weapon.craftRequirements = r.requirements();
  weapon.craftSound = r.optional_text("craft_sound");
  weapon.weaponType = r.optional_text("weapon_type").value_or("melee");
  if (weapon.weaponType != "melee" && weapon.weaponType != "projectile") {
    r.fail("weapon_type", "must be \"melee\" or \"projectile\"");
  }
  weapon.ammoType = r.optional_text("ammo_type");
  if (weapon.ammoType && weapon.ammoType->empty()) r.fail("ammo_type", "must name an item");
  weapon.ammoCost = r.whole_number("ammo_cost", 0, maxCount).value_or(1);
  weapon.projectileSpeed = r.number_or("projectile_speed", 0.2, 0.001, maxFactor);
  return weapon;
}

}  // namespace

std::optional<Weapon> Weapon::create_from_json(const nlohmann::json& record, std::string* error) {
  try {
    return build_from_record(record);
  } catch (const RecordError& e) {
    if (error) *error = e.what();
  } catch (const nlohmann::json::exception& e) {
    if (error) *error = std::string("Custom weapon record could not be read: ") + e.what();
  }
  return std::nullopt;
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
  return hitEnemies.insert(enemy).second;
}

void Weapon::apply_override(const nlohmann::json& entry) {
  if (!entry.is_object()) return;
  auto take = [&entry](const char* key, std::string& field) {
    auto it = entry.find(key);
    if (it != entry.end() && it->is_string()) field = it->get<std::string>();
  };
  take("name", name);
  take("attack_sound", attackSound);
  take("hit_sound", hitSound);
}

std::string Weapon::spoken_name() const { return displayName ? *displayName : underscores_to_spaces(name); }

}  // namespace mirk
