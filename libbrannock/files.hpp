// Reading and writing the game's files safely, and JSON values as text for messages.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "libbrannock/refusal.hpp"

namespace brannock {

// Writes `data` to `path` so that a crash leaves either the old file or the new one: a temporary
// file in the same folder, flushed, synced, then renamed over the old one. A write that cannot be
// made throws its Refusal ("cannot write in {folder}: No space left on device").
void write_file_atomically(const std::string& path, const std::string& data);

// The whole file, or why it cannot be read ("No such file or directory", "Is a directory", "Not a
// regular file", "File too large" past `maxBytes`...).
OrRefusal<std::string> read_file(const std::string& path, size_t maxBytes = 64u << 20);

// A JSON value as compact text for messages: text with broken UTF-8 is shown with replacement
// characters instead of throwing, and anything longer than `maxChars` is cut with "...".
std::string json_text(const nlohmann::json& value, size_t maxChars = std::string::npos);

// A text file as lines, each keeping its line end; nothing when it cannot be read.
std::optional<std::vector<std::string>> read_lines(const std::string& path);

}  // namespace brannock
