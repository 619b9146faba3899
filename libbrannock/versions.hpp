// Dotted version numbers: reading them, comparing them, and the framework's own.
#pragma once

#include <string>
#include <vector>

namespace brannock {

// "1.2.10" -> {1, 2, 10}. Throws std::invalid_argument when a part is not a whole number.
std::vector<long long> get_version_tuple(const std::string& versionStr);
// Whether `currentVersion` is at least `requiredVersion`, part by part from the left (a version
// that is a prefix of the other is the smaller). Throws like get_version_tuple.
bool check_compatibility(const std::string& requiredVersion, const std::string& currentVersion);

// Framework version.
inline constexpr const char* frameworkVersion = "2.0.0";

}  // namespace brannock
