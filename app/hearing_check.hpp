// The pack checker's ear: in a built level, the clips a player can hear at the same time, and
// what among them a player who plays by ear cannot tell apart or cannot hear. Its lines name
// the level and the clips; none of them stops a pack from being played.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/clip_bands.hpp"
#include "src/level.hpp"

namespace mirk {

// Two clips heard together whose long-term spectra are closer than this (clip_bands.hpp)
// blend into one.
inline constexpr double leastSpectrumDistanceDb = 8.0;
// A warning (of a bite or an edge) and what it plays beside, and a web and the other web height
// or the monster it lets out, must be told apart at once: they stand further apart.
inline constexpr double leastWarningDistanceDb = 12.0;
// A web on the ground (jump) and one at head height (duck) ask for opposite moves.
inline constexpr double leastWebHeightsDistanceDb = 15.0;
// The bite warning, from the monster's side at biting reach, stands this far above the monster's
// own loop heard from there, so a player hears it over the monster about to bite.
inline constexpr double reachCueOverLoopDb = 3.0;
// A warning is heard as its own thing only when it centres this many octaves above what it
// warns of.
inline constexpr double warningOctavesAbove = 2.0;
// A player's own clip may be at most this share of the RMS of the quietest hazard or monster
// loop heard this far away.
inline constexpr double ownClipShare = 0.5;
inline constexpr double ownClipCompareDistance = 3.0;

// What the check measures of clips, kept for all the levels of a pack: they share their clips, so
// each clip is analysed once and each two clips compared once however many levels and things
// sound them. A clip is known by its address, its owner kept so the address stays its own.
class ClipMeasures {
 public:
  const ClipSpectrum& spectrum(const brannock::ClipPtr& clip);
  double distance(const brannock::ClipPtr& a, const brannock::ClipPtr& b);
  // The ambience file decoded once; nothing when it does not decode.
  brannock::ClipPtr ambience(const std::filesystem::path& file);

 private:
  std::unordered_map<const brannock::Clip*, std::pair<brannock::ClipPtr, ClipSpectrum>> spectra_;
  std::map<std::pair<const brannock::Clip*, const brannock::Clip*>, double> distances_;
  std::map<std::filesystem::path, brannock::ClipPtr> ambiences_;
};

// `ambience` is the level's "ambience" file name, looked for in `ambienceFolders` in order.
std::vector<std::string> check_hearing(const Level& level, const std::optional<std::string>& ambience,
                                       const std::vector<std::filesystem::path>& ambienceFolders,
                                       ClipMeasures& measures);
std::vector<std::string> check_hearing(const Level& level, const std::optional<std::string>& ambience,
                                       const std::vector<std::filesystem::path>& ambienceFolders);

}  // namespace mirk
