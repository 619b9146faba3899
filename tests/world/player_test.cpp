/*
 * Puts a headless player through health, lives, protection, movement, jumping, ducking and
 * throwing, and checks both its state and the sounds it starts. Each test gets a new player at x
 * 10 with the clock at 1000. PlayerTestAccess sets up a state directly, then public calls are
 * given explicit ticks, so several limits can be tried one millisecond either side. started() uses
 * up the play it finds, so a second true needs a new play.
 */
#include "player_fixture.hpp"
#include "support/player_state.hpp"

using mirk::Weapon;

TEST_F(PlayerTest, NewPlayerHoldsAndWieldsOnlyTheShovel) {
  ASSERT_EQ(player->get_weapons().size(), 1u);
  EXPECT_EQ(player->get_current_weapon(), &player->get_weapons().front());
  EXPECT_EQ(player->get_current_weapon()->originalName, "rusty_shovel");
  EXPECT_EQ(player->get_health(), 10);
  EXPECT_EQ(player->get_lives(), 1);
  EXPECT_FALSE(player->get_web_penalty_end());
  EXPECT_FALSE(player->in_god_mode());
  EXPECT_FALSE(player->get_crafted_custom_weapons());
  EXPECT_EQ(player->get_scoreboard().get_score(), 0);
}

TEST_F(PlayerTest, FallingToZeroTakesOneLifeOnly) {
  player->set_lives(2);
  PlayerTestAccess::set_health(*player, 2);
  auto ambience = brannock::play_sound(bank, "ambience", {.loop = true});
  ASSERT_TRUE(ambience);
  uint32_t before = clock().ticks();

  // The damage is more than the 2 health left, so health stops at 0, not -3. The fall also ends
  // the looping ambience and plays the death clip out before take_damage returns, which is why
  // ticks() has moved on although the test never touched the clock.
  player->take_damage(5);
  EXPECT_EQ(player->get_health(), 0);
  EXPECT_EQ(player->get_lives(), 1);
  EXPECT_TRUE(player->died_this_frame());
  EXPECT_FALSE(brannock::Mixer::get_instance().is_busy(ambience));
  EXPECT_GE(clock().ticks() - before, bank.find("lose_a_life")->get()->length_ms());  // the cut scene ran out

  // Health is already 0, so losing it all again must not cost the last life. The next update
  // clears the death flag.
  player->lose_all_health();
  EXPECT_EQ(player->get_lives(), 1);
  player->update(clock().ticks());
  EXPECT_FALSE(player->died_this_frame());
}

TEST_F(PlayerTest, ProtectionRefusesLossesButNotRises) {
  // Each pass turns one protection on and the other off, so either one must refuse the loss alone.
  // The last pass leaves 9 health, from which the unprotected 6 is taken in full.
  for (bool invincible : {true, false}) {
    PlayerTestAccess::set_invincible(*player, invincible);
    player->set_god_mode(!invincible);
    PlayerTestAccess::set_health(*player, 8);
    player->take_damage(5);
    EXPECT_EQ(player->get_health(), 8);
    player->heal(1);
    EXPECT_EQ(player->get_health(), 9);
  }
  PlayerTestAccess::set_invincible(*player, false);
  player->set_god_mode(false);
  player->take_damage(6);
  EXPECT_EQ(player->get_health(), 3);
}

TEST_F(PlayerTest, HealingStopsAtTheMaximum) {
  struct Case {
    int health, amount, expected;
  };
  // 9 healed by 20 would be 29 and is cut to 10.
  for (const Case& c : {Case{3, 1, 4}, Case{9, 20, 10}, Case{10, 1, 10}}) {
    PlayerTestAccess::set_health(*player, c.health);
    player->heal(c.amount);
    EXPECT_EQ(player->get_health(), c.expected) << c.health << " healed by " << c.amount;
  }
}

TEST_F(PlayerTest, GutsRaiseTheMaximumUpToTwentyThenHeal) {
  player->set_max_health(18);
  PlayerTestAccess::set_health(*player, 7);
  player->add_guts();
  EXPECT_EQ(player->get_max_health(), 20);
  EXPECT_EQ(player->get_health(), 7);
  // The first guts went into the maximum, 18 to 20, and left health alone. Now the maximum cannot
  // rise, so these fill health from 7 to 20 instead.
  player->add_guts();
  EXPECT_EQ(player->get_max_health(), 20);
  EXPECT_EQ(player->get_health(), 20);
}

TEST_F(PlayerTest, InvincibilityWarnsThreeTimesThenWearsOff) {
  clock().set(5000);
  player->start_invincibility();
  std::vector<uint32_t> warnings;
  std::vector<uint32_t> endings;
  // A frame for every millisecond gives the exact tick of each change. Protection lasts 10000 ms,
  // to 15000, and a warning sounds when the whole seconds left become 3, 2 and 1. At 11000 there
  // are 4000 ms left, still 4; at 11001 there are 3999, which cuts down to 3. The final second
  // brings no warning.
  for (uint32_t tick = 5000; tick <= 15100; ++tick) {
    clock().set(tick);
    bool wasInvincible = player->is_invincible();
    player->update(tick);
    if (started("end_of_invincibility_warning")) warnings.push_back(tick);
    if (wasInvincible && !player->is_invincible()) endings.push_back(tick);
  }
  EXPECT_EQ(warnings, (std::vector<uint32_t>{11001, 12001, 13001}));
  EXPECT_EQ(endings, (std::vector<uint32_t>{15000}));
  EXPECT_EQ(spoken().last(), "Invincibility wore off!");
  EXPECT_FALSE(PlayerTestAccess::invincibility_countdown(*player));
}

TEST_F(PlayerTest, LateFramesSoundOnlyTheLowerSecondAndAFreshStartRestarts) {
  clock().set(5000);
  player->start_invincibility();
  clock().set(11500);
  // 3500 ms remain, cut down to 3. At 13500 it is 1500, cut down to 1, and the countdown keeps
  // that number.
  player->update(11500);
  EXPECT_TRUE(started("end_of_invincibility_warning"));
  clock().set(13500);
  player->update(13500);  // the frame that should have said "2" never came
  EXPECT_TRUE(started("end_of_invincibility_warning"));
  EXPECT_EQ(PlayerTestAccess::invincibility_countdown(*player), 1);
  clock().set(13600);
  // The new start moves the end to 23600 and clears the countdown. At 17000, past the old end,
  // 6600 ms remain, too many for a warning.
  player->start_invincibility();
  EXPECT_FALSE(PlayerTestAccess::invincibility_countdown(*player));
  clock().set(17000);
  player->update(17000);
  EXPECT_TRUE(player->is_invincible());
  EXPECT_FALSE(started("end_of_invincibility_warning"));
}

TEST_F(PlayerTest, SpeedStepAndJumpFollowWeaponAndRunning) {
  Weapon& broom = player->add_weapon(Weapon::create_witch_broom());
  struct Case {
    bool broom, running, jumping;
    double speed, stepDistance, stepInterval;
    int jump;
  };
  // The broom gives a factor of 1.17 and running 1.5, together 1.755. Speed is multiplied by it,
  // step distance and interval are divided by it. Being in the air counts like running, but the
  // jump's own length depends on the broom and not on running.
  const Case cases[] = {
      {false, false, false, 0.05, 0.8, 250, 1000},
      {false, true, false, 0.075, 0.8 / 1.5, 250 / 1.5, 1000},
      {false, false, true, 0.075, 0.8 / 1.5, 250 / 1.5, 1000},
      {true, false, false, 0.05 * 1.17, 0.8 / 1.17, 250 / 1.17, 1250},
      {true, true, false, 0.05 * 1.17 * 1.5, 0.8 / 1.755, 250 / 1.755, 1250},
  };
  for (const Case& c : cases) {
    player->equip_weapon(c.broom ? broom : player->get_weapons().front());
    player->set_running(c.running);
    PlayerTestAccess::set_jumping(*player, c.jumping);
    EXPECT_NEAR(player->get_current_speed(), c.speed, 1e-12);
    EXPECT_NEAR(player->get_step_distance(), c.stepDistance, 1e-12);
    EXPECT_NEAR(player->get_step_interval(), c.stepInterval, 1e-9);
    EXPECT_EQ(player->get_current_jump_duration(), c.jump);
  }
  PlayerTestAccess::unequip(*player);
  player->set_running(false);
  PlayerTestAccess::set_jumping(*player, false);
  EXPECT_DOUBLE_EQ(player->get_current_speed(), 0.05);
}

TEST_F(PlayerTest, FootstepWithBroomWhileRunningNeedsDistanceAndTime) {
  player->equip_weapon(player->add_weapon(Weapon::create_witch_broom()));
  player->set_running(true);
  const double distance = 0.8 / 1.755;  // 0.4558...
  const uint32_t onTime = 2143;         // 250 / 1.755 = 142.45 ms after the last step
  // Ticks are whole, so 142.45 ms is first passed at 143, and 2142 is still too early. The
  // distance is just over the limit here, leaving time to decide; just under it, another second of
  // waiting does not help.
  PlayerTestAccess::set_last_step(*player, 2000, distance + 0.001);
  EXPECT_FALSE(player->should_play_footstep(onTime - 1));
  EXPECT_TRUE(player->should_play_footstep(onTime));
  PlayerTestAccess::set_last_step(*player, 2000, distance - 0.001);
  EXPECT_FALSE(player->should_play_footstep(onTime + 1000));
}

TEST_F(PlayerTest, WalkingCountsFootstepsOnTheGroundOnly) {
  bank.set("footstep", test_clip(0.05));
  player->set_footstep_sound("footstep");
  PlayerTestAccess::set_last_step(*player, 1000, 0.76);
  // A step of 0.05 passes the 0.8 units, but the step comes only 250 ms after the last.
  player->walk(1, 1249);
  EXPECT_FALSE(started("footstep"));
  EXPECT_NEAR(PlayerTestAccess::distance_since_last_step(*player), 0.81, 1e-12);
  // Now 250 ms have passed and 0.86 units are walked, so the step sounds. The counter returns to 0
  // and the extra 0.06 is not carried over.
  player->walk(1, 1250);
  EXPECT_TRUE(started("footstep"));
  EXPECT_EQ(PlayerTestAccess::distance_since_last_step(*player), 0);
  EXPECT_EQ(PlayerTestAccess::last_step_time(*player), 1250u);
  EXPECT_NEAR(player->get_x(), 10.1, 1e-12);
  EXPECT_TRUE(player->is_facing_right());

  // In the air the player moves, faster, but makes no step.
  PlayerTestAccess::set_jumping(*player, true);
  player->walk(-1, 3000);
  EXPECT_NEAR(player->get_x(), 10.1 - 0.075, 1e-12);
  EXPECT_FALSE(player->is_facing_right());
  EXPECT_EQ(PlayerTestAccess::distance_since_last_step(*player), 0);
  EXPECT_FALSE(started("footstep"));
}

TEST_F(PlayerTest, JumpAndTheTwoWaysToLand) {
  bank.set("jump", test_clip(0.05));
  bank.set("footstep", test_clip(0.05));
  player->set_footstep_sound("footstep");
  PlayerTestAccess::set_last_step(*player, 0, 0.5);

  PlayerTestAccess::set_ducking(*player, true);
  EXPECT_FALSE(player->jump(2000));
  PlayerTestAccess::set_ducking(*player, false);
  EXPECT_FALSE(player->land_by_broom(2000)) << "no landing on the ground";
  ASSERT_TRUE(player->jump(2000));
  EXPECT_TRUE(started("jump"));
  EXPECT_FALSE(player->jump(2100)) << "no jump in the air";

  EXPECT_FALSE(player->land_by_broom(2100)) << "the shovel does not land a jump";
  // A jump from 2000 lasts 1000 ms, so 3000 is the first tick that lands it. Landing counts as a
  // footstep: it sounds, clears the 0.5 units walked before and sets the step time.
  EXPECT_FALSE(player->land_when_due(2999));
  EXPECT_TRUE(player->is_jumping());
  EXPECT_TRUE(player->land_when_due(3000));
  EXPECT_FALSE(player->is_jumping());
  EXPECT_TRUE(started("footstep"));
  EXPECT_EQ(PlayerTestAccess::distance_since_last_step(*player), 0);
  EXPECT_EQ(PlayerTestAccess::last_step_time(*player), 3000u);

  player->equip_weapon(player->add_weapon(Weapon::create_witch_broom()));
  ASSERT_TRUE(player->jump(4000));
  // The broom can end its jump after 10 ms, well before the 1250 ms it would otherwise last.
  EXPECT_TRUE(player->land_by_broom(4010));
  EXPECT_FALSE(player->is_jumping());
  EXPECT_EQ(PlayerTestAccess::last_step_time(*player), 4010u);
  EXPECT_TRUE(started("footstep"));
}

TEST_F(PlayerTest, DuckAndStand) {
  PlayerTestAccess::set_jumping(*player, true);
  EXPECT_FALSE(player->duck());
  EXPECT_FALSE(player->is_ducking());
  PlayerTestAccess::set_jumping(*player, false);
  EXPECT_TRUE(player->duck());
  EXPECT_TRUE(started("duck"));
  EXPECT_FALSE(player->duck());
  player->stand();
  EXPECT_FALSE(player->is_ducking());
  EXPECT_TRUE(started("stand"));
  player->stand();
  EXPECT_FALSE(started("stand"));
}

TEST_F(PlayerTest, SaveBoneDustAndThrows) {
  // Saving needs 200, so 199 is one short and the default amount of 1 completes it. Of 250, one
  // spend leaves 50; the next is refused whole and takes nothing.
  player->add_save_bone_dust(199);
  EXPECT_FALSE(player->can_save());
  player->add_save_bone_dust();
  EXPECT_TRUE(player->can_save());
  player->add_save_bone_dust(50);
  EXPECT_TRUE(player->spend_save_bone_dust(200));
  EXPECT_EQ(player->get_save_bone_dust(), 50);
  EXPECT_FALSE(player->spend_save_bone_dust(200));
  EXPECT_EQ(player->get_save_bone_dust(), 50);

  EXPECT_FALSE(player->throw_projectile());
  player->add_jack_o_lantern();
  player->add_jack_o_lantern();
  player->move_to(12.5);
  PlayerTestAccess::set_facing_right(*player, false);
  // The throw starts at the player's position, takes -1 from facing left, and uses up one of the
  // two lanterns.
  auto thrown = player->throw_projectile();
  ASSERT_TRUE(thrown);
  EXPECT_EQ(thrown->type, "jack_o_lantern");
  EXPECT_EQ(thrown->start_x, 12.5);
  EXPECT_EQ(thrown->direction, -1);
  EXPECT_EQ(player->get_jack_o_lanterns(), 1);
}
