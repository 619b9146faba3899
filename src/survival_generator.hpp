// Survival waves made from a game pack's story levels: every object of every level file becomes a
// template, and each wave lays templates at random along a fresh segment, denser and harder as
// the wave number rises. A wave is handed back as a level record with the survival level id, built into
// a level like any level file.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "libbrannock/refusal.hpp"

namespace mirk {

// The chance, at each step along a wave, that the step places a thing of each kind.
struct WaveDensities {
  double collectible;
  double enemy;
  double hazard;
  double grave;
  double object;
};
WaveDensities wave_densities(int wave);

class SurvivalGenerator {
 public:
  // Nothing random is placed before startBuffer nor from the segment's end minus endBuffer on.
  static constexpr int startBuffer = 25;
  static constexpr int endBuffer = 30;

  // Reads and sorts the pack at once, so that each wave only draws from memory. `packDir` is the
  // pack's folder (levels/{gamePack} beside the executable). Files and records that cannot be
  // used are skipped with one printed line each; when the folder itself is missing, `loadError`
  // says so and every wave holds only the end marker.
  SurvivalGenerator(std::string gamePack, std::filesystem::path packDir);
  // The pack of that name under the levels folder beside the executable. `gamePack` must not be
  // empty (the pack menu never gives an empty name).
  explicit SurvivalGenerator(const std::string& gamePack);

  // Fills `levelData` from the numbered level files; refused only when the pack folder is missing.
  brannock::OrRefusal<> load_level_data();
  // Sorts the objects of `levelData` into templates and gathers the pack-wide lists.
  void parse_templates();

  // An item for a grave or coffin: one the pack's own containers name, else a common one.
  std::string get_random_container_item() const;

  // The level record of one wave: `difficultyLevel` is the wave number (from 1), the segment
  // runs from 0 to `segmentLength` (survival mode passes 300 to 500).
  nlohmann::json generate_survival_level(int difficultyLevel, int segmentLength) const;

  // One placed object record at `xPos`, scaled for the wave; null when the pack has no template
  // of the kind.
  nlohmann::json place_collectible(int xPos, int difficultyLevel) const;
  nlohmann::json place_enemy(int xPos, int difficultyLevel) const;
  nlohmann::json place_hazard(int xPos, int difficultyLevel) const;
  nlohmann::json place_grave(int xPos, int difficultyLevel) const;
  nlohmann::json place_object(int xPos, int difficultyLevel) const;

  // The highest level number loaded, 1 when none was. From the wave after it on, monsters come
  // from every level of the pack.
  int max_level() const;

  std::string gamePack;
  std::filesystem::path packDir;
  std::optional<std::string> loadError;

  std::map<int, nlohmann::json> levelData;
  // Each template is a copy of an object record with "source_level" added. Levels are read in
  // ascending number, so every list is ordered by "source_level"; place_enemy relies on it.
  std::vector<nlohmann::json> enemyTemplates;
  std::vector<nlohmann::json> collectibleTemplates;
  std::vector<nlohmann::json> hazardTemplates;
  std::vector<nlohmann::json> graveTemplates;
  std::vector<nlohmann::json> objectTemplates;
  std::vector<std::string> ambientSounds;
  std::vector<std::string> footstepSounds;
  nlohmann::json weaponOverrides = nlohmann::json::object();
  nlohmann::json customWeapons = nlohmann::json::array();
  std::set<std::string> availableItems;

 private:
  void skip(const std::string& what, int levelNumber, const std::string& reason) const;

  // Positions in objectTemplates of the kinds laid in every wave (coffins), each wave's first pick.
  std::vector<size_t> everyWaveTemplates_;
};

}  // namespace mirk
