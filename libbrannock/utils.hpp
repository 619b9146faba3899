// Small helpers shared across the framework and the game: files, versions and the update
// check, file names, interpolation, tones and the two sound-driven power bars.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "libbrannock/mixer.hpp"

namespace brannock {

// ---- files ------------------------------------------------------------------------------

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

// ---- versions and updates ---------------------------------------------------------------

struct UpdateInfo {
  std::string version;
  std::string url;
  std::string notes;
};

// Asks `url` (HTTP GET) for a JSON object with "version" (and optionally "url" and "notes").
// Gives the record when that version is newer than `currentVersion`, else nothing. Never
// throws: failures print "Error checking for updates: ..." and give nothing. `gameName` is
// accepted for callers that pass it and has no effect.
std::optional<UpdateInfo> check_for_updates(const std::string& currentVersion, const std::string& gameName,
                                            const std::string& url,
                                            std::chrono::milliseconds timeout = std::chrono::seconds(5));

// "1.2.10" -> {1, 2, 10}. Throws std::invalid_argument when a part is not a whole number.
std::vector<long long> get_version_tuple(const std::string& versionStr);
// Whether `currentVersion` is at least `requiredVersion`, part by part from the left (a version
// that is a prefix of the other is the smaller). Throws like get_version_tuple.
bool check_compatibility(const std::string& requiredVersion, const std::string& currentVersion);

// ---- names and numbers ------------------------------------------------------------------

// Drops \ / * ? : " < > |, turns spaces into "_" and keeps at most 255 characters (UTF-8 aware).
std::string sanitize_filename(const std::string& filename);

double lerp(double start, double end, double factor);
// 0 below edge0, 1 above edge1, the smooth curve between (a plain step when the edges meet).
double smooth_step(double edge0, double edge1, double x);
double distance_2d(double x1, double y1, double x2, double y2);

// ---- tones and power bars ---------------------------------------------------------------

// A stereo sine clip of floor(sampleRate * duration) frames, the same on both sides. The mixer
// plays clips at 44100 Hz, so another rate changes the pitch and length heard.
ClipPtr generate_tone(double frequency, double duration = 0.1, int sampleRate = 44100, double volume = 0.2);

// Horizontal power bar: a 440 Hz tone sweeps from left (-50) to right (50) and back; Space
// picks the position. Escape leaves the bar without a choice.
std::optional<int> x_powerbar();
// Vertical power bar: a tone rising from 220 Hz with the power 0..100 and falling back; Space
// picks the power. Escape leaves the bar without a choice.
std::optional<int> y_powerbar();

}  // namespace brannock
