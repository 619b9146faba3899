/*
 * Saves a running game as a JSON file in one folder, lists those files, and turns them back into
 * checked data for a player and a level. On the way out, create_save flattens the player into a
 * record, stamps it, writes it while holding a folder lock and then thins out older saves. On the
 * way back, get_save_files demands only the outline of a save, while check_save and
 * restore_player_state read the values into plain structs. The readers throw a refusal at the
 * first bad value, and those two methods catch it and return it. Restoring covers the player's
 * part alone, so the level and pack come from check_save.
 */
#include "src/save_manager.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <locale>
#include <set>
#include <sstream>
#include <stdexcept>

#include "libbrannock/clock.hpp"
#include "libbrannock/folder_lock.hpp"
#include "libbrannock/files.hpp"
#include "libbrannock/json_file.hpp"
#include "libbrannock/json_record.hpp"
#include "libbrannock/paths.hpp"
#include "libbrannock/scoreboard.hpp"

namespace fs = std::filesystem;

namespace mirk {

namespace {

// Taken by create_save and handed back by its refused path. The refusal text there spells the
// number out, so the two have to change together.
constexpr int saveCost = 200;
// Prefix and suffix both name new saves and decide, through is_save_name, which files are listed,
// loaded or removed. Changing either one hides the saves already on disk.
constexpr const char* filePrefix = "save_";
// The content is JSON text whatever the suffix says.
constexpr const char* fileSuffix = ".pickle";

// More weapons than any pack defines; a longer list is not a save of ours.
constexpr size_t maxWeapons = 100;

// Limits that keep later arithmetic inside the integer range: the same ones a level's custom
// weapon record must keep.
constexpr double maxMilliseconds = 86'400'000;
constexpr double maxFactor = 100;
constexpr double maxCount = 1'000'000;
// Below the largest 32-bit int (2,147,483,647), so the cast to int that follows the check loses
// nothing.
constexpr double maxCounter = 1'000'000'000;
constexpr double maxPosition = 1'000'000'000;
constexpr double maxLevelNumber = 1'000'000;
// Too large for a 32-bit int, which is why the play time is the one whole number read from a save
// without a cast to int.
constexpr double maxPlayTimeMs = 1e12;  // some thirty years

void log_line(const std::string& line) { std::cout << line << std::endl; }

// ---- time -------------------------------------------------------------------------------

struct LocalTime {
  // Counts whole seconds only, so the rest of the instant is kept beside it.
  std::tm tm{};
  int microseconds = 0;
};

LocalTime local_time(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  auto since = when.time_since_epoch();
  // Rounds down rather than towards zero, so the remainder below is never negative: 0.25 seconds
  // before the epoch gives second -1 and 750000 microseconds.
  auto secs = floor<seconds>(since);
  std::time_t t = static_cast<std::time_t>(secs.count());
  LocalTime result;
  // Fills the caller's struct instead of the static buffer that localtime shares between calls.
  localtime_r(&t, &result.tm);
  result.microseconds = static_cast<int>(duration_cast<microseconds>(since - secs).count());
  return result;
}

std::string format_tm(const std::tm& tm, const char* pattern) {
  // The classic locale, so that month names and AM/PM are English whatever the user's locale.
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << std::put_time(&tm, pattern);
  return out.str();
}

// Writes local time with no zone mark, in the form parse_iso_text accepts. The zero padding
// matters: 1500 microseconds must read ".001500", since ".1500" would come back as 150000.
std::string iso_text(const LocalTime& time) {
  // Room for the dot, six digits and the closing NUL.
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, ".%06d", time.microseconds);
  return format_tm(time.tm, "%Y-%m-%dT%H:%M:%S") + fraction;
}

// `month` runs from 1 to 12 and indexes the table unchecked, so the caller tests it first. Of the
// century years only those divisible by 400 are leap: 2000 has a February 29, 1900 has not.
int days_in_month(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

// "YYYY-MM-DDTHH:MM:SS" with an optional fraction of up to six digits. Gives the broken-down
// time and the same instant in a canonical form whose text order is the time order.
std::optional<std::pair<std::tm, std::string>> parse_iso_text(const std::string& text) {
  // A "d" stands for one digit; every other character must appear exactly as written.
  static const std::string shape = "dddd-dd-ddTdd:dd:dd";
  if (text.size() < shape.size()) return std::nullopt;
  for (size_t i = 0; i < shape.size(); ++i) {
    bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
    if (shape[i] == 'd' ? !digit : text[i] != shape[i]) return std::nullopt;
  }
  std::string fraction = text.substr(shape.size());
  if (!fraction.empty()) {
    // The length counts the dot, so 2 to 7 means one to six digits, and a lone dot is refused.
    if (fraction[0] != '.' || fraction.size() < 2 || fraction.size() > 7) return std::nullopt;
    for (size_t i = 1; i < fraction.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(fraction[i]))) return std::nullopt;
    }
  }
  // std::stoi cannot throw here, because the loop above has already shown that each of these
  // positions holds a digit.
  auto field = [&](size_t at, size_t length) { return std::stoi(text.substr(at, length)); };
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0, so 2024-03 is stored as 124 and 2.
  tm.tm_year = field(0, 4) - 1900;
  tm.tm_mon = field(5, 2) - 1;
  tm.tm_mday = field(8, 2);
  tm.tm_hour = field(11, 2);
  tm.tm_min = field(14, 2);
  tm.tm_sec = field(17, 2);
  // The month is tested before days_in_month is called, and the short circuit keeps a month such
  // as 13 from reading past its table. A second of 60 is let through, as a leap second is written
  // that way.
  if (tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_mday > days_in_month(field(0, 4), tm.tm_mon + 1) ||
      tm.tm_hour > 23 || tm.tm_min > 59 || tm.tm_sec > 60) {
    return std::nullopt;
  }
  std::string digits = fraction.empty() ? "" : fraction.substr(1);
  // Pads on the right, so ".5" becomes "500000" and sorts after ".25", which becomes "250000". A
  // time without a fraction ends in ".000000" and compares evenly with the others.
  digits.resize(6, '0');
  return std::make_pair(tm, text.substr(0, shape.size()) + "." + digits);
}

// ---- reading a file of the save folder --------------------------------------------------

// Only regular files of the folder are read: a symbolic link of a save's name is left alone.
brannock::OrRefusal<SaveRecord> read_save_file(const std::string& path) {
  return brannock::read_json_file<SaveRecord>(path, brannock::saveFileLimits, brannock::SymbolicLinks::Refuse);
}

// What "{level}" and "{gameName}" read as in a menu entry.
std::string menu_text(const SaveRecord& value) {
  // A text is taken bare because dump would put it in quotes. Anything else is dumped, since the
  // listing checks only that these keys exist: the number 3 reads "3".
  return value.is_string() ? value.get<std::string>()
                           : value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool is_save_name(const std::string& name) {
  const std::string prefix = filePrefix, suffix = fileSuffix;
  // The length test comes first so that prefix and suffix cannot overlap and the subtraction below
  // cannot wrap around. The shortest name that passes is "save_.pickle".
  return name.size() >= prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool is_plain_folder_name(const std::string& name) {
  // Without a slash, and being neither "." nor "..", the name cannot lead out of the folder it is
  // joined to. A NUL would cut the path short once it is passed on as a C string.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// The keys every listed save has; what each holds is checked only when it is loaded.
bool has_save_structure(const SaveRecord& record) {
  if (!record.is_object()) return false;
  auto holds = [](const SaveRecord& map, const char* key, std::initializer_list<const char*> keys) {
    // Only the presence of a key counts, so a null value passes. The null that create_save writes
    // for a missing gameStartTime depends on this.
    auto it = map.find(key);
    if (it == map.end() || !it->is_object()) return false;
    return std::all_of(keys.begin(), keys.end(), [&](const char* k) { return it->contains(k); });
  };
  // The version has to be there, but its value is not compared with anything.
  if (!record.contains("version")) return false;
  if (!holds(record, "playerState", {"xPos", "yPos", "health", "maxHealth", "lives", "coins", "saveBoneDust"})) {
    return false;
  }
  if (!holds(record, "game_state", {"currentLevel", "currentGame", "gameStartTime", "saveTime"})) return false;
  // Indexing a const record needs the key to exist, which the check just above has established.
  const SaveRecord& saveTime = record["game_state"]["saveTime"];
  // get_save_files dereferences the same parse without testing it, so a time that does not parse
  // has to be turned away here.
  return saveTime.is_string() && parse_iso_text(saveTime.get<std::string>()).has_value();
}

// ---- the record -------------------------------------------------------------------------

SaveRecord weapon_record(const Weapon& weapon, int webAddedDuration) {
  auto orNull = [](const auto& value) { return value ? SaveRecord(*value) : SaveRecord(nullptr); };
  // Starts as an empty map, not as null: a weapon without requirements must be saved as {},
  // because read_weapon accepts nothing but a map under this key.
  SaveRecord requirements = SaveRecord::object();
  for (const auto& [item, count] : weapon.craftRequirements) requirements[item] = count;
  return SaveRecord{
      {"name", weapon.name},
      {"originalName", weapon.originalName},
      {"damage", weapon.damage},
      {"range", weapon.range},
      {"attackSound", weapon.attackSound},
      {"hitSound", weapon.hitSound},
      {"cooldown", weapon.cooldown},
      // A web's slowdown is not part of the weapon; loading must not make it permanent.
      {"attackDuration", weapon.attackDuration - webAddedDuration},
      {"speedBonus", weapon.speedBonus},
      {"jumpDurationBonus", weapon.jumpDurationBonus},
      {"keyBinding", orNull(weapon.keyBinding)},
      {"displayName", orNull(weapon.displayName)},
      {"weaponType", weapon.weaponType},
      {"ammoType", orNull(weapon.ammoType)},
      {"ammoCost", weapon.ammoCost},
      {"projectileSpeed", weapon.projectileSpeed},
      {"craftRequirements", requirements},
      {"craftSound", orNull(weapon.craftSound)},
  };
}

// The keys written here are the ones read_player_state looks up, so a renamed key must change in
// both. Of the scoreboard only the current score is read back; the high scores are written but not
// restored.
SaveRecord player_record(const Player& player) {
  // Declared as arrays so that an empty list is saved as [] and not as null, which the reader's
  // list checks would refuse.
  SaveRecord weapons = SaveRecord::array();
  for (const Weapon& weapon : player.get_weapons()) {
    weapons.push_back(weapon_record(weapon, player.get_web_duration_added(weapon)));
  }
  SaveRecord crafted = SaveRecord::array();
  // A player with no such set at all is saved with an empty list, the same as one whose set is
  // empty.
  if (const auto& made = player.get_crafted_custom_weapons()) {
    for (const std::string& name : *made) crafted.push_back(name);
  }
  SaveRecord custom = SaveRecord::array();
  if (const auto& records = player.get_custom_weapons()) {
    for (const nlohmann::json& record : *records) custom.push_back(SaveRecord(record));
  }
  SaveRecord highScores = SaveRecord::array();
  for (const brannock::HighScore& entry : player.get_scoreboard().get_high_scores()) {
    highScores.push_back(SaveRecord{{"name", entry.name}, {"score", entry.score}});
  }
  return SaveRecord{
      {"xPos", player.get_x()},
      {"yPos", player.get_y()},
      {"health", player.get_health()},
      {"maxHealth", player.get_max_health()},
      {"lives", player.get_lives()},
      {"coins", player.get_coins()},
      {"saveBoneDust", player.get_save_bone_dust()},
      {"jackOLanternCount", player.get_jack_o_lanterns()},
      {"shinBoneCount", player.get_shin_bones()},
      {"inventory", player.get_inventory()},
      {"collectedItems", player.get_collected_items()},
      {"weapons", weapons},
      {"currentWeaponName", player.get_current_weapon() ? SaveRecord(player.get_current_weapon()->name) : SaveRecord(nullptr)},
      {"craftedCustomWeapons", crafted},
      {"customWeapons", custom},
      {"stats", SaveRecord{{"total", player.get_stats().total}, {"level", player.get_stats().level}}},
      {"scoreboard", SaveRecord{{"currentScore", player.get_scoreboard().get_score()}, {"highScores", highScores}}},
      {"difficulty", difficulty_name(player.get_difficulty())},
  };
}

// ---- checking a record before anything is laid onto the player -------------------------

using SaveReader = brannock::BasicRecordReader<SaveRecord>;

// Reads one map of a save, naming the map and the key in every complaint; a bad value refuses
// the whole save.
SaveReader map_reader(const SaveRecord& map, const std::string& where) {
  if (!map.is_object()) throw brannock::Refusal(where + " is not a map");
  return SaveReader(map, where + ": ");
}

// This and the two helpers after it are for keys a save must have. Optional keys go through the
// reader's own calls, with a default supplied at the call.
double number(const SaveReader& r, const char* key, double min, double max) {
  return *r.number_of(key, *r.require(key), min, max);
}
// Callers that cast the result to int rely on `max` being within int's range, so a new limit must
// stay below it.
long long whole(const SaveReader& r, const char* key, double min, double max) {
  return *r.whole_of(key, *r.require(key), min, max);
}
std::string text(const SaveReader& r, const char* key) { return *r.text_of(key, *r.require(key)); }

std::vector<std::string> texts(const SaveReader& r, const SaveRecord& list, const char* key) {
  if (!list.is_array()) r.fail(key, "must be a list of texts");
  std::vector<std::string> result;
  result.reserve(list.size());
  for (const SaveRecord& item : list) {
    // A single entry that is not text refuses the whole list; it is not dropped quietly.
    if (!item.is_string()) r.fail(key, "must be a list of texts");
    result.push_back(item.get<std::string>());
  }
  return result;
}

Weapon read_weapon(const SaveRecord& entry, size_t index) {
  // Complaints count weapons from 1, so index 0 is reported as "weapon 1".
  const SaveReader r = map_reader(entry, "playerState weapon " + std::to_string(index + 1));
  // Name, damage, range, both sounds and attackDuration are required. A missing cooldown reads as
  // 500 and a missing bonus as the neutral 1.0; the lower limit of 0.01 keeps both bonuses above
  // zero.
  Weapon weapon(text(r, "name"), number(r, "damage", 0, maxCount), number(r, "range", 0, maxCount),
                text(r, "attackSound"), text(r, "hitSound"),
                static_cast<int>(r.whole("cooldown", 0, maxMilliseconds).value_or(500)),
                static_cast<int>(whole(r, "attackDuration", 0, maxMilliseconds)),
                r.number_or("speedBonus", 1.0, 0.01, maxFactor), r.number_or("jumpDurationBonus", 1.0, 0.01, maxFactor));
  // Has to be settled before the tuning checks at the end, which go by originalName. A save
  // without one falls back on the weapon's name.
  weapon.originalName = r.text("originalName").value_or(weapon.name);
  if (auto key = r.whole("keyBinding", 4, 10)) weapon.keyBinding = static_cast<int>(*key);
  weapon.displayName = r.text("displayName");
  weapon.weaponType = r.text("weaponType").value_or("melee");
  if (weapon.weaponType != "melee" && weapon.weaponType != "projectile") {
    r.fail("weaponType", "must be \"melee\" or \"projectile\"");
  }
  weapon.ammoType = r.text("ammoType");
  weapon.ammoCost = static_cast<int>(r.whole("ammoCost", 0, maxCount).value_or(1));
  weapon.projectileSpeed = r.number_or("projectileSpeed", 0.2, 0.001, maxFactor);
  if (const SaveRecord* requirements = r.find("craftRequirements")) {
    const SaveReader needs = map_reader(*requirements, "playerState weapon " + std::to_string(index + 1) +
                                                           " craftRequirements");
    for (const auto& [item, count] : requirements->items()) {
      // Each count is fetched again through the reader, by its key, so that a complaint names the
      // item at fault.
      weapon.craftRequirements[item] = static_cast<int>(whole(needs, item.c_str(), 0, maxCount));
    }
  }
  weapon.craftSound = r.text("craftSound");

  // Saves from before the broom's and the nunchucks' tuning carry their old values.
  if (weapon.originalName == "witch_broom" && weapon.speedBonus == 1.0) {
    weapon.speedBonus = 1.17;
    weapon.jumpDurationBonus = 1.25;
  }
  // A missing cooldown was read as 500 above, so it is halved here along with one saved as 500.
  if (weapon.originalName == "nunchucks" && weapon.cooldown == 500) weapon.cooldown = 250;
  return weapon;
}

// Everything the player takes from a save, checked in full before any of it is laid on.
void lay_over(nlohmann::ordered_json& defaults, const SaveRecord* saved, const std::string& where) {
  // Merges key by key: defaults of {a: 0, b: 0} under a saved {b: 3} give {a: 0, b: 3}. Defaults
  // the save lacks survive, names new to the defaults are added at the end, and a missing map
  // changes nothing.
  if (!saved) return;
  if (!saved->is_object()) throw brannock::Refusal(where + " is not a map");
  for (const auto& [name, value] : saved->items()) defaults[name] = value;
}

// Throws a refusal on the first value that fails and otherwise returns a filled struct. It has no
// access to the player, so a failure halfway leaves the running game untouched.
SavedPlayer read_player_state(const SaveRecord& record) {
  if (!record.is_object()) throw brannock::Refusal("the save is not a map");
  auto state = record.find("playerState");
  if (state == record.end()) throw brannock::Refusal("the save has no \"playerState\"");
  const SaveReader r = map_reader(*state, "playerState");
  SavedPlayer s;
  s.xPos = number(r, "xPos", -maxPosition, maxPosition);
  s.yPos = number(r, "yPos", -maxPosition, maxPosition);
  auto counter = [&](const char* key) { return static_cast<int>(whole(r, key, 0, maxCounter)); };
  s.health = counter("health");
  s.maxHealth = counter("maxHealth");
  s.lives = counter("lives");
  s.coins = counter("coins");
  s.saveBoneDust = counter("saveBoneDust");
  s.jackOLanternCount = counter("jackOLanternCount");
  s.shinBoneCount = counter("shinBoneCount");
  s.inventory = texts(r, *r.require("inventory"), "inventory");
  s.collectedItems = texts(r, *r.require("collectedItems"), "collectedItems");

  const SaveRecord& weapons = *r.require("weapons");
  if (!weapons.is_array()) r.fail("weapons", "must be a list");
  // Tested before anything is reserved or read, so an overlong list is refused without reading its
  // weapons.
  if (weapons.size() > maxWeapons) {
    r.fail("weapons", "holds " + std::to_string(weapons.size()) + " weapons; a save holds at most " +
                          std::to_string(maxWeapons));
  }
  s.weapons.reserve(weapons.size());
  for (size_t i = 0; i < weapons.size(); ++i) s.weapons.push_back(read_weapon(weapons[i], i));

  s.currentWeaponName = r.text("currentWeaponName");
  if (const SaveRecord* crafted = r.find("craftedCustomWeapons")) {
    for (std::string& name : texts(r, *crafted, "craftedCustomWeapons")) s.craftedCustomWeapons.insert(std::move(name));
  }
  if (const SaveRecord* custom = r.find("customWeapons")) {
    if (!custom->is_array()) r.fail("customWeapons", "must be a list");
    for (const SaveRecord& entry : *custom) s.customWeapons.emplace_back(entry);
  }
  if (const SaveRecord* stats = r.find("stats")) {
    const SaveReader statsReader = map_reader(*stats, "playerState stats");
    lay_over(s.stats.total, statsReader.find("total"), "playerState stats total");
    lay_over(s.stats.level, statsReader.find("level"), "playerState stats level");
  }
  if (const SaveRecord* board = r.find("scoreboard")) {
    const SaveReader boardReader = map_reader(*board, "playerState scoreboard");
    // The score may be negative and may use the whole int range; a board without one counts as 0.
    s.currentScore = static_cast<int>(boardReader.whole("currentScore", INT_MIN, INT_MAX).value_or(0));
  }
  // Saves from before difficulties were made at the one there was.
  if (std::optional<std::string> difficulty = r.text("difficulty")) {
    // When the key is missing this block is skipped and the struct keeps its own default, but a
    // name that is not known refuses the save.
    std::optional<Difficulty> known = difficulty_named(*difficulty);
    if (!known) r.fail("difficulty", "must be \"gentle\", \"normal\" or \"hard\"");
    s.difficulty = known.value_or(Difficulty::normal);
  }
  return s;
}

// Reads the part of a save that says where to resume, independently of the player's part.
// gameStartTime is not read back, because it is a tick count of the run that wrote it; playTime
// carries the elapsed time instead.
SavedGame read_game_state(const SaveRecord& record) {
  if (!record.is_object()) throw brannock::Refusal("the save is not a map");
  auto state = record.find("game_state");
  if (state == record.end()) throw brannock::Refusal("the save has no \"game_state\"");
  const SaveReader r = map_reader(*state, "game_state");
  SavedGame game;
  game.levelNumber = static_cast<int>(whole(r, "currentLevel", 1, maxLevelNumber));
  game.gameName = text(r, "currentGame");
  // The name becomes part of a path to the pack's level files.
  if (!is_plain_folder_name(game.gameName)) r.fail("currentGame", "must be the name of a game pack folder");
  // Saves without it began their play time when loaded.
  game.playTimeMs = r.whole("playTime", 0, maxPlayTimeMs).value_or(0);
  return game;
}

brannock::Refusal failed_to_load(const std::string& error) { return brannock::Refusal("Failed to load save: " + error); }

}  // namespace

// ---- SaveManager --------------------------------------------------------------------------

SaveManager::SaveManager(std::optional<std::string> folder) {
  saveDir = folder ? *folder : (fs::path(brannock::user_config_dir()) / "brannock" / "mirkhallow").string();
  std::error_code ec;
  fs::create_directories(saveDir, ec);
  // A failure is logged and the manager is still built, so trouble with the folder comes up again
  // in the calls that use it.
  if (ec) log_line("Error creating save folder " + saveDir + ": " + ec.message());
}

brannock::OrRefusal<std::string> SaveManager::create_save(Player& player, std::optional<int> currentLevel,
                                                          std::optional<int64_t> gameStartTime,
                                                          const std::optional<std::string>& currentGame, bool bypassCost) {
  using brannock::Refusal;
  // The checks that need no payment come first, so refusing on them leaves nothing to give back.
  // After the dust is spent, each refusal has to go through `refused`.
  if (!bypassCost && !player.can_save()) return Refusal("Not enough bone dust to save (need 200)");
  if (!currentGame) return Refusal("No game selected to save");
  if (!currentLevel) return Refusal("No current level to save");
  if (!bypassCost && !player.spend_save_bone_dust(saveCost)) return Refusal("Failed to spend bone dust");

  LocalTime stamp = local_time(now());
  // The time elapsed since the start tick, so ticks of 90000 with a start of 30000 give 60000 ms.
  // It is held at zero in case the start lies ahead of the current tick.
  int64_t playTime = gameStartTime ? std::max<int64_t>(0, int64_t{brannock::get_ticks()} - *gameStartTime) : 0;
  // Built after the payment, so the file holds the reduced balance: a player with 250 bone dust
  // saves 50. Built earlier, it would give the price back on loading.
  SaveRecord record{
      {"playerState", player_record(player)},
      {"game_state",
       SaveRecord{
           {"currentLevel", *currentLevel},
           {"currentGame", *currentGame},
           {"gameStartTime", gameStartTime ? SaveRecord(*gameStartTime) : SaveRecord(nullptr)},
           // Ticks restart with every run; the play time is what carries over.
           {"playTime", playTime},
           {"saveTime", iso_text(stamp)},
       }},
      {"version", "1.0"},
  };
  // Dashes stand in for the colons of the time. The stamp is only as fine as a second, so names
  // can clash and unused_save_name has to settle it.
  const std::string stampText = format_tm(stamp.tm, "%Y-%m-%d_%H-%M-%S");
  auto refused = [&](const std::string& reason) {
    // No save was made, so nothing is paid for it.
    if (!bypassCost) player.add_save_bone_dust(saveCost);
    return Refusal("Failed to save game: " + reason);
  };
  // Another copy of the game may save into the same folder: the name is chosen and the old
  // saves are weeded out by one copy at a time.
  brannock::FolderLock lock(saveDir);
  if (!lock.held()) return refused(lock.held().reason());
  const std::string filename = unused_save_name(stampText);
  const std::string filepath = (fs::path(saveDir) / filename).string();
  try {
    // Text from level files is valid UTF-8; should anything else slip in, a save with a
    // replaced character beats no save.
    brannock::write_file_atomically(filepath, record.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
  } catch (const std::exception& e) {
    return refused(e.what());
  }
  // Runs only after the write has succeeded, so a failed save costs no older one. The path is
  // compared as text with those from get_save_files, so both must be built the same way from
  // saveDir.
  remove_old_saves(filepath);
  // Returns the bare file name, whereas load_save expects a path whose parent is the save folder.
  return filename;
}

std::vector<SaveEntry> SaveManager::get_save_files() {
  std::vector<std::string> names;
  std::error_code ec;
  // Advances with increment(ec) because ++ would throw. An error ends the loop, is logged below,
  // and the names gathered until then are still used.
  for (fs::directory_iterator it(saveDir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (is_save_name(name)) names.push_back(std::move(name));
  }
  if (ec) log_line("Error listing save files in " + saveDir + ": " + ec.message());
  // Directory order is unspecified, so sorting makes the files be read and logged in a fixed
  // order. The order of the result is set by the second sort.
  std::sort(names.begin(), names.end());

  std::vector<SaveEntry> entries;
  for (const std::string& name : names) {
    std::string filepath = (fs::path(saveDir) / name).string();
    brannock::OrRefusal<SaveRecord> file = read_save_file(filepath);
    // Listing can delete: a file judged damaged is removed, and that also happens when has_saves
    // or remove_old_saves calls this. A file refused for another reason stays on disk.
    if (!file && file.refusal().kind() == brannock::Refusal::Kind::Damaged) {
      log_line("Corrupted save file " + filepath + ": " + file.reason());
      std::error_code removeError;
      if (fs::remove(filepath, removeError)) log_line("Removed corrupted save file: " + filepath);
      continue;
    }
    if (!file) {
      log_line("Error reading save file " + filepath + ": " + file.reason());
      continue;
    }
    SaveRecord record = std::move(*file);
    // Such a file is skipped but kept. As it never becomes an entry, remove_old_saves neither
    // counts nor removes it.
    if (!has_save_structure(record)) {
      log_line("Invalid save file structure: " + filepath);
      continue;
    }
    const SaveRecord& state = record["game_state"];
    auto [tm, sortKey] = *parse_iso_text(state["saveTime"].get<std::string>());
    SaveEntry entry;
    entry.filepath = filepath;
    // 14:07 on March 5 reads "March 05 02:07PM". The parsed time has no weekday filled in, so a
    // pattern that shows one would be wrong.
    entry.displayName = format_tm(tm, "%B %d %I:%M%p") + " " + menu_text(state["currentGame"]) + " Level " +
                        menu_text(state["currentLevel"]);
    entry.saveTime = sortKey;
    entry.level = state["currentLevel"];
    entry.gameName = state["currentGame"];
    // Must come last: `state` refers into `record`, so the fields above have to be copied before
    // the record is moved away.
    entry.saveData = std::move(record);
    entries.push_back(std::move(entry));
  }
  // Newest first. The canonical times compare correctly as text, and the path decides between
  // equal ones so that the order is fixed.
  std::sort(entries.begin(), entries.end(), [](const SaveEntry& a, const SaveEntry& b) {
    return a.saveTime != b.saveTime ? a.saveTime > b.saveTime : a.filepath > b.filepath;
  });
  return entries;
}

// Reads and parses the whole folder on each call, so it is too costly to ask every frame. Only
// files that would be listed count.
bool SaveManager::has_saves() { return !get_save_files().empty(); }

brannock::OrRefusal<SaveRecord> SaveManager::load_save(const std::string& filepath) const {
  fs::path path(filepath);
  // Only saves of this folder: a path handed in from elsewhere is not read.
  std::error_code ec;
  // Compares the folders themselves and not their spelling, so a relative path to the same folder
  // is accepted. A bare file name is taken to lie in the current folder, and a parent that does
  // not exist yields false and is refused.
  if (!is_save_name(path.filename().string()) ||
      !fs::equivalent(path.parent_path().empty() ? fs::path(".") : path.parent_path(), saveDir, ec)) {
    return failed_to_load(filepath + " is not a save file of " + saveDir);
  }
  brannock::OrRefusal<SaveRecord> file = read_save_file(path.string());
  if (!file) return failed_to_load(file.reason());
  // The values inside are still unchecked at this point; check_save and restore_player_state do
  // that.
  return file;
}

brannock::OrRefusal<SavedGame> SaveManager::check_save(const SaveRecord& record) {
  try {
    // Called only for the refusal it may throw, and the result is dropped. A save with a good
    // level but a bad player is thus turned down before anything is started from it.
    read_player_state(record);
    return read_game_state(record);
  } catch (const brannock::Refusal& e) {
    return failed_to_load(e.what());
  }
}

brannock::OrRefusal<> SaveManager::restore_player_state(Player& player, const SaveRecord& record) {
  SavedPlayer snapshot;
  try {
    // Reads the record afresh, so this method does not depend on check_save having been called.
    snapshot = read_player_state(record);
  } catch (const brannock::Refusal& e) {
    return failed_to_load(e.what());
  }
  player.restore(std::move(snapshot));
  return {};
}

std::string SaveManager::unused_save_name(const std::string& stampText) const {
  // Two saves within a second (two copies of the game, or a clock set back) each keep their own
  // file: the later one takes a number.
  std::string name = std::string(filePrefix) + stampText + fileSuffix;
  // Each turn tests the current name and, if it is taken, builds the next: first the plain stamp,
  // then "-2", then "-3".
  for (int n = 2; n < 1000; ++n) {
    std::error_code ec;
    // Looks at the link itself, so a symbolic link whose target is gone still counts as a taken
    // name.
    if (!fs::exists(fs::symlink_status(fs::path(saveDir) / name, ec))) break;
    name = std::string(filePrefix) + stampText + "-" + std::to_string(n) + fileSuffix;
  }
  return name;
}

void SaveManager::remove_old_saves(const std::string& justWritten) {
  // Newest by the file's own time, which the system stamps as it writes; the save time inside
  // is only a tie-break, since the clock that stamped it may have been wrong or another
  // machine's. The save just written is never among those removed, whatever the clocks say.
  struct Aged {
    fs::file_time_type written;
    SaveEntry entry;
  };
  std::vector<Aged> saves;
  for (SaveEntry& entry : get_save_files()) {
    std::error_code ec;
    fs::file_time_type written = fs::last_write_time(entry.filepath, ec);
    // A file whose time cannot be read counts as the oldest and is the first to go. The times are
    // collected before sorting, so the comparison cannot change its answers midway.
    saves.push_back({ec ? fs::file_time_type::min() : written, std::move(entry)});
  }
  std::sort(saves.begin(), saves.end(), [](const Aged& a, const Aged& b) {
    if (a.written != b.written) return a.written > b.written;
    if (a.entry.saveTime != b.entry.saveTime) return a.entry.saveTime > b.entry.saveTime;
    return a.entry.filepath > b.entry.filepath;
  });
  // One place is set aside for the save just written: a maxSaves of 5 keeps 4 others. A value of 1
  // or less keeps none but the new one.
  const size_t othersKept = static_cast<size_t>(std::max(1, maxSaves) - 1);
  size_t others = 0;
  for (const Aged& save : saves) {
    // The short circuit leaves the new save out of the count. With 2 others kept, the counter
    // reaches 1 and 2 for the newest two, and the third and all older ones are removed.
    if (save.entry.filepath == justWritten || ++others <= othersKept) continue;
    std::error_code ec;
    fs::remove(save.entry.filepath, ec);
    if (ec) log_line("Error removing old save " + save.entry.filepath + ": " + ec.message());
  }
}

}  // namespace mirk
