/*
 * Plays the same two scenes under each difficulty and compares the health lost and the distance
 * walked with a table. The first scene has two elves, one to step and both to bite; the second
 * drops a single skull on a new player.
 */
#include <gtest/gtest.h>

#include "hazard_fixture.hpp"
#include "src/skull_storm.hpp"

using namespace mirk;
using nlohmann::json;

namespace {
struct DifficultyCase {
  Difficulty difficulty;
  int biteLoss;   // of a bite of 4
  int smallLoss;  // of a bite of 1
  int skullLoss;  // of a skull of 5
  double pace;    // the monster's step against normal's
};
// The losses fit half the hit on gentle and one and a half times on hard: 2.5 comes to 2, 7.5 to
// 8, and 0.5 still costs 1.
const DifficultyCase difficultyCases[] = {
    {Difficulty::gentle, 2, 1, 2, 0.75},
    {Difficulty::normal, 4, 1, 5, 1.0},
    {Difficulty::hard, 6, 2, 8, 1.25},
};
}  // namespace

// The monsters' bites, a hazard's hits and the monsters' pace all answer to the game's difficulty.
TEST_F(HazardTest, DifficultyBendsHitsAndMonsterPace) {
  for (const DifficultyCase& c : difficultyCases) {
    const char* name = difficulty_name(c.difficulty);
    player = std::make_unique<Player>(90, 0, bank);
    player->set_difficulty(c.difficulty);
    build(record({{{"enemy_type", "elf"}, {"x", 50}, {"y", 0}, {"damage", 4}, {"x_range", {50, 60}}},
                  {{"enemy_type", "elf"}, {"x", 70}, {"y", 0}, {"damage", 1}}}));
    Enemy& elf = *level->enemies()[0];
    elf.movingRight = true;
    elf.update(at(16), *player);
    EXPECT_NEAR(elf.xPos - 50, 0.03 * c.pace, 1e-9) << name;

    // Calling attack directly lands the bite although the player stands far off at 90.
    elf.attack(at(16), *player);
    EXPECT_EQ(player->get_health(), 10 - c.biteLoss) << name;
    level->enemies()[1]->attack(at(16), *player);
    EXPECT_EQ(player->get_health(), 10 - c.biteLoss - c.smallLoss) << name;

    // A new player starts again at 10 health; after both bites on hard only 2 would be left for a
    // loss of 8.
    player = std::make_unique<Player>(15, 0, bank);
    player->set_difficulty(c.difficulty);
    build(record({{{"type", "skull_storm"}, {"x_range", {10, 20}}, {"y", 12}, {"damage", 5}, {"maximum_skulls", 1}}}));
    SkullStorm& storm = *all_of<SkullStorm>()[0];
    storm.update(at(0), *player);
    ASSERT_EQ(storm.activeSkulls.size(), 1u);
    // Moved to the player's own x, so the hit does not depend on where in its range the skull
    // appeared.
    storm.activeSkulls[0].x = 15;
    storm.update(at(1200), *player);
    EXPECT_EQ(player->get_health(), 10 - c.skullLoss) << name;
  }
}
