#include "app/command_line.hpp"

#include <filesystem>
#include <string>

#include "app/pack_check.hpp"

#ifndef MIRK_VERSION
#define MIRK_VERSION "unknown"
#endif

namespace mirk {

namespace {

const char* const usage =
    "Usage: mirkhallow [--version | --help | --check-pack PACK_FOLDER]\n"
    "Without arguments the game starts. --check-pack checks a game pack and lists its problems.\n"
    "See mirkhallow(6) for the keys, files and environment.\n";

}  // namespace

std::optional<int> run_command_line(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  if (argc <= 1) return std::nullopt;
  const std::string first = argv[1];
  if (argc == 2 && first == "--version") {
    out << "mirkhallow " << MIRK_VERSION << "\n";
    return 0;
  }
  if (argc == 2 && first == "--help") {
    out << usage;
    return 0;
  }
  if (argc == 3 && first == "--check-pack" && *argv[2] != '\0') {
    // The general clips are the game's own sounds/, read from the working directory as the game does.
    try {
      return report_pack_check(argv[2], "sounds", out);
    } catch (const std::filesystem::filesystem_error& e) {
      // A path that cannot even be made whole (the working folder gone, say) is a wrong argument.
      err << "--check-pack: " << e.code().message() << ": '" << argv[2] << "'\n";
    }
  }
  err << usage;
  return 2;
}

}  // namespace mirk
