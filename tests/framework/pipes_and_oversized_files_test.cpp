// A pipe, a device or a folder where the game expects a file (an unpacked archive can hold
// any of them): every reader refuses it at once instead of waiting for data that never comes.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "libbrannock/config.hpp"
#include "libbrannock/files.hpp"
#include "libbrannock/mixer.hpp"
#include "libbrannock/replay.hpp"
#include "support/headless_test.hpp"
#include "support/test_files.hpp"

namespace fs = std::filesystem;

class PipesAndOversizedFilesTest : public HeadlessTest {};

TEST_F(PipesAndOversizedFilesTest, EveryReaderRefusesWhatIsNotAFile) {
  const fs::path dir = testfiles::fresh_dir("mirk-special-files");
  ASSERT_EQ(::mkfifo((dir / "pipe.ogg").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", dir / "device.wav");
  fs::create_directory(dir / "folder.ogg");

  for (const char* name : {"pipe.ogg", "device.wav", "folder.ogg"}) {
    SCOPED_TRACE(name);
    const std::string path = (dir / name).string();
    const brannock::OrRefusal<std::string> read = brannock::read_file(path);
    ASSERT_FALSE(read);
    EXPECT_NE(read.reason(), "");
    brannock::IniDocument config;
    EXPECT_FALSE(config.read_file(path));
    EXPECT_THROW(brannock::Clip::load_file(path), std::runtime_error);
    EXPECT_FALSE(brannock::Mixer::get_instance().play_music(path, 1.0));
    const brannock::OrRefusal<> replay = brannock::start_replay(path);
    ASSERT_FALSE(replay);
    EXPECT_EQ(replay.reason(), "cannot read " + path + ": " + (std::string(name) == "folder.ogg" ? "Is a directory" : "Not a regular file"));
    EXPECT_FALSE(brannock::replay_active());
  }
  fs::remove_all(dir);
}

TEST_F(PipesAndOversizedFilesTest, FilesPastTheSizeLimitAreRefusedWhole) {
  const fs::path dir = testfiles::fresh_dir("mirk-huge-files");
  const fs::path huge = dir / "huge.json";
  std::ofstream{huge};
  fs::resize_file(huge, (64u << 20) + 1);  // sparse: nothing like 64 MB is written
  const brannock::OrRefusal<std::string> read = brannock::read_file(huge.string());
  ASSERT_FALSE(read);
  EXPECT_EQ(read.reason(), std::strerror(EFBIG));
  brannock::IniDocument config;
  EXPECT_FALSE(config.read_file(huge.string()));
  EXPECT_TRUE(config.empty());

  const fs::path recording = dir / "session.rec";
  std::ofstream{recording};
  fs::resize_file(recording, brannock::replayFileLimitBytes + 1);
  const brannock::OrRefusal<> replay = brannock::start_replay(recording.string());
  ASSERT_FALSE(replay);
  EXPECT_EQ(replay.reason(), "cannot read " + recording.string() + ": " + std::strerror(EFBIG) + " (a recording is at most 32 MB)");
  fs::remove_all(dir);
}

namespace {

// `frames` frames of silence as MP3 (MPEG-1 layer III, 128 kbit/s, 44100 Hz, mono): every frame
// a header and zeros, which decode as 1152 silent samples.
void write_silent_mp3(const fs::path& path, int frames) {
  std::ofstream out(path, std::ios::binary);
  std::string frame(417, '\0');
  frame[0] = '\xFF';
  frame[1] = '\xFB';
  frame[2] = '\x90';
  frame[3] = '\xC0';
  for (int i = 0; i < frames; ++i) out << frame;
}

}  // namespace

// A clip is decoded whole into memory, so a file that would take more than the limit decoded is
// refused from what its header says, before its samples are made: a long 8-bit, 8 kHz WAV is
// small on disk and twenty-two times larger once decoded. The limit is given here, so that
// small files show it.
TEST_F(PipesAndOversizedFilesTest, ClipsPastTheDecodedLimitAreRefusedFromTheirHeaders) {
  const fs::path dir = testfiles::fresh_dir("mirk-long-clips");
  testfiles::write_long_wav(dir / "low.wav", 8000, 8000, 8);  // a second: 176400 bytes decoded
  write_silent_mp3(dir / "silence.mp3", 40);                  // 46080 frames: 184320 bytes decoded
  const fs::path ogg = fs::path(MIRK_RUN_DIR) / "sounds" / "game-intro.ogg";
  const size_t oggBytes = brannock::Clip::load_file(ogg.string())->pcm_bytes();
  struct Case {
    fs::path file;
    size_t limit;
    std::string refusal;  // empty: the clip loads
  } cases[] = {
      {dir / "low.wav", 100 << 10, "it is too long (173 KB once decoded; a clip is at most 100 KB)"},
      {dir / "low.wav", 176400, ""},
      {dir / "silence.mp3", 100 << 10, "it is too long (180 KB once decoded; a clip is at most 100 KB)"},
      {dir / "silence.mp3", 200 << 10, ""},
      {ogg, oggBytes / 2, "it is too long ("},
      {ogg, oggBytes + 1024, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.filename().string() + " at most " + std::to_string(c.limit));
    try {
      brannock::ClipPtr clip = brannock::Clip::load_file(c.file.string(), c.limit);
      EXPECT_EQ(c.refusal, "");
      EXPECT_LE(clip->pcm_bytes(), c.limit);
    } catch (const std::runtime_error& e) {
      EXPECT_NE(c.refusal, "");
      EXPECT_EQ(std::string(e.what()).rfind(c.refusal, 0), 0u) << e.what();
    }
  }
  fs::remove_all(dir);
}
