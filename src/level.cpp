// Building a level from its record.
#include "src/level.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "src/game_selection.hpp"
#include "src/monster_presets.hpp"
#include "src/object_kinds.hpp"
#include "src/pack_sound_system.hpp"

namespace mirk {

using nlohmann::json;

void add_to_score_board(Player& player, long long points) {
  player.get_scoreboard().increase_score(static_cast<double>(points));
}

namespace {

// An ambience value names one file in an ambience folder; anything that could reach elsewhere
// (an absolute path, a separator, "..") is treated as a file that does not load.
bool is_plain_file_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

}  // namespace

Level::Level(const json& levelData, const brannock::SoundBank& bank, Player& owner,
             std::optional<std::string> packName, LevelProblems& problems, brannock::Stage& onStage)
    : Level(parse_level_record(levelData), bank, owner, std::move(packName), problems, onStage) {}

Level::Level(LevelRecord record, const brannock::SoundBank& bank, Player& owner,
             std::optional<std::string> packName, LevelProblems& problems, brannock::Stage& onStage)
    : sounds(bank), stage(onStage), levelPackName(std::move(packName)), player(owner), problems_(problems), bank_(borrow_bank(bank)) {

  // The spacing players learned, whatever the length of the pack's clip.
  warningInterval = edgeWarningSpacingMs;
  leftBoundary = record.left;
  rightBoundary = record.right;
  isLocked = record.locked;
  levelId = record.levelId;
  levelName = record.name;
  levelScore = 0;

  footstepSound = record.footstepSound;
  player.set_footstep_sound(footstepSound);

  weaponOverrides = record.weaponSoundOverrides;
  if (!weaponOverrides.empty()) _apply_weapon_overrides(weaponOverrides);
  customWeapons = record.customWeapons;
  for (const std::string& line : record.weaponValuesPassedOver) problems_("custom_weapons", line);
  if (!customWeapons.empty()) _load_custom_weapons(customWeapons);

  if (!is_survival()) show_introduction(record);
  start_ambience(record.ambience);

  reserve_room_for(record);
  add_object(std::make_unique<Object>(XRange{rightBoundary, rightBoundary}, 0.0, "end_of_level"));
  // Each thing is filed and counted while it is still in the cache: a pass over a long level's
  // things afterwards would fetch each one from memory again. Each record is let go of once its
  // thing is built, so that its room goes to the things built after it: a long level asks the
  // system for fresh memory (each page of it a fault, and a miss) for its things alone.
  index_new_objects();
  long long coffins = 0;
  for (; !record.objects.empty(); record.objects.pop_front()) {
    const ObjectRecord& object = record.objects.front();
    coffins += object.kind == ObjectRecordKind::Coffin;
    problems_.building(object.place);
    build_object(object);
    index_new_objects();
    index_new_enemies(0);
  }
  problems_.building(std::nullopt);
  make_room_for_death_cries();
  make_room_for_web_monsters();
  name_monsters_without_loops();
  projectiles_.reserve(32);  // room for a busy fight, so a throw in play asks for none
  player.get_stats().update_stat("Enemies remaining", static_cast<long long>(enemies_.size()));
  player.get_stats().update_stat("Coffins remaining", coffins);
}

Level::~Level() = default;

// Lists grown one object at a time copy themselves over and over on a long level, and each
// copy of a large list makes the allocator sweep everything freed so far: room is made once.
void Level::reserve_room_for(const LevelRecord& record) {
  const size_t enemyCount = record.enemyCount;
  const size_t objectCount = record.objects.size() - enemyCount + 1;  // and the level's end
  // And room for what play adds: each monster's death cry, and some for monsters called up.
  const size_t addedInPlay = enemyCount + 64;
  objects_.reserve(objectCount + addedInPlay);
  placedObjects_.reserve(objectCount + addedInPlay);
  enemies_.reserve(enemyCount);
  enemyPaces_.reserve(enemyCount);
  // Everything the level holds, and what play drops, could be taken: room for the player's list
  // of taken items, so taking one asks for no memory.
  bouncingItems_.reserve(16);
  player.make_room_for_items(objectCount + 64);
  // The frame's working lists, with room for a crowded stretch of the level, so a frame in play
  // asks for no memory.
  gathered_.reserve(512);
  nearObjects_.reserve(256);
  nearEnemies_.reserve(128);
  everyFrameObjects_.reserve(32);
  everyFrameEnemies_.reserve(64);
  spokenText_.reserve(64);
}

void Level::show_introduction(const LevelRecord& record) {
  if (record.dialog) stage.show_dialog(*record.dialog, &sounds);
  if (record.description) {
    std::string text = "Level " + std::to_string(levelId) + ", " + levelName + ". ";
    if (isLocked) text += "This is a boss level. You must defeat all enemies before you can advance. ";
    stage.messagebox(text + *record.description, &sounds);
  }
}

void Level::start_ambience(const std::optional<std::string>& ambience) {
  stage.stop_ambience();
  if (!ambience) return;
  if (!is_plain_file_name(*ambience)) {
    problems_("ambience", "Ambience \"" + *ambience + "\" is not a plain file name; the level stays silent");
    return;
  }
  std::optional<std::filesystem::path> packSounds;
  if (levelPackName && !levelPackName->empty()) packSounds = get_pack_sounds_path(*levelPackName);
  std::vector<std::string> paths;
  for (const std::filesystem::path& folder : ambience_folders(packSounds, "sounds")) {
    paths.push_back((folder / *ambience).string());
  }
  // Read off the frame and heard once ready.
  stage.start_ambience(paths);
}

// A plain object sounding like a grave keeps webs 3 units away; real graves do not.
bool Level::web_may_stand_at(double x) {
  gather_objects(x, x);
  return std::none_of(nearObjects_.begin(), nearObjects_.end(), [x](const Object* obj) {
    return obj->originalSoundName == "grave" && obj->kind != ObjectKind::Grave && std::fabs(obj->xPos - x) < 3.0;
  });
}

// A web at head height is ducked and one on the ground jumped, so the two must sound apart
// before they are met: a web off the ground plays "{its clip}_high" when the bank has one.
void Level::give_web_its_height(Object& web) const {
  if (!is_web(web) || web.yPos == 0) return;
  std::string high = web.soundName + "_high";
  if (sounds.contains(high)) web.soundName = std::move(high);
}

void Level::build_object(const ObjectRecord& rec) {
  const ObjectKindRow& kind = object_kind(rec.kind);
  std::unique_ptr<Object> made = kind.build(*this, rec);
  if (!made) return;  // a monster joined the enemies, or a web was kept off
  if (rec.soundOverrides) _apply_object_sound_overrides(*made, *rec.soundOverrides);
  give_web_its_height(*made);
  if (kind.readyForPlay) kind.readyForPlay(*made);  // its bank is final now
  if (is_web(*made)) make_web_ready(*made);  // its settings are final too
  add_object(std::move(made));
}

// Being caught in a web in play must ask for no memory: the web's monster is made now, from the
// web's settings, and waits outside the level until the web lets it out; the web's effect is made
// once for every web.
void Level::make_web_ready(const Object& web) {
  web_effect();
  webMonsters_.push_back({.web = &web,
                          .monster = make_web_monster(web.xPos, web.yPos, web_monster_type(web), web.enemyStatsOverride)});
}

// A monster kind the sound map has no loop for plays the stand-in's: the pack's author hears of
// it once a kind, as the level is built, for the monsters of the file, those they call up and
// those the webs let out.
void Level::name_monsters_without_loops() const {
  // A reading for every problem (the pack checker's) names each monster of a record where the
  // record stands, with the kind it may have meant: the log's line would name the kind twice. A
  // web's monster has no record of its own, so its kind is still named here.
  const bool recordsNamedElsewhere = problems_.sink().wants_every_problem();
  std::vector<std::string_view> named;
  auto name = [&](const std::string& kind, bool noted) {
    if (monster_kind_has_loop(sounds, kind) || std::find(named.begin(), named.end(), kind) != named.end()) return;
    named.push_back(kind);
    if (!noted) return;
    stage.note("Monster kind " + kind + " has no loop clip \"" + kind + "\"; " +
               (monster_kind_has_loop(sounds, monsterStandInLoop) ? "it plays \"" + std::string(monsterStandInLoop) + "\" instead."
                                                                  : std::string("it is silent.")));
  };
  for (const std::unique_ptr<Enemy>& enemy : enemies_) {
    name(enemy->enemyType, !recordsNamedElsewhere);
    if (enemy->canSpawn) name(enemy->spawnType, !recordsNamedElsewhere);
  }
  for (const WaitingMonster& waiting : webMonsters_) name(waiting.monster->enemyType, true);
}

// ---- the ways in ----------------------------------------------------------------------------

Enemy& Level::add_enemy(XRange range, double y, const std::string& enemyType, const EnemyOptions& options) {
  return add_enemy(std::make_unique<Enemy>(range, y, enemyType, bank_, *this, options));
}

Enemy& Level::add_enemy(std::unique_ptr<Enemy> enemy) {
  enemy->play_on(stage);
  return *enemies_.emplace_back(std::move(enemy));
}

void Level::add_object(std::unique_ptr<Object> object) {
  object->play_on(stage);
  objects_.push_back(std::move(object));
}

Projectile& Level::launch(Projectile shot) { return projectiles_.emplace_back(std::move(shot)); }

void Level::drop_item(std::unique_ptr<PowerUp> item) {
  // Catching it later must not ask the bank (or for memory): its clip is found now.
  if (item->sounds) item->collect_clip(*item->sounds);
  item->play_on(stage);
  bouncingItems_.push_back(std::move(item));
}

void Level::add_points(long long points) { levelScore += points; }

}  // namespace mirk
