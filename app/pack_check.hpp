// The pack checker behind --check-pack: every check the game makes when it loads a pack's levels,
// and those a player would otherwise meet only later (missing clips, end scenes and ambience that
// do not decode, texts that are not UTF-8). It opens no window and no sound device.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace mirk {

struct PackCheck {
  // One line per problem: "{file}: {where}: {what is wrong}".
  std::vector<std::string> problems;
  int levelsChecked = 0;
  // False when the game would refuse the pack or one of its levels.
  bool playable = true;
};

class CheckProgress;

// Checks the pack in `packDir` against the general clips in `generalSounds`. Its own clips are
// looked for in sounds/{pack}/ beside the levels/ folder that holds it. `progress`, when given,
// hears how many of the levels are checked.
PackCheck check_pack(const std::filesystem::path& packDir, const std::filesystem::path& generalSounds,
                     CheckProgress* progress = nullptr);

// Prints the problems and a summary; the exit status: 0 when the pack can be played, else 1.
int report_pack_check(const std::filesystem::path& packDir, const std::filesystem::path& generalSounds,
                      std::ostream& out);

}  // namespace mirk
