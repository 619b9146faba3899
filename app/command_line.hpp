// The program's arguments: --version, --help, --check-pack PATH. Without arguments the game starts.
#pragma once

#include <optional>
#include <ostream>

namespace mirk {

// The exit status when the arguments asked for something other than the game (or were wrong),
// after doing it; nothing when the game should start.
std::optional<int> run_command_line(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace mirk
