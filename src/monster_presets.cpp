#include "src/monster_presets.hpp"

#include <algorithm>
#include <cmath>

#include "libbrannock/json_record.hpp"

namespace mirk {

using nlohmann::json;

namespace {

struct Preset {
  MonsterPreset which;
  double health;
  int damage;
  double attackRange;
  double speedMultiplier;
  // Hunts and turns keenly on a survival level, patrols elsewhere; otherwise it always hunts.
  bool followsLevelKind;
};

// The zombie and the called-up monster keep the enemy's own speed multiplier (it moves spiders only).
const double usualSpeedMultiplier = EnemyOptions{}.speedMultiplier;

const Preset presets[] = {
    {MonsterPreset::GraveZombie, 3, 10, 1, usualSpeedMultiplier, true},
    {MonsterPreset::CalledUp, 4, 2, 1, usualSpeedMultiplier, true},
    {MonsterPreset::Spider, 8, 8, 1, 2.0, false},
    {MonsterPreset::WebElf, 2, 1, 1, 1.0, false},
    {MonsterPreset::WebOther, 6, 2, 1, 1.0, false},
    {MonsterPreset::PackWebStats, 8, 2, 1, 1.0, false},
};

const Preset& preset_of(MonsterPreset which) {
  return *std::find_if(std::begin(presets), std::end(presets), [which](const Preset& p) { return p.which == which; });
}

// A value of a pack's enemy stats record, or the default when absent or not a number.
double stat_or(const json& stats, const char* key, double fallback) {
  return brannock::quiet_reader(stats).number_or(key, fallback);
}

// Health and damage are whole: a fraction is rounded, as in every record.
int whole_stat_or(const json& stats, const char* key, int fallback) {
  return static_cast<int>(std::clamp(std::round(stat_or(stats, key, fallback)), -1e9, 1e9));
}

}  // namespace

EnemyOptions monster_options(MonsterPreset which, bool survival) {
  const Preset& preset = preset_of(which);
  EnemyOptions options;
  options.health = preset.health;
  options.damage = preset.damage;
  options.attackRange = preset.attackRange;
  options.speedMultiplier = preset.speedMultiplier;
  const bool hunts = !preset.followsLevelKind || survival;
  options.attackPattern = {{"type", hunts ? "hunter" : "patrol"}};
  // Handed over and kept, though the enemy turns by its pattern's threshold (see EnemyOptions).
  if (preset.followsLevelKind) options.turnRate = survival ? 2 : 8;
  return options;
}

const std::string& web_monster_type(const Object& web) {
  static const std::string spider = "spider";
  return web.spawnEnemyOverride ? *web.spawnEnemyOverride : spider;
}

EnemyOptions web_monster_options(const std::string& enemyType, const std::optional<json>& stats) {
  const bool anyLevel = true;  // web monsters hunt whatever the level: its kind changes nothing here
  if (stats && stats->is_object() && !stats->empty()) {
    EnemyOptions options = monster_options(MonsterPreset::PackWebStats, anyLevel);
    options.health = stat_or(*stats, "health", options.health);
    options.damage = whole_stat_or(*stats, "damage", options.damage);
    options.attackRange = stat_or(*stats, "attack_range", options.attackRange);
    options.speedMultiplier = stat_or(*stats, "speed_multiplier", options.speedMultiplier);
    return options;
  }
  if (enemyType == "spider") return monster_options(MonsterPreset::Spider, anyLevel);
  if (enemyType == "elf") return monster_options(MonsterPreset::WebElf, anyLevel);
  return monster_options(MonsterPreset::WebOther, anyLevel);
}

}  // namespace mirk
