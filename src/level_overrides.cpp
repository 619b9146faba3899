// A pack's weapon overrides and custom weapons, and the sound overrides of single objects.
//
// Pack authors write these records by hand, so a value of the wrong kind never stops the level:
// it is named on standard output and ignored, and every other key still applies.
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "libbrannock/json_record.hpp"
#include "src/catapult.hpp"
#include "src/grasping_hands.hpp"
#include "src/level.hpp"
#include "src/object_kinds.hpp"
#include "src/skull_storm.hpp"

namespace mirk {

using nlohmann::json;

namespace {

using OverrideReader = brannock::RecordReader;

std::string describe(const json& value) { return brannock::shown_value(value); }

// Text that names something (an item, an enemy, a sound stem): the empty text names nothing.
std::optional<std::string> name(const OverrideReader& in, const std::string& key) {
  std::optional<std::string> value = in.text(key);
  if (value && value->empty()) {
    in.fail(key, "must not be empty");
    return std::nullopt;
  }
  return value;
}

// Text naming a clip of the level's bank. A name the bank lacks is no mistake of the file's
// kind: the pack may simply not ship that clip, and the object keeps its own sound.
std::optional<std::string> clip(const OverrideReader& in, const brannock::SoundBank& sounds, const std::string& key) {
  std::optional<std::string> value = in.text(key);
  if (value && !sounds.contains(*value)) return std::nullopt;
  return value;
}

void take_text(const OverrideReader& in, const std::string& key, std::string& field) {
  if (std::optional<std::string> value = in.text(key)) field = std::move(*value);
}

std::string object_label(int levelId, const Object& obj) {
  std::ostringstream out;
  out << "Level " << levelId << ", object at x " << obj.xPos << ": ";
  return out.str();
}

// The bank the object plays from when its kind lets a pack re-sound one object alone; null when
// it plays from the level's bank, which no object's overrides replace.
SharedBank* own_bank_of(Object& obj) {
  const ObjectKindRow* kind = object_kind_of(obj.kind);
  return kind && kind->ownBank ? kind->ownBank(obj) : nullptr;
}

bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Replaces clips of the object's bank by clips of the level's bank, into a copy that only this
// object (and what it makes) plays from. The copy is made at the first replacement: an object
// whose overrides replace nothing goes on sharing the level's bank, which is the same to hear.
class ClipReplacer {
 public:
  ClipReplacer(const SharedBank& own, const brannock::SoundBank& levelSounds) : own_(own), sounds_(levelSounds) {}

  // Replacement only changes clips, never keys, so the object's bank answers for the copy's keys.
  bool has_key(const std::string& key) const { return own_->contains(key); }

  // Whether an override of `key` can replace a clip of the object's.
  bool reads(const std::string& key) const {
    if (has_key(key)) return true;
    if (!ends_with(key, "_skull")) return false;
    for (char digit = '1'; digit <= '9'; ++digit) {
      if (has_key(key + digit)) return true;
    }
    return false;
  }

  void replace(const std::string& key, const std::string& withClip) {
    const brannock::ClipPtr* clip = sounds_.find(withClip);
    if (!clip) return;
    if (!copy_) copy_.emplace(*own_);
    copy_->set(key, *clip);
  }

  void apply(const std::string& key, const std::string& value) {
    if (has_key(key) && sounds_.contains(value)) {
      replace(key, value);
    } else if (ends_with(key, "_skull") && has_numbered_form(value)) {
      replace_numbered(key, value);
    }
  }

  // The bank the object plays from from now on.
  SharedBank result() && {
    return copy_ ? std::make_shared<const brannock::SoundBank>(std::move(*copy_)) : own_;
  }

 private:
  bool has_numbered_form(const std::string& value) const {
    if (sounds_.contains(value)) return true;
    for (char digit = '1'; digit <= '9'; ++digit) {
      if (sounds_.contains(value + digit)) return true;
    }
    return false;
  }

  // Clips played by a pattern come in numbered forms (falling_skull1, falling_skull2...): each
  // numbered form of the key takes the same number of the value, or the bare value when the
  // pack has only that.
  void replace_numbered(const std::string& key, const std::string& value) {
    for (char digit = '1'; digit <= '9'; ++digit) {
      if (!has_key(key + digit)) continue;
      replace(key + digit, sounds_.contains(value + digit) ? value + digit : value);
    }
  }

  const SharedBank& own_;
  const brannock::SoundBank& sounds_;
  std::optional<brannock::SoundBank> copy_;
};

// The two flight sounds are the only keys a pumpkin reads; its messages and clips the catapult
// already holds in its own fields and bank.
json pumpkin_overrides(const OverrideReader& in, const brannock::SoundBank& sounds) {
  json kept = json::object();
  for (const char* key : {"pumpkin_low", "pumpkin_high"}) {
    if (std::optional<std::string> found = clip(in, sounds, key)) kept[key] = *found;
  }
  return kept;
}

// The released enemy's values, with every value that is not a number left out (the level then
// uses its own default for that one).
json numeric_entries(const json& stats, const OverrideReader& in) {
  json kept = json::object();
  for (const auto& [key, value] : stats.items()) {
    if (value.is_number()) {
      kept[key] = value;
    } else {
      in.fail("enemy_stats", "value \"" + key + "\" must be a number, not " + describe(value));
    }
  }
  return kept;
}

void apply_web_settings(Object& web, const OverrideReader& in, const brannock::SoundBank& sounds) {
  if (std::optional<std::string> hitSound = clip(in, sounds, "hit_sound")) web.hitSoundOverride = *hitSound;
  if (std::optional<std::string> enemy = name(in, "spawn_enemy")) web.spawnEnemyOverride = *enemy;
  if (const json* stats = in.record("enemy_stats")) web.enemyStatsOverride = numeric_entries(*stats, in);
  // A web re-themed by a pack still slows unless it says otherwise.
  web.slowdownOverride = in.flag("slowdown").value_or(true);
}

// A weapon override map with every entry that is not a record, and every name or sound that is
// not text, left out; each is named once. The rest of the map applies as written.
json checked_weapon_overrides(const json& overrides, int levelId, const ObjectProblems& problems) {
  const OverrideReader::Report report = [&](const std::string& line) { problems("weapon_sound_overrides", line); };
  json kept = json::object();
  for (const auto& [weapon, entry] : overrides.items()) {
    const std::string where = "Level " + std::to_string(levelId) + ": weapon override \"" + weapon + "\" ";
    if (!entry.is_object()) {
      report(where + "must be a record, not " + describe(entry) + "; ignored");
      continue;
    }
    json clean = entry;
    OverrideReader in(entry, where, brannock::OnBadValue::Ignore, report);
    std::vector<std::string> asked;
    if (problems.sink().wants_every_problem()) in.keep_keys_asked(&asked);
    for (const char* key : {"name", "attack_sound", "hit_sound"}) {
      if (!in.text(key)) clean.erase(key);
    }
    if (problems.sink().wants_every_problem()) {
      brannock::name_keys_not_read(entry, std::vector<std::string_view>(asked.begin(), asked.end()), where,
                                   [&](const std::string&, const std::string& line) { problems("weapon_sound_overrides", line); });
    }
    kept[weapon] = std::move(clean);
  }
  return kept;
}

void copy_text(const json& from, const char* key, json& to, const char* toKey) {
  auto it = from.find(key);
  if (it != from.end() && it->is_string()) to[toKey] = *it;
}

}  // namespace

void Level::_apply_weapon_overrides(const json& overrides) {
  if (!overrides.is_object()) return;
  // The weapons held now take them, and weapons gained later get the same treatment from the
  // player, on this level and the next ones until a level brings a map of its own.
  player.apply_weapon_overrides(checked_weapon_overrides(overrides, levelId, problems_));
}

void Level::_load_custom_weapons(const json& records) {
  // The player's copies of the records take the level's names and sounds, so that a weapon
  // crafted later on this level is made themed as well.
  json themed = records;
  if (themed.is_array()) {
    for (json& record : themed) {
      if (!record.is_object()) continue;
      auto entry = weaponOverrides.find(custom_weapon_name(record));
      if (entry == weaponOverrides.end() || !entry->is_object()) continue;
      copy_text(*entry, "name", record, "display_name");
      copy_text(*entry, "attack_sound", record, "attack_sound");
      copy_text(*entry, "hit_sound", record, "hit_sound");
    }
  }
  player.set_custom_weapons(themed);
  _check_initial_custom_weapons();
}

void Level::_check_initial_custom_weapons() {
  const auto& records = player.get_custom_weapons();
  if (!records || records->empty()) return;
  for (const json& record : *records) {
    if (!record.is_object()) continue;
    // Already made (on an earlier build of this level, or an earlier level): nothing again.
    if (owns_custom_weapon(player, custom_weapon_name(record))) continue;
    auto needs = record.find("requires");
    if (needs != record.end() && !needs->empty()) continue;  // made later, by the crafting check
    award_custom_weapon(player, record, sounds);  // not wielded, unless it is the only weapon
  }
}

void Level::_apply_object_sound_overrides(Object& obj, const json& soundOverrides) {
  const std::string where = object_label(levelId, obj);
  if (!soundOverrides.is_object()) {
    problems_("sound_overrides", where + "\"sound_overrides\" must be a record, not " + describe(soundOverrides) + "; ignored");
    return;
  }
  OverrideReader in(soundOverrides, where + "sound override ", brannock::OnBadValue::Ignore,
                    [this](const std::string& line) { problems_("sound_overrides", line); });
  // A reading for every problem names, too, the overrides nothing of this object reads.
  const bool nameUnread = problems_.sink().wants_every_problem();
  std::vector<std::string> asked;
  if (nameUnread) in.keep_keys_asked(&asked);
  auto* catapult = object_as<Catapult>(&obj);
  auto* hands = object_as<GraspingHands>(&obj);
  auto* storm = object_as<SkullStorm>(&obj);
  auto* grave = object_as<GraveObject>(&obj);
  auto* coffin = object_as<CoffinObject>(&obj);

  // The object keeps its original sound name, and with it its role in the level's rules.
  if (const ObjectKindRow* kind = object_kind_of(obj.kind); kind && kind->baseIsClip) {
    if (std::optional<std::string> base = clip(in, sounds, "base")) obj.soundName = *base;
  }
  if (catapult) {
    if (std::optional<std::string> launch = clip(in, sounds, "launch")) catapult->launchSound = *launch;
    catapult->soundOverrides = pumpkin_overrides(in, sounds);
    take_text(in, "activate_message", catapult->activateMessage);
    take_text(in, "deactivate_message", catapult->deactivateMessage);
  }
  if (hands) {
    take_text(in, "warning_message", hands->warningMessage);
    take_text(in, "death_message", hands->deathMessage);
    // The stem is not checked against the bank: the trap plays three keys made from it.
    if (std::optional<std::string> prefix = name(in, "base")) hands->soundPrefix = *prefix;
  }
  // An item override renames what the grave or coffin gives; one that gives nothing, or a
  // random item, has nothing to rename.
  if (grave && grave->graveItem) {
    if (std::optional<std::string> item = name(in, "item")) grave->itemSoundOverride = *item;
  }
  if (coffin && !coffin->specifiedItem.empty() && coffin->specifiedItem != "random") {
    if (std::optional<std::string> item = name(in, "item")) coffin->itemSoundOverride = *item;
  }
  if (SharedBank* own = own_bank_of(obj)) {
    ClipReplacer replacer(*own, sounds);
    for (const auto& [key, value] : soundOverrides.items()) {
      if (nameUnread && replacer.reads(key)) asked.push_back(key);
      if (value.is_string()) {
        replacer.apply(key, value.get<std::string>());
      } else if (replacer.has_key(key) && !value.is_null()) {
        in.fail(key, "must be text, not " + describe(value));
      }
    }
    *own = std::move(replacer).result();
  }
  if (storm) {
    take_text(in, "end_message", storm->endMessage);
    take_text(in, "hit_message", storm->hitMessage);
  }
  if (is_web(obj)) apply_web_settings(obj, in, sounds);
  if (nameUnread) _name_sound_overrides_not_read(obj, soundOverrides, asked);
}

void Level::_name_sound_overrides_not_read(Object& obj, const json& soundOverrides, const std::vector<std::string>& read) const {
  std::vector<std::string_view> known(read.begin(), read.end());
  // A slip may be meant for any clip of the object's own.
  if (SharedBank* own = own_bank_of(obj)) {
    for (const auto& [key, clip] : (*own)->entries()) known.push_back(key);
  }
  const std::string where = problems_.object() ? "Level " + std::to_string(levelId) + ": objects[" +
                                                      std::to_string(*problems_.object()) + "]: \"sound_overrides\": "
                                                : object_label(levelId, obj) + "sound override ";
  brannock::name_keys_not_read(soundOverrides, known, where,
                               [&](const std::string&, const std::string& line) { problems_("sound_overrides", line); });
}

}  // namespace mirk
