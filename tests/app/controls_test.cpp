// The held keys of a story level, one frame of handle_input at a time.
#include <functional>

#include "app_fixture.hpp"
#include "support/player_state.hpp"
#include "app/actions.hpp"
#include "libbrannock/config_service.hpp"

namespace key = brannock::key;
using mirk::Weapon;

// Checks what held keys and gamepad buttons do to the player, with time under the test's control.
// A test puts keys down, which stay held until released, and then runs single frames; nothing acts
// on a key until a frame runs. Each frame handles input at the current time and moves the clock on
// afterwards, so timer checks either note the time before the frame or subtract the frame's
// length. The delays between reports, weapon switches, throws and ducking after a broom landing
// are all traced this way.
class ControlsTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // The zombie is listed before the witch, and the closest-enemy test picks them by that order.
    write_level("pack", 1, level(1, 200, {{"objects", {{{"enemy_type", "zombie"}, {"x", 50}, {"y", 0}}, {{"enemy_type", "witch"}, {"x", 80}, {"y", 0}}}}}));
    write_level("waves", 1, level(999, 200));
    start_story("pack");
    // The report spacing test later sets the clock to 10300 and relies on this exact start.
    clock().set(10000);
  }

  // Presses (or releases) keys and lets the input take them in.
  void hold(std::initializer_list<brannock::Key> keys) {
    for (brannock::Key k : keys) script().key_down(k);
    take_events();
  }
  void release(std::initializer_list<brannock::Key> keys) {
    for (brannock::Key k : keys) script().key_up(k);
    take_events();
  }
  void take_events() {
    // The loop needs no body: polling an event is what updates the held keys that the next frame
    // reads.
    brannock::Event e;
    while (brannock::poll_event(e)) {
    }
  }
  // One frame of held keys, then the clock moves on a frame.
  void frame(uint32_t ms = 16) {
    app->play.handle_input();
    clock().advance(ms);
  }
  mirk::Player& p() { return *app->play.player; }
};

TEST_F(ControlsTest, StatusReportsSayWhatThePlayerAsks) {
  // The variants below are copies of this weapon, so those without a display name are all
  // announced as "bone gun", its name with the underscore turned into a space.
  Weapon boneGun("bone_gun", 1, 10, "shoot", "hit");
  boneGun.weaponType = "projectile";
  boneGun.ammoType = "shin_bone";
  Weapon gloryWand = boneGun;
  gloryWand.ammoType = "hand_of_glory";
  gloryWand.displayName = "Glory Wand";
  Weapon cornGun = boneGun;
  cornGun.ammoType = "candy_corn";
  // Keeps the ammunition type of the bone gun, so the missing count in its report comes from the
  // weapon being a melee one.
  Weapon meleeWithAmmo = boneGun;
  meleeWithAmmo.weaponType = "melee";

  struct Case {
    const char* what;
    brannock::Key k;
    std::function<void()> setup;
    std::string expected;
  };
  const std::vector<Case> cases{
      {"bone dust", key::C, [&] { p().set_coins(12); p().set_save_bone_dust(3); },
       "12 bone dust for extra lives, 3 bone dust for saves"},
      {"health", key::H, [&] { PlayerTestAccess::set_health(p(), 7); }, "7 health of 10"},
      {"shovel", key::E, [] {}, "Wielding rusty shovel"},
      {"no weapon", key::E, [&] { PlayerTestAccess::unequip(p()); }, "No weapon equipped"},
      {"shin bones", key::E, [&] { p().equip_weapon(p().add_weapon(boneGun)); p().add_shin_bone(4); },
       "Wielding bone gun. 4 shin bones"},
      {"hands of glory", key::E,
       [&] {
         p().equip_weapon(p().add_weapon(gloryWand));
         p().collect_item("hand_of_glory");
         // A different item, which must not be added to the count: the report still says 1.
         p().collect_item("guts");
       },
       "Wielding Glory Wand. 1 hands of glory"},
      {"other ammunition", key::E,
       [&] {
         p().equip_weapon(p().add_weapon(cornGun));
         p().collect_item("candy_corn");
         p().collect_item("candy_corn");
       },
       "Wielding bone gun. 2 candy corn"},
      {"melee never counts ammunition", key::E, [&] { p().equip_weapon(p().add_weapon(meleeWithAmmo)); },
       "Wielding bone gun"},
      {"level info", key::I, [&] { p().move_to(20); app->play.currentLevel->levelScore = 1234; },
       "Level 1, Level1. 10 health of 10. 1234 points on this level so far. 1 lives remaining. zombie close to the right"},
      {"lives", key::L, [&] { p().set_lives(3); }, "3 lives"},
      {"jack o'lanterns", key::J, [&] { p().set_jack_o_lanterns(2); }, "2 jack o'lanterns"},
      {"thirteen", key::J, [&] { p().set_jack_o_lanterns(13); }, "13 jack o'lanterns, this power courses through my soul."},
  };
  for (const Case& c : cases) {
    // A new start for every row, so that weapons, ammunition and lives set by one row do not show
    // up in the next. The setups look the player up when they run and so reach the new one.
    start_story("pack");
    // Gets past the 300 ms between reports, which would otherwise silence this row.
    clock().advance(1000);
    spoken().clear();
    c.setup();
    hold({c.k});
    frame();
    // A key left down would compete with the key of the next row.
    release({c.k});
    EXPECT_EQ(spoken().last(), c.expected) << c.what;
  }

  // On a survival level the bone dust and the overview speak of the wave.
  start_story("waves");
  p().set_coins(5);
  for (auto [k, expected] : {std::pair{key::C, "5 bone dust collected"},
                             std::pair{key::I, "Wave 1. 10 health of 10. 0 points on this wave so far. 1 lives remaining."}}) {
    clock().advance(1000);
    hold({k});
    frame();
    release({k});
    EXPECT_EQ(spoken().last(), expected);
  }
}

TEST_F(ControlsTest, StatusReportsAreSpacedAndTheFirstHeldKeyWins) {
  // H goes down first, yet C is answered: the winner depends on the order in which the game checks
  // the keys, not on the order of pressing.
  hold({key::H, key::C});
  frame();
  EXPECT_EQ(spoken().last(), "0 bone dust for extra lives, 0 bone dust for saves");
  release({key::C});
  spoken().clear();
  // The first report came at 10000. These two frames run at 10016 and 10216, both too early, which
  // also shows that a report for C holds back one for H.
  frame(200);  // within the 300 ms spacing: nothing
  frame();
  EXPECT_TRUE(spoken().messages.empty());
  // Exactly 300 ms after the first report, which is already enough. H has been held all along and
  // is answered without a new press.
  clock().set(10300);
  frame();
  EXPECT_EQ(spoken().last(), "10 health of 10");
}

TEST_F(ControlsTest, WalkingRunningDuckingAndJumping) {
  p().move_to(10);
  hold({key::A, key::D});
  frame();
  EXPECT_LT(p().get_x(), 10) << "left wins when both are held";
  EXPECT_FALSE(p().is_facing_right());
  release({key::A});
  frame();
  EXPECT_TRUE(p().is_facing_right());

  hold({key::LShift});
  frame();
  EXPECT_TRUE(p().is_running());
  // The lock swaps the meaning of the run key: holding it now walks, and letting it go runs.
  app->play.controls.runLock = true;
  frame();
  EXPECT_FALSE(p().is_running()) << "with the run lock a run key walks";
  release({key::LShift, key::D});
  frame();
  EXPECT_TRUE(p().is_running());
  app->play.controls.runLock = false;

  hold({key::Down});
  frame();
  EXPECT_TRUE(p().is_ducking());
  hold({key::Up});
  frame();
  EXPECT_FALSE(p().is_jumping()) << "no jump while ducking";
  // Up is still held, so this one frame both ends the duck and starts the jump.
  release({key::Down});
  frame();
  EXPECT_TRUE(p().is_jumping());
  hold({key::S});
  frame();
  EXPECT_FALSE(p().is_ducking()) << "no duck while jumping";
  release({key::S, key::Up});
  // Up is released first, since a held Up could start another jump after landing. The limit of 70
  // frames of 16 ms, 1120 ms in all, keeps a jump that never lands from hanging the test.
  for (int i = 0; i < 70 && p().is_jumping(); ++i) frame();
  EXPECT_FALSE(p().is_jumping()) << "the jump lands after its duration";
}

TEST_F(ControlsTest, TheBroomLandsAtOnceAndHoldsOffDucking) {
  p().equip_weapon(p().add_weapon(Weapon::create_witch_broom()));
  hold({key::Up});
  frame();
  release({key::Up});
  ASSERT_TRUE(p().is_jumping());
  frame();
  hold({key::Down});
  // Taken before the frame, because the frame moves the clock on once the landing has been
  // handled.
  const uint32_t landedAt = clock().ticks();
  frame();
  EXPECT_FALSE(p().is_jumping());
  EXPECT_EQ(app->play.controls.lastBroomLandingTime, landedAt);
  EXPECT_EQ(PlayerTestAccess::last_step_time(p()), landedAt);
  // Frames run here from 16 to 240 ms after the landing. The loop stops with the clock at 256, so
  // the frame after it is the first one past the 250 ms wait, and there the same held Down ducks.
  while (clock().ticks() - landedAt < 250) {
    frame();
    EXPECT_FALSE(p().is_ducking()) << "the still-held Down does not duck yet";
  }
  frame();
  EXPECT_TRUE(p().is_ducking());
}

TEST_F(ControlsTest, WeaponKeysThrowsAndAttacks) {
  Weapon scythe("scythe", 4, 3, "swing", "hit");
  scythe.keyBinding = 10;
  p().add_weapon(scythe);

  hold({key::Num0});
  frame();
  EXPECT_EQ(p().get_current_weapon()->name, "scythe") << "0 is weapon 10";
  release({key::Num0});
  const uint32_t switched = app->play.controls.lastWeaponSwitchTime;

  hold({key::Num1, key::Num2});
  // This frame runs 16 ms after the switch to the scythe and the next one 216 ms after it, on
  // either side of the 200 ms delay.
  frame(200);
  EXPECT_EQ(p().get_current_weapon()->name, "scythe") << "within 200 ms of a switch";
  frame();
  EXPECT_EQ(p().get_current_weapon()->name, "rusty_shovel") << "1 wins over 2";
  release({key::Num1});
  const uint32_t second = app->play.controls.lastWeaponSwitchTime;
  EXPECT_GT(second, switched);
  // Clears the switch delay, so that the refusal comes from the missing weapon and not from the
  // timing.
  clock().advance(300);
  frame();  // 2 is still held: there is no broom
  EXPECT_EQ(spoken().last(), "Nothing here");
  EXPECT_EQ(app->play.controls.lastWeaponSwitchTime, second) << "a failed switch does not start the delay";
  release({key::Num2});

  // Throws without ammunition still set the throw timer, every 250 ms.
  hold({key::F});
  const uint32_t firstThrow = clock().ticks();
  frame();
  EXPECT_EQ(app->play.controls.lastThrowTime, firstThrow);
  // The second frame runs 16 ms after the throw and is too early. The third runs at 16 + 250 = 266
  // ms, and that is the time the timer then holds.
  frame(250);
  EXPECT_EQ(app->play.controls.lastThrowTime, firstThrow);
  frame();
  EXPECT_EQ(app->play.controls.lastThrowTime, firstThrow + 266);
  release({key::F});

  hold({key::RCtrl});
  frame();
  // The clock has already moved on 16 ms, so this asks about the moment at which the frame handled
  // the attack.
  EXPECT_TRUE(p().get_current_weapon()->is_attack_active(clock().ticks() - 16));
  bool attackSounded = false;
  // The sound may be on any channel, so all of them are searched for an active one playing the
  // shovel's clip.
  for (int i = 0; i < brannock::Mixer::channelCount; ++i) {
    const auto& state = brannock::Mixer::get_instance().state(i);
    attackSounded |= state.active && state.clip == *app->play.get_sounds().find("player_shovel_attack");
  }
  EXPECT_TRUE(attackSounded);
}

TEST_F(ControlsTest, TheClosestEnemyIsDescribedByDistanceAndSide) {
  mirk::Enemy& zombie = *app->play.currentLevel->enemies()[0];
  mirk::Enemy& witch = *app->play.currentLevel->enemies()[1];
  struct Case {
    double zombieX;
    double witchX;
    bool zombieActive;
    const char* expected;
  };
  // With the player at 20, a witch at 200 is 180 away and never the closest. The first and fourth
  // rows sit on either side of a limit: 10.5 away is "close", 10 is still "very close".
  const Case cases[] = {
      {30.5, 200, true, "zombie close to the right"},
      {120, 200, true, "zombie very far to the right"},
      {20, 200, true, "zombie right on top of you"},
      {10, 200, true, "zombie very close to the left"},
      {70, 200, true, "zombie far to the right"},
      {150, 200, true, "zombie extremely far to the right"},
      {25, 15, true, "zombie very close to the right"},  // a tie: the first in the list
      {25, 80, false, "witch far to the right"},
  };
  p().move_to(20);
  for (const Case& c : cases) {
    zombie.xPos = c.zombieX;
    witch.xPos = c.witchX;
    zombie.isActive = c.zombieActive;
    EXPECT_EQ(mirk::closest_enemy_info(app->play.currentLevel.get(), app->play.player.get()).value_or("none"), c.expected) << c.zombieX;
  }
  // The last row left the zombie inactive, so now no active enemy remains and the result is empty.
  witch.isActive = false;
  EXPECT_FALSE(mirk::closest_enemy_info(app->play.currentLevel.get(), app->play.player.get()));
}

TEST_F(ControlsTest, AKeyFromConfigMovesTheActionAndTheKeyListShowsIt) {
  brannock::ConfigService::get_instance().localConfig.set("keys", "jump", "Space");
  // The actions have to be added again for the changed setting to take effect.
  mirk::add_game_actions();
  hold({key::Up});
  frame();
  EXPECT_FALSE(p().is_jumping()) << "the old key stops acting";
  release({key::Up});
  hold({key::Space});
  frame();
  EXPECT_TRUE(p().is_jumping());
  release({key::Space});

  // K in the level: the text viewer with every action on its keys as they are now.
  script().pause(1000).press(key::K).pause(100).press(key::Space).press(key::Escape)  // the viewer, read whole
      .pause(1000).press(key::Escape)                     // the game ended
      .pause(200).press(key::Space).press(key::Return);   // after the game-over cut scene
  app->story.play(1);
  EXPECT_NE(said_containing("jump: Space"), "");
  // An action not named in the configuration keeps both of its default keys.
  EXPECT_NE(said_containing("walk left: Left, A"), "");
}

TEST_F(ControlsTest, AGamepadWalksJumpsAndCyclesWeapons) {
  // Sends one button event and takes it in at once; like a key, the button then counts as held
  // until its PadUp.
  auto pad = [&](brannock::EventType type, brannock::PadButton b) {
    brannock::Event e;
    e.type = type;
    e.key = b;
    script().event(e);
    take_events();
  };
  p().move_to(10);
  pad(brannock::EventType::PadDown, brannock::pad::LeftStickRight);
  frame();
  EXPECT_GT(p().get_x(), 10);
  pad(brannock::EventType::PadUp, brannock::pad::LeftStickRight);
  pad(brannock::EventType::PadDown, brannock::pad::South);
  frame();
  EXPECT_TRUE(p().is_jumping());
  pad(brannock::EventType::PadUp, brannock::pad::South);

  // The right trigger goes to the next weapon held, round from the last to the first.
  ASSERT_EQ(p().get_current_weapon()->originalName, "rusty_shovel");
  p().add_weapon(Weapon::create_witch_broom());
  // The trigger stays down for both frames. They are 250 ms apart, longer than the 200 ms switch
  // delay, so each one moves on a weapon: shovel to broom, then round to the shovel.
  pad(brannock::EventType::PadDown, brannock::pad::RightTrigger);
  frame(250);
  EXPECT_EQ(p().get_current_weapon()->originalName, "witch_broom");
  frame(250);
  EXPECT_EQ(p().get_current_weapon()->originalName, "rusty_shovel");
}
