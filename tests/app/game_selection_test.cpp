#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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
  PackSoundSystem pack(general, dir.string(), std::string("winter"));
  std::string out = testing::internal::GetCapturedStdout();

  EXPECT_EQ(*pack.find("jump"), jump);                 // keys compare with case
  ASSERT_TRUE(pack.contains("Jump"));
  EXPECT_NE(*pack.find("enemies/zombie"), zombie);     // replaced from the sub-folder
  EXPECT_EQ(*general.find("enemies/zombie"), zombie);  // the general bank is untouched
  EXPECT_EQ(out.rfind("Error loading pack sounds: ", 0), 0u) << out;

  PackSoundSystem plain(general, dir.string(), std::string("no-such-pack"));
  EXPECT_EQ(plain.size(), general.size());
  EXPECT_EQ(*plain.find("jump"), jump);  // shared, not copied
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
