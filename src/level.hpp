// A live level: built from a level record, it owns the world objects, enemies, dropped items and
// projectiles, and advances them once per frame. It refers to the sound map in force and to the
// player without owning either; both must outlive it.
//
// Construction refuses a bad record by throwing LevelError (level_record.hpp) before anything is
// shown, played or changed; the caller reports the error's one-line message and does not play the
// level. Construction blocks while the level's introduction waits for the player.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "libbrannock/sound.hpp"
#include "src/coffin.hpp"
#include "src/die_monster_die.hpp"
#include "src/enemy.hpp"
#include "src/grave.hpp"
#include "src/level_record.hpp"
#include "src/object.hpp"
#include "src/player.hpp"
#include "src/powerup.hpp"
#include "src/projectile.hpp"

namespace mirk {

inline constexpr int survivalLevelId = 999;

class Level {
 public:
  // Throws LevelError, before anything shows, plays or changes, when the record cannot be built.
  Level(const nlohmann::json& levelData, const brannock::SoundBank& sounds, Player& player,
        std::optional<std::string> levelPackName = std::nullopt);
  // A record already read and checked.
  Level(const LevelRecord& record, const brannock::SoundBank& sounds, Player& player,
        std::optional<std::string> levelPackName = std::nullopt);
  ~Level();
  Level(const Level&) = delete;
  Level& operator=(const Level&) = delete;

  // ---- once per frame, in this order ----
  void update_audio();
  void handle_combat(uint32_t currentTime);
  void handle_projectiles(uint32_t currentTime);
  // True exactly when the player has just finished the level.
  bool handle_collisions();

  // ---- throwing and spawning ----
  void throw_projectile();
  void create_weapon_projectile(Player& player);
  void spawn_web_enemy(double xPos, double yPos, const std::string& enemyType = "spider",
                       const std::optional<nlohmann::json>& enemyStats = std::nullopt);
  void spawn_spider(double xPos, double yPos);

  // ---- the pack's overrides and custom weapons ----
  void _apply_weapon_overrides(const nlohmann::json& weaponOverrides);
  void _load_custom_weapons(const nlohmann::json& customWeapons);
  void _check_initial_custom_weapons();
  void _apply_object_sound_overrides(Object& obj, const nlohmann::json& soundOverrides);

  bool is_survival() const { return levelId == survivalLevelId; }
  // The level's own bank, as the objects hold it.
  const SharedBank& shared_sounds() const { return bank_; }

  const brannock::SoundBank& sounds;
  std::optional<std::string> levelPackName;
  Player& player;
  std::vector<std::unique_ptr<Object>> objects;
  std::vector<std::unique_ptr<Enemy>> enemies;
  std::vector<std::unique_ptr<PowerUp>> bouncingItems;
  std::vector<Projectile> projectiles;
  double leftBoundary = 0;
  double rightBoundary = 0;
  bool isLocked = false;
  int levelId = 0;
  std::string levelName;
  long long levelScore = 0;
  std::string footstepSound;
  nlohmann::json weaponOverrides = nlohmann::json::object();
  nlohmann::json customWeapons = nlohmann::json::array();
  uint32_t lastWarningTime = 0;
  uint32_t warningInterval = 0;

 private:
  // construction (level.cpp)
  void show_introduction(const LevelRecord& record);
  void start_ambience(const std::optional<std::string>& ambience);
  void build_object(const ObjectRecord& record);
  std::optional<std::string> draw_grave_item(const ObjectRecord& record) const;
  bool web_may_stand_at(double x) const;

  // the frame (level_update.cpp, level_collisions.cpp)
  void update_object_sounds();
  void rise_zombie_from(Object& grave);
  void update_enemies(uint32_t now);
  bool update_hazards(uint32_t now);
  void update_bouncing_items(uint32_t now);
  void warn_of_edge(const Object& obj, uint32_t now);
  void collect(Object& obj);
  void collect_bone_dust();
  void trigger_web(Object& web);
  enum class GraveOutcome { Passed, Resolved, PlayerFell };
  GraveOutcome handle_grave(GraveObject& grave);
  void play_fill_sound();
  std::optional<bool> reach_level_end();

  SharedBank bank_;
  std::vector<double> enemyPlaces_;  // handle_projectiles' working list, kept from frame to frame
};

// Adds points to the player's running score.
void add_to_score_board(Player& player, long long points);

}  // namespace mirk
