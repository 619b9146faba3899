#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "libbrannock/exits.hpp"
#include "libbrannock/replay.hpp"
#include "src/game_selection.hpp"
#include "src/pack_sound_system.hpp"
#include "support/headless_test.hpp"
#include "support/test_files.hpp"

using namespace mirk;
namespace fs = std::filesystem;

using testfiles::fresh_dir;

TEST(GameSelection, ListsPackFoldersOnly) {
  fs::path base = fresh_dir("mirk-packs");
  for (const char* name : {"the_old_crypt", "the old crypt", "notes.md", "b_pack"}) fs::create_directories(base / "levels" / name);
  std::ofstream(base / "levels" / "readme.txt") << "not a pack";
  fs::create_directory_symlink(base / "levels", base / "levels" / "loop");  // a cycle stays harmless
  fs::create_directory_symlink(base / "levels" / "self", base / "levels" / "self");  // a link to itself is no pack
  set_levels_base_path(base);

  auto packs = get_available_games();
  EXPECT_EQ(packs, (std::vector<std::string>{"b_pack", "loop", "the old crypt", "the_old_crypt"}));
  EXPECT_EQ(pack_display_name("the_old_crypt"), "the old crypt");
  // Both folders show as "the old crypt"; choosing it gives the one with underscores.
  EXPECT_EQ(pack_folder_for("the old crypt", packs), "the_old_crypt");
  EXPECT_EQ(pack_folder_for("blank only", {"blank only"}), "blank only");
  EXPECT_EQ(pack_folder_for("old crypt two", {"a", "old crypt_two"}), "old crypt_two");
  EXPECT_EQ(get_level_path("b_pack", 3), base / "levels" / "b_pack" / "3.json");
  EXPECT_THROW(get_level_path("", 1), std::invalid_argument);

  set_levels_base_path(base / "nowhere");
  EXPECT_TRUE(get_available_games().empty());
  set_levels_base_path({});
  fs::remove_all(base);
}

class PackSoundsTest : public HeadlessTest {};

TEST_F(PackSoundsTest, PackClipsLayOverTheGeneralBank) {
  fs::path dir = fresh_dir("mirk-pack-sounds");
  auto write_clip = [](const fs::path& path) { testfiles::write_wav(path, 100, 44100); };
  write_clip(dir / "winter" / "enemies" / "zombie.wav");
  write_clip(dir / "winter" / "Jump.wav");
  std::ofstream(dir / "winter" / "broken.ogg") << "damaged";

  brannock::SoundBank general;
  auto jump = test_clip(0.1);
  auto zombie = test_clip(0.1);
  general.set("jump", jump);
  general.set("enemies/zombie", zombie);

  testing::internal::CaptureStdout();
  PackSoundSystem pack(general, dir / "winter");
  std::string out = testing::internal::GetCapturedStdout();

  EXPECT_EQ(*pack.find("jump"), jump);                 // keys compare with case
  ASSERT_TRUE(pack.contains("Jump"));
  EXPECT_NE(*pack.find("enemies/zombie"), zombie);     // replaced from the sub-folder
  EXPECT_EQ(*general.find("enemies/zombie"), zombie);  // the general bank is untouched
  EXPECT_EQ(out.rfind("Error loading pack sounds: ", 0), 0u) << out;

  PackSoundSystem plain(general, dir / "no-such-pack");
  EXPECT_EQ(plain.size(), general.size());
  EXPECT_EQ(*plain.find("jump"), jump);  // shared, not copied
  fs::remove_all(dir);
}

// A pack clip the game cannot use is named in one printed line, whatever the reason, and the pack's
// other clips still load; a folder that cannot be read is no reason to stay silent.
TEST_F(PackSoundsTest, EveryPackClipTheGameCannotUseIsNamedInOneLine) {
  const fs::path dir = fresh_dir("mirk-pack-sounds-bad");
  const fs::path pack = dir / "winter";
  struct Case {
    const char* name;
    std::function<void()> make;
    fs::path file;         // the file or folder the line names
    std::string reason;    // what the line says of it
    bool othersLoad;
  } cases[] = {
      {"a damaged clip", [&] { std::ofstream(pack / "broken.ogg") << "damaged"; }, pack / "broken.ogg",
       "not an Ogg Vorbis file", true},
      {"a clip too long to hold whole", [&] { testfiles::write_long_wav(pack / "long.wav", 3'100'000, 8000, 8); },
       pack / "long.wav", "it is too long (66 MB once decoded; a clip is at most 64 MB)", true},
      {"a folder in it that cannot be read",
       [&] {
         testfiles::write_wav(pack / "locked" / "bell.wav");
         fs::permissions(pack / "locked", fs::perms::none);
       },
       pack / "locked", "the folder cannot be read: Permission denied", true},
      {"its own folder cannot be read", [&] { fs::permissions(pack, fs::perms::none); }, pack,
       "the folder cannot be read: Permission denied", false},
  };
  brannock::SoundBank general;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(pack);
    testfiles::write_wav(pack / "Jump.wav");
    c.make();
    testing::internal::CaptureStdout();
    std::optional<PackSoundSystem> sounds;
    {
      testfiles::WithoutRootsRights asAPlayer;
      sounds.emplace(general, dir / "winter");
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error loading pack sounds: " + c.file.string() + ": " + c.reason + "\n");
    EXPECT_EQ(sounds->contains("Jump"), c.othersLoad);
    fs::permissions(pack, fs::perms::owner_all);
    if (fs::exists(pack / "locked")) fs::permissions(pack / "locked", fs::perms::owner_all);
  }
  fs::remove_all(dir);
}

class SelectGameTest : public HeadlessTest {};

TEST_F(SelectGameTest, NoPackMeansNoChoice) {
  fs::path base = fresh_dir("mirk-no-packs");
  set_levels_base_path(base);
  brannock::SoundBank bank;
  EXPECT_EQ(select_game(bank), std::nullopt);
  EXPECT_EQ(spoken().last(), "No games found in levels directory!");

  fs::create_directories(base / "levels" / "a_pack");
  script().press(brannock::key::Escape);
  EXPECT_EQ(select_game(bank), std::nullopt);
  EXPECT_EQ(spoken().last(), "Select an adventure");
  set_levels_base_path({});
  fs::remove_all(base);
}

// The recorded keys chose a pack by its place in the menu. A recording names the pack it played,
// so that when that pack is gone its replay stops with the reason instead of playing the pack that
// took its place; the same pack chosen again plays on.
TEST_F(SelectGameTest, AReplayStopsWhenItsRecordedPackIsGone) {
  const fs::path base = fresh_dir("mirk-replayed-pack");
  for (const char* pack : {"crypt", "marsh", "tower"}) fs::create_directories(base / "levels" / pack);
  set_levels_base_path(base);
  const fs::path recording = base / "session.rec";
  brannock::SoundBank bank;

  script().press(brannock::key::Down).press(brannock::key::Down).press(brannock::key::Return);  // past the prompt
  auto* manual = new brannock::ManualClock(0);
  script().use_clock(manual);  // the feed stands in for the keyboard, which has its own time
  const brannock::OrRefusal<> recorded = brannock::start_recording(recording.string(), std::unique_ptr<brannock::Clock>(manual));
  ASSERT_TRUE(recorded) << recorded.reason();
  EXPECT_EQ(select_game(bank), "marsh");
  brannock::stop_session();

  const brannock::OrRefusal<> replayed = brannock::start_replay(recording.string());
  ASSERT_TRUE(replayed) << replayed.reason();
  EXPECT_EQ(select_game(bank), "marsh");
  brannock::stop_session();

  fs::remove_all(base / "levels" / "marsh");
  const brannock::OrRefusal<> replayedWithout = brannock::start_replay(recording.string());
  ASSERT_TRUE(replayedWithout) << replayedWithout.reason();
  try {
    select_game(bank);
    ADD_FAILURE() << "the replay played another pack";
  } catch (const brannock::ReplayEnded& end) {
    EXPECT_EQ(end.status, 1);
    EXPECT_EQ(end.message, "The recorded session played the game pack \"marsh\", which is not installed; stopping the replay.");
  }
  brannock::stop_session();
  set_levels_base_path({});
  fs::remove_all(base);
}
