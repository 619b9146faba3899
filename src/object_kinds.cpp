// The table of object kinds, and each kind's functions beside the others of its kind.
#include "src/object_kinds.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "libbrannock/random.hpp"
#include "src/catapult.hpp"
#include "src/coffin.hpp"
#include "src/die_monster_die.hpp"
#include "src/grasping_hands.hpp"
#include "src/grave.hpp"
#include "src/item_types.hpp"
#include "src/level.hpp"
#include "src/level_record.hpp"
#include "src/skull_storm.hpp"

namespace mirk {

using brannock::RecordReader;
using nlohmann::json;

namespace {

// ---- reading and scaling, for every kind ---------------------------------------------------

int whole_or(const RecordReader& in, const std::string& key, int fallback) {
  constexpr double limit = std::numeric_limits<int>::max();
  return static_cast<int>(in.whole(key, -limit, limit).value_or(fallback));
}

// A reader that gathers every fault reads a missing or bad text as empty, and goes on.
std::string required_text(const RecordReader& in, const std::string& key) {
  in.require(key);
  return in.text(key).value_or("");
}

// Templates are read leniently: a value of the wrong kind reads as absent.
double number_or(const json& record, const char* key, double fallback) {
  return brannock::quiet_reader(record).number_or(key, fallback);
}

// Monster and storm strength grows without bound with the wave; past this it means nothing more
// than "one hit kills", and it keeps huge template numbers inside what the level can hold.
constexpr double strengthCap = 1e9;

// The larger of 1 and the whole part of base x (1 + wave / 10), computed as base x (10 + wave)
// / 10 so that exact products (2 at wave 5 gives 3) do not come out a hair low.
long long scaled_strength(double base, int wave) {
  double value = std::trunc(base * (10.0 + wave) / 10.0);
  if (!(value >= 1)) return 1;
  return static_cast<long long>(std::min(value, strengthCap));
}

long long floor_div(long long a, long long b) {
  long long q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// ---- catapult ------------------------------------------------------------------------------

void read_catapult(const RecordReader& in, ObjectRecord& rec) {
  rec.fireInterval = in.number_or("fireInterval", 5000);
  rec.firingRange = in.number_or("range", 20);
}

std::unique_ptr<Object> build_catapult(Level& level, const ObjectRecord& rec) {
  return std::make_unique<Catapult>(rec.x, rec.y, level.shared_sounds(), rec.fireInterval, rec.firingRange,
                                    &level.problems());
}

double catapult_reach(const Object& obj) { return static_cast<const Catapult&>(obj).firingRange; }

bool catapult_busy(const Object& obj) { return static_cast<const Catapult&>(obj).is_busy(); }

bool catapult_turn(Object& obj, uint32_t now, Player& player) {
  static_cast<Catapult&>(obj).update(now, player);
  return false;
}

SharedBank* catapult_bank(Object& obj) { return &static_cast<Catapult&>(obj).sounds; }

void scale_catapult(json& made, int wave) {
  // Written, not read: the level times a catapult by its "fireInterval".
  made["fire_interval"] = record_number(std::max(1000.0, number_or(made, "fire_interval", 4000) - 100.0 * wave));
}

// ---- skull storm ---------------------------------------------------------------------------

// A storm template without these keys (or with a value that is not a number) starts gentle and
// grows with the wave; the story's defaults (5 and 3) are for storms a level places by hand.
constexpr double skullStormDamage = 1;
constexpr double skullStormMaximumSkulls = 2;
constexpr double skullStormMaximumSkullsCap = 6;

void read_skull_storm(const RecordReader& in, ObjectRecord& rec) {
  rec.damage = whole_or(in, "damage", 5);
  rec.maximumSkulls = whole_or(in, "maximum_skulls", 3);
  if (const json* frequency = in.record("frequency")) {
    const RecordReader freq = in.nested("frequency", *frequency);
    // Delays are never negative, and bounds given the wrong way round still mean a span.
    double low = std::max(0.0, freq.number_or("min", 2));
    double high = std::max(0.0, freq.number_or("max", 5));
    rec.frequencyMin = std::min(low, high);
    rec.frequencyMax = std::max(low, high);
  }
}

std::unique_ptr<Object> build_skull_storm(Level& level, const ObjectRecord& rec) {
  return std::make_unique<SkullStorm>(rec.range, rec.y, level.shared_sounds(), rec.damage, rec.maximumSkulls,
                                      rec.frequencyMin, rec.frequencyMax);
}

void ready_skull_storm(Object& obj) { static_cast<SkullStorm&>(obj).find_falling_clips(); }

bool skull_storm_turn(Object& obj, uint32_t now, Player& player) {
  static_cast<SkullStorm&>(obj).update(now, player);
  return false;
}

SharedBank* skull_storm_bank(Object& obj) { return &static_cast<SkullStorm&>(obj).sounds; }

void skull_storm_stand_ins(json& placed) {
  placed["damage"] = 1;
  placed["maximum_skulls"] = 1;
}

void scale_skull_storm(json& made, int wave) {
  made["damage"] = scaled_strength(number_or(made, "damage", skullStormDamage), wave);
  double skulls = std::trunc(number_or(made, "maximum_skulls", skullStormMaximumSkulls)) +
                  static_cast<double>(floor_div(wave, 3));
  made["maximum_skulls"] = record_number(std::clamp(skulls, 0.0, skullStormMaximumSkullsCap));
}

// ---- grasping hands ------------------------------------------------------------------------

void read_grasping_hands(const RecordReader& in, ObjectRecord& rec) {
  rec.delay = in.number_or("delay", 1000);
  rec.crumbleSpeed = in.number_or("crumble_speed", 0.03);
}

std::unique_ptr<Object> build_grasping_hands(Level& level, const ObjectRecord& rec) {
  return std::make_unique<GraspingHands>(rec.range, rec.y, level.shared_sounds(), rec.delay, rec.crumbleSpeed,
                                         &level.problems());
}

bool grasping_hands_turn(Object& obj, uint32_t now, Player& player) {
  return static_cast<GraspingHands&>(obj).update(now, player);
}

SharedBank* grasping_hands_bank(Object& obj) { return &static_cast<GraspingHands&>(obj).sounds; }

// ---- grave ---------------------------------------------------------------------------------

void read_grave(const RecordReader& in, ObjectRecord& rec) {
  rec.item = in.text("item");
  rec.itemSpawnChance = in.number("item_spawn_chance");
  rec.zombieSpawnChance = in.number_or("zombie_spawn_chance", 0);
}

std::optional<std::string> draw_grave_item(const ObjectRecord& record, bool survival) {
  if (record.itemSpawnChance) {
    if (brannock::randint(1, 100) > *record.itemSpawnChance) return std::nullopt;
  }
  // "random" becomes a real item on both paths: a grave never holds the word itself.
  if (record.item == "random") return ItemProperties::get_random_item(survival);
  return record.item;
}

std::unique_ptr<Object> build_grave(Level& level, const ObjectRecord& rec) {
  return std::make_unique<GraveObject>(rec.x, rec.y, level.shared_sounds(), draw_grave_item(rec, level.is_survival()),
                                       rec.zombieSpawnChance);
}

void grave_stand_ins(json& placed) {
  placed["zombie_spawn_chance"] = 0;
  placed["item_spawn_chance"] = 0;
  placed["item"] = "random";
}

void scale_grave(json& made, int wave) {
  const double w = wave;
  made["zombie_spawn_chance"] = record_number(std::min(50.0, number_or(made, "zombie_spawn_chance", 0) + 2 * w));
  made["item_spawn_chance"] = record_number(std::max(10.0, 50 - 2 * w));
  made["item"] = "random";
}

// ---- coffin --------------------------------------------------------------------------------

void read_coffin(const RecordReader& in, ObjectRecord& rec) { rec.item = in.text("item").value_or("random"); }

std::unique_ptr<Object> build_coffin(Level& level, const ObjectRecord& rec) {
  return std::make_unique<CoffinObject>(rec.x, rec.y, level.shared_sounds(), level, rec.item.value_or("random"));
}

SharedBank* coffin_bank(Object& obj) { return &static_cast<CoffinObject&>(obj).sounds; }

// Every wave's coffin gives an item drawn for the wave.
void coffin_item_for_the_wave(json& made, int) { made["item"] = "random"; }
void coffin_stand_ins(json& placed) { coffin_item_for_the_wave(placed, 1); }

// ---- plain object --------------------------------------------------------------------------

void read_plain(const RecordReader& in, ObjectRecord& rec) {
  rec.sound = required_text(in, "sound");
  rec.isStatic = in.flag("static").value_or(true);
  rec.collectible = in.flag("collectible").value_or(false);
  rec.hazard = in.flag("hazard").value_or(false);
  rec.zombieSpawnChance = in.number_or("zombieSpawnChance", 0);
}

std::unique_ptr<Object> build_plain(Level&, const ObjectRecord& rec) {
  return std::make_unique<Object>(rec.range, rec.y, rec.sound, rec.isStatic, rec.collectible, rec.hazard,
                                  rec.zombieSpawnChance);
}

// ---- spider web ----------------------------------------------------------------------------

std::unique_ptr<Object> build_spider_web(Level& level, const ObjectRecord& rec) {
  if (!level.web_may_stand_at(rec.range.from)) return nullptr;
  return std::make_unique<Object>(rec.range.from, rec.y, webSound);
}

// ---- monster -------------------------------------------------------------------------------

EnemyOptions read_enemy_options(const RecordReader& in) {
  EnemyOptions e;
  e.health = in.number_or("health", 5);
  e.damage = whole_or(in, "damage", 1);
  e.attackRange = in.number_or("attack_range", 1);
  e.movementRange = in.number_or("movement_range", 5);
  if (const json* pattern = in.record("attack_pattern")) e.attackPattern = *pattern;
  e.canSpawn = in.flag("can_spawn").value_or(false);
  e.spawnType = in.text("spawn_type").value_or("zombie");
  e.spawnCooldown = in.number_or("spawn_cooldown", 2000);
  e.spawnChance = in.number_or("spawn_chance", 25);
  e.spawnDistance = in.number_or("spawn_distance", 5);
  e.hasVulnerability = in.flag("has_vulnerability").value_or(false);
  e.isVulnerable = in.flag("is_vulnerable").value_or(false);
  e.vulnerabilityDuration = in.number_or("vulnerability_duration", 1000);
  e.invulnerabilityDuration = in.number_or("invulnerability_duration", 5000);
  return e;
}

void read_enemy(const RecordReader& in, ObjectRecord& rec) {
  rec.enemyType = required_text(in, "enemy_type");
  rec.enemy = std::make_shared<const EnemyOptions>(read_enemy_options(in));
}

std::unique_ptr<Object> build_enemy(Level& level, const ObjectRecord& rec) {
  static const EnemyOptions unread;  // the reader gives every enemy record its options
  level.add_enemy(rec.range, rec.y, rec.enemyType, rec.enemy ? *rec.enemy : unread);
  return nullptr;
}

void enemy_stand_ins(json& placed) {
  placed["health"] = 1;
  placed["damage"] = 1;
}

void scale_enemy(json& made, int wave) {
  const long long w = wave;
  made["health"] = brannock::randint(std::max(1LL, floor_div(w, 2)), std::max(1LL, w));
  made["damage"] = scaled_strength(number_or(made, "damage", 1), wave);
  // Written for the pack's tools and for later use; the level moves monsters by their
  // "attack_pattern" and does not read these.
  made["behavior"] = "hunter";
  made["turn_rate"] = std::max(1LL, 7 - w);
}

// ---- death cry -----------------------------------------------------------------------------

bool death_cry_sounding(const Object& obj) { return obj.isActive; }  // its cry ends by the clock

// ---- the table -----------------------------------------------------------------------------

constexpr ObjectKindRow kinds[] = {
    {.recordKind = ObjectRecordKind::Catapult,
     .typeName = "catapult",
     .readKeys = read_catapult,
     .objectKind = ObjectKind::Catapult,
     .build = build_catapult,
     .reach = catapult_reach,
     .everyFrame = catapult_busy,
     .turn = catapult_turn,
     .baseIsClip = true,
     .ownBank = catapult_bank,
     .pool = WavePool::Hazards,
     .scaleForWave = scale_catapult},
    {.recordKind = ObjectRecordKind::SkullStorm,
     .typeName = "skull_storm",
     .readKeys = read_skull_storm,
     .objectKind = ObjectKind::SkullStorm,
     .build = build_skull_storm,
     .readyForPlay = ready_skull_storm,
     .turn = skull_storm_turn,
     .baseIsClip = true,
     .ownBank = skull_storm_bank,
     .pool = WavePool::Hazards,
     .standIns = skull_storm_stand_ins,
     .scaleForWave = scale_skull_storm},
    {.recordKind = ObjectRecordKind::GraspingHands,
     .typeName = "grasping_hands",
     .readKeys = read_grasping_hands,
     .objectKind = ObjectKind::GraspingHands,
     .build = build_grasping_hands,
     .turn = grasping_hands_turn,
     .ownBank = grasping_hands_bank,
     .pool = WavePool::Hazards},
    // A grave's clips come from the level's bank: it has none of its own to re-sound.
    {.recordKind = ObjectRecordKind::Grave,
     .typeName = "grave",
     .readKeys = read_grave,
     .objectKind = ObjectKind::Grave,
     .build = build_grave,
     .baseIsClip = true,
     .pool = WavePool::Graves,
     .holdsItem = true,
     .standIns = grave_stand_ins,
     .scaleForWave = scale_grave},
    {.recordKind = ObjectRecordKind::Coffin,
     .typeName = "coffin",
     .readKeys = read_coffin,
     .objectKind = ObjectKind::Coffin,
     .build = build_coffin,
     .baseIsClip = true,
     .ownBank = coffin_bank,
     .pool = WavePool::Objects,
     .inEveryWave = true,
     .holdsItem = true,
     .standIns = coffin_stand_ins,
     .scaleForWave = coffin_item_for_the_wave},
    // Before the web, which is a plain object in play.
    {.recordKind = ObjectRecordKind::Plain,
     .readKeys = read_plain,
     .objectKind = ObjectKind::Plain,
     .build = build_plain,
     .baseIsClip = true,
     .pool = WavePool::Objects},
    {.recordKind = ObjectRecordKind::SpiderWeb,
     .typeName = "spider_web",
     .atXAlone = true,
     .objectKind = ObjectKind::Plain,
     .build = build_spider_web,
     .baseIsClip = true,
     .pool = WavePool::Objects},
    {.recordKind = ObjectRecordKind::Enemy,
     .takesSoundOverrides = false,
     .readKeys = read_enemy,
     .objectKind = ObjectKind::Enemy,
     .build = build_enemy,
     .pool = WavePool::Monsters,
     .standIns = enemy_stand_ins,
     .scaleForWave = scale_enemy},
    // Left where a monster fell, by the level in play.
    {.objectKind = ObjectKind::DeathSound, .everyFrame = death_cry_sounding},
};

constexpr const ObjectKindRow* row_of(ObjectRecordKind kind) {
  for (const ObjectKindRow& row : kinds) {
    if (row.recordKind == kind) return &row;
  }
  return nullptr;
}

// Every kind of record has its row, so a record read is always one the level can build.
constexpr bool every_record_kind_has_a_row() {
  for (int kind = 0; kind <= static_cast<int>(ObjectRecordKind::Plain); ++kind) {
    if (!row_of(static_cast<ObjectRecordKind>(kind))) return false;
  }
  return true;
}
static_assert(every_record_kind_has_a_row());

}  // namespace

std::span<const ObjectKindRow> object_kinds() { return kinds; }

const ObjectKindRow& object_kind(ObjectRecordKind kind) { return *row_of(kind); }

const ObjectKindRow* object_kind_named(std::string_view typeName) {
  if (typeName.empty()) return nullptr;
  for (const ObjectKindRow& row : kinds) {
    if (row.typeName == typeName) return &row;
  }
  return nullptr;
}

const ObjectKindRow* object_kind_of(ObjectKind kind) {
  for (const ObjectKindRow& row : kinds) {
    if (row.objectKind == kind) return &row;
  }
  return nullptr;
}

json record_number(double value) {
  constexpr double exactLimit = 9007199254740992.0;  // 2^53
  if (value == std::floor(value) && std::fabs(value) < exactLimit) return static_cast<long long>(value);
  return value;
}

}  // namespace mirk
