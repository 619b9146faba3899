// The score of the game in progress and the table of the ten best scores, kept in the game's
// config.ini under [scoreboard] as score_1..score_10 and name_1..name_10 (place 1 is the best),
// with tag_N beside a place whose score the game marked (how it was played, say).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "libbrannock/config_service.hpp"
#include "libbrannock/speech.hpp"

namespace brannock {

struct HighScore {
  std::string name;
  int score = 0;
  std::string tag;  // the game's word for how the score was made; empty for the usual way
  bool operator==(const HighScore&) const = default;
};

inline constexpr int highScorePlaces = 10;
inline constexpr const char* defaultPlayerName = "Player";
inline constexpr const char* scoreboardSection = "scoreboard";

class Scoreboard {
 public:
  // A null service or speech object means the shared one. The stored table is read once, here.
  explicit Scoreboard(int score = 0, ConfigService* configService = nullptr, Speech* speech = nullptr);

  int get_score() const { return currentScore; }
  const std::vector<HighScore>& get_high_scores() const { return highScores; }

  // Points are cut toward zero to a whole number first; the score saturates instead of
  // wrapping. Each returns the board so that calls can be chained.
  Scoreboard& increase_score(int points = 1);
  Scoreboard& increase_score(double points);
  Scoreboard& decrease_score(int points = 1);
  Scoreboard& decrease_score(double points);
  Scoreboard& set_score(int score);
  Scoreboard& set_score(double score);
  Scoreboard& reset_score();

  // The place (1..10) the current score would take, or nothing. A score equal to a stored one
  // ranks below it.
  std::optional<int> check_high_score() const;

  // Enters the current score into the table when it earns a place, asking for the name when none
  // is given, stores the table and congratulates the player. True when the score got a place.
  bool add_high_score(std::optional<std::string> name = std::nullopt);

  // The table a config document holds: ten places, best first, damaged places as "Player" 0.
  static std::vector<HighScore> read_table(const IniDocument& doc);

  // Whether the stored table holds any score above 0. Never fails outward.
  static bool has_high_scores();
  // Shows the table in the text viewer. Never fails outward.
  static void display_high_scores();
  static void displayHigh_scores() { display_high_scores(); }

  int currentScore = 0;
  // Filed with the current score when it earns a place, and shown beside it.
  std::string entryTag;
  std::vector<HighScore> highScores;
  ConfigService* configService = nullptr;
  Speech* speech = nullptr;

 private:
  void load_table();
  // Files `entry` in its place (a score equal to a stored one ranks below it); the place, or
  // nothing when the table has no room for it.
  static std::optional<int> file_score(std::vector<HighScore>& table, const HighScore& entry);
};

// The board's class functions under their plain names.
bool has_high_scores();
void high_scores();

// "3. Ann: 1200", or "3. Ann: 1200 (gentle)" for a tagged score.
std::string high_score_line(int place, const HighScore& entry);
// The lines the high-score screen shows for a table.
std::vector<std::string> high_score_lines(const std::string& gameName, const std::vector<HighScore>& table);

}  // namespace brannock
