// Reading and writing the game's files safely, and JSON values as text for messages.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace brannock {

// Writes `data` to `path` so that a crash leaves either the old file or the new one: a temporary
// file in the same folder, flushed, synced, then renamed over the old one. Throws
// std::runtime_error with the reason.
void write_file_atomically(const std::string& path, const std::string& data);

// Whole file, or nothing when it cannot be read. Refuses files larger than `maxBytes`.
std::optional<std::string> read_file(const std::string& path, size_t maxBytes = 64u << 20);
// The same, with the reason in `error` when the file cannot be read ("No such file or directory",
// "Is a directory", "File too large"...), for messages that must say what is wrong.
std::optional<std::string> read_file(const std::string& path, std::string& error, size_t maxBytes = 64u << 20);

// A JSON value as compact text for messages: text with broken UTF-8 is shown with replacement
// characters instead of throwing, and anything longer than `maxChars` is cut with "...".
std::string json_text(const nlohmann::json& value, size_t maxChars = std::string::npos);

// A text file as lines, each keeping its line end; nothing when it cannot be read.
std::optional<std::vector<std::string>> read_lines(const std::string& path);

}  // namespace brannock
