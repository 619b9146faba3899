#include <gtest/gtest.h>

#include "libbrannock/positional.hpp"
#include "libbrannock/random.hpp"
#include "libbrannock/volume.hpp"
#include "support/headless_test.hpp"

using namespace brannock;

namespace {
constexpr double tol = 0.0005;  // the worked values are given to three places
}

class StereoPanning : public HeadlessTest {};

TEST_F(StereoPanning, WorkedValues) {
  struct Case {
    Pos player, object;
    double left, right;
  };
  const Case cases[] = {
      {0, 0, 1.0, 1.0},         {0, 3, 0.487, 0.650},     {0, 6, 0.177, 0.354},     {0, -11, 0.024, 0.002},
      {0, 12, 0.0, 0.0},        {5, 17.5, 0.0, 0.0},
      // Pairs: the distance runs through both coordinates, the pan by x alone.
      {Pos(0, 0), Pos(0, 3), 0.650, 0.650},   {Pos(0, 4), Pos(3, 0), 0.334, 0.446},
  };
  for (const Case& c : cases) {
    Gains g = get_stereo_panning(c.player, c.object);
    EXPECT_NEAR(g.left, c.left, tol) << c.object.x;
    EXPECT_NEAR(g.right, c.right, tol) << c.object.x;
  }
  // The directional form: full within the centre zone, the far side at 0.505 outside it.
  Gains centred = get_stereo_panning(0, 3, 3.0);
  EXPECT_EQ(centred.left, 1.0);
  EXPECT_EQ(centred.right, 1.0);
  Gains right = get_stereo_panning(0, 3.01, 3.0);
  EXPECT_EQ(right.left, 0.505);
  EXPECT_EQ(right.right, 1.0);
  Gains left = get_stereo_panning(0, -40, 3.0);  // never out of range
  EXPECT_EQ(left.left, 1.0);
  EXPECT_EQ(left.right, 0.505);
}

TEST_F(StereoPanning, VolumeAndPan) {
  VolumeAndPan leftSide = calculate_volume_and_pan(0, -6);
  EXPECT_NEAR(leftSide.volume, 0.354, tol);
  EXPECT_DOUBLE_EQ(leftSide.left, 1.0);
  EXPECT_NEAR(leftSide.right, 0.5, 1e-12);
  VolumeAndPan rightSide = calculate_volume_and_pan(0, 6);
  EXPECT_NEAR(rightSide.volume, 0.354, tol);
  EXPECT_NEAR(rightSide.left, 0.5, 1e-12);
  EXPECT_DOUBLE_EQ(rightSide.right, 1.0);
  VolumeAndPan same = calculate_volume_and_pan(4, 4);
  EXPECT_DOUBLE_EQ(same.volume, 1.0);
  VolumeAndPan outside = calculate_volume_and_pan(0, 12);
  EXPECT_EQ(outside.volume, 0.0);
  EXPECT_EQ(outside.left, 0.0);
  EXPECT_EQ(outside.right, 0.0);
  EXPECT_GT(calculate_volume_and_pan(0, 20, 30).volume, 0.0);  // a wider range of its own
}

class PositionalTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    bank.set("hum", test_clip(1.0));
    bank.set("falling_skull1", test_clip(2.0));
    bank.set("falling_skull2", test_clip(2.0));
  }
  const ChannelState& state(Channel ch) { return Mixer::get_instance().state(ch.index); }
  bool busy(Channel ch) { return Mixer::get_instance().is_busy(ch); }
  SoundBank bank;
};

TEST_F(PositionalTest, PlayThenFollowTheObject) {
  VolumeService& volume = VolumeService::get_instance();
  volume.masterVolume = 0.8;
  volume.sfxVolume = 0.5;
  Channel ch = obj_play(bank, "hum", 0, 3);
  ASSERT_TRUE(ch);
  EXPECT_TRUE(state(ch).loop);
  Gains g = get_stereo_panning(0, 3);
  // At the start the master volume counts twice (in the gains and in the effects level) ...
  EXPECT_NEAR(state(ch).left, g.left * 0.5 * 0.8, 1e-12);
  EXPECT_NEAR(state(ch).right, g.right * 0.5 * 0.8, 1e-12);
  EXPECT_DOUBLE_EQ(state(ch).v, 1.0);
  // ... and once from the first update on.
  Gains moved = get_stereo_panning(1, -2);
  EXPECT_EQ(obj_update(ch, 1, -2), ch);
  EXPECT_NEAR(state(ch).left, moved.left * 0.5, 1e-12);
  EXPECT_NEAR(state(ch).right, moved.right * 0.5, 1e-12);

  // Out of hearing the update stops the sound and hands back none; back in range it starts anew.
  EXPECT_FALSE(obj_update(ch, 0, 12));
  EXPECT_FALSE(busy(ch));
  EXPECT_FALSE(obj_play(bank, "hum", 0, 12));
  Channel again = obj_play(bank, "hum", 0, 11.9, false);
  ASSERT_TRUE(again);
  EXPECT_FALSE(state(again).loop);
  EXPECT_GT(state(again).right, 0.0);
  EXPECT_LT(state(again).right, 0.001);

  EXPECT_FALSE(obj_update(Channel{}, 0, 1));
  obj_stop(again);
  EXPECT_FALSE(busy(again));
  obj_stop(again);     // already stopped: nothing
  obj_stop(Channel{});  // null: nothing
  EXPECT_FALSE(obj_play(bank, "no-such-key", 0, 1));
}

TEST_F(PositionalTest, SilentMasterStopsPositionalSoundsButDirectionalOnesStart) {
  Channel ch = obj_play(bank, "hum", 0, 2);
  ASSERT_TRUE(ch);
  VolumeService::get_instance().masterVolume = 0.0;
  EXPECT_FALSE(obj_update(ch, 0, 2));
  EXPECT_FALSE(busy(ch));
  EXPECT_FALSE(obj_play(bank, "hum", 0, 2));
  Channel directional = play_directional_sound(bank, "hum", 0, 2);
  ASSERT_TRUE(directional);
  EXPECT_EQ(state(directional).left, 0.0);
  EXPECT_EQ(state(directional).right, 0.0);
}

TEST_F(PositionalTest, DirectionalSoundCentresWithinItsZone) {
  VolumeService& volume = VolumeService::get_instance();
  volume.masterVolume = 0.5;
  volume.sfxVolume = 0.8;
  struct Case {
    double objX, centre, level, left, right;
  };
  const Case cases[] = {
      {3.0, 3.0, 1.0, 1.0, 1.0},  {3.01, 3.0, 1.0, 0.505, 1.0}, {-3.01, 3.0, 0.5, 1.0, 0.505},
      {40.0, 3.0, 1.0, 0.505, 1.0}, {5.0, 6.0, 0.5, 1.0, 1.0},
  };
  for (const Case& c : cases) {
    Channel ch = play_directional_sound(bank, "hum", 0, c.objX, c.centre, c.level);
    ASSERT_TRUE(ch) << c.objX;
    EXPECT_FALSE(state(ch).loop);
    EXPECT_NEAR(state(ch).left, c.level * c.left * 0.4, 1e-12) << c.objX;
    EXPECT_NEAR(state(ch).right, c.level * c.right * 0.4, 1e-12) << c.objX;
    obj_stop(ch);
  }
}

TEST_F(PositionalTest, RandomPositionalPicksAMatchingClip) {
  for (int i = 0; i < 10; ++i) {
    Channel ch = play_random_positional(bank, "falling_skull", 0, 6);
    ASSERT_TRUE(ch);
    EXPECT_NE(state(ch).clip, *bank.find("hum"));
    EXPECT_NEAR(state(ch).left, 0.177, tol);
    EXPECT_NEAR(state(ch).right, 0.354, tol);
    obj_stop(ch);
  }
  EXPECT_FALSE(play_random_positional(bank, "nothing", 0, 1));
  EXPECT_FALSE(play_random_positional(bank, "falling_skull", 0, 30));
}

// The frame plays from clips it looked up once; those plays sound exactly as the plays by key.
TEST_F(PositionalTest, PlaysFromLookedUpClipsMatchThePlaysByKey) {
  const ClipPtr hum = *bank.find("hum");
  for (double x : {0.0, -3.0, 6.0, 11.9, 12.0}) {
    SCOPED_TRACE(x);
    Channel byKey = obj_play(bank, "hum", 0, x);
    const ChannelState keyed = byKey ? state(byKey) : ChannelState{};
    obj_stop(byKey);
    Channel byClip = obj_play(hum, 0, x);
    ASSERT_EQ(static_cast<bool>(byClip), static_cast<bool>(byKey));
    if (!byClip) continue;
    EXPECT_EQ(state(byClip).clip, hum);
    EXPECT_EQ(state(byClip).loop, keyed.loop);
    EXPECT_EQ(state(byClip).left, keyed.left);
    EXPECT_EQ(state(byClip).right, keyed.right);
    obj_stop(byClip);
  }
  EXPECT_FALSE(obj_play(ClipPtr{}, 0, 1));

  // Falling skulls pick among clips found once, in the bank's order, with the draw a pick by key makes.
  const std::vector<ClipPtr> skulls = find_matching_clips("falling_skull", bank);
  EXPECT_EQ(skulls, (std::vector<ClipPtr>{*bank.find("falling_skull1"), *bank.find("falling_skull2")}));
  EXPECT_TRUE(find_matching_clips("falling_skull(", bank).empty());  // not a valid pattern
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    Random::get_instance().seed(seed);
    Channel byKey = play_random_falling(bank, "falling_skull", 0, 3, 20, 10);
    const ClipPtr picked = state(byKey).clip;
    obj_stop(byKey);
    Random::get_instance().seed(seed);
    Channel byClips = play_random_falling(skulls, 0, 3, 20, 10);
    EXPECT_EQ(state(byClips).clip, picked);
    obj_stop(byClips);
  }
  EXPECT_FALSE(play_random_falling(std::vector<ClipPtr>{}, 0, 1, 20));
}

// A plain name is found without the expression; it must match as the expression would: at the
// start of a key only, in the bank's order.
TEST_F(PositionalTest, PlainNamesAndExpressionsMatchAtTheStartOfAKey) {
  SoundBank keyed;
  for (const char* key : {"falling_skull1", "big_falling_skull", "falling_skull2", "falling_skulls", "hum"}) {
    keyed.set(key, test_clip(0.1));
  }
  const auto clips = [&](std::initializer_list<const char*> keys) {
    std::vector<ClipPtr> out;
    for (const char* key : keys) out.push_back(*keyed.find(key));
    return out;
  };
  const struct {
    const char* pattern;
    std::vector<ClipPtr> found;
  } cases[] = {
      {"falling_skull", clips({"falling_skull1", "falling_skull2", "falling_skulls"})},
      {"falling_skull2", clips({"falling_skull2"})},
      {"falling_skull[12]", clips({"falling_skull1", "falling_skull2"})},
      {"hum|big", clips({"big_falling_skull", "hum"})},
      {"skull", {}},
      {"", clips({"falling_skull1", "big_falling_skull", "falling_skull2", "falling_skulls", "hum"})},
  };
  for (const auto& c : cases) EXPECT_EQ(find_matching_clips(c.pattern, keyed), c.found) << c.pattern;
}

TEST_F(PositionalTest, FallingSoundSwellsAsItComesDown) {
  VolumeService::get_instance().sfxVolume = 0.5;
  Gains g = get_stereo_panning(0, 3);
  Channel ch = play_random_falling(bank, "falling_skull", 0, 3, 20, 10);
  ASSERT_TRUE(ch);
  EXPECT_FALSE(state(ch).loop);
  EXPECT_NEAR(state(ch).left, g.left * 0.5 * 0.5, 1e-12);  // half way down: half the gains
  EXPECT_NEAR(state(ch).right, g.right * 0.5 * 0.5, 1e-12);

  // Given its channel it only re-pans, never starting another clip.
  EXPECT_EQ(play_random_falling(bank, "falling_skull", 0, 3, 20, 0, 20, ch), ch);
  EXPECT_NEAR(state(ch).left, g.left * 0.5, 1e-12);
  EXPECT_EQ(play_random_falling(bank, "falling_skull", 0, 3, 20, 25, 20, ch), ch);  // above the top
  EXPECT_EQ(state(ch).left, 0.0);
  int busyCount = 0;
  for (const auto& st : Mixer::get_instance().table()) busyCount += st.active ? 1 : 0;
  EXPECT_EQ(busyCount, 1);

  // Out of hearing it stops the given channel.
  EXPECT_FALSE(play_random_falling(bank, "falling_skull", 0, 13, 20, 5, 20, ch));
  EXPECT_FALSE(busy(ch));
  EXPECT_FALSE(play_random_falling(bank, "no_match", 0, 1, 20));
}

TEST_F(PositionalTest, StaleHandleNeverPansOrStopsAnotherClip) {
  Mixer& mixer = Mixer::get_instance();
  Channel old = obj_play(bank, "hum", 0, 1, false);
  ASSERT_TRUE(old);
  clock().advance(1000);  // the one-shot has ended; its channel goes to the next clip
  Channel fresh = play_sound(bank, "hum", {.volume = 0.7, .loop = true});
  ASSERT_EQ(fresh.index, old.index);

  EXPECT_FALSE(obj_update(old, 0, 1));  // counts as stopped, so the caller starts it again
  EXPECT_FALSE(obj_update(old, 0, 50));
  obj_stop(old);
  EXPECT_TRUE(mixer.is_busy(fresh));
  EXPECT_DOUBLE_EQ(state(fresh).v, 0.7);
  EXPECT_DOUBLE_EQ(state(fresh).left, 1.0);
  EXPECT_DOUBLE_EQ(state(fresh).right, 1.0);

  // The same when the old sound was stopped rather than ended.
  Channel stopped = obj_play(bank, "hum", 0, 2);
  mixer.stop(stopped);
  Channel other = play_sound(bank, "hum", {.loop = true});
  ASSERT_EQ(other.index, stopped.index);
  EXPECT_FALSE(obj_update(stopped, 0, 2));
  obj_stop(stopped);
  EXPECT_TRUE(mixer.is_busy(other));
  EXPECT_DOUBLE_EQ(state(other).left, 1.0);
}
