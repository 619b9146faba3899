#include "src/survival_generator.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <iostream>
#include <iterator>
#include <string_view>

#include "libbrannock/json_file.hpp"
#include "libbrannock/json_record.hpp"
#include "libbrannock/random.hpp"
#include "src/game_selection.hpp"
#include "src/level_record.hpp"
#include "src/object_kinds.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace mirk {

namespace {

constexpr const char* defaultAmbience = "Escaping the Grave.ogg";
constexpr const char* defaultFootstep = "footstep_stone";
constexpr std::array<const char*, 3> commonContainerItems = {"hand_of_glory", "jack_o_lantern", "guts"};

// Templates are read leniently: a value of the wrong kind reads as absent.
std::string text_of(const json& record, const char* key) { return brannock::quiet_reader(record).text(key).value_or(""); }

double number_or(const json& record, const char* key, double fallback) {
  return brannock::quiet_reader(record).number_or(key, fallback);
}

bool is_finite_number(const json& value) { return value.is_number() && std::isfinite(value.get<double>()); }

template <typename List>
bool contains(const List& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Moves a copied template to x: a range keeps its width, as far as a level reaches. "x" is set
// as well, because a spider web is placed by "x" alone even when its record carries a range.
void move_to(json& record, int x) {
  if (auto range = record.find("x_range"); range != record.end()) {
    double width = (*range)[1].get<double>() - (*range)[0].get<double>();
    *range = json::array({x, record_number(std::clamp(x + width, -maxLevelCoordinate, maxLevelCoordinate))});
  }
  record["x"] = x;
}

// A template as placing leaves it, with stand-ins for the keys the place_* functions below
// always write (each kind's row has them): what is left is the template's own and must pass the
// level's checks.
json as_placed(const json& record) {
  json placed = record;
  move_to(placed, 0);
  // A monster's keys are written afresh wherever "enemy_type" is, whatever the level builds.
  if (placed.contains("enemy_type")) object_kind(ObjectRecordKind::Enemy).standIns(placed);
  const ObjectKindRow* kind = object_kind_named(text_of(record, "type"));
  if (kind && kind->standIns) kind->standIns(placed);
  return placed;
}

// Why a record cannot become a template that the level will build, or nothing when it can.
std::optional<std::string> template_problem(const json& record) {
  if (!record.is_object()) return "it is not a JSON object";
  auto y = record.find("y");
  if (y == record.end() || !is_finite_number(*y)) return "its \"y\" is missing or not a number";
  if (auto range = record.find("x_range"); range != record.end()) {
    bool usable = range->is_array() && range->size() == 2 && is_finite_number((*range)[0]) &&
                  is_finite_number((*range)[1]) &&
                  std::isfinite((*range)[1].get<double>() - (*range)[0].get<double>());
    if (!usable) return "its \"x_range\" is not a list of two numbers";
  }
  if (auto enemyType = record.find("enemy_type"); enemyType != record.end()) {
    if (!enemyType->is_string() || enemyType->get_ref<const std::string&>().empty()) {
      return "its \"enemy_type\" is not a name";
    }
  } else if (!object_kind_named(text_of(record, "type")) && text_of(record, "sound").empty()) {
    return "it is a sound object without a \"sound\" name";
  }
  // Whatever else the level would refuse must not reach a wave, where it would spoil the whole
  // wave. The keys placing always writes afresh are not the template's to get wrong.
  return object_record_problem(as_placed(record));
}

std::optional<int> level_number(std::string_view fileName) {
  std::string_view digits = fileName.substr(0, fileName.find('.'));
  int number = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}

bool is_level_file_name(std::string_view name) {
  constexpr std::string_view suffix = ".json";
  return name.size() > suffix.size() && name.ends_with(suffix) && name[0] >= '0' && name[0] <= '9';
}

// The file's record, or why a wave cannot take from it.
brannock::OrRefusal<json> read_wave_source(const fs::path& path) {
  using brannock::Refusal;
  brannock::OrRefusal<json> file = brannock::read_json_file(path.string(), brannock::levelFileLimits);
  if (!file) {
    switch (file.refusal().kind()) {
      case Refusal::Kind::Damaged:
        return Refusal("it is not valid JSON");
      case Refusal::Kind::TooDeep:
        return Refusal("it is nested too deeply");
      default:
        return Refusal("it cannot be read");
    }
  }
  if (!file->is_object()) return Refusal("it is not a JSON object");
  return file;
}

// A template scaled for the wave as its kind's row says.
void scale_for_wave(json& made, int wave) {
  const ObjectKindRow* kind = object_kind_named(text_of(made, "type"));
  if (kind && kind->scaleForWave) kind->scaleForWave(made, wave);
}

// One of `templates` at x, scaled for the wave; null when there is none.
json place_scaled(const std::vector<json>& templates, int x, int wave) {
  if (templates.empty()) return nullptr;
  json made = brannock::choice(templates);
  scale_for_wave(made, wave);
  move_to(made, x);
  return made;
}

}  // namespace

WaveDensities wave_densities(int wave) {
  const double w = wave;
  return {
      .collectible = std::max(0.05, 0.15 - 0.01 * w),
      .enemy = std::min(0.4, 0.15 + 0.025 * w),
      .hazard = std::min(0.2, 0.05 + 0.015 * w),
      .grave = 0.25,
      .object = std::max(0.05, 0.1 - 0.005 * w),
  };
}

SurvivalGenerator::SurvivalGenerator(std::string gamePack_, fs::path packDir_)
    : gamePack(std::move(gamePack_)), packDir(std::move(packDir_)) {
  if (auto loaded = load_level_data(); !loaded) loadError = loaded.reason();
  parse_templates();
}

SurvivalGenerator::SurvivalGenerator(const std::string& gamePack_)
    : SurvivalGenerator(gamePack_, get_game_dir_path(gamePack_)) {}

brannock::OrRefusal<> SurvivalGenerator::load_level_data() {
  levelData.clear();
  std::error_code ec;
  if (!fs::is_directory(packDir, ec)) return brannock::Refusal("Game pack '" + gamePack + "' not found");

  struct Candidate {
    int number;
    bool plainName;  // "{n}.json", the file story mode plays
    std::string name;
  };
  auto skipFile = [this](const std::string& name, const std::string& reason) {
    std::cout << "Skipping level file '" << name << "' of pack '" << gamePack << "': " << reason << std::endl;
  };

  std::vector<Candidate> candidates;
  for (fs::directory_iterator it(packDir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!is_level_file_name(name)) continue;
    if (auto number = level_number(name)) {
      candidates.push_back({*number, name == std::to_string(*number) + ".json", name});
    } else {
      skipFile(name, "its name before the first \".\" is not a level number");
    }
  }
  if (ec) std::cout << "Could not list all of pack '" << gamePack << "': " << ec.message() << std::endl;

  // Two files may claim one number (3.json beside 3.old.json, or 03.json). The plain name wins,
  // as it is the level story mode plays; among the rest the order is by name, not by the
  // folder's listing, so that every run of a pack gets the same waves.
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    if (a.number != b.number) return a.number < b.number;
    if (a.plainName != b.plainName) return a.plainName;
    return a.name < b.name;
  });
  std::map<int, std::string> loadedFrom;
  for (const Candidate& candidate : candidates) {
    if (auto taken = loadedFrom.find(candidate.number); taken != loadedFrom.end()) {
      skipFile(candidate.name, "level " + std::to_string(candidate.number) + " is already read from '" +
                                   taken->second + "'");
      continue;
    }
    if (auto record = read_wave_source(packDir / candidate.name)) {
      levelData.emplace(candidate.number, std::move(*record));
      loadedFrom.emplace(candidate.number, candidate.name);
    } else {
      skipFile(candidate.name, record.reason());
    }
  }
  return {};
}

void SurvivalGenerator::skip(const std::string& what, int levelNumber, const std::string& reason) const {
  std::cout << "Skipping " << what << " in level " << levelNumber << " of pack '" << gamePack << "': " << reason
            << std::endl;
}

void SurvivalGenerator::parse_templates() {
  for (auto* list : {&enemyTemplates, &collectibleTemplates, &hazardTemplates, &graveTemplates, &objectTemplates}) {
    list->clear();
  }
  ambientSounds.clear();
  footstepSounds.clear();
  weaponOverrides = json::object();
  customWeapons = json::array();
  availableItems.clear();
  everyWaveTemplates_.clear();

  for (const auto& entry : levelData) {
    // Named rather than bound: the lambdas below capture them, which older compilers refuse
    // for structured bindings.
    const int number = entry.first;
    const json& level = entry.second;
    auto addName = [&](const char* key, std::vector<std::string>& names) {
      auto it = level.find(key);
      if (it == level.end()) return;
      if (!it->is_string() || it->get_ref<const std::string&>().empty()) {
        skip(std::string("\"") + key + "\"", number, "it is not a name");
      } else if (!contains(names, it->get_ref<const std::string&>())) {
        names.push_back(it->get<std::string>());
      }
    };
    addName("ambience", ambientSounds);
    addName("footstep_sound", footstepSounds);

    if (auto overrides = level.find("weapon_sound_overrides"); overrides != level.end()) {
      if (overrides->is_object()) {
        for (const auto& [weapon, override] : overrides->items()) weaponOverrides[weapon] = override;
      } else {
        skip("\"weapon_sound_overrides\"", number, "it is not a JSON object");
      }
    }
    if (auto weapons = level.find("custom_weapons"); weapons != level.end()) {
      if (!weapons->is_array()) {
        skip("\"custom_weapons\"", number, "it is not a list");
      } else {
        for (size_t i = 0; i < weapons->size(); ++i) {
          if (!(*weapons)[i].is_object()) {
            skip("custom weapon " + std::to_string(i + 1), number, "it is not a JSON object");
          } else if (auto problem = custom_weapon_problem((*weapons)[i])) {
            // Every wave carries the pack's weapons: one the level refuses would spoil them all.
            skip("custom weapon " + std::to_string(i + 1), number, *problem);
          } else {
            customWeapons.push_back((*weapons)[i]);
          }
        }
      }
    }

    auto objects = level.find("objects");
    if (objects == level.end()) continue;
    if (!objects->is_array()) {
      skip("\"objects\"", number, "it is not a list");
      continue;
    }
    for (size_t i = 0; i < objects->size(); ++i) {
      const json& object = (*objects)[i];
      if (auto problem = template_problem(object)) {
        skip("object " + std::to_string(i + 1), number, *problem);
        continue;
      }
      json made = object;
      made["source_level"] = number;

      const ObjectKindRow* kind = object_kind_named(text_of(made, "type"));
      if (kind && kind->holdsItem && made.contains("item")) {
        // A pack that renames an item's sound names the item by that sound.
        auto overrides = made.find("sound_overrides");
        std::string item = (overrides != made.end() && overrides->is_object() &&
                                 overrides->contains("item"))
                                    ? text_of(*overrides, "item")
                                    : text_of(made, "item");
        if (!item.empty() && item != "random" && item != "extra_life") availableItems.emplace(item);
      }

      const WavePool pool = kind ? kind->pool : WavePool::Objects;
      if (made.contains("enemy_type")) {
        enemyTemplates.push_back(std::move(made));
      } else if (made.value("collectible", json()) == json(true) || text_of(made, "sound") == "bone_dust") {
        collectibleTemplates.push_back(std::move(made));
      } else if (pool == WavePool::Hazards) {
        hazardTemplates.push_back(std::move(made));
      } else if (pool == WavePool::Graves) {
        graveTemplates.push_back(std::move(made));
      } else {
        if (kind && kind->inEveryWave) everyWaveTemplates_.push_back(objectTemplates.size());
        objectTemplates.push_back(std::move(made));
      }
    }
  }
}

std::string SurvivalGenerator::get_random_container_item() const {
  if (availableItems.empty()) return brannock::choice(commonContainerItems);
  auto pick = brannock::randint(0, static_cast<long long>(availableItems.size()) - 1);
  return *std::next(availableItems.begin(), pick);
}

int SurvivalGenerator::max_level() const { return levelData.empty() ? 1 : levelData.rbegin()->first; }

json SurvivalGenerator::generate_survival_level(int wave, int length) const {
  json record = {
      {"level_id", survivalLevelId},
      {"name", "Wave " + std::to_string(wave)},
      {"description", ""},
      {"player_start", {{"x", 0}, {"y", 0}}},
      {"objects", json::array()},
      {"boundaries", {{"left", 0}, {"right", length}}},
      {"locked", true},
      {"ambience", ambientSounds.empty() ? defaultAmbience : brannock::choice(ambientSounds)},
      {"footstep_sound", footstepSounds.empty() ? defaultFootstep : brannock::choice(footstepSounds)},
  };
  if (!weaponOverrides.empty()) record["weapon_sound_overrides"] = weaponOverrides;
  if (!customWeapons.empty()) record["custom_weapons"] = customWeapons;
  json& objects = record["objects"];
  const long long placeEnd = static_cast<long long>(length) - endBuffer;

  // A coffin in the first quarter of every wave, so each wave holds at least one container.
  const long long firstQuarterEnd = placeEnd / 4;
  if (!everyWaveTemplates_.empty() && firstQuarterEnd >= 35) {
    json made = objectTemplates[brannock::choice(everyWaveTemplates_)];
    scale_for_wave(made, wave);
    move_to(made, static_cast<int>(brannock::randint(35, firstQuarterEnd)));
    objects.push_back(std::move(made));
  }

  // Each step places the first kind whose cumulative share exceeds the draw; a kind the pack
  // lacks hands its share on to the next kind it has.
  using Place = json (SurvivalGenerator::*)(int, int) const;
  struct Kind {
    double share;
    bool available;
    Place place;
    int minAdvance;
    int maxAdvance;
  };
  const WaveDensities density = wave_densities(wave);
  const std::array<Kind, 5> kinds = {{
      {density.collectible, !collectibleTemplates.empty(), &SurvivalGenerator::place_collectible, 8, 15},
      {density.enemy, !enemyTemplates.empty(), &SurvivalGenerator::place_enemy, 15, 25},
      {density.hazard, !hazardTemplates.empty(), &SurvivalGenerator::place_hazard, 20, 35},
      {density.grave, !graveTemplates.empty(), &SurvivalGenerator::place_grave, 12, 20},
      {density.object, !objectTemplates.empty(), &SurvivalGenerator::place_object, 12, 20},
  }};
  for (long long x = startBuffer; x < placeEnd;) {
    const double draw = brannock::random_fraction();
    double threshold = 0;
    const Kind* chosen = nullptr;
    for (const Kind& kind : kinds) {
      threshold += kind.share;
      if (draw < threshold && kind.available) {
        chosen = &kind;
        break;
      }
    }
    if (chosen) {
      objects.push_back((this->*chosen->place)(static_cast<int>(x), wave));
      x += brannock::randint(chosen->minAdvance, chosen->maxAdvance);
    } else {
      x += brannock::randint(5, 15);
    }
  }

  objects.push_back({{"x", length - 15}, {"y", 0}, {"sound", "end_of_level"}});

  for (json& object : objects) {
    if (text_of(object, "item") == "random") object["item"] = get_random_container_item();
  }
  return record;
}

json SurvivalGenerator::place_collectible(int x, int) const {
  if (collectibleTemplates.empty()) return nullptr;
  json made = brannock::choice(collectibleTemplates);
  move_to(made, x);
  return made;
}

json SurvivalGenerator::place_enemy(int x, int wave) const {
  if (enemyTemplates.empty()) return nullptr;
  // Early waves draw monsters only from the levels reached so far; the templates are ordered by
  // level, so those form a prefix.
  auto pool = static_cast<long long>(enemyTemplates.size());
  if (wave <= max_level()) {
    auto reached = std::partition_point(enemyTemplates.begin(), enemyTemplates.end(), [wave](const json& t) {
      return number_or(t, "source_level", 1) <= wave;
    });
    if (reached != enemyTemplates.begin()) pool = reached - enemyTemplates.begin();
  }
  json made = enemyTemplates[static_cast<size_t>(brannock::randint(0, pool - 1))];
  object_kind(ObjectRecordKind::Enemy).scaleForWave(made, wave);  // whatever the level builds it as
  move_to(made, x);
  return made;
}

json SurvivalGenerator::place_hazard(int x, int wave) const { return place_scaled(hazardTemplates, x, wave); }

json SurvivalGenerator::place_grave(int x, int wave) const { return place_scaled(graveTemplates, x, wave); }

json SurvivalGenerator::place_object(int x, int wave) const { return place_scaled(objectTemplates, x, wave); }

}  // namespace mirk
