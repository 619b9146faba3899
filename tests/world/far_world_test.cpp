// A frame visits only what is near the player; what lies far away must come out as if every frame
// had gone over the whole level.
#include <gtest/gtest.h>

#include "hazard_fixture.hpp"
#include "src/catapult.hpp"

using namespace mirk;
using nlohmann::json;

namespace {

json long_level(json objects) {
  return {{"level_id", 1}, {"boundaries", {{"left", 0}, {"right", 1000}}}, {"objects", std::move(objects)}};
}

// A patrol whose length is no whole number of steps, so every turn lands somewhere new.
const json farPatrol = {{"enemy_type", "elf"}, {"x_range", {100, 107.01}}, {"y", 0}};

}  // namespace

TEST_F(HazardTest, FarPatrolComesOutAsIfSteppedEveryFrame) {
  // Each way the elf comes into view, after the frame in which it does.
  struct Case {
    const char* how;
    void (*look)(Level&, Player&);
  };
  const Case cases[] = {
      {"the player walks into hearing", [](Level&, Player& p) { p.xPos = 116; }},  // out of its patrol and bite
      {"a shot flies over its patrol",
       [](Level& level, Player&) {
         Projectile& shot = level.launch(Projectile("jack_o_lantern", 103.5, 1));
         shot.speed = 0;  // hangs mid-patrol: whatever the elf's place, the pass must know it
         shot.damage = 0;
       }},
      {"a status key asks where it is", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    level.reset();
    player = std::make_unique<Player>(500, 0, bank);
    build(long_level({farPatrol}));
    // The twin's monster takes its whole turn in every frame, as every monster did before a frame
    // looked only at what is near: a rule of that turn the catch-up leaves out shows as a
    // difference.
    Player twinPlayer(500, 0, bank);
    Level twinLevel(long_level({farPatrol}), bank, twinPlayer);
    Enemy& twin = *twinLevel.enemies()[0];
    auto both_frames = [&] {
      twin.update(clock().ticks(), twinPlayer);
      frame();
    };
    constexpr int farFrames = 1234;
    for (int i = 0; i < farFrames; ++i) both_frames();
    if (c.look) {
      c.look(*level, *player);
      c.look(twinLevel, twinPlayer);
    }
    both_frames();
    if (!c.look) level->catch_up_far_enemies();
    const Enemy& elf = *level->enemies()[0];
    EXPECT_EQ(elf.xPos, twin.xPos);
    EXPECT_EQ(elf.movingRight, twin.movingRight);
  }
}

TEST_F(HazardTest, FarWorldKeepsGoingWithoutThePlayer) {
  player->xPos = 60;
  build(long_level({{{"type", "catapult"}, {"x", 50}, {"y", 0}}}));
  Catapult& catapult = *all_of<Catapult>()[0];
  while (catapult.activePumpkins.empty()) frame();
  // The pumpkin flies on, and a shot already launched from afar still leaves, however far away
  // the player has gone.
  player->xPos = 900;
  const double launchedAt = catapult.activePumpkins[0].x;
  for (int i = 0; i < 100; ++i) frame();
  EXPECT_DOUBLE_EQ(catapult.activePumpkins[0].x - launchedAt, 100 * Pumpkin::defaultSpeed);

  // A monster's death cry far away ends by the clock and leaves the level.
  level->add_object(std::make_unique<DeathSound>(300, 0, "elf", level->shared_sounds()));
  for (int i = 0; i < 200; ++i) frame();
  EXPECT_TRUE(all_of<DeathSound>().empty());

  // An object added in play is found where it lies.
  level->add_object(std::make_unique<Object>(XRange{700, 700}, 0, "gem", true, true));
  player->xPos = 700;
  player->isJumping = true;
  level->handle_collisions();
  EXPECT_EQ(player->collectedItems, std::vector<std::string>{"gem"});

  // The end is found from anywhere.
  player->isJumping = false;
  player->xPos = 1000;
  EXPECT_TRUE(level->handle_collisions());
}

// The closest-enemy answer walks only the far monsters that could be the nearest, and comes out
// as if every one had been walked. Three elves far from the player at 500 (out of its every-frame
// pass) and one whose patrol starts beside the player and walks away from it: after a while one
// of the far patrols beside the player is nearer than that one.
TEST_F(HazardTest, ClosestEnemyIsExactWithoutWalkingEveryFarMonster) {
  const json monsters = {
      {{"enemy_type", "walker"}, {"x_range", {505, 800}}, {"y", 0}},     // stepped every frame
      {{"enemy_type", "right"}, {"x_range", {520, 530.01}}, {"y", 0}},   // far, to the right
      {{"enemy_type", "left"}, {"x_range", {470, 480.01}}, {"y", 0}},    // far, to the left
      {{"enemy_type", "beyond"}, {"x_range", {900, 901.01}}, {"y", 0}},  // far, never the nearest
  };
  struct Case {
    int frames;
    const char* closest;
  } cases[] = {{0, "walker"}, {3000, "left"}, {3200, "right"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    player = std::make_unique<Player>(500, 0, bank);
    build(long_level(monsters));
    Enemy& beyond = *level->enemies()[3];
    for (int i = 0; i < c.frames; ++i) frame();
    const double beyondSettled = beyond.xPos;

    const Enemy* closest = level->closest_enemy_to(player->xPos);
    EXPECT_EQ(beyond.xPos, beyondSettled) << "a monster that cannot be the nearest is not walked";

    // The reference: every monster walked up to this frame, then the nearest, the first among equals.
    level->catch_up_far_enemies();
    if (c.frames > 0) {
      EXPECT_NE(beyond.xPos, beyondSettled);
    }
    const Enemy* expected = nullptr;
    for (const auto& enemy : level->enemies()) {
      if (!expected || std::fabs(enemy->xPos - 500) < std::fabs(expected->xPos - 500)) expected = enemy.get();
    }
    ASSERT_TRUE(closest);
    EXPECT_EQ(closest, expected);
    EXPECT_EQ(closest->enemyType, c.closest);
  }
}
