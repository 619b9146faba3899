// The game packs that ship with the game: every level file has the shape the level format
// needs, and every clip a level can make the game play exists, in the general bank or in the
// pack's own sounds/{pack}/ folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "content/generated_sounds.hpp"
#include "libbrannock/clip.hpp"

using content::generated_bank;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

const fs::path kLevels = fs::path(MIRK_RUN_DIR) / "levels";
const fs::path kSounds = fs::path(MIRK_RUN_DIR) / "sounds";
const char* const kPacks[] = {"escape_from_mirkhallow", "yuletide_graves"};

// Reads 1.json, 2.json and so on until a number is absent, so element i holds file i + 1.
// Numbering must have no gap: with 1, 2 and 4 present, only two levels come back. A pack without
// 1.json, or without a folder, gives an empty list.
std::vector<json> read_levels(const std::string& pack) {
  std::vector<json> levels;
  for (int n = 1; fs::exists(kLevels / pack / (std::to_string(n) + ".json")); ++n) {
    std::ifstream in(kLevels / pack / (std::to_string(n) + ".json"));
    levels.push_back(json::parse(in));  // a syntax error fails the test with the parser's message
  }
  return levels;
}

// The contains test has to come first: reading an absent key from a const json record is
// undefined, and contains answers false for a value that is not a record. Callers can therefore
// pass a value of the wrong kind.
bool is_number(const json& record, const char* key) { return record.contains(key) && record[key].is_number(); }
bool is_text(const json& record, const char* key) { return record.contains(key) && record[key].is_string(); }

// Collects what is wrong with one level record; `where` names it in the messages.
class ShapeCheck {
 public:
  std::vector<std::string> problems;

  // Notes each problem and goes on where it can, so one run lists several. It returns early only
  // where later checks would read a value that isn't there.
  void level(const json& lv, int number) {
    where_ = "level " + std::to_string(number);
    if (!lv.is_object()) return fail("is not a JSON object");
    if (!lv.contains("level_id") || !lv["level_id"].is_number_integer() || lv["level_id"] != number) {
      fail("\"level_id\" must equal the file number");
    }
    // The order of the tests matters: both ends must be known to be numbers before get<double>
    // reads them, as it throws on text. Equal ends fail too, so a level has some width.
    if (!lv.contains("boundaries") || !is_number(lv["boundaries"], "left") || !is_number(lv["boundaries"], "right") ||
        lv["boundaries"]["left"].get<double>() >= lv["boundaries"]["right"].get<double>()) {
      fail("\"boundaries\" needs numbers \"left\" < \"right\"");
    }
    if (!lv.contains("player_start") || !is_number(lv["player_start"], "x") || !is_number(lv["player_start"], "y")) {
      fail("\"player_start\" needs numbers \"x\" and \"y\"");
    }
    for (const char* key : {"name", "description", "ambience", "footstep_sound"}) {
      if (lv.contains(key) && !lv[key].is_string()) fail(std::string("\"") + key + "\" must be text");
    }
    if (lv.contains("dialog") && !(lv["dialog"].is_string() || (lv["dialog"].is_object() && lv["dialog"].contains("entries") &&
                                                                 lv["dialog"]["entries"].is_array()))) {
      fail("\"dialog\" must be text or a record with \"entries\"");
    }
    const json customWeapons = lv.value("custom_weapons", json::array());
    for (const json& w : customWeapons) custom_weapon(w);
    // This check comes after the others because it leaves the method: a level without a list of
    // objects still has its boundaries, texts and weapons judged.
    if (!lv.contains("objects") || !lv["objects"].is_array()) return fail("\"objects\" must be a list");
    for (const json& o : lv["objects"]) object(o, lv);
  }

 private:
  std::string where_;
  void fail(const std::string& what) { problems.push_back(where_ + ": " + what); }

  void custom_weapon(const json& w) {
    for (const char* key : {"name", "attack_sound", "hit_sound"}) {
      if (!is_text(w, key)) fail(std::string("custom weapon needs text \"") + key + "\"");
    }
    for (const char* key : {"damage", "range"}) {
      if (!is_number(w, key)) fail(std::string("custom weapon needs number \"") + key + "\"");
    }
  }

  // Checks one object against its level. The first two failures return at once, since the lines
  // below read the position and look up fields, which throws on a json value that is not a record.
  void object(const json& o, const json& lv) {
    if (!o.is_object() || !is_number(o, "y")) return fail("every object needs a number \"y\": " + o.dump());
    bool hasRange = o.contains("x_range") && o["x_range"].is_array() && o["x_range"].size() == 2 &&
                    o["x_range"][0].is_number() && o["x_range"][1].is_number();
    if (!hasRange && !is_number(o, "x")) return fail("object needs \"x\" or \"x_range\": " + o.dump());
    // A range is placed by its first number: with "x_range" [40, 60] the boundary test below looks
    // at 40.
    double x = hasRange ? o["x_range"][0].get<double>() : o["x"].get<double>();
    // Absent boundaries become an empty record, which fails is_number and skips the position test.
    // The level has already been reported for them, so its objects don't each add a message.
    const json bounds = lv.value("boundaries", json::object());
    if (is_number(bounds, "left") && is_number(bounds, "right") &&
        (x < bounds["left"].get<double>() || x > bounds["right"].get<double>())) {
      fail("object outside the level: " + o.dump());
    }
    std::string type = o.value("type", "");
    // A web with only "x_range" passes the position check above but fails here.
    if (type == "spider_web" && !is_number(o, "x")) fail("a spider web needs \"x\"");
    bool known = type == "catapult" || type == "grasping_hands" || type == "grave" || type == "skull_storm" ||
                 type == "coffin" || type == "spider_web";
    // The types listed above may leave "sound" out. Otherwise an object is either an enemy, known
    // by "enemy_type", or a plain one that must name its clip.
    if (!known && !o.contains("enemy_type") && !is_text(o, "sound")) fail("a plain object needs \"sound\": " + o.dump());
    if (!known && o.contains("enemy_type") && !o["enemy_type"].is_string()) fail("\"enemy_type\" must be text");
    if (o.contains("sound_overrides") && !o["sound_overrides"].is_object()) fail("\"sound_overrides\" must be a record");
  }
};

// Every clip a level can make the game play, with where it comes from for the failure message.
class KeyCollector {
 public:
  // The reason is part of the entry, so a clip needed for two reasons is listed under both, while
  // the same need met in several levels is kept once.
  std::set<std::pair<std::string, std::string>> keys;  // key, reason

  void level(const json& lv) {
    // A level that names no footstep still needs the general "footstep" clip.
    need(lv.value("footstep_sound", "footstep"), "footstep_sound");
    if (lv.contains("dialog") && lv["dialog"].is_object()) {
      const json& d = lv["dialog"];
      if (is_text(d, "sound")) need(d["sound"], "dialog sound");
      const json entries = d.value("entries", json::array());
      for (const json& e : entries) {
        if (is_text(e, "sound")) need(e["sound"], "dialogue entry sound");
      }
    }
    // Held in a named variable because items() only refers to the record it walks; value() returns
    // a copy that must outlive the loop.
    const json weaponOverrides = lv.value("weapon_sound_overrides", json::object());
    for (const auto& [weapon, o] : weaponOverrides.items()) {
      for (const char* key : {"attack_sound", "hit_sound"}) {
        if (is_text(o, key)) need(o[key], "weapon override of " + weapon);
      }
    }
    const json customWeapons = lv.value("custom_weapons", json::array());
    for (const json& w : customWeapons) {
      for (const char* key : {"attack_sound", "hit_sound", "craft_sound"}) {
        if (is_text(w, key)) need(w[key], "custom weapon " + w.value("name", ""));
      }
    }
    const json objects = lv.value("objects", json::array());
    for (const json& o : objects) object(o);
  }

 private:
  void need(const std::string& key, const std::string& why) { keys.insert({key, why}); }

  // An enemy needs four clips named after it: "zombie" asks for zombie, zombie_attack, zombie_dies
  // and zombie_is_vulnerable.
  void enemy(const std::string& type, const std::string& why) {
    for (const char* suffix : {"", "_attack", "_dies", "_is_vulnerable"}) need(type + suffix, why);
  }

  void item(const std::string& name, const std::string& why) {
    // An empty name means no item and "random" names no particular one, so neither leads to a
    // pickup clip.
    if (!name.empty() && name != "random") need("get_" + name, why);
  }

  // Turns one object into the clip names it leads to. Enemies and grasping hands are finished in
  // their own branches; the rest fall through to the overrides at the end.
  void object(const json& o) {
    std::string type = o.value("type", "");
    json overrides = o.value("sound_overrides", json::object());
    if (type.empty() && o.contains("enemy_type")) {
      std::string t = o["enemy_type"];
      enemy(t, "enemy");
      // A spawner needs a clip for the act as well as the spawned enemy's own four. A "ghoul"
      // without "spawn_type" asks for ghoul_spawn_zombie and then the zombie's set.
      if (o.value("can_spawn", false)) {
        std::string spawned = o.value("spawn_type", "zombie");
        need(t + "_spawn_" + spawned, "spawner");
        enemy(spawned, "spawned enemy");
      }
      return;
    }
    if (type == "grave" || type == "coffin") {
      item(o.value("item", ""), type + " item");
      // The override is needed beside the original item, not in its place, so both pickup clips
      // must exist.
      if (is_text(overrides, "item")) item(overrides["item"], type + " item override");
    }
    if (type == "grasping_hands") {
      // The override replaces the stem of all three names: "claws" asks for claws, claws_start and
      // claws_end.
      std::string prefix = overrides.value("base", "grasping_hands");
      for (const char* suffix : {"", "_start", "_end"}) need(prefix + suffix, "grasping hands");
      return;
    }
    if (type.empty()) {
      std::string sound = o.value("sound", "");
      need(sound, "object sound");
      // A collectible has a second clip for being picked up: "bone_dust" also needs get_bone_dust.
      // A "base" override adds a pickup clip under its own name.
      if (o.value("collectible", false)) need("get_" + sound, "collectible");
      if (is_text(overrides, "base") && o.value("collectible", false)) need("get_" + overrides["base"].get<std::string>(), "collectible base");
    }
    if (type == "spider_web" || o.value("sound", "") == "spiderweb") {
      if (is_text(overrides, "spawn_enemy")) enemy(overrides["spawn_enemy"], "web's enemy");
    }
    for (const auto& [key, value] : overrides.items()) {
      // These entries name no clip directly: "item" and "spawn_enemy" were expanded above, and
      // keys ending in "_message" are left out of the clip search.
      if (!value.is_string() || key == "item" || key == "spawn_enemy" || key.ends_with("_message")) continue;
      // "base", "launch", "hit_sound", the pumpkins and every replaced clip name a clip.
      std::string v = value;
      // The value is a stem that takes a number, so "pumpkin" is looked up as pumpkin1.
      if (key.ends_with("_skull")) need(v + "1", "numbered clip replacement " + key);
      else need(v, "sound override " + key);
    }
  }
};

// Clips in a pack's own folder carry the pack name in their key, so "bell" may be found as "bell"
// or as "yuletide_graves/bell".
bool pack_has(const std::string& pack, const std::string& key) {
  return generated_bank().contains(key) || generated_bank().contains(pack + "/" + key);
}

}  // namespace

TEST(DefaultPacks, LevelFilesHaveTheLevelFormat) {
  for (const char* pack : kPacks) {
    std::vector<json> levels = read_levels(pack);
    // Without this, a pack whose files were not found would pass with nothing checked.
    ASSERT_FALSE(levels.empty()) << pack;
    ShapeCheck check;
    for (size_t i = 0; i < levels.size(); ++i) check.level(levels[i], static_cast<int>(i) + 1);
    // front() is safe on the empty list here, because the message after a passing EXPECT_TRUE is
    // not evaluated.
    EXPECT_TRUE(check.problems.empty()) << pack << ": " << check.problems.front();
  }
  // The minimum also catches a gap in the numbering: without 4.json the story pack reads as three
  // levels and fails.
  EXPECT_GE(read_levels("escape_from_mirkhallow").size(), 6u);
  EXPECT_GE(read_levels("yuletide_graves").size(), 3u);
}

TEST(DefaultPacks, EveryClipALevelNamesExists) {
  for (const char* pack : kPacks) {
    KeyCollector collector;
    const std::vector<json> levels = read_levels(pack);
    for (const json& lv : levels) collector.level(lv);
    // Gathers the whole list before judging, so one failure names every absent clip of the pack
    // with its reason.
    std::vector<std::string> missing;
    for (const auto& [key, why] : collector.keys) {
      if (!pack_has(pack, key)) missing.push_back(key + " (" + why + ")");
    }
    EXPECT_TRUE(missing.empty()) << pack << " names missing clips: " << [&] {
      std::string all;
      for (const std::string& m : missing) all += m + "; ";
      return all;
    }();
  }
}

// Ambience is a music file, looked for in the pack's own ambience folder first.
TEST(DefaultPacks, AmbienceFilesExist) {
  for (const char* pack : kPacks) {
    const std::vector<json> levels = read_levels(pack);
    for (const json& lv : levels) {
      if (!lv.contains("ambience")) continue;
      std::string file = lv["ambience"];
      EXPECT_TRUE(fs::exists(kSounds / pack / "ambience" / file) || fs::exists(kSounds / "ambience" / file))
          << pack << " level " << lv["level_id"] << ": " << file;
    }
  }
}

TEST(DefaultPacks, ShipTextsAndAnEndScene) {
  for (const char* pack : kPacks) {
    EXPECT_TRUE(fs::is_regular_file(kLevels / pack / "instructions.txt")) << pack;
    EXPECT_TRUE(fs::is_regular_file(kLevels / pack / "credits.txt")) << pack;
    // ASSERT rather than EXPECT, as the lines below load this file and use the clip.
    ASSERT_TRUE(fs::is_regular_file(kLevels / pack / "end.ogg")) << pack;
    brannock::ClipPtr end = brannock::Clip::load_file((kLevels / pack / "end.ogg").string());
    // The peak runs from 0 to 1, so a scene that decodes but is nearly silent fails.
    EXPECT_GT(content::measure_levels(*end).peak, 0.1) << pack;
  }
  EXPECT_TRUE(fs::is_regular_file(fs::path(MIRK_RUN_DIR) / "files" / "instructions.txt"));
  EXPECT_TRUE(fs::is_regular_file(fs::path(MIRK_RUN_DIR) / "files" / "credits.txt"));
}

// The story pack teaches and then tests: it must offer a boss level and enough bone dust for
// an extra life and a save (every whole position of a bone dust range is one piece).
TEST(DefaultPacks, StoryPackHasABossAndBoneDustForALifeAndASave) {
  int boneDust = 0;
  bool boss = false;
  const std::vector<json> levels = read_levels("escape_from_mirkhallow");
  for (const json& lv : levels) {
    boss = boss || lv.value("locked", false);
    const json objects = lv.value("objects", json::array());
    for (const json& o : objects) {
      if (o.value("sound", "") != "bone_dust") continue;
      // Both ends count: "x_range" [10, 19] gives 19 - 10 + 1 = 10 pieces, and an object with a
      // single "x" gives one.
      boneDust += o.contains("x_range") ? static_cast<int>(o["x_range"][1].get<double>() - o["x_range"][0].get<double>()) + 1 : 1;
    }
  }
  EXPECT_TRUE(boss);
  EXPECT_GE(boneDust, 200);
}
