// A live level: built from a level record, it owns the world objects, enemies, dropped items and
// projectiles, and advances them once per frame. It refers to the sound map in force and to the
// player without owning either; both must outlive it.
//
// Construction refuses a bad record by throwing its Refusal (level_record.hpp) before anything is
// shown, played or changed; the caller reports the error's one-line message and does not play the
// level. Construction blocks while the level's introduction waits for the player, on a stage
// whose boxes wait (the framework's).
#pragma once

#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "libbrannock/sound.hpp"
#include "src/coffin.hpp"
#include "src/die_monster_die.hpp"
#include "src/enemy.hpp"
#include "libbrannock/framework_stage.hpp"
#include "src/grave.hpp"
#include "src/level_problems.hpp"
#include "src/level_record.hpp"
#include "src/object.hpp"
#include "src/place_index.hpp"
#include "src/player.hpp"
#include "src/powerup.hpp"
#include "src/projectile.hpp"

namespace mirk {

// The edge warning of a grave or a harmful object comes this long before the player could be in
// it at a run, and every warningInterval ms while that lasts.
inline constexpr double edgeWarningLeadMs = 500;
inline constexpr uint32_t edgeWarningSpacingMs = 600;
// Within this of a hazard's centre a player on the ground is always warned.
inline constexpr double edgeWarningDistance = 2.0;

class Level {
 public:
  // Throws a Refusal, before anything shows, plays or changes, when the record cannot be built.
  // What it passes over while it is built (values it replaces, overrides it ignores) is told to
  // `problems`, which must outlive it. Its introduction, its ambience and everything it and its
  // objects sound or say go to `stage` (which must outlive it too), handed to each object it holds.
  Level(const nlohmann::json& levelData, const brannock::SoundBank& sounds, Player& player,
        std::optional<std::string> levelPackName = std::nullopt, LevelProblems& problems = printed_problems(),
        brannock::Stage& stage = brannock::framework_stage());
  // A record already read and checked. The level takes its objects, letting go of each record as
  // soon as its thing is built.
  Level(LevelRecord record, const brannock::SoundBank& sounds, Player& player,
        std::optional<std::string> levelPackName = std::nullopt, LevelProblems& problems = printed_problems(),
        brannock::Stage& stage = brannock::framework_stage());
  ~Level();
  Level(const Level&) = delete;
  Level& operator=(const Level&) = delete;

  // ---- once per frame, in this order ----
  void update_audio();
  void handle_combat(uint32_t currentTime);
  void handle_projectiles(uint32_t currentTime);
  // True exactly when the player has just finished the level.
  bool handle_collisions();
  // A locked level lets nobody past its end (or a survival wave's line) while a monster is
  // active: the player hears `warning` and the lock and is pushed back. True when held back.
  bool holds_back_at_locked_end(const std::string& warning);

  // ---- the ways in ----
  // Whatever changes the level while a frame runs (an enemy calling up another, a grave's zombie,
  // a web's spider, a dying enemy's cry and drop, a coffin's points, the console) comes in
  // through these five calls and no other. Each says when the frame first sees what it adds.
  // What the level holds is read through the spans below.

  // Makes an enemy from the level's own sounds and appends it to `enemies()`. The enemy pass and
  // the combat pass walk `enemies()` by index, so an enemy added while one of them runs (a monster
  // called up by another) is reached later in that same pass; one added before the enemy pass
  // (a zombie rising while the objects sound) moves in this frame; one added after it (a web's
  // monster, during the collisions) first moves next frame. The shots' pass gathers the
  // enemies' places when it starts and meets a newcomer from the next frame on. Enemies are
  // never removed during play, so the reference stays valid while the level lives.
  Enemy& add_enemy(XRange range, double y, const std::string& enemyType, const EnemyOptions& options = {});
  // The same for an enemy made ahead of its coming, by this level (a web's monster).
  Enemy& add_enemy(std::unique_ptr<Enemy> enemy);
  // Appends an object to `objects()`. The collision and coffin passes walk them by index and
  // reach it in the pass under way; it starts sounding at the next object-sound pass, which is
  // next frame when added after it (a death cry left during combat).
  void add_object(std::unique_ptr<Object> object);
  // Sets an item bouncing: appended to `bouncing_items()`, it first moves, and can first be caught,
  // in the next pass over the bouncing items (next frame for an item dropped during combat).
  // Must not be called from inside that pass; nothing an item does when caught drops another.
  void drop_item(std::unique_ptr<PowerUp> item);
  // Adds to this level's score; the whole of it goes to the player's score board when the level
  // is finished.
  void add_points(long long points);
  // Sets a shot flying: appended to the shots, it first moves in the next shots' pass (in this
  // frame for a shot thrown from the held keys, which come before that pass).
  // Its type must outlive it: a literal, or one of the level's own names (`shot_type`).
  Projectile& launch(Projectile shot);

  // ---- throwing and spawning ----
  void throw_projectile();
  void create_weapon_projectile(Player& player);
  void spawn_web_enemy(double xPos, double yPos, const std::string& enemyType = "spider",
                       const std::optional<nlohmann::json>& enemyStats = std::nullopt);
  // The monster of a web the player is caught in joins `enemies()`, as spawn_web_enemy would
  // make it from the web's own settings: a web of the level file had it made with the level, so
  // that letting it out asks for no memory; any other web has it made now.
  void let_out_web_monster(const Object& web);
  void spawn_spider(double xPos, double yPos);

  // ---- building, for the table of object kinds (object_kinds.hpp) ----
  // Whether a web of the level file may stand at `x`, among the objects built so far.
  bool web_may_stand_at(double x);

  // ---- the pack's overrides and custom weapons ----
  void _apply_weapon_overrides(const nlohmann::json& weaponOverrides);
  void _load_custom_weapons(const nlohmann::json& customWeapons);
  void _check_initial_custom_weapons();
  void _apply_object_sound_overrides(Object& obj, const nlohmann::json& soundOverrides);
  void _name_sound_overrides_not_read(Object& obj, const nlohmann::json& soundOverrides,
                                      const std::vector<std::string>& read) const;

  // ---- what the level holds, to read; it changes only through the ways in ----
  std::span<const std::unique_ptr<Object>> objects() const { return objects_; }
  std::span<const std::unique_ptr<Enemy>> enemies() const { return enemies_; }
  std::span<const std::unique_ptr<PowerUp>> bouncing_items() const { return bouncingItems_; }
  std::span<const Projectile> projectiles() const { return projectiles_; }

  bool is_survival() const { return levelId == survivalLevelId; }
  // Far monsters walk their patrol only when something comes to look at them; this walks every
  // one of them up to the last frame, for anything that reads every monster's place at once.
  void catch_up_far_enemies();
  // The active monster nearest to `x` (the first in the list among equals), or null. A far
  // monster's steps are walked only when its patrol could bring it nearer than the nearest one.
  const Enemy* closest_enemy_to(double x);
  // What the player asks about, found by place; nothing of the level changes but the far
  // monsters' owed steps. The active objects and monsters within `range` of `x`, each once, in
  // the level's order (the lists are emptied first; room kept in them is used again).
  void gather_around(double x, double range, std::vector<const Object*>& objects, std::vector<const Enemy*>& monsters);
  // Where the level ends: its first "end_of_level" object, if it still has one.
  std::optional<double> end_position();
  // The level's own bank, as the objects hold it.
  const SharedBank& shared_sounds() const { return bank_; }
  // Where what it builds tells of a value it cannot use, with the object being built.
  const ObjectProblems& problems() const { return problems_; }
  // How far the player moved between the last two frames' sounds, signed (right is positive),
  // never more than a step: what the warnings judge the player's approach by.
  double player_pace() const { return playerPace_; }

  const brannock::SoundBank& sounds;
  brannock::Stage& stage;
  std::optional<std::string> levelPackName;
  Player& player;
  double leftBoundary = 0;
  double rightBoundary = 0;
  bool isLocked = false;
  int levelId = 0;
  std::string levelName;
  long long levelScore = 0;
  std::string footstepSound;
  nlohmann::json weaponOverrides = nlohmann::json::object();
  nlohmann::json customWeapons = nlohmann::json::array();
  uint32_t lastWarningTime = 0;  // the latest edge warning of any hazard
  uint32_t warningInterval = 0;  // each hazard's own spacing between its edge warnings

 private:
  ObjectProblems problems_;
  std::vector<std::unique_ptr<Object>> objects_;
  std::vector<std::unique_ptr<Enemy>> enemies_;
  std::vector<std::unique_ptr<PowerUp>> bouncingItems_;
  std::vector<Projectile> projectiles_;

  // construction (level.cpp)
  void reserve_room_for(const LevelRecord& record);
  void show_introduction(const LevelRecord& record);
  void start_ambience(const std::optional<std::string>& ambience);
  void build_object(const ObjectRecord& record);
  void give_web_its_height(Object& web) const;
  void make_web_ready(const Object& web);
  void name_monsters_without_loops() const;
  PowerUp& web_effect();
  std::unique_ptr<Enemy> make_web_monster(double xPos, double yPos, const std::string& enemyType,
                                          const std::optional<nlohmann::json>& enemyStats);

  // the frame (level_update.cpp, level_collisions.cpp)
  void update_object_sounds();
  void rise_zombie_from(Object& grave);
  void update_enemies(uint32_t now, double from, double to);
  bool update_hazards(uint32_t now);
  void update_bouncing_items(uint32_t now);
  void warn_of_edge(const Object& obj, uint32_t now);
  double ms_until_player_could_enter(const Object& obj, uint32_t now) const;
  void collect(Object& obj);
  void collect_bone_dust();
  void trigger_web(Object& web);
  enum class GraveOutcome { Passed, Resolved, PlayerFell };
  // What walking into `obj` does this frame; only a grave can make the player fall.
  GraveOutcome collide_with(Object& obj, uint32_t now);
  GraveOutcome handle_grave(GraveObject& grave);
  void play_fill_sound();
  std::string_view shot_type(std::string_view prefix, std::string_view name);
  std::optional<bool> reach_level_end();

  // what is near the player (level_places.cpp)
  struct PlacedObject {
    Object* object = nullptr;  // null once removed from the level
    double from = 0;           // the reach it was filed under
    double to = 0;
    bool everyFrame = false;  // kept in every frame's pass wherever it is
    std::optional<uint32_t> lastEdgeWarning;  // each hazard keeps its own spacing
  };
  struct EnemyPace {
    uint64_t steppedTo = 0;  // the last frame this monster has been stepped for
    double from = 0;         // the reach it was filed under
    double to = 0;
    bool everyFrame = false;  // chasers and shielded monsters are stepped in every frame
  };
  void index_new_objects();
  void make_room_for_death_cries();
  void make_room_for_web_monsters();
  void index_object(Object& obj);
  void unindex_object(const Object& obj);
  void index_new_enemies(uint64_t steppedTo);
  void keep_every_frame(const Object& obj);
  void keep_every_frame(size_t enemy);
  // Fills nearObjects_ with the objects that may matter between `from` and `to`, in the level's order.
  void gather_objects(double from, double to);
  // Fills nearEnemies_ likewise with monsters' numbers; a far one still owes its patrol steps.
  void gather_enemies(double from, double to);
  // Walks a far monster's patrol for the frames it was not stepped, up to `frame`.
  void catch_up(size_t enemy, uint64_t frame);
  bool stepped_to_last_frame(size_t enemy) const;
  void step_enemy(size_t enemy, uint32_t now);
  void remove_spent_objects();

  SharedBank bank_;
  // What meeting a web of the level file brings, made with the level: the effect applied to the
  // player, aimed at each web as it is met, and each web's monster, until it is let out.
  struct WaitingMonster {
    const Object* web = nullptr;
    std::unique_ptr<Enemy> monster;
  };
  std::unique_ptr<PowerUp> webEffect_;
  std::vector<WaitingMonster> webMonsters_;
  std::deque<std::string> shotTypes_;  // what the flying shots' names point at
  std::string spokenText_;  // a text built in play to be spoken, kept with its room
  PlaceIndex objectPlaces_;
  PlaceIndex enemyPlaces_;
  std::vector<PlacedObject> placedObjects_;  // by the object's placeNumber
  std::vector<uint32_t> everyFrameObjects_;
  std::vector<uint32_t> levelEnds_;  // placeNumbers of the "end_of_level" objects
  size_t objectsIndexed_ = 0;        // objects[0, this) are filed; later ones were added since
  std::vector<EnemyPace> enemyPaces_;  // by the monster's place in `enemies`
  std::vector<uint32_t> everyFrameEnemies_;
  uint64_t enemyFrame_ = 0;  // how many times the monsters have been stepped
  double lastHeardFrom_ = std::numeric_limits<double>::quiet_NaN();  // the player's place at the last frame's sounds
  double playerPace_ = 0;
  std::vector<uint32_t> gathered_;  // working lists, kept from frame to frame
  std::vector<Object*> nearObjects_;
  std::vector<uint32_t> nearEnemies_;
  std::vector<uint32_t> askedAbout_;  // gather_around's working list, apart from the frame's
};

// Adds points to the player's running score.
void add_to_score_board(Player& player, long long points);

}  // namespace mirk
