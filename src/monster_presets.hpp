// The monsters the level brings into play by itself, with their strengths written down once: a
// zombie risen from a grave, a monster called up by another, a spawned spider, and whatever a
// spider web lets out.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "src/enemy.hpp"

namespace mirk {

enum class MonsterPreset {
  GraveZombie,  // rises from a grave as the player comes near
  CalledUp,     // called up beside the player by a monster that can spawn
  Spider,       // a web's spider, or one spawned on purpose
  WebElf,       // an elf let out of a web
  WebOther,     // a witch or any other kind let out of a web
  PackWebStats  // a web monster the pack describes: its stats record's own defaults
};

// The options a preset monster is built with. On a survival level the grave zombie and the
// called-up monster hunt from the start; elsewhere they patrol. Every web monster hunts. (The
// enemy's own kind rules still apply on top: a zombie always has health 1.)
EnemyOptions monster_options(MonsterPreset preset, bool survival);

// The kind of monster a web lets out: the one its pack's overrides name, or a spider.
const std::string& web_monster_type(const Object& web);

// What a web lets out: a pack's stats record, when it holds anything, sets health, damage,
// attack range and speed multiplier (each missing one takes the PackWebStats value); without
// one the kind decides (spider, elf, or any other kind).
EnemyOptions web_monster_options(const std::string& enemyType, const std::optional<nlohmann::json>& stats);

}  // namespace mirk
