#include "libbrannock/paths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace fs = std::filesystem;

namespace brannock {

namespace {
// HOME, else the account's own home folder: started without HOME (from a service or a bare
// environment), the game still keeps the user's files out of whatever folder it was started in.
std::optional<fs::path> home_folder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return fs::path(home);
  if (const passwd* account = ::getpwuid(::getuid()); account && account->pw_dir && *account->pw_dir) {
    return fs::path(account->pw_dir);
  }
  return std::nullopt;
}

// An XDG base directory: the variable when set, else its usual place in the home folder.
std::string xdg_dir(const char* variable, const char* inHome) {
  const char* xdg = std::getenv(variable);
  if (xdg && *xdg) return xdg;
  return (home_folder().value_or(".") / inHome).string();
}
}  // namespace

std::optional<std::string> user_data_dir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg == '/') return std::string(xdg);
  std::optional<fs::path> home = home_folder();
  if (!home) return std::nullopt;
  return (*home / ".local" / "share").string();
}

std::string user_config_dir() { return xdg_dir("XDG_CONFIG_HOME", ".config"); }

std::string user_state_dir() { return xdg_dir("XDG_STATE_HOME", ".local/state"); }

std::string game_folder_name(const std::string& gameTitle) {
  std::string name = gameTitle;
  for (char& c : name) {
    if (c == ' ') c = '-';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return name;
}

std::optional<FallbackPaths>& fallback_paths() {
  static std::optional<FallbackPaths> paths;
  return paths;
}

PathService::PathService() {
  if (auto& fb = fallback_paths()) {
    globalPath = fb->globalPath;
    gamePath = fb->gamePath;
  }
}

PathService& PathService::initialize(const std::string& gameTitle) {
  gameName = gameTitle;
  globalPath = (fs::path(user_config_dir()) / "brannock").string();
  gamePath = (fs::path(globalPath) / game_folder_name(gameTitle)).string();
  if (!fs::is_directory(gamePath)) fs::create_directories(gamePath);  // throws on failure
  fallback_paths() = FallbackPaths{globalPath, gamePath};
  return *this;
}

std::string sanitize_filename(const std::string& filename) {
  static constexpr std::string_view dropped = "\\/*?:\"<>|";
  constexpr size_t maxCharacters = 255;
  std::string out;
  size_t characters = 0;
  for (char c : filename) {
    bool startsCharacter = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (startsCharacter && characters == maxCharacters) break;
    if (dropped.find(c) != std::string_view::npos) continue;
    if (startsCharacter) ++characters;
    out += c == ' ' ? '_' : c;
  }
  return out;
}

}  // namespace brannock
