/*
 * Turns dotted version text into a list of numbers and compares two such lists. The compatibility
 * check parses both sides with the same parser, so malformed text in either one throws instead of
 * giving an answer.
 */
#include "libbrannock/versions.hpp"

#include <charconv>
#include <stdexcept>

namespace brannock {

std::vector<long long> get_version_tuple(const std::string& versionStr) {
  std::vector<long long> parts;
  size_t start = 0;
  for (;;) {
    size_t dot = versionStr.find('.', start);
    std::string part = versionStr.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    const char* first = part.data();
    const char* last = part.data() + part.size();
    if (first != last && *first == '+') ++first;
    long long value = 0;
    auto [end, ec] = std::from_chars(first, last, value);
    // Empty parts, leftover characters and numbers beyond long long are all refused, so "1.",
    // "1.x" and "" throw.
    if (ec != std::errc() || end != last || first == last) {
      throw std::invalid_argument("version part is not a whole number: '" + part + "'");
    }
    parts.push_back(value);
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts;
}

bool check_compatibility(const std::string& requiredVersion, const std::string& currentVersion) {
  // Vectors compare element by element: {1, 10} is above {1, 9}, and {2} is below {2, 0}.
  return get_version_tuple(currentVersion) >= get_version_tuple(requiredVersion);
}

}  // namespace brannock
