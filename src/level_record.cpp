#include "src/level_record.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <utility>

#include "libbrannock/json_record.hpp"
#include "libbrannock/messagebox.hpp"
#include "src/item_types.hpp"
#include "src/object_kinds.hpp"
#include "src/weapon.hpp"

namespace mirk {

using nlohmann::json;

namespace {

using brannock::RecordReader;

std::string describe(const json& value) { return brannock::shown_value(value); }

// What a reading that wants every problem is told of one: its key, its line (after the place
// of the record it is in), and whether the game refuses the level for it.
struct Found {
  std::string key;
  std::string line;
  bool refuses = true;
};
using Finder = std::function<void(Found)>;

// The game's reading refuses the level at its first bad value (the reader throws, and the level
// is refused in its words); a reading with a finder tells it every one and reads on, each bad
// value read as absent.
RecordReader reader(const json& record, std::string where, const Finder* find = nullptr) {
  if (!find) return RecordReader(record, std::move(where));
  return RecordReader(record, std::move(where), [find](const std::string& key, const std::string& line) {
    (*find)({key, line, true});
  });
}

// A reading that goes on past a fault reads a missing or bad position as 0.
double position_of(const RecordReader& in, const std::string& key, const json& value) {
  double number = in.number_of(key, value).value_or(0);
  if (std::fabs(number) > maxLevelCoordinate) {
    in.fail(key, "is too far out: " + describe(value));
    return 0;
  }
  return number;
}
double position(const RecordReader& in, const std::string& key) {
  const json* value = in.require(key);
  return value ? position_of(in, key, *value) : 0;
}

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
    in.find("x");  // known, though the range wins
    if (!range->is_array() || range->size() != 2) {
      in.fail("x_range", "must be a list of two numbers, not " + describe(*range));
      return {0, 0};
    }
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
  if (!written || !written->is_array() || written->size() != 2 || !(*written)[0].is_number()) return range.from;
  return std::clamp((*written)[0].get<double>(), range.from, range.to);
}

// The level's start, as story mode reads it: nothing unless both numbers are there and usable.
// Both are asked for either way, so that a reading that keeps its keys learns them.
std::optional<StartPosition> read_start(const RecordReader& in) {
  StartPosition pos;
  bool usable = true;
  for (auto [key, out] : {std::pair{"x", &pos.x}, std::pair{"y", &pos.y}}) {
    const json* value = in.find(key);
    if (!value || !value->is_number() || !std::isfinite(value->get<double>()) ||
        std::fabs(value->get<double>()) > maxLevelCoordinate) {
      usable = false;
      continue;
    }
    *out = value->get<double>();
  }
  return usable ? std::optional(pos) : std::nullopt;
}

// A dialogue's keys and its entries' that the dialogue never reads. A record without "entries"
// is no dialogue: it is shown as its text, every key of it.
void find_dialog_keys_not_read(const json& dialog, const std::string& where, const Finder& find) {
  if (!dialog.is_object() || !dialog.contains("entries")) return;
  const auto tell = [&](const std::string&, const std::string& line) { find({"dialog", line, false}); };
  brannock::name_keys_not_read(dialog, brannock::dialog_keys(), where, tell);
  const json& entries = dialog["entries"];
  if (!entries.is_array()) return;
  for (size_t i = 0; i < entries.size(); ++i) {
    brannock::name_keys_not_read(entries[i], brannock::dialog_entry_keys(), where + "entries[" + std::to_string(i) + "]: ", tell);
  }
}

// Every key any kind of object reads, for naming the key a slip meant.
const std::vector<std::string_view>& object_keys();

std::vector<std::string_view> type_names() {
  std::vector<std::string_view> names;
  for (const ObjectKindRow& row : object_kinds()) {
    if (!row.typeName.empty()) names.push_back(row.typeName);
  }
  return names;
}

using brannock::did_you_mean;

// Of the keys readers were asked, those of the record under `path` ("" for the record itself,
// "frequency/" for the one under its "frequency").
std::vector<std::string_view> keys_read_under(const std::vector<std::string>& asked, std::string_view path) {
  std::vector<std::string_view> read;
  for (std::string_view key : asked) {
    if (key.size() <= path.size() || key.substr(0, path.size()) != path) continue;
    key.remove_prefix(path.size());
    if (key.find('/') == std::string_view::npos && std::find(read.begin(), read.end(), key) == read.end()) {
      read.push_back(key);
    }
  }
  return read;
}

// The records inside `record` that a reader read key by key (a skull storm's "frequency"): the
// keys none of them asked for are read by nobody, and the game plays on without them.
void find_nested_keys_not_read(const json& record, const std::vector<std::string>& asked, const std::string& path,
                               const std::string& where, const Finder& find) {
  for (std::string_view key : keys_read_under(asked, path)) {
    const std::string under = path + std::string(key) + "/";
    const bool readByKey = std::any_of(asked.begin(), asked.end(), [&](const std::string& a) { return a.rfind(under, 0) == 0; });
    auto inner = record.find(std::string(key));
    if (!readByKey || inner == record.end() || !inner->is_object()) continue;
    const std::string innerWhere = where + "\"" + std::string(key) + "\": ";
    const std::string top = under.substr(0, under.find('/'));
    brannock::name_keys_not_read(*inner, keys_read_under(asked, under), innerWhere,
                                 [&](const std::string&, const std::string& line) { find({top, line, false}); });
    find_nested_keys_not_read(*inner, asked, under, innerWhere, find);
  }
}

// Keys the object has that its kind never reads: a slip (the nearest key any object reads is
// named), or a key of another kind; and the keys of the records in it that nobody reads.
void find_keys_not_read(const json& entry, const std::vector<std::string>& asked, const Finder& find) {
  const std::vector<std::string_view> read = keys_read_under(asked, "");
  for (const auto& [key, value] : entry.items()) {
    if (std::find(read.begin(), read.end(), key) != read.end()) continue;
    const auto& known = object_keys();
    if (std::find(known.begin(), known.end(), key) != known.end()) {
      find({key, "\"" + key + "\" is not read for this kind of object", false});
    } else {
      find({key, "\"" + key + "\" is not a key the game reads" + did_you_mean(key, known), false});
    }
  }
  find_nested_keys_not_read(entry, asked, "", "", find);
}

// Names in the record that the game does not know and takes quietly for something else.
void find_unknown_names(const json& entry, const ObjectRecord& rec, const Finder& find) {
  auto type = entry.find("type");
  if (type != entry.end() && type->is_string() && !object_kind_named(type->get_ref<const std::string&>())) {
    const std::string& written = type->get_ref<const std::string&>();
    const std::string taken = rec.kind == ObjectRecordKind::Enemy ? "a monster" : "a plain object";
    find({"type", "\"type\": \"" + written + "\" is not a kind of object, so it is read as " + taken +
                      did_you_mean(written, type_names()), false});
  }
  if (object_kind(rec.kind).holdsItem && rec.item && *rec.item != "random" && !ItemProperties::is_valid_item(*rec.item)) {
    std::vector<std::string_view> items{"random"};
    for (const auto& [item, name] : ItemProperties::ALL_ITEMS) items.push_back(name);
    const std::string gives = rec.kind == ObjectRecordKind::Coffin ? "the coffin gives a random item"
                                                                    : "the grave gives nothing";
    find({"item", "\"item\": \"" + *rec.item + "\" is not an item, so " + gives + did_you_mean(*rec.item, items), false});
  }
  if (rec.enemy && rec.enemy->attackPattern.is_object()) {
    auto pattern = rec.enemy->attackPattern.find("type");
    if (pattern != rec.enemy->attackPattern.end() && *pattern != "hunter" && *pattern != "patrol") {
      find({"attack_pattern", "\"attack_pattern\": \"type\" " + describe(*pattern) +
                                  " is no pattern, so the monster patrols" +
                                  (pattern->is_string() ? did_you_mean(pattern->get<std::string>(), {"hunter", "patrol"}) : ""),
            false});
    }
    brannock::name_keys_not_read(rec.enemy->attackPattern, attack_pattern_keys(), "\"attack_pattern\": ",
                                 [&](const std::string&, const std::string& line) { find({"attack_pattern", line, false}); });
  }
}

ObjectRecord read_object(const json& entry, const std::string& where, const Finder* find = nullptr) {
  if (!entry.is_object()) throw brannock::Refusal(where + "must be a record, not " + describe(entry));
  RecordReader in = reader(entry, where, find);
  std::vector<std::string> asked;
  if (find) in.keep_keys_asked(&asked);
  ObjectRecord rec;
  rec.kind = classify_object_record(entry);
  in.find("type");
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
  if (find) {
    // Each line begins with the object's place, as the reader's own do.
    const Finder placed = [&](Found found) {
      found.line.insert(0, where);
      (*find)(std::move(found));
    };
    find_keys_not_read(entry, asked, placed);
    find_unknown_names(entry, rec, placed);
  }
  return rec;
}

const std::vector<std::string_view>& object_keys() {
  // Read off the readers themselves: each kind's reader is asked to read an empty record.
  static const std::vector<std::string_view> keys = [] {
    static std::vector<std::string> asked;
    const json empty = json::object();
    for (const ObjectKindRow& row : object_kinds()) {
      if (!row.recordKind) continue;
      RecordReader in(empty, "", [](const std::string&, const std::string&) {});
      in.keep_keys_asked(&asked);
      ObjectRecord rec;
      rec.kind = *row.recordKind;
      in.find("type");
      in.find("y");
      if (row.takesSoundOverrides) in.find("sound_overrides");
      in.find("x");
      in.find("x_range");
      if (row.readKeys) row.readKeys(in, rec);
    }
    std::sort(asked.begin(), asked.end());
    asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
    return std::vector<std::string_view>(asked.begin(), asked.end());
  }();
  return keys;
}

// A custom weapon that cannot be made would fail in the middle of play; refuse it with the level.
// The weapon's own builder is the check, so that every record a level accepts becomes a weapon.
// The values it passes over for their defaults are kept in `passedOver`, when given.
void check_custom_weapon(const json& entry, const std::string& where, std::vector<std::string>* passedOver,
                         std::vector<std::string>* asked = nullptr) {
  if (!entry.is_object()) throw brannock::Refusal(where + "must be a record, not " + describe(entry));
  std::function<void(const std::string&)> keep;
  if (passedOver) keep = [&](const std::string& line) { passedOver->push_back(where + line); };
  if (auto made = Weapon::create_from_json(entry, keep, asked); !made) throw brannock::Refusal(where + made.reason());
}

// Without a finder, the first weapon that cannot be made refuses the level. With one, each
// weapon made has the keys it was not read for named as well (a refused one is named for its
// refusal: it was not read to the end).
void check_custom_weapons(const json& weapons, const std::string& label, std::vector<std::string>& passedOver,
                          const Finder* find) {
  for (size_t i = 0; i < weapons.size(); ++i) {
    const std::string where = label + ": custom_weapons[" + std::to_string(i) + "]: ";
    std::vector<std::string> asked;
    try {
      check_custom_weapon(weapons[i], where, &passedOver, find ? &asked : nullptr);
    } catch (const brannock::Refusal& e) {
      if (!find) throw;
      (*find)({"custom_weapons", e.what(), true});
      continue;
    }
    if (find) {
      brannock::name_keys_not_read(weapons[i], keys_read_under(asked, ""), where,
                                   [&](const std::string&, const std::string& line) { (*find)({"custom_weapons", line, false}); });
    }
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
// With a finder, every fault is told to it and the reading goes on; the level's overrides that
// are ignored are told to `ignored` (else printed).
LevelRecord read_level_outline(const json& levelData, std::string& label, const Finder* find = nullptr,
                               const Finder* ignoredTo = nullptr) {
  if (!levelData.is_object()) throw brannock::Refusal("Level file: must be a record, not " + describe(levelData));
  label = level_label(levelData);
  RecordReader in = reader(levelData, label + ": ", find);
  std::vector<std::string> asked{"player_start"};  // read on its own, by read_player_start
  if (find) in.keep_keys_asked(&asked);
  LevelRecord level;

  level.levelId = level_id(in);
  level.name = in.text("name").value_or("Unnamed Level");
  level.description = in.text("description");
  if (const json* dialog = in.find("dialog")) level.dialog = *dialog;

  in.require("boundaries");
  static const json noBounds = json::object();
  const json* written = in.record("boundaries");
  const RecordReader bounds = in.nested("boundaries", written ? *written : noBounds);
  level.left = written ? position(bounds, "left") : 0;
  level.right = written ? position(bounds, "right") : 0;
  // The two ends are named, so swapped ends are a mistake in the file, not a matter of order.
  if (level.left > level.right) in.fail("boundaries", "has \"left\" beyond \"right\"");

  level.locked = in.flag("locked").value_or(false);
  level.ambience = in.text("ambience");
  level.footstepSound = in.text("footstep_sound").value_or("footstep");
  // Overrides only theme the pack: a bad map, entry or value is reported and ignored, and the
  // level plays with the rest (the entries are checked where they are applied).
  brannock::RecordReader::Report ignored = brannock::print_line;
  if (const Finder* to = find ? find : ignoredTo) {
    ignored = [to](const std::string& line) { (*to)({"weapon_sound_overrides", line, false}); };
  }
  const RecordReader themes(levelData, label + ": ", brannock::OnBadValue::Ignore, ignored);
  if (const json* overrides = themes.record("weapon_sound_overrides")) level.weaponSoundOverrides = *overrides;
  in.find("weapon_sound_overrides");
  if (const json* weapons = in.list("custom_weapons")) {
    check_custom_weapons(*weapons, label, level.weaponValuesPassedOver, find);
    level.customWeapons = *weapons;
  }

  in.require("objects");
  in.list("objects");
  if (find) {
    if (auto start = levelData.find("player_start"); start != levelData.end() && start->is_object()) {
      read_start(in.nested("player_start", *start));  // for its keys: it is read again on its own
    }
    if (level.dialog) find_dialog_keys_not_read(*level.dialog, label + ": \"dialog\": ", *find);
    brannock::name_keys_not_read(levelData, keys_read_under(asked, ""), label + ": ",
                                 [&](const std::string& key, const std::string& line) { (*find)({key, line, false}); });
    find_nested_keys_not_read(levelData, asked, "", label + ": ", *find);
  }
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
  // `everyProblem`: every fault of every object is kept (and what the game reads past quietly),
  // not only the first fault.
  explicit LevelFileReader(bool everyProblem) : outlineBuilder_(outline_), everyProblem_(everyProblem) {}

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
  std::vector<ObjectFinding>& findings() { return findings_; }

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
    if (everyProblem_) return read_every_problem(i);
    if (firstFault_) return;  // the level is refused already; the rest is only checked as JSON
    try {
      keep(read_object(entry_, places_.of(i)), i);
    } catch (const brannock::Refusal& e) {
      firstFault_ = e.what();
    }
  }
  void read_every_problem(size_t i) {
    const Finder find = [&](Found found) {
      findings_.push_back({i, std::move(found.key), std::move(found.line), found.refuses});
    };
    const std::string& where = places_.of(i);
    if (!entry_.is_object()) return find({"", where + "must be a record, not " + describe(entry_), true});
    keep(read_object(entry_, where, &find), i);
  }
  void keep(ObjectRecord&& read, size_t i) {
    read.place = static_cast<uint32_t>(i);
    if (read.kind == ObjectRecordKind::Enemy) ++enemyCount_;
    objects_.push_back(std::move(read));
  }
  void forget_objects() {
    objects_.clear();
    enemyCount_ = 0;
    entries_ = 0;
    firstFault_.reset();
    findings_.clear();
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
  bool everyProblem_ = false;
  std::vector<ObjectFinding> findings_;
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
  std::optional<StartPosition> pos = read_start(brannock::quiet_reader(*start));
  if (!pos) return brannock::Refusal("\"player_start\" must be a record with the numbers \"x\" and \"y\"");
  return *pos;
}

brannock::OrRefusal<json> read_level_json(const std::filesystem::path& path) {
  return brannock::read_json_file(path.string(), brannock::levelFileLimits);
}

brannock::OrRefusal<LevelFile> read_level_file(const std::filesystem::path& path, bool everyProblem) {
  LevelFileReader reader(everyProblem);
  if (auto read = brannock::read_json_events(path.string(), brannock::levelFileLimits, reader); !read) {
    return read.refusal();
  }
  LevelFile file;
  file.outline = std::move(reader.outline());
  file.objects = std::move(reader.objects());
  file.enemyCount = reader.enemy_count();
  file.objectFault = reader.first_fault();
  file.findings = std::move(reader.findings());
  return file;
}

LevelRecord take_level_record(LevelFile& file) { return take_level_record(file, printed_problems()); }

namespace {
// Objects where the player never goes: the level ends at its right boundary, and the player
// cannot walk past its left.
void find_objects_out_of_bounds(const LevelRecord& level, const std::string& label, LevelProblems& problems) {
  for (const ObjectRecord& object : level.objects) {
    const char* side = object.range.to > level.right ? "right" : object.range.from < level.left ? "left" : nullptr;
    if (!side) continue;
    const double x = side[0] == 'r' ? object.range.to : object.range.from;
    const double bound = side[0] == 'r' ? level.right : level.left;
    problems.report({label + ": objects[" + std::to_string(object.place) + "]: at x " + brannock::shown_number(x) +
                         ", beyond the " + side + " boundary (" + brannock::shown_number(bound) +
                         "), where the player never goes",
                     object.place, object_kind(object.kind).atXAlone ? "x" : "x_range", false});
  }
}
}  // namespace

LevelRecord take_level_record(LevelFile& file, LevelProblems& problems) {
  if (!problems.wants_every_problem()) {
    // The game's reading: the first fault refuses; overrides it ignores are told to the sink.
    std::string label;
    const Finder told = [&](Found found) { problems.report({found.line, std::nullopt, found.key, found.refuses}); };
    LevelRecord level = read_level_outline(file.outline, label, nullptr, &told);
    if (file.objectFault) throw brannock::Refusal(label + ": " + *file.objectFault);
    level.objects = std::move(file.objects);
    level.enemyCount = file.enemyCount;
    return level;
  }
  std::string label;
  const Finder find = [&](Found found) { problems.report({found.line, std::nullopt, found.key, found.refuses}); };
  LevelRecord level = read_level_outline(file.outline, label, &find);
  for (ObjectFinding& found : file.findings) {
    problems.report({label + ": " + found.line, found.object, found.key, found.refuses});
  }
  level.objects = std::move(file.objects);
  level.enemyCount = file.enemyCount;
  find_objects_out_of_bounds(level, label, problems);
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
