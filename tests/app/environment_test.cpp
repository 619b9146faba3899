// Start-up in the environments a player's desktop may hand the game: the configuration folder
// follows XDG_CONFIG_HOME, then HOME, then the account's home; when it cannot be made at all the
// game still starts, and saving and the high-score table say why they cannot keep anything.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "app/mirkhallow.hpp"
#include "libbrannock/config_service.hpp"
#include "libbrannock/paths.hpp"
#include "src/game_selection.hpp"
#include "libbrannock/speech.hpp"
#include "support/headless_test.hpp"
#include "support/test_files.hpp"

namespace fs = std::filesystem;

namespace {

void set_or_unset(const char* name, const std::optional<std::string>& value) {
  if (value) setenv(name, value->c_str(), 1);
  else unsetenv(name);
}

}  // namespace

class EnvironmentTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    if (const char* home = std::getenv("HOME")) savedHome = home;
    scratch = testfiles::fresh_dir("mirk-environment");
  }
  void TearDown() override {
    setenv("XDG_CONFIG_HOME", fw->config_home().c_str(), 1);
    set_or_unset("HOME", savedHome);
    fs::remove_all(scratch);
  }

  std::optional<std::string> savedHome;
  fs::path scratch;
};

TEST_F(EnvironmentTest, TheGameStartsWhereverItsConfigurationFolderIs) {
  std::ofstream(scratch / "a-file") << "not a folder";
  const std::string home = (scratch / "home").string();
  struct Case {
    const char* name;
    std::optional<std::string> xdg;
    std::optional<std::string> home;
    std::optional<fs::path> folder;  // where saves and config.ini go; nothing when it cannot be made
  } cases[] = {
      {"XDG_CONFIG_HOME set", (scratch / "xdg").string(), home, scratch / "xdg/brannock/mirkhallow"},
      {"XDG_CONFIG_HOME unset", std::nullopt, home, scratch / "home/.config/brannock/mirkhallow"},
      {"XDG_CONFIG_HOME empty", "", home, scratch / "home/.config/brannock/mirkhallow"},
      {"XDG_CONFIG_HOME a file", (scratch / "a-file").string(), home, std::nullopt},
      {"XDG_CONFIG_HOME below a file", (scratch / "a-file/config").string(), home, std::nullopt},
      {"XDG_CONFIG_HOME unwritable", "/proc/mirkhallow-config", home, std::nullopt},
      {"XDG_CONFIG_HOME read-only", (scratch / "read-only").string(), home, std::nullopt},
  };
  fs::create_directory(scratch / "read-only");
  fs::permissions(scratch / "read-only", fs::perms::owner_read | fs::perms::owner_exec);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two cases share a folder; a save left by the first, made in another second, would be a
    // second file there.
    if (c.folder) fs::remove_all(*c.folder);
    set_or_unset("XDG_CONFIG_HOME", c.xdg);
    set_or_unset("HOME", c.home);
    testfiles::WithoutRootsRights asAPlayer;
    testing::internal::CaptureStdout();
    std::unique_ptr<mirk::Mirkhallow> app;
    EXPECT_NO_THROW(app = std::make_unique<mirk::Mirkhallow>());
    const std::string startup = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(app);

    mirk::Player player(0, 0, app->sounds);
    testing::internal::CaptureStdout();
    const auto saved = app->saveManager.create_save(player, 2, 0, std::string("escape_from_mirkhallow"), true);
    brannock::ConfigService::get_instance().localConfig.set("scoreboard", "score_1", "5");
    brannock::ConfigService::get_instance().write_local_config();
    const std::string later = testing::internal::GetCapturedStdout();

    if (c.folder) {
      EXPECT_EQ(startup, "");
      EXPECT_TRUE(saved) << saved.reason();
      EXPECT_EQ(app->saveManager.saveDir, c.folder->string());
      EXPECT_EQ(app->saveManager.get_save_files().size(), 1u);
      EXPECT_TRUE(fs::is_regular_file(*c.folder / "config.ini"));
      EXPECT_EQ(later, "");
    } else {
      EXPECT_EQ(startup.rfind("Error creating game directory: ", 0), 0u) << startup;
      ASSERT_FALSE(saved);
      // The folder and the reason, never the name of the temporary file the write began with.
      const std::string why = saved.reason();
      EXPECT_EQ(why.rfind("Failed to save game: cannot write in " + app->saveManager.saveDir + ": ", 0), 0u) << why;
      EXPECT_EQ(why.find(".tmp"), std::string::npos) << why;
      EXPECT_NE(later.find("Warning: Failed to write local config: "), std::string::npos) << later;
    }
  }
}

// Configuration, saves and the player's own packs all follow the account's home folder, never
// the folder the game happened to be started in (for the launcher, the installed data folder).
TEST(UserConfigDir, WithoutHomeTheAccountsHomeFolderIsUsed) {
  auto saved = [](const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  const auto savedXdg = saved("XDG_CONFIG_HOME"), savedData = saved("XDG_DATA_HOME"), savedHome = saved("HOME");
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("HOME");
  const std::string config = brannock::user_config_dir();
  unsetenv("XDG_DATA_HOME");
  const std::optional<fs::path> packs = mirk::player_data_path();
  setenv("XDG_DATA_HOME", "relative/data", 1);  // not an absolute path: not a place to use
  const std::optional<fs::path> packsWithRelativeData = mirk::player_data_path();
  set_or_unset("XDG_CONFIG_HOME", savedXdg);
  set_or_unset("XDG_DATA_HOME", savedData);
  set_or_unset("HOME", savedHome);
  const passwd* account = ::getpwuid(::getuid());
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(config, (fs::path(account->pw_dir) / ".config").string());
  EXPECT_EQ(packs, fs::path(account->pw_dir) / ".local" / "share" / "mirkhallow");
  EXPECT_EQ(packsWithRelativeData, packs);
}

TEST(SpeechServer, OneThatCannotBeReachedGivesNoProviderSoTheNextVoiceIsTried) {
  const char* address = std::getenv("SPEECHD_ADDRESS");
  const std::optional<std::string> saved = address ? std::optional<std::string>(address) : std::nullopt;
  setenv("SPEECHD_ADDRESS", "unix_socket:/nonexistent/mirkhallow/speechd.sock", 1);
  EXPECT_EQ(brannock::make_dispatcher_provider(), nullptr);
  set_or_unset("SPEECHD_ADDRESS", saved);
}
