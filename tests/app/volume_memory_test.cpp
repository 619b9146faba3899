// The master, music and effects levels are remembered in config.ini across starts.
#include <fstream>

#include "app_fixture.hpp"

#include "libbrannock/config_service.hpp"
#include "libbrannock/folder_lock.hpp"
#include "libbrannock/volume.hpp"

namespace fs = std::filesystem;

class VolumeMemoryTest : public AppTest {
 protected:
  fs::path config_file() const { return fw->config_home() / "brannock" / "mirkhallow" / "config.ini"; }

  // What a new start does once the game before has ended: the file read afresh, then a fresh
  // application object.
  void restart() {
    brannock::ConfigService::get_instance().finish_setting_writes();
    app.reset();
    brannock::ConfigService& config = brannock::ConfigService::get_instance();
    config.localConfig.clear();
    config.read_local_config();
    app = std::make_unique<mirk::Mirkhallow>(bank);
  }

  // The file once the settings given so far have reached it.
  static std::string read_all(const fs::path& file) {
    brannock::ConfigService::get_instance().finish_setting_writes();
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

TEST_F(VolumeMemoryTest, LevelsSetByThePlayerSurviveARestartBesideTheHighScores) {
  fill_high_score_table(4242);
  brannock::adjust_master_volume(-0.2);
  brannock::adjust_bgm_volume(-0.5);
  brannock::adjust_sfx_volume(-0.1);
  brannock::adjust_sfx_volume(-0.1);

  restart();
  const brannock::VolumeService& volumes = brannock::VolumeService::get_instance();
  EXPECT_DOUBLE_EQ(volumes.masterVolume, 0.8);
  EXPECT_DOUBLE_EQ(volumes.bgmVolume, 0.25);
  EXPECT_DOUBLE_EQ(volumes.sfxVolume, 0.8);
  const std::string text = read_all(config_file());
  EXPECT_NE(text.find("score_10 = 4242"), std::string::npos) << text;
  EXPECT_NE(text.find("music = 0.25"), std::string::npos) << text;
}

TEST_F(VolumeMemoryTest, AHandDamagedLevelFallsBackToItsDefault) {
  std::ofstream(config_file()) << "[volume]\nmaster = loud\nmusic = 0.25\neffects = 1.5\n";

  testing::internal::CaptureStdout();
  restart();
  const std::string printed = testing::internal::GetCapturedStdout();
  const brannock::VolumeService& volumes = brannock::VolumeService::get_instance();
  EXPECT_DOUBLE_EQ(volumes.masterVolume, 1.0);
  EXPECT_DOUBLE_EQ(volumes.bgmVolume, 0.25) << "the sound value beside them stays";
  EXPECT_DOUBLE_EQ(volumes.sfxVolume, 1.0);
  EXPECT_NE(printed.find("volume \"master\""), std::string::npos) << printed;
  EXPECT_NE(printed.find("volume \"effects\""), std::string::npos) << printed;
}

// The volume keys are the same wherever the player is, and remembered from each place alike: the
// text viewer's too.
TEST_F(VolumeMemoryTest, AVolumeKeyInTheTextViewerIsRememberedToo) {
  script().press(brannock::key::Delete, brannock::mod::LAlt).press(brannock::key::Escape);
  brannock::display_text({"Only line"});

  restart();
  EXPECT_DOUBLE_EQ(brannock::VolumeService::get_instance().sfxVolume, 0.9);
}

TEST_F(VolumeMemoryTest, AHeldVolumeKeyIsWrittenOnceItSettlesAndLeavingWritesWhatIsLeft) {
  using brannock::key::PageDown;
  const brannock::VolumeService& volumes = brannock::VolumeService::get_instance();
  auto written = [&](const char* level) { return read_all(config_file()).find(level) != std::string::npos; };
  // Whatever input the game reads next, between frames or in a menu: the upkeep runs first.
  auto read_input = [] {
    brannock::Event e;
    while (brannock::poll_event(e)) {
    }
  };
  script().key_down(PageDown, brannock::mod::Alt);
  read_input();  // the key is down, and stays down
  for (int step = 0; step < 3; ++step) {
    brannock::adjust_volume_for_key(PageDown);
    clock().advance(100);
    read_input();
  }
  EXPECT_DOUBLE_EQ(volumes.masterVolume, 0.7);  // heard at once
  EXPECT_FALSE(written("master = 0.7")) << "not a write for every step";
  clock().advance(brannock::settleWriteMs);
  read_input();
  EXPECT_TRUE(written("master = 0.7")) << "held for a second: written";

  brannock::adjust_volume_for_key(PageDown);
  read_input();
  EXPECT_FALSE(written("master = 0.6"));
  script().key_up(PageDown);
  read_input();
  read_input();
  EXPECT_TRUE(written("master = 0.6")) << "let go: written";

  brannock::adjust_volume_for_key(PageDown);
  testing::internal::CaptureStdout();
  EXPECT_THROW(brannock::exit_game(0), brannock::GameExit);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(written("master = 0.5")) << "the game ended right after a step";
}

// Another copy of the game holds config.ini's lock while it writes: the frame that settles a
// volume step goes on at once, and the level is written once the lock is free.
TEST_F(VolumeMemoryTest, AVolumeWriteNeverHoldsTheFrameThatSettlesIt) {
  brannock::adjust_volume_for_key(brannock::key::PageDown);
  {
    brannock::FolderLock otherCopy(config_file().parent_path().string());
    ASSERT_TRUE(otherCopy.held());
    EXPECT_FALSE(brannock::write_settled_volumes()) << "the key is up: the change has settled";
  }
  EXPECT_NE(read_all(config_file()).find("master = 0.9"), std::string::npos);
}
