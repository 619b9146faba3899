#include "player_fixture.hpp"

using mirk::Weapon;

TEST_F(PlayerTest, NewPlayerHoldsAndWieldsOnlyTheShovel) {
  ASSERT_EQ(player->weapons.size(), 1u);
  EXPECT_EQ(player->currentWeapon, &player->weapons.front());
  EXPECT_EQ(player->currentWeapon->originalName, "rusty_shovel");
  EXPECT_EQ(player->get_health(), 10);
  EXPECT_EQ(player->get_lives(), 1);
  EXPECT_FALSE(player->webPenaltyEndTime);
  EXPECT_FALSE(player->_godMode);
  EXPECT_FALSE(player->craftedCustomWeapons);
  EXPECT_EQ(player->scoreboard.get_score(), 0);
}

TEST_F(PlayerTest, FallingToZeroTakesOneLifeOnly) {
  player->_lives = 2;
  player->_health = 2;
  auto ambience = brannock::play_sound(bank, "ambience", {.loop = true});
  ASSERT_TRUE(ambience);
  uint32_t before = clock().ticks();

  player->set_health(-3);
  EXPECT_EQ(player->get_health(), 0);
  EXPECT_EQ(player->get_lives(), 1);
  EXPECT_TRUE(player->diedThisFrame);
  EXPECT_FALSE(brannock::Mixer::get_instance().is_busy(ambience));
  EXPECT_GE(clock().ticks() - before, bank.find("lose_a_life")->get()->length_ms());  // the cut scene ran out

  player->set_health(0);
  EXPECT_EQ(player->get_lives(), 1);
  player->update(clock().ticks());
  EXPECT_FALSE(player->diedThisFrame);
}

TEST_F(PlayerTest, ProtectionRefusesLossesButNotRises) {
  for (bool invincible : {true, false}) {
    player->isInvincible = invincible;
    player->_godMode = !invincible;
    player->_health = 8;
    player->set_health(player->get_health() - 5);
    EXPECT_EQ(player->get_health(), 8);
    player->set_health(player->get_health() + 1);
    EXPECT_EQ(player->get_health(), 9);
  }
  player->isInvincible = false;
  player->_godMode = false;
  player->set_health(3);
  EXPECT_EQ(player->get_health(), 3);
}

TEST_F(PlayerTest, GutsRaiseTheMaximumUpToTwentyThenHeal) {
  player->_maxHealth = 18;
  player->_health = 7;
  player->add_guts();
  EXPECT_EQ(player->get_max_health(), 20);
  EXPECT_EQ(player->get_health(), 7);
  player->add_guts();
  EXPECT_EQ(player->get_max_health(), 20);
  EXPECT_EQ(player->get_health(), 20);
}

TEST_F(PlayerTest, InvincibilityWarnsThreeTimesThenWearsOff) {
  clock().set(5000);
  player->start_invincibility();
  std::vector<uint32_t> warnings;
  std::vector<uint32_t> endings;
  for (uint32_t tick = 5000; tick <= 15100; ++tick) {
    clock().set(tick);
    bool wasInvincible = player->isInvincible;
    player->update(tick);
    if (started("end_of_invincibility_warning")) warnings.push_back(tick);
    if (wasInvincible && !player->isInvincible) endings.push_back(tick);
  }
  EXPECT_EQ(warnings, (std::vector<uint32_t>{11001, 12001, 13001}));
  EXPECT_EQ(endings, (std::vector<uint32_t>{15000}));
  EXPECT_EQ(spoken().last(), "Invincibility wore off!");
  EXPECT_FALSE(player->_last_countdown);
}

TEST_F(PlayerTest, LateFramesSoundOnlyTheLowerSecondAndAFreshStartRestarts) {
  clock().set(5000);
  player->start_invincibility();
  clock().set(11500);
  player->update(11500);
  EXPECT_TRUE(started("end_of_invincibility_warning"));
  clock().set(13500);
  player->update(13500);  // the frame that should have said "2" never came
  EXPECT_TRUE(started("end_of_invincibility_warning"));
  EXPECT_EQ(player->_last_countdown, 1);
  clock().set(13600);
  player->start_invincibility();
  EXPECT_FALSE(player->_last_countdown);
  clock().set(17000);
  player->update(17000);
  EXPECT_TRUE(player->isInvincible);
  EXPECT_FALSE(started("end_of_invincibility_warning"));
}

TEST_F(PlayerTest, SpeedStepAndJumpFollowWeaponAndRunning) {
  Weapon& broom = player->add_weapon(Weapon::create_witch_broom());
  struct Case {
    bool broom, running, jumping;
    double speed, stepDistance, stepInterval;
    int jump;
  };
  const Case cases[] = {
      {false, false, false, 0.05, 0.8, 250, 1000},
      {false, true, false, 0.075, 0.8 / 1.5, 250 / 1.5, 1000},
      {false, false, true, 0.075, 0.8 / 1.5, 250 / 1.5, 1000},
      {true, false, false, 0.05 * 1.17, 0.8 / 1.17, 250 / 1.17, 1250},
      {true, true, false, 0.05 * 1.17 * 1.5, 0.8 / 1.755, 250 / 1.755, 1250},
  };
  for (const Case& c : cases) {
    player->equip_weapon(c.broom ? broom : player->weapons.front());
    player->isRunning = c.running;
    player->isJumping = c.jumping;
    EXPECT_NEAR(player->get_current_speed(), c.speed, 1e-12);
    EXPECT_NEAR(player->get_step_distance(), c.stepDistance, 1e-12);
    EXPECT_NEAR(player->get_step_interval(), c.stepInterval, 1e-9);
    EXPECT_EQ(player->get_current_jump_duration(), c.jump);
  }
  player->currentWeapon = nullptr;
  player->isRunning = player->isJumping = false;
  EXPECT_DOUBLE_EQ(player->get_current_speed(), 0.05);
}

TEST_F(PlayerTest, FootstepWithBroomWhileRunningNeedsDistanceAndTime) {
  player->equip_weapon(player->add_weapon(Weapon::create_witch_broom()));
  player->isRunning = true;
  player->lastStepTime = 2000;
  const double distance = 0.8 / 1.755;  // 0.4558...
  const uint32_t onTime = 2143;         // 250 / 1.755 = 142.45 ms after the last step
  player->distanceSinceLastStep = distance + 0.001;
  EXPECT_FALSE(player->should_play_footstep(onTime - 1));
  EXPECT_TRUE(player->should_play_footstep(onTime));
  player->distanceSinceLastStep = distance - 0.001;
  EXPECT_FALSE(player->should_play_footstep(onTime + 1000));
}

TEST_F(PlayerTest, WalkingCountsFootstepsOnTheGroundOnly) {
  bank.set("footstep", test_clip(0.05));
  player->set_footstep_sound("footstep");
  player->lastStepTime = 1000;
  player->distanceSinceLastStep = 0.76;
  // A step of 0.05 passes the 0.8 units, but the step comes only 250 ms after the last.
  player->walk(1, 1249);
  EXPECT_FALSE(started("footstep"));
  EXPECT_NEAR(player->distanceSinceLastStep, 0.81, 1e-12);
  player->walk(1, 1250);
  EXPECT_TRUE(started("footstep"));
  EXPECT_EQ(player->distanceSinceLastStep, 0);
  EXPECT_EQ(player->lastStepTime, 1250u);
  EXPECT_NEAR(player->xPos, 10.1, 1e-12);
  EXPECT_TRUE(player->facingRight);

  // In the air the player moves, faster, but makes no step.
  player->isJumping = true;
  player->walk(-1, 3000);
  EXPECT_NEAR(player->xPos, 10.1 - 0.075, 1e-12);
  EXPECT_FALSE(player->facingRight);
  EXPECT_EQ(player->distanceSinceLastStep, 0);
  EXPECT_FALSE(started("footstep"));
}

TEST_F(PlayerTest, JumpAndTheTwoWaysToLand) {
  bank.set("jump", test_clip(0.05));
  bank.set("footstep", test_clip(0.05));
  player->set_footstep_sound("footstep");
  player->distanceSinceLastStep = 0.5;

  player->isDucking = true;
  EXPECT_FALSE(player->jump(2000));
  player->isDucking = false;
  EXPECT_FALSE(player->land_by_broom(2000)) << "no landing on the ground";
  ASSERT_TRUE(player->jump(2000));
  EXPECT_TRUE(started("jump"));
  EXPECT_FALSE(player->jump(2100)) << "no jump in the air";

  EXPECT_FALSE(player->land_by_broom(2100)) << "the shovel does not land a jump";
  EXPECT_FALSE(player->land_when_due(2999));
  EXPECT_TRUE(player->isJumping);
  EXPECT_TRUE(player->land_when_due(3000));
  EXPECT_FALSE(player->isJumping);
  EXPECT_TRUE(started("footstep"));
  EXPECT_EQ(player->distanceSinceLastStep, 0);
  EXPECT_EQ(player->lastStepTime, 3000u);

  player->equip_weapon(player->add_weapon(Weapon::create_witch_broom()));
  ASSERT_TRUE(player->jump(4000));
  EXPECT_TRUE(player->land_by_broom(4010));
  EXPECT_FALSE(player->isJumping);
  EXPECT_EQ(player->lastStepTime, 4010u);
  EXPECT_TRUE(started("footstep"));
}

TEST_F(PlayerTest, DuckAndStand) {
  player->isJumping = true;
  EXPECT_FALSE(player->duck());
  EXPECT_FALSE(player->isDucking);
  player->isJumping = false;
  EXPECT_TRUE(player->duck());
  EXPECT_TRUE(started("duck"));
  EXPECT_FALSE(player->duck());
  player->stand();
  EXPECT_FALSE(player->isDucking);
  EXPECT_TRUE(started("stand"));
  player->stand();
  EXPECT_FALSE(started("stand"));
}

TEST_F(PlayerTest, SaveBoneDustAndThrows) {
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
  player->xPos = 12.5;
  player->facingRight = false;
  auto thrown = player->throw_projectile();
  ASSERT_TRUE(thrown);
  EXPECT_EQ(thrown->type, "jack_o_lantern");
  EXPECT_EQ(thrown->start_x, 12.5);
  EXPECT_EQ(thrown->direction, -1);
  EXPECT_EQ(player->get_jack_o_lanterns(), 1);
}
