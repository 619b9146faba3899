// Which clips meet: each thing of the level is a source over the stretch of the level where it
// can sound (a chaser anywhere, a catapult's pumpkins over its firing range, a caller's monsters
// around it); two sources can be heard at once when one point lies within hearing of both. The
// ambience and the player's own clips are heard everywhere.
//
// What is compared are the cues a player finds things by and must act on: every loop, the
// catapult's launch, the falling skulls, a monster's call for others, and the ambience under
// them. Clips of one source follow each other rather than hide each other; what the player
// sets off (a pick-up, a bite, a web torn) comes too late to be a cue. The player's own clips
// are held to their loudness instead: kept well under every threat, they hide nothing.
#include "app/hearing_check.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <set>
#include <tuple>

#include "app/clip_bands.hpp"
#include "libbrannock/positional.hpp"
#include "src/catapult.hpp"
#include "src/grasping_hands.hpp"
#include "src/skull_storm.hpp"

namespace fs = std::filesystem;

namespace mirk {

namespace {

constexpr double everywhere = std::numeric_limits<double>::infinity();

// A warning is compared with everything it can meet, the player's own clips too.
enum class Role { Cue, Own, Ambience, Warning };

struct Heard {
  std::string name;  // as the lines give it
  brannock::ClipPtr clip;
  int source = 0;
  double from = -everywhere, to = everywhere;
  Role role = Role::Cue;
  bool harmsLoop = false;  // a hazard's or a monster's loop: what the player's clips must not drown
  // A web's loop or the monster it lets out: met one after the other, and told apart at once.
  enum class Web { None, Loop, Monster } web = Web::None;
  double reach = 0;  // a monster's loop: how near it bites from
};

std::string fixed(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// A text value of a record the level has already taken as it is; anything else is no clip.
std::string text_of(const nlohmann::json& record, const char* key) {
  if (!record.is_object()) return "";
  auto it = record.find(key);
  return it != record.end() && it->is_string() ? it->get<std::string>() : "";
}

class LevelEar {
 public:
  LevelEar(const Level& level, ClipMeasures& measures) : level_(level), measures_(measures) {}

  std::vector<std::string> check(const std::optional<std::string>& ambience, const std::vector<fs::path>& folders) {
    gather_objects();
    gather_enemies();
    gather_own_clips();
    gather_warnings();
    if (ambience) gather_ambience(*ambience, folders);
    std::vector<std::string> lines;
    find_look_alikes(lines);
    find_loud_own_clips(lines);
    find_low_warnings(lines);
    find_quiet_bite_warning(lines);
    return lines;
  }

 private:
  // ---- what sounds where ----

  int new_source() { return ++sources_; }

  // A pack may have given an object its own copy of a clip under the general key: the line names
  // the key the pack's author wrote.
  std::string name_of(const std::string& key, const brannock::ClipPtr& clip) const {
    if (level_.sounds.get(key) == clip) return key;
    for (const auto& [other, same] : level_.sounds.entries()) {
      if (same == clip) return other;
    }
    return key;
  }

  void add(int source, const brannock::SoundBank& bank, const std::string& key, double from, double to,
           bool harmsLoop = false, Role role = Role::Cue) {
    brannock::ClipPtr clip = bank.get(key);
    if (!clip) return;
    heard_.push_back({name_of(key, clip), clip, source, from, to, role, harmsLoop});
  }

  void gather_objects() {
    for (const auto& obj : level_.objects()) {
      if (!obj->isActive) continue;
      const int source = new_source();
      const double from = obj->xRange.from, to = obj->xRange.to;
      if (!obj->soundName.empty()) add(source, level_.sounds, obj->soundName, from, to, obj->isHazard);
      if (is_web(*obj)) {
        if (!heard_.empty() && heard_.back().source == source) heard_.back().web = Heard::Web::Loop;
        const size_t before = heard_.size();
        add_chaser(obj->spawnEnemyOverride.value_or("spider"));
        if (heard_.size() > before) heard_.back().web = Heard::Web::Monster;
      }
      if (obj->zombieSpawnChance > 0) add_chaser("zombie");
      if (const auto* catapult = object_as<Catapult>(obj.get())) {
        add_catapult(*catapult, source);
      } else if (const auto* hands = object_as<GraspingHands>(obj.get())) {
        add(source, *hands->sounds, hands->soundPrefix, from, to, true);
      } else if (const auto* storm = object_as<SkullStorm>(obj.get())) {
        for (const auto& entry : storm->sounds->entries()) {
          if (entry.first.rfind("falling_skull", 0) == 0) add(source, *storm->sounds, entry.first, from, to);
        }
      }
    }
  }

  void add_catapult(const Catapult& catapult, int source) {
    const double x = catapult.xPos;
    add(source, *catapult.sounds, catapult.launchSound, x, x);
    // Its pumpkins fly at the player anywhere in its range, each kind a sound of its own.
    const int pumpkins = new_source();
    for (bool high : {true, false}) {
      const Pumpkin pumpkin(x, high, 1, 0, catapult.soundOverrides);
      add(pumpkins, *catapult.sounds, pumpkin.soundName, x - catapult.firingRange, x + catapult.firingRange, true);
    }
  }

  // A monster that comes after the player: heard wherever the player goes.
  void add_chaser(const std::string& type) {
    add_monster(type, level_.sounds, -everywhere, everywhere, false, EnemyOptions{}.attackRange);
  }

  int add_monster(const std::string& type, const brannock::SoundBank& bank, double from, double to, bool shielded,
                  double reach) {
    const int source = new_source();
    const size_t before = heard_.size();
    add(source, bank, type, from, to, true);
    if (shielded) add(source, bank, type + "_is_vulnerable", from, to, true);
    for (size_t i = before; i < heard_.size(); ++i) heard_[i].reach = reach;
    return source;
  }

  void gather_enemies() {
    for (const auto& enemy : level_.enemies()) {
      const bool chases = !enemy->walks_patrol() || text_of(enemy->attackPattern, "type") == "hunter";
      const double from = chases ? -everywhere : enemy->patrolStart, to = chases ? everywhere : enemy->patrolEnd;
      const int source =
          add_monster(enemy->enemyType, *enemy->sounds, from, to, enemy->hasVulnerabilitySystem, enemy->attackRange);
      if (!enemy->canSpawn) continue;
      add(source, *enemy->sounds, enemy->enemyType + "_spawn_" + enemy->spawnType, from, to);
      // What it calls up stands beside the player, who is within hearing of the caller.
      const double reach = brannock::hearingRange + enemy->spawnDistance;
      add_monster(enemy->spawnType, *enemy->sounds, from - reach, to + reach, false, EnemyOptions{}.attackRange);
    }
  }

  void gather_own_clips() {
    const int own = new_source();
    auto add_own = [&](const std::string& key) { add(own, level_.sounds, key, -everywhere, everywhere, false, Role::Own); };
    for (const char* key : {"jump", "duck", "stand"}) add_own(key);
    add_own(level_.footstepSound);
    for (const Weapon& weapon : level_.player.get_weapons()) {
      add_own(weapon.attackSound);
      add_own(weapon.hitSound);
    }
    // Weapons the level lets the player make or re-sound, held or not yet.
    for (const nlohmann::json* records : {&level_.customWeapons, &level_.weaponOverrides}) {
      for (const auto& record : *records) {
        for (const char* key : {"attack_sound", "hit_sound"}) add_own(text_of(record, key));
      }
    }
    dedupe_own();
  }

  // The bite warning wherever a monster can be met, the edge warnings wherever a hazard warns.
  void gather_warnings() {
    auto add_warning = [&](const std::string& key) {
      add(new_source(), level_.sounds, key, -everywhere, everywhere, false, Role::Warning);
    };
    const bool monsters = !level_.enemies().empty() || std::any_of(heard_.begin(), heard_.end(), [](const Heard& h) {
      return h.harmsLoop && h.from == -everywhere;
    });
    if (monsters) add_warning(reachCueSound);
    bool edge = false, itemInGrave = false;
    for (const auto& obj : level_.objects()) {
      if (!obj->isActive || !obj->isHazard || obj->originalSoundName == webSound) continue;
      if (obj->kind == ObjectKind::GraspingHands) continue;
      edge = true;
      if (const auto* grave = object_as<GraveObject>(obj.get())) itemInGrave |= grave->graveItem.has_value();
    }
    if (edge) add_warning("edge");
    if (itemInGrave) add_warning("_edge");
  }

  // Warnings, and the webs and what they let out, must stand further apart than other cues; the
  // two heights of web, which ask for opposite moves, furthest of all.
  static double least_distance(const Heard& a, const Heard& b) {
    using Web = Heard::Web;
    if (a.web == Web::Loop && b.web == Web::Loop) return leastWebHeightsDistanceDb;
    const bool warning = a.role == Role::Warning || b.role == Role::Warning;
    const bool webKin = a.web != Web::None && b.web != Web::None;
    return warning || webKin ? leastWarningDistanceDb : leastSpectrumDistanceDb;
  }

  void dedupe_own() {
    std::set<std::string> seen;
    std::erase_if(heard_, [&](const Heard& h) { return h.role == Role::Own && !seen.insert(h.name).second; });
  }

  void gather_ambience(const std::string& name, const std::vector<fs::path>& folders) {
    for (const fs::path& folder : folders) {
      std::error_code ec;
      if (!fs::exists(folder / name, ec)) continue;
      // The pack checker names an ambience that does not decode.
      if (brannock::ClipPtr clip = measures_.ambience(folder / name)) {
        heard_.push_back({"the ambience " + quoted(name), clip, new_source(), -everywhere, everywhere, Role::Ambience, false});
      }
      return;
    }
  }

  // ---- measuring ----

  const ClipSpectrum& spectrum(const brannock::ClipPtr& clip) { return measures_.spectrum(clip); }

  static bool heard_together(const Heard& a, const Heard& b) {
    const double span = 2 * brannock::hearingRange;
    return a.source != b.source && a.from - span <= b.to && b.from - span <= a.to;
  }

  // What sounds one clip under one name: the things of the level that sound it are compared
  // with another clip's together, once for the two clips.
  struct Voice {
    const Heard* first;
    std::vector<size_t> heard;  // its places in heard_, in order
  };

  std::vector<Voice> voices() const {
    std::vector<Voice> found;
    std::map<std::tuple<std::string, const brannock::Clip*, Role, Heard::Web>, size_t> index;
    for (size_t i = 0; i < heard_.size(); ++i) {
      const Heard& h = heard_[i];
      auto [it, fresh] = index.try_emplace({h.name, h.clip.get(), h.role, h.web}, found.size());
      if (fresh) found.push_back({&h, {}});
      found[it->second].heard.push_back(i);
    }
    return found;
  }

  // The first two things, in the order they were gathered, that sound the two voices and can be
  // heard together: the lines keep the order and the names of a check of every two things.
  std::optional<std::pair<size_t, size_t>> first_meeting(const Voice& a, const Voice& b) const {
    size_t ia = 0, ib = 0;
    while (ia < a.heard.size() || ib < b.heard.size()) {
      const bool fromA = ib == b.heard.size() || (ia < a.heard.size() && a.heard[ia] < b.heard[ib]);
      const size_t i = fromA ? a.heard[ia++] : b.heard[ib++];
      const std::vector<size_t>& others = fromA ? b.heard : a.heard;
      for (auto j = std::upper_bound(others.begin(), others.end(), i); j != others.end(); ++j) {
        if (heard_together(heard_[i], heard_[*j])) return std::pair{i, *j};
      }
    }
    return std::nullopt;
  }

  void find_look_alikes(std::vector<std::string>& lines) {
    struct Alike {
      size_t first, second;
      double distance, least;
    };
    std::vector<Alike> alike;
    const std::vector<Voice> all = voices();
    for (size_t v = 0; v < all.size(); ++v) {
      for (size_t w = v + 1; w < all.size(); ++w) {
        const Heard &a = *all[v].first, &b = *all[w].first;
        if (a.role == Role::Warning && b.role == Role::Warning) continue;  // never sounded as one
        const bool warning = a.role == Role::Warning || b.role == Role::Warning;
        // The player's own clips are held by their loudness, except beside a warning.
        if (!warning && (a.role == Role::Own || b.role == Role::Own)) continue;
        if (a.clip == b.clip || a.name == b.name) continue;
        const double least = least_distance(a, b);
        const double distance = measures_.distance(a.clip, b.clip);
        if (distance >= least) continue;
        if (auto met = first_meeting(all[v], all[w])) alike.push_back({met->first, met->second, distance, least});
      }
    }
    std::sort(alike.begin(), alike.end(),
              [](const Alike& x, const Alike& y) { return std::pair{x.first, x.second} < std::pair{y.first, y.second}; });
    std::set<std::pair<std::string, std::string>> told;
    for (const Alike& pair : alike) {
      const Heard &a = heard_[pair.first], &b = heard_[pair.second];
      if (!told.insert(std::minmax(a.name, b.name)).second) continue;
      lines.push_back(level_name() + display(a) + " and " + display(b) + " sound alike: their spectra are " +
                      fixed(pair.distance, 1) + " dB apart, under " + fixed(pair.least, 0) + " dB");
    }
  }

  void find_loud_own_clips(std::vector<std::string>& lines) {
    const Heard* quietest = nullptr;
    double quietestRms = everywhere;
    const double atDistance = brannock::distance_loudness(ownClipCompareDistance);
    for (const Heard& h : heard_) {
      if (!h.harmsLoop) continue;
      const double rms = spectrum(h.clip).rms * atDistance;
      if (rms < quietestRms) quietest = &h, quietestRms = rms;
    }
    if (!quietest) return;
    for (const Heard& h : heard_) {
      if (h.role != Role::Own) continue;
      const double rms = spectrum(h.clip).rms;
      if (rms <= ownClipShare * quietestRms) continue;
      lines.push_back(level_name() + "the player's own " + quoted(h.name) + " (RMS " + fixed(rms, 3) +
                      ") drowns " + quoted(quietest->name) + " heard " + fixed(ownClipCompareDistance, 0) +
                      " units away (RMS " + fixed(quietestRms, 3) + "): keep it under half of that");
    }
  }

  // The edge warning sounds near the hazards that have one: graves and harmful plain objects.
  void find_low_warnings(std::vector<std::string>& lines) {
    std::set<std::string> warned;
    bool itemInGrave = false;
    for (const auto& obj : level_.objects()) {
      if (!obj->isActive || !obj->isHazard || is_web(*obj)) continue;
      if (obj->kind == ObjectKind::GraspingHands || obj->soundName.empty()) continue;
      warned.insert(obj->soundName);
      if (const auto* grave = object_as<GraveObject>(obj.get())) itemInGrave |= grave->graveItem.has_value();
    }
    std::vector<std::string> warnings = {"edge"};
    if (itemInGrave) warnings.push_back("_edge");
    for (const std::string& warning : warnings) {
      const brannock::ClipPtr warningClip = level_.sounds.get(warning);
      if (!warningClip) continue;
      const double warningHz = spectrum(warningClip).centreHz;
      for (const std::string& hazard : warned) {
        const brannock::ClipPtr hazardClip = level_.sounds.get(hazard);
        if (!hazardClip) continue;
        const double hazardHz = spectrum(hazardClip).centreHz;
        if (warningHz >= hazardHz * std::exp2(warningOctavesAbove)) continue;
        lines.push_back(level_name() + "the warning " + quoted(warning) + " centres at " + fixed(warningHz, 0) +
                        " Hz, less than " + fixed(warningOctavesAbove, 0) + " octaves above " + quoted(hazard) +
                        " (" + fixed(hazardHz, 0) + " Hz) that it warns of");
      }
    }
  }

  // The bite warning plays at full on the monster's side; the monster's loop there is as loud as
  // its distance at biting reach lets it be.
  void find_quiet_bite_warning(std::vector<std::string>& lines) {
    const auto cue = std::find_if(heard_.begin(), heard_.end(),
                                  [](const Heard& h) { return h.role == Role::Warning && h.name == reachCueSound; });
    if (cue == heard_.end()) return;
    const Heard& warning = *cue;
    const double cueRms = spectrum(warning.clip).rms;
    std::set<std::string> told;
    for (const Heard& h : heard_) {
      if (h.reach <= 0 || !told.insert(h.name).second) continue;
      const double loopRms = spectrum(h.clip).rms * brannock::distance_loudness(h.reach);
      const double overDb = 20 * std::log10(std::max(cueRms, 1e-9) / std::max(loopRms, 1e-9));
      if (overDb >= reachCueOverLoopDb) continue;
      lines.push_back(level_name() + "the bite warning " + quoted(warning.name) + " (RMS " + fixed(cueRms, 3) + ") is " +
                      fixed(overDb, 1) + " dB over " + quoted(h.name) + " heard from its biting reach (RMS " +
                      fixed(loopRms, 3) + "), under " + fixed(reachCueOverLoopDb, 0) + " dB");
    }
  }

  static std::string display(const Heard& h) { return h.role == Role::Ambience ? h.name : quoted(h.name); }
  std::string level_name() const { return "Level " + std::to_string(level_.levelId) + ": "; }

  const Level& level_;
  std::vector<Heard> heard_;
  int sources_ = 0;
  ClipMeasures& measures_;
};

}  // namespace

const ClipSpectrum& ClipMeasures::spectrum(const brannock::ClipPtr& clip) {
  auto it = spectra_.find(clip.get());
  if (it == spectra_.end()) it = spectra_.try_emplace(clip.get(), clip, analyse_clip(*clip)).first;
  return it->second.second;
}

double ClipMeasures::distance(const brannock::ClipPtr& a, const brannock::ClipPtr& b) {
  const std::pair<const brannock::Clip*, const brannock::Clip*> key = std::minmax(a.get(), b.get());
  auto it = distances_.find(key);
  if (it == distances_.end()) it = distances_.emplace(key, spectrum_distance(spectrum(a), spectrum(b))).first;
  return it->second;
}

brannock::ClipPtr ClipMeasures::ambience(const fs::path& file) {
  auto it = ambiences_.find(file);
  if (it != ambiences_.end()) return it->second;
  brannock::ClipPtr clip;
  try {
    clip = brannock::Clip::load_file(file.string());
  } catch (const std::runtime_error&) {
  }
  return ambiences_.emplace(file, clip).first->second;
}

std::vector<std::string> check_hearing(const Level& level, const std::optional<std::string>& ambience,
                                       const std::vector<fs::path>& ambienceFolders, ClipMeasures& measures) {
  return LevelEar(level, measures).check(ambience, ambienceFolders);
}

std::vector<std::string> check_hearing(const Level& level, const std::optional<std::string>& ambience,
                                       const std::vector<fs::path>& ambienceFolders) {
  ClipMeasures measures;
  return check_hearing(level, ambience, ambienceFolders, measures);
}

}  // namespace mirk
