// Makes the game's whole sound set from code.
// Usage: mirk-soundgen SOUNDS_FOLDER LEVELS_FOLDER [PATH_FILTER]
// Clips go below SOUNDS_FOLDER; the packs' end scenes below LEVELS_FOLDER/{pack}/. With a
// filter only the clips whose path contains it are made (handy while tuning a recipe).
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>

#include "catalogue.hpp"
#include "ogg_writer.hpp"

namespace fs = std::filesystem;
using namespace soundgen;

namespace {

double rms_of(const Stereo& audio) {
  double sum = 0;
  for (float x : audio.left) sum += x * x;
  for (float x : audio.right) sum += x * x;
  return std::sqrt(sum / static_cast<double>(audio.left.size() + audio.right.size()));
}

// Brings both channels to the recipe's peak together, so a stereo image keeps its balance;
// then holds back dense, steady clips (a whistle, a drone) whose loudness would otherwise
// drown the sparse ones that share the same peak.
void finish(Stereo& audio, const ClipOptions& options) {
  double p = std::max(peak_of(audio.left), peak_of(audio.right));
  if (p <= 0) throw std::runtime_error("silent clip");
  double g = options.peak / p;
  g = std::min(g, options.maxRms / rms_of(audio));
  gain(audio.left, g);
  gain(audio.right, g);
}

std::vector<float> interleave(const Stereo& audio) {
  if (audio.right.empty()) return audio.left;
  size_t n = std::min(audio.left.size(), audio.right.size());
  std::vector<float> out(n * 2);
  for (size_t i = 0; i < n; ++i) {
    out[2 * i] = audio.left[i];
    out[2 * i + 1] = audio.right[i];
  }
  return out;
}

void make(const Recipe& recipe, const fs::path& soundsRoot, const fs::path& levelsRoot) {
  Rng rng(seed_from(recipe.path.c_str()));
  Stereo audio = recipe.make(rng);
  if (audio.left.empty()) throw std::runtime_error("empty clip");
  finish(audio, recipe.options);
  const fs::path& root = recipe.options.root == Root::Sounds ? soundsRoot : levelsRoot;
  fs::path file = root / (recipe.path + ".ogg");
  fs::create_directories(file.parent_path());
  write_ogg(file.string(), interleave(audio), audio.right.empty() ? 1 : 2, recipe.options.quality);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::cerr << "usage: mirk-soundgen SOUNDS_FOLDER LEVELS_FOLDER [PATH_FILTER]\n";
    return 2;
  }
  Catalogue catalogue;
  add_framework_clips(catalogue);
  add_player_clips(catalogue);
  add_weapon_clips(catalogue);
  add_item_clips(catalogue);
  add_hazard_clips(catalogue);
  add_monster_clips(catalogue);
  add_music_clips(catalogue);
  add_yuletide_clips(catalogue);

  std::set<std::string> paths;
  for (const Recipe& recipe : catalogue.recipes()) {
    if (!paths.insert(recipe.path).second) {
      std::cerr << "mirk-soundgen: two recipes for " << recipe.path << "\n";
      return 1;
    }
  }

  std::string only = argc == 4 ? argv[3] : "";
  int made = 0;
  for (const Recipe& recipe : catalogue.recipes()) {
    if (!only.empty() && recipe.path.find(only) == std::string::npos) continue;
    try {
      make(recipe, argv[1], argv[2]);
      ++made;
    } catch (const std::exception& e) {
      std::cerr << "mirk-soundgen: " << recipe.path << ": " << e.what() << "\n";
      return 1;
    }
  }
  std::cout << "mirk-soundgen: " << made << " clips\n";
  return 0;
}
