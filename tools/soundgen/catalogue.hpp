// The list of clips to make: every recipe registers its clips here under the path they are
// written to, and main() synthesizes and encodes them in order.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dsp.hpp"

namespace soundgen {

// The two game packs that ship with the game; their own clips go to sounds/{pack}/ and their
// end scenes beside their level files.
inline constexpr const char* kStoryPack = "escape_from_mirkhallow";
inline constexpr const char* kThemedPack = "yuletide_graves";

enum class Root { Sounds, Levels };

struct ClipOptions {
  double peak = 0.89;      // normalised to this; effects near full scale, music well under
  double maxRms = 0.25;    // and never louder on average than this
  float quality = 0.4f;    // vorbis quality; long music loops take less
  Root root = Root::Sounds;
};

// The player's own sounds (steps, jumps, swings and hits) sit well under the world's cues: the
// player knows what they just did, and must still hear what comes at them over it.
constexpr ClipOptions kOwnClip{0.25, 0.032};

struct Recipe {
  std::string path;  // below its root, "/" separated, without ".ogg"
  ClipOptions options;
  std::function<Stereo(Rng&)> make;  // `right` empty means mono
};

class Catalogue {
 public:
  void add(const std::string& path, std::function<Signal(Rng&)> make, ClipOptions options = {});
  void add_stereo(const std::string& path, std::function<Stereo(Rng&)> make, ClipOptions options = {});
  const std::vector<Recipe>& recipes() const { return recipes_; }

 private:
  std::vector<Recipe> recipes_;
};

// One registration function per theme.
void add_framework_clips(Catalogue& c);
void add_player_clips(Catalogue& c);
void add_weapon_clips(Catalogue& c);
void add_item_clips(Catalogue& c);
void add_hazard_clips(Catalogue& c);
void add_monster_clips(Catalogue& c);
void add_music_clips(Catalogue& c);
void add_yuletide_clips(Catalogue& c);

}  // namespace soundgen
