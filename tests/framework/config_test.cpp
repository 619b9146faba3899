#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "libbrannock/config.hpp"
#include "libbrannock/config_service.hpp"
#include "libbrannock/paths.hpp"
#include "libbrannock/volume.hpp"
#include "support/headless_test.hpp"

using namespace brannock;
namespace fs = std::filesystem;

TEST(IniDocument, ReadsTheDialect) {
  IniDocument doc;
  doc.read_string(
      "# a comment\n"
      "; another\n"
      "[Scoreboard]\n"
      "Name_1 = Ann\n"
      "score_1: 500\n"
      "percent = 50%% off\n"
      "ref = %(name_1)s wins\n"
      "long = first\n"
      "   second\n"
      "\n"
      "[other]\n"
      "k=v\n");
  EXPECT_EQ(doc.sections(), (std::vector<std::string>{"Scoreboard", "other"}));
  EXPECT_EQ(doc.get("Scoreboard", "name_1"), "Ann");
  EXPECT_EQ(doc.get("Scoreboard", "NAME_1"), "Ann");
  EXPECT_EQ(doc.get_int("Scoreboard", "score_1"), 500);
  EXPECT_EQ(doc.get("Scoreboard", "percent"), "50% off");
  EXPECT_EQ(doc.get("Scoreboard", "ref"), "Ann wins");
  EXPECT_EQ(doc.get("Scoreboard", "long"), "first\nsecond");
  EXPECT_EQ(doc.get("other", "k"), "v");
  EXPECT_FALSE(doc.has_section("scoreboard"));  // section names keep their case
}

TEST(IniDocument, RoundTripKeepsOrderCaseRuleAndPercents) {
  IniDocument doc;
  doc.set("scoreboard", "Name_1", "100% = best: yes");
  doc.set("scoreboard", "score_1", "42");
  doc.set("alpha", "z", "last");
  doc.set("scoreboard", "name_2", "multi\nline");
  std::string text = doc.write_string();
  EXPECT_EQ(text,
            "[scoreboard]\nname_1 = 100%% = best: yes\nscore_1 = 42\nname_2 = multi\n\tline\n\n"
            "[alpha]\nz = last\n\n");
  IniDocument back;
  back.read_string(text);
  EXPECT_EQ(back.get("scoreboard", "name_1"), "100% = best: yes");
  EXPECT_EQ(back.get("scoreboard", "name_2"), "multi\nline");
  EXPECT_EQ(back.write_string(), text);
}

TEST(IniDocument, BadInputIsIgnoredWithoutLosingWhatWasRead) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> expectA;
  };
  std::string binary(300, '\0');
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 37);
  const Case cases[] = {
      {"binary", binary, std::nullopt},
      {"overlong line", "[s]\na = 1\n" + std::string(1 << 20, 'x') + "\n", "1"},
      {"bad utf-8", "[s]\na = \xff\xfe\xc3\n", "\xff\xfe\xc3"},
      {"key without section", "a = 1\n[s]\na = 2\n", std::nullopt},
      {"malformed line between keys", "[s]\nnonsense\na = 3\n", "3"},
  };
  for (const auto& c : cases) {
    IniDocument doc;
    doc.set("keep", "me", "yes");
    EXPECT_NO_THROW(doc.read_string(c.text)) << c.name;
    EXPECT_EQ(doc.get("s", "a"), c.expectA) << c.name;
    EXPECT_EQ(doc.get("keep", "me"), "yes") << c.name;
  }
}

TEST(IniDocument, FileReadReplacesKeysAndKeepsOthers) {
  auto dir = fs::temp_directory_path() / "mirk-ini-merge";
  fs::create_directories(dir);
  auto path = (dir / "config.ini").string();
  std::ofstream(path) << "[s]\na = file\n";
  IniDocument doc;
  doc.set("s", "a", "memory");
  doc.set("s", "b", "stays");
  EXPECT_TRUE(doc.read_file(path));
  EXPECT_EQ(doc.get("s", "a"), "file");
  EXPECT_EQ(doc.get("s", "b"), "stays");
  EXPECT_FALSE(doc.read_file((dir / "missing.ini").string()));
  fs::remove_all(dir);
}

class ServicesTest : public HeadlessTest {};

TEST_F(ServicesTest, PathsFollowTheTitleAndXdg) {
  PathService& paths = PathService::get_instance().initialize("The Mirk Hallow");
  fs::path home = fw->config_home();
  EXPECT_EQ(paths.globalPath, (home / "brannock").string());
  EXPECT_EQ(paths.gamePath, (home / "brannock" / "the-mirk-hallow").string());
  EXPECT_TRUE(fs::is_directory(paths.gamePath));
  PathService::get_instance().initialize("Mirkhallow");
  EXPECT_EQ(PathService::get_instance().gamePath, (home / "brannock" / "mirkhallow").string());
}

TEST_F(ServicesTest, ConfigServiceWritesAtomicallyAndWarnsOnFailure) {
  PathService& paths = PathService::get_instance().initialize("Mirkhallow");
  ConfigService& config = ConfigService::get_instance();
  config.set_game_info("Mirkhallow", &paths);
  config.localConfig.set("scoreboard", "score_1", "7");
  config.write_local_config();
  auto file = fs::path(paths.gamePath) / "config.ini";
  ASSERT_TRUE(fs::exists(file));
  for (const auto& entry : fs::directory_iterator(paths.gamePath)) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << "temporary left behind";
  }
  IniDocument back;
  back.read_file(file.string());
  EXPECT_EQ(back.get_int("scoreboard", "score_1"), 7);

  // A folder where the file should be: a warning, and the table in memory is kept.
  fs::remove(file);
  fs::create_directory(file);
  testing::internal::CaptureStdout();
  config.write_local_config();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("Warning: Failed to write local config: ", 0), 0u) << out;
  EXPECT_EQ(config.localConfig.get_int("scoreboard", "score_1"), 7);
  fs::remove_all(file);
}

TEST_F(ServicesTest, VolumeStepsClamp) {
  VolumeService& v = VolumeService::get_instance();
  for (int i = 0; i < 10; ++i) v.adjust_sfx_volume(-0.1);
  EXPECT_EQ(v.sfxVolume, 0.0);
  v.adjust_sfx_volume(-0.1);
  EXPECT_EQ(v.sfxVolume, 0.0);
  for (int i = 0; i < 3; ++i) v.adjust_bgm_volume(0.1);
  EXPECT_DOUBLE_EQ(v.bgmVolume, 1.0);
  v.adjust_bgm_volume(0.1);
  EXPECT_DOUBLE_EQ(v.bgmVolume, 1.0);
  v.bgmVolume = 0.75;
  v.masterVolume = 0.5;
  EXPECT_DOUBLE_EQ(v.get_bgm_volume(), 0.375);
}

TEST_F(ServicesTest, BusyChannelsFollowVolumeStepsWithoutCompounding) {
  Mixer& mixer = Mixer::get_instance();
  Channel plain = play_sound(test_clip(), {.loop = true});
  Channel panned = mixer.play(test_clip(), true);
  mixer.set_volume_pair(panned, 0.8, 0.4);
  VolumeService& v = VolumeService::get_instance();
  v.adjust_master_volume(-0.5, &mixer);
  EXPECT_NEAR(mixer.state(plain.index).v, 0.5, 1e-9);
  EXPECT_NEAR(mixer.state(panned.index).left, 0.4, 1e-9);
  EXPECT_NEAR(mixer.state(panned.index).right, 0.2, 1e-9);
  // Back up again: the sound returns to where it was instead of dropping further.
  v.adjust_master_volume(0.5, &mixer);
  EXPECT_NEAR(mixer.state(plain.index).v, 1.0, 1e-9);
  EXPECT_NEAR(mixer.state(panned.index).left, 0.8, 1e-9);
}
