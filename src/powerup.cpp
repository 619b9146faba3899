/*
 * Moves a bouncing item through the level and, once it is taken, turns its type into changes to
 * the player, the level and the score. Each `update` takes one step between two boundaries, keeps
 * the bounce sound at the item's position and retires the item when the player is out of hearing.
 * `apply_effect` picks the effect by item name; those that add to what crafting counts then run
 * the weapon checks, so the counters must be raised first. The free functions at the end decide
 * whether a level's weapon record is already owned, is affordable and can be made, working only on
 * the player and record passed in.
 */
#include "src/powerup.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "libbrannock/clock.hpp"
#include "libbrannock/json_record.hpp"
#include "libbrannock/positional.hpp"
#include "src/item_types.hpp"
#include "src/level.hpp"
#include "src/player.hpp"
#include "src/weapon.hpp"

namespace mirk {

using nlohmann::json;

namespace {
// Records can also come back from a save, so a key of the wrong kind reads as absent.
std::string text_of(const json& record, const char* key) { return brannock::quiet_reader(record).text(key).value_or(""); }
}  // namespace

// The base is initialised before the members, so `type` is still whole when `Object` receives it
// and is moved from only afterwards.
PowerUp::PowerUp(double x, double y, std::string type, SharedBank bank, int dir, double left, double right)
    : Object(ObjectKind::PowerUp, XRange{x, x}, y, type, false, true, false, 0),
      sounds(std::move(bank)),
      itemType(std::move(type)),
      direction(dir),
      _currentX(x),
      leftBoundary(left),
      rightBoundary(right) {}

// The effect is chosen by `itemType` while the object carries a name of its own, so both have to
// change together.
void PowerUp::become(std::string_view type) {
  itemType.assign(type);
  rename(type);
}

// Sets the range, `xPos` and `_currentX` to the same point, because `update` afterwards moves
// `_currentX` alone.
void PowerUp::set_off(double x, double y, int dir) {
  xRange = XRange{x, x};
  xPos = x;
  _currentX = x;
  yPos = y;
  direction = dir;
}

bool PowerUp::update(uint32_t /*currentTime*/, double playerPos) {
  if (!isActive) return false;
  // The step is per call, not per elapsed millisecond. An overshoot is cut to the boundary: with
  // the right one at 20, a step to 20.3 leaves the item at 20, heading left.
  double next = _currentX + direction * speed;
  if (next < leftBoundary) {
    _currentX = leftBoundary;
    direction = 1;
  } else if (next > rightBoundary) {
    _currentX = rightBoundary;
    direction = -1;
  } else {
    _currentX = next;
  }

  // A clip still sounding only has its position moved; a new one starts once the last has ended,
  // so bounces never overlap.
  if (channel && stage().is_busy(channel)) {
    channel = stage().obj_update(channel, playerPos, _currentX);
  } else if (within_hearing(playerPos, _currentX)) {
    if (!bounceClip_) bounceClip_ = sounds->get("item_bounce");
    channel = stage().obj_play(*bounceClip_, playerPos, _currentX);
  } else {
    channel = {};
  }

  // Checked after the sound step so that `stop_sound` also ends a clip begun in this call. False
  // tells the caller the item is out of play.
  if (std::fabs(_currentX - playerPos) > brannock::hearingRange) {
    isActive = false;
    stop_sound();
    return false;
  }
  return true;
}

// ---- effects ----------------------------------------------------------------------------

void PowerUp::apply_effect(Player& player, Level& lvl) {
  const std::string_view effect = effect_item_name(itemType);
  if (effect == "hand_of_glory") {
    player.start_invincibility();
    check_for_custom_weapons(player);
  } else if (effect == "cauldron") {
    player.restore_health();
  } else if (effect == "guts") {
    player.add_guts();
    // `add_guts` changes only health; the nunchucks check looks for "guts" among the collected
    // items, so it must be entered before that check runs.
    player.collect_item("guts");
    check_for_nunchucks(player);
    check_for_custom_weapons(player);
  } else if (effect == "jack_o_lantern") {
    player.add_jack_o_lantern();
    check_for_custom_weapons(player);
  } else if (effect == "extra_life") {
    apply_extra_life(player, lvl);
  } else if (effect == "shin_bone") {
    apply_shin_bone(player, lvl);
  } else if (effect == "witch_broom") {
    // `equip_weapon` accepts only the object held in the player's list, hence the reference
    // `add_weapon` returns.
    player.equip_weapon(player.add_weapon(Weapon::create_witch_broom()));
  } else if (effect == webSound) {
    apply_web(player);
  }
  stop_sound();
  player.get_stats().update_stat("Items collected");
}

void PowerUp::apply_extra_life(Player& player, Level& lvl) {
  if (!lvl.is_survival()) {
    player.extra_life();
    return;
  }
  lvl.add_points(2000);
  stage().speak("Extra life found! Bonus score in survival mode!");
  stage().play_sound(*sounds, sounds->contains("survivor_bonus") ? "survivor_bonus" : "get_extra_life");
}

void PowerUp::apply_shin_bone(Player& player, Level& lvl) {
  player.add_shin_bone();
  player.add_coins(5);
  player.add_save_bone_dust(5);
  // The test matters because `heal` also pulls health above the maximum down to it: 12 of 10 would
  // become 10.
  if (player.get_health() < player.get_max_health()) player.heal(1);
  // Unlike collected bone dust, a shin bone that reaches 100 empties the counter.
  if (player.get_coins() >= 100) {
    // The surplus is dropped: 98 plus 5 makes 103, and the counter restarts at 0, not 3.
    player.set_coins(0);
    if (lvl.is_survival()) {
      lvl.add_points(2000);
      stage().speak("100 bone dust collected! Bonus score!");
      stage().play_sound(*sounds, sounds->contains("survivor_bonus") ? "survivor_bonus" : "bone_dust");
    } else {
      player.extra_life();
      lvl.add_points(1000);
      stage().play_sound(*sounds, "get_extra_life");
    }
  }
  check_for_nunchucks(player);
  check_for_custom_weapons(player);
}

void PowerUp::apply_web(Player& player) {
  // An item tied to a web object acts from that object's position, otherwise from its own.
  const double webX = webObject ? webObject->xPos : xPos;
  const double webY = webObject ? webObject->yPos : yPos;
  player.move_by(player.get_x() > webX ? -3.0 : 3.0);

  const bool shielded = player.is_invincible() || player.in_god_mode();
  // Only an override equal to false spares the player the slowdown; the push above happens either
  // way, even to a shielded player.
  const bool slows = !(webObject && webObject->slowdownOverride == false);
  if (!shielded && slows) player.apply_web_penalty(brannock::get_ticks());

  // The web's spider comes out even for an invincible player.
  if (level) {
    if (webObject) {
      level->let_out_web_monster(*webObject);
    } else {
      level->spawn_web_enemy(webX, webY);
    }
  }
}

// ---- crafting ---------------------------------------------------------------------------

void PowerUp::check_for_nunchucks(Player& player) {
  // Needs two shin bones and one "guts", and uses up neither. What stops a second pair is the
  // search of held weapons by original name, which still matches if a pack calls them something
  // else.
  if (player.get_shin_bones() < 2) return;
  if (std::find(player.get_collected_items().begin(), player.get_collected_items().end(), "guts") == player.get_collected_items().end())
    return;
  for (const Weapon& held : player.get_weapons()) {
    if (held.originalName == "nunchucks") return;
  }
  Weapon& nunchucks = player.add_weapon(Weapon::create_nunchucks());
  player.equip_weapon(nunchucks);
  add_to_score_board(player, static_cast<long long>(nunchucks.damage * 1000 + nunchucks.range * 500));
  stage().play_sound(*sounds, "get_nunchucks");
  player.get_stats().update_stat("Items collected");
}

// One pickup can complete several records; each weapon is equipped as it is made, so the last one
// ends up wielded. A record that yields no weapon is skipped and tried again at the next check.
void PowerUp::check_for_custom_weapons(Player& player) {
  if (!player.get_custom_weapons() || player.get_custom_weapons()->empty()) return;
  // Awarding adds to `weapons` only; the record list itself stays as it is while we walk it.
  for (const json& record : *player.get_custom_weapons()) {
    if (!record.is_object()) continue;
    const std::string name = custom_weapon_name(record);
    if (owns_custom_weapon(player, name) || !meets_requirements(player, record)) continue;
    if (Weapon* weapon = award_custom_weapon(player, record, *sounds)) player.equip_weapon(*weapon);
  }
}

std::string custom_weapon_name(const json& record) { return text_of(record, "name"); }

// The crafted names are asked first, as they count even when no such weapon is in the list; the
// list covers weapons gained in other ways.
bool owns_custom_weapon(const Player& player, const std::string& name) {
  if (player.get_crafted_custom_weapons() && player.get_crafted_custom_weapons()->count(name)) return true;
  for (const Weapon& held : player.get_weapons()) {
    if (held.originalName == name) return true;
  }
  return false;
}

// Every entry must be met, and nothing is spent. With {"shin_bone": 2, "guts": 1}, two bones
// without guts fail. A record without a "requires" object is met at once, and a count that is not
// a number asks for 0.
bool meets_requirements(const Player& player, const json& record) {
  auto needs = record.find("requires");
  if (needs == record.end() || !needs->is_object()) return true;
  for (const auto& [item, count] : needs->items()) {
    const double wanted = count.is_number() ? count.get<double>() : 0.0;
    double held;
    if (item == "shin_bone") {
      held = player.get_shin_bones();
    } else if (item == "jack_o_lantern") {
      held = player.get_jack_o_lanterns();
    } else {
      // Items without a counter are counted by their entries in the collected list, so duplicates
      // add up.
      held = static_cast<double>(std::count(player.get_collected_items().begin(), player.get_collected_items().end(), item));
    }
    if (held < wanted) return false;
  }
  return true;
}

// Returns null, with a note on the stage, when the record is refused. Otherwise the pointer is to
// the weapon in the player's own list, and wielding it is left to the caller.
Weapon* award_custom_weapon(Player& player, const json& record, const brannock::SoundBank& sounds) {
  brannock::OrRefusal<Weapon> made = Weapon::create_from_json(record);
  if (!made) {
    player.stage().note("Custom weapon not made: " + made.reason());
    return nullptr;
  }
  Weapon& weapon = player.add_crafted_weapon(std::move(*made));
  // Scored from the weapon as held, after the level's override. Damage 2 and range 1.5 give 2000 +
  // 750 = 2750; any fraction is cut off.
  add_to_score_board(player, static_cast<long long>(weapon.damage * 1000 + weapon.range * 500));
  const std::string craftSound = text_of(record, "craft_sound");
  if (!craftSound.empty() && sounds.contains(craftSound)) {
    player.stage().play_sound(sounds, craftSound);
  } else {
    player.stage().play_sound(sounds, sounds.contains("get_weapon") ? "get_weapon" : "get_nunchucks");
  }
  player.get_stats().update_stat("Items collected");
  return &weapon;
}

}  // namespace mirk
