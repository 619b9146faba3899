// The find-your-way keys (R, Shift+R, G, P, T) in a story level, and practice.
#include "app/wayfinding.hpp"

#include "app_fixture.hpp"
#include "libbrannock/player_settings.hpp"
#include "support/player_state.hpp"

namespace key = brannock::key;
using nlohmann::json;

// Each test starts in a running story level with input going through the real handler, and checks
// what was spoken or when the tone last sounded. Time moves only when a test or frame() advances
// the clock, and nothing here steps the monsters, so distances such as "4 to the right" hold over
// many presses.
class WayfindingTest : public AppTest {
 protected:
  // The player at 20 of 100, facing right, among: an open grave 2 ahead, an elf 4 ahead, bone
  // dust 6 behind, an elf 9 behind, and a witch out of hearing.
  void SetUp() override {
    AppTest::SetUp();
    app->sounds.set("tracking_tone", test_clip(0.05));
    json objects = json::array({
        {{"type", "grave"}, {"x", 22}, {"y", 0}},
        {{"enemy_type", "elf"}, {"x_range", {24, 40}}, {"y", 0}},
        {{"sound", "bone_dust"}, {"x", 14}, {"y", 0}, {"collectible", true}},
        {{"enemy_type", "elf"}, {"x_range", {5, 11}}, {"y", 0}},
        {{"enemy_type", "witch"}, {"x", 60}, {"y", 0}},
    });
    write_level("pack", 1, level(1, 100, {{"objects", objects}, {"player_start", {{"x", 20}, {"y", 0}}}}));
    start_story("pack");
    clock().set(10000);
    // The elf ahead walks toward the player, the one behind away.
    monster(0).movingRight = false;
    // Its range is 5 to 11, so the top end puts it 9 behind the player at 20. Moving left takes it
    // away from the player, while the same direction brings the elf at 24 closer; hence "leaving"
    // for one and "coming" for the other.
    monster(1).xPos = 11;
    monster(1).movingRight = false;
  }

  // Indexes count enemies alone, in the order of the object list: 0 is the elf ahead, 1 the elf
  // behind, 2 the witch. The grave and the bone dust are not among them. A reference belongs to
  // the current level, so fetch it again after start_story.
  mirk::Enemy& monster(size_t i) { return *app->play.currentLevel->enemies()[i]; }
  mirk::Player& p() { return *app->play.player; }

  void frame() {
    app->play.handle_input();
    clock().advance(16);
  }
  // One press of `k` as the frames see it; what it said.
  std::string press(brannock::Key k, bool shift = false) {
    // Cleared first, so that last() cannot return a line from an earlier press.
    spoken().clear();
    // Shift goes down before the key and comes up after it, so the frame that sees the key sees
    // Shift held as well.
    if (shift) script().key_down(key::LShift);
    script().key_down(k);
    take_events();
    frame();
    script().key_up(k);
    if (shift) script().key_up(key::LShift);
    take_events();
    // This second frame sees the key up, so the next call counts as a new press and not as one
    // long hold. A press therefore takes 32 ms of clock time.
    frame();
    return spoken().last();
  }
  // Drains the queue and drops the events, leaving handle_input to work from which keys are held.
  void take_events() {
    brannock::Event e;
    while (brannock::poll_event(e)) {
    }
  }
};

TEST_F(WayfindingTest, RListsWhatIsWithinHearingNearestFirstAndShiftRGoesBack) {
  EXPECT_EQ(press(key::R), "open grave, 2 to the right");
  EXPECT_EQ(press(key::R), "elf, 4 to the right, coming");
  EXPECT_EQ(press(key::R), "bone dust, 6 behind you");
  EXPECT_EQ(press(key::R), "elf, 9 behind you, leaving");
  press(key::R);  // the list holds at its end
  // One step back from the last of four entries is the third. Had the fifth R wrapped round to the
  // grave, this would not be the bone dust.
  EXPECT_EQ(press(key::R, true), "bone dust, 6 behind you");

  // Turned round, the same things are on the other side; after 3 s the list starts again.
  mirk::PlayerTestAccess::set_facing_right(p(), false);
  clock().advance(mirk::scanListLifeMs);
  EXPECT_EQ(press(key::R), "open grave, 2 behind you");
  // Facing decides only "behind you" or a side; "coming" still depends on the elf's movement
  // toward the player.
  EXPECT_EQ(press(key::R), "elf, 4 behind you, coming");
  EXPECT_EQ(press(key::R), "bone dust, 6 to the left");
}

TEST_F(WayfindingTest, GChoosesWhatRListsAndRemembersIt) {
  struct Step {
    std::string category;
    std::string configValue;
    std::vector<std::string> listed;
  };
  // Five presses of G go once round, from the default "everything" back to it. The way ahead
  // leaves out what lies to the left, yet names the end 80 away although the witch, 40 away, is
  // out of hearing.
  const std::vector<Step> steps{
      {"monsters", "monsters", {"elf, 4 to the right, coming", "elf, 9 behind you, leaving"}},
      {"hazards", "hazards", {"open grave, 2 to the right"}},
      {"items", "items", {"bone dust, 6 behind you"}},
      {"the way ahead",
       "way_ahead",
       {"open grave, 2 to the right", "elf, 4 to the right, coming", "end of the level, 80 to the right"}},
      {"everything", "everything", {"open grave, 2 to the right"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.category);
    EXPECT_EQ(press(key::G), step.category);
    EXPECT_EQ(brannock::player_settings().value("gameplay", "scan_category"), step.configValue);
    for (const std::string& text : step.listed) EXPECT_EQ(press(key::R), text);
    // Lets the list expire, so the first R of the next step starts at the nearest entry.
    clock().advance(mirk::scanListLifeMs);
  }
}

TEST_F(WayfindingTest, RSaysWhenNothingIsNearAndWhenTheEndIsLocked) {
  // The end is 10 from the player and is listed; the elf at 2 is 18 away and is not, which leaves
  // the monsters category empty.
  write_level("locked", 1, level(1, 30, {{"locked", true}, {"player_start", {{"x", 20}, {"y", 0}}},
                                         {"objects", {{{"enemy_type", "elf"}, {"x", 2}, {"y", 0}}}}}));
  start_story("locked");
  EXPECT_EQ(press(key::R), "end of the level, 10 to the right, locked");
  EXPECT_EQ(press(key::G), "monsters");
  EXPECT_EQ(press(key::R), "Nothing within hearing");
}

TEST_F(WayfindingTest, PSaysWhereThePlayerStands) {
  write_level("locked", 1, level(1, 200, {{"locked", true},
                                          {"objects", {{{"enemy_type", "elf"}, {"x", 150}, {"y", 0}},
                                                       {{"enemy_type", "elf"}, {"x", 160}, {"y", 0}}}}}));
  write_level("waves", 1, level(999, 200));
  struct Case {
    std::string pack;
    double x;
    bool facingRight;
    std::string expected;
  };
  // At 75.4 the distance left is 24.6, spoken as 25. Only the locked level counts its monsters:
  // "pack" has three and says nothing of them. The wave is 3 in every case but is spoken only for
  // level number 999.
  const std::vector<Case> cases{
      {"pack", 20, true, "20 of 100, 20 percent of the way, facing right; the end is 80 to the right"},
      {"pack", 75.4, false, "75 of 100, 75 percent of the way, facing left; the end is 25 to the right"},
      {"locked", 50, true,
       "50 of 200, 25 percent of the way, facing right; the end is 150 to the right; 2 monsters left"},
      {"waves", 50, true, "Wave 3, 50 of 200, 25 percent of the way, facing right; the end of the wave is 150 to the right"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    start_story(c.pack);
    app->play.wave = 3;
    p().move_to(c.x);
    mirk::PlayerTestAccess::set_facing_right(p(), c.facingRight);
    EXPECT_EQ(press(key::P), c.expected);
  }
}

TEST(TrackingToneStep, RisesAndQuickensAsTheMonsterNears) {
  mirk::ToneStep farther = mirk::tracking_tone_step(mirk::wayfindingRange);
  EXPECT_EQ(farther.pitchStep, 0u);
  // Each distance is compared with the one before it, so both changes must be strict at every step
  // from the edge of hearing down to 0, where the top pitch step is reached.
  for (double distance : {9.0, 6.0, 3.0, 0.0}) {
    SCOPED_TRACE(distance);
    const mirk::ToneStep nearer = mirk::tracking_tone_step(distance);
    EXPECT_GT(nearer.pitchStep, farther.pitchStep);
    EXPECT_LT(nearer.repeatMs, farther.repeatMs);
    EXPECT_EQ(mirk::tracking_tone_step(-distance).pitchStep, nearer.pitchStep) << "either side alike";
    farther = nearer;
  }
  EXPECT_EQ(farther.pitchStep, mirk::toneSteps - 1);
}

TEST_F(WayfindingTest, TheTrackingToneSoundsOnlyWithAMonsterInHearingAndQuickensAsItNears) {
  auto tones_over_three_seconds = [&] {
    int tones = 0;
    // Runs 188 frames of 16 ms. A changed lastToneTime marks a tone, so at most one is counted per
    // frame.
    for (uint32_t t = 0; t < 3000; t += 16) {
      const uint32_t before = app->play.wayfinding.lastToneTime;
      frame();
      if (app->play.wayfinding.lastToneTime != before) ++tones;
    }
    return tones;
  };
  EXPECT_EQ(tones_over_three_seconds(), 0) << "off unless the player turns it on";
  EXPECT_EQ(press(key::T), "tracking tone: on");
  EXPECT_EQ(brannock::player_settings().value("gameplay", "tracking_tone"), "on");

  for (size_t i = 0; i < 2; ++i) monster(i).xPos = 20 + 10;
  // The other elf goes 70 away, so the first alone sets the pace: 10 away for the first count, 2
  // for the second.
  monster(1).xPos = 90;
  const int far = tones_over_three_seconds();
  monster(0).xPos = 22;
  const int near = tones_over_three_seconds();
  EXPECT_GT(far, 0);
  EXPECT_GT(near, far);
  monster(0).xPos = 60;
  EXPECT_EQ(tones_over_three_seconds(), 0) << "silent with no monster within hearing";

  EXPECT_EQ(press(key::T), "tracking tone: off");
  // Back within hearing, so the silence comes from the switch and not from distance.
  monster(0).xPos = 22;
  EXPECT_EQ(tones_over_three_seconds(), 0);
}

// Starts no story level: practice brings its own menu, level and player.
class PracticeTest : public AppTest {};

TEST_F(PracticeTest, ThePlayerLivesThroughAFallAndBitesAndNothingIsSaved) {
  // A grave at 3 and a zombie waiting at 6.
  json objects = json::array({{{"type", "grave"}, {"x", 3}, {"y", 0}},
                              {{"enemy_type", "zombie"}, {"x", 6}, {"y", 0}, {"damage", 4}}});
  write_level("pack", 1, level(1, 12, {{"objects", objects}}));
  app->play.currentGame = "pack";
  app->play.initialize_pack_sounds();
  // A table of zeros is the easiest to enter, so hearing nothing of a high score below is not just
  // the result of a poor one.
  fill_high_score_table(0);
  script().press(key::Down).press(key::Return)  // Level 1
      .key_down(key::D, brannock::mod::None, 100)  // into the grave
      .key_up(key::D, 1500)
      .pause(6000)                       // the zombie bites
      .press(key::Escape)                // back to the level menu
      .press(key::Escape, brannock::mod::None, 500);  // and out of it
  try {
    app->practice.choose_and_play();
  } catch (const brannock::ScriptExhausted&) {
    // Input running out is recorded as a failure without ending the test, so the checks below
    // still report what was said.
    ADD_FAILURE() << "still in the level when the script ran out";
  }

  EXPECT_TRUE(said("You fell in an open grave! Now, it's yours!"));
  int warnings = 0;
  for (const auto& m : spoken().messages) warnings += m.text == "That would have killed you";
  // A lower bound, because the number of bites depends on timing.
  EXPECT_GE(warnings, 2) << "the fall and a bite";
  EXPECT_EQ(spoken().messages.back().text, "Practice which level?") << "Escape in the level comes back to the menu";
  EXPECT_FALSE(app->has_saves());
  EXPECT_EQ(said_containing("high score"), "");
  EXPECT_EQ(app->play.player, nullptr) << "the practice player goes with the level";
}

// Walking off the end of a practised level says so and hands back to the level menu: no report,
// no next level, nothing saved.
TEST_F(PracticeTest, TheLevelsEndSaysItAndHandsBackToTheLevelMenu) {
  write_level("pack", 1, level(1, 4));
  // Gives the pack a level to go on to; without it, the check that no next level starts would
  // prove nothing.
  write_level("pack", 2, level(2, 4));
  app->play.currentGame = "pack";
  app->play.initialize_pack_sounds();
  script().press(key::Down).press(key::Return)  // Level 1
      .key_down(key::Right, brannock::mod::None, 100)
      .key_up(key::Right, 3000)
      .press(key::Escape, brannock::mod::None, 500);  // out of the level menu
  try {
    app->practice.choose_and_play();
  } catch (const brannock::ScriptExhausted&) {
    ADD_FAILURE() << "still in the level when the script ran out";
  }
  const std::vector<std::string> texts = spoken().texts();
  const auto complete = std::find_if(texts.begin(), texts.end(), [](const std::string& t) {
    return t.starts_with("Level 1, ") && t.ends_with(", complete!");
  });
  ASSERT_NE(complete, texts.end()) << said_containing("Level");
  // Counting starts at the completion message, which leaves out the prompt that opened the menu.
  EXPECT_EQ(std::count(complete, texts.end(), "Practice which level?"), 1) << "back at the menu once";
  EXPECT_EQ(said_containing("Level 2"), "") << "no next level";
  EXPECT_FALSE(app->has_saves());
  EXPECT_EQ(app->play.player, nullptr);
}
