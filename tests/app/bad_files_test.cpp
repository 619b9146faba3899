// Files that no loader may crash on, through every loader that reads them: the pack check, story
// mode's level load, the survival generator, the save list and a save's load. Each refuses the
// file with its own line; a file inside the limits still loads.
#include <string>

#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "libbrannock/json_file.hpp"
#include "src/save_manager.hpp"
#include "src/survival_generator.hpp"

namespace fs = std::filesystem;
using brannock::key::Return;
using nlohmann::json;

namespace {

std::string lists(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }
std::string records(size_t depth) {
  std::string text;
  for (size_t i = 0; i < depth; ++i) text += "{\"a\":";
  return text + "1" + std::string(depth, '}');
}

// A sound level whose first object carries `value` among its sound overrides, and so one level
// deeper than the level itself: the level's record, "objects", the object, "sound_overrides".
std::string level_around(const std::string& value) {
  return R"({"level_id":1,"name":"Deep","player_start":{"x":0,"y":0},"boundaries":{"left":0,"right":60},)"
         R"("objects":[{"x":10,"y":0,"sound":"coin","sound_overrides":{"base":)" +
         value + "}}]}";
}
constexpr size_t aroundDepth = 4;

constexpr int limit = brannock::jsonMaxNesting;
constexpr size_t farOver = 300'000;

}  // namespace

class BadFilesTest : public AppTest {
 protected:
  // What each loader says about the level file `1.json` of pack "bad"; empty when it took it.
  struct Heard {
    std::string packCheck;
    std::string story;
    std::string survival;
  };

  Heard through_level_loaders(const std::function<void(const fs::path&)>& write) {
    const fs::path file = pack_dir("bad") / "1.json";
    write(file);
    Heard heard;
    app->play.currentGame = "bad";
    app->play.initialize_pack_sounds();
    for (const std::string& error : app->play.validate_levels()) heard.packCheck += error;
    script().press(Return);  // answers the box that names a refused level
    spoken().clear();
    if (!app->play.load_level(1)) heard.story = said_containing("Cannot play levels/bad/1.json: ");

    testing::internal::CaptureStdout();
    mirk::SurvivalGenerator generator("bad", pack_dir("bad"));
    std::string log = testing::internal::GetCapturedStdout();
    if (generator.levelData.empty()) heard.survival = log;
    return heard;
  }

  // What the save list prints and a load answers for a save file of these bytes.
  std::pair<std::string, std::string> through_save_loaders(const std::function<void(const fs::path&)>& write) {
    mirk::SaveManager saves((base / "saves").string());
    const fs::path file = base / "saves" / "save_2024-10-31_23-05-09.pickle";
    write(file);
    const auto loaded = saves.load_save(file.string());
    testing::internal::CaptureStdout();
    saves.get_save_files();  // removes a damaged save, so it goes after the load
    std::string listed = testing::internal::GetCapturedStdout();
    fs::remove(file);
    return {listed, loaded ? "" : loaded.reason()};
  }
};

TEST_F(BadFilesTest, NoFileOfAnyDepthOrSizeCrashesALoader) {
  auto text = [this](std::string content) {
    return [this, content](const fs::path& file) { write_text(file, content); };
  };
  const std::string tooDeep = "its data is nested more than 64 levels deep";
  const std::string tooLarge = "it is too large (16777217 bytes; a level file is at most 16 MB)";
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> write;
    std::string refusal;  // in the pack check's and the story's line; empty: the level loads
    const char* survival;
  } cases[] = {
      {"lists just under the limit", text(level_around(lists(limit - aroundDepth))), "", ""},
      {"records just under the limit", text(level_around(records(limit - aroundDepth))), "", ""},
      {"lists just over the limit", text(level_around(lists(limit - aroundDepth + 1))), tooDeep,
       "it is nested too deeply"},
      {"records just over the limit", text(level_around(records(limit - aroundDepth + 1))), tooDeep,
       "it is nested too deeply"},
      {"lists far over, at the top", text(lists(farOver)), tooDeep, "it is nested too deeply"},
      {"records far over, at the top", text(records(farOver)), tooDeep, "it is nested too deeply"},
      {"lists far over, in overrides", text(level_around(lists(farOver))), tooDeep, "it is nested too deeply"},
      {"records far over, in overrides", text(level_around(records(farOver))), tooDeep, "it is nested too deeply"},
      {"just over the size limit",
       [](const fs::path& file) {
         std::ofstream(file) << "{}";
         fs::resize_file(file, brannock::levelFileLimits.maxBytes + 1);
       },
       tooLarge, "it cannot be read"},
      {"a number no double holds", text(level_around("1e400")), "number overflow", "it is not valid JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Heard heard = through_level_loaders(c.write);
    if (c.refusal.empty()) {
      EXPECT_EQ(heard.packCheck, "");
      EXPECT_EQ(heard.story, "");
      EXPECT_EQ(heard.survival, "");
      ASSERT_TRUE(app->play.currentLevel);
      EXPECT_EQ(app->play.currentLevel->levelName, "Deep");
      continue;
    }
    const bool unreadable = c.refusal == tooLarge;
    EXPECT_EQ(heard.packCheck.rfind(unreadable ? "Level 1: Error reading file - " : "Level 1: Invalid JSON format - ", 0),
              0u)
        << heard.packCheck;
    EXPECT_NE(heard.packCheck.find(c.refusal), std::string::npos) << heard.packCheck;
    EXPECT_NE(heard.story.find(c.refusal), std::string::npos) << heard.story;
    EXPECT_EQ(heard.survival, std::string("Skipping level file '1.json' of pack 'bad': ") + c.survival + "\n");
  }
}

TEST_F(BadFilesTest, NoSaveOfAnyDepthOrSizeCrashesTheListOrALoad) {
  auto text = [this](std::string content) {
    return [this, content](const fs::path& file) { write_text(file, content); };
  };
  const std::string tooDeep = "its data is nested more than 64 levels deep";
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> write;
    std::string listed;  // the line the list prints
    std::string loaded;  // the load's answer
  } cases[] = {
      {"just under the limit", text(lists(limit)), "Invalid save file structure", ""},
      {"just over the limit", text(lists(limit + 1)), tooDeep, tooDeep},
      {"lists far over", text(lists(farOver)), tooDeep, tooDeep},
      {"records far over", text(R"({"playerState":{"stats":)" + records(farOver) + "}}"), tooDeep, tooDeep},
      {"just over the size limit",
       [](const fs::path& file) {
         std::ofstream(file) << "{}";
         fs::resize_file(file, brannock::saveFileLimits.maxBytes + 1);
       },
       "it is too large", "it is too large"},
      {"a number no double holds", text(R"({"version": 1e400})"), "Corrupted save file", "number overflow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [listed, loaded] = through_save_loaders(c.write);
    EXPECT_NE(listed.find(c.listed), std::string::npos) << listed;
    if (c.loaded.empty()) {
      EXPECT_EQ(loaded, "");
    } else {
      EXPECT_EQ(loaded.rfind("Failed to load save: ", 0), 0u) << loaded;
      EXPECT_NE(loaded.find(c.loaded), std::string::npos) << loaded;
    }
  }
}

// A pack folder the game may list but not look into: its levels are there but cannot be read.
// They are refused with that reason, before the mode menu and when play reaches them, and never
// taken for a pack without levels (which would end a game as if its pack were done).
TEST_F(BadFilesTest, APackFolderTheGameMayNotLookIntoIsRefusedWithTheReason) {
  auto read_text = [](const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  write_level("bad", 1, level(1, 10));
  const std::string written = read_text(pack_dir("bad") / "1.json");
  fs::permissions(pack_dir("bad"), fs::perms::owner_read);
  std::vector<std::string> errors;
  bool loaded = true;
  {
    testfiles::WithoutRootsRights asAPlayer;
    app->play.currentGame = "bad";
    app->play.initialize_pack_sounds();
    errors = app->play.validate_levels();
    script().press(Return);  // answers the box that names the refused level
    spoken().clear();
    loaded = app->play.load_level(1);
  }
  fs::permissions(pack_dir("bad"), fs::perms::owner_all);
  EXPECT_EQ(errors, std::vector<std::string>{"Level 1: Error reading file - Permission denied"});
  EXPECT_FALSE(loaded);
  EXPECT_NE(said_containing("Cannot play levels/bad/1.json: Permission denied"), "");
  EXPECT_EQ(read_text(pack_dir("bad") / "1.json"), written);
}
