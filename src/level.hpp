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

  // ---- the ways in ----
  // Whatever changes the level while a frame runs (an enemy calling up another, a grave's zombie,
  // a web's spider, a dying enemy's cry and drop, a coffin's points, the console) comes in
  // through these four calls and no other. Each says when the frame first sees what it adds.

  // Makes an enemy from the level's own sounds and appends it to `enemies`. The enemy pass and
  // the combat pass walk `enemies` by index, so an enemy added while one of them runs (a monster
  // called up by another) is reached later in that same pass; one added before the enemy pass
  // (a zombie rising while the objects sound) moves in this frame; one added after it (a web's
  // monster, during the collisions) first moves next frame. The shots' pass gathers the
  // enemies' places when it starts and meets a newcomer from the next frame on. Enemies are
  // never removed during play, so the reference stays valid while the level lives.
  Enemy& add_enemy(XRange range, double y, const std::string& enemyType, const EnemyOptions& options = {});
  // Appends an object to `objects`. The collision and coffin passes walk `objects` by index and
  // reach it in the pass under way; it starts sounding at the next object-sound pass, which is
  // next frame when added after it (a death cry left during combat).
  void add_object(std::unique_ptr<Object> object);
  // Sets an item bouncing: appended to `bouncingItems`, it first moves, and can first be caught,
  // in the next pass over the bouncing items (next frame for an item dropped during combat).
  // Must not be called from inside that pass; nothing an item does when caught drops another.
  void drop_item(std::unique_ptr<PowerUp> item);
  // Adds to this level's score; the whole of it goes to the player's score board when the level
  // is finished.
  void add_points(long long points);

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
