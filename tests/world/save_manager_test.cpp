/*
 * Drives saving and loading end to end through real files in a folder of the test's own. A player
 * is written out by create_save, comes back as a parsed record from get_save_files, and is put
 * into a player again by restore_player_state, with check_save and load_save judging records and
 * files on the way. Between those steps many tests edit the record or the files by hand to stand
 * for old, damaged or foreign saves. The save manager takes its time from the fixture's `stamp`,
 * so file names and the order of saves follow from how a test moves that value. Refusals are
 * checked for their wording and for what they must leave alone: bone dust, the player, and files
 * outside the folder.
 */
#include "src/save_manager.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>

#include "libbrannock/config_service.hpp"
#include "libbrannock/scoreboard.hpp"
#include "support/headless_test.hpp"
#include "support/player_state.hpp"

namespace fs = std::filesystem;
using mirk::SaveManager;
using mirk::SaveRecord;

namespace {

// The parts are read as local time, so a name built from local time comes out the same in whatever
// zone the tests run. std::tm counts years from 1900 and months from 0: October 2024 goes in as
// 124 and 9.
std::chrono::system_clock::time_point local_instant(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // Minus one lets mktime work out whether summer time applies on that date. A fixed 0 would move
  // the hour in zones where it is in force, and the expected file names with it.
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

// Replaces what the file held. The stream is a temporary, so it is flushed and closed when the
// statement ends and the next line can already read the file.
void write_text(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A file that cannot be opened reads as empty text, so a comparison with expected content fails
// rather than throwing.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// Fixture with a save manager on an empty folder, a clock the test sets by hand and a player at x
// 10. The manager asks for the time at each save, so changing `stamp` is enough to date the next
// one.
class SaveManagerTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    folder = fw->config_home() / "save-tests" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Clears what an earlier run left. This has to come before the manager is built, because its
    // constructor makes the folder and the tests write into it straight away.
    fs::remove_all(folder);
    manager = std::make_unique<SaveManager>(folder.string());
    stamp = local_instant(2024, 10, 31, 23, 5, 9);
    // Captures the fixture, not the value, so later changes to `stamp` are seen.
    manager->now = [this] { return stamp; };
    clock().set(1000);
    player = std::make_unique<mirk::Player>(10.0, 0.0, bank);
  }

  // Saves for free at the current stamp and moves the stamp on by `secondsLater`; the save's name.
  std::string save_free(int level = 2, int secondsLater = 1) {
    // The last argument waives the bone dust, so tests that are not about the cost need not supply
    // any.
    auto saved = manager->create_save(*player, level, 0, std::string("graveyard"), true);
    EXPECT_TRUE(saved) << saved.reason();
    // Moves on after the save, so the file carries the time from before the step. With the default
    // of one second, saves in a row get different names; passing 0 makes them compete for one.
    stamp += std::chrono::seconds(secondsLater);
    return saved ? *saved : "";
  }

  // Names everything in the folder, valid save or not. Directory order is unspecified, so the
  // names are sorted before they are compared.
  std::vector<std::string> file_names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // For tests that have made one save. With an empty list it records a failure and gives a default
  // record, since front() on an empty vector is undefined.
  SaveRecord only_save() {
    auto saves = manager->get_save_files();
    EXPECT_EQ(saves.size(), 1u);
    return saves.empty() ? SaveRecord() : saves.front().saveData;
  }

  fs::path folder;
  std::unique_ptr<SaveManager> manager;
  std::chrono::system_clock::time_point stamp;
  // Declared before the player built with it, so it is destroyed after that player.
  brannock::SoundBank bank;
  std::unique_ptr<mirk::Player> player;
};

TEST_F(SaveManagerTest, SavingCostsTwoHundredSaveBoneDustUnlessTheCostIsWaived) {
  // One short of the price: the refusal must neither spend the dust nor leave a file.
  player->set_save_bone_dust(199);
  EXPECT_EQ(manager->create_save(*player, 2, 0, std::string("graveyard")).reason(),
            "Not enough bone dust to save (need 200)");
  EXPECT_EQ(player->get_save_bone_dust(), 199);
  EXPECT_FALSE(manager->has_saves());

  player->set_save_bone_dust(250);
  auto saved = manager->create_save(*player, 2, 0, std::string("graveyard"));
  ASSERT_TRUE(saved) << saved.reason();
  EXPECT_EQ(*saved, "save_2024-10-31_23-05-09.pickle");
  EXPECT_EQ(player->get_save_bone_dust(), 50);
  // The file holds the balance after paying, 250 - 200 = 50, so the price is taken before the
  // player's state is recorded. Otherwise loading the save would give the 200 back.
  EXPECT_EQ(only_save()["playerState"]["saveBoneDust"], 50);

  player->set_save_bone_dust(0);
  stamp += std::chrono::seconds(1);
  EXPECT_TRUE(manager->create_save(*player, 2, 0, std::string("graveyard"), true));
  EXPECT_EQ(player->get_save_bone_dust(), 0);
  EXPECT_EQ(manager->get_save_files().size(), 2u);
}

TEST_F(SaveManagerTest, ASaveNeedsAGameAndALevel) {
  // Exactly the price, so the refusals below come from the missing game or level and not from the
  // cost.
  player->set_save_bone_dust(200);
  EXPECT_EQ(manager->create_save(*player, 2, 0, std::nullopt).reason(), "No game selected to save");
  EXPECT_EQ(manager->create_save(*player, std::nullopt, 0, std::string("graveyard")).reason(),
            "No current level to save");
  EXPECT_EQ(player->get_save_bone_dust(), 200);
  EXPECT_TRUE(file_names().empty());
}

TEST_F(SaveManagerTest, AFailedWriteGivesTheBoneDustBack) {
  // Root may write anywhere, so the folder is made unusable by putting a file in its place.
  fs::remove_all(folder);
  write_text(folder, "not a folder");
  player->set_save_bone_dust(250);
  auto saved = manager->create_save(*player, 2, 0, std::string("graveyard"));
  ASSERT_FALSE(saved);
  // rfind with position 0 tests for a prefix. The words after it describe the failure and are left
  // open.
  EXPECT_EQ(saved.reason().rfind("Failed to save game: ", 0), 0u) << saved.reason();
  EXPECT_EQ(player->get_save_bone_dust(), 250);
  EXPECT_EQ(read_text(folder), "not a folder");

  // The same when the folder could not be made in the first place.
  testing::internal::CaptureStdout();
  // The parent is now a plain file, so no folder can be made below it. The constructor reports
  // this on standard output and still yields a manager, whose saves are then refused without cost.
  SaveManager blocked((folder / "inside").string());
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Error creating save folder"), std::string::npos);
  EXPECT_FALSE(blocked.create_save(*player, 2, 0, std::string("graveyard")));
  EXPECT_EQ(player->get_save_bone_dust(), 250);
}

// Two saves within one second (two copies of the game, a clock set back) each keep their file.
TEST_F(SaveManagerTest, SavesInTheSameSecondEachKeepTheirOwnFile) {
  player->set_coins(1);
  save_free(2, 0);
  player->set_coins(2);
  // 23:05:09.4 is still second 09, so the plain name is taken and the second save gets the suffix
  // -2.
  stamp += std::chrono::milliseconds(400);
  EXPECT_EQ(save_free(2, 0), "save_2024-10-31_23-05-09-2.pickle");
  // '-' sorts before '.', which puts the later file first here.
  EXPECT_EQ(file_names(),
            (std::vector<std::string>{"save_2024-10-31_23-05-09-2.pickle", "save_2024-10-31_23-05-09.pickle"}));
  auto saves = manager->get_save_files();
  ASSERT_EQ(saves.size(), 2u);
  EXPECT_EQ(saves[0].saveData["playerState"]["coins"], 2);  // the later one is listed first

  // Within one minute, saves of one game and level read the same in the menu.
  EXPECT_EQ(saves[0].displayName, "October 31 11:05PM graveyard Level 2");
  EXPECT_EQ(saves[1].displayName, saves[0].displayName);
}

// Saves stamped by a clock ahead of this one (another machine's, or this one before it was set
// back) must not push out the save the player has just been told was made.
TEST_F(SaveManagerTest, ASaveJustWrittenIsKeptWhateverTheClocksSay) {
  const auto now = stamp;
  // A year ahead, so the ten saves that fill the folder all bear later stamps than the one made
  // after the clock goes back.
  stamp += std::chrono::hours(24 * 365);
  for (int i = 1; i <= 10; ++i) {
    player->set_coins(i);
    save_free(i);
  }
  // The system stamped these files as written long ago, oldest first.
  const auto files = manager->get_save_files();
  // The list runs from newest to oldest, so file 0 becomes 100 hours old and file 9, the first one
  // saved, 109 hours. Age by write time then agrees with the order of saving.
  for (size_t i = 0; i < files.size(); ++i) {
    fs::last_write_time(files[i].filepath, fs::file_time_type::clock::now() - std::chrono::hours(100 + i));
  }
  const std::string oldestWritten = files.back().filepath;  // coins 1
  // The eleventh save now has the earliest stamp but the latest write time. Judged by stamp it
  // would be the one to go; the file with the oldest write time must go instead.
  stamp = now;
  player->set_coins(99);
  const std::string name = save_free(5);
  const fs::path justWritten = folder / name;
  EXPECT_TRUE(fs::exists(justWritten)) << name;
  EXPECT_FALSE(fs::exists(oldestWritten));
  EXPECT_EQ(manager->get_save_files().size(), 10u);
}

TEST_F(SaveManagerTest, OnlyTheTenNewestValidSavesRemain) {
  // Readable JSON without the contents of a save. It must neither use up one of the ten places nor
  // be deleted to make room.
  write_text(folder / "save_0000-keep.pickle", R"({"playerState": {}, "game_state": {}, "version": "1.0"})");
  for (int i = 1; i <= 11; ++i) {
    player->set_coins(i);
    save_free(i);
  }
  auto saves = manager->get_save_files();
  ASSERT_EQ(saves.size(), 10u);
  // Eleven saves for ten places: the one with coins 1 is dropped, leaving 11 down to 2.
  EXPECT_EQ(saves.front().saveData["playerState"]["coins"], 11);
  EXPECT_EQ(saves.back().saveData["playerState"]["coins"], 2);
  EXPECT_FALSE(fs::exists(folder / "save_2024-10-31_23-05-09.pickle"));  // the first save
  EXPECT_TRUE(fs::exists(folder / "save_0000-keep.pickle"));             // not valid, so not counted
  EXPECT_EQ(file_names().size(), 11u);
}

// Every kind of bad file: listed files are deleted only when their content is damaged; anything
// else is reported and left as it is, and nothing outside the folder is touched.
TEST_F(SaveManagerTest, BadFilesAreReportedAndOnlyDamagedOnesDeleted) {
  save_free();
  const std::string good = read_text(folder / "save_2024-10-31_23-05-09.pickle");
  // These two variants stay well-formed JSON and break one detail each, so they must be reported
  // as wrong in structure and kept.
  SaveRecord noSaveBoneDust = SaveRecord::parse(good);
  noSaveBoneDust["playerState"].erase("saveBoneDust");
  SaveRecord badTime = SaveRecord::parse(good);
  badTime["game_state"]["saveTime"] = "yesterday";

  struct Case {
    std::string name;
    std::string content;
    std::string message;
    bool deleted;
  };
  // Text that does not parse counts as damage and is deleted; NaN is not JSON and 1e400 does not
  // fit a double, so both belong there. The 100000 nested brackets are well formed but refused as
  // a reading error, which leaves the file in place.
  const std::vector<Case> cases = {
      {"truncated", good.substr(0, good.size() / 2), "Corrupted save file", true},
      {"empty", "", "Corrupted save file", true},
      {"zeros", std::string(4096, '\0'), "Corrupted save file", true},
      {"nan", R"({"playerState": {"xPos": NaN}})", "Corrupted save file", true},
      {"beyond_double", R"({"playerState": {"xPos": 1e400}})", "Corrupted save file", true},
      {"list", "[1, 2, 3]", "Invalid save file structure", false},
      {"no_save_bone_dust", noSaveBoneDust.dump(), "Invalid save file structure", false},
      {"bad_time", badTime.dump(), "Invalid save file structure", false},
      {"deep", std::string(100000, '[') + std::string(100000, ']'), "Error reading save file", false},
  };
  for (const Case& c : cases) write_text(folder / ("save_" + c.name + ".pickle"), c.content);

  fs::create_directory(folder / "save_folder.pickle");
  const fs::path outside = folder.parent_path() / "outside.txt";
  write_text(outside, good);
  // The target holds a good save, so this entry is refused for being a link and not for its
  // content.
  fs::create_symlink(outside, folder / "save_link.pickle");
  {
    // Past the size limit, without writing 100 MB: a sparse file.
    int fd = ::open((folder / "save_huge.pickle").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // 104857601 bytes, one more than 100 MiB.
    ASSERT_EQ(::ftruncate(fd, 100 * 1024 * 1024 + 1), 0);
    ::close(fd);
  }

  testing::internal::CaptureStdout();
  auto saves = manager->get_save_files();
  std::string log = testing::internal::GetCapturedStdout();

  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].filepath, (folder / "save_2024-10-31_23-05-09.pickle").string());
  for (const Case& c : cases) {
    std::string path = (folder / ("save_" + c.name + ".pickle")).string();
    // A structure message ends after the path, while the others go on with a colon and a detail
    // that is not compared.
    std::string line = c.message == "Invalid save file structure" ? c.message + ": " + path + "\n"
                                                                    : c.message + " " + path + ": ";
    EXPECT_NE(log.find(line), std::string::npos) << c.name << "\n" << log;
    EXPECT_EQ(fs::exists(path), !c.deleted) << c.name;
    EXPECT_EQ(log.find("Removed corrupted save file: " + path) != std::string::npos, c.deleted) << c.name;
  }
  for (const char* kept : {"save_folder.pickle", "save_link.pickle", "save_huge.pickle"}) {
    EXPECT_NE(log.find(std::string("Error reading save file ") + (folder / kept).string() + ": "), std::string::npos)
        << kept << "\n" << log;
    // symlink_status looks at the entry itself; a plain exists would follow the link and answer
    // for the file outside.
    EXPECT_TRUE(fs::exists(fs::symlink_status(folder / kept))) << kept;
  }
  EXPECT_EQ(read_text(outside), good);

  // A save whose name a link already has takes the next name: neither the link nor the file it
  // points to is touched.
  stamp = local_instant(2024, 11, 1, 0, 0, 0);
  fs::remove(folder / "save_2024-11-01_00-00-00.pickle");
  fs::create_symlink(outside, folder / "save_2024-11-01_00-00-00.pickle");
  // Makes the new save differ from `good`, so writing through the link would show in the outside
  // file.
  player->set_coins(77);
  EXPECT_EQ(save_free(), "save_2024-11-01_00-00-00-2.pickle");
  EXPECT_EQ(read_text(outside), good);
  EXPECT_TRUE(fs::is_symlink(folder / "save_2024-11-01_00-00-00.pickle"));
}

TEST_F(SaveManagerTest, LoadingReadsOnlySavesOfTheFolder) {
  save_free();
  auto saves = manager->get_save_files();
  ASSERT_EQ(saves.size(), 1u);
  auto loaded = manager->load_save(saves[0].filepath);
  ASSERT_TRUE(loaded) << loaded.reason();
  EXPECT_EQ(*loaded, saves[0].saveData);

  const fs::path outside = folder.parent_path() / "save_elsewhere.pickle";
  // The copy lies in the parent folder, which SetUp does not clear, so one from an earlier run may
  // be there. Its content is a good save; being outside the folder is what gets it refused.
  fs::copy_file(saves[0].filepath, outside, fs::copy_options::overwrite_existing);
  auto refused = manager->load_save(outside.string());
  EXPECT_FALSE(refused);
  EXPECT_EQ(refused.reason().rfind("Failed to load save: ", 0), 0u);

  // Damaged after it was listed: load_save has to read the file again and cannot rely on the
  // earlier listing.
  write_text(saves[0].filepath, "{\"playerState\":");
  auto damaged = manager->load_save(saves[0].filepath);
  EXPECT_FALSE(damaged);
  EXPECT_EQ(damaged.reason().rfind("Failed to load save: ", 0), 0u);
}

TEST_F(SaveManagerTest, RestoreBringsBackThePlayerAsSaved) {
  // The numbers set below differ from one another, so two fields swapped on the way through the
  // file would be noticed.
  player->place_at(42.5, 1.0);
  PlayerTestAccess::set_health(*player, 7);
  player->set_max_health(14);
  player->set_lives(3);
  player->set_coins(61);
  player->set_jack_o_lanterns(5);
  player->add_shin_bone(2);
  player->add_item("guts");
  player->add_item("cauldron");
  player->add_weapon(mirk::Weapon::create_witch_broom());
  auto custom = mirk::Weapon::create_from_json(
      {{"name", "bone_bow"}, {"damage", 4}, {"range", 9.5}, {"attack_sound", "bow"}, {"hit_sound", "bow_hit"},
       {"key", 5}, {"weapon_type", "projectile"}, {"ammo_type", "shin_bone"}, {"ammo_cost", 2},
       {"requires", {{"shin_bone", 3}}}, {"craft_sound", "craft"}});
  ASSERT_TRUE(custom) << custom.reason();
  player->set_custom_weapons(nlohmann::json::array({{{"name", "bone_bow"}, {"damage", 4}}}));
  // The bow joins the starting weapon and the broom, so it is third in the list, and it is the one
  // in hand when the game is saved.
  player->equip_weapon(player->add_crafted_weapon(*custom));
  player->get_stats().update_stat("Enemies killed", 4);
  player->get_stats().total["Custom note"] = "fractions stay 0.5";
  player->get_scoreboard().set_score(12345);
  save_free();
  SaveRecord record = only_save();

  auto fresh = std::make_unique<mirk::Player>(0.0, 0.0, bank);
  ASSERT_TRUE(SaveManager::restore_player_state(*fresh, record));
  EXPECT_EQ(fresh->get_x(), 42.5);
  EXPECT_EQ(fresh->get_health(), 7);
  EXPECT_EQ(fresh->get_max_health(), 14);
  EXPECT_EQ(fresh->get_lives(), 3);
  EXPECT_EQ(fresh->get_coins(), 61);
  EXPECT_EQ(fresh->get_jack_o_lanterns(), 5);
  EXPECT_EQ(fresh->get_shin_bones(), 2);
  EXPECT_EQ(fresh->get_collected_items(), (std::vector<std::string>{"guts", "cauldron"}));
  ASSERT_EQ(fresh->get_weapons().size(), 3u);
  const mirk::Weapon& bow = fresh->get_weapons()[2];
  // Compares addresses: the weapon in hand must be the entry in the new player's own list, not a
  // copy of it.
  EXPECT_EQ(fresh->get_current_weapon(), &bow);
  EXPECT_EQ(bow.range, 9.5);
  EXPECT_EQ(bow.keyBinding, 5);
  EXPECT_EQ(bow.displayName, "bone_bow");
  EXPECT_EQ(bow.weaponType, "projectile");
  EXPECT_EQ(bow.ammoType, "shin_bone");
  EXPECT_EQ(bow.ammoCost, 2);
  EXPECT_EQ(bow.craftRequirements, (std::map<std::string, int>{{"shin_bone", 3}}));
  EXPECT_EQ(bow.craftSound, "craft");
  EXPECT_EQ(fresh->get_weapons()[1].speedBonus, 1.17);
  EXPECT_EQ(*fresh->get_custom_weapons(), *player->get_custom_weapons());
  EXPECT_EQ(*fresh->get_crafted_custom_weapons(), *player->get_crafted_custom_weapons());
  EXPECT_EQ(fresh->get_stats().total, player->get_stats().total);
  EXPECT_EQ(fresh->get_stats().level, player->get_stats().level);
  EXPECT_EQ(fresh->get_scoreboard().get_score(), 12345);
  // Whole numbers and fractions keep their kind through the file.
  EXPECT_TRUE(record["playerState"]["health"].is_number_integer());
  EXPECT_TRUE(record["playerState"]["weapons"][0]["damage"].is_number_float());
}

// A game goes on at the difficulty it was saved at, whatever the settings say now; a save from
// before there were difficulties was made at normal.
TEST_F(SaveManagerTest, ASaveKeepsItsDifficulty) {
  player->set_difficulty(mirk::Difficulty::gentle);
  save_free();
  SaveRecord record = only_save();

  auto fresh = std::make_unique<mirk::Player>(0.0, 0.0, bank);
  // Set to something other than the saved value, so "gentle" can only come from the record.
  fresh->set_difficulty(mirk::Difficulty::hard);
  ASSERT_TRUE(SaveManager::restore_player_state(*fresh, record));
  EXPECT_EQ(fresh->get_difficulty(), mirk::Difficulty::gentle);
  EXPECT_EQ(fresh->get_scoreboard().entryTag, "gentle");

  // The player is at gentle by now, so this also shows that a missing difficulty means normal and
  // not whatever the player had before.
  record["playerState"].erase("difficulty");
  ASSERT_TRUE(SaveManager::restore_player_state(*fresh, record));
  EXPECT_EQ(fresh->get_difficulty(), mirk::Difficulty::normal);
  EXPECT_EQ(fresh->get_scoreboard().entryTag, "");
}

TEST_F(SaveManagerTest, OldBroomsAndNunchucksAreTunedOnLoad) {
  player->add_weapon(mirk::Weapon::create_witch_broom());
  player->add_weapon(mirk::Weapon::create_nunchucks());
  save_free();
  SaveRecord record = only_save();
  // A reference into the record, so the edits below change what is restored.
  SaveRecord& weapons = record["playerState"]["weapons"];
  // Bonuses of 1.0 and a cooldown of 500 are the old values; loading raises them to 1.17 and 1.25
  // and lowers the cooldown to 250.
  weapons[1]["speedBonus"] = 1.0;
  weapons[1]["jumpDurationBonus"] = 1.0;
  weapons[2]["cooldown"] = 500;
  // A renamed broom is still the broom.
  weapons[1]["name"] = "candy_sled";
  ASSERT_TRUE(SaveManager::restore_player_state(*player, record));
  EXPECT_EQ(player->get_weapons()[1].speedBonus, 1.17);
  EXPECT_EQ(player->get_weapons()[1].jumpDurationBonus, 1.25);
  EXPECT_EQ(player->get_weapons()[2].cooldown, 250);

  weapons[2]["cooldown"] = 400;  // tuned by hand: left alone
  // Without an original name, the current name is taken for it.
  weapons[2].erase("originalName");
  weapons[2]["name"] = "nunchucks";
  ASSERT_TRUE(SaveManager::restore_player_state(*player, record));
  EXPECT_EQ(player->get_weapons()[2].cooldown, 400);
  EXPECT_EQ(player->get_weapons()[2].originalName, "nunchucks");
}

TEST_F(SaveManagerTest, TheConfigurationTableWinsOverSavedHighScores) {
  auto& config = brannock::ConfigService::get_instance();
  config.localConfig.set("scoreboard", "score_1", "500");
  config.localConfig.set("scoreboard", "name_1", "Old");
  config.write_local_config();
  player->get_scoreboard() = brannock::Scoreboard(300);  // reads the table just written
  save_free();
  SaveRecord record = only_save();
  EXPECT_EQ(record["playerState"]["scoreboard"]["highScores"][0]["name"], "Old");

  // Changed after the save was made. The record still says Old with 500, and the restored table
  // must show Newer with 9000.
  config.localConfig.set("scoreboard", "score_1", "9000");
  config.localConfig.set("scoreboard", "name_1", "Newer");
  config.write_local_config();
  ASSERT_TRUE(SaveManager::restore_player_state(*player, record));
  EXPECT_EQ(player->get_scoreboard().get_score(), 300);
  EXPECT_EQ(player->get_scoreboard().get_high_scores()[0], (brannock::HighScore{"Newer", 9000}));
  // The configuration service is shared by the whole process, so the section is removed for the
  // tests that follow.
  config.localConfig.remove_section("scoreboard");
  config.write_local_config();
}

// A save that lists fine but holds something the player cannot take is refused whole.
TEST_F(SaveManagerTest, ARecordThatCannotBeRestoredLeavesThePlayerUntouched) {
  // Gives the saved list a second entry, which several of the breakages below alter at index 1.
  player->add_weapon(mirk::Weapon::create_nunchucks());
  save_free();
  const SaveRecord good = only_save();
  // Health, item and held weapon are set or noted after the save, so a restore that stopped
  // halfway would show against them.
  PlayerTestAccess::set_health(*player, 9);
  player->add_item("guts");
  const mirk::Weapon* held = player->get_current_weapon();

  // Each entry is a copy of a valid weapon, so the number of them is what must be refused.
  SaveRecord tenThousand = SaveRecord::array();
  for (int i = 0; i < 10000; ++i) tenThousand.push_back(good["playerState"]["weapons"][0]);
  // Each entry spoils one thing in an otherwise good record. 18446744073709551616 is 2 to the
  // power 64, one past the largest unsigned 64-bit value, so it is parsed from text instead of
  // written as a C++ literal.
  const std::vector<std::pair<std::string, std::function<void(SaveRecord&)>>> breakages = {
      {"no weapons", [](SaveRecord& r) { r["playerState"].erase("weapons"); }},
      {"health as text", [](SaveRecord& r) { r["playerState"]["health"] = "full"; }},
      {"huge lives", [](SaveRecord& r) { r["playerState"]["lives"] = 1e300; }},
      {"lives past 64 bits", [](SaveRecord& r) { r["playerState"]["lives"] = SaveRecord::parse("18446744073709551616"); }},
      {"infinite position", [](SaveRecord& r) { r["playerState"]["xPos"] = std::numeric_limits<double>::infinity(); }},
      {"coins below 0", [](SaveRecord& r) { r["playerState"]["coins"] = -1; }},
      {"10000 weapons", [&](SaveRecord& r) { r["playerState"]["weapons"] = tenThousand; }},
      {"weapon without attackDuration", [](SaveRecord& r) { r["playerState"]["weapons"][1].erase("attackDuration"); }},
      {"weapon type", [](SaveRecord& r) { r["playerState"]["weapons"][1]["weaponType"] = "laser"; }},
      {"inventory of numbers", [](SaveRecord& r) { r["playerState"]["inventory"] = {1, 2}; }},
      {"stats as a list", [](SaveRecord& r) { r["playerState"]["stats"] = SaveRecord::array(); }},
      {"score as text", [](SaveRecord& r) { r["playerState"]["scoreboard"]["currentScore"] = "lots"; }},
      {"unknown difficulty", [](SaveRecord& r) { r["playerState"]["difficulty"] = "easy"; }},
      {"no player state", [](SaveRecord& r) { r.erase("playerState"); }},
  };
  for (const auto& [name, breakIt] : breakages) {
    SaveRecord record = good;
    breakIt(record);
    auto restored = SaveManager::restore_player_state(*player, record);
    ASSERT_FALSE(restored) << name;
    EXPECT_EQ(restored.reason().rfind("Failed to load save: ", 0), 0u) << name << ": " << restored.reason();
    // The check made without a player must refuse the same records as the restore does.
    EXPECT_FALSE(SaveManager::check_save(record)) << name;
    EXPECT_EQ(player->get_health(), 9) << name;
    EXPECT_EQ(player->get_inventory().size(), 1u) << name;
    EXPECT_EQ(player->get_weapons().size(), 2u) << name;
    EXPECT_EQ(player->get_current_weapon(), held) << name;
  }
}

TEST_F(SaveManagerTest, WhereTheGameGoesOnIsCheckedBeforeItBecomesAPath) {
  clock().set(5000);
  // The start time may be negative: at tick 5000 with a start of -55000, the time played is 5000 +
  // 55000 = 60000 ms.
  auto saved = manager->create_save(*player, 3, int64_t{-55000}, std::string("graveyard"), true);
  ASSERT_TRUE(saved) << saved.reason();
  SaveRecord record = only_save();
  auto check = SaveManager::check_save(record);
  ASSERT_TRUE(check) << check.reason();
  EXPECT_EQ(check->levelNumber, 3);
  EXPECT_EQ(check->gameName, "graveyard");
  // A minute was played before this save; a later run at tick 500 counts on from there.
  EXPECT_EQ(check->playTimeMs, 60000);
  // Gives -59500, so that at tick 500 the difference is again the 60000 ms already played.
  EXPECT_EQ(SaveManager::resumed_start_time(*check, 500), 500 - 60000);

  // The game's name becomes part of a path, so separators and parent steps must be refused.
  for (const char* pack : {"../escape", "", "a/b", ".."}) {
    SaveRecord bad = record;
    bad["game_state"]["currentGame"] = pack;
    EXPECT_FALSE(SaveManager::check_save(bad)) << pack;
  }
  SaveRecord levelZero = record;
  levelZero["game_state"]["currentLevel"] = 0;
  EXPECT_FALSE(SaveManager::check_save(levelZero));
  SaveRecord older = record;
  older["game_state"].erase("playTime");
  // A record without a play time is accepted and counts from 0.
  EXPECT_EQ(SaveManager::check_save(older)->playTimeMs, 0);
}

TEST_F(SaveManagerTest, ASaveDuringAWebSlowdownKeepsTheWeaponsOwnTiming) {
  int own = player->get_current_weapon()->attackDuration;
  player->apply_web_penalty(1000);
  // Makes sure the slowdown is in force; otherwise the saved duration would prove nothing.
  ASSERT_EQ(player->get_current_weapon()->attackDuration, 2 * own);
  save_free();
  EXPECT_EQ(only_save()["playerState"]["weapons"][0]["attackDuration"], own);

  // Restoring during a slowdown: its end gives back the speed and leaves the new weapons alone.
  ASSERT_TRUE(SaveManager::restore_player_state(*player, only_save()));
  // The restored weapon already has its own duration, so undoing the doubling on it would leave
  // half.
  player->end_web_penalty();
  EXPECT_EQ(player->get_current_weapon()->attackDuration, own);
  EXPECT_EQ(player->get_move_speed(), 0.05);
}
