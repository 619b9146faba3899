/*
 * Checks the INI document in memory first, by reading text, writing it out and reading it back,
 * then the path, config, scoreboard and volume services that rest on it. A service test points
 * PathService at a title and hands it to a ConfigService before anything is loaded or saved.
 * Several ConfigService objects on one PathService stand for several running copies of the game.
 * What reached the disk is read through a separate IniDocument, so a value still in memory cannot
 * pass for a saved one.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "libbrannock/config.hpp"
#include "libbrannock/config_service.hpp"
#include "libbrannock/folder_lock.hpp"
#include "libbrannock/input.hpp"
#include "libbrannock/paths.hpp"
#include "libbrannock/scoreboard.hpp"
#include "libbrannock/speech.hpp"
#include "libbrannock/voice_settings.hpp"
#include "libbrannock/volume.hpp"
#include "support/headless_test.hpp"

using namespace brannock;
namespace fs = std::filesystem;

// One text covers the whole dialect. The reference asks for name_1 in lower case and finds the key
// written as Name_1, so "%(name_1)s wins" becomes "Ann wins"; "50%% off" loses one percent sign.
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
  // An indented line continues the value above it: its indent is dropped and a newline joins the
  // two parts.
  EXPECT_EQ(doc.get("Scoreboard", "long"), "first\nsecond");
  EXPECT_EQ(doc.get("other", "k"), "v");
  EXPECT_FALSE(doc.has_section("scoreboard"));  // section names keep their case
}

// A percent sign is doubled on writing, or reading would take it for the start of a reference.
// Only the first separator splits a line, so the later "=" and ":" stay in the value. name_2 is
// set after the alpha section exists and still lands under scoreboard.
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
  // The second writing must equal the first: a percent sign doubled but not halved again would
  // grow with every save.
  EXPECT_EQ(back.write_string(), text);
}

// The document already holds keep/me before each read, so a reader that cleared it on bad input
// would be caught as well as one that threw.
TEST(IniDocument, BadInputIsIgnoredWithoutLosingWhatWasRead) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> expectA;
  };
  std::string binary(300, '\0');
  // The cast keeps the low byte, and as 37 is odd, i * 37 passes through all 256 byte values
  // before it repeats. The 300 bytes therefore include nulls, newlines, brackets and separators.
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 37);
  // The overlong line is 1 MiB with no separator, and the key before it must survive. A key above
  // the first header must not slip into [s], and a byte-order mark must not hide the header behind
  // it.
  const Case cases[] = {
      {"binary", binary, std::nullopt},
      {"overlong line", "[s]\na = 1\n" + std::string(1 << 20, 'x') + "\n", "1"},
      {"bad utf-8", "[s]\na = \xff\xfe\xc3\n", "\xff\xfe\xc3"},
      {"key without section", "a = 1\n[s]\na = 2\n", "2"},
      {"byte-order mark", "\xEF\xBB\xBF[s]\na = 4\n", "4"},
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

// A hand-edited file loses nothing when the game writes it back: what the reader cannot place
// is named once and written back as it stood, comments too.
TEST(IniDocument, LinesItCannotPlaceAreNamedAndWrittenBack) {
  // `unplaced` is what read_string returns: the line number and the text, with unprintable bytes
  // shown as "?". `writtenBack` holds the raw bytes, so the masking is for the message alone.
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> unplaced;
    std::string writtenBack;
  };
  // Comments are kept but not named. One above the first header stays on top, while one inside a
  // section moves below its keys: "; note" stood before "a = 1" and comes out after it.
  const Case cases[] = {
      {"key before any section", "volume = 3\n[s]\na = 1\n", {"line 1: \"volume = 3\""},
       "volume = 3\n[s]\na = 1\n\n"},
      {"stray bytes in a section", "[s]\na = 1\n\x01\x02junk\n", {"line 3: \"??junk\""},
       "[s]\na = 1\n\x01\x02junk\n\n"},
      {"comments", "# mine\n[s]\n; note\na = 1\n", {}, "# mine\n[s]\na = 1\n; note\n\n"},
  };
  for (const auto& c : cases) {
    IniDocument doc;
    EXPECT_EQ(doc.read_string(c.text), c.unplaced) << c.name;
    EXPECT_EQ(doc.get("s", "a"), "1") << c.name;
    EXPECT_EQ(doc.write_string(), c.writtenBack) << c.name;
    // The second pass starts from text already rearranged, so a kept line that doubled or wandered
    // with each save would show here.
    IniDocument again;
    again.read_string(doc.write_string());
    EXPECT_EQ(again.write_string(), c.writtenBack) << c.name << ": written back the same every time";
  }
}

TEST(IniDocument, FileReadReplacesKeysAndKeepsOthers) {
  auto dir = fs::temp_directory_path() / "mirk-ini-merge";
  fs::create_directories(dir);
  auto path = (dir / "config.ini").string();
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before read_file opens it.
  std::ofstream(path) << "[s]\na = file\n";
  IniDocument doc;
  doc.set("s", "a", "memory");
  doc.set("s", "b", "stays");
  EXPECT_TRUE(doc.read_file(path));
  // Reading merges key by key: the file wins where it has the key, and a key it lacks keeps its
  // value from memory.
  EXPECT_EQ(doc.get("s", "a"), "file");
  EXPECT_EQ(doc.get("s", "b"), "stays");
  EXPECT_FALSE(doc.read_file((dir / "missing.ini").string()));
  fs::remove_all(dir);
}

class ServicesTest : public HeadlessTest {};

// The folder name is the title in lower case with hyphens for spaces, and initialize creates it. A
// second call points the same service at another title.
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
  // A folder cannot be replaced by a regular file, so the write fails whatever rights the tests
  // run with.
  fs::create_directory(file);
  testing::internal::CaptureStdout();
  config.write_local_config();
  std::string out = testing::internal::GetCapturedStdout();
  // rfind with position 0 matches only at the start, which leaves the reason after the colon open.
  EXPECT_EQ(out.rfind("Warning: Failed to write local config: ", 0), 0u) << out;
  EXPECT_EQ(config.localConfig.get_int("scoreboard", "score_1"), 7);
  fs::remove_all(file);
}

// A config.ini the game could not read whole may hold the player's high scores: it is never
// replaced by what the game has in memory, and the player hears once why nothing is kept.
TEST_F(ServicesTest, AConfigFileThatCannotBeReadWholeIsNeverWritten) {
  PathService& paths = PathService::get_instance().initialize("Mirkhallow");
  const fs::path file = fs::path(paths.gamePath) / "config.ini";
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* reason;
  };
  // The large file has valid scores first and then 17 MiB of "#", so a partial read would find
  // scores and look like a success. A pipe without a writer can block whoever opens it for
  // reading. An ASSERT inside `make` leaves only the lambda, not the test.
  const Case cases[] = {
      {"over the size limit",
       [&] { std::ofstream(file) << "[scoreboard]\nscore_1 = 900\nname_1 = Ann\n" << std::string(17u << 20, '#'); },
       "File too large"},
      {"a pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); }, "Not a regular file"},
  };
  for (const auto& c : cases) {
    fs::remove_all(file);
    c.make();
    // A pipe has no file size to ask for, so 0 stands for it both before and after the write.
    const auto sizeBefore = fs::is_regular_file(file) ? fs::file_size(file) : 0;
    ConfigService config;
    testing::internal::CaptureStdout();
    config.set_game_info("Mirkhallow", &paths);
    config.set_game_info("Mirkhallow", &paths);  // the menu reads it again: said once
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string notice = "Could not read " + file.string() + ": " + c.reason +
                               ". Settings and high scores are kept only for this run.\n";
    EXPECT_EQ(out, notice) << c.name;
    // The notice is the printed line without its newline. Taking it empties it, so the next call
    // returns nothing.
    EXPECT_EQ(config.take_notice().value_or("") + "\n", notice) << c.name;
    EXPECT_FALSE(config.take_notice()) << c.name;

    config.localConfig.set("volume", "master", "0.5");
    testing::internal::CaptureStdout();
    config.write_local_config();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.name;
    EXPECT_EQ(config.localConfig.get("volume", "master"), "0.5") << c.name << ": kept for this run";
    EXPECT_EQ(fs::is_regular_file(file) ? fs::file_size(file) : 0, sizeBefore) << c.name;
    EXPECT_EQ(fs::is_fifo(file), std::string(c.name) == "a pipe") << c.name;
  }
  fs::remove_all(file);
}

// Two copies of the game share one config.ini: each writes its own changes over what the other
// wrote, one at a time, and a high score of each stays in the table.
TEST_F(ServicesTest, TwoCopiesOfTheGameKeepEachOthersChanges) {
  PathService& paths = PathService::get_instance().initialize("Mirkhallow");
  const fs::path file = fs::path(paths.gamePath) / "config.ini";
  fs::remove_all(file);
  std::ofstream(file) << "[scoreboard]\nscore_1 = 100\nname_1 = Old\n";
  ConfigService first, second;
  // Both copies load before either writes, so from here on each one's memory knows only Old's 100
  // and goes stale as the other saves.
  first.set_game_info("Mirkhallow", &paths);
  second.set_game_info("Mirkhallow", &paths);
  Scoreboard firstBoard(500, &first), secondBoard(300, &second);

  first.localConfig.set("volume", "master", "0.5");
  first.write_local_config();
  second.localConfig.set("volume", "music", "0.25");
  second.write_local_config();
  // The key goes into the script before the call, since the test cannot press anything while
  // add_high_score runs.
  script().press(key::Return);
  ASSERT_TRUE(firstBoard.add_high_score("Ann"));
  script().press(key::Return);
  ASSERT_TRUE(secondBoard.add_high_score("Bob"));
  const std::vector<std::string> said = spoken().texts();
  // Position 2 depends on the file: second loaded only Old's 100, against which 300 would come
  // first. Ann's 500 is known only from what first saved.
  EXPECT_TRUE(std::any_of(said.begin(), said.end(), [](const std::string& text) {
    return text.rfind("Congratulations Bob! You got position 2 on the scoreboard!", 0) == 0;
  }));

  IniDocument onDisk;
  ASSERT_TRUE(onDisk.read_file(file.string()));
  EXPECT_EQ(onDisk.get("volume", "master"), "0.5");
  EXPECT_EQ(onDisk.get("volume", "music"), "0.25");
  EXPECT_EQ(Scoreboard::read_table(onDisk)[0], (HighScore{"Ann", 500}));
  EXPECT_EQ(Scoreboard::read_table(onDisk)[1], (HighScore{"Bob", 300}));
  EXPECT_EQ(Scoreboard::read_table(onDisk)[2], (HighScore{"Old", 100}));
  EXPECT_EQ(secondBoard.highScores, Scoreboard::read_table(onDisk));

  // While the other copy holds the folder, a write waits its turn for a bounded time, then
  // gives up with the reason and keeps the change for this run.
  {
    // The lock lasts until the end of this block, so the write after it can get through.
    FolderLock other(paths.gamePath);
    ASSERT_TRUE(other.held());
    first.localConfig.set("volume", "effects", "0.75");
    testing::internal::CaptureStdout();
    first.write_local_config();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Warning: Failed to write local config: another copy of the game kept its folder locked\n");
    EXPECT_EQ(first.localConfig.get("volume", "effects"), "0.75");
  }
  // Nothing is set again here: the value kept from the failed write has to go out with this one.
  // onDisk was last read before that change, so "effects" can only come from the file.
  first.write_local_config();
  ASSERT_TRUE(onDisk.read_file(file.string()));
  EXPECT_EQ(onDisk.get("volume", "effects"), "0.75");
  fs::remove_all(file);
}

// Two copies of the game each change another setting: each writes only what it changed, over
// what the other wrote, so neither puts back the other's. A setting whose write failed goes with
// the next one.
TEST_F(ServicesTest, EachCopyWritesOnlyTheSettingsItChanged) {
  PathService& paths = PathService::get_instance().initialize("Mirkhallow");
  const fs::path file = fs::path(paths.gamePath) / "config.ini";
  fs::remove_all(file);
  ConfigService& game = ConfigService::get_instance();
  game.set_game_info("Mirkhallow", &paths);
  // The file is gone, so the live settings start from their defaults: music at 0.75 and effects at
  // 1.0, from which the sums below follow.
  restore_volumes();
  restore_voice_settings();
  ConfigService other;
  other.set_game_info("Mirkhallow", &paths);
  other.remember_setting([](IniDocument& config) {
    config.set(volumeSection, "master", "0.5");
    config.set(speechSection, "rate", "40");
  });
  // The setting must be on disk before the next step reads the file, and this call waits for it.
  other.finish_setting_writes();
  game.write_local_config();  // as a high score does: this copy's document now holds the other's

  adjust_bgm_volume(-0.5);
  // The whole struct is passed on, this copy's own rate included. The rate of 40 still on disk
  // below shows that only the changed pitch was written.
  VoiceSettings voice = voice_settings();
  voice.pitch = -10;
  change_voice_settings(voice);
  game.finish_setting_writes();
  IniDocument onDisk;
  ASSERT_TRUE(onDisk.read_file(file.string()));
  EXPECT_EQ(onDisk.get(volumeSection, "master"), "0.5");
  EXPECT_EQ(onDisk.get(volumeSection, "music"), "0.25");
  // Neither copy touched the effects, so a copy that wrote all its volumes would be caught here.
  EXPECT_FALSE(onDisk.has_option(volumeSection, "effects"));
  EXPECT_EQ(onDisk.get(speechSection, "rate"), "40");
  EXPECT_EQ(onDisk.get(speechSection, "pitch"), "-10");

  {
    FolderLock held(paths.gamePath);
    adjust_sfx_volume(-0.5);
    testing::internal::CaptureStdout();
    game.finish_setting_writes(std::chrono::milliseconds(5000));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Warning: Failed to write local config: another copy of the game kept its folder locked\n");
  }
  // Only the music changes now, from 0.25 to 0.5. The effects, 1.0 less 0.5, come from the write
  // that failed under the lock.
  adjust_bgm_volume(0.25);
  game.finish_setting_writes();
  ASSERT_TRUE(onDisk.read_file(file.string()));
  EXPECT_EQ(onDisk.get(volumeSection, "effects"), "0.5");
  EXPECT_EQ(onDisk.get(volumeSection, "music"), "0.5");
  EXPECT_EQ(onDisk.get(volumeSection, "master"), "0.5");
  fs::remove_all(file);
}

TEST_F(ServicesTest, VolumeStepsClamp) {
  VolumeService& v = VolumeService::get_instance();
  // Ten plain subtractions of 0.1 from 1.0 leave about 1.4e-16, so the exact 0.0 needs more than a
  // clamp at the bottom.
  for (int i = 0; i < 10; ++i) v.adjust_sfx_volume(-0.1);
  EXPECT_EQ(v.sfxVolume, 0.0);
  v.adjust_sfx_volume(-0.1);
  EXPECT_EQ(v.sfxVolume, 0.0);
  // From 0.75, three steps would reach 1.05, so the last one is cut to 1.0.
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
  // Both sounds loop so that they are still playing at each check. One has a single volume, the
  // other a left and right pair that must keep its 2:1 balance: 0.8 and 0.4 become 0.4 and 0.2.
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
