/*
 * Fetches a JSON record over HTTP and turns it into an UpdateInfo when the version it offers beats
 * the running one. A status other than 200, a record without a version or one that is not newer
 * ends quietly with nothing. Refused JSON, a version that is not text and exceptions from the
 * request all meet in one handler, which prints the reason.
 */
#include "libbrannock/update_check.hpp"

#include <iostream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "libbrannock/http.hpp"
#include "libbrannock/json_file.hpp"
#include "libbrannock/refusal.hpp"
#include "libbrannock/versions.hpp"

namespace brannock {

namespace {

// Dotted numbers compare part by part, so that 1.10 is newer than 1.9; anything else falls back
// to comparing the texts.
bool is_newer_version(const std::string& offered, const std::string& current) {
  try {
    return get_version_tuple(offered) > get_version_tuple(current);
  } catch (const std::invalid_argument&) {
    return offered > current;
  }
}

// A missing or non-text field becomes an empty string, so a bad "url" or "notes" does not lose the
// update.
std::string text_field(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::optional<UpdateInfo> check_for_updates(const std::string& currentVersion, const std::string& /*gameName*/,
                                            const std::string& url, std::chrono::milliseconds timeout) {
  try {
    HttpResponse response = http_get(url, timeout);
    if (response.status != 200) return std::nullopt;
    OrRefusal<nlohmann::json> parsed = parse_json(response.body, jsonMaxNesting);
    if (!parsed) throw parsed.refusal();
    const nlohmann::json& data = *parsed;
    // Must come before the lookups below: [] on a const object needs the key to exist.
    if (!data.is_object() || !data.contains("version")) return std::nullopt;
    if (!data["version"].is_string()) throw Refusal("\"version\" is not text");
    std::string version = data["version"].get<std::string>();
    if (!is_newer_version(version, currentVersion)) return std::nullopt;
    return UpdateInfo{version, text_field(data, "url"), text_field(data, "notes")};
  } catch (const std::exception& e) {
    std::cout << "Error checking for updates: " << e.what() << std::endl;
    return std::nullopt;
  }
}

}  // namespace brannock
