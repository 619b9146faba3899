// The base of everything that stands or moves in a level: a stretch of the level's line, a
// height and a looping sound.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "libbrannock/mixer.hpp"
#include "libbrannock/positional.hpp"
#include "libbrannock/sound.hpp"
#include "libbrannock/stage.hpp"

namespace mirk {

// The bank an object plays from. Usually the level's bank, which the application keeps alive for
// the level's whole life (held here without ownership); or a private copy with a pack's replaced
// clips, which must outlive the object when something it made plays on (a coffin's dropped item).
using SharedBank = std::shared_ptr<const brannock::SoundBank>;
inline SharedBank borrow_bank(const brannock::SoundBank& bank) { return SharedBank(SharedBank(), &bank); }

// A cheap first test before starting a positional sound: a source this far away cannot be heard,
// so the bank is not even asked for the clip. The positional call still has the last word.
inline bool within_hearing(double listenerX, double sourceX) {
  return listenerX - sourceX < brannock::hearingRange && sourceX - listenerX < brannock::hearingRange;
}

// The level's rules tell the kinds apart; the kind is fixed by the constructor.
enum class ObjectKind { Plain, Grave, Coffin, DeathSound, PowerUp, Catapult, GraspingHands, SkullStorm, Enemy };

struct XRange {
  double from = 0.0;
  double to = 0.0;
};

class Object {
 public:
  Object(XRange x, double yPos, std::string soundName, bool isStatic = true, bool isCollectible = false,
         bool isHazard = false, double zombieSpawnChance = 0.0);
  Object(double x, double yPos, std::string soundName, bool isStatic = true, bool isCollectible = false,
         bool isHazard = false, double zombieSpawnChance = 0.0);
  virtual ~Object();  // a removed or replaced object never leaves its loop playing
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  bool is_in_range(double x) const;
  bool was_collected_at(long long x) const;
  void collect_at_position(long long x);
  // Stops the object's own channel (a stale handle changes nothing) and forgets it.
  void stop_sound();
  // The clip of `soundName` in `sounds` (null when the bank has none), looked up on the first ask
  // only: the frame starts the loop again from it whenever the loop has stopped, and must not ask
  // the bank each time. Ask only once the sound name is final (after the pack's overrides).
  const brannock::ClipPtr& sound_clip(const brannock::SoundBank& sounds);
  // "get_{soundName}", heard when the player takes it; looked up the same way, once.
  const brannock::ClipPtr& collect_clip(const brannock::SoundBank& sounds);
  // Gives an object made ahead of its use (a coffin's item) its name, before it is in play: both
  // sound names, and its clips looked up afresh.
  void rename(std::string_view name);
  // The stage its sounds and words go to: the game's framework stage until its level (or
  // whatever made it) hands it another.
  brannock::Stage& stage() const { return *stage_; }
  void play_on(brannock::Stage& stage) { stage_ = &stage; }

  ObjectKind kind = ObjectKind::Plain;
  XRange xRange;
  // The centre of the range for every kind but enemies, which walk and keep their own position.
  double xPos = 0.0;
  double yPos = 0.0;
  std::string soundName;  // empty: no looping sound
  std::string originalSoundName;  // as built (or renamed), before any pack's override
  bool isStatic = true;
  bool isCollectible = false;
  bool isHazard = false;
  double zombieSpawnChance = 0.0;
  bool hasSpawned = false;
  brannock::Channel channel;
  bool isActive = true;
  // Whole positions already taken, in order. Room for a usual range is made when the object is
  // built, so taking an item in play asks for no memory.
  std::vector<long long> collectedPositions;
  // The level's number for this object, in the order the level gained its objects (set by the level).
  uint32_t placeNumber = 0;

  // A web's own settings from its sound overrides; absent means the default behaviour.
  std::optional<std::string> hitSoundOverride;
  std::optional<std::string> spawnEnemyOverride;
  std::optional<nlohmann::json> enemyStatsOverride;
  std::optional<bool> slowdownOverride;

 private:
  size_t positions_to_collect() const;
  brannock::Stage* stage_;
  std::optional<brannock::ClipPtr> soundClip_;
  std::optional<brannock::ClipPtr> collectClip_;

 protected:
  Object(ObjectKind objectKind, XRange x, double yPos, std::string soundName, bool isStatic, bool isCollectible,
         bool isHazard, double zombieSpawnChance);
};

// The object as kind T when it is one (every T names its kind as `objectKind`), else null.
template <typename T>
T* object_as(Object* obj) {
  return obj && obj->kind == T::objectKind ? static_cast<T*>(obj) : nullptr;
}
template <typename T>
const T* object_as(const Object* obj) {
  return obj && obj->kind == T::objectKind ? static_cast<const T*>(obj) : nullptr;
}

// A spider web is a plain object known by the clip it was made with, kept when a pack re-sounds
// it: a web's record and a plain object given this clip both catch the player, hold a monster
// and take the web's settings. It is also the item a web's catch is told as. Compared with an
// object's name every frame: a string compares its length first.
inline const std::string webSound = "spiderweb";
inline bool is_web(const Object& obj) { return obj.originalSoundName == webSound; }

}  // namespace mirk
