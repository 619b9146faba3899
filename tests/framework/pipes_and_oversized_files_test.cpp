// A pipe, a device or a folder where the game expects a file (an unpacked archive can hold
// any of them): every reader refuses it at once instead of waiting for data that never comes.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "libbrannock/config.hpp"
#include "libbrannock/files.hpp"
#include "libbrannock/mixer.hpp"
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
    std::string error;
    EXPECT_FALSE(brannock::read_file(path, error));
    EXPECT_NE(error, "");
    brannock::IniDocument config;
    EXPECT_FALSE(config.read_file(path));
    EXPECT_THROW(brannock::Clip::load_file(path), std::runtime_error);
    EXPECT_FALSE(brannock::Mixer::get_instance().play_music(path, 1.0));
  }
  fs::remove_all(dir);
}

TEST_F(PipesAndOversizedFilesTest, FilesPastTheSizeLimitAreRefusedWhole) {
  const fs::path dir = testfiles::fresh_dir("mirk-huge-files");
  const fs::path huge = dir / "huge.json";
  std::ofstream{huge};
  fs::resize_file(huge, (64u << 20) + 1);  // sparse: nothing like 64 MB is written
  std::string error;
  EXPECT_FALSE(brannock::read_file(huge.string(), error));
  EXPECT_EQ(error, std::strerror(EFBIG));
  brannock::IniDocument config;
  EXPECT_FALSE(config.read_file(huge.string()));
  EXPECT_TRUE(config.empty());
  fs::remove_all(dir);
}
