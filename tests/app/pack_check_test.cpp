// The pack checker and the program's arguments.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/command_line.hpp"
#include "app/pack_check.hpp"
#include "support/headless_test.hpp"
#include "support/test_files.hpp"

namespace fs = std::filesystem;

namespace {

// Tests the checker at three depths: `check_pack` on finished packs, `report_pack_check` on packs
// broken on purpose, and `run_command_line` on whole argument lists. The fixture builds a small
// general sound bank in a temporary folder, and the broken packs are rebuilt beside it case by
// case. Those cases are judged by printed text and status, the finished packs by the fields of the
// result. The command line test needs no fixture, since its output goes to string streams.
const fs::path examplePack = fs::path(MIRK_SOURCE_DIR) / "docs" / "example-pack" / "crypt_of_whispers";

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

}  // namespace

class PackCheckTest : public HeadlessTest {
 protected:
  // "footstep" and "bone_dust" are the clips that the broken levels may name without adding a
  // second problem; a level naming "howl" finds it nowhere.
  void SetUp() override {
    HeadlessTest::SetUp();
    base = testfiles::fresh_dir("mirk-check");
    for (const char* clip : {"footstep", "bone_dust"}) testfiles::write_wav(base / "sounds" / (std::string(clip) + ".wav"));
    testfiles::write_wav(base / "sounds" / "ambience" / "wind.wav");
  }
  void TearDown() override {
    fs::remove_all(base);
    HeadlessTest::TearDown();
  }

  fs::path pack() const { return base / "levels" / "broken"; }
  // Creates the parent folders first, and writes in binary so that bytes such as the lone 0xE9 of
  // the instructions case arrive unchanged.
  void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }

  fs::path base;
};

TEST_F(PackCheckTest, ShippedPacksAndTheExamplePackHaveNoProblem) {
  const fs::path run = MIRK_RUN_DIR;
  for (const fs::path& pack : {run / "levels" / "escape_from_mirkhallow", run / "levels" / "yuletide_graves", examplePack}) {
    // All three are checked against the game's own sounds in the run folder, not the fixture's
    // small bank, because they name real clips.
    const mirk::PackCheck check = mirk::check_pack(pack, run / "sounds");
    EXPECT_TRUE(check.playable) << pack;
    EXPECT_GE(check.levelsChecked, 2) << pack;
    EXPECT_TRUE(check.problems.empty()) << pack << "\n" << joined(check.problems);
  }
}

TEST_F(PackCheckTest, EachBrokenPackGivesItsLineAndStatus) {
  // Stops inside the open "objects" array. A case closes it with "]}", puts records before that,
  // or ends the array and adds another key, as the custom weapon case does.
  const std::string good =
      R"({"level_id": 1, "boundaries": {"left": 0, "right": 20}, "player_start": {"x": 0, "y": 0}, "objects": [)";
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // relative to base, text
    std::string expectedLine;
    bool playable;
    // Runs after `files` are written, so it can take away rights on a folder that already has its
    // content.
    std::function<void()> make = [] {};  // what text alone cannot make
  };
  // The pack's own clips sit in a sounds folder named like the pack folder, here "broken".
  const fs::path packSounds = base / "sounds" / "broken";
  const std::vector<Case> cases = {
      {"no first level", {{"levels/broken/2.json", good + "]}"}}, "broken: no 1.json: the pack has no first level", false},
      {"not JSON", {{"levels/broken/1.json", "{\"level_id\": 1,"}}, "broken/1.json: not JSON: ", false},
      {"nested past the limit",
       {{"levels/broken/1.json", std::string(100000, '[') + std::string(100000, ']')}},
       "broken/1.json: its data is nested more than 64 levels deep", false},
      {"a record the game refuses",
       {{"levels/broken/1.json", good + R"({"x": "ten", "y": 0, "sound": "bone_dust"}]})"}},
       "broken/1.json: Level 1: objects[0]: \"x\" must be a number, not \"ten\"", false},
      {"no start", {{"levels/broken/1.json", R"({"level_id": 1, "boundaries": {"left": 0, "right": 5}, "objects": []})"}},
       "broken/1.json: Level 1: \"player_start\" is missing", false},
      {"a clip nobody has",
       {{"levels/broken/1.json", good + R"({"x": 3, "y": 0, "sound": "bone_dust"}, {"x": 4, "y": 0, "sound": "howl"}]})"}},
       "broken/1.json: objects[1]: \"sound\" names the clip \"howl\", which neither the game nor the pack has", true},
      {"an override the level ignores",
       {{"levels/broken/1.json", good + R"({"x": 3, "y": 0, "sound": "bone_dust", "sound_overrides": 7}]})"}},
       "broken/1.json: Level 1, object at x 3: \"sound_overrides\" must be a record, not 7; ignored", true},
      {"a custom weapon value the level passes over",
       {{"levels/broken/1.json", good + R"(], "custom_weapons": [{"name": "axe", "damage": 2, "range": 2,
             "attack_sound": "footstep", "hit_sound": "footstep", "cooldown": -1}]})"}},
       "broken/1.json: Level 1: custom_weapons[0]: Custom weapon \"axe\": \"cooldown\" must be a number from 0 to "
       "86400000; ignored",
       true},
      {"ambience missing",
       {{"levels/broken/1.json", R"({"level_id": 1, "ambience": "gone.ogg", "boundaries": {"left": 0, "right": 5},
                                    "player_start": {"x": 0, "y": 0}, "objects": []})"}},
       "broken/1.json: \"ambience\": \"gone.ogg\" is in neither sounds/broken/ambience/ nor sounds/ambience/", true},
      {"end scene that does not decode",
       {{"levels/broken/1.json", good + "]}"}, {"levels/broken/end.ogg", "not a sound"}}, "end scene does not decode", true},
      {"instructions not UTF-8",
       {{"levels/broken/1.json", good + "]}"}, {"levels/broken/instructions.txt", "caf\xe9"}},
       "broken/instructions.txt: not UTF-8 text", true},
      {"a damaged pack clip",
       {{"levels/broken/1.json", good + "]}"}, {"sounds/broken/howl.ogg", "not a sound"}}, "sounds/broken: ", true},
      {"a pack clip too long to hold whole",
       {{"levels/broken/1.json", good + "]}"}},
       "sounds/broken: " + (packSounds / "long.wav").string() + ": it is too long (66 MB once decoded; a clip is at most 64 MB)",
       true, [&] { testfiles::write_long_wav(packSounds / "long.wav", 3'100'000, 8000, 8); }},
      {"a pack sounds folder that cannot be read",
       {{"levels/broken/1.json", good + "]}"}},
       "sounds/broken: " + packSounds.string() + ": the folder cannot be read: Permission denied", true,
       [&] {
         fs::create_directories(packSounds);
         fs::permissions(packSounds, fs::perms::none);
       }},
      {"a pack folder that cannot be read", {{"levels/broken/1.json", good + "]}"}},
       "broken: the folder cannot be read: Permission denied", false, [&] { fs::permissions(pack(), fs::perms::none); }},
      {"a first level that is a pipe", {}, "broken/1.json: it is not a regular file", false,
       [&] {
         // This case lists no files, so the folder has to be made here. Opening a pipe to read
         // waits for a writer, so a checker that didn't look at the file type first would hang the
         // test.
         fs::create_directories(pack());
         ::mkfifo((pack() / "1.json").c_str(), 0644);
       }},
      {"a first level that is a device", {}, "broken/1.json: it is not a regular file", false,
       [&] {
         fs::create_directories(pack());
         // The link leads to a device that yields zeros without end; reading it to the end would
         // never finish.
         fs::create_symlink("/dev/zero", pack() / "1.json");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the pack and its own clips go; the general bank from `SetUp` stays for all cases.
    fs::remove_all(base / "levels");
    fs::remove_all(base / "sounds" / "broken");
    for (const auto& [file, text] : c.files) write(base / file, text);
    c.make();

    std::ostringstream out;
    int status = 0;
    {
      // Root passes over permission bits, so the unreadable folders would open after all. The
      // block confines the guard to the check itself.
      testfiles::WithoutRootsRights asAPlayer;
      status = mirk::report_pack_check(pack(), base / "sounds", out);
    }
    // Gives the rights back, or the next `remove_all` could not enter the folder. The error code
    // is there because `packSounds` doesn't exist in many cases, and the other overload would
    // throw.
    for (const fs::path& folder : {pack(), packSounds}) {
      std::error_code ec;
      fs::permissions(folder, fs::perms::owner_all, ec);
    }
    const std::string text = out.str();
    EXPECT_NE(text.find(c.expectedLine), std::string::npos) << text;
    // The status follows playability, not the number of problems: a level naming the missing
    // "howl" still gives 0.
    EXPECT_EQ(status, c.playable ? 0 : 1) << text;
    // One line per problem, then the summary that gives the verdict.
    const std::string summary = text.substr(text.rfind('\n', text.size() - 2) + 1);
    // The search for the last line starts at size - 2 to step over the final newline: in "a\nb\n"
    // it starts at 2, finds the newline at 1 and leaves "b\n".
    EXPECT_NE(summary.find(c.playable ? "the pack can be played" : "the pack cannot be played"), std::string::npos)
        << text;
    // Two newlines mean one problem and the summary, so each made pack must hold a single fault.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
  }
}

TEST(CommandLine, AnswersItsArgumentsAndRefusesOthers) {
  struct Case {
    std::vector<const char*> args;
    // No value means the arguments asked for nothing to be answered here. Otherwise 0 is an answer
    // given, 1 a pack that failed its check and 2 a usage error; an empty pack name counts as a
    // usage error too.
    std::optional<int> status;
    std::string out, err;
  };
  const std::vector<Case> cases = {
      {{"mirkhallow"}, std::nullopt, "", ""},
      {{"mirkhallow", "--version"}, 0, "mirkhallow 1.", ""},
      {{"mirkhallow", "--help"}, 0, "mirkhallow(6)", ""},
      {{"mirkhallow", "--check-pack"}, 2, "", "Usage: mirkhallow"},
      {{"mirkhallow", "--check-pack", ""}, 2, "", "Usage: mirkhallow"},
      {{"mirkhallow", "--fullscreen"}, 2, "", "Usage: mirkhallow"},
      {{"mirkhallow", "--version", "extra"}, 2, "", "Usage: mirkhallow"},
      {{"mirkhallow", "--check-pack", "/no/such/pack"}, 1, "/no/such/pack: not a folder", ""},
  };
  for (const Case& c : cases) {
    std::ostringstream out, err;
    // Unlike the `argv` of `main`, this array has no null pointer after its last entry, so the
    // callee must go by the count.
    std::optional<int> status = mirk::run_command_line(static_cast<int>(c.args.size()), c.args.data(), out, err);
    EXPECT_EQ(status, c.status) << c.args.back();
    // An empty expected text is found in anything, so these two searches prove nothing for it; the
    // checks below demand that such a stream stayed silent.
    EXPECT_NE(out.str().find(c.out), std::string::npos) << out.str();
    EXPECT_NE(err.str().find(c.err), std::string::npos) << err.str();
    if (c.out.empty()) {
      EXPECT_TRUE(out.str().empty()) << out.str();
    }
    if (c.err.empty()) {
      EXPECT_TRUE(err.str().empty()) << err.str();
    }
  }
}
