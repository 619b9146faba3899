#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "libbrannock/clip_decoder.hpp"
#include "libbrannock/positional.hpp"
#include "libbrannock/sound.hpp"
#include "libbrannock/volume.hpp"
#include "support/headless_test.hpp"
#include "support/test_files.hpp"

using namespace brannock;
namespace fs = std::filesystem;

using testfiles::fresh_dir;
using testfiles::write_wav;

TEST(SoundKeys, FollowThePathRules) {
  EXPECT_EQ(sound_key_for("footstep.ogg"), "footstep");
  EXPECT_EQ(sound_key_for("Thunder.OGG"), "Thunder");
  EXPECT_EQ(sound_key_for("a.b.ogg"), "a.b");
  EXPECT_EQ(sound_key_for("ambience/Escaping the Grave.ogg"), "ambience/Escaping the Grave");
  EXPECT_EQ(sound_key_for("pack\\sub\\x.wav"), "pack/sub/x");
  EXPECT_EQ(sound_key_for("music.mp3"), "");
  EXPECT_EQ(sound_key_for("notes.txt"), "");
}

class SoundTest : public HeadlessTest {};

TEST_F(SoundTest, BankLoadsEveryClipAndSkipsTheDamagedOne) {
  fs::path dir = fresh_dir("mirk-bank");
  write_wav(dir / "footstep.wav");
  write_wav(dir / "Thunder.WAV");
  write_wav(dir / "pack" / "deep" / "bell.wav");
  write_wav(dir / "twin.WAV", 22050);  // one key, two files: the later in path order, twin.wav, wins
  write_wav(dir / "twin.wav", 4410);
  std::ofstream(dir / "song.mp3") << "not loaded";
  std::ofstream(dir / "readme.txt") << "not loaded";
  std::ofstream(dir / "empty.ogg");                       // empty: fails alone
  std::ofstream(dir / "broken.wav") << "RIFF garbage";    // damaged: fails alone
  fs::create_directories(dir / "folder.ogg");              // a folder named like a clip
  write_wav(dir / "folder.ogg" / "inner.wav");
  fs::path locked = dir / "locked.wav";
  write_wav(locked);
  fs::permissions(locked, fs::perms::none);

  BankLoadReport report;
  SoundBank bank = load_sound_bank(dir.string(), &report);
  EXPECT_TRUE(bank.contains("footstep"));
  EXPECT_TRUE(bank.contains("Thunder"));
  EXPECT_TRUE(bank.contains("pack/deep/bell"));
  ASSERT_TRUE(bank.contains("twin"));
  EXPECT_NEAR((*bank.find("twin"))->length_ms(), 200u, 1u);
  EXPECT_TRUE(bank.contains("folder.ogg/inner"));
  EXPECT_FALSE(bank.contains("song"));
  EXPECT_FALSE(bank.contains("readme"));
  EXPECT_FALSE(bank.contains("empty"));
  EXPECT_FALSE(bank.contains("broken"));
  EXPECT_FALSE(bank.contains("folder"));
  bool runningAsRoot = ::geteuid() == 0;  // root reads the locked file anyway
  EXPECT_EQ(report.errors.size(), runningAsRoot ? 2u : 3u);
  EXPECT_NEAR((*bank.find("footstep"))->length_ms(), 100u, 1u);
  fs::permissions(locked, fs::perms::owner_all);
  fs::remove_all(dir);
}

// Start-up decodes on several threads, biggest files first; the keys still come in path order.
TEST_F(SoundTest, BankKeepsPathOrderWhateverTheFileSizes) {
  fs::path dir = fresh_dir("mirk-bank-order");
  write_wav(dir / "a.wav", 300);
  write_wav(dir / "b.wav", 40000);
  write_wav(dir / "c" / "d.wav", 100);
  write_wav(dir / "c.wav", 20000);
  write_wav(dir / "e.wav", 30000);
  EXPECT_EQ(load_sound_bank(dir.string()).keys(), (std::vector<std::string>{"a", "b", "c/d", "c", "e"}));
  fs::remove_all(dir);
}

// Start-up decodes many files with one decoder per thread and cuts every clip from one store.
// A long file comes first, so that a shorter one after it would show any leftovers; the store's
// blocks are tiny here, so clips fill several of them and the longest get blocks of their own;
// and the clips must stay whole once the decoder and the store are gone.
TEST_F(SoundTest, ClipsDecodedTogetherMatchClipsDecodedAlone) {
  fs::path dir = fresh_dir("mirk-decode");
  write_wav(dir / "long.wav", 44100);  // mono at 22050 Hz: converted on loading
  write_wav(dir / "short.wav", 300);
  const fs::path generated = fs::path(MIRK_RUN_DIR) / "sounds";
  const std::vector<fs::path> files{dir / "long.wav", dir / "short.wav", generated / "ambience" / "Crypt Winds.ogg",
                                    generated / "game-intro.ogg", generated / "jump.ogg", generated / "edge.ogg"};
  std::vector<ClipPtr> together;
  {
    ClipDecoder decoder(std::make_shared<PcmStore>(256 * 1024));
    for (const fs::path& file : files) together.push_back(decoder.load(file.string()));
  }
  for (size_t i = 0; i < files.size(); ++i) {
    const ClipPtr alone = Clip::load_file(files[i].string());
    EXPECT_GT(alone->pcm_bytes(), 0u) << files[i];
    EXPECT_TRUE(std::ranges::equal(together[i]->pcm(), alone->pcm())) << files[i];
  }
  fs::remove_all(dir);
}

// A pack author may link clips in from elsewhere: each is filed under the link's own name, and a
// link that leads nowhere, or back up the folders it is in, is said once and passed over.
TEST_F(SoundTest, LinkedClipsAreFiledUnderTheirOwnNames) {
  const fs::path dir = fresh_dir("mirk-bank-links");
  const fs::path sounds = dir / "sounds";
  write_wav(sounds / "footstep.wav");
  write_wav(dir / "elsewhere" / "take 3");  // no clip's name of its own
  write_wav(dir / "shared" / "bell.wav");
  const std::pair<const char*, fs::path> links[] = {
      {"step.wav", "footstep.wav"},                 // another clip's name: "step" too
      {"growl.wav", dir / "elsewhere" / "take 3"},  // a file of no clip's name: "growl"
      {"gone.wav", "missing.wav"},                  // nothing there: said and passed over
      {"common", dir / "shared"},                   // a folder: "common/bell"
      {"common/again", sounds},                     // back up the walk: said, walked once
  };
  for (const auto& [name, target] : links) fs::create_symlink(target, sounds / name);

  BankLoadReport report;
  const SoundBank bank = load_sound_bank(sounds.string(), &report);
  EXPECT_EQ(bank.keys(), (std::vector<std::string>{"common/bell", "footstep", "growl", "step"}));
  std::sort(report.errors.begin(), report.errors.end());
  EXPECT_EQ(report.errors, (std::vector<std::string>{
                               (sounds / "common" / "again").string() + ": a link back into a folder it is in; it is not walked again",
                               (sounds / "gone.wav").string() + ": a link to missing.wav, which is not there"}));
  fs::remove_all(dir);
}

TEST_F(SoundTest, MissingFolderGivesAnEmptyBankQuietly) {
  BankLoadReport report;
  EXPECT_TRUE(load_sound_bank("/nonexistent/sounds", &report).empty());
  EXPECT_TRUE(report.errors.empty());
}

TEST_F(SoundTest, PositionalPlayIsSilentOutOfRangeAndPannedInside) {
  SoundBank bank;
  bank.set("hum", test_clip());
  EXPECT_FALSE(play_sound(bank, "hum", {.playerPos = Pos(0), .objPos = Pos(12)}));
  Channel ch = play_sound(bank, "hum", {.playerPos = Pos(0), .objPos = Pos(3)});
  ASSERT_TRUE(ch);
  const ChannelState& st = Mixer::get_instance().state(ch.index);
  EXPECT_NEAR(st.left, 0.487, 0.001);
  EXPECT_NEAR(st.right, 0.650, 0.001);
  EXPECT_DOUBLE_EQ(st.v, 1.0);
}

TEST_F(SoundTest, PatternWithoutMatchStopsNothing) {
  SoundBank bank;
  bank.set("falling_skull1", test_clip());
  bank.set("falling_skull2", test_clip());
  bank.set("other", test_clip());
  Channel playing = play_sound(bank, "other", {.loop = true});
  EXPECT_FALSE(play_sound(bank, "nothing_here", {.pattern = true, .interrupt = true}));
  EXPECT_TRUE(Mixer::get_instance().is_busy(playing));
  for (int i = 0; i < 20; ++i) {
    Channel ch = play_random(bank, "falling_skull");
    ASSERT_TRUE(ch);
    EXPECT_NE(Mixer::get_instance().state(ch.index).clip, *bank.find("other"));
    Mixer::get_instance().stop(ch);
  }
}

TEST_F(SoundTest, EffectsVolumeScalesPlays) {
  SoundBank bank;
  bank.set("x", test_clip());
  VolumeService::get_instance().sfxVolume = 0.5;
  Channel ch = play_sound(bank, "x", {.volume = 0.5});
  EXPECT_DOUBLE_EQ(Mixer::get_instance().state(ch.index).v, 0.25);
  Channel direct = play_sound(test_clip(), {.volume = 1.0, .playerPos = Pos(0), .objPos = Pos(50)});
  ASSERT_TRUE(direct);  // a clip ignores positions
  EXPECT_DOUBLE_EQ(Mixer::get_instance().state(direct.index).v, 0.5);
}

TEST_F(SoundTest, CutSceneOfMissingKeyStillStopsAndDrops) {
  SoundBank bank;
  bank.set("x", test_clip());
  Channel ch = play_sound(bank, "x", {.loop = true});
  Event pressed;
  pressed.type = EventType::KeyDown;
  pressed.key = key::A;
  script().at(clock().ticks(), pressed);  // already queued when the cut scene starts
  cut_scene(bank, "not-there");
  EXPECT_FALSE(Mixer::get_instance().is_busy(ch));
  EXPECT_TRUE(script().exhausted()) << "the queued key press was dropped";
}

namespace {
// The player's script, with a look at channel 0 each time a cut scene asks for keys: the level
// each side of the scene is heard at (v times that side's gain).
class CutSceneListener : public ScriptedInput {
 public:
  bool poll(Event& out) override {
    const ChannelState& st = Mixer::get_instance().state(0);
    if (st.active) heard.push_back({st.v * st.left, st.v * st.right});
    return ScriptedInput::poll(out);
  }
  std::vector<std::pair<double, double>> heard;
};
}  // namespace

TEST_F(SoundTest, CutScenesFollowTheEffectsAndMasterVolumes) {
  SoundBank bank;
  bank.set("scene", test_clip(0.1));
  struct Case {
    double effects, master, heard;
  };
  for (const Case& c : {Case{1.0, 1.0, 1.0}, Case{0.5, 1.0, 0.5}, Case{0.0, 1.0, 0.0}, Case{1.0, 0.0, 0.0},
                        Case{0.5, 0.5, 0.25}}) {
    VolumeService::get_instance().sfxVolume = c.effects;
    VolumeService::get_instance().masterVolume = c.master;
    auto listener = std::make_unique<CutSceneListener>();
    CutSceneListener& ears = *listener;
    Input::get_instance().set_backend(std::move(listener));
    cut_scene(bank, "scene");
    ASSERT_FALSE(ears.heard.empty()) << c.effects << " " << c.master;
    for (auto [left, right] : ears.heard) {
      EXPECT_DOUBLE_EQ(left, c.heard) << c.effects << " " << c.master;
      EXPECT_DOUBLE_EQ(right, c.heard) << c.effects << " " << c.master;
    }
  }
}

TEST_F(SoundTest, CutSceneEndsOnlyOnItsSkipKeys) {
  SoundBank bank;
  bank.set("scene", test_clip(5.0));
  script().press(key::A, mod::None, 100).press(key::Space, mod::None, 100);
  cut_scene(bank, "scene");
  EXPECT_LT(clock().ticks(), 1000u);  // ended by Space, long before the clip
  EXPECT_FALSE(Mixer::get_instance().any_busy());

  script().press(key::B, mod::None, 100);
  cut_scene(bank, "scene");
  EXPECT_GE(clock().ticks(), 5000u);  // played to its end
}

TEST_F(SoundTest, StartupKeepsEveryGoodClipWhenOneIsDamaged) {
  fs::path dir = fresh_dir("mirk-startup-bank");
  write_wav(dir / "sounds" / "game-intro.wav", 22050);  // one second
  write_wav(dir / "sounds" / "menu-move.wav");
  std::ofstream(dir / "sounds" / "bad.ogg") << "not vorbis";
  testing::internal::CaptureStdout();
  SoundBank bank = [&] {
    testfiles::WorkingFolder inDir(dir);
    return initialize_gui("Mirkhallow");
  }();
  std::string out = testing::internal::GetCapturedStdout();

  EXPECT_TRUE(bank.contains("game-intro"));
  EXPECT_TRUE(bank.contains("menu-move"));
  EXPECT_FALSE(bank.contains("bad"));
  EXPECT_EQ(out.rfind("Error loading sounds: ", 0), 0u) << out;
  EXPECT_NE(out.find("bad.ogg"), std::string::npos) << out;
  ASSERT_EQ(spoken().messages.size(), 1u);
  EXPECT_EQ(spoken().messages[0].text, "Error loading sounds.");
  EXPECT_FALSE(spoken().messages[0].interrupt);
  EXPECT_GE(clock().ticks(), 1000u);  // the intro played to its end as a cut scene
  fs::remove_all(dir);
}
