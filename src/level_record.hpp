// The level file, read and checked in full before anything of the level is built, so that a bad
// file is refused with one clear line and nothing half-built is left behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "libbrannock/json_file.hpp"

#include "src/enemy.hpp"
#include "src/level_problems.hpp"
#include "src/object_kinds.hpp"

namespace mirk {

// A level record that cannot be built is refused (brannock::Refusal) with one line naming the
// level, the object's place in "objects" and the key, for example:
//   Level 3: objects[2]: "x" must be a number, not "ten"
// `Level`'s constructor throws it before it shows, plays or changes anything; the caller (the
// application) catches it and reports the line.

// The kind rules, first match wins: a "type" the table of object kinds names, then "enemy_type",
// then a plain object.
ObjectRecordKind classify_object_record(const nlohmann::json& record);

// One entry of "objects" with every default filled in. Only the fields of its kind are read.
struct ObjectRecord {
  ObjectRecordKind kind = ObjectRecordKind::Plain;
  uint32_t place = 0;  // its entry in "objects", for naming it in a problem
  XRange range;   // a lone "x" gives (x, x); a range given backwards is turned round
  double x = 0;   // where an object of one place stands: "x", or the first number of "x_range"
  double y = 0;
  std::optional<nlohmann::json> soundOverrides;  // as written: the level checks it when it applies it

  // catapult
  double fireInterval = 5000;
  double firingRange = 20;
  // grasping hands
  double delay = 1000;
  double crumbleSpeed = 0.03;
  // grave ("item" also serves the coffin, whose default is "random")
  std::optional<std::string> item;
  std::optional<double> itemSpawnChance;
  double zombieSpawnChance = 0;  // the grave's "zombie_spawn_chance", a plain object's "zombieSpawnChance"
  // skull storm
  int damage = 5;
  int maximumSkulls = 3;
  double frequencyMin = 2;  // seconds
  double frequencyMax = 5;
  // enemy: its options only where the record is one, and out of line: they are the largest part
  // of a record, and a long level's records are written, read and let go of one after another
  std::string enemyType;
  std::shared_ptr<const EnemyOptions> enemy;
  // plain object
  std::string sound;
  bool isStatic = true;
  bool collectible = false;
  bool hazard = false;
};

struct LevelRecord {
  int levelId = 0;
  std::string name = "Unnamed Level";
  std::optional<std::string> description;
  std::optional<nlohmann::json> dialog;
  double left = 0;
  double right = 0;
  bool locked = false;
  std::optional<std::string> ambience;
  std::string footstepSound = "footstep";
  nlohmann::json weaponSoundOverrides = nlohmann::json::object();
  nlohmann::json customWeapons = nlohmann::json::array();
  // One line for each value of a custom weapon that the weapon cannot use and takes the default
  // for instead, naming the level, the weapon and the key; the level prints them when it is built.
  std::vector<std::string> weaponValuesPassedOver;
  // In a deque: a long level's records are never moved as the list grows, and the level lets go
  // of each one as soon as its thing is built (Level's constructor).
  std::deque<ObjectRecord> objects;
  size_t enemyCount = 0;  // how many of `objects` are enemies, counted as they are read
};

// What was found in one entry of "objects", for a reading that wants every problem.
struct ObjectFinding {
  size_t object = 0;
  std::string key;
  std::string line;  // after the level's name
  bool refuses = false;
};

struct StartPosition {
  double x = 0;
  double y = 0;
};

// The "level_id" of every survival wave, and of nothing else: story files never use it, and a
// level with this id follows the survival rules wherever the game asks `Level::is_survival`.
inline constexpr int survivalLevelId = 999;

// Positions beyond this many units are taken as a broken file rather than a long level.
inline constexpr double maxLevelCoordinate = 1'000'000.0;

// Reads and checks a whole level record. Throws its Refusal.
LevelRecord parse_level_record(const nlohmann::json& levelData);

// The level's "player_start", which only story mode reads; refused when it is missing or not two
// usable numbers.
brannock::OrRefusal<StartPosition> read_player_start(const nlohmann::json& levelData);

// A level file read within the level file limits (size, nesting), not yet checked.
brannock::OrRefusal<nlohmann::json> read_level_json(const std::filesystem::path& path);

// A level file read the way the game loads a level: each object is read into its record as the
// parser meets it and its text let go of, so a long level is never held whole as a tree. The
// level's own keys are checked after, by take_level_record. The file itself is refused in
// read_level_json's words.
struct LevelFile {
  // The file without its objects ("objects" an empty list where it was a list): the level's own
  // keys, "player_start" and "dialog" among them.
  nlohmann::json outline;
  std::deque<ObjectRecord> objects;
  size_t enemyCount = 0;
  // The first object that could not be read, in its refusal's words after the level's name.
  std::optional<std::string> objectFault;
  // Read for every problem: each fault of each object, and what the game reads past without a
  // word (keys no kind reads, names it does not know), in its words after the level's name.
  std::vector<ObjectFinding> findings;
};
// `everyProblem`: the objects' findings are kept, and no object's fault stops the others being
// read (for a sink that wants every problem).
brannock::OrRefusal<LevelFile> read_level_file(const std::filesystem::path& path, bool everyProblem = false);

// The record of a file read without a fault, checked as parse_level_record checks a tree, with
// the same words; its objects are moved out of `file`. Throws its Refusal. The overrides it
// ignores are told to `problems`. A sink that wants every problem is told each, the refusals
// among them, and nothing is thrown: the record is then read with the defaults for what was bad.
LevelRecord take_level_record(LevelFile& file);
LevelRecord take_level_record(LevelFile& file, LevelProblems& problems);

// Everything that stops the level file at `path` from being played in story mode, one line
// each (the file itself is not named); empty when it plays. For checking a whole pack.
std::vector<std::string> check_level_file(const std::filesystem::path& path);

// Why one entry of "objects", or of "custom_weapons", would make its level refuse to build, in
// the words of its refusal without the level's name; nothing when it is sound. For records that
// go into levels made elsewhere (survival waves), so that one bad record cannot spoil a level.
std::optional<std::string> object_record_problem(const nlohmann::json& record);
std::optional<std::string> custom_weapon_problem(const nlohmann::json& record);

}  // namespace mirk
