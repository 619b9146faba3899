/*
 * Answers the wayfinding keys in speech and sounds a repeating tone from the nearest monster. A
 * scan key goes through scan, which either takes a new list with take_list or moves the cursor
 * along the old one, then has speak_entry say the entry under it. What must last between presses
 * and frames lives in play.wayfinding. The category and the tone switch are kept in this file and
 * written by the callbacks that add_wayfinding_settings registers, so those rows must be added
 * before the category and tone keys do anything.
 */
#include "app/wayfinding.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "app/gameplay_settings.hpp"
#include "app/play.hpp"
#include "libbrannock/clock.hpp"
#include "libbrannock/framework.hpp"
#include "libbrannock/player_settings.hpp"
#include "libbrannock/sound.hpp"
#include "src/grave.hpp"

namespace mirk {

namespace {

// The order must match category_choices: the settings callback casts a choice's index to this
// type, and next_scan_category indexes the choices by it. WayAhead must stay last, since stepping
// on wraps from there.
enum class Category { Everything, Monsters, Hazards, Items, WayAhead };

const std::vector<brannock::SettingChoice>& category_choices() {
  static const std::vector<brannock::SettingChoice> choices{{"everything", "everything"},
                                                            {"monsters", "monsters"},
                                                            {"hazards", "hazards"},
                                                            {"items", "items"},
                                                            {"way_ahead", "the way ahead"}};
  return choices;
}

// What the rows hold, kept here as they change: the tone's frame reads it without asking the
// table (whose values are strings made on each ask).
Category chosenCategory = Category::Everything;
bool toneOn = false;

// Gives an index because the settings table steps rows by index. Nothing is returned while the row
// has not been added, and the key handlers then do nothing.
std::optional<size_t> row_of(const char* key) {
  const auto& rows = brannock::player_settings().rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].section == gameplaySection && rows[i].key == key) return i;
  }
  return std::nullopt;
}

std::string spoken_name(std::string_view name) {
  std::string out(name);
  std::replace(out.begin(), out.end(), '_', ' ');
  return out;
}

// The four kinds named count whatever their isHazard flag says; the rest need the flag or must be
// a web.
bool is_hazard(const Object& obj) {
  switch (obj.kind) {
    case ObjectKind::Grave:
    case ObjectKind::Catapult:
    case ObjectKind::GraspingHands:
    case ObjectKind::SkullStorm:
      return true;
    default:
      return obj.isHazard || is_web(obj);
  }
}

bool is_item(const Object& obj) {
  return obj.isCollectible || obj.kind == ObjectKind::Coffin || obj.kind == ObjectKind::PowerUp;
}

// take_list skips these objects and adds the end itself from end_position, so the end is not
// listed twice.
bool is_level_end(const Object& obj) { return obj.originalSoundName == "end_of_level"; }

// What the player would call it; empty for what is not a thing to find (a death cry, a spent
// grave, a sound with no name).
std::string name_of(const Object& obj) {
  if (obj.kind == ObjectKind::DeathSound || obj.originalSoundName.empty()) return {};
  // A filled grave gets an empty name, which makes take_list drop it; an unfilled one is called
  // "open grave" whatever its sound is named.
  if (const auto* grave = object_as<GraveObject>(&obj)) return grave->isFilled ? std::string() : "open grave";
  return spoken_name(obj.originalSoundName);
}

// Zero anywhere inside the stretch. For a range of 10 to 14, x = 7 gives 3, x = 12 gives 0 and x =
// 16 gives 2. The range's ends may come in either order.
double distance_to(const Object& obj, double x) {
  const double lo = std::min(obj.xRange.from, obj.xRange.to), hi = std::max(obj.xRange.from, obj.xRange.to);
  return x < lo ? lo - x : (x > hi ? x - hi : 0.0);
}

// The point of the thing nearest the player: a stretch is met at its near edge.
double nearest_point(const Object& obj, double x) {
  // Put in order first, because std::clamp is undefined when its lower bound is above its upper
  // one.
  const double lo = std::min(obj.xRange.from, obj.xRange.to), hi = std::max(obj.xRange.from, obj.xRange.to);
  return std::clamp(x, lo, hi);
}

// A locked level counts as open once no monster in it is active.
bool end_locked(Level& level) {
  if (!level.isLocked) return false;
  return std::any_of(level.enemies().begin(), level.enemies().end(), [](const auto& e) { return e->isActive; });
}

int active_monsters(const Level& level) {
  return static_cast<int>(
      std::count_if(level.enemies().begin(), level.enemies().end(), [](const auto& e) { return e->isActive; }));
}

// Judges objects only. Monsters reach take_list in a vector of their own, so that category wants
// no object; the way ahead accepts each one here and leaves the test of position to take_list.
bool wanted(Category category, const Object& obj) {
  switch (category) {
    case Category::Everything:
    case Category::WayAhead:
      return true;
    case Category::Monsters:
      return false;
    case Category::Hazards:
      return is_hazard(obj);
    case Category::Items:
      return is_item(obj);
  }
  return false;
}

// The list as it stands now, nearest first (the level's order among equals). The way ahead is
// what lies between the player and the end, then the end itself however far.
void take_list(Play& play, Wayfinding& way) {
  Level& level = *play.currentLevel;
  const double x = play.player->get_x();
  std::vector<const Object*> objects;
  std::vector<const Enemy*> monsters;
  level.gather_around(x, wayfindingRange, objects, monsters);
  const std::optional<double> end = level.end_position();
  const bool wayAhead = chosenCategory == Category::WayAhead;
  // Works whichever side the end lies on: from x = 10 with the end at 50 it accepts 10 to 50, from
  // x = 60 it accepts 50 to 60. Without an end it accepts nothing, so the way ahead is then empty.
  auto between_here_and_end = [&](double at) {
    return end && (*end >= x ? at >= x && at <= *end : at <= x && at >= *end);
  };

  std::vector<std::pair<double, Wayfinding::Entry>> found;
  if (chosenCategory != Category::Hazards && chosenCategory != Category::Items) {
    const auto all = level.enemies();
    for (const Enemy* monster : monsters) {
      if (wayAhead && !between_here_and_end(monster->xPos)) continue;
      // The monster's index is stored, not its pointer, so that speak_entry can check it against
      // the level's monsters before using it.
      const auto it = std::find_if(all.begin(), all.end(), [&](const auto& e) { return e.get() == monster; });
      found.push_back({std::fabs(monster->xPos - x),
                       {.name = monster->enemyType, .x = monster->xPos, .monster = static_cast<int>(it - all.begin())}});
    }
  }
  if (chosenCategory != Category::Monsters) {
    for (const Object* obj : objects) {
      if (is_level_end(*obj) || !wanted(chosenCategory, *obj)) continue;
      std::string name = name_of(*obj);
      const double at = nearest_point(*obj, x);
      if (name.empty() || (wayAhead && !between_here_and_end(at))) continue;
      found.push_back({distance_to(*obj, x), {.name = std::move(name), .x = at}});
    }
  }
  // Compares distance alone. Monsters were added first, so a monster comes before an object
  // equally far away.
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Added after the sort, so the end stays last in the list. The way ahead includes it at any
  // distance, "everything" only within wayfindingRange.
  if (end && (wayAhead || (chosenCategory == Category::Everything && std::fabs(*end - x) <= wayfindingRange))) {
    found.push_back({std::fabs(*end - x), {.name = "end of the level", .x = *end, .lockedEnd = end_locked(level)}});
  }

  way.list.clear();
  for (auto& [distance, entry] : found) way.list.push_back(std::move(entry));
  way.listLevel = &level;
  way.cursor = 0;
  way.listTaken = true;
}

// Rounds to the nearest unit: 3.5 becomes 4, and 0.4 becomes 0, which the callers speak as "where
// you stand".
long long whole_units(double distance) { return std::llround(std::fabs(distance)); }

// "4 to the right", "6 behind you", "where you stand": ahead is told by its side, what is
// against the player's facing as behind.
std::string where_from(double at, const Player& player) {
  const double gap = at - player.get_x();
  const long long units = whole_units(gap);
  if (units == 0) return "where you stand";
  std::string text = std::to_string(units);
  // With the player at 10 and the thing at 4 the gap is -6: facing right this says "6 behind you",
  // facing left it falls through to "6 to the left".
  if ((gap > 0) != player.is_facing_right()) return text + " behind you";
  return text + (gap > 0 ? " to the right" : " to the left");
}

const char* monster_way(const Enemy& monster, double playerX) {
  const bool patrolsOnePoint = monster.walks_patrol() && monster.patrolStart == monster.patrolEnd;
  if (monster.movementSpeed <= 0 || patrolsOnePoint) return "still";
  // Equal means the monster moves towards the player's side: moving right with the player to its
  // right, or moving left with the player to its left.
  return monster.movingRight == (playerX > monster.xPos) ? "coming" : "leaving";
}

// Needs a list that is not empty and a cursor within it; scan sees to both.
void speak_entry(Play& play, const Wayfinding& way) {
  const Wayfinding::Entry& entry = way.list[way.cursor];
  const Player& player = *play.player;
  const Level& level = *play.currentLevel;
  const Enemy* monster = nullptr;
  // If the list belongs to another level or the index is out of range, the position stored in the
  // entry is spoken, with no word on movement.
  if (entry.monster >= 0 && way.listLevel == &level && static_cast<size_t>(entry.monster) < level.enemies().size()) {
    monster = level.enemies()[static_cast<size_t>(entry.monster)].get();
  }
  std::string text = entry.name + ", " + where_from(monster ? monster->xPos : entry.x, player);
  if (monster) text += std::string(", ") + (monster->isActive ? monster_way(*monster, player.get_x()) : "gone");
  if (entry.lockedEnd) text += ", locked";
  brannock::speak(text);
}

// The sign of step matters only while the list is still current: a fresh list starts at its
// nearest entry for either key. At either end the cursor stays put and the same entry is spoken
// again.
void scan(Play& play, int step) {
  if (!play.player || !play.currentLevel) return;
  Wayfinding& way = play.wayfinding;
  const uint32_t now = brannock::get_ticks();
  const bool fresh = !way.listTaken || way.listLevel != play.currentLevel.get() ||
                     ticks_since(now, way.lastScanTime) >= scanListLifeMs;
  // Set on each press, so the list's life runs from the last press, not from when it was taken.
  // Presses at 0, 2000 and 4000 ms browse one list; the next at 7000 ms takes a new one.
  way.lastScanTime = now;
  if (fresh) {
    take_list(play, way);
  } else if (step > 0 && way.cursor + 1 < way.list.size()) {
    ++way.cursor;
  } else if (step < 0 && way.cursor > 0) {
    --way.cursor;
  }
  if (way.list.empty()) {
    brannock::speak("Nothing within hearing");
    return;
  }
  speak_entry(play, way);
}

// The tone at each pitch, from the bank's clip: two semitones a step, made once per clip.
void make_tone_clips(Wayfinding& way, const brannock::ClipPtr& clip) {
  // Cleared before the check below, so an empty clip leaves no tones and update_tracking_tone
  // stays silent. Its address is still noted, which avoids another attempt each frame.
  way.toneClips.clear();
  way.toneMadeFrom = clip.get();
  if (!clip || clip->frames() == 0) return;
  const auto pcm = clip->pcm();
  // Read as interleaved 16-bit stereo, two samples to a frame.
  const auto* samples = reinterpret_cast<const int16_t*>(pcm.data());
  const size_t frames = clip->frames();
  for (size_t step = 0; step < toneSteps; ++step) {
    // Twelve semitones double the rate: step 0 gives 1, step 3 about 1.414 and step 5 about 1.782.
    // A higher tone is also shorter: 1000 frames become 707 at step 3.
    const double rate = std::pow(2.0, 2.0 * static_cast<double>(step) / 12.0);
    const auto outFrames = static_cast<size_t>(static_cast<double>(frames) / rate);
    std::vector<int16_t> out(outFrames * 2);
    for (size_t i = 0; i < outFrames; ++i) {
      const double at = static_cast<double>(i) * rate;
      // Blends the two source frames around the wanted point: at 2.828, frames 2 and 3 with t =
      // 0.828. Both indices are capped at the last frame so that no read goes past the clip.
      const size_t a = std::min(static_cast<size_t>(at), frames - 1), b = std::min(a + 1, frames - 1);
      const double t = at - static_cast<double>(a);
      for (size_t side = 0; side < 2; ++side) {
        out[2 * i + side] = static_cast<int16_t>(samples[2 * a + side] * (1 - t) + samples[2 * b + side] * t);
      }
    }
    way.toneClips.push_back(brannock::Clip::from_samples(out));
  }
}

}  // namespace

ToneStep tracking_tone_step(double distance) {
  // 1 at the player's own position, falling to 0 at wayfindingRange and beyond, on either side.
  const double nearness = std::clamp(1.0 - std::fabs(distance) / wayfindingRange, 0.0, 1.0);
  // At distance 6 nearness is 0.5, giving pitch step 3 and a repeat of 525 ms. At distance 0 the
  // product is 6, one past the last step, hence the cap at 5; the repeat is then 150 ms.
  const auto pitch = std::min(toneSteps - 1, static_cast<size_t>(nearness * static_cast<double>(toneSteps)));
  constexpr double quickestMs = 150, slowestMs = 900;
  return {pitch, static_cast<uint32_t>(std::lround(slowestMs - (slowestMs - quickestMs) * nearness))};
}

void scan_next(Play& play) { scan(play, 1); }
void scan_previous(Play& play) { scan(play, -1); }

void next_scan_category(Play& play) {
  const std::optional<size_t> row = row_of(scanCategoryKey);
  if (!row) return;
  brannock::PlayerSettings& settings = brannock::player_settings();
  // Past the last the list starts again from the first.
  if (chosenCategory == Category::WayAhead) {
    // One step back fewer than there are choices leads from the last to the first.
    for (size_t i = 1; i < category_choices().size(); ++i) settings.step(*row, -1);
  } else {
    settings.step(*row, 1);
  }
  // Without this, a press within scanListLifeMs would go on browsing the old category's list.
  play.wayfinding.listTaken = false;
  // Relies on the step having run the row's callback, which is what updates chosenCategory.
  brannock::speak(category_choices()[static_cast<size_t>(chosenCategory)].spoken);
}

void say_position(Play& play) {
  if (!play.player || !play.currentLevel) return;
  const Player& player = *play.player;
  Level& level = *play.currentLevel;
  const double x = player.get_x();
  const std::optional<double> end = level.end_position();
  const double goal = end.value_or(level.rightBoundary);
  const double length = goal - level.leftBoundary;
  // With the left boundary at 0 and the goal at 200, x = 50 gives 25. A length of zero or less
  // counts as 100 and is never divided by.
  const long long percent =
      length > 0 ? std::clamp<long long>(std::llround((x - level.leftBoundary) / length * 100), 0, 100) : 100;

  std::string text;
  if (level.is_survival()) text = "Wave " + std::to_string(play.wave) + ", ";
  text += std::to_string(std::llround(x)) + " of " + std::to_string(std::llround(level.rightBoundary)) + ", " +
          std::to_string(percent) + " percent of the way, facing " + (player.is_facing_right() ? "right" : "left");
  text += level.is_survival() ? "; the end of the wave is " : "; the end is ";
  const long long units = whole_units(goal - x);
  if (units == 0) {
    text += "where you stand";
  } else {
    text += std::to_string(units) + (goal > x ? " to the right" : " to the left");
  }
  if (level.isLocked) {
    const int left = active_monsters(level);
    text += "; " + std::to_string(left) + (left == 1 ? " monster left" : " monsters left");
  }
  brannock::speak(text);
}

void toggle_tracking_tone(Play&) {
  const std::optional<size_t> row = row_of(trackingToneKey);
  if (!row) return;
  // toneOn is read before the step, whose callback changes it, so it still tells which way to go.
  brannock::speak(brannock::player_settings().step(*row, toneOn ? -1 : 1));
}

void update_tracking_tone(Play& play, uint32_t now) {
  if (!toneOn || !play.player || !play.currentLevel) return;
  Wayfinding& way = play.wayfinding;
  const double x = play.player->get_x();
  play.currentLevel->gather_around(x, wayfindingRange, way.nearObjects, way.nearMonsters);
  const Enemy* nearest = nullptr;
  for (const Enemy* monster : way.nearMonsters) {
    if (!nearest || std::fabs(monster->xPos - x) < std::fabs(nearest->xPos - x)) nearest = monster;
  }
  if (!nearest) {
    way.toneSounded = false;  // the first monster to come within hearing is heard at once
    return;
  }
  const ToneStep step = tracking_tone_step(nearest->xPos - x);
  // The wait is worked out anew each frame from the present distance, so a monster coming closer
  // shortens a wait already running: 600 ms after the last tone, one at distance 6 is due (525
  // ms), one at 12 is not (900 ms).
  if (way.toneSounded && ticks_since(now, way.lastToneTime) < step.repeatMs) return;
  // Static, so that the lookup does not build a string each frame.
  static const std::string toneKey = trackingToneSound;
  const brannock::ClipPtr* clip = play.get_sounds().find(toneKey);
  if (!clip) return;
  // Remakes the pitches when the bank holds another clip than the one they came from.
  if (clip->get() != way.toneMadeFrom) make_tone_clips(way, *clip);
  if (way.toneClips.empty()) return;
  brannock::play_clip(way.toneClips[step.pitchStep], {.playerPos = brannock::Pos(x), .objPos = brannock::Pos(nearest->xPos), .cue = true});
  // Noted only once a tone has been played; the early returns above leave it due.
  way.lastToneTime = now;
  way.toneSounded = true;
}

void add_wayfinding_settings() {
  brannock::PlayerSettings& settings = brannock::player_settings();
  settings.add({"Gameplay", gameplaySection, scanCategoryKey, "what to look for", category_choices(), 0,
                [](const std::string& value) {
                  // A value that matches no choice leaves the category as it was.
                  const auto& choices = category_choices();
                  for (size_t i = 0; i < choices.size(); ++i) {
                    if (choices[i].value == value) chosenCategory = static_cast<Category>(i);
                  }
                }});
  settings.add({"Gameplay", gameplaySection, trackingToneKey, "tracking tone", brannock::on_off_choices(), 0,
                [](const std::string& value) { toneOn = value == "on"; }});
}

}  // namespace mirk
