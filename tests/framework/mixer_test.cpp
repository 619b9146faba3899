#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "libbrannock/mixer.hpp"
#include "libbrannock/positional.hpp"
#include "libbrannock/sound.hpp"
#include "libbrannock/testing.hpp"
#include "support/headless_test.hpp"
#include "support/test_files.hpp"

using namespace brannock;

class MixerTest : public HeadlessTest {
 protected:
  // Music read off the game thread: the frames' upkeep until it is ready, within a bound of real
  // time (a guard only); whether the device then plays it.
  static bool music_started() {
    Mixer& mixer = Mixer::get_instance();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (mixer.music_loading() && std::chrono::steady_clock::now() < giveUp) {
      mixer.upkeep();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return mixer.device_playing_music();
  }
};

TEST_F(MixerTest, ChannelRules) {
  Mixer& mixer = Mixer::get_instance();
  auto clip = test_clip(1.0);
  // A free channel is the lowest idle one, at full volume and heard alike on both sides,
  // whatever it was left at.
  mixer.set_channel_volume_pair(0, 0.2, 0.7);
  Channel a = mixer.play(clip, false);
  ASSERT_TRUE(a);
  EXPECT_EQ(a.index, 0);
  EXPECT_DOUBLE_EQ(mixer.state(0).v, 1.0);
  EXPECT_DOUBLE_EQ(mixer.state(0).left, 1.0);
  EXPECT_DOUBLE_EQ(mixer.state(0).right, 1.0);
  mixer.set_channel_volume(1, 0.3);
  Channel second = mixer.play(clip, false);
  EXPECT_EQ(second.index, 1);
  EXPECT_DOUBLE_EQ(mixer.state(1).v, 1.0);
  mixer.stop(second);
  // One value: gains (1, 1); a pair: v = 1 and the gains.
  mixer.set_volume_pair(a, 0.25, 0.5);
  EXPECT_DOUBLE_EQ(mixer.state(0).v, 1.0);
  EXPECT_DOUBLE_EQ(mixer.state(0).left, 0.25);
  EXPECT_DOUBLE_EQ(mixer.state(0).right, 0.5);
  EXPECT_EQ(mixer.get_volume(a), 1.0);
  mixer.set_volume(a, 0.6);
  EXPECT_DOUBLE_EQ(mixer.state(0).left, 1.0);
  EXPECT_EQ(mixer.get_volume(a), 0.6);
  // Playing on a given channel keeps its volume: v and the gains alike.
  mixer.set_channel_volume(5, 0.4);
  Channel b = mixer.play(clip, false, 5);
  EXPECT_EQ(b.index, 5);
  EXPECT_DOUBLE_EQ(mixer.state(5).v, 0.4);
  EXPECT_DOUBLE_EQ(mixer.state(5).left, 1.0);
  mixer.set_channel_volume_pair(6, 0.25, 0.75);
  Channel panned = mixer.play(clip, false, 6);
  EXPECT_EQ(panned.index, 6);
  EXPECT_DOUBLE_EQ(mixer.state(6).v, 1.0);
  EXPECT_DOUBLE_EQ(mixer.state(6).left, 0.25);
  EXPECT_DOUBLE_EQ(mixer.state(6).right, 0.75);
  // A clip still playing there is stopped first, and a stop puts the gains back to (1, 1).
  Channel replaced = mixer.play(clip, false, 6);
  EXPECT_FALSE(mixer.is_busy(panned));
  EXPECT_TRUE(mixer.is_busy(replaced));
  EXPECT_DOUBLE_EQ(mixer.state(6).left, 1.0);
  mixer.stop(replaced);
  // A clip ends by the game's clock; its gains return to (1, 1).
  mixer.set_volume_pair(b, 0.1, 0.2);
  clock().advance(999);
  EXPECT_TRUE(mixer.is_busy(b));
  clock().advance(1);
  EXPECT_FALSE(mixer.is_busy(b));
  EXPECT_DOUBLE_EQ(mixer.state(5).left, 1.0);
  EXPECT_DOUBLE_EQ(mixer.state(5).right, 1.0);
}

namespace {

// A steady tone, the same sample on both sides of every frame: what the device makes of it shows
// each side's level, wherever in the clip the device's own thread has got to.
constexpr int toneLevel = 10000;
ClipPtr steady_tone() { return Clip::from_samples(std::vector<int16_t>(44100 * 2, toneLevel)); }

// What the left and the right side hear now.
std::pair<int, int> heard() {
  const std::vector<int16_t> out = mixed_frames(64);
  return {out[0], out[1]};
}

bool anything_heard(size_t frames = 1024) {
  const std::vector<int16_t> out = mixed_frames(frames);
  return std::any_of(out.begin(), out.end(), [](int16_t sample) { return sample != 0; });
}

}  // namespace

// The device pans a sound as the table says: past the player (both sides at full level and away
// again), after its play ends, on the next play of its channel, and on a device found again.
TEST_F(MixerTest, TheDevicePansAsTheTableSays) {
  Mixer& mixer = Mixer::get_instance();
  const std::pair<int, int> full{toneLevel, toneLevel};
  Channel hum = mixer.play(steady_tone(), true);
  EXPECT_EQ(heard(), full);
  mixer.set_volume_pair(hum, 0.2, 0.8);
  EXPECT_EQ(heard(), std::pair(2000, 8000));
  mixer.set_volume_pair(hum, 1.0, 1.0);
  EXPECT_EQ(heard(), full);
  mixer.set_volume_pair(hum, 0.8, 0.2);
  EXPECT_EQ(heard(), std::pair(8000, 2000));
  mixer.set_volume(hum, 0.5);
  EXPECT_EQ(heard(), std::pair(5000, 5000));
  mixer.stop(hum);
  EXPECT_EQ(heard(), std::pair(0, 0));

  Channel next = mixer.play(steady_tone(), true);
  ASSERT_EQ(next.index, hum.index);
  EXPECT_EQ(heard(), full);
  mixer.set_volume_pair(next, 0.5, 0.0);
  EXPECT_EQ(heard(), std::pair(5019, 0));  // half of 255 rounds up to 128

  testing::internal::CaptureStdout();
  mixer.device_removed(mixer.device_id());
  EXPECT_FALSE(mixer.upkeep());
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(heard(), std::pair(5019, 0));
  mixer.stop(next);
}

namespace {
std::vector<uint8_t> pcm_of(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> bytes(samples.size() * sizeof(int16_t));
  std::memcpy(bytes.data(), samples.data(), bytes.size());
  return bytes;
}
}  // namespace

TEST(MixFrames, ScaleEachSideThenTheVolumeAndHoldTheSumInRange) {
  struct Case {
    VoiceLevels levels;
    std::vector<int16_t> out, in, mixed;
  } cases[] = {
      {{128, 255, 255}, {0, 0, 0, 0}, {1000, -1000, 30000, -30000}, {1000, -1000, 30000, -30000}},
      {{128, 0, 255}, {0, 0, 0, 0}, {1000, -1000, 30000, -30000}, {0, -1000, 0, -30000}},
      {{128, 128, 64}, {0, 0, 0, 0}, {1000, -1000, -32768, 32767}, {501, -250, -16448, 8223}},
      {{64, 255, 255}, {0, 0}, {1000, -1000}, {500, -500}},
      {{0, 255, 255}, {7, -7}, {1000, -1000}, {7, -7}},
      {{128, 255, 255}, {30000, -30000}, {10000, -10000}, {32767, -32768}},  // held at the limits
      {{96, 255, 128}, {100, 100}, {1000, 1000}, {850, 475}},
  };
  for (auto& c : cases) {
    std::vector<int16_t> out = c.out;
    mix_frames(out.data(), pcm_of(c.in).data(), c.in.size() / 2, c.levels);
    EXPECT_EQ(out, c.mixed) << c.levels.volume << " " << c.levels.left << "/" << c.levels.right;
  }
}

// A loop goes round its clip; a one-shot stops at its end and leaves the rest of the mix alone.
TEST(MixVoice, LoopsGoRoundAndOneShotsStopAtTheirEnd) {
  const std::vector<uint8_t> pcm = pcm_of({1, 1, 2, 2, 3, 3});
  Voice loop{pcm.data(), 3, 0, true, true, false};
  std::vector<int16_t> out(14, 0);
  mix_voice(loop, out.data(), 7, VoiceLevels{});
  EXPECT_EQ(out, (std::vector<int16_t>{1, 1, 2, 2, 3, 3, 1, 1, 2, 2, 3, 3, 1, 1}));
  EXPECT_TRUE(loop.playing);
  EXPECT_EQ(loop.at, 1u);

  Voice once{pcm.data(), 3, 1, false, true, false};
  out.assign(10, 9);
  mix_voice(once, out.data(), 5, VoiceLevels{});
  EXPECT_EQ(out, (std::vector<int16_t>{11, 11, 12, 12, 9, 9, 9, 9, 9, 9}));
  EXPECT_FALSE(once.playing);

  Voice paused{pcm.data(), 3, 0, true, true, true};
  Voice empty{pcm.data(), 0, 0, true, true, false};
  out.assign(4, 0);
  mix_voice(paused, out.data(), 2, VoiceLevels{});
  mix_voice(empty, out.data(), 2, VoiceLevels{});
  EXPECT_EQ(out, (std::vector<int16_t>(4, 0)));
  EXPECT_FALSE(empty.playing);
}

// Music fades in stretches, each at the share of the fade that is left, and stops at its end.
TEST(MixVoice, MusicFadesStretchByStretchAndThenStops) {
  const std::vector<uint8_t> pcm = pcm_of(std::vector<int16_t>(2 * 10, 1000));
  Voice music{pcm.data(), 10, 0, true, true, false};
  MusicFade fade{2 * fadeStepFrames, 2 * fadeStepFrames};
  const size_t frames = 3 * fadeStepFrames;
  std::vector<int16_t> out(frames * 2, 0);
  mix_fading_voice(music, fade, out.data(), frames, 64);
  EXPECT_EQ(out[0], 500);  // half the volume, all of the fade left
  EXPECT_EQ(out[2 * fadeStepFrames - 1], 500);
  EXPECT_EQ(out[2 * fadeStepFrames], 250);
  EXPECT_EQ(out[4 * fadeStepFrames - 1], 250);
  EXPECT_EQ(out[4 * fadeStepFrames], 0);  // over: the rest is left as it was
  EXPECT_FALSE(music.playing);

  Voice steady{pcm.data(), 10, 0, true, true, false};
  MusicFade none;
  std::fill(out.begin(), out.end(), 0);
  mix_fading_voice(steady, none, out.data(), frames, 128);
  EXPECT_EQ(out.back(), 1000);
  EXPECT_TRUE(steady.playing);
}

// The mixer looks for ended clips once a tick; a play in between may end one within that tick.
TEST_F(MixerTest, ClipOfNoLengthEndsWithinTheTickItStarted) {
  Mixer& mixer = Mixer::get_instance();
  Channel longer = mixer.play(test_clip(1.0), false);
  EXPECT_TRUE(mixer.is_busy(longer));  // the mixer has looked in this tick
  Channel blip = mixer.play(Clip::from_samples({1, 2, 3, 4}), false);  // under a millisecond
  ASSERT_TRUE(blip);
  EXPECT_FALSE(mixer.is_busy(blip));
  EXPECT_TRUE(mixer.is_busy(longer));
}

// An observer that counts what plays must not read the clock (a recorded session would hold the
// reading and its replay would not): a one-shot whose time is up counts until the game looks.
TEST_F(MixerTest, ChannelsHeldAreCountedWithoutLookingAtTheClock) {
  Mixer& mixer = Mixer::get_instance();
  EXPECT_EQ(mixer.channels_held(), 0);
  mixer.play(test_clip(0.5), false);
  mixer.play(test_clip(0.5), true);
  Channel stopped = mixer.play(test_clip(0.5), false);
  mixer.stop(stopped);
  EXPECT_EQ(mixer.channels_held(), 2);
  clock().advance(600);
  EXPECT_EQ(mixer.channels_held(), 2);
  EXPECT_TRUE(mixer.any_busy());  // the game looks: the one-shot has ended
  EXPECT_EQ(mixer.channels_held(), 1);
}

TEST_F(MixerTest, AllChannelsBusyGivesNull) {
  Mixer& mixer = Mixer::get_instance();
  auto clip = test_clip(1.0);
  for (int i = 0; i < 32; ++i) ASSERT_TRUE(mixer.play(clip, true)) << i;
  EXPECT_FALSE(mixer.play(clip, false));
  EXPECT_FALSE(get_available_channel().has_value());
}

// With every channel held, a bite takes the channel of the farthest loop; the loop waits, still
// its owner's to move or stop, and comes back (on whichever channel frees first) at the levels
// it was given meanwhile. An ordinary sound is dropped as before.
TEST_F(MixerTest, AnImportantSoundTakesTheFarthestLoopsChannelUntilOneFrees) {
  Mixer& mixer = Mixer::get_instance();
  const Pos player(0.0);
  std::vector<Channel> loops;
  for (int i = 0; i < Mixer::channelCount - 1; ++i) {
    loops.push_back(obj_play(test_clip(1.0), player, Pos(i == 7 ? 11.0 : 2.0)));
    ASSERT_TRUE(loops.back()) << i;
  }
  const Channel shortOne = mixer.play(test_clip(0.2), false);
  ASSERT_TRUE(shortOne);
  const Channel farthest = loops[7];
  EXPECT_FALSE(mixer.play(test_clip(0.5), false)) << "an ordinary sound finds no channel";

  const Channel bite = mixer.play(test_clip(0.5), false, -1, SoundPriority::important);
  ASSERT_TRUE(bite);
  EXPECT_EQ(bite.index, farthest.index);
  EXPECT_EQ(mixer.loops_waiting(), 1);

  // The owner moves its loop while it waits: the bite on its old channel is not touched.
  ASSERT_EQ(obj_update(farthest, player, Pos(-6.0)), farthest);
  EXPECT_EQ(mixer.state(bite.index).serial, bite.serial);
  EXPECT_DOUBLE_EQ(mixer.state(bite.index).left, 1.0);
  EXPECT_DOUBLE_EQ(mixer.state(bite.index).right, 1.0);

  clock().advance(300);  // the short one-shot ends first: the loop comes back on its channel
  ASSERT_TRUE(mixer.is_current(farthest));
  EXPECT_EQ(mixer.loops_waiting(), 0);
  const ChannelState& back = mixer.state(shortOne.index);
  EXPECT_EQ(back.serial, farthest.serial);
  const Gains moved = get_stereo_panning(player, Pos(-6.0));
  EXPECT_DOUBLE_EQ(back.left, moved.left);
  EXPECT_DOUBLE_EQ(back.right, moved.right);
  EXPECT_TRUE(mixer.device_playing(shortOne.index));
  EXPECT_TRUE(mixer.is_current(bite));

  // Handles stay safe: the short one-shot's old handle changes nothing; the loop's own still works.
  mixer.set_volume_pair(shortOne, 0.0, 0.0);
  mixer.stop(shortOne);
  EXPECT_TRUE(mixer.is_current(farthest));
  EXPECT_DOUBLE_EQ(mixer.state(shortOne.index).left, moved.left);
  mixer.stop(farthest);
  EXPECT_FALSE(mixer.is_current(farthest));
  EXPECT_FALSE(mixer.channel_busy(shortOne.index));
}

TEST_F(MixerTest, StaleHandleNeverTouchesAnotherSound) {
  Mixer& mixer = Mixer::get_instance();
  Channel old = mixer.play(test_clip(0.5), false);
  clock().advance(600);  // the one-shot has ended
  Channel fresh = mixer.play(test_clip(1.0), true);
  ASSERT_EQ(old.index, fresh.index);
  ASSERT_NE(old.serial, fresh.serial);
  mixer.set_volume_pair(old, 0.0, 0.0);
  mixer.stop(old);
  EXPECT_TRUE(mixer.is_busy(fresh));
  EXPECT_DOUBLE_EQ(mixer.state(fresh.index).left, 1.0);
  EXPECT_FALSE(mixer.get_volume(old).has_value());
}

TEST_F(MixerTest, PauseHoldsTheClipsTime) {
  Mixer& mixer = Mixer::get_instance();
  Channel ch = mixer.play(test_clip(1.0), false);
  clock().advance(400);
  mixer.pause_all();
  clock().advance(5000);
  mixer.resume_all();
  EXPECT_TRUE(mixer.is_busy(ch));
  clock().advance(600);
  EXPECT_FALSE(mixer.is_busy(ch));
}

TEST_F(MixerTest, Mp3FilesDecodeAndDamagedOnesAreRefused) {
  const std::filesystem::path dir = testfiles::fresh_dir("mirk-mp3");
  // Forty silent frames of 1152 samples at 44.1 kHz, 128 kbit/s.
  std::string frame(417, '\0');
  frame[0] = '\xFF';
  frame[1] = '\xFB';
  frame[2] = '\x90';
  std::string stream;
  for (int i = 0; i < 40; ++i) stream += frame;
  std::ofstream(dir / "end.mp3", std::ios::binary) << stream;
  std::ofstream(dir / "noise.mp3", std::ios::binary) << "this is no sound at all";

  const brannock::ClipPtr clip = brannock::Clip::load_file((dir / "end.mp3").string());
  EXPECT_EQ(clip->frames(), 40u * 1152u);
  EXPECT_THROW(brannock::Clip::load_file((dir / "noise.mp3").string()), std::runtime_error);
  std::filesystem::remove_all(dir);
}

// A headset pulled out or the sound server restarted: the device goes away under the game.
TEST_F(MixerTest, LostDeviceIsReopenedWithTheLoopsAndMusicAtTheirLevels) {
  Mixer& mixer = Mixer::get_instance();
  const auto music = testfiles::fresh_dir("mixer-device") / "music.wav";
  testfiles::write_wav(music, 22050);
  ASSERT_TRUE(mixer.play_music(music.string(), 0.5));
  Channel loop = mixer.play(test_clip(1.0), true);
  mixer.set_volume_pair(loop, 0.25, 0.75);
  Channel quiet = mixer.play(test_clip(1.0), true);
  mixer.set_volume(quiet, 0.4);
  Channel shot = mixer.play(test_clip(5.0), false);
  ASSERT_TRUE(loop && quiet && shot);

  testing::internal::CaptureStdout();
  mixer.device_removed(mixer.device_id());
  EXPECT_FALSE(mixer.is_open());
  EXPECT_FALSE(mixer.is_current(shot));  // a cut one-shot is dropped, its handle stale
  EXPECT_TRUE(mixer.is_current(loop));
  mixer.set_volume(quiet, 0.3);  // the level goes on setting its loops while the device is away
  EXPECT_FALSE(mixer.play(test_clip(1.0), false));

  EXPECT_FALSE(mixer.upkeep());  // the dummy device opens at the first attempt
  EXPECT_TRUE(mixer.is_open());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Audio device lost; trying to open it again.\nAudio device is back.\n");

  EXPECT_TRUE(mixer.device_playing(loop.index));
  EXPECT_TRUE(mixer.device_playing(quiet.index));
  EXPECT_FALSE(mixer.device_playing(shot.index));
  EXPECT_EQ(mixer.device_volume(quiet.index), 38);  // 0.3 of 128, sent once the device was back
  EXPECT_DOUBLE_EQ(mixer.state(loop.index).left, 0.25);
  EXPECT_DOUBLE_EQ(mixer.state(loop.index).right, 0.75);
  EXPECT_TRUE(mixer.device_playing_music());
  EXPECT_DOUBLE_EQ(mixer.music_volume(), 0.5);

  // The dropped one-shot's channel goes to the next clip; the old handle still cannot touch it.
  Channel next = mixer.play(test_clip(1.0), false);
  ASSERT_EQ(next.index, shot.index);
  mixer.stop(shot);
  EXPECT_TRUE(mixer.is_current(next));
  EXPECT_TRUE(mixer.is_current(loop));
}

// Since SDL 2.24 every output device that goes away says so, not only the one the game opened:
// a headset pulled out that the game does not play on cuts nothing, ends no cut scene, and
// starts nothing again.
TEST_F(MixerTest, AnotherDeviceRemovedChangesNothing) {
  Mixer& mixer = Mixer::get_instance();
  const auto music = testfiles::fresh_dir("mixer-other-device") / "music.wav";
  testfiles::write_wav(music, 22050);
  ASSERT_TRUE(mixer.play_music(music.string(), 0.5));
  Channel loop = mixer.play(test_clip(1.0), true);
  Channel scene = mixer.play(test_clip(5.0), false);
  ASSERT_NE(mixer.device_id(), 0u);

  testing::internal::CaptureStdout();
  for (uint32_t other : {0u, mixer.device_id() + 1}) mixer.device_removed(other);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(mixer.is_open());
  EXPECT_FALSE(mixer.device_lost());
  EXPECT_TRUE(mixer.is_current(scene));
  EXPECT_TRUE(mixer.device_playing(scene.index));
  EXPECT_TRUE(mixer.device_playing(loop.index));
  EXPECT_TRUE(mixer.device_playing_music());
}

// Music small enough is decoded whole and mixed with the channels; a file too large for that is
// streamed by SDL_mixer, beside the game's own mix. Either way it plays, pauses on the device,
// and fades out by the game's clock.
TEST_F(MixerTest, MusicIsDecodedWholeOrStreamedWhenLarge) {
  Mixer& mixer = Mixer::get_instance();
  const auto dir = testfiles::fresh_dir("mixer-music");
  const uint32_t largeFrames = static_cast<uint32_t>(Mixer::musicDecodeLimitBytes / 2) + 1000;
  testfiles::write_wav(dir / "small.wav", 22050);
  testfiles::write_wav(dir / "large.wav", largeFrames);
  struct Case {
    const char* name;
    bool decodedWhole;  // heard in the game's own mix
  } cases[] = {{"small.wav", true}, {"large.wav", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(mixer.play_music((dir / c.name).string(), 0.5));
    EXPECT_TRUE(mixer.device_playing_music());
    EXPECT_EQ(anything_heard(), c.decodedWhole);
    mixer.pause_music();
    EXPECT_FALSE(mixer.device_playing_music());
    EXPECT_FALSE(anything_heard());
    mixer.resume_music();
    EXPECT_TRUE(mixer.device_playing_music());
    EXPECT_EQ(anything_heard(), c.decodedWhole);
    mixer.fade_out_music(500);
    clock().advance(499);
    EXPECT_TRUE(mixer.music_playing());
    clock().advance(1);
    EXPECT_FALSE(mixer.music_playing());
    mixer.stop_music();
    EXPECT_FALSE(mixer.device_playing_music());
  }
  EXPECT_FALSE(mixer.play_music((dir / "missing.wav").string(), 0.5));
  std::filesystem::remove_all(dir);
}

// As the game reads music, off its thread: the first file of the list that reads starts once it
// is ready, a large one streamed rather than refused. A file asked for again unchanged (a new
// wave that draws the ambience it had) is not decoded again; one written again since is.
TEST_F(MixerTest, MusicReadOffTheGameThreadStartsWhenReadyAndIsDecodedOncePerFile) {
  Mixer& mixer = Mixer::get_instance();
  const auto dir = testfiles::fresh_dir("mixer-music-thread");
  const std::string small = (dir / "small.wav").string();
  const std::string large = (dir / "large.wav").string();
  testfiles::write_wav(small, 22050);
  testfiles::write_wav(large, static_cast<uint32_t>(Mixer::musicDecodeLimitBytes / 2) + 1000);
  auto decodes = std::make_shared<std::atomic<int>>(0);
  mixer.set_music_read_at_once(false);
  mixer.set_music_decoder([decodes](const std::string& path) {
    ++*decodes;
    return decode_music_whole(path);
  });
  struct Case {
    const char* what;
    std::vector<std::string> paths;
    bool rewriteFirst;
    bool decodedWhole;
    int decodes;
  } cases[] = {
      {"the first that reads", {(dir / "missing.wav").string(), small}, false, true, 1},
      {"the same file again", {small}, false, true, 1},
      {"a large file, streamed", {large}, false, false, 1},
      {"the file written again", {small}, true, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.rewriteFirst) testfiles::write_wav(small, 11025);
    ASSERT_TRUE(mixer.play_music(c.paths, 0.5));
    EXPECT_TRUE(mixer.music_playing());
    EXPECT_TRUE(music_started());
    EXPECT_EQ(anything_heard(), c.decodedWhole);
    EXPECT_EQ(decodes->load(), c.decodes);
  }
  mixer.play_music((dir / "missing.wav").string(), 0.5);
  EXPECT_FALSE(music_started());
  EXPECT_FALSE(mixer.music_playing()) << "no file read: the music stops";
  mixer.stop_music();
  std::filesystem::remove_all(dir);
}

// A lost device takes SDL_mixer's stream with it. Opening it again reads the file's headers, so it
// is done off the game thread, as the first time; the music goes on once it is open, its fade
// still running where it had got to.
TEST_F(MixerTest, StreamedMusicIsOpenedAgainOffTheGameThreadWhenTheDeviceIsBack) {
  Mixer& mixer = Mixer::get_instance();
  const auto dir = testfiles::fresh_dir("mixer-music-reopen");
  const std::string large = (dir / "large.wav").string();
  testfiles::write_wav(large, static_cast<uint32_t>(Mixer::musicDecodeLimitBytes / 2) + 1000);
  struct Opened {
    std::mutex lock;
    std::vector<std::thread::id> on;
  };
  auto opened = std::make_shared<Opened>();
  mixer.set_music_read_at_once(false);
  mixer.set_music_stream_opener([opened](const std::string& path) {
    std::lock_guard hold(opened->lock);
    opened->on.push_back(std::this_thread::get_id());
    return open_music_stream(path);
  });
  ASSERT_TRUE(mixer.play_music(large, 0.5));
  ASSERT_TRUE(music_started());
  mixer.fade_out_music(1000);
  clock().advance(400);

  testing::internal::CaptureStdout();
  mixer.device_removed(mixer.device_id());
  mixer.upkeep();
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(mixer.is_open());
  EXPECT_TRUE(music_started());
  EXPECT_FALSE(anything_heard()) << "streamed, not in the game's own mix";
  {
    std::lock_guard hold(opened->lock);
    ASSERT_EQ(opened->on.size(), 2u);
    for (std::thread::id on : opened->on) EXPECT_NE(on, std::this_thread::get_id());
  }
  clock().advance(599);
  EXPECT_TRUE(mixer.music_playing());
  clock().advance(1);
  EXPECT_FALSE(mixer.music_playing());
  mixer.stop_music();
  std::filesystem::remove_all(dir);
}
