// A pack's weapon overrides and custom weapons, and the sound overrides of single objects.
//
// Pack authors write these records by hand, so a value of the wrong kind never stops the level:
// it is named on standard output and ignored, and every other key still applies.
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "libbrannock/utils.hpp"
#include "src/catapult.hpp"
#include "src/grasping_hands.hpp"
#include "src/level.hpp"
#include "src/skull_storm.hpp"

namespace mirk {

using nlohmann::json;

namespace {

std::string describe(const json& value) { return brannock::json_text(value, 40); }

// Reads the keys of one object's "sound_overrides" that act on its kind. A bad value is reported
// once, however many steps look at its key.
class OverrideReader {
 public:
  OverrideReader(const json& record, const brannock::SoundBank& levelSounds, std::string where)
      : record_(record), sounds_(levelSounds), where_(std::move(where)) {}

  // The value of a key; JSON null counts as absent.
  const json* find(const std::string& key) const {
    auto it = record_.find(key);
    return it == record_.end() || it->is_null() ? nullptr : &*it;
  }

  void ignore(const std::string& key, const std::string& problem) const {
    std::string line = where_ + "sound override \"" + key + "\" " + problem + "; ignored";
    if (reported_.insert(line).second) std::cout << line << std::endl;
  }

  std::optional<std::string> text(const std::string& key) const {
    const json* value = find(key);
    if (!value) return std::nullopt;
    if (!value->is_string()) {
      ignore(key, "must be text, not " + describe(*value));
      return std::nullopt;
    }
    return value->get<std::string>();
  }

  // Text that names something (an item, an enemy, a sound stem): the empty text names nothing.
  std::optional<std::string> name(const std::string& key) const {
    std::optional<std::string> value = text(key);
    if (value && value->empty()) {
      ignore(key, "must not be empty");
      return std::nullopt;
    }
    return value;
  }

  // Text naming a clip of the level's bank. A name the bank lacks is no mistake of the file's
  // kind: the pack may simply not ship that clip, and the object keeps its own sound.
  std::optional<std::string> clip(const std::string& key) const {
    std::optional<std::string> value = text(key);
    if (value && !sounds_.contains(*value)) return std::nullopt;
    return value;
  }

  std::optional<bool> flag(const std::string& key) const {
    const json* value = find(key);
    if (!value) return std::nullopt;
    if (!value->is_boolean()) {
      ignore(key, "must be true or false, not " + describe(*value));
      return std::nullopt;
    }
    return value->get<bool>();
  }

  void take_text(const std::string& key, std::string& field) const {
    if (std::optional<std::string> value = text(key)) field = std::move(*value);
  }

 private:
  const json& record_;
  const brannock::SoundBank& sounds_;
  std::string where_;
  mutable std::set<std::string> reported_;
};

std::string object_label(int levelId, const Object& obj) {
  std::ostringstream out;
  out << "Level " << levelId << ", object at x " << obj.xPos << ": ";
  return out.str();
}

// The kinds whose "base" names a clip that replaces their own sound. Grasping hands have no
// sound of their own: their "base" is the stem of their three keys instead.
bool takes_base_clip(ObjectKind kind) {
  switch (kind) {
    case ObjectKind::Plain:
    case ObjectKind::Grave:
    case ObjectKind::Coffin:
    case ObjectKind::Catapult:
    case ObjectKind::SkullStorm:
      return true;
    default:
      return false;
  }
}

// The kinds that play from a bank of their own, so that a pack can re-sound one of them alone.
// A grave's clips come from the level's bank, so it has none to replace.
SharedBank* own_bank_of(Object& obj) {
  if (auto* coffin = object_as<CoffinObject>(&obj)) return &coffin->sounds;
  if (auto* catapult = object_as<Catapult>(&obj)) return &catapult->sounds;
  if (auto* hands = object_as<GraspingHands>(&obj)) return &hands->sounds;
  if (auto* storm = object_as<SkullStorm>(&obj)) return &storm->sounds;
  return nullptr;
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
json pumpkin_overrides(const OverrideReader& in) {
  json kept = json::object();
  for (const char* key : {"pumpkin_low", "pumpkin_high"}) {
    if (std::optional<std::string> clip = in.clip(key)) kept[key] = *clip;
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
      in.ignore("enemy_stats", "value \"" + key + "\" must be a number, not " + describe(value));
    }
  }
  return kept;
}

void apply_web_settings(Object& web, const OverrideReader& in) {
  if (std::optional<std::string> hitSound = in.clip("hit_sound")) web.hitSoundOverride = *hitSound;
  if (std::optional<std::string> enemy = in.name("spawn_enemy")) web.spawnEnemyOverride = *enemy;
  if (const json* stats = in.find("enemy_stats")) {
    if (stats->is_object()) {
      web.enemyStatsOverride = numeric_entries(*stats, in);
    } else {
      in.ignore("enemy_stats", "must be a record, not " + describe(*stats));
    }
  }
  // A web re-themed by a pack still slows unless it says otherwise.
  web.slowdownOverride = in.flag("slowdown").value_or(true);
}

// A weapon override map with every entry that is not a record, and every name or sound that is
// not text, left out; each is named once. The rest of the map applies as written.
json checked_weapon_overrides(const json& overrides, int levelId) {
  json kept = json::object();
  for (const auto& [weapon, entry] : overrides.items()) {
    const std::string where = "Level " + std::to_string(levelId) + ": weapon override \"" + weapon + "\" ";
    if (!entry.is_object()) {
      std::cout << where << "must be a record, not " << describe(entry) << "; ignored" << std::endl;
      continue;
    }
    json clean = entry;
    for (const char* key : {"name", "attack_sound", "hit_sound"}) {
      auto it = clean.find(key);
      if (it == clean.end() || it->is_string()) continue;
      std::cout << where << "\"" << key << "\" must be text, not " << describe(*it) << "; ignored" << std::endl;
      clean.erase(key);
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
  const json checked = checked_weapon_overrides(overrides, levelId);
  for (Weapon& weapon : player.weapons) {
    auto entry = checked.find(weapon.originalName);
    if (entry != checked.end()) weapon.apply_override(*entry);
  }
  // Weapons gained later get the same treatment from the player, on this level and the next
  // ones until a level brings a map of its own.
  player.set_weapon_overrides(checked);
}

void Level::_load_custom_weapons(const json& records) {
  player.set_custom_weapons(records);
  // The player's own copies of the records take the level's names and sounds, so that a weapon
  // crafted later on this level is made themed as well.
  for (json& record : *player.customWeapons) {
    if (!record.is_object()) continue;
    auto entry = weaponOverrides.find(custom_weapon_name(record));
    if (entry == weaponOverrides.end() || !entry->is_object()) continue;
    copy_text(*entry, "name", record, "display_name");
    copy_text(*entry, "attack_sound", record, "attack_sound");
    copy_text(*entry, "hit_sound", record, "hit_sound");
  }
  _check_initial_custom_weapons();
}

void Level::_check_initial_custom_weapons() {
  if (!player.customWeapons || player.customWeapons->empty()) return;
  for (const json& record : *player.customWeapons) {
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
    std::cout << where << "\"sound_overrides\" must be a record, not " << describe(soundOverrides) << "; ignored"
              << std::endl;
    return;
  }
  const OverrideReader in(soundOverrides, sounds, where);
  auto* catapult = object_as<Catapult>(&obj);
  auto* hands = object_as<GraspingHands>(&obj);
  auto* storm = object_as<SkullStorm>(&obj);
  auto* grave = object_as<GraveObject>(&obj);
  auto* coffin = object_as<CoffinObject>(&obj);

  // The object keeps its original sound name, and with it its role in the level's rules.
  if (takes_base_clip(obj.kind)) {
    if (std::optional<std::string> base = in.clip("base")) obj.soundName = *base;
  }
  if (catapult) {
    if (std::optional<std::string> launch = in.clip("launch")) catapult->launchSound = *launch;
    catapult->soundOverrides = pumpkin_overrides(in);
    in.take_text("activate_message", catapult->activateMessage);
    in.take_text("deactivate_message", catapult->deactivateMessage);
  }
  if (hands) {
    in.take_text("warning_message", hands->warningMessage);
    in.take_text("death_message", hands->deathMessage);
    // The stem is not checked against the bank: the trap plays three keys made from it.
    if (std::optional<std::string> prefix = in.name("base")) hands->soundPrefix = *prefix;
  }
  // An item override renames what the grave or coffin gives; one that gives nothing, or a
  // random item, has nothing to rename.
  if (grave && grave->graveItem) {
    if (std::optional<std::string> item = in.name("item")) grave->itemSoundOverride = *item;
  }
  if (coffin && !coffin->specifiedItem.empty() && coffin->specifiedItem != "random") {
    if (std::optional<std::string> item = in.name("item")) coffin->itemSoundOverride = *item;
  }
  if (SharedBank* own = own_bank_of(obj)) {
    ClipReplacer replacer(*own, sounds);
    for (const auto& [key, value] : soundOverrides.items()) {
      if (value.is_string()) {
        replacer.apply(key, value.get<std::string>());
      } else if (replacer.has_key(key) && !value.is_null()) {
        in.ignore(key, "must be text, not " + describe(value));
      }
    }
    *own = std::move(replacer).result();
  }
  if (storm) {
    in.take_text("end_message", storm->endMessage);
    in.take_text("hit_message", storm->hitMessage);
  }
  if (obj.originalSoundName == "spiderweb") apply_web_settings(obj, in);
}

}  // namespace mirk
