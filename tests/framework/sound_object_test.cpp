/*
 * Covers the Sound object, the free calls that take one as their bank, and the Game facade that
 * ties sound, speech and scoreboard together. Each test runs inside a temporary folder with its
 * own few clips, since a Sound fills its bank from "sounds/" as it is constructed. Outcomes are
 * read from the mixer's channels, from captured standard output and from the recorded speech.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "libbrannock/config_service.hpp"
#include "libbrannock/menu.hpp"
#include "libbrannock/sound_object.hpp"
#include "libbrannock/textview.hpp"
#include "libbrannock/volume.hpp"
#include "support/headless_test.hpp"
#include "support/test_files.hpp"

using namespace brannock;
namespace fs = std::filesystem;

namespace {
// The default of 4410 frames at 44100 Hz makes a clip of a tenth of a second.
void write_wav(const fs::path& path, uint32_t frames = 4410) { testfiles::write_wav(path, frames, 44100); }
}  // namespace

// Each test works in a folder of its own with a small "sounds/" tree.
class SoundObjectTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    dir_ = testfiles::fresh_dir("mirk-sound-object");
    write_wav(dir_ / "sounds" / "bell.wav");
    write_wav(dir_ / "sounds" / "skull1.wav");
    write_wav(dir_ / "sounds" / "skull2.wav");
    write_wav(dir_ / "sounds" / "pack" / "howl.wav");
    // Entered last, once the clips exist, and before a test constructs its Sound.
    inDir_.emplace(dir_);
  }
  void TearDown() override {
    // The working folder is given up before its tree is deleted, the reverse of the order in
    // SetUp.
    inDir_.reset();
    fs::remove_all(dir_);
  }
  fs::path dir_;
  std::optional<testfiles::WorkingFolder> inDir_;
};

TEST_F(SoundObjectTest, LoadsItsOwnBankAndNamesTheClipThatFails) {
  std::ofstream(dir_ / "sounds" / "broken.wav") << "RIFF nonsense";
  // Loading happens in the constructor, so the capture has to begin before the object is made.
  testing::internal::CaptureStdout();
  Sound sound;
  std::string out = testing::internal::GetCapturedStdout();
  // The four good clips are loaded although the fifth fails. A key is the path below "sounds"
  // without its extension, as in "pack/howl".
  EXPECT_EQ(sound.sounds.keys().size(), 4u);
  EXPECT_TRUE(sound.sounds.contains("pack/howl"));
  EXPECT_EQ(out.rfind("Error loading sounds: ", 0), 0u) << out;
  EXPECT_NE(out.find("broken.wav"), std::string::npos) << out;
  EXPECT_TRUE(spoken().messages.empty()) << "the object form speaks nothing";
}

TEST_F(SoundObjectTest, MissingKeyStopsNothingEvenAsACutScene) {
  Sound sound;
  Mixer& mixer = Mixer::get_instance();
  // This channel is the witness: whether it is still busy shows if a call stopped other sounds.
  Channel hum = mixer.play(test_clip(), true);
  // A key that is not in the bank makes the member call return before it acts on interrupt or
  // cutScene.
  EXPECT_FALSE(sound.play_sound("nothing", {.interrupt = true, .cutScene = true}));
  EXPECT_TRUE(mixer.is_busy(hum));
  EXPECT_FALSE(sound.play_sound("zz", {.pattern = true, .interrupt = true}));
  EXPECT_TRUE(mixer.is_busy(hum));
  // The free call with the object as its bank is the map form: its cut scene stops everything.
  cut_scene(sound, "nothing");
  EXPECT_FALSE(mixer.is_busy(hum));

  Channel skull = sound.play_sound("skull", {.pattern = true});
  ASSERT_TRUE(skull);
  // The pattern fits both skull clips and either may be chosen, so the test accepts both.
  EXPECT_TRUE(mixer.state(skull.index).clip == *sound.sounds.find("skull1") ||
              mixer.state(skull.index).clip == *sound.sounds.find("skull2"));
  EXPECT_TRUE(play_sound(sound, "bell", {.playerPos = Pos(0), .objPos = Pos(3)}));
  EXPECT_FALSE(play_ambiance(sound, {"bell"}, 100)) << "ambience is only for map banks";
}

TEST_F(SoundObjectTest, VolumeAndPanKeepsSideFactorsWhereItIsSilentWithinRange) {
  Sound sound;
  struct Case {
    double objX;
    double master;
    VolumeAndPan expected;
  };
  // The listener stands at 0 and the expected values are volume, left, right. The side away from
  // the object loses a twelfth per step: at -6 the right side is 1 - 6/12 = 0.5, at 3 the left is
  // 1 - 3/12 = 0.75, and at 12 the left reaches 0.
  const Case cases[] = {
      {-6, 1.0, {0.354, 1.0, 0.5}},  // as the free form
      {12, 1.0, {0.0, 0.0, 1.0}},    // exactly at the edge: silent, sides kept
      {3, 0.0, {0.0, 0.75, 1.0}},    // master volume 0: silent, sides kept
      {12.5, 1.0, {0.0, 0.0, 0.0}},  // out of range
  };
  for (const auto& c : cases) {
    // The master volume belongs to a shared service, so each case sets its own; the last one
    // leaves it at 1.0.
    VolumeService::get_instance().masterVolume = c.master;
    VolumeAndPan got = sound.calculate_volume_and_pan(0, c.objX);
    EXPECT_NEAR(got.volume, c.expected.volume, 0.001) << c.objX;
    EXPECT_NEAR(got.left, c.expected.left, 0.001) << c.objX;
    EXPECT_NEAR(got.right, c.expected.right, 0.001) << c.objX;
  }
}

TEST_F(SoundObjectTest, FallingSoundUsesTheXOfPairsAndFollowsTheObject) {
  Sound sound;
  Mixer& mixer = Mixer::get_instance();
  Channel ch = play_random_falling(sound, "skull", 0, 0, 20, 10, 20);
  ASSERT_TRUE(ch);
  EXPECT_NEAR(mixer.state(ch.index).left, 0.5, 1e-9);  // half way down
  // Passing the channel back in updates the falling sound, and the returned channel is the one to
  // use from here on. Both x values are 0, so the left side is full at the end of the fall; the 5
  // and -7 would show up here if they counted.
  ch = sound.play_falling_sound("skull", Pos(0, 5), Pos(0, -7), 20, 0, 20, ch);
  EXPECT_NEAR(mixer.state(ch.index).left, 1.0, 1e-9) << "the heights of the pairs play no part";
  EXPECT_TRUE(sound.update_sound_position(ch, 0, 3));
  sound.stop_sound(ch);
  EXPECT_FALSE(mixer.is_busy(ch));
}

TEST_F(SoundObjectTest, MusicFailureIsNamed) {
  Sound sound;
  testing::internal::CaptureStdout();
  // A file that cannot be played is reported in one printed line that names it, and the call
  // returns normally.
  sound.play_bgm("sounds/none.ogg");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error playing background music: cannot play sounds/none.ogg\n");
}

TEST_F(SoundObjectTest, GameFacadeChainsAndMakesItsPartsOnce) {
  Game game("Mirkhallow");
  EXPECT_EQ(&game.speak("one").speak("two"), &game);
  clock().advance(300);  // past the repeat suppression
  EXPECT_EQ(&game.speak_previous(), &game);
  EXPECT_EQ(spoken().texts(), (std::vector<std::string>{"one", "two", "two"}));
  auto keys = game.setup_speech_history_keys();
  ASSERT_EQ(keys.size(), 3u);
  // The map holds callables by key; calling one does what the key press would, here speaking the
  // oldest message in the history.
  keys.at(key::F1)();
  EXPECT_EQ(spoken().last(), "First: one");

  // The parts are held by the Game and handed out by reference, so repeated calls must give the
  // same object.
  EXPECT_EQ(&game.sound(), &game.sound());
  EXPECT_TRUE(game.sound().sounds.contains("bell"));
  Scoreboard& board = game.scoreboard();
  EXPECT_EQ(&board, &game.scoreboard());
  EXPECT_EQ(board.configService, &ConfigService::get_instance());
  EXPECT_EQ(board.get_score(), 0);
}

TEST_F(SoundObjectTest, FacadeViewerHasItsOwnUsageMessageAndKeepsEarlierKeys) {
  // Queued first, because the warm-up viewer on the next line needs a key to close it.
  script().key_down(key::Return);
  brannock::display_text({"warm-up"});  // the framework's viewer gives its usage message
  Game game("Mirkhallow");
  clock().advance(300);  // the usage message again is not a repeat to suppress
  spoken().clear();
  Event timed;
  timed.type = EventType::KeyDown;
  timed.key = key::Escape;
  // The event is stamped 0 while the clock already stands at 300 or later. It is the only key left
  // to close the viewer, so the call returns only if the viewer does not discard earlier presses.
  script().at(0, timed);  // pressed before the viewer opened
  game.display_text({"line"});
  ASSERT_FALSE(spoken().messages.empty());
  EXPECT_EQ(spoken().texts().front().rfind("Press space to read the whole text.", 0), 0u);

  script().press(key::Return);
  spoken().clear();
  game.display_text({"line"});
  ASSERT_FALSE(spoken().messages.empty());
  EXPECT_EQ(spoken().texts().front(), "line") << "the facade's usage message is given once";
}

TEST_F(SoundObjectTest, InitializePlaysTheIntroAndExitEndsTheProgram) {
  // 441 frames at 44100 Hz last 10 ms, which is where the 10 ticks checked below come from.
  write_wav(dir_ / "sounds" / "game-intro.wav", 441);
  Game game("Mirkhallow");
  game.sound();  // made before start-up: initialize loads the bank again
  game.initialize();
  EXPECT_TRUE(game.sound().sounds.contains("game-intro"));
  EXPECT_GE(clock().ticks(), 10u) << "the intro was played through";

  // The temporary folder holds no music, so the track is taken from the run folder by its full
  // path.
  game.play_bgm((fs::path(MIRK_RUN_DIR) / "sounds" / "music_menu.ogg").string());
  EXPECT_TRUE(Mixer::get_instance().music_playing());
  // exit() throws instead of ending the process, which lets the test go on and see that the mixer
  // was closed on the way out.
  EXPECT_THROW(game.exit(), GameExit);
  EXPECT_FALSE(Mixer::get_instance().is_open());
}
