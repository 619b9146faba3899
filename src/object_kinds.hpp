// The kinds of object a level holds, one row each: how a level file names it and how its record
// is read, what the level builds from it, how far from its range it matters and when it needs
// every frame, its turn as a hazard, what a pack may re-sound in it, and how survival waves place
// and scale it. The record reader, the level's builder, its place index and hazards' turn, the
// survival generator and the pack checker read these rows rather than telling the kinds apart
// themselves: a new kind is its class and its row.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include <nlohmann/json.hpp>

#include "libbrannock/json_record.hpp"
#include "src/object.hpp"

namespace mirk {

class Level;
class Player;
struct ObjectRecord;

// The kinds of record a level file's objects are read as, each with its row below. Plain stays
// last.
enum class ObjectRecordKind { Catapult, GraspingHands, Grave, SkullStorm, Coffin, SpiderWeb, Enemy, Plain };

// The list of templates survival waves draw a kind from. A record with "enemy_type" is a monster
// to the waves, and a collectible one (or bone dust) a collectible, whatever its kind: those two
// are sorted by their keys before the kind is asked (survival_generator.cpp).
enum class WavePool { Monsters, Hazards, Graves, Objects };

struct ObjectKindRow {
  // ---- the level file ----
  // Its kind of record; none for what only play makes.
  std::optional<ObjectRecordKind> recordKind;
  // The "type" that names it. Empty for monsters and plain objects, which their keys tell apart:
  // a monster by "enemy_type", a plain object by neither.
  std::string_view typeName;
  // It stands at "x" alone and never along an "x_range".
  bool atXAlone = false;
  // Its "sound_overrides" are kept for the level to apply when it builds it.
  bool takesSoundOverrides = true;
  // Reads the keys of its own into the record, once "y" and its place are read; throws
  // its Refusal as every reader does. Null: it has none.
  void (*readKeys)(const brannock::RecordReader& in, ObjectRecord& rec) = nullptr;

  // ---- the level ----
  // What its objects are in play. A web is built as a plain object, and the plain row's rules
  // hold for it there (object_kind_of finds the plain row first).
  ObjectKind objectKind = ObjectKind::Plain;
  // What the level makes of its record. Null when nothing joins the level's objects: a monster
  // joins its enemies, and a web may be kept off by what stands near.
  std::unique_ptr<Object> (*build)(Level& level, const ObjectRecord& rec) = nullptr;
  // Readies what it will ask for in play, once it is built and its pack's overrides have made
  // its bank final, so that play asks for no memory for it. Null: it needs nothing readied.
  void (*readyForPlay)(Object& obj) = nullptr;
  // How far beyond its range it can matter to the player besides being heard (a catapult's
  // firing range). Null: as far as it is heard.
  double (*reach)(const Object& obj) = nullptr;
  // Whether its frame matters wherever the player is, so it is kept in every frame's pass.
  // Null: never; it is found by its place.
  bool (*everyFrame)(const Object& obj) = nullptr;
  // Its part of the hazards' turn, taken for each one near in the table's order of kinds; true
  // when it caught the player and the frame's turn ends there.
  bool (*turn)(Object& obj, uint32_t now, Player& player) = nullptr;

  // ---- what a pack may re-sound ----
  // "base" in its sound overrides names a clip that replaces its own sound (the hands' "base" is
  // the stem of their three keys instead). The pack checker looks for that clip.
  bool baseIsClip = false;
  // The bank it plays from when a pack may re-sound one object of the kind alone. Null: the
  // level's bank, which no object's overrides replace.
  SharedBank* (*ownBank)(Object& obj) = nullptr;

  // ---- survival waves ----
  WavePool pool = WavePool::Objects;
  // One of its templates is laid in the first quarter of every wave.
  bool inEveryWave = false;
  // Its "item" names an item the pack's containers give.
  bool holdsItem = false;
  // Gives a record the keys placing always writes afresh, with values the level accepts, so that
  // what is left to check is the template's own. Null: placing writes none.
  void (*standIns)(nlohmann::json& placed) = nullptr;
  // Scales a placed template for the wave (from 1). Null: every wave places it as written.
  void (*scaleForWave)(nlohmann::json& placed, int wave) = nullptr;
};

// Every kind, in the order the hazards take their turns.
std::span<const ObjectKindRow> object_kinds();

// The row of a kind of record.
const ObjectKindRow& object_kind(ObjectRecordKind kind);
// The row a "type" names; null for any other text, the empty text among them.
const ObjectKindRow* object_kind_named(std::string_view typeName);
// The row whose objects are of `kind` in play; null for kinds no row has (a dropped item).
const ObjectKindRow* object_kind_of(ObjectKind kind);

// A number as a record holds it: whole values stay whole, so the level reads 3 rather than 3.0.
nlohmann::json record_number(double value);

}  // namespace mirk
