#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "level_fixture.hpp"
#include "libbrannock/player_settings.hpp"
#include "support/player_state.hpp"

using namespace mirk;
using nlohmann::json;

namespace {
json gem_over(double from, double to) {
  return {{"sound", "gem"}, {"x_range", {from, to}}, {"y", 0}, {"collectible", true}};
}
}  // namespace

TEST_F(LevelTest, CollectingByRoundedPosition) {
  build(record({gem_over(10, 12)}));
  Object& gem = *level->objects()[1];
  PlayerTestAccess::set_jumping(*player, true);
  // 9.6 counts as 10, and a second jump at 10 collects nothing; 12.5 goes to the even 12.
  for (double x : {9.6, 10.4, 11.0, 12.5}) {
    player->move_to(x);
    level->handle_collisions();
  }
  EXPECT_EQ(gem.collectedPositions, (std::vector<long long>{10, 11, 12}));
  EXPECT_FALSE(gem.isActive);
  EXPECT_EQ(player->get_collected_items(), (std::vector<std::string>{"gem", "gem", "gem"}));
  EXPECT_EQ(player->get_stats().get_total_stat("Items collected"), 3);
  EXPECT_EQ(started("get_gem"), 3);
  level->update_audio();
  EXPECT_EQ(level->objects().size(), 1u);  // gone from the level in the next update

  // A point needs one jump; walking through collects nothing.
  build(record({gem_over(20, 20)}));
  player->move_to(20.3);
  PlayerTestAccess::set_jumping(*player, false);
  level->handle_collisions();
  EXPECT_TRUE(level->objects()[1]->isActive);
  PlayerTestAccess::set_jumping(*player, true);
  level->handle_collisions();
  EXPECT_FALSE(level->objects()[1]->isActive);
}

TEST_F(LevelTest, BoneDustHealsAndBuysLives) {
  const json dust = {{"sound", "bone_dust"}, {"x", 10}, {"y", 0}, {"collectible", true}};
  struct Case {
    bool survivalLevel;
    int coinsBefore;
    int coinsAfter;
    int lives;
    long long score;
    bool bonusSpoken;
  } cases[] = {
      {false, 4, 5, 1, 100, false},
      {false, 99, 0, 2, 1100, false},
      {true, 99, 0, 1, 2100, true},
  };
  for (const auto& c : cases) {
    player = std::make_unique<Player>(10, 0, bank);
    PlayerTestAccess::set_health(*player, 5);
    player->set_coins(c.coinsBefore);
    build(c.survivalLevel ? survival({dust}) : record({dust}));
    spoken().clear();
    PlayerTestAccess::set_jumping(*player, true);
    level->handle_collisions();
    EXPECT_EQ(player->get_coins(), c.coinsAfter);
    EXPECT_EQ(player->get_save_bone_dust(), 1);
    EXPECT_EQ(player->get_health(), 6);  // 5 and 100 are both multiples of 5
    EXPECT_EQ(player->get_lives(), c.lives);
    EXPECT_EQ(level->levelScore, c.score);
    EXPECT_EQ(player->get_stats().get_total_stat("Bone dust"), 1);
    EXPECT_EQ(said("100 bone dust collected! Bonus score!"), c.bonusSpoken);
  }
}

// Each hazard keeps its own spacing, the one players learned, whatever the length of the clip.
TEST_F(LevelTest, EachHazardWarnsOnItsOwnSpacing) {
  bank.set("edge", test_clip(0.3));
  build(record({{{"sound", "rock"}, {"x", 10}, {"y", 0}, {"hazard", true}},
                {{"sound", "rock"}, {"x", 11}, {"y", 0}, {"hazard", true}}}));
  player->move_to(9.2);  // beside both, 0.8 and 1.8 away
  std::vector<std::pair<uint32_t, int>> heard;  // (tick, warnings begun in it)
  for (int i = 0; i < 80; ++i) {  // 1280 ms
    const uint32_t now = clock().ticks();
    frame();
    if (const int n = started("edge")) heard.emplace_back(now, n);
  }
  ASSERT_EQ(heard.size(), 3u) << testing::PrintToString(heard);
  for (size_t i = 0; i < heard.size(); ++i) {
    EXPECT_EQ(heard[i].second, 2) << "both hazards warn";
    if (i > 0) {
      EXPECT_NEAR(heard[i].first - heard[i - 1].first, 600, 16);
    }
  }
}

// The warning of a fall comes at least 0.4 s before the player could be in the grave: walking,
// running, landing from a jump inside the warning distance, and at the second of two graves.
TEST_F(LevelTest, AFallIsWarnedInTime) {
  const json wide = {{"type", "grave"}, {"x_range", {20, 23}}, {"y", 0}};
  const json first = {{"type", "grave"}, {"x", 20}, {"y", 0}};
  const json second = {{"type", "grave"}, {"x", 23}, {"y", 0}};
  struct Case {
    const char* what;
    json graves;
    bool runs;
    double jumpAt;       // where the player leaves the ground, or 0
    double warnedAfter;  // the warning must come once the player is past here
  } cases[] = {
      {"walking", {wide}, false, 0, 0},
      {"running", {wide}, true, 0, 0},
      {"landing inside the warning distance", {wide}, true, 15.5, 0},
      {"the second of two graves", {first, second}, true, 17, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    player = std::make_unique<Player>(10, 0, bank);
    build(record(c.graves));
    player->set_running(c.runs);
    std::vector<uint32_t> warnings;
    std::optional<uint32_t> fall;
    for (int f = 0; f < 600 && !fall; ++f) {
      const uint32_t now = clock().ticks();
      player->update(now);
      player->land_when_due(now);
      if (c.jumpAt > 0 && player->get_x() >= c.jumpAt && player->get_x() < c.jumpAt + 1) player->jump(now);
      player->walk(1, now);
      const double x = player->get_x();
      level->update_audio();
      level->handle_collisions();
      if (started("edge") && x > c.warnedAfter) warnings.push_back(now);
      if (player->get_health() <= 0) fall = now;
      clock().advance(16);
    }
    ASSERT_TRUE(fall);
    const bool warned = std::any_of(warnings.begin(), warnings.end(),
                                    [&](uint32_t w) { return w + 400 <= *fall && w + 1500 >= *fall; });
    EXPECT_TRUE(warned) << "fell at " << *fall << ", warned at " << testing::PrintToString(warnings);
  }
}

TEST_F(LevelTest, GravePaths) {
  const json grave = {{"type", "grave"}, {"x", 10}, {"y", 0}, {"item", "hand_of_glory"}};
  const json empty = {{"type", "grave"}, {"x", 10}, {"y", 0}};

  // Jumping passes over any grave.
  build(record({grave}));
  player->move_to(10);
  PlayerTestAccess::set_jumping(*player, true);
  EXPECT_FALSE(level->handle_collisions());
  EXPECT_EQ(player->get_health(), 10);

  // Near its edge a grave with an item warns with its own clip.
  PlayerTestAccess::set_jumping(*player, false);
  player->move_to(8.4);
  level->handle_collisions();
  EXPECT_EQ(started("_edge"), 1);
  EXPECT_EQ(started("edge"), 0);

  // Walking in without digging: the player falls in.
  player->move_to(10);
  EXPECT_FALSE(level->handle_collisions());
  EXPECT_EQ(player->get_health(), 0);
  EXPECT_EQ(player->get_lives(), 0);
  EXPECT_TRUE(said("You fell in an open grave! Now, it's yours!"));

  // An invincible player is unharmed and the grave stays.
  player = std::make_unique<Player>(10, 0, bank);
  PlayerTestAccess::set_invincible(*player, true);
  build(record({grave}));
  level->handle_collisions();
  EXPECT_EQ(player->get_health(), 10);
  EXPECT_TRUE(level->objects()[1]->isActive);

  // Ducking with the shovel, not running: the item is dug up and applied.
  player = std::make_unique<Player>(10, 0, bank);
  PlayerTestAccess::set_ducking(*player, true);
  build(record({grave}));
  level->handle_collisions();
  EXPECT_FALSE(level->objects()[1]->isActive);
  EXPECT_TRUE(player->is_invincible());
  EXPECT_EQ(started("get_hand_of_glory"), 1);
  EXPECT_EQ(started("fill_in_grave"), 1);
  EXPECT_EQ(player->get_stats().get_total_stat("Items collected"), 2);

  // Running, the shovel does not dig, and the player falls in.
  player = std::make_unique<Player>(10, 0, bank);
  PlayerTestAccess::set_ducking(*player, true);
  player->set_running(true);
  build(record({empty}));
  level->handle_collisions();
  EXPECT_EQ(player->get_health(), 0);

  // An empty grave is filled instead.
  player = std::make_unique<Player>(10, 0, bank);
  PlayerTestAccess::set_ducking(*player, true);
  build(record({empty}));
  level->handle_collisions();
  auto* filled = object_as<GraveObject>(level->objects()[1].get());
  EXPECT_TRUE(filled->isFilled);
  EXPECT_FALSE(filled->isActive);
  EXPECT_FALSE(filled->isHazard);
  EXPECT_EQ(player->get_health(), 10);
}

TEST_F(LevelTest, WebsPushSlowAndReleaseASpider) {
  struct Case {
    double webY;
    bool jumping, ducking, invincible;
    bool caught;
  } cases[] = {
      {0, false, false, false, true},
      {0, true, false, false, false},  // a ground web is jumped over
      {1, false, true, false, false},  // a web at head height is ducked under
      {1, true, false, false, true},
      {0, false, false, true, true},  // invincible: pushed and a spider comes, but no slowdown
  };
  for (const auto& c : cases) {
    player = std::make_unique<Player>(9.8, 0, bank);
    build(record({{{"type", "spider_web"}, {"x", 10}, {"y", c.webY}}}));
    PlayerTestAccess::set_jumping(*player, c.jumping);
    PlayerTestAccess::set_ducking(*player, c.ducking);
    PlayerTestAccess::set_invincible(*player, c.invincible);
    level->handle_collisions();
    Object& web = *level->objects()[1];
    EXPECT_EQ(!web.isActive, c.caught);
    if (!c.caught) {
      EXPECT_EQ(player->get_x(), 9.8);
      continue;
    }
    EXPECT_DOUBLE_EQ(player->get_x(), 12.8);  // from the left of the centre: pushed right
    EXPECT_EQ(started("hit_spiderweb"), 1);
    EXPECT_EQ(player->get_web_penalty_end().has_value(), !c.invincible);
    ASSERT_EQ(level->enemies().size(), 1u);
    const Enemy& spider = *level->enemies()[0];
    EXPECT_EQ(spider.enemyType, "spider");
    EXPECT_EQ(spider.health, 8);
    EXPECT_EQ(spider.damage, 8);
    EXPECT_EQ(spider.patrolStart, 5);
    EXPECT_EQ(spider.patrolEnd, 15);
    EXPECT_EQ(player->get_stats().get_total_stat("Items collected"), 1);
  }
}

TEST_F(LevelTest, LockedEndWaitsForTheLastEnemy) {
  json r = record({{{"enemy_type", "elf"}, {"x", 40}, {"y", 0}}}, {{"locked", true}});
  build(r);
  player->get_scoreboard().reset_score();
  player->move_to(100);
  EXPECT_FALSE(level->handle_collisions());
  EXPECT_TRUE(said("You must defeat all enemies before proceeding!"));
  EXPECT_EQ(player->get_x(), 95);
  EXPECT_EQ(started("locked"), 1);

  level->enemies()[0]->take_damage(5);
  player->move_to(100.2);
  EXPECT_TRUE(level->handle_collisions());
  EXPECT_EQ(started("end_of_level"), 1);
  EXPECT_EQ(level->levelScore, 1030 + 10000);
  EXPECT_EQ(player->get_scoreboard().get_score(), 11030);
}

TEST_F(LevelTest, EmptyLevelEndsAtTheRightBoundaryAndHoldsTheLeft) {
  build(record(json::array()));
  player->move_to(-2);
  EXPECT_FALSE(level->handle_collisions());
  EXPECT_EQ(player->get_x(), 0);
  EXPECT_TRUE(said("Start of level!"));
  player->move_to(99.9);
  EXPECT_FALSE(frame());
  player->move_to(100);
  EXPECT_TRUE(frame());
}

// Objects sound from their place, and a loop whose channel was taken away starts again while the
// object can be heard.
TEST_F(LevelTest, ObjectLoopsFollowThePlayerAndComeBack) {
  build(record({{{"sound", "rock"}, {"x", 5}, {"y", 0}}}));
  Object& rock = *level->objects()[1];
  level->update_audio();
  ASSERT_TRUE(rock.channel);
  auto& mixer = brannock::Mixer::get_instance();
  EXPECT_TRUE(mixer.state(rock.channel.index).loop);
  EXPECT_FALSE(level->objects()[0]->channel);  // the end, 100 away, is out of hearing

  mixer.stop_all();
  level->update_audio();
  EXPECT_TRUE(rock.channel);
  EXPECT_TRUE(mixer.is_busy(rock.channel));

  player->move_to(30);
  level->update_audio();
  EXPECT_FALSE(rock.channel);
}

TEST_F(LevelTest, GraveZombieIsRolledOnce) {
  build(record({{{"sound", "grave"}, {"x", 10}, {"y", 0}, {"zombieSpawnChance", 100}},
                {{"type", "grave"}, {"x", 50}, {"y", 0}, {"zombieSpawnChance", 100}},
                {{"sound", "grave"}, {"x", 70}, {"y", 0}, {"zombie_spawn_chance", 100}}}));
  player->move_to(4);
  level->update_audio();
  EXPECT_TRUE(level->enemies().empty());  // 6 away: not yet
  player->move_to(4.1);
  level->update_audio();
  ASSERT_EQ(level->enemies().size(), 1u);
  EXPECT_TRUE(said("A zombie emerges from the grave!"));
  const Enemy& zombie = *level->enemies()[0];
  EXPECT_EQ(zombie.health, 1);
  EXPECT_EQ(zombie.damage, player->get_max_health());
  player->move_to(30);
  level->update_audio();
  player->move_to(10);
  level->update_audio();
  // Each kind reads only its own spelling of the chance: the other two never raise one.
  for (double x : {50.0, 70.0}) {
    player->move_to(x);
    level->update_audio();
  }
  EXPECT_EQ(level->enemies().size(), 1u);
}

// A web off the ground loops "{its clip}_high" when the bank has it, a pack's re-sounded web
// too, and is still met as a web; without the key it keeps its clip.
TEST_F(LevelTest, WebsOffTheGroundSoundTheirHeight) {
  bank.set("tinsel", test_clip(0.05));
  bank.set("tinsel_high", test_clip(0.05));
  const json webs = {{{"type", "spider_web"}, {"x", 16}, {"y", 0}},
                     {{"type", "spider_web"}, {"x", 22}, {"y", 2}},
                     {{"sound", "spiderweb"}, {"x", 28}, {"y", 1}},
                     {{"type", "spider_web"}, {"x", 34}, {"y", 2}, {"sound_overrides", {{"base", "tinsel"}}}}};
  player->move_to(25);
  build(record(webs));
  level->update_audio();
  EXPECT_EQ(started("spiderweb"), 3);  // no "_high" in the bank: the ground clip for all three
  EXPECT_EQ(started("tinsel_high"), 1);

  bank.set("spiderweb_high", test_clip(0.05));
  build(record(webs));
  level->update_audio();
  EXPECT_EQ(started("spiderweb"), 1);
  EXPECT_EQ(started("spiderweb_high"), 2);
  EXPECT_EQ(started("tinsel_high"), 1);
  EXPECT_EQ(started("tinsel"), 0);

  player->move_to(21.8);  // standing under the head-height web: caught as before
  level->handle_collisions();
  EXPECT_FALSE(level->objects()[2]->isActive);
  EXPECT_EQ(level->objects()[2]->originalSoundName, "spiderweb");
  EXPECT_EQ(started("hit_spiderweb"), 1);
}

// The player's cue volume is heard in the edge warnings and the bite warning, and in nothing else.
TEST_F(LevelTest, TheWarningCuesAreHeardAtTheCueVolume) {
  bank.set("edge", test_clip(0.3));
  bank.set("reach_cue", test_clip(0.05));
  bank.set("rock", test_clip(2.0));
  brannock::player_settings().sound.cues = 0.4;
  build(record({{{"sound", "rock"}, {"x", 10}, {"y", 0}, {"hazard", true}},
                {{"enemy_type", "zombie"}, {"x", 7}, {"y", 0}}}));
  player->move_to(9.2);
  PlayerTestAccess::set_health(*player, 100000);  // bites land, and the warnings go on
  auto& mixer = brannock::Mixer::get_instance();
  auto louder_side = [&](const std::string& key) {
    double level = -1;
    for (int i = 0; i < brannock::Mixer::channelCount; ++i) {
      const auto& state = mixer.state(i);
      if (state.active && state.clip == *bank.find(key)) level = std::max(state.left, state.right) * state.v;
    }
    return level;
  };
  std::map<std::string, double> heard;
  for (int f = 0; f < 400 && heard.size() < 3; ++f) {
    frame();
    for (const char* key : {"edge", "reach_cue", "rock"}) {
      if (const double level = louder_side(key); level >= 0 && !heard.count(key)) heard[key] = level;
    }
  }
  ASSERT_EQ(heard.size(), 3u) << testing::PrintToString(heard);
  EXPECT_DOUBLE_EQ(heard["edge"], 0.4);
  EXPECT_DOUBLE_EQ(heard["reach_cue"], 0.4);
  EXPECT_GT(heard["rock"], 0.4);
}
