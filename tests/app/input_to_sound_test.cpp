// A key pressed before a frame is heard in that very frame: by the time the story loop's frame is
// done, its sound is on the mixer's channel table, started at the frame's tick, or its words have
// been said. A player by ear hears nothing else of the press, so a frame's delay is a lag.
#include "app_fixture.hpp"

#include "libbrannock/clock.hpp"
#include "libbrannock/player_settings.hpp"

namespace key = brannock::key;

namespace {

// Looks at the first frame of play, then leaves the game.
class FirstFrame : public mirk::FrameObserver {
 public:
  FirstFrame(brannock::ScriptedInput& script, brannock::RecordingSpeech& speech, const brannock::SoundBank& sounds,
             const char* clip)
      : script_(script), speech_(speech), sounds_(sounds), clip_(clip) {}

  void frame_started() override {
    tick_ = brannock::get_ticks();
    saidBefore_ = speech_.messages.size();
  }
  void frame_finished() override {
    if (looked) return;
    looked = true;
    said = speech_.messages.size() > saidBefore_;
    if (clip_) clipStarted = clip_started_this_frame();
    script_.press(key::Escape);
  }

  bool looked = false;
  bool said = false;
  bool clipStarted = false;

 private:
  bool clip_started_this_frame() const {
    const brannock::ClipPtr* clip = sounds_.find(clip_);
    if (!clip) return false;
    for (const brannock::ChannelState& channel : brannock::Mixer::get_instance().table()) {
      if (channel.active && channel.clip == *clip && channel.startTick == tick_) return true;
    }
    return false;
  }

  brannock::ScriptedInput& script_;
  brannock::RecordingSpeech& speech_;
  const brannock::SoundBank& sounds_;
  const char* clip_;
  uint32_t tick_ = 0;
  size_t saidBefore_ = 0;
};

}  // namespace

class InputToSoundTest : public AppTest {};

TEST_F(InputToSoundTest, AKeyPressedBeforeAFrameSoundsInThatFrame) {
  struct Case {
    const char* what;
    brannock::Key k;
    const char* clip;  // else the key speaks
  };
  const Case cases[] = {
      {"attack", key::LCtrl, "player_shovel_attack"},
      {"jump", key::Up, "jump"},
      {"throw", key::F, "throw_jack_o_lantern"},
      {"weapon switch", key::Num1, nullptr},
      {"bone dust report", key::C, nullptr},
      {"weapon report", key::E, nullptr},
      {"health report", key::H, nullptr},
      {"level report", key::I, nullptr},
      {"lives", key::L, nullptr},
      {"jack o'lanterns", key::J, nullptr},
  };
  write_level("pack", 1, level(1, 200));
  app->sounds.set("throw_jack_o_lantern", test_clip(0.05));
  uint32_t tick = 10000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fw->reset();
    script().set_idle_poll_limit(300);
    // A second on from the last case: the keys' own spacing (status reports, throws) has passed.
    tick += 1000;
    clock().set(tick);
    start_story("pack");
    app->play.player->add_jack_o_lantern();
    FirstFrame observer(script(), spoken(), app->play.get_sounds(), c.clip);
    app->play.frameObserver = &observer;
    script().key_down(c.k);
    until_script_ends([&] { app->story.play(1); });
    app->play.frameObserver = nullptr;
    ASSERT_TRUE(observer.looked);
    if (c.clip) {
      EXPECT_TRUE(observer.clipStarted) << c.clip << " not on the mixer's table in the frame of the press";
    } else {
      EXPECT_TRUE(observer.said) << "nothing said in the frame of the press";
    }
  }
}

// A lower latency is a shorter wait from a key to its sound in the loop as well: a key pressed
// between two frames starts the next one at once, and its sound with it; at normal latency it
// waits for the frame that was due.
TEST_F(InputToSoundTest, AtALowerLatencyAKeyPressedBetweenFramesIsHeardAtOnce) {
  // Notes when the jump is first on the mixer's table, then leaves the game.
  class JumpHeard : public mirk::FrameObserver {
   public:
    JumpHeard(brannock::ScriptedInput& script, const brannock::ClipPtr& jump) : script_(script), jump_(jump) {}
    void frame_started() override {}
    void frame_finished() override {
      if (heardAt) return;
      for (const brannock::ChannelState& channel : brannock::Mixer::get_instance().table()) {
        if (channel.active && channel.clip == jump_) heardAt = channel.startTick;
      }
      if (heardAt) script_.press(key::Escape);
    }
    std::optional<uint32_t> heardAt;

   private:
    brannock::ScriptedInput& script_;
    const brannock::ClipPtr& jump_;
  };
  write_level("pack", 1, level(1, 200));
  for (const char* latency : {"normal", "lowest"}) {
    SCOPED_TRACE(latency);
    fw->reset();
    script().set_idle_poll_limit(300);
    brannock::ConfigService::get_instance().localConfig.set("sound", "latency", latency);
    brannock::player_settings().restore();
    clock().set(20000);
    start_story("pack");
    const uint32_t pressed = brannock::get_ticks() + 25;  // between the second frame and the third
    brannock::Event up;
    up.type = brannock::EventType::KeyDown;
    up.key = key::Up;
    script().at(pressed, up);
    JumpHeard observer(script(), *app->play.get_sounds().find("jump"));
    app->play.frameObserver = &observer;
    until_script_ends([&] { app->story.play(1); });
    app->play.frameObserver = nullptr;
    ASSERT_TRUE(observer.heardAt);
    if (std::string(latency) == "normal") {
      EXPECT_EQ(*observer.heardAt, pressed + 9) << "the frame due a sixtieth after the second";
    } else {
      EXPECT_EQ(*observer.heardAt, pressed);
    }
  }
  brannock::ConfigService::get_instance().localConfig.remove_section("sound");
  brannock::player_settings().restore();
}
