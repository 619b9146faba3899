// Small helpers shared across the framework and the game.
#pragma once

#include <optional>
#include <string>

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

}  // namespace brannock
