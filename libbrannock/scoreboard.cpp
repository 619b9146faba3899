#include "libbrannock/scoreboard.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "libbrannock/clock.hpp"
#include "libbrannock/config.hpp"
#include "libbrannock/config_service.hpp"
#include "libbrannock/display.hpp"
#include "libbrannock/input.hpp"
#include "libbrannock/messagebox.hpp"
#include "libbrannock/paths.hpp"
#include "libbrannock/refusal.hpp"
#include "libbrannock/textview.hpp"

namespace fs = std::filesystem;

namespace brannock {

namespace {

int saturate(long long value) {
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Fractions are dropped toward zero; what no int can hold saturates, and NaN counts as nothing.
int whole_points(double points) {
  if (std::isnan(points)) return 0;
  return static_cast<int>(std::clamp(std::trunc(points), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

std::string score_key(int place) { return "score_" + std::to_string(place); }
std::string name_key(int place) { return "name_" + std::to_string(place); }
std::string tag_key(int place) { return "tag_" + std::to_string(place); }

// The config file keeps one line per value and trims its ends, so a name on the board has its
// line breaks and other control characters turned into spaces and its ends trimmed: what the
// table shows now is what it shows after the next start.
std::string one_line_name(std::string name) {
  for (char& c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) c = ' ';
  }
  return trim(name);
}

// A place reads only when both keys are there and the score is a whole number an int can hold
// and no game can go below; anything else is a damaged place.
std::optional<HighScore> read_place(const IniDocument& doc, int place) {
  auto score = doc.get_int(scoreboardSection, score_key(place));
  auto name = doc.get(scoreboardSection, name_key(place));
  if (!score || !name || *score < 0 || *score > INT_MAX) return std::nullopt;
  // A name continued over several lines, or one that takes in a key with blanks at its ends,
  // reads as the one line it is written back as.
  // Tables from before tags were kept read with none.
  const std::string tag = doc.get(scoreboardSection, tag_key(place)).value_or("");
  return HighScore{one_line_name(*name), static_cast<int>(*score), one_line_name(tag)};
}

void put_table(IniDocument& doc, const std::vector<HighScore>& table) {
  int places = std::min(highScorePlaces, static_cast<int>(table.size()));
  for (int i = 1; i <= places; ++i) {
    doc.set(scoreboardSection, score_key(i), std::to_string(table[i - 1].score));
    doc.set(scoreboardSection, name_key(i), table[i - 1].name);
    // A place moved down takes its own tag along, or none: never the tag of the score it replaced.
    if (table[i - 1].tag.empty()) {
      doc.remove_option(scoreboardSection, tag_key(i));
    } else {
      doc.set(scoreboardSection, tag_key(i), table[i - 1].tag);
    }
  }
}

// The name the board files a score under.
std::string board_name(const std::optional<std::string>& entered) {
  if (!entered) return defaultPlayerName;
  std::string name = one_line_name(*entered);
  return name.empty() ? std::string(defaultPlayerName) : name;
}

// The game's name for the board: the path service's, else the window's caption (recorded).
std::string board_game_name(PathService& paths) {
  if (!paths.gameName) {
    const std::string& title = Display::get_instance().title();
    if (!title.empty()) paths.gameName = title;
  }
  return paths.gameName.value_or(std::string());
}

// Before start-up has run (a board made by a tool, or very early), the board sets up the paths
// and the configuration itself.
void make_sure_of_services() {
  PathService& paths = PathService::get_instance();
  std::string name = board_game_name(paths);
  if (!name.empty() && paths.gamePath.empty()) {
    try {
      paths.initialize(name);
    } catch (const std::exception& e) {
      std::cout << "Error creating game directory: " << e.what() << std::endl;
    }
  }
  ConfigService& config = ConfigService::get_instance();
  if (!config.pathService && !name.empty()) config.set_game_info(name, &paths);
  if (paths.gamePath.empty()) return;
  std::error_code ec;
  if (!fs::is_directory(paths.gamePath, ec)) {
    fs::create_directories(paths.gamePath, ec);
    if (ec) std::cout << "Error creating game directory: " << ec.message() << std::endl;
  }
}

// The shared services re-read from disk, for the menu's questions about the stored table.
std::string refresh_shared_config() {
  PathService& paths = PathService::get_instance();
  std::string name = board_game_name(paths);
  if (name.empty()) throw Refusal("the game has no name yet");
  if (paths.gamePath.empty()) paths.initialize(name);
  return name;
}

std::optional<std::string> ask_player_name() { return get_input("New high score! Enter your name:", ""); }

// The message box, or at least the words when the box cannot be shown.
void congratulate(const std::string& text, Speech& speech) {
  try {
    messagebox(text);
  } catch (const std::exception&) {
    speech.speak(text);
  }
}

}  // namespace

Scoreboard::Scoreboard(int score, ConfigService* config, Speech* speechObject) {
  make_sure_of_services();
  configService = config ? config : &ConfigService::get_instance();
  speech = speechObject ? speechObject : &Speech::get_instance();
  currentScore = score;
  load_table();
}

std::vector<HighScore> Scoreboard::read_table(const IniDocument& doc) {
  std::vector<HighScore> table;
  for (int i = 1; i <= highScorePlaces; ++i) {
    table.push_back(read_place(doc, i).value_or(HighScore{defaultPlayerName, 0}));
  }
  std::stable_sort(table.begin(), table.end(), [](const HighScore& a, const HighScore& b) { return a.score > b.score; });
  return table;
}

std::optional<int> Scoreboard::file_score(std::vector<HighScore>& table, const HighScore& entry) {
  for (size_t i = 0; i < table.size() && i < static_cast<size_t>(highScorePlaces); ++i) {
    if (table[i].score < entry.score) {
      table.insert(table.begin() + static_cast<long>(i), entry);
      if (table.size() > static_cast<size_t>(highScorePlaces)) table.resize(highScorePlaces);
      return static_cast<int>(i) + 1;
    }
  }
  return std::nullopt;
}

void Scoreboard::load_table() {
  read_config();
  IniDocument& primary = configService->localConfig;
  primary.add_section(scoreboardSection);
  const IniDocument& fallback = localConfig();
  highScores.clear();
  for (int i = 1; i <= highScorePlaces; ++i) {
    auto place = read_place(primary, i);
    if (!place) place = read_place(fallback, i);
    highScores.push_back(place.value_or(HighScore{defaultPlayerName, 0}));
  }
  std::stable_sort(highScores.begin(), highScores.end(),
                   [](const HighScore& a, const HighScore& b) { return a.score > b.score; });
}

Scoreboard& Scoreboard::increase_score(int points) {
  currentScore = saturate(static_cast<long long>(currentScore) + points);
  return *this;
}

Scoreboard& Scoreboard::increase_score(double points) { return increase_score(whole_points(points)); }

Scoreboard& Scoreboard::decrease_score(int points) {
  currentScore = saturate(static_cast<long long>(currentScore) - points);
  return *this;
}

Scoreboard& Scoreboard::decrease_score(double points) { return decrease_score(whole_points(points)); }

Scoreboard& Scoreboard::set_score(int score) {
  currentScore = score;
  return *this;
}

Scoreboard& Scoreboard::set_score(double score) { return set_score(whole_points(score)); }

Scoreboard& Scoreboard::reset_score() { return set_score(0); }

std::optional<int> Scoreboard::check_high_score() const {
  for (size_t i = 0; i < highScores.size(); ++i) {
    if (highScores[i].score < currentScore) return static_cast<int>(i) + 1;
  }
  return std::nullopt;
}

bool Scoreboard::add_high_score(std::optional<std::string> name) {
  make_sure_of_services();
  if (!check_high_score()) return false;
  HighScore entry{board_name(name ? name : ask_player_name()), currentScore, one_line_name(entryTag)};
  std::optional<int> place;
  OrRefusal<> written = configService->update_local_config([&](IniDocument& doc) {
    // Another copy of the game may have filed scores since this board read the table: the new
    // score joins the table as it is on disk. When nothing can be written the document is the
    // one in memory, whose table is this board's own.
    std::vector<HighScore> table = &doc == &configService->localConfig ? highScores : read_table(doc);
    place = file_score(table, entry);
    put_table(doc, table);
    highScores = std::move(table);
  });
  if (!written) {
    std::cout << "Warning: Failed to write local config: " << written.reason() << std::endl;
    congratulate("Your score of " + std::to_string(currentScore) +
                     " could not be written to the high-score table: " + written.reason(),
                 *speech);
    wait(1000);
    return true;
  }
  if (!place) return false;  // another copy filed better scores meanwhile
  // Said only now that the table is written, so the place is the one the table keeps.
  congratulate("Congratulations " + entry.name + "! You got position " + std::to_string(*place) +
                   " on the scoreboard!",
               *speech);
  wait(1000);
  return true;
}

bool Scoreboard::has_high_scores() {
  try {
    std::string name = refresh_shared_config();
    PathService& paths = PathService::get_instance();
    std::error_code ec;
    if (!fs::exists(fs::path(paths.gamePath) / "config.ini", ec)) return false;
    ConfigService& config = ConfigService::get_instance();
    config.set_game_info(name, &paths);
    Scoreboard board(0, &config);
    return std::any_of(board.highScores.begin(), board.highScores.end(),
                       [](const HighScore& h) { return h.score > 0; });
  } catch (const std::exception& e) {
    std::cout << "Error checking high scores: " << e.what() << std::endl;
    return false;
  }
}

std::string high_score_line(int place, const HighScore& entry) {
  std::string line = std::to_string(place) + ". " + entry.name + ": " + std::to_string(entry.score);
  if (!entry.tag.empty()) line += " (" + entry.tag + ")";
  return line;
}

std::vector<std::string> high_score_lines(const std::string& gameName, const std::vector<HighScore>& table) {
  std::vector<std::string> lines{"High Scores for " + gameName + ":"};
  int shown = 0;
  for (const auto& record : table) {
    if (record.score <= 0) continue;
    ++shown;
    lines.push_back(high_score_line(shown, record));
  }
  if (shown == 0) lines.push_back("No high scores yet.");
  return lines;
}

void Scoreboard::display_high_scores() {
  std::vector<std::string> lines;
  try {
    std::string name = refresh_shared_config();
    ConfigService& config = ConfigService::get_instance();
    config.set_game_info(name, &PathService::get_instance());
    Scoreboard board(0, &config);
    lines = high_score_lines(name, board.highScores);
  } catch (const std::exception& e) {
    std::cout << "Error displaying high scores: " << e.what() << std::endl;
    lines = {"Could not display high scores."};
  }
  display_text(lines);
}

bool has_high_scores() { return Scoreboard::has_high_scores(); }
void high_scores() { Scoreboard::display_high_scores(); }

}  // namespace brannock
