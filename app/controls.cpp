// The held keys, read once per frame: duck, run, walk, status reports, throw, weapon keys,
// attack, jump and the landings.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "app/controls.hpp"
#include "app/actions.hpp"
#include "app/play.hpp"
#include "app/wayfinding.hpp"
#include "libbrannock/clock.hpp"
#include "libbrannock/framework.hpp"

namespace mirk {

namespace {

// The broom lands the player at once; for this long the still-held Down does not duck.
constexpr uint32_t broomGraceMs = 250;

// The weapon key (1 to 10) a weapon is on; 0 for none.
int weapon_slot_of(const Weapon& w) {
  static constexpr std::string_view builtIns[] = {"rusty_shovel", "witch_broom", "nunchucks"};
  for (int i = 0; i < 3; ++i) {
    if (w.originalName == builtIns[i]) return i + 1;
  }
  const int key = w.keyBinding.value_or(0);
  return key >= 4 && key <= 10 ? key : 0;
}

// The next slot held, `step` (-1 or 1) from the weapon in hand, round from the last to the
// first; 0 when no other weapon is held.
int next_weapon_slot(const Player& p, int step) {
  bool held[11] = {};
  for (const Weapon& w : p.get_weapons()) held[weapon_slot_of(w)] = true;
  const int from = p.get_current_weapon() ? weapon_slot_of(*p.get_current_weapon()) : 0;
  for (int n = 1; n <= 10; ++n) {
    const int slot = ((from - 1 + step * n) % 10 + 10) % 10 + 1;
    if (slot != from && held[slot]) return slot;
  }
  return 0;
}

// True on the first frame an action is held; `wasHeld` keeps this frame's state for the next.
bool newly_pressed(bool held, bool& wasHeld) {
  const bool pressed = held && !wasHeld;
  wasHeld = held;
  return pressed;
}

// The ammunition as the weapon report names it, at the end of `out`.
void append_ammo_name(std::string& out, const std::string& ammoType) {
  static constexpr std::pair<std::string_view, std::string_view> names[] = {
      {"bone_dust", "bone dust"}, {"shin_bone", "shin bones"},   {"jack_o_lantern", "jack o'lanterns"},
      {"guts", "guts"},           {"hand_of_glory", "hands of glory"}};
  for (const auto& [type, spoken] : names) {
    if (ammoType == type) {
      out += spoken;
      return;
    }
  }
  // A type missing from the table is still spoken, its underscores read as spaces.
  append_underscores_as_spaces(out, ammoType);
}

void append_number(std::string& out, long long number) {
  // The longest long long takes 20 characters, sign included, so to_chars cannot run out of room.
  // It writes no terminator, hence the append by range.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out.append(digits, end);
}

const char* distance_words(double distance) {
  // Each limit belongs to the nearer word: 10 is "very close", 10.5 is "close".
  if (distance <= 10) return "very close";
  if (distance <= 30) return "close";
  if (distance <= 60) return "far";
  if (distance <= 100) return "very far";
  return "extremely far";
}

}  // namespace

void Controls::toggle_run_lock() {
  runLock = !runLock;
  brannock::speak(std::string("Run lock ") + (runLock ? "enabled." : "disabled."));
}

void Controls::read_held_keys(Play& play) {
  if (!play.player || !play.currentLevel) return;
  Player& p = *play.player;
  Level& level = *play.currentLevel;
  uint32_t now = brannock::get_ticks();
  const bool downHeld = action_held(Action::Duck);

  // Duck, unless in the air or just landed by broom.
  const bool inBroomGrace = ticks_since(now, lastBroomLandingTime) < broomGraceMs;
  if (!p.is_jumping() && !inBroomGrace) {
    if (downHeld && !p.is_ducking()) {
      p.duck();
    } else if (!downHeld && p.is_ducking()) {
      p.stand();
    }
  }

  // With the run lock, running is the default and a run key walks.
  const bool runKeyHeld = action_held(Action::Run);
  p.set_running(runLock ? !runKeyHeld : runKeyHeld);

  // Left wins when both directions are held.
  if (action_held(Action::Left)) {
    p.walk(-1, now);
  } else if (action_held(Action::Right)) {
    p.walk(1, now);
  }

  // Status reports: the first held of bone dust, weapon, health and overview speaks, no more
  // often than statusDelay.
  static constexpr std::pair<Action, char> reports[] = {
      {Action::BoneDust, 'c'}, {Action::Weapon, 'e'}, {Action::Health, 'h'}, {Action::Overview, 'i'}};
  if (ticks_since(now, lastStatusTime) >= statusDelay) {
    for (const auto& [action, reportKey] : reports) {
      if (action_held(action)) {
        lastStatusTime = now;
        speak_status_report(reportKey, play);
        break;
      }
    }
  }
  // These two repeat every frame; the speech layer's repeat rule spaces them.
  if (action_held(Action::Lives)) brannock::speak(count_text(p.get_lives(), " lives"));
  if (action_held(Action::JackOLanterns)) {
    static const std::string thirteen = "13 jack o'lanterns, this power courses through my soul.";
    const int count = p.get_jack_o_lanterns();
    brannock::speak(count == 13 ? thirteen : count_text(count, " jack o'lanterns"));
  }

  // The throw timer runs whether or not anything was thrown.
  if (action_held(Action::Throw) && ticks_since(now, lastThrowTime) >= throwDelay) {
    level.throw_projectile();
    lastThrowTime = now;
  }

  now = brannock::get_ticks();
  if (ticks_since(now, lastWeaponSwitchTime) >= weaponSwitchDelay) {
    for (int i = 0; i < 10; ++i) {
      if (!action_held(weapon_slot(i))) continue;
      if (p.switch_to_weapon(i + 1)) lastWeaponSwitchTime = now;
      break;
    }
    for (int step : {-1, 1}) {
      if (!action_held(step < 0 ? Action::PreviousWeapon : Action::NextWeapon)) continue;
      if (const int slot = next_weapon_slot(p, step); slot && p.switch_to_weapon(slot)) lastWeaponSwitchTime = now;
      break;
    }
  }

  if (action_held(Action::Attack) && p.start_attack(now)) {
    if (const Weapon* weapon = p.get_current_weapon()) {
      brannock::play_sound(play.get_sounds(), weapon->attackSound, brannock::importantSound);
    }
    if (p.is_projectile_attack()) level.create_weapon_projectile(p);
  }

  // ---- finding one's way: each acting once per press ----
  {
    Wayfinding::KeysHeld& held = play.wayfinding.keysHeld;
    // Shift+R is bound apart, and a chord wins over its bare key: it steps back through the list.
    const bool back = action_held(Action::ScanBack);
    if (newly_pressed(back || action_held(Action::Scan), held.r)) back ? scan_previous(play) : scan_next(play);
    if (newly_pressed(action_held(Action::ScanCategory), held.g)) next_scan_category(play);
    if (newly_pressed(action_held(Action::Position), held.p)) say_position(play);
    if (newly_pressed(action_held(Action::TrackingTone), held.t)) toggle_tracking_tone(play);
    update_tracking_tone(play, now);
  }

  if (action_held(Action::Jump)) p.jump(now);
  if (downHeld && p.land_by_broom(now)) lastBroomLandingTime = now;
  p.land_when_due(now);
}

const std::string& Controls::count_text(int count, std::string_view noun) {
  // The returned reference is good only until the next count or status report, which overwrites
  // the same string. Clearing it keeps the room reserved in the constructor.
  spokenText_.clear();
  append_number(spokenText_, count);
  spokenText_ += noun;
  return spokenText_;
}

void Controls::speak_status_report(char reportKey, Play& play) {
  const Player& p = *play.player;
  Level& level = *play.currentLevel;
  const bool survival = level.is_survival();
  std::string& text = spokenText_;
  text.clear();
  auto append_health = [&] {
    append_number(text, p.get_health());
    text += " health of ";
    append_number(text, p.get_max_health());
  };
  switch (reportKey) {
    case 'c':
      append_number(text, p.get_coins());
      if (survival) {
        text += " bone dust collected";
      } else {
        text += " bone dust for extra lives, ";
        append_number(text, p.get_save_bone_dust());
        text += " bone dust for saves";
      }
      break;
    case 'e':
      append_weapon_report(text, p);
      break;
    case 'h':
      append_health();
      break;
    default:
      if (survival) {
        text += "Wave ";
        append_number(text, play.wave);
      } else {
        text += "Level ";
        append_number(text, level.levelId);
        text += ", ";
        text += level.levelName;
      }
      text += ". ";
      append_health();
      text += ". ";
      append_number(text, level.levelScore);
      text += survival ? " points on this wave so far. " : " points on this level so far. ";
      append_number(text, p.get_lives());
      text += " lives remaining.";
      const size_t beforeEnemy = text.size();
      text += ' ';
      if (!append_closest_enemy_info(text, level, p)) text.resize(beforeEnemy);
  }
  brannock::speak(text);
}

void append_weapon_report(std::string& text, const Player& player) {
  const Weapon* weapon = player.get_current_weapon();
  if (!weapon) {
    text += "No weapon equipped";
    return;
  }
  text += "Wielding ";
  weapon->append_spoken_name(text);
  if (weapon->is_projectile() && weapon->ammoType) {
    text += ". ";
    append_number(text, player.get_ammo_count(*weapon->ammoType));
    text += ' ';
    append_ammo_name(text, *weapon->ammoType);
  }
}

std::optional<std::string> closest_enemy_info(Level* level, const Player* player) {
  std::string text;
  // The pointer form for callers that may lack a level or a player; either one missing gives the
  // same empty result as having no enemy.
  if (!level || !player || !append_closest_enemy_info(text, *level, *player)) return std::nullopt;
  return text;
}

bool append_closest_enemy_info(std::string& text, Level& level, const Player& player) {
  const Enemy* closest = level.closest_enemy_to(player.get_x());
  if (!closest) return false;
  const double best = std::fabs(closest->xPos - player.get_x());
  text += closest->enemyType;
  if (best == 0) {
    text += " right on top of you";
    return true;
  }
  text += ' ';
  text += distance_words(best);
  text += closest->xPos > player.get_x() ? " to the right" : " to the left";
  return true;
}

}  // namespace mirk
