// A copy of everything the game prints, kept where a player can find it: a game started from a
// desktop menu shows its output to nobody, and a player reporting a fault can send this file.
// The run before is kept beside it. The log is a courtesy: a folder that cannot be made, a file
// that cannot be opened or a disk that fills up cost the log, never the game.
#pragma once

#include <filesystem>
#include <string>

namespace brannock {

inline constexpr const char* runLogName = "last-run.log";
inline constexpr const char* previousRunLogName = "last-run.1.log";

// Where the game's run logs live: the state directory's folder for the game.
std::filesystem::path run_log_folder(const std::string& gameTitle);

// From now on every line written to standard output also goes to the game's last-run.log; the
// log of the run before becomes last-run.1.log. Prints why when no log can be kept. Starting
// again (a second game in one process, as tests do) closes the log in force first.
void start_run_log(const std::string& gameTitle);
// Standard output alone again; the log is closed.
void stop_run_log();

}  // namespace brannock
