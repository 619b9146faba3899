// Asking the game's update address whether a newer version is out.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace brannock {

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

}  // namespace brannock
