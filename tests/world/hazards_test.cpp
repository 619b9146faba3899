/*
 * Exercises pumpkin catapults, grasping hands and skull storms built from JSON records, checking
 * when each one starts, whom it hurts and what is heard and spoken. A test puts the player in
 * place, moves the clock with at() and hands the tick to the hazard's update(), or lets frame()
 * run the whole level. Since everything hangs on elapsed time, the checks sit on both sides of a
 * limit, such as one millisecond before an event and the millisecond of the event itself. The
 * sounds a hazard starts are expected to stop when it lands, hits or is left behind, so
 * channel_of() returning -1 matters as much as a play that started. Kinds, places and delays that
 * the hazard picks itself are read back from it, not assumed.
 */
#include <gtest/gtest.h>

#include "hazard_fixture.hpp"
#include "src/catapult.hpp"
#include "src/grasping_hands.hpp"
#include "src/skull_storm.hpp"

#include "libbrannock/volume.hpp"
#include "support/player_state.hpp"

using namespace mirk;
using nlohmann::json;

namespace {
// Keys in extra overwrite the ones set here, as json::update replaces equal keys, so a test names
// only the settings it cares about and the rest fall to the hazard's own defaults. The two
// builders below work the same way.
json catapult_at(double x, json extra = json::object()) {
  json r = {{"type", "catapult"}, {"x", x}, {"y", 0}};
  r.update(extra);
  return r;
}
json hands_over(double from, double to, json extra = json::object()) {
  json r = {{"type", "grasping_hands"}, {"x_range", {from, to}}, {"y", 0}};
  r.update(extra);
  return r;
}
json storm_over(double from, double to, double y, json extra = json::object()) {
  json r = {{"type", "skull_storm"}, {"x_range", {from, to}}, {"y", y}};
  r.update(extra);
  return r;
}
}  // namespace

// ---- catapult --------------------------------------------------------------------------------

TEST_F(HazardTest, CatapultActivatesAtItsRangeAndNotBeyond) {
  build(record({catapult_at(50)}));
  Catapult& catapult = *all_of<Catapult>()[0];

  player->move_to(70);  // exactly the default range of 20
  catapult.update(at(0), *player);
  catapult.update(at(300), *player);
  EXPECT_TRUE(catapult.isFiring);
  EXPECT_EQ(times_said("Pumpkin catapult activates!"), 1);

  // Now 20.1 units from the catapult at 50, so the range includes its limit but nothing past it.
  player->move_to(70.1);
  catapult.update(at(300), *player);
  catapult.update(at(300), *player);
  EXPECT_FALSE(catapult.isFiring);
  EXPECT_EQ(times_said("Out of pumpkin catapult range."), 1);
}

// Follows one shot from the player's arrival to the splat: a full interval of 5000 ms (4999 + 1),
// then 900 ms between launch sound and flight (899 + 1), then 60 steps of flight.
TEST_F(HazardTest, CatapultShotTimeline) {
  build(record({catapult_at(50)}));
  Catapult& catapult = *all_of<Catapult>()[0];
  player->move_to(60);
  catapult.update(at(0), *player);  // comes in range

  catapult.update(at(4999), *player);
  EXPECT_FALSE(catapult.pendingPumpkin);
  catapult.update(at(1), *player);  // one full interval later
  ASSERT_TRUE(catapult.pendingPumpkin);
  EXPECT_EQ(started("catapult_launch"), 1);
  // The player at 60 stands to the right of the catapult at 50, hence +1.
  EXPECT_EQ(catapult.pendingPumpkin->direction, 1);
  // The catapult picks the kind, so the test reads it and adapts. An isHigh pumpkin plays
  // pumpkin_low and hits a player on the ground; the other plays pumpkin_high and hits only one in
  // the air.
  const bool isHigh = catapult.pendingPumpkin->isHigh;
  PlayerTestAccess::set_jumping(*player, !isHigh);  // stand where this kind hits

  catapult.update(at(899), *player);
  EXPECT_TRUE(catapult.activePumpkins.empty());
  catapult.update(at(1), *player);  // it leaves 900 ms after the launch sound
  ASSERT_EQ(catapult.activePumpkins.size(), 1u);
  EXPECT_FALSE(catapult.pendingPumpkin);
  EXPECT_EQ(started(isHigh ? "pumpkin_low" : "pumpkin_high"), 1);

  // A pumpkin hits at less than one unit, so the first 59 steps must leave it outside that
  // distance and the 60th must bring it in.
  for (int frame = 1; frame < 60; ++frame) {
    catapult.update(at(16), *player);
    ASSERT_EQ(catapult.activePumpkins.size(), 1u) << "hit early, frame " << frame;
  }
  EXPECT_EQ(player->get_health(), 10);
  catapult.update(at(16), *player);  // 60 frames after leaving, 10 units away
  EXPECT_TRUE(catapult.activePumpkins.empty());
  // Damage is half of the maximum health: 10 - 10 / 2 = 5.
  EXPECT_EQ(player->get_health(), 5);
  EXPECT_EQ(started("player_takes_damage"), 1);
  EXPECT_EQ(started("pumpkin_splat"), 1);
  EXPECT_EQ(channel_of(isHigh ? "pumpkin_low" : "pumpkin_high"), -1);  // the flight is silenced
}

TEST_F(HazardTest, PumpkinKindsHitAndPassAsHeard) {
  struct Case {
    bool isHigh;
    bool jumping;
    bool ducking;
    bool hits;
  } cases[] = {
      {true, false, false, true},  {true, false, true, true},  {true, true, false, false},
      {false, false, false, false}, {false, false, true, false}, {false, true, false, true},
  };
  // At 10.9 the pumpkin at 10 is 0.9 units away, close enough that only the kind and the player's
  // posture decide. Ducking changes nothing for either kind; jumping reverses the result for both.
  for (const Case& c : cases) {
    Pumpkin pumpkin(10, c.isHigh, 1, 10, json::object());
    player->move_to(10.9);
    PlayerTestAccess::set_jumping(*player, c.jumping);
    PlayerTestAccess::set_ducking(*player, c.ducking);
    EXPECT_EQ(pumpkin.check_collision(*player), c.hits) << c.isHigh << c.jumping << c.ducking;
    player->move_to(11);  // a unit away is a miss for every kind
    EXPECT_FALSE(pumpkin.check_collision(*player));
  }

  // Half of 15 is cut to the whole number 7, not rounded up to 8.
  EXPECT_EQ(Pumpkin(0, true, 1, 15, json::object()).damage, 7);
  // A pack's clip for a kind replaces only that kind's flight sound.
  const json overrides = {{"pumpkin_low", "gem"}};
  // The isHigh kind looks its clip up under pumpkin_low and so becomes gem, while the other kind
  // finds no entry of its own and keeps its default.
  EXPECT_EQ(Pumpkin(0, true, 1, 10, overrides).soundName, "gem");
  EXPECT_EQ(Pumpkin(0, false, 1, 10, overrides).soundName, "pumpkin_high");
}

TEST_F(HazardTest, PumpkinBurstsOnAnInvinciblePlayerWithoutHarm) {
  build(record({catapult_at(50, {{"range", 5}})}));
  Catapult& catapult = *all_of<Catapult>()[0];
  player->move_to(60);  // out of range: only the pumpkin placed by hand flies
  // Raising the maximum is followed by restore_health() so that the player starts at the full 15
  // the checks below count from.
  player->set_max_health(15);
  player->restore_health();

  // Invincible goes first, while health is still 15; the second round then takes half of 15, cut
  // to 7, and leaves 8. The splat is due both times, because the pumpkin is used up whether or not
  // it harms.
  for (bool invincible : {true, false}) {
    PlayerTestAccess::set_invincible(*player, invincible);
    // Placed half a unit from the player, so a single update is enough for the hit. It is an
    // isHigh one because the player is standing.
    catapult.activePumpkins.emplace_back(59.5, true, 1, player->get_max_health(), json::object());
    catapult.update(at(16), *player);
    EXPECT_TRUE(catapult.activePumpkins.empty());
    EXPECT_EQ(started("pumpkin_splat"), 1);
    EXPECT_EQ(started("player_takes_damage"), invincible ? 0 : 1);
    EXPECT_EQ(player->get_health(), invincible ? 15 : 8);
  }
}

TEST_F(HazardTest, CatapultIntervalThatIsNotAboveZeroTakesTheDefault) {
  // With an interval of 0 or less kept as given, a shot would already be due at the second update,
  // 16 ms after the first. With the default of 5000 nothing may be pending yet.
  for (double interval : {0.0, -250.0}) {
    build(record({catapult_at(50, {{"fireInterval", interval}})}));
    Catapult& catapult = *all_of<Catapult>()[0];
    EXPECT_EQ(catapult.fireInterval, 5000);
    player->move_to(50);
    catapult.update(at(0), *player);
    catapult.update(at(16), *player);
    EXPECT_FALSE(catapult.pendingPumpkin);  // not a shot every frame
  }
}

// ---- grasping hands --------------------------------------------------------------------------

TEST_F(HazardTest, GraspingHandsCrumbleFromTheSideEnteredAndCatchAStillPlayer) {
  struct Case {
    double entry;
    double edge;
    int direction;
  } cases[] = {{10.2, 10, 1}, {19.9, 20, -1}};
  // The crumbling starts at the end nearer to where the player came in and runs toward the other:
  // entering at 10.2 gives edge 10 and direction 1, entering at 19.9 gives edge 20 and direction
  // -1.
  for (const Case& c : cases) {
    // Each round needs a new player, as the one before ends dead with a life gone. It is made
    // before build() because a Level is constructed with its player.
    player = std::make_unique<Player>(c.entry, 0, bank);
    player->set_lives(2);
    build(record({hands_over(10, 20)}));
    GraspingHands& hands = *all_of<GraspingHands>()[0];

    frame();
    EXPECT_TRUE(hands.isTriggered);
    EXPECT_EQ(hands.crumblePosition, c.edge);
    EXPECT_EQ(hands.crumbleDirection, c.direction);
    EXPECT_EQ(started("grasping_hands_start"), 1);
    EXPECT_TRUE(said("The ground crumbles as the dead reach for you."));

    // Nothing moves before the delay; after it, standing still is fatal within a few frames.
    for (int i = 0; i < 62; ++i) frame();
    EXPECT_EQ(hands.crumblePosition, c.edge);
    int frames = 0;
    // The cap of 20 only ends the loop if the hands never reach the player; the real limit is the
    // check for fewer than 10 below.
    while (player->get_health() > 0 && frames < 20) {
      frame();
      ++frames;
    }
    EXPECT_LT(frames, 10);
    EXPECT_EQ(player->get_health(), 0);
    EXPECT_EQ(player->get_lives(), 1);
    EXPECT_TRUE(said("The hands of the dead drag you down!"));
  }
}

TEST_F(HazardTest, GraspingHandsReArmWhenLeftAndSpareAJumpOrAnInvinciblePlayer) {
  // Without a delay the edge moves from the start, so the jump is tested against hands that are
  // really advancing.
  build(record({hands_over(10, 20, {{"delay", 0}})}));
  GraspingHands& hands = *all_of<GraspingHands>()[0];
  player->move_to(10.5);
  PlayerTestAccess::set_jumping(*player, true);
  // update() returns true only when the hands take the player, which makes false the sign of being
  // spared here.
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(hands.update(at(16), *player));  // the edge passes below
  EXPECT_GT(hands.crumblePosition, 10.5);
  EXPECT_GE(channel_of("grasping_hands"), 0);

  // Leaving must undo the whole trigger: the flags go back, the end clip plays and the crumbling
  // loop falls silent. Otherwise the hands could not start again on the next entry.
  player->move_to(20.5);  // out over the far end
  EXPECT_FALSE(hands.update(at(16), *player));
  EXPECT_TRUE(hands.isReset);
  EXPECT_FALSE(hands.isTriggered);
  EXPECT_EQ(started("grasping_hands_end"), 1);
  EXPECT_EQ(channel_of("grasping_hands"), -1);

  player->move_to(10.1);
  PlayerTestAccess::set_jumping(*player, false);
  PlayerTestAccess::set_invincible(*player, true);
  hands.update(at(300), *player);
  // times_said() counts every message kept so far, so 2 means the first entry and this one.
  EXPECT_EQ(times_said("The ground crumbles as the dead reach for you."), 2);
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(hands.update(at(16), *player));
  EXPECT_EQ(player->get_health(), 10);

  PlayerTestAccess::set_invincible(*player, false);  // landing where the edge has passed
  // Ground the edge has already passed stays deadly: the player is taken on the first update
  // without protection, though the edge itself is further on by now.
  EXPECT_TRUE(hands.update(at(16), *player));
  EXPECT_EQ(player->get_health(), 0);
}

// Hands of no speed (or less) are scenery: they sound when entered but never reach the player,
// not even one standing on the edge the crumbling starts from.
TEST_F(HazardTest, GraspingHandsOfNoSpeedNeverReachThePlayer) {
  player = std::make_unique<Player>(10, 0, bank);
  build(record({hands_over(10, 20, {{"delay", -500}, {"crumble_speed", 0}}),
                hands_over(30, 40, {{"crumble_speed", -0.2}})}));
  auto hands = all_of<GraspingHands>();
  // A negative delay or speed is raised to 0, while a speed of 0 is kept as it is.
  EXPECT_EQ(hands[0]->delay, 0);
  EXPECT_EQ(hands[0]->crumbleSpeed, 0);
  EXPECT_EQ(hands[1]->crumbleSpeed, 0);
  // 10 and 30 are the left ends of the two ranges, exactly where the crumbling edge rests, so
  // distance alone would count as a catch from the first frame.
  for (double standAt : {10.0, 30.0}) {
    player->move_to(standAt);
    frame();
    EXPECT_EQ(started("grasping_hands_start"), 1) << standAt;
    for (int i = 0; i < 300; ++i) frame();
    EXPECT_EQ(player->get_health(), player->get_max_health()) << standAt;
  }
}

// ---- skull storm -----------------------------------------------------------------------------

TEST_F(HazardTest, SkullFallsForItsHeightAndHurtsWithinAUnit) {
  struct Case {
    double offset;
    bool hurts;
  } cases[] = {{0.5, true}, {-0.99, true}, {1.0, false}, {-1.0, false}};
  for (const Case& c : cases) {
    // Messages outlive a round. Uncleared, the hit spoken for -0.99 would still be found in the
    // round for 1.0, which expects none.
    spoken().clear();
    player = std::make_unique<Player>(15, 0, bank);
    build(record({storm_over(10, 20, 12, {{"maximum_skulls", 1}, {"frequency", {{"min", 2}, {"max", 2}}}})}));
    SkullStorm& storm = *all_of<SkullStorm>()[0];

    const uint32_t entered = at(0);
    storm.update(entered, *player);
    EXPECT_EQ(started("skull_storm"), 1);
    ASSERT_EQ(storm.activeSkulls.size(), 1u);  // the first skull comes at once
    Skull& skull = storm.activeSkulls[0];
    // The fall takes 100 ms for each unit of height, so 12 units give 1200 ms.
    EXPECT_EQ(skull.fall_duration, 1200u);
    EXPECT_EQ(skull.land_time, entered + 1200);
    // The storm chooses where a skull falls, so the test moves it to the wanted distance. The
    // reference is used only here, before the landing removes the skull from activeSkulls.
    skull.x = 15 + c.offset;

    storm.update(at(16), *player);
    EXPECT_GE(channel_of("falling_skull1"), 0);
    // 16 + 1183 = 1199 ms after the skull was made, one short of landing.
    storm.update(at(1183), *player);
    EXPECT_EQ(storm.activeSkulls.size(), 1u);
    storm.update(at(1), *player);
    EXPECT_TRUE(storm.activeSkulls.empty());
    EXPECT_EQ(started("skull_lands"), 1);
    // The clip in the bank lasts ten seconds, so silence here means the landing stopped it, not
    // that it ran out.
    EXPECT_EQ(channel_of("falling_skull1"), -1);
    EXPECT_EQ(player->get_health(), c.hurts ? 5 : 10) << c.offset;
    EXPECT_EQ(said("Hit by falling skull!"), c.hurts);
  }
}

TEST_F(HazardTest, LeavingTheStormSilencesItsSkulls) {
  player->move_to(15);
  build(record({storm_over(10, 20, 12)}));
  frame();
  frame();
  ASSERT_GE(channel_of("falling_skull1"), 0);

  player->move_to(25);
  frame();
  EXPECT_EQ(started("skull_storm_ends"), 1);
  EXPECT_TRUE(said("Skull storm ended."));
  EXPECT_TRUE(all_of<SkullStorm>()[0]->activeSkulls.empty());
  EXPECT_EQ(channel_of("falling_skull1"), -1);
  // Long enough for the 1200 ms fall to be over, so a skull that had outlived the storm would be
  // heard landing.
  for (int i = 0; i < 100; ++i) frame();
  EXPECT_EQ(started("skull_lands"), 0);
}

TEST_F(HazardTest, OneSkullAtATimeWaitsForLandingAndDelay) {
  // The next skull waits for both the landing and the delay, each counted from when the previous
  // skull was made. A delay of 2 s outlasts the fall of 1200 ms, so the delay decides; 0.5 s is
  // over long before, so the landing decides.
  for (double seconds : {2.0, 0.5}) {
    build(record({storm_over(10, 20, 12, {{"maximum_skulls", 1}, {"frequency", {{"min", seconds}, {"max", seconds}}}})}));
    SkullStorm& storm = *all_of<SkullStorm>()[0];
    PlayerTestAccess::set_invincible(*player, true);
    player->move_to(15);
    const uint32_t first = at(0);
    storm.update(first, *player);
    ASSERT_EQ(storm.activeSkulls.size(), 1u);

    storm.update(at(1199), *player);  // still falling, whatever the delay
    ASSERT_EQ(storm.activeSkulls.size(), 1u);
    EXPECT_EQ(storm.activeSkulls[0].start_time, first);
    storm.update(at(1), *player);  // it lands at 1200
    if (seconds == 0.5) {
      ASSERT_EQ(storm.activeSkulls.size(), 1u);  // the next follows in the same frame
      EXPECT_EQ(storm.activeSkulls[0].start_time, first + 1200);
      continue;
    }
    EXPECT_TRUE(storm.activeSkulls.empty());
    // 1200 + 799 = 1999 ms since the first skull was made, one short of the 2 s delay.
    storm.update(at(799), *player);
    EXPECT_TRUE(storm.activeSkulls.empty());
    storm.update(at(1), *player);  // 2 s after the previous one was made
    EXPECT_EQ(storm.activeSkulls.size(), 1u);
  }
}

// Heights above 20 stretch the falling sound's scale, so such a skull is heard all the way down.
TEST_F(HazardTest, FallingSkullSwellsAsItComesDown) {
  // heightFactor is 1 minus the skull's present height over the scale, which is 20 or the storm's
  // own height if that is greater. From 12, halfway down at 600 ms, the skull is 6 up: 1 - 6 / 20
  // = 0.7. From 40 the fall takes 4000 ms, so at 1000 ms it is 30 up: 1 - 30 / 40 = 0.25.
  struct Case {
    double y;
    uint32_t elapsed;
    double heightFactor;
  } cases[] = {{12, 600, 0.7}, {12, 1100, 1 - (12 * (1 - 1100.0 / 1200)) / 20}, {40, 1000, 0.25}, {40, 2000, 0.5}};
  for (const Case& c : cases) {
    player->move_to(15);
    build(record({storm_over(10, 20, c.y)}));
    SkullStorm& storm = *all_of<SkullStorm>()[0];
    const uint32_t spawned = at(0);
    storm.update(spawned, *player);
    ASSERT_EQ(storm.activeSkulls.size(), 1u);
    storm.update(at(16), *player);
    // The update before already used 16 ms, so this one lands exactly on c.elapsed since the skull
    // was made.
    storm.update(at(c.elapsed - 16), *player);
    const int ch = channel_of("falling_skull1");
    ASSERT_GE(ch, 0);
    // The skull's place is the storm's choice, so the expected left and right gains are worked out
    // from where it really is.
    const auto gains = brannock::get_stereo_panning(15.0, storm.activeSkulls[0].x);
    const double sfx = brannock::VolumeService::get_instance().sfxVolume;
    const auto& state = brannock::Mixer::get_instance().state(ch);
    EXPECT_NEAR(state.left, gains.left * c.heightFactor * sfx, 1e-9) << c.y << " " << c.elapsed;
    EXPECT_NEAR(state.right, gains.right * c.heightFactor * sfx, 1e-9);
  }
}

// A storm of no skulls (or fewer) is scenery: entering and leaving it play their clips, and
// nothing ever falls.
TEST_F(HazardTest, SkullStormOfNoSkullsDropsNone) {
  // With a frequency of 0 to 0 no delay holds a skull back, so the first storm tests that the
  // limit on their number is enough by itself. The second shows that a negative limit becomes 0.
  build(record({storm_over(10, 20, 5, {{"maximum_skulls", 0}, {"frequency", {{"min", 0}, {"max", 0}}}}),
                storm_over(30, 40, 5, {{"maximum_skulls", -2}})}));
  auto storms = all_of<SkullStorm>();
  EXPECT_EQ(storms[0]->maxSkulls, 0);
  EXPECT_EQ(storms[1]->maxSkulls, 0);
  for (SkullStorm* storm : storms) {
    player->move_to(storm->xRange.from + 1);
    storm->update(at(16), *player);
    EXPECT_EQ(started("skull_storm"), 1);
    // 1200 steps of 16 ms make 19.2 s inside the storm.
    for (int i = 0; i < 1200; ++i) {
      storm->update(at(16), *player);
      ASSERT_TRUE(storm->activeSkulls.empty());
    }
    player->move_to(storm->xRange.to + 5);
    storm->update(at(16), *player);
    EXPECT_EQ(started("skull_storm_ends"), 1);
  }
}

TEST_F(HazardTest, SkullStormBadInput) {
  build(record({storm_over(10, 20, 0), storm_over(30, 40, -3)}));
  auto storms = all_of<SkullStorm>();

  // Bounds the wrong way round still mean that span.
  SkullStorm backwards(XRange{10, 20}, 12, mirk::borrow_bank(bank), 5, 3, 5, 2);
  // The last two arguments are seconds, given here as 5 then 2; they are stored in milliseconds
  // with the smaller as the minimum.
  EXPECT_EQ(backwards.minFreq, 2000u);
  EXPECT_EQ(backwards.maxFreq, 5000u);
  // The first delay is already drawn in the constructor, so it too has to respect the reordered
  // bounds.
  EXPECT_GE(backwards.nextSkullDelay, 2000u);
  EXPECT_LE(backwards.nextSkullDelay, 5000u);

  // A storm on or under the ground drops its skulls at once, without dividing by a zero fall.
  for (SkullStorm* storm : storms) {
    player->move_to(storm->xRange.from + 1);
    storm->update(at(16), *player);
    ASSERT_EQ(storm->activeSkulls.size(), 1u);
    // A height of -3 gives a fall of 0 just as height 0 does. The skull still exists for one
    // update and lands on the next.
    EXPECT_EQ(storm->activeSkulls[0].fall_duration, 0u);
    storm->update(at(16), *player);
    EXPECT_TRUE(storm->activeSkulls.empty());
  }
}

// ---- with a pack's overrides -----------------------------------------------------------------

TEST_F(HazardTest, ThemedHazardsPlayTheirOwnClips) {
  build(record({catapult_at(50, {{"sound_overrides",
                                  {{"launch", "zombie"}, {"pumpkin_low", "gem"}, {"pumpkin_high", "rock"},
                                   {"pumpkin_splat", "coffin"}}}}),
                hands_over(10, 20, {{"delay", 0}, {"sound_overrides", {{"base", "rock"}, {"warning_message", "Mud!"}}}})}));
  Catapult& catapult = *all_of<Catapult>()[0];
  player->move_to(52);
  catapult.update(at(0), *player);
  // One full default interval after the player came in range, so the launch is due and its sound
  // must be the replacement, zombie.
  catapult.update(at(5000), *player);
  EXPECT_EQ(started("zombie"), 1);
  ASSERT_TRUE(catapult.pendingPumpkin);
  const bool isHigh = catapult.pendingPumpkin->isHigh;
  PlayerTestAccess::set_jumping(*player, !isHigh);
  catapult.update(at(900), *player);
  EXPECT_EQ(started(isHigh ? "gem" : "rock"), 1);
  // Starting two units away, the pumpkin has to cover just over one to hit; the cap of 10 steps
  // keeps a miss from looping on.
  for (int i = 0; i < 10 && !catapult.activePumpkins.empty(); ++i) catapult.update(at(16), *player);
  EXPECT_TRUE(catapult.activePumpkins.empty());
  EXPECT_EQ(started("coffin"), 1);  // the splat from the catapult's own clips
  EXPECT_EQ(started("pumpkin_splat"), 0);

  GraspingHands& hands = *all_of<GraspingHands>()[0];
  player->move_to(10.5);
  // The hands have no delay, so the player is kept in the air, where the edge passes below; only
  // the words and the loop matter here.
  PlayerTestAccess::set_jumping(*player, true);
  hands.update(at(16), *player);
  EXPECT_TRUE(said("Mud!"));
  EXPECT_GE(channel_of("rock"), 0);  // the crumbling under its new name
}
