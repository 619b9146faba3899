/*
 * Checks the high-score table from the score being counted to the rows read back from disk and the
 * lines spoken to the player. The fixture gives the tests a config file and an emptied scoreboard
 * section; many of them write a table as ini text, build a Scoreboard from it, enter a score and
 * compare the rows. Key presses are queued before the call that waits for them, because that call
 * does not return until it has read them. Path and config services are singletons that outlive a
 * test, so clearing both the file and the loaded section keeps one test's scores out of the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "libbrannock/config.hpp"
#include "libbrannock/config_service.hpp"
#include "libbrannock/files.hpp"
#include "libbrannock/paths.hpp"
#include "libbrannock/scoreboard.hpp"
#include "support/headless_test.hpp"

using namespace brannock;
namespace fs = std::filesystem;

namespace brannock {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// HighScore. A failed comparison then shows {"Ann", 250, "gentle"}, or {"Ann", 250} when the tag
// is empty.
void PrintTo(const HighScore& h, std::ostream* os) {
  *os << "{\"" << h.name << "\", " << h.score << (h.tag.empty() ? "" : ", \"" + h.tag + "\"") << "}";
}
}  // namespace brannock

class ScoreboardTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    // The path service comes first: set_game_info() is handed it, and config_file() builds its
    // path from gamePath.
    PathService& paths = PathService::get_instance().initialize("Mirkhallow");
    ConfigService::get_instance().set_game_info("Mirkhallow", &paths);
    // remove_all() accepts a missing path and also clears a folder, which one test puts in the
    // file's place.
    fs::remove_all(config_file());
    ConfigService::get_instance().localConfig.remove_section(scoreboardSection);
  }
  void TearDown() override { fs::remove_all(config_file()); }

  static fs::path config_file() { return fs::path(PathService::get_instance().gamePath) / "config.ini"; }

  // Stores a table through the file, as a previous run would have left it.
  static void store(const std::string& iniText) {
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // next line reads it.
    std::ofstream(config_file()) << iniText;
    ConfigService::get_instance().read_local_config();
  }

  // Names carry the place in the file, not the rank: {0, 40} gives P1 with 0 and P2 with 40, so a
  // row can still be recognised after sorting has moved it.
  static std::string table_text(const std::vector<int>& scores) {
    std::string text = "[scoreboard]\n";
    for (size_t i = 0; i < scores.size(); ++i) {
      text += "score_" + std::to_string(i + 1) + " = " + std::to_string(scores[i]) + "\n";
      text += "name_" + std::to_string(i + 1) + " = P" + std::to_string(i + 1) + "\n";
    }
    return text;
  }
};

TEST_F(ScoreboardTest, FreshTableIsTenPlayersAtZeroAndZeroEarnsNothing) {
  Scoreboard board;
  ASSERT_EQ(board.highScores.size(), 10u);
  for (const auto& h : board.highScores) EXPECT_EQ(h, (HighScore{"Player", 0}));
  EXPECT_FALSE(board.check_high_score());
  EXPECT_FALSE(board.add_high_score("Ann"));
  EXPECT_FALSE(fs::exists(config_file()));
  // With no argument the step is 1, which is enough to beat the zeros and take place 1.
  board.increase_score();
  EXPECT_EQ(board.check_high_score(), 1);
}

TEST_F(ScoreboardTest, ScoreArithmeticCutsFractionsAndChains) {
  Scoreboard board(10);
  // Fractions are cut toward zero before they count: 2.9 adds 2, and taking away -1.5 adds 1. With
  // the default step of 1 and the final 3, 10 becomes 11.
  board.increase_score(2.9).decrease_score(-1.5).increase_score().decrease_score(3);
  EXPECT_EQ(board.get_score(), 10 + 2 + 1 + 1 - 3);
  board.decrease_score(2.9);
  EXPECT_EQ(board.get_score(), 9);
  board.set_score(7.99);
  EXPECT_EQ(board.get_score(), 7);
  board.set_score(INT_MAX).increase_score(5);
  EXPECT_EQ(board.get_score(), INT_MAX);  // saturates instead of wrapping to a negative score
  board.increase_score(std::nan(""));
  EXPECT_EQ(board.reset_score().get_score(), 0);
}

TEST_F(ScoreboardTest, EqualToTenthEarnsNothingAndATopScorePushesTheTenthOut) {
  // P10 holds the lowest score, 100, which the board's own 100 equals without beating.
  store(table_text({1000, 900, 800, 700, 600, 500, 400, 300, 200, 100}));
  Scoreboard board(100);
  EXPECT_FALSE(board.check_high_score());
  board.set_score(900);
  EXPECT_EQ(board.check_high_score(), 3);  // equal to place 2 ranks below it

  board.set_score(5000);
  script().press(key::Return);  // closes the congratulation
  EXPECT_TRUE(board.add_high_score("Top"));
  EXPECT_EQ(board.highScores.front(), (HighScore{"Top", 5000}));
  EXPECT_EQ(board.highScores[1], (HighScore{"P1", 1000}));
  EXPECT_EQ(board.highScores[9], (HighScore{"P9", 200}));
  EXPECT_EQ(spoken().texts().front(),
            "Congratulations Top! You got position 1 on the scoreboard!\nPress any key to repeat or enter to continue.");

  // Read into a separate document, so the checks see what reached the disk and not the copy the
  // service holds in memory.
  IniDocument file;
  ASSERT_TRUE(file.read_file(config_file().string()));
  EXPECT_EQ(file.get_int("scoreboard", "score_1"), 5000);
  EXPECT_EQ(file.get_int("scoreboard", "score_10"), 200);
  EXPECT_EQ(file.get("scoreboard", "name_10"), "P9");
  // The newline in the pattern matters: without it "= 1000" would match too.
  EXPECT_EQ(file.write_string().find("= 100\n"), std::string::npos) << "the former tenth is gone";
}

TEST_F(ScoreboardTest, NamesRoundTripThroughTheFile) {
  const std::string longName(300, 'x');
  struct Case {
    std::string typed;
    std::string filed;
  };
  const Case cases[] = {
      {"100% = sure: yes", "100% = sure: yes"},
      {"%(name_2)s", "%(name_2)s"},  // not a reference to another key
      {"[section]", "[section]"},
      {longName, longName},
      {"two\nlines", "two lines"},
      {"  padded  ", "padded"},
      {"   ", "Player"},
  };
  // The score rises by one for each case. Earlier entries stay in the file and an equal score
  // ranks below, so a fixed score would leave the new name behind the first one.
  int score = 100;
  for (const auto& c : cases) {
    Scoreboard board(score++);
    script().press(key::Return);
    ASSERT_TRUE(board.add_high_score(c.typed)) << c.typed;
    EXPECT_EQ(board.highScores.front().name, c.filed) << c.typed;
    // A new run: only the file remains.
    ConfigService::get_instance().localConfig.clear();
    ConfigService::get_instance().read_local_config();
    Scoreboard again;
    EXPECT_EQ(again.highScores.front(), (HighScore{c.filed, score - 1})) << c.typed;
  }
  std::string text = *read_file(config_file().string());
  // A percent sign is doubled in the file, which is what keeps "%(name_2)s" from being read as a
  // reference. The first name can still be found here because the six later entries have pushed it
  // down no further than place 7.
  EXPECT_NE(text.find("100%% = sure: yes"), std::string::npos) << text;
}

// A name a hand-edited file continues over two lines, or builds from a key that is blank, reads
// as the one line the board writes back: entering a score and starting again changes no name.
TEST_F(ScoreboardTest, NamesWrittenByHandReadAsTheLineTheyAreWrittenBackAs) {
  store(
      "[scoreboard]\n"
      "score_1 = 300\nname_1 = \n"
      "score_2 = 200\nname_2 = %(name_1)s again\n  and on\n"
      "score_3 = 100\nname_3 = tab\there\n");
  Scoreboard board(250);
  // The blank name_1 stays blank here, unlike a blank name that is typed, which becomes "Player".
  // In name_2 the reference yields nothing, the space it leaves in front is trimmed, and the line
  // break before "and on" becomes one space.
  const std::vector<HighScore> read{{"", 300}, {"again and on", 200}, {"tab here", 100}};
  EXPECT_EQ(std::vector<HighScore>(board.highScores.begin(), board.highScores.begin() + 3), read);
  script().press(key::Return);
  ASSERT_TRUE(board.add_high_score("Ann"));
  ConfigService::get_instance().localConfig.clear();
  ConfigService::get_instance().read_local_config();
  Scoreboard again;
  // All ten rows are compared, so Ann's entry must not have altered the names she pushed down.
  EXPECT_EQ(again.highScores, board.highScores);
}

TEST_F(ScoreboardTest, TheNameIsAskedForAndACancelledEntryStoresPlayer) {
  store(table_text({300, 200, 100}));
  Scoreboard board(250);
  // The first Return ends the name field, the second closes the congratulation.
  script().type("Ann").press(key::Return).press(key::Return);
  ASSERT_TRUE(board.add_high_score());
  EXPECT_EQ(spoken().texts().front(), "New high score! Enter your name: Empty text field");
  EXPECT_EQ(board.highScores[1], (HighScore{"Ann", 250}));

  // Escape leaves the name field and Return closes the congratulation. The board still holds 250
  // after the first entry, so this one ties with Ann and lands on place 3.
  script().press(key::Escape).press(key::Return);
  ASSERT_TRUE(board.add_high_score());
  EXPECT_EQ(board.highScores[2], (HighScore{"Player", 250})) << "an equal score ranks below";
  IniDocument file;
  ASSERT_TRUE(file.read_file(config_file().string()));
  EXPECT_EQ(file.get("scoreboard", "name_2"), "Ann");
  EXPECT_EQ(file.get("scoreboard", "name_3"), "Player");
}

TEST_F(ScoreboardTest, DisplayShowsTheStoredTable) {
  store(table_text({0, 40, 0, 7}));
  // One Down for each line expected after the usage message, heading included, then Escape to
  // leave the list.
  script().press(key::Down).press(key::Down).press(key::Down).press(key::Escape);
  high_scores();
  auto texts = spoken().texts();
  ASSERT_EQ(texts.size(), 4u);  // the usage message, then the lines
  EXPECT_EQ(std::vector<std::string>(texts.begin() + 1, texts.end()),
            (std::vector<std::string>{"High Scores for Mirkhallow:", "1. P2: 40", "2. P4: 7"}));
}

// A score the game tagged keeps its tag through the file as it moves down the table; a place that
// moves down without one never takes the tag of the place it moves into. Tables without tags read.
TEST_F(ScoreboardTest, TaggedScoresKeepTheirTagsAndTheListSaysThem) {
  // The tag sits on place 3, which P2 moves into when Ann takes place 2. P3 must carry "hard"
  // along to place 4, and the old tag_3 must not remain in the file, or P2 would read as hard.
  store(table_text({300, 200, 100}) + "tag_3 = hard\n");
  Scoreboard board(250);
  board.entryTag = "gentle";
  script().press(key::Return);
  ASSERT_TRUE(board.add_high_score("Ann"));

  ConfigService::get_instance().localConfig.clear();
  ConfigService::get_instance().read_local_config();
  Scoreboard again;
  const std::vector<HighScore> top{{"P1", 300}, {"Ann", 250, "gentle"}, {"P2", 200}, {"P3", 100, "hard"}};
  EXPECT_EQ(std::vector<HighScore>(again.highScores.begin(), again.highScores.begin() + 4), top);

  // Drops the congratulation, so that the usage message is the first text counted below.
  spoken().clear();
  for (int line = 0; line < 5; ++line) script().press(key::Down);
  script().press(key::Escape);
  high_scores();
  const std::vector<std::string> texts = spoken().texts();
  ASSERT_EQ(texts.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(texts.begin() + 1, texts.end()),
            (std::vector<std::string>{"High Scores for Mirkhallow:", "1. P1: 300", "2. Ann: 250 (gentle)",
                                      "3. P2: 200", "4. P3: 100 (hard)"}));
}

TEST_F(ScoreboardTest, DamagedPlacesReadAsPlayerWithZero) {
  // A place counts only when both its name and a whole, non-negative score that fits an int can be
  // read. Place 6 has a valid 300 but no name, and loses the score as well; 4294967296 is 2 to the
  // power 32, which would wrap to 0 if cut to 32 bits.
  store(
      "[scoreboard]\n"
      "score_1 = lots\nname_1 = Words\n"
      "score_2 = -50\nname_2 = Negative\n"
      "score_3 = 99999999999999999999\nname_3 = Huge\n"
      "score_4 = 4294967296\nname_4 = TooBigForTheGame\n"
      "score_5 = 12.5\nname_5 = Fraction\n"
      "score_6 = 300\n"
      "name_7 = NoScore\n"
      "score_8 = 800\nname_8 = Good\n"
      "score_9 = 300\nname_9 = Later\n");
  Scoreboard board;
  std::vector<HighScore> expected{{"Good", 800}, {"Later", 300}};
  // Seven damaged places and the absent tenth make the eight filler rows; the two good ones move
  // up to the front.
  for (int i = 0; i < 8; ++i) expected.push_back({"Player", 0});
  EXPECT_EQ(board.highScores, expected);
}

TEST_F(ScoreboardTest, FrameworkWideDocumentFillsPlacesTheServiceLacks) {
  store("[scoreboard]\nscore_1 = 10\nname_1 = Local\n");
  // This is the free function's framework-wide document, separate from the ConfigService member of
  // the same name. It supplies place 2, which then sorts above the file's place 1.
  localConfig().set("scoreboard", "score_2", "700");
  localConfig().set("scoreboard", "name_2", "Shared");
  // read_config() re-reads the file into the framework-wide document; keys it lacks stay.
  Scoreboard board;
  EXPECT_EQ(board.highScores[0], (HighScore{"Shared", 700}));
  EXPECT_EQ(board.highScores[1], (HighScore{"Local", 10}));
}

TEST_F(ScoreboardTest, UnwritableConfigKeepsTheTableInMemory) {
  fs::create_directory(config_file());  // a folder where the file should be
  Scoreboard board(250);
  script().press(key::Return);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(board.add_high_score("Ann"));
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Warning: Failed to write local config: "), std::string::npos) << out;
  // The player hears that the score is not kept, and why, instead of a place it does not have.
  const std::vector<std::string> said = spoken().texts();
  EXPECT_TRUE(std::any_of(said.begin(), said.end(), [](const std::string& text) {
    return text.rfind("Your score of 250 could not be written to the high-score table: Is a directory", 0) == 0;
  })) << out;
  EXPECT_TRUE(std::none_of(said.begin(), said.end(), [](const std::string& text) {
    return text.find("You got position") != std::string::npos;
  }));
  // The failed write does not undo the entry: both the board and the service's document still hold
  // Ann.
  EXPECT_EQ(board.highScores.front(), (HighScore{"Ann", 250}));
  EXPECT_EQ(ConfigService::get_instance().localConfig.get("scoreboard", "name_1"), "Ann");
}

TEST_F(ScoreboardTest, HasHighScoresFollowsTheFile) {
  EXPECT_FALSE(has_high_scores());  // no file at all
  store(table_text({0, 0, 0}));
  EXPECT_FALSE(has_high_scores());
  store(table_text({0, 0, 5}));
  EXPECT_TRUE(has_high_scores());
}

// Needs no fixture, since the rows are passed in directly. Numbers count the lines shown, not the
// places: Bob is third in the table but is listed as 2.
TEST(ScoreboardLines, ShowOnlyScoresAboveZeroNumberedInOrder) {
  std::vector<HighScore> table{{"Ann", 500}, {"Player", 0}, {"Bob", 20}, {"Player", 0}};
  EXPECT_EQ(high_score_lines("Mirkhallow", table),
            (std::vector<std::string>{"High Scores for Mirkhallow:", "1. Ann: 500", "2. Bob: 20"}));
  EXPECT_EQ(high_score_lines("Mirkhallow", {{"Player", 0}}),
            (std::vector<std::string>{"High Scores for Mirkhallow:", "No high scores yet."}));
}
