#include "src/level_record.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <utility>

#include "libbrannock/utils.hpp"

namespace mirk {

using nlohmann::json;

namespace {

std::string describe(const json& value) { return brannock::json_text(value, 40); }

// Reads one JSON record with defaults; every complaint names where the record sits in the level.
class Reader {
 public:
  Reader(const json& record, std::string where) : record_(record), where_(std::move(where)) {}

  [[noreturn]] void fail(const std::string& key, const std::string& problem) const {
    throw LevelError(where_ + "\"" + key + "\" " + problem);
  }

  // The value of a key; JSON null counts as absent.
  const json* find(const std::string& key) const {
    auto it = record_.find(key);
    if (it == record_.end() || it->is_null()) return nullptr;
    return &*it;
  }
  const json& require(const std::string& key) const {
    const json* value = find(key);
    if (!value) fail(key, "is missing");
    return *value;
  }

  double to_number(const std::string& key, const json& value) const {
    if (!value.is_number()) fail(key, "must be a number, not " + describe(value));
    double number = value.get<double>();
    if (!std::isfinite(number)) fail(key, "must be a finite number");
    return number;
  }
  double to_position(const std::string& key, const json& value) const {
    double number = to_number(key, value);
    if (std::fabs(number) > maxLevelCoordinate) fail(key, "is too far out: " + describe(value));
    return number;
  }
  int to_whole(const std::string& key, const json& value) const {
    double number = to_number(key, value);
    if (number != std::floor(number) || std::fabs(number) > std::numeric_limits<int>::max())
      fail(key, "must be a whole number, not " + describe(value));
    return static_cast<int>(number);
  }

  double number(const std::string& key, double fallback) const {
    const json* value = find(key);
    return value ? to_number(key, *value) : fallback;
  }
  std::optional<double> optional_number(const std::string& key) const {
    const json* value = find(key);
    if (!value) return std::nullopt;
    return to_number(key, *value);
  }
  double position(const std::string& key) const { return to_position(key, require(key)); }
  int whole(const std::string& key, int fallback) const {
    const json* value = find(key);
    return value ? to_whole(key, *value) : fallback;
  }
  bool boolean(const std::string& key, bool fallback) const {
    const json* value = find(key);
    if (!value) return fallback;
    if (!value->is_boolean()) fail(key, "must be true or false, not " + describe(*value));
    return value->get<bool>();
  }
  std::optional<std::string> optional_text(const std::string& key) const {
    const json* value = find(key);
    if (!value) return std::nullopt;
    if (!value->is_string()) fail(key, "must be text, not " + describe(*value));
    return value->get<std::string>();
  }
  std::string text(const std::string& key, const std::string& fallback) const {
    return optional_text(key).value_or(fallback);
  }
  std::string required_text(const std::string& key) const {
    require(key);
    return *optional_text(key);
  }
  const json* optional_record(const std::string& key) const {
    const json* value = find(key);
    if (value && !value->is_object()) fail(key, "must be a record, not " + describe(*value));
    return value;
  }
  const json* optional_list(const std::string& key) const {
    const json* value = find(key);
    if (value && !value->is_array()) fail(key, "must be a list, not " + describe(*value));
    return value;
  }

  const std::string& where() const { return where_; }

 private:
  const json& record_;
  std::string where_;
};

std::string level_label(const json& levelData) {
  auto id = levelData.find("level_id");
  if (id != levelData.end() && id->is_number_integer()) return "Level " + std::to_string(id->get<long long>());
  auto name = levelData.find("name");
  if (name != levelData.end() && name->is_string()) return "Level \"" + name->get<std::string>() + "\"";
  return "Level file";
}

// "x_range" wins over "x"; a lone "x" is the range from x to x. A range given backwards is the
// same stretch of ground, so it is turned round rather than refused.
XRange read_range(const Reader& in) {
  if (const json* range = in.find("x_range")) {
    if (!range->is_array() || range->size() != 2)
      in.fail("x_range", "must be a list of two numbers, not " + describe(*range));
    double from = in.to_position("x_range", (*range)[0]);
    double to = in.to_position("x_range", (*range)[1]);
    return {std::min(from, to), std::max(from, to)};
  }
  double x = in.position("x");
  return {x, x};
}

EnemyOptions read_enemy(const Reader& in) {
  EnemyOptions e;
  e.health = in.number("health", 5);
  e.damage = in.whole("damage", 1);
  e.attackRange = in.number("attack_range", 1);
  e.movementRange = in.number("movement_range", 5);
  if (const json* pattern = in.optional_record("attack_pattern")) e.attackPattern = *pattern;
  e.canSpawn = in.boolean("can_spawn", false);
  e.spawnType = in.text("spawn_type", "zombie");
  e.spawnCooldown = in.number("spawn_cooldown", 2000);
  e.spawnChance = in.number("spawn_chance", 25);
  e.spawnDistance = in.number("spawn_distance", 5);
  e.hasVulnerability = in.boolean("has_vulnerability", false);
  e.isVulnerable = in.boolean("is_vulnerable", false);
  e.vulnerabilityDuration = in.number("vulnerability_duration", 1000);
  e.invulnerabilityDuration = in.number("invulnerability_duration", 5000);
  return e;
}

ObjectRecord read_object(const json& entry, const std::string& where) {
  if (!entry.is_object()) throw LevelError(where + "must be a record, not " + describe(entry));
  Reader in(entry, where);
  ObjectRecord rec;
  rec.kind = classify_object_record(entry);
  rec.y = in.position("y");
  if (rec.kind != ObjectRecordKind::Enemy) {
    // Overrides only theme the object: a bad one is reported and ignored when the object is built.
    if (const json* overrides = in.find("sound_overrides")) rec.soundOverrides = *overrides;
  }
  if (rec.kind == ObjectRecordKind::SpiderWeb) {
    double x = in.position("x");  // a web stands at "x" alone
    rec.range = {x, x};
    return rec;
  }
  rec.range = read_range(in);

  switch (rec.kind) {
    case ObjectRecordKind::Catapult:
      rec.fireInterval = in.number("fireInterval", 5000);
      rec.firingRange = in.number("range", 20);
      break;
    case ObjectRecordKind::GraspingHands:
      rec.delay = in.number("delay", 1000);
      rec.crumbleSpeed = in.number("crumble_speed", 0.03);
      break;
    case ObjectRecordKind::Grave:
      rec.item = in.optional_text("item");
      rec.itemSpawnChance = in.optional_number("item_spawn_chance");
      rec.zombieSpawnChance = in.number("zombie_spawn_chance", 0);
      break;
    case ObjectRecordKind::SkullStorm: {
      rec.damage = in.whole("damage", 5);
      rec.maximumSkulls = in.whole("maximum_skulls", 3);
      if (const json* frequency = in.optional_record("frequency")) {
        Reader freq(*frequency, where + "\"frequency\": ");
        // Delays are never negative, and bounds given the wrong way round still mean a span.
        double low = std::max(0.0, freq.number("min", 2));
        double high = std::max(0.0, freq.number("max", 5));
        rec.frequencyMin = std::min(low, high);
        rec.frequencyMax = std::max(low, high);
      }
      break;
    }
    case ObjectRecordKind::Coffin:
      rec.item = in.text("item", "random");
      break;
    case ObjectRecordKind::Enemy:
      rec.enemyType = in.required_text("enemy_type");
      rec.enemy = read_enemy(in);
      break;
    case ObjectRecordKind::Plain:
      rec.sound = in.required_text("sound");
      rec.isStatic = in.boolean("static", true);
      rec.collectible = in.boolean("collectible", false);
      rec.hazard = in.boolean("hazard", false);
      rec.zombieSpawnChance = in.number("zombieSpawnChance", 0);
      break;
    case ObjectRecordKind::SpiderWeb:
      break;
  }
  return rec;
}

// A custom weapon that cannot be made would fail in the middle of play; refuse it with the level.
void check_custom_weapon(const json& entry, const std::string& where) {
  if (!entry.is_object()) throw LevelError(where + "must be a record, not " + describe(entry));
  Reader in(entry, where);
  in.required_text("name");
  in.to_number("damage", in.require("damage"));
  in.to_number("range", in.require("range"));
  in.required_text("attack_sound");
  in.required_text("hit_sound");
  if (const json* requires_ = in.optional_record("requires")) {
    Reader needs(*requires_, where + "\"requires\": ");
    for (const auto& [item, count] : requires_->items()) needs.to_number(item, count);
  }
}

void check_custom_weapons(const json& weapons, const std::string& label) {
  for (size_t i = 0; i < weapons.size(); ++i) {
    check_custom_weapon(weapons[i], label + ": custom_weapons[" + std::to_string(i) + "]: ");
  }
}

}  // namespace

ObjectRecordKind classify_object_record(const json& record) {
  auto type = record.find("type");
  if (type != record.end() && type->is_string()) {
    const std::string& t = type->get_ref<const std::string&>();
    if (t == "catapult") return ObjectRecordKind::Catapult;
    if (t == "grasping_hands") return ObjectRecordKind::GraspingHands;
    if (t == "grave") return ObjectRecordKind::Grave;
    if (t == "skull_storm") return ObjectRecordKind::SkullStorm;
    if (t == "coffin") return ObjectRecordKind::Coffin;
    if (t == "spider_web") return ObjectRecordKind::SpiderWeb;
  }
  if (record.contains("enemy_type")) return ObjectRecordKind::Enemy;
  return ObjectRecordKind::Plain;
}

LevelRecord parse_level_record(const json& levelData) {
  if (!levelData.is_object()) throw LevelError("Level file: must be a record, not " + describe(levelData));
  const std::string label = level_label(levelData);
  Reader in(levelData, label + ": ");
  LevelRecord level;

  level.levelId = in.to_whole("level_id", in.require("level_id"));
  level.name = in.text("name", "Unnamed Level");
  level.description = in.optional_text("description");
  if (const json* dialog = in.find("dialog")) level.dialog = *dialog;

  const json& boundaries = in.require("boundaries");
  if (!boundaries.is_object()) in.fail("boundaries", "must be a record, not " + describe(boundaries));
  Reader bounds(boundaries, label + ": \"boundaries\": ");
  level.left = bounds.position("left");
  level.right = bounds.position("right");
  // The two ends are named, so swapped ends are a mistake in the file, not a matter of order.
  if (level.left > level.right) in.fail("boundaries", "has \"left\" beyond \"right\"");

  level.locked = in.boolean("locked", false);
  level.ambience = in.optional_text("ambience");
  level.footstepSound = in.text("footstep_sound", "footstep");
  // Overrides only theme the pack: a bad map, entry or value is reported and ignored, and the
  // level plays with the rest (the entries are checked where they are applied).
  if (const json* overrides = in.find("weapon_sound_overrides")) {
    if (overrides->is_object()) {
      level.weaponSoundOverrides = *overrides;
    } else {
      std::cout << label << ": \"weapon_sound_overrides\" must be a record, not " << describe(*overrides)
                << "; ignored" << std::endl;
    }
  }
  if (const json* weapons = in.optional_list("custom_weapons")) {
    check_custom_weapons(*weapons, label);
    level.customWeapons = *weapons;
  }

  const json& objects = in.require("objects");
  if (!objects.is_array()) in.fail("objects", "must be a list, not " + describe(objects));
  level.objects.reserve(objects.size());
  for (size_t i = 0; i < objects.size(); ++i) {
    level.objects.push_back(read_object(objects[i], label + ": objects[" + std::to_string(i) + "]: "));
  }
  return level;
}

namespace {
// The fault a check finds, in its own words, or nothing.
template <class Check>
std::optional<std::string> problem_of(Check check) {
  try {
    check();
  } catch (const LevelError& e) {
    return e.what();
  }
  return std::nullopt;
}
}  // namespace

std::optional<std::string> object_record_problem(const json& record) {
  return problem_of([&] { read_object(record, ""); });
}

std::optional<std::string> custom_weapon_problem(const json& record) {
  return problem_of([&] { check_custom_weapon(record, ""); });
}

}  // namespace mirk
