// A game killed while it writes (a crash, a power button held, the session ended) must leave
// every save whole and config.ini either as it was or as it was about to become. A child
// process writes saves and config.ini without pause and is killed at a random moment, again
// and again; after each kill the files are read back as the next start of the game would.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "libbrannock/config.hpp"
#include "libbrannock/files.hpp"
#include "src/save_manager.hpp"
#include "support/headless_test.hpp"
#include "support/test_files.hpp"

namespace fs = std::filesystem;

namespace {

brannock::IniDocument score_table(int base) {
  brannock::IniDocument table;
  for (int place = 1; place <= 10; ++place) {
    table.set("scoreboard", "score_" + std::to_string(place), std::to_string(base - place));
    table.set("scoreboard", "name_" + std::to_string(place), "Player of " + std::to_string(base));
  }
  return table;
}

// Writes saves and the two tables in turn until it is killed; never returns.
[[noreturn]] void write_until_killed(const fs::path& saves, const fs::path& config, mirk::Player& player,
                                     const std::string& oldTable, const std::string& newTable, int round,
                                     int readyFd) {
  mirk::SaveManager manager(saves.string());
  manager.maxSaves = 3;  // old saves are deleted as new ones come: deletion is killed too
  int second = round * 100000;
  manager.now = [&second] { return std::chrono::system_clock::time_point{} + std::chrono::seconds(second); };
  (void)!::write(readyFd, "r", 1);
  for (int i = 0;; ++i) {
    ++second;
    player.set_coins(i % 100);
    (void)manager.create_save(player, 1 + i % 7, 0, std::string("escape_from_mirkhallow"), true);
    brannock::write_file_atomically(config.string(), i % 2 ? newTable : oldTable);
  }
}

// How long one save and one config.ini write take here, at the slowest of a few tries: the kills
// are spread over several of them whatever the build (a sanitized one is many times slower) and
// the disk.
int microseconds_of_one_write_round(const fs::path& scratch, mirk::Player& player, const std::string& table) {
  mirk::SaveManager manager(scratch.string());
  std::chrono::steady_clock::duration slowest{};
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    (void)manager.create_save(player, 1, 0, std::string("escape_from_mirkhallow"), true);
    brannock::write_file_atomically((scratch / "config.ini").string(), table);
    slowest = std::max(slowest, std::chrono::steady_clock::now() - start);
  }
  fs::remove_all(scratch);
  return static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(slowest).count());
}

}  // namespace

class CrashSafetyTest : public HeadlessTest {};

TEST_F(CrashSafetyTest, AWriterKilledAtAnyMomentLeavesWholeFiles) {
  const fs::path dir = testfiles::fresh_dir("mirk-crash-safety");
  const fs::path saves = dir / "saves";
  const fs::path config = dir / "config.ini";
  const std::string oldTable = score_table(5000).write_string();
  const std::string newTable = score_table(9000).write_string();
  brannock::write_file_atomically(config.string(), oldTable);
  brannock::SoundBank bank;
  mirk::Player player(3, 0, bank);
  player.add_item("shin_bone");

  std::mt19937 random(20241031);
  const int roundMicroseconds = microseconds_of_one_write_round(dir / "scratch", player, newTable);
  std::uniform_int_distribution<int> killAfterMicroseconds(0, std::max(4000, 4 * roundMicroseconds));
  int savesSeen = 0;
  int leftovers = 0;
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    std::cout.flush();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      write_until_killed(saves, config, player, oldTable, newTable, round, ready[1]);
    }
    ::close(ready[1]);
    char started = 0;
    ASSERT_EQ(::read(ready[0], &started, 1), 1);
    ::close(ready[0]);
    ::usleep(static_cast<useconds_t>(killAfterMicroseconds(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";

    const std::string text = *brannock::read_file(config.string());
    ASSERT_TRUE(text == oldTable || text == newTable) << text;

    mirk::SaveManager manager(saves.string());
    int onDisk = 0;
    for (const auto& entry : fs::directory_iterator(saves)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(".save_", 0) == 0) continue;  // a write cut short: never taken for a save
      ++onDisk;
      const auto loaded = manager.load_save(entry.path().string());
      ASSERT_TRUE(loaded) << name << ": " << loaded.reason();
      ASSERT_TRUE(mirk::SaveManager::check_save(*loaded)) << name;
    }
    EXPECT_EQ(manager.get_save_files().size(), static_cast<size_t>(onDisk)) << "a save was taken for damaged";
    savesSeen += onDisk;
  }
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename().string().rfind(".config.ini.tmp", 0) == 0) ++leftovers;
  }
  // The kills must have landed both between and inside writes for the test to mean anything.
  EXPECT_GT(savesSeen, 0);
  std::cout << "Saves read back whole: " << savesSeen << "; temporary config files left by killed writes: "
            << leftovers << std::endl;
  fs::remove_all(dir);
}
