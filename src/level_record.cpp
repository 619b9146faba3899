#include "src/level_record.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <utility>

#include "libbrannock/json_record.hpp"
#include "src/object_kinds.hpp"
#include "src/weapon.hpp"

namespace mirk {

using nlohmann::json;

namespace {

using brannock::RecordReader;

std::string describe(const json& value) { return brannock::shown_value(value); }

// Every bad value refuses the level: the reader throws, and the level is refused in its words.
RecordReader reader(const json& record, std::string where) { return RecordReader(record, std::move(where)); }

double position_of(const RecordReader& in, const std::string& key, const json& value) {
  double number = *in.number_of(key, value);
  if (std::fabs(number) > maxLevelCoordinate) in.fail(key, "is too far out: " + describe(value));
  return number;
}
double position(const RecordReader& in, const std::string& key) { return position_of(in, key, *in.require(key)); }

std::string level_label(const json& levelData) {
  auto id = levelData.find("level_id");
  if (id != levelData.end() && id->is_number_integer()) return "Level " + std::to_string(id->get<long long>());
  auto name = levelData.find("name");
  if (name != levelData.end() && name->is_string()) return "Level \"" + name->get<std::string>() + "\"";
  return "Level file";
}

// "x_range" wins over "x"; a lone "x" is the range from x to x. A range given backwards is the
// same stretch of ground, so it is turned round rather than refused.
XRange read_range(const RecordReader& in) {
  if (const json* range = in.find("x_range")) {
    if (!range->is_array() || range->size() != 2)
      in.fail("x_range", "must be a list of two numbers, not " + describe(*range));
    double from = position_of(in, "x_range", (*range)[0]);
    double to = position_of(in, "x_range", (*range)[1]);
    return {std::min(from, to), std::max(from, to)};
  }
  double x = position(in, "x");
  return {x, x};
}

// An object of one place stands where its range begins as written, backwards or not.
double first_place(const RecordReader& in, const XRange& range) {
  const json* written = in.find("x_range");
  return written ? (*written)[0].get<double>() : range.from;
}

ObjectRecord read_object(const json& entry, const std::string& where) {
  if (!entry.is_object()) throw brannock::Refusal(where + "must be a record, not " + describe(entry));
  const RecordReader in = reader(entry, where);
  ObjectRecord rec;
  rec.kind = classify_object_record(entry);
  const ObjectKindRow& kind = object_kind(rec.kind);
  rec.y = position(in, "y");
  if (kind.takesSoundOverrides) {
    // Overrides only theme the object: a bad one is reported and ignored when the object is built.
    if (const json* overrides = in.find("sound_overrides")) rec.soundOverrides = *overrides;
  }
  if (kind.atXAlone) {
    double x = position(in, "x");
    rec.range = {x, x};
    rec.x = x;
  } else {
    rec.range = read_range(in);
    rec.x = first_place(in, rec.range);
  }
  if (kind.readKeys) kind.readKeys(in, rec);
  return rec;
}

// A custom weapon that cannot be made would fail in the middle of play; refuse it with the level.
// The weapon's own builder is the check, so that every record a level accepts becomes a weapon.
// The values it passes over for their defaults are kept in `passedOver`, when given.
void check_custom_weapon(const json& entry, const std::string& where, std::vector<std::string>* passedOver) {
  if (!entry.is_object()) throw brannock::Refusal(where + "must be a record, not " + describe(entry));
  std::function<void(const std::string&)> keep;
  if (passedOver) keep = [&](const std::string& line) { passedOver->push_back(where + line); };
  if (auto made = Weapon::create_from_json(entry, keep); !made) throw brannock::Refusal(where + made.reason());
}

void check_custom_weapons(const json& weapons, const std::string& label, std::vector<std::string>& passedOver) {
  for (size_t i = 0; i < weapons.size(); ++i) {
    check_custom_weapon(weapons[i], label + ": custom_weapons[" + std::to_string(i) + "]: ", &passedOver);
  }
}

// The id decides the level's kind (999 is a survival wave), so a fraction is refused: rounding it
// would be a guess at which level the author meant.
int level_id(const RecordReader& in) {
  const json& written = *in.require("level_id");
  const double id = *in.number_of("level_id", written, INT_MIN, INT_MAX);
  if (id != std::floor(id)) in.fail("level_id", "must be a whole number, not " + describe(written));
  return static_cast<int>(id);
}

}  // namespace

ObjectRecordKind classify_object_record(const json& record) {
  auto type = record.find("type");
  if (type != record.end() && type->is_string()) {
    if (const ObjectKindRow* kind = object_kind_named(type->get_ref<const std::string&>())) return *kind->recordKind;
  }
  if (record.contains("enemy_type")) return ObjectRecordKind::Enemy;
  return ObjectRecordKind::Plain;
}

namespace {

// Everything of the level but its objects, which the caller reads after this passes: from the
// tree, or as the file is read (read_level_file). "objects" must be there and be a list.
LevelRecord read_level_outline(const json& levelData, std::string& label) {
  if (!levelData.is_object()) throw brannock::Refusal("Level file: must be a record, not " + describe(levelData));
  label = level_label(levelData);
  const RecordReader in = reader(levelData, label + ": ");
  LevelRecord level;

  level.levelId = level_id(in);
  level.name = in.text("name").value_or("Unnamed Level");
  level.description = in.text("description");
  if (const json* dialog = in.find("dialog")) level.dialog = *dialog;

  in.require("boundaries");
  const RecordReader bounds = reader(*in.record("boundaries"), label + ": \"boundaries\": ");
  level.left = position(bounds, "left");
  level.right = position(bounds, "right");
  // The two ends are named, so swapped ends are a mistake in the file, not a matter of order.
  if (level.left > level.right) in.fail("boundaries", "has \"left\" beyond \"right\"");

  level.locked = in.flag("locked").value_or(false);
  level.ambience = in.text("ambience");
  level.footstepSound = in.text("footstep_sound").value_or("footstep");
  // Overrides only theme the pack: a bad map, entry or value is reported and ignored, and the
  // level plays with the rest (the entries are checked where they are applied).
  const RecordReader themes(levelData, label + ": ", brannock::OnBadValue::Ignore);
  if (const json* overrides = themes.record("weapon_sound_overrides")) level.weaponSoundOverrides = *overrides;
  if (const json* weapons = in.list("custom_weapons")) {
    check_custom_weapons(*weapons, label, level.weaponValuesPassedOver);
    level.customWeapons = *weapons;
  }

  in.require("objects");
  in.list("objects");
  return level;
}

// Each object's complaints begin with where it is; the words are built in one kept buffer, as a
// long level has a hundred thousand of them.
class ObjectPlaces {
 public:
  explicit ObjectPlaces(std::string before) : where_(std::move(before)), listed_(where_.size()) {
    where_.reserve(listed_ + 24);
  }
  const std::string& of(size_t i) {
    where_.resize(listed_);
    where_ += std::to_string(i);
    where_ += "]: ";
    return where_;
  }

 private:
  std::string where_;
  size_t listed_;
};

void add_object(LevelRecord& level, ObjectRecord&& read) {
  if (read.kind == ObjectRecordKind::Enemy) ++level.enemyCount;
  level.objects.push_back(std::move(read));
}

LevelRecord read_level(const json& levelData) {
  std::string label;
  LevelRecord level = read_level_outline(levelData, label);
  const json& objects = levelData["objects"];
  ObjectPlaces places(label + ": objects[");
  for (size_t i = 0; i < objects.size(); ++i) add_object(level, read_object(objects[i], places.of(i)));
  return level;
}

// The level file's parse, taken as it goes: everything but the entries of the top-level
// "objects" list becomes a tree (the outline, with "objects" an empty list), and each entry is
// built on its own, read into its record and let go of before the next. A long level is then
// never held whole as a tree: what the reading touches follows one object, not the file.
// The file's other faults (its syntax, its depth) outrank a bad object, and the level's own keys
// are checked before its objects, as when the level is read from a tree; so the first bad object
// is kept, not thrown, and the level's name for it ("Level 3") is put before it at the end,
// when the keys that name the level (which may come after the list) are known.
class LevelFileReader final : public brannock::JsonEvents {
 public:
  LevelFileReader() : outlineBuilder_(outline_) {}

  bool null() override {
    return value([](auto& b) { return b.null(); });
  }
  bool boolean(bool v) override {
    return value([v](auto& b) { return b.boolean(v); });
  }
  bool number_integer(Json::number_integer_t v) override {
    return value([v](auto& b) { return b.number_integer(v); });
  }
  bool number_unsigned(Json::number_unsigned_t v) override {
    return value([v](auto& b) { return b.number_unsigned(v); });
  }
  bool number_float(Json::number_float_t v, const Json::string_t& text) override {
    return value([&](auto& b) { return b.number_float(v, text); });
  }
  bool string(Json::string_t& v) override {
    return value([&](auto& b) { return b.string(v); });
  }
  bool binary(Json::binary_t& v) override {
    return value([&](auto& b) { return b.binary(v); });
  }
  bool key(Json::string_t& k) override {
    if (inList_) return entryBuilder_->key(k);
    // A second "objects" replaces the first, as it does in a tree.
    awaitingObjects_ = depth_ == 1 && topIsRecord_ && k == "objects";
    if (awaitingObjects_) forget_objects();
    return outlineBuilder_.key(k);
  }
  bool start_object(std::size_t n) override {
    return open([n](auto& b) { return b.start_object(n); }, true);
  }
  bool start_array(std::size_t n) override {
    if (!inList_ && awaitingObjects_) {
      awaitingObjects_ = false;
      outlineBuilder_.start_array(0);
      outlineBuilder_.end_array();
      inList_ = true;
      listDepth_ = ++depth_;
      return true;
    }
    return open([n](auto& b) { return b.start_array(n); }, false);
  }
  bool end_object() override {
    return close([](auto& b) { return b.end_object(); });
  }
  bool end_array() override {
    if (inList_ && depth_ == listDepth_) {
      inList_ = false;
      --depth_;
      return true;
    }
    return close([](auto& b) { return b.end_array(); });
  }

  json& outline() { return outline_; }
  // The objects read, and the first that could not be, in its refusal's words after the level's
  // name ("objects[4]: ...").
  std::deque<ObjectRecord>& objects() { return objects_; }
  size_t enemy_count() const { return enemyCount_; }
  const std::optional<std::string>& first_fault() const { return firstFault_; }

 private:
  using Builder = nlohmann::detail::json_sax_dom_parser<json>;

  template <class Event>
  bool value(Event event) {
    if (!inList_) {
      awaitingObjects_ = false;
      return event(outlineBuilder_);
    }
    if (depth_ == listDepth_) begin_entry();
    const bool ok = event(*entryBuilder_);
    if (depth_ == listDepth_) end_entry();
    return ok;
  }
  template <class Event>
  bool open(Event event, bool record) {
    if (!inList_) {
      awaitingObjects_ = false;
      if (depth_ == 0) topIsRecord_ = record;
      ++depth_;
      return event(outlineBuilder_);
    }
    if (depth_ == listDepth_) begin_entry();
    ++depth_;
    return event(*entryBuilder_);
  }
  template <class Event>
  bool close(Event event) {
    --depth_;
    if (!inList_) return event(outlineBuilder_);
    const bool ok = event(*entryBuilder_);
    if (depth_ == listDepth_) end_entry();
    return ok;
  }

  void begin_entry() {
    entry_ = json();
    entryBuilder_.emplace(entry_);
  }
  void end_entry() {
    const size_t i = entries_++;
    if (firstFault_) return;  // the level is refused already; the rest is only checked as JSON
    try {
      ObjectRecord read = read_object(entry_, places_.of(i));
      if (read.kind == ObjectRecordKind::Enemy) ++enemyCount_;
      objects_.push_back(std::move(read));
    } catch (const brannock::Refusal& e) {
      firstFault_ = e.what();
    }
  }
  void forget_objects() {
    objects_.clear();
    enemyCount_ = 0;
    entries_ = 0;
    firstFault_.reset();
  }

  json outline_;
  Builder outlineBuilder_;
  int depth_ = 0;
  bool topIsRecord_ = false;
  bool awaitingObjects_ = false;
  bool inList_ = false;
  int listDepth_ = 0;
  json entry_;
  std::optional<Builder> entryBuilder_;
  size_t entries_ = 0;
  ObjectPlaces places_{"objects["};
  std::deque<ObjectRecord> objects_;
  size_t enemyCount_ = 0;
  std::optional<std::string> firstFault_;
};

// The fault a check finds, in its own words, or nothing.
template <class Check>
std::optional<std::string> problem_of(Check check) {
  try {
    check();
  } catch (const brannock::Refusal& e) {
    return e.what();
  }
  return std::nullopt;
}

}  // namespace

LevelRecord parse_level_record(const json& levelData) { return read_level(levelData); }

brannock::OrRefusal<StartPosition> read_player_start(const json& levelData) {
  auto start = levelData.find("player_start");
  if (start == levelData.end()) return brannock::Refusal("\"player_start\" is missing");
  StartPosition pos;
  for (auto [key, out] : {std::pair{"x", &pos.x}, std::pair{"y", &pos.y}}) {
    auto value = start->is_object() ? start->find(key) : start->end();
    if (!start->is_object() || value == start->end() || !value->is_number() ||
        !std::isfinite(value->get<double>()) || std::fabs(value->get<double>()) > maxLevelCoordinate) {
      return brannock::Refusal("\"player_start\" must be a record with the numbers \"x\" and \"y\"");
    }
    *out = value->get<double>();
  }
  return pos;
}

brannock::OrRefusal<json> read_level_json(const std::filesystem::path& path) {
  return brannock::read_json_file(path.string(), brannock::levelFileLimits);
}

brannock::OrRefusal<LevelFile> read_level_file(const std::filesystem::path& path) {
  LevelFileReader reader;
  if (auto read = brannock::read_json_events(path.string(), brannock::levelFileLimits, reader); !read) {
    return read.refusal();
  }
  LevelFile file;
  file.outline = std::move(reader.outline());
  file.objects = std::move(reader.objects());
  file.enemyCount = reader.enemy_count();
  file.objectFault = reader.first_fault();
  return file;
}

LevelRecord take_level_record(LevelFile& file) {
  std::string label;
  LevelRecord level = read_level_outline(file.outline, label);
  if (file.objectFault) throw brannock::Refusal(label + ": " + *file.objectFault);
  level.objects = std::move(file.objects);
  level.enemyCount = file.enemyCount;
  return level;
}

std::vector<std::string> check_level_file(const std::filesystem::path& path) {
  brannock::OrRefusal<LevelFile> file = read_level_file(path);
  if (!file) return {file.reason()};
  std::vector<std::string> problems;
  try {
    take_level_record(*file);
  } catch (const brannock::Refusal& e) {
    problems.push_back(e.what());
  }
  if (auto start = read_player_start(file->outline); !start) problems.push_back(start.reason());
  return problems;
}

std::optional<std::string> object_record_problem(const json& record) {
  return problem_of([&] { read_object(record, ""); });
}

std::optional<std::string> custom_weapon_problem(const json& record) {
  return problem_of([&] { check_custom_weapon(record, "", nullptr); });
}

}  // namespace mirk
