#include <gtest/gtest.h>

#include <algorithm>

#include "hazard_fixture.hpp"
#include "libbrannock/config_service.hpp"
#include "src/monster_presets.hpp"
#include "support/player_state.hpp"

using namespace mirk;
using nlohmann::json;

namespace {
json enemy_at(const std::string& type, double x, json extra = json::object()) {
  json r = {{"enemy_type", type}, {"x", x}, {"y", 0}};
  r.update(extra);
  return r;
}
}  // namespace

TEST_F(HazardTest, KillPoints) {
  struct Case {
    const char* type;
    double blow;
    long long points;
  } cases[] = {
      {"elf", 5, 1030},    // 0 + 750 + 250 + 30
      {"elf", 6, 1000},    // the floor
      {"elf", 500, 1000},  // however deep the blow
      {"spider", 8, 6310},  // damage 8, speed 0.06: 6000 + 250 + 60
  };
  for (const Case& c : cases) {
    build(record(json::array()));
    if (std::string(c.type) == "spider") {
      level->spawn_spider(50, 0);
    } else {
      level->add_enemy(XRange{50, 50}, 0, c.type);
    }
    Enemy& enemy = *level->enemies()[0];
    enemy.take_damage(c.blow);
    EXPECT_FALSE(enemy.isActive);
    EXPECT_EQ(level->levelScore, c.points) << c.type << " " << c.blow;
    enemy.take_damage(1);  // the dead score once
    EXPECT_EQ(level->levelScore, c.points);
    EXPECT_EQ(all_of<DeathSound>().size(), 1u);
  }
  EXPECT_EQ(player->get_stats().get_total_stat("Enemies killed"), 4);
}

// What a death leaves is made with the enemy: the cry and the drop must still come from where it
// fell, not from where it was made.
TEST_F(HazardTest, WitchDropsHerBroomOrACauldron) {
  struct Case {
    bool hasBroom;
    bool renamed;
    const char* drop;
  } cases[] = {{false, false, "witch_broom"}, {true, false, "cauldron"}, {true, true, "cauldron"}};
  for (const Case& c : cases) {
    player = std::make_unique<Player>(10, 0, bank);
    if (c.hasBroom) player->add_weapon(Weapon::create_witch_broom());
    json extra = json::object();
    if (c.renamed) extra["weapon_sound_overrides"] = {{"witch_broom", {{"name", "besom"}}}};
    build(record({enemy_at("witch", 50)}, extra));
    if (c.renamed) {
      ASSERT_EQ(player->get_weapons().back().name, "besom");
    }

    level->enemies()[0]->xPos = 60;  // she walked
    level->enemies()[0]->take_damage(5);
    ASSERT_EQ(level->bouncing_items().size(), 1u);
    const PowerUp& item = *level->bouncing_items()[0];
    EXPECT_EQ(item.itemType, c.drop);
    EXPECT_TRUE(item._currentX == 59 || item._currentX == 58 || item._currentX == 61 || item._currentX == 62);
    EXPECT_EQ(item.xPos, item._currentX);
    EXPECT_EQ(item.direction, item._currentX > 60 ? 1 : -1);
    ASSERT_EQ(all_of<DeathSound>().size(), 1u);
    EXPECT_EQ(all_of<DeathSound>()[0]->xPos, 60);
  }
}

TEST_F(HazardTest, BitesNeedReachFacingAndAFootOnTheGround) {
  build(record({enemy_at("elf", 50)}));
  Enemy& elf = *level->enemies()[0];
  const uint32_t now = at(0);
  struct Case {
    double playerX;
    bool movingRight;
    bool jumping;
    bool ducking;
    bool bites;
  } cases[] = {
      {51.5, true, false, false, true},    // exactly range + 0.5
      {51.51, true, false, false, false},  // beyond it
      {51, false, false, false, false},    // facing away
      {48.5, false, false, false, true},
      {50, false, false, false, true},     // the same spot counts as in front of one facing left
      {50, true, false, false, false},
      {51, true, true, false, false},      // a jump avoids it
      {51, true, false, true, true},       // a duck does not
  };
  for (const Case& c : cases) {
    player->move_to(c.playerX);
    PlayerTestAccess::set_jumping(*player, c.jumping);
    PlayerTestAccess::set_ducking(*player, c.ducking);
    elf.movingRight = c.movingRight;
    EXPECT_EQ(elf.can_attack(now, *player), c.bites) << c.playerX << " " << c.movingRight;
  }
}

TEST_F(HazardTest, BiteCooldownSurvivesInvincibility) {
  build(record({enemy_at("elf", 50, {{"damage", 3}})}));
  Enemy& elf = *level->enemies()[0];
  player->move_to(51);
  elf.movingRight = true;

  const uint32_t first = at(0);
  elf.attack(first, *player);
  EXPECT_EQ(player->get_health(), 7);
  EXPECT_EQ(started("elf_attack"), 1);
  EXPECT_EQ(started("player_takes_damage"), 1);
  EXPECT_FALSE(elf.can_attack(at(999), *player));

  PlayerTestAccess::set_invincible(*player, true);
  elf.attack(at(1), *player);  // refused: no sound, and the cooldown keeps its start
  EXPECT_EQ(elf.lastAttackTime, first);
  EXPECT_EQ(started("elf_attack"), 0);
  PlayerTestAccess::set_invincible(*player, false);
  EXPECT_TRUE(elf.can_attack(at(16), *player));

  player->set_god_mode(true);  // god mode takes no health but hears the bite
  elf.attack(clock().ticks(), *player);
  EXPECT_EQ(player->get_health(), 7);
  EXPECT_EQ(started("elf_attack"), 1);
}

// A crowded level holds every channel with its loops: a bite, the hurt and the player's own moves
// are heard all the same.
TEST_F(HazardTest, BitesAndThePlayersMovesAreHeardWhenEveryChannelIsHeld) {
  build(record({enemy_at("elf", 50)}));
  Enemy& elf = *level->enemies()[0];
  player->move_to(51);
  auto& mixer = brannock::Mixer::get_instance();
  while (mixer.play(test_clip(1.0), true)) {
  }
  elf.attack(at(0), *player);
  ASSERT_TRUE(player->duck());
  EXPECT_EQ(started("elf_attack"), 1);
  EXPECT_EQ(started("player_takes_damage"), 1);
  EXPECT_EQ(started("duck"), 1);
}

TEST_F(HazardTest, HunterKeepsItsDirectionInsideTheThreshold) {
  build(record({enemy_at("elf", 0, {{"x_range", {40, 60}}, {"attack_pattern", {{"type", "hunter"}}}})}));
  Enemy& elf = *level->enemies()[0];
  player->move_to(50);
  elf.update(at(16), *player);
  ASSERT_TRUE(elf.hunting);

  elf.xPos = 54;  // the player 4 units behind it
  elf.movingRight = true;
  int frames = 0;
  while (elf.movingRight && frames < 100) {
    elf.update(at(16), *player);
    ++frames;
  }
  EXPECT_FALSE(elf.movingRight);
  EXPECT_GE(elf.xPos - 50, 5 - 0.03);  // it turned only once the gap had reached 5
  EXPECT_LT(elf.xPos - 50, 5 + 0.03);

  // A chaser stops at the level's boundary and turns back.
  elf.xPos = 99.99;
  elf.movingRight = true;
  player->move_to(97);
  elf.update(at(16), *player);
  EXPECT_EQ(elf.xPos, 100);
  EXPECT_FALSE(elf.movingRight);
}

TEST_F(HazardTest, PatrolWalksItsRangeAndAPointRangeStaysPut) {
  build(record({enemy_at("elf", 0, {{"x_range", {10, 11}}}), enemy_at("elf", 30)}));
  player->move_to(90);
  Enemy& walker = *level->enemies()[0];
  Enemy& still = *level->enemies()[1];
  double lowest = 30, highest = 30;
  bool turnedAtEnd = false;
  for (int i = 0; i < 200; ++i) {
    frame();
    level->catch_up_far_enemies();  // both walk far from the player
    turnedAtEnd = turnedAtEnd || (!walker.movingRight && walker.xPos >= 11);
    lowest = std::min(lowest, still.xPos);
    highest = std::max(highest, still.xPos);
  }
  EXPECT_TRUE(turnedAtEnd);
  EXPECT_GE(walker.xPos, 10 - 0.03);
  EXPECT_LE(walker.xPos, 11 + 0.03);
  EXPECT_GE(lowest, 30 - 0.03);
  EXPECT_LE(highest, 30 + 0.03);
}

TEST_F(HazardTest, SpawnerCallsUpWithinTwelveUnitsAfterItsCooldown) {
  build(record({enemy_at("witch", 50, {{"can_spawn", true}, {"spawn_chance", 100}})}));
  Enemy& witch = *level->enemies()[0];
  player->move_to(62.1);  // the witch steps between 50 and 50.03: always beyond 12
  for (int i = 0; i < 200; ++i) frame();
  EXPECT_EQ(level->enemies().size(), 1u);
  EXPECT_FALSE(said("zombie spawned"));

  player->move_to(62);
  frame();
  ASSERT_EQ(level->enemies().size(), 2u);
  EXPECT_TRUE(said("zombie spawned"));
  EXPECT_EQ(started("witch_spawn_zombie"), 1);
  const Enemy& zombie = *level->enemies()[1];
  EXPECT_TRUE(zombie.xPos == 57 || zombie.xPos == 67 || std::fabs(zombie.xPos - 57) < 0.02 ||
              std::fabs(zombie.xPos - 67) < 0.02);  // it has taken its first step in the same pass
  EXPECT_EQ(zombie.health, 1);
  EXPECT_EQ(zombie.damage, player->get_max_health());
  EXPECT_EQ(zombie.turnRate, 8);
  EXPECT_EQ(zombie.turnThreshold, 5);  // the handed turn rate is kept, not used
  EXPECT_EQ(zombie.attackPattern, json({{"type", "patrol"}}));

  const uint32_t called = witch.lastSpawnTime;
  while (clock().ticks() - called < 2000) {
    frame();
    ASSERT_EQ(level->enemies().size(), 2u);
  }
  frame();  // the cooldown has passed
  EXPECT_EQ(level->enemies().size(), 3u);
}

TEST_F(HazardTest, VulnerabilityCycleShieldsThenOpens) {
  player->move_to(55);
  build(record({enemy_at("elf", 50,
                         {{"has_vulnerability", true}, {"invulnerability_duration", 5000},
                          {"vulnerability_duration", 1000}})}));
  Enemy& elf = *level->enemies()[0];
  const uint32_t built = clock().ticks();
  EXPECT_FALSE(elf.isVulnerable);
  EXPECT_GE(channel_of("elf"), 0);

  elf.take_damage(3);
  EXPECT_EQ(elf.health, 5);
  clock().set(built + 4999);
  elf.update(clock().ticks(), *player);
  EXPECT_FALSE(elf.isVulnerable);
  elf.update(at(1), *player);
  EXPECT_TRUE(elf.isVulnerable);
  EXPECT_EQ(started("elf_is_vulnerable"), 1);
  EXPECT_EQ(channel_of("elf"), -1);
  elf.take_damage(3);
  EXPECT_EQ(elf.health, 2);

  elf.update(at(1000), *player);
  EXPECT_FALSE(elf.isVulnerable);
  EXPECT_GE(channel_of("elf"), 0);

  player->move_to(80);  // out of hearing the loop stops, and comes back with the player
  elf.update(at(16), *player);
  EXPECT_FALSE(elf.channel);
  player->move_to(elf.xPos + 1);
  elf.update(at(16), *player);
  EXPECT_TRUE(elf.channel);
}

// Health, cooldowns and durations at or below 0 would leave a monster dead on arrival, calling
// up another every frame or flipping its guard every frame: each takes its default.
TEST_F(HazardTest, EnemyNumbersThatAreNotAboveZeroTakeTheDefaults) {
  struct Case {
    const char* key;
    double Enemy::*field;
    double fallback;
  } cases[] = {
      {"health", &Enemy::health, 5},
      {"spawn_cooldown", &Enemy::spawnCooldown, 2000},
      {"vulnerability_duration", &Enemy::vulnerabilityDuration, 2000},
      {"invulnerability_duration", &Enemy::invulnerabilityDuration, 5000},
  };
  json allBad = json::object();
  for (const Case& c : cases) {
    for (double bad : {0.0, -1.0, -250.0}) {
      build(record({enemy_at("elf", 50, {{c.key, bad}})}));
      EXPECT_EQ(level->enemies()[0].get()->*c.field, c.fallback) << c.key << " " << bad;
    }
    allBad[c.key] = 0;
  }

  // Near the player, a shielded witch calls up one monster in two seconds and keeps her guard;
  // far from it, an elf is alive and walks.
  player->move_to(55);
  json witch = allBad;
  witch.update({{"can_spawn", true}, {"spawn_chance", 100}, {"has_vulnerability", true}});
  json elf = allBad;
  elf["x_range"] = {150, 155};
  const json bounds = {{"left", 0}, {"right", 200}};
  build(record({enemy_at("witch", 50, witch), enemy_at("elf", 0, elf)}, {{"boundaries", bounds}}));
  for (int i = 0; i < 120; ++i) frame();
  level->catch_up_far_enemies();
  EXPECT_EQ(level->enemies().size(), 3u);
  EXPECT_FALSE(level->enemies()[0]->isVulnerable);
  EXPECT_GT(level->enemies()[1]->xPos, 150.2);
}

TEST(MonsterPresets, StrengthsPatternsAndWebMonsters) {
  struct Case {
    const char* what;
    EnemyOptions options;
    double health;
    int damage;
    double attackRange, speedMultiplier;
    const char* pattern;
    std::optional<double> turnRate;
  } cases[] = {
      {"grave zombie", monster_options(MonsterPreset::GraveZombie, false), 3, 10, 1, 2.0, "patrol", 8},
      {"survival grave zombie", monster_options(MonsterPreset::GraveZombie, true), 3, 10, 1, 2.0, "hunter", 2},
      {"called up", monster_options(MonsterPreset::CalledUp, false), 4, 2, 1, 2.0, "patrol", 8},
      {"survival called up", monster_options(MonsterPreset::CalledUp, true), 4, 2, 1, 2.0, "hunter", 2},
      {"spider", monster_options(MonsterPreset::Spider, false), 8, 8, 1, 2.0, "hunter", std::nullopt},
      {"web spider", web_monster_options("spider", std::nullopt), 8, 8, 1, 2.0, "hunter", std::nullopt},
      {"web elf", web_monster_options("elf", json::object()), 2, 1, 1, 1.0, "hunter", std::nullopt},
      {"web witch", web_monster_options("witch", std::nullopt), 6, 2, 1, 1.0, "hunter", std::nullopt},
      {"web krampus", web_monster_options("krampus", json("strong")), 6, 2, 1, 1.0, "hunter", std::nullopt},
      // A pack's record: what it names, whole numbers rounded; the rest from the record defaults.
      {"pack stats", web_monster_options("spider", json{{"health", 3}, {"damage", 2.6}, {"attack_range", "far"}}), 3,
       3, 1, 1.0, "hunter", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.options.health, c.health) << c.what;
    EXPECT_EQ(c.options.damage, c.damage) << c.what;
    EXPECT_EQ(c.options.attackRange, c.attackRange) << c.what;
    EXPECT_EQ(c.options.speedMultiplier, c.speedMultiplier) << c.what;
    EXPECT_EQ(c.options.attackPattern, json({{"type", c.pattern}})) << c.what;
    EXPECT_EQ(c.options.turnRate, c.turnRate) << c.what;
  }
}

namespace {
// The player's reach_cue setting for one test; gone again afterwards, whatever the test did.
class ReachCueSetting {
 public:
  explicit ReachCueSetting(const std::optional<std::string>& value) {
    if (value) config().set(reachCueSection, reachCueKey, *value);
  }
  ~ReachCueSetting() { config().remove_option(reachCueSection, reachCueKey); }
  ReachCueSetting(const ReachCueSetting&) = delete;
  ReachCueSetting& operator=(const ReachCueSetting&) = delete;

 private:
  static brannock::IniDocument& config() { return brannock::ConfigService::get_instance().localConfig; }
};

const json walkingElf = {{"enemy_type", "elf"}, {"x_range", {40, 60}}, {"y", 0}};
}  // namespace

// Every monster's bite is heard coming: for each kind and each way the two meet, each bite has a
// warning from the monster's side at least half a second before it, after the bite before, and
// a second warning comes only after a bite or a whole cooldown later, and never so late that it
// sounds with the bite.
TEST_F(HazardTest, EveryBiteIsWarnedFromTheMonstersSideInTime) {
  bank.set("reach_cue", test_clip(0.05));
  struct Case {
    const char* what;
    json monster;      // built with the level; null for one the level makes in play
    const char* made;  // "web": a web's monster; "called": called up by a boss
    int walkFrames;    // the player walks at the monster this long, then stands
    bool runs;
  };
  const json patrol = {{"x_range", {40, 60}}, {"y", 0}};
  auto with = [](json base, json extra) {
    base.update(extra);
    return base;
  };
  const Case cases[] = {
      {"zombie, player standing", enemy_at("zombie", 47), "", 0, false},
      {"zombie, player walking at it", enemy_at("zombie", 44), "", 120, false},
      {"spider chasing, player running at it", with(patrol, {{"enemy_type", "spider"}}), "", 120, true},
      {"witch patrolling, player standing", with(patrol, {{"enemy_type", "witch"}}), "", 0, false},
      {"elf patrolling, player walking", with(patrol, {{"enemy_type", "elf"}}), "", 120, false},
      {"elf on one point, player walks up and stays", enemy_at("elf", 46), "", 60, false},
      {"elf on one point, player runs up and stays", enemy_at("elf", 44), "", 66, true},
      {"shielded boss patrolling, player standing",
       with(patrol, {{"enemy_type", "bone_king"}, {"has_vulnerability", true}}), "", 0, false},
      {"web's spider, player standing", nullptr, "web", 0, false},
      {"web's elf, player walking", nullptr, "web", 120, false},
      {"boss's elf, player walks up and stays", nullptr, "called", 60, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    player = std::make_unique<mirk::Player>(50.0, 0.0, bank);
    player->set_god_mode(true);  // bites land and restart the cooldown, but the run goes on
    json objects = json::array();
    if (!c.monster.is_null()) objects.push_back(c.monster);
    const std::string made = c.made;
    if (made == "called") {
      objects.push_back(enemy_at("bone_king", 39, {{"can_spawn", true}, {"spawn_type", "elf"}, {"spawn_chance", 100},
                                                   {"spawn_cooldown", 10000}, {"spawn_distance", 4}}));
    }
    build(record(objects));
    if (made == "web") level->spawn_web_enemy(45, 0, c.what[6] == 's' ? "spider" : "elf");
    std::vector<uint32_t> warnings, bites;
    const uint32_t first = clock().ticks();
    frame();  // the boss calls up its elf
    if (started("reach_cue") > 0) warnings.push_back(first);
    ASSERT_EQ(level->enemies().size(), made == "called" ? 2u : 1u);
    const Enemy& monster = *level->enemies().back();

    uint32_t lastBite = 0;
    const int toward = monster.xPos < player->get_x() ? -1 : 1;
    player->set_running(c.runs);
    for (int f = 0; f < 360; ++f) {
      const uint32_t now = clock().ticks();
      if (f < c.walkFrames) player->walk(toward, now);
      frame();
      if (monster.lastAttackTime != lastBite) bites.push_back(lastBite = monster.lastAttackTime);
      if (started("reach_cue") == 0) continue;
      warnings.push_back(now);
      const auto& heard = brannock::Mixer::get_instance().state(channel_of("reach_cue"));
      if (monster.xPos < player->get_x() - 0.01) {
        EXPECT_GT(heard.left, heard.right) << "at " << now;
      } else if (monster.xPos > player->get_x() + 0.01) {
        EXPECT_GT(heard.right, heard.left) << "at " << now;
      }
    }
    ASSERT_FALSE(bites.empty());
    uint32_t previous = 0;
    for (uint32_t bite : bites) {
      const bool warned = std::any_of(warnings.begin(), warnings.end(),
                                      [&](uint32_t w) { return w > previous && w + 500 <= bite; });
      EXPECT_TRUE(warned) << "bite at " << bite << testing::PrintToString(warnings) << testing::PrintToString(bites);
      previous = bite;
    }
    for (size_t i = 1; i < warnings.size(); ++i) {
      const bool bitten = std::any_of(bites.begin(), bites.end(),
                                      [&](uint32_t b) { return b >= warnings[i - 1] && b < warnings[i]; });
      EXPECT_TRUE(bitten || warnings[i] - warnings[i - 1] >= monster.attackCooldown)
          << "warnings at " << warnings[i - 1] << " and " << warnings[i];
    }
    // No cue comes with a bite, as if to say it had come: each leads the bite after it. (A monster
    // that starts in reach bites on its first frame, before any cue could; none here does.)
    for (uint32_t w : warnings) {
      const auto next = std::find_if(bites.begin(), bites.end(), [&](uint32_t b) { return b >= w; });
      if (next != bites.end()) {
        EXPECT_GE(*next - w, 500u) << "the cue at " << w << " comes with the bite";
      }
    }
  }
}

// The boss's newcomer is heard from where it stands, not in the middle.
TEST_F(HazardTest, ACalledUpMonsterIsHeardFromItsSide) {
  bank.set("bone_king_spawn_elf", test_clip(0.05));
  player->move_to(50);
  build(record({enemy_at("bone_king", 45, {{"can_spawn", true}, {"spawn_type", "elf"}, {"spawn_chance", 100}})}));
  frame();
  ASSERT_EQ(level->enemies().size(), 2u);
  ASSERT_EQ(started("bone_king_spawn_elf"), 1);
  const Enemy& elf = *level->enemies()[1];
  const auto& heard = brannock::Mixer::get_instance().state(channel_of("bone_king_spawn_elf"));
  if (elf.xPos < 50) {
    EXPECT_NEAR(heard.right / heard.left, 0.505, 1e-9);
  } else {
    EXPECT_NEAR(heard.left / heard.right, 0.505, 1e-9);
  }
}

TEST_F(HazardTest, ReachCueChangesNoBite) {
  bank.set("reach_cue", test_clip(0.05));
  bank.set("elf_attack", test_clip(0.05));
  struct Run {
    std::vector<std::pair<int, int>> bites;  // (frame, health after it)
    int ticks = 0;
  };
  auto run_with = [&](const std::optional<std::string>& setting) {
    ReachCueSetting chosen(setting);
    player = std::make_unique<Player>(50.0, 0.0, bank);
    clock().set(10000);
    build(record({walkingElf}));
    Run run;
    for (int f = 0; f < 1500; ++f) {
      const int before = player->get_health();
      frame();
      if (player->get_health() != before) run.bites.emplace_back(f, player->get_health());
      run.ticks += started("reach_cue");
    }
    return run;
  };
  const Run unset = run_with(std::nullopt);
  const Run unreadable = run_with("maybe");
  const Run off = run_with(" OFF ");
  ASSERT_GE(unset.bites.size(), 2u);  // the elf walks past the player and back, biting each time
  EXPECT_EQ(unset.bites, off.bites);
  EXPECT_EQ(unset.bites, unreadable.bites);
  EXPECT_GE(unset.ticks, 2);
  EXPECT_EQ(unreadable.ticks, unset.ticks);
  EXPECT_EQ(off.ticks, 0);
}
