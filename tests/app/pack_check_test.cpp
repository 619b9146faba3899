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

// Builds small packs in a fresh folder, runs the pack checker on them and compares the problem
// lines, the verdict and the exit status with what each case expects. PackCheckTest sets up the
// shared clips, and its tests write a pack named "broken" with write() and hand pack() and the
// sounds folder to check_pack or report_pack_check. check_pack gives the problems as a list, while
// report_pack_check writes them as text and returns the status. The first test checks finished
// packs instead, and the last one needs no pack and runs the program's argument handling by
// itself.
const fs::path examplePack = fs::path(MIRK_SOURCE_DIR) / "docs" / "example-pack" / "crypt_of_whispers";

// Ends each problem with a newline so that a failed check prints them one to a line; an empty list
// gives an empty text.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

}  // namespace

// The folders under base mirror the game's own: levels/broken for the pack, sounds for the shared
// clips and sounds/broken for the pack's own clips. The expected lines hold these relative names,
// so renaming the pack folder means changing them too.
class PackCheckTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    base = testfiles::fresh_dir("mirk-check");
    // The level records in the tests name these two clips in their valid parts. Without them the
    // checker would report a missing clip beside the fault a case is about, and the counts of
    // lines would no longer hold.
    for (const char* clip : {"footstep", "bone_dust"}) testfiles::write_wav(base / "sounds" / (std::string(clip) + ".wav"));
    testfiles::write_wav(base / "sounds" / "ambience" / "wind.wav");
  }
  void TearDown() override {
    // This overload of remove_all throws when it cannot enter a folder, so a test that takes
    // rights away has to give them back before it ends.
    fs::remove_all(base);
    HeadlessTest::TearDown();
  }

  fs::path pack() const { return base / "levels" / "broken"; }
  void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    // The stream is a temporary: it is closed, and the text is on file, when the statement ends,
    // before the checker opens it. Text that is not valid UTF-8, such as "caf\xe9", is written
    // byte for byte.
    std::ofstream(file, std::ios::binary) << text;
  }

  fs::path base;
};

TEST_F(PackCheckTest, ShippedPacksAndTheExamplePackHaveNoProblem) {
  const fs::path run = MIRK_RUN_DIR;
  // The example pack comes from the source tree and the other two from the run folder, yet all
  // three are checked against the run folder's sounds.
  for (const fs::path& pack : {run / "levels" / "escape_from_mirkhallow", run / "levels" / "yuletide_graves", examplePack}) {
    const mirk::PackCheck check = mirk::check_pack(pack, run / "sounds");
    EXPECT_TRUE(check.playable) << pack;
    // An empty problem list would also come from a checker that read nothing, so at least two
    // levels must have been looked at.
    EXPECT_GE(check.levelsChecked, 2) << pack;
    EXPECT_TRUE(check.problems.empty()) << pack << "\n" << joined(check.problems);
  }
}

TEST_F(PackCheckTest, EachBrokenPackGivesItsLineAndStatus) {
  // The text stops inside the open "objects" array. A case closes it with "]}" for a level without
  // objects, adds records first, or closes the array alone and goes on with another key, as the
  // custom weapon case does.
  const std::string good =
      R"({"level_id": 1, "boundaries": {"left": 0, "right": 20}, "player_start": {"x": 0, "y": 0}, "objects": [)";
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // relative to base, text
    // Looked for as a part of the report, so a case can stop where the wording belongs to someone
    // else, as after "not JSON: ", where the parser's own message follows.
    std::string expectedLine;
    bool playable;
    // Empty by default, so the loop can call it without asking whether a case has one.
    std::function<void()> make = [] {};  // what text alone cannot make
  };
  // The lambdas below capture this by reference, so it has to be declared before the cases and
  // outlive them.
  const fs::path packSounds = base / "sounds" / "broken";
  // A case is unplayable when its first level is absent, unreadable or refused. Faults the game
  // can pass over, such as an unknown clip, an ignored value or a damaged sound, are still
  // reported but leave the pack playable.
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
         // No file of this case lies in the pack's sounds folder, so the folder has to be made
         // before its rights can be taken away.
         fs::create_directories(packSounds);
         fs::permissions(packSounds, fs::perms::none);
       }},
      {"a pack folder that cannot be read", {{"levels/broken/1.json", good + "]}"}},
       "broken: the folder cannot be read: Permission denied", false, [&] { fs::permissions(pack(), fs::perms::none); }},
      {"a first level that is a pipe", {}, "broken/1.json: it is not a regular file", false,
       [&] {
         // The case lists no files, so write() has not made the pack folder. Opening a pipe for
         // reading waits for a writer, and none ever comes: a checker that opened 1.json before
         // looking at its kind would hang here.
         fs::create_directories(pack());
         ::mkfifo((pack() / "1.json").c_str(), 0644);
       }},
      {"a first level that is a device", {}, "broken/1.json: it is not a regular file", false,
       [&] {
         fs::create_directories(pack());
         // Reading /dev/zero never reaches an end, so the file's kind must be settled before its
         // contents are read.
         fs::create_symlink("/dev/zero", pack() / "1.json");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both folders go, so that no level or clip of the case before adds a problem to this one.
    fs::remove_all(base / "levels");
    fs::remove_all(base / "sounds" / "broken");
    for (const auto& [file, text] : c.files) write(base / file, text);
    // Runs after the files are written, since it may take away the rights to the very folder they
    // are written into.
    c.make();

    std::ostringstream out;
    int status = 0;
    {
      // Root is not held back by permission bits, so without this the cases with unreadable
      // folders would find nothing wrong when the tests run as root. The inner block ends it
      // before the rights are given back below.
      testfiles::WithoutRootsRights asAPlayer;
      status = mirk::report_pack_check(pack(), base / "sounds", out);
    }
    // The next remove_all, here or in TearDown, must be able to enter these folders. In most cases
    // the pack has no sounds folder, and the error code keeps that from throwing.
    for (const fs::path& folder : {pack(), packSounds}) {
      std::error_code ec;
      fs::permissions(folder, fs::perms::owner_all, ec);
    }
    const std::string text = out.str();
    EXPECT_NE(text.find(c.expectedLine), std::string::npos) << text;
    EXPECT_EQ(status, c.playable ? 0 : 1) << text;
    // One line per problem, then the summary that gives the verdict.
    const std::string summary = text.substr(text.rfind('\n', text.size() - 2) + 1);
    // The search for the summary starts at size - 2 to step over the final newline: in "a\nb\n" it
    // starts at 2, finds the newline at 1 and leaves "b\n". With a single line it finds nothing,
    // and npos + 1 is 0, which keeps the whole text. Neither verdict contains the other, so the
    // wrong one cannot match.
    EXPECT_NE(summary.find(c.playable ? "the pack can be played" : "the pack cannot be played"), std::string::npos)
        << text;
    // Exactly one problem and the summary: a fault that is reported twice, or that sets off a
    // second complaint, fails here.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
  }
}

// One run names every problem of a level, each with its object and key: a refused object hides
// none after it, and what the game reads past quietly is named with the key the author meant.
TEST_F(PackCheckTest, OneRunNamesEveryProblemOfEveryObject) {
  // With these clips "zombie" is a kind the checker knows, so objects that use it correctly raise
  // nothing and the misspelt kinds have a near match to suggest. No spider clip is written, which
  // the last check of this test relies on.
  testfiles::write_wav(base / "sounds" / "zombie.wav");
  testfiles::write_wav(base / "sounds" / "zombie_attack.wav");
  struct Case {
    const char* object;
    const char* expectedLine;
  };
  // A case's place in this list is its object's index in the level, and the expected lines hold
  // that index. A case put in the middle shifts the numbers of all the cases after it, so new ones
  // are easiest to add at the end.
  const std::vector<Case> cases = {
      {R"({"x": 3, "y": 0, "sound": "bone_dust", "colectible": true})",
       R"(objects[0]: "colectible" is not a key the game reads; did you mean "collectible"?)"},
      {R"({"type": "grave", "x": 5, "y": 0, "item": "jack_o_lanten"})",
       R"(objects[1]: "item": "jack_o_lanten" is not an item, so the grave gives nothing; did you mean "jack_o_lantern"?)"},
      {R"({"type": "coffin", "x": 6, "y": 0, "item": "extra life"})",
       R"(objects[2]: "item": "extra life" is not an item, so the coffin gives a random item; did you mean "extra_life"?)"},
      {R"({"x": 70, "y": 0, "sound": "bone_dust"})",
       "objects[3]: at x 70, beyond the right boundary (50), where the player never goes"},
      {R"({"x": 8, "y": 0, "enemy_type": "zombie", "attack_pattern": {"type": "hunt"}})",
       R"(objects[4]: "attack_pattern": "type" "hunt" is no pattern, so the monster patrols; did you mean "hunter"?)"},
      {R"({"x": 9, "y": 0, "enemy_type": "zombi"})",
       R"(objects[5]: "enemy_type": "zombi" is no monster the game or the pack has a loop clip for: it would be heard as a "zombie"; did you mean "zombie"?)"},
      {R"({"x": 10, "y": 0, "enemy_typ": "zombie"})",
       R"(objects[6]: "enemy_typ" is not a key the game reads; did you mean "enemy_type"?)"},
      {R"({"type": "catapul", "x": 11, "y": 0})",
       R"(objects[7]: "type": "catapul" is not a kind of object, so it is read as a plain object; did you mean "catapult"?)"},
      {R"({"x": "ten", "y": 0, "sound": "bone_dust"})", R"(objects[8]: "x" must be a number, not "ten")"},
      {R"({"x": 12, "y": "high", "sound": 4})", R"(objects[9]: "sound" must be text, not 4)"},
      // What the level's things say as they are built is placed by the checker.
      {R"({"type": "catapult", "x": 13, "y": 0, "fireInterval": 0})",
       "broken/1.json: objects[10]: Catapult at 13: fireInterval 0 is not above 0; using 5000 ms"},
      {R"({"x": 14, "y": 0, "enemy_type": "zombie", "health": 0})",
       "broken/1.json: objects[11]: Enemy zombie at 14: health 0 is not above 0; using 5"},
      {R"({"type": "spider_web", "x_range": [15, 16], "y": 0})", R"(objects[12]: "x" is missing)"},
  };
  std::string objects;
  // The comma goes before each record but the first, as JSON allows none after the last.
  for (const Case& c : cases) objects += std::string(objects.empty() ? "" : ",") + c.object;
  // Two misspelt keys sit outside the objects, at the level itself and in "boundaries". The right
  // boundary stays 50, as "rigth" is not read, and that is what puts the object at x 70 out of
  // reach.
  write(pack() / "1.json", R"({"level_id": 1, "ambiance": "wind.wav", "boundaries": {"left": 0, "right": 50, "rigth": 60},
                              "player_start": {"x": 0, "y": 0}, "objects": [)" + objects + "]}");
  std::ostringstream out;
  // Status 1 because some records are refused, such as the one whose "x" is "ten"; the misspelt
  // names alone would leave the pack playable.
  EXPECT_EQ(mirk::report_pack_check(pack(), base / "sounds", out), 1);
  const std::string text = out.str();
  EXPECT_NE(text.find(R"(broken/1.json: Level 1: "ambiance" is not a key the game reads; did you mean "ambience"?)"),
            std::string::npos) << text;
  EXPECT_NE(text.find(R"("boundaries": "rigth" is not a key the game reads; did you mean "right"?)"), std::string::npos)
      << text;
  // In the objects' order: what a thing says as it is built is told beside what its record said.
  size_t previous = 0;
  for (const Case& c : cases) {
    // The closing bracket in the expected text keeps objects[1] from matching objects[10].
    const size_t at = text.find(c.expectedLine);
    EXPECT_NE(at, std::string::npos) << c.expectedLine << "\n" << text;
    // A missing line gives npos, the largest size_t. Kept as the previous place, it would make the
    // order check fail for all later cases as well.
    if (at != std::string::npos) {
      EXPECT_GE(at, previous) << c.expectedLine << " comes before the line of the object before it\n" << text;
      previous = at;
    }
  }
  // What building the level writes in the game's log is a problem of the pack too: the web's
  // monster, a kind the pack has no loop for, named by no key of the file.
  EXPECT_NE(text.find(R"(broken/1.json: Monster kind spider has no loop clip "spider"; it plays "zombie" instead.)"),
            std::string::npos) << text;
}

// A key inside a record the game reads key by key, and that no reader of that record asks for,
// is named with its place and the key meant; the level still plays. Keys the game does read
// there, the object's own clips among a catapult's overrides too, are not named.
TEST_F(PackCheckTest, KeysNoReaderOfANestedRecordReadsAreNamed) {
  struct Case {
    const char* where;  // what the level holds, among its keys
    const char* expectedLine;
  };
  // All these faults go into one level. The four objects are written by the first of the last four
  // cases, and the three with an empty text expect lines about the other objects in that same
  // array. Correct keys stand among the misspelt ones to show that they raise nothing.
  const std::vector<Case> cases = {
      {R"("dialog": {"entries": [{"text": "hi", "speaker": "Crow", "narrative": false, "sound": "footstep"},
                                 {"text": "ho", "sond": "x"}], "allow_skip": true, "sound": "footstep"})",
       R"(Level 1: "dialog": entries[1]: "sond" is not a key the game reads; did you mean "sound"?)"},
      {R"("player_start": {"x": 0, "y": 0, "yy": 1})",
       R"(Level 1: "player_start": "yy" is not a key the game reads; did you mean "y"?)"},
      {R"("weapon_sound_overrides": {"rusty_shovel": {"name": "spade", "hit_sund": "footstep"}})",
       R"(Level 1: weapon override "rusty_shovel" "hit_sund" is not a key the game reads; did you mean "hit_sound"?)"},
      {R"("custom_weapons": [{"name": "axe", "damage": 2, "range": 2, "attack_sound": "footstep",
                              "hit_sound": "footstep", "cooldwn": 100}])",
       R"(Level 1: custom_weapons[0]: "cooldwn" is not a key the game reads; did you mean "cooldown"?)"},
      {R"("objects": [{"x": 2, "y": 0, "sound": "bone_dust", "sound_overrides": {"base": "footstep", "bogus": "x"}},
                      {"type": "catapult", "x": 3, "y": 0, "sound_overrides": {"footstep": "bone_dust", "lanch": "footstep"}},
                      {"type": "skull_storm", "x_range": [4, 6], "y": 0, "frequency": {"min": 1, "max": 3, "mxa": 4}},
                      {"x": 7, "y": 0, "enemy_type": "zombie", "attack_pattern": {"type": "hunter", "turn_treshold": 2}}])",
       R"(Level 1: objects[0]: "sound_overrides": "bogus" is not a key the game reads)"},
      {"", R"(Level 1: objects[1]: "sound_overrides": "lanch" is not a key the game reads; did you mean "launch"?)"},
      {"", R"(Level 1: objects[2]: "frequency": "mxa" is not a key the game reads; did you mean "max"?)"},
      {"", R"(Level 1: objects[3]: "attack_pattern": "turn_treshold" is not a key the game reads; did you mean "turn_threshold"?)"},
  };
  // Left open so that the cases can add their keys. "player_start" is not here because one of the
  // cases brings it, with its stray key.
  std::string level = R"({"level_id": 1, "boundaries": {"left": 0, "right": 50})";
  for (const Case& c : cases) {
    // An empty text adds nothing, not even the comma.
    if (*c.where) level += std::string(", ") + c.where;
  }
  testfiles::write_wav(base / "sounds" / "zombie.wav");
  testfiles::write_wav(base / "sounds" / "zombie_attack.wav");
  write(pack() / "1.json", level + "}");
  std::ostringstream out;
  // Keys that nobody reads do not stop the level, so the status stays 0 although problems are
  // listed.
  EXPECT_EQ(mirk::report_pack_check(pack(), base / "sounds", out), 0) << out.str();
  const std::string text = out.str();
  for (const Case& c : cases) EXPECT_NE(text.find(c.expectedLine), std::string::npos) << c.expectedLine << "\n" << text;
  size_t named = 0;
  for (size_t at = text.find("is not a key"); at != std::string::npos; at = text.find("is not a key", at + 1)) ++named;
  // There are eight cases and so eight misspelt keys. A ninth match would mean that a key the game
  // does read was named, which the searches above would not notice.
  EXPECT_EQ(named, cases.size()) << text;
}

// A misspelt monster kind is one problem: the line with its place and the kind meant, not the
// level's log line for the kind as well.
TEST_F(PackCheckTest, AMisspeltMonsterIsNamedOnce) {
  testfiles::write_wav(base / "sounds" / "zombie.wav");
  testfiles::write_wav(base / "sounds" / "zombie_attack.wav");
  // The unknown kind stands in three places, twice as "enemy_type" and once as the "spawn_type" of
  // a valid zombie, so three lines are due.
  write(pack() / "1.json", R"({"level_id": 1, "boundaries": {"left": 0, "right": 50}, "player_start": {"x": 0, "y": 0},
                              "objects": [{"x": 10, "y": 0, "enemy_type": "zombee"}, {"x": 20, "y": 0, "enemy_type": "zombee"},
                                          {"x": 30, "y": 0, "enemy_type": "zombie", "can_spawn": true, "spawn_type": "zombee"}]})");
  const mirk::PackCheck check = mirk::check_pack(pack(), base / "sounds");
  const std::string text = joined(check.problems);
  EXPECT_TRUE(check.playable) << text;
  for (const char* line : {R"(objects[0]: "enemy_type": "zombee" is no monster)", R"(objects[1]: "enemy_type": "zombee")",
                           R"(objects[2]: "spawn_type": "zombee")"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  // Counts the lines that mention the kind at all, whatever their wording. A log line about
  // "zombee" beside the three placed ones would make four.
  EXPECT_EQ(std::count_if(check.problems.begin(), check.problems.end(),
                          [](const std::string& line) { return line.find("zombee") != std::string::npos; }),
            3) << text;
}

TEST(CommandLine, AnswersItsArgumentsAndRefusesOthers) {
  struct Case {
    // Laid out like argv with the program's name first, but with no null pointer after the last
    // entry, so run_command_line has to go by the count.
    std::vector<const char*> args;
    // No value means that the arguments asked for nothing that ends the program. This differs from
    // 0, which is the status after an answer has been printed.
    std::optional<int> status;
    std::string out, err;
  };
  // Refused arguments give 2 and the usage on err, and an empty pack path counts as refused. A
  // path that is no folder is a failed check instead: 1, with its line on out.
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
    std::optional<int> status = mirk::run_command_line(static_cast<int>(c.args.size()), c.args.data(), out, err);
    EXPECT_EQ(status, c.status) << c.args.back();
    EXPECT_NE(out.str().find(c.out), std::string::npos) << out.str();
    EXPECT_NE(err.str().find(c.err), std::string::npos) << err.str();
    // An empty text is found in any string, so the searches above prove nothing for a stream that
    // should stay silent; it is checked for emptiness here.
    if (c.out.empty()) {
      EXPECT_TRUE(out.str().empty()) << out.str();
    }
    if (c.err.empty()) {
      EXPECT_TRUE(err.str().empty()) << err.str();
    }
  }
}
