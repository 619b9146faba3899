// The generated sound set: every key the game can play is there, no clip is silent or clipped,
// loops join cleanly, and the clips a player must tell apart really differ.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include <unistd.h>

#include "app/clip_bands.hpp"
#include "app/hearing_check.hpp"
#include "content/generated_sounds.hpp"

using content::generated_bank;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> manifest_keys() {
  std::ifstream in(std::string(MIRK_TEST_DATA) + "/sound_manifest.txt");
  std::vector<std::string> keys;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] != '#') keys.push_back(line);
  }
  return keys;
}

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& s : items) out += (out.empty() ? "" : ", ") + s;
  return out;
}

const brannock::Clip& clip(const std::string& key) {
  const brannock::ClipPtr* found = generated_bank().find(key);
  if (!found) throw std::runtime_error("no clip " + key);
  return **found;
}

double centroid_of(const std::string& key) { return content::spectral_centroid(content::mono_samples(clip(key))); }

}  // namespace

TEST(SoundManifest, EveryGeneratedFileDecodes) {
  EXPECT_TRUE(content::load_errors().empty()) << joined(content::load_errors());
  EXPECT_GT(generated_bank().size(), 100u);
}

TEST(SoundManifest, EveryKeyTheGameCanPlayIsGenerated) {
  std::vector<std::string> keys = manifest_keys();
  ASSERT_GT(keys.size(), 100u) << "the manifest was not found or is nearly empty";
  std::vector<std::string> missing;
  for (const std::string& key : keys) {
    if (!generated_bank().contains(key)) missing.push_back(key);
  }
  EXPECT_TRUE(missing.empty()) << "missing clips: " << joined(missing);
}

TEST(SoundManifest, NoClipIsSilentOrClipped) {
  std::vector<std::string> silent, clipped;
  for (const auto& [key, c] : generated_bank().entries()) {
    content::Levels levels = content::measure_levels(*c);
    if (c->frames() == 0 || levels.peak < 0.1) silent.push_back(key);
    if (levels.fullScaleShare > 0.0005) clipped.push_back(key);
  }
  EXPECT_TRUE(silent.empty()) << "silent: " << joined(silent);
  EXPECT_TRUE(clipped.empty()) << "clipping: " << joined(clipped);
}

TEST(SoundManifest, MusicLoopsLastAtLeastThirtySeconds) {
  std::vector<std::string> shortLoops;
  for (const auto& [key, c] : generated_bank().entries()) {
    bool music = key == "music_menu" || key.rfind("ambience/", 0) == 0 || key.find("/ambience/") != std::string::npos;
    if (music && c->length_seconds() < 30.0) shortLoops.push_back(key);
  }
  EXPECT_TRUE(shortLoops.empty()) << joined(shortLoops);
  EXPECT_TRUE(generated_bank().contains("ambience/Escaping the Grave"));
}

// A loop that does not join makes a click on every turn: the step from its last sample to its
// first must look like any other step near the joint.
TEST(SoundManifest, LoopsJoinWithoutAClick) {
  std::vector<std::string> loops = {"bone_dust", "grave", "coffin", "catapult", "pumpkin_low", "pumpkin_high",
                                    "grasping_hands", "spiderweb", "end_of_level", "music_menu",
                                    "ambience/Escaping the Grave", "ambience/Crypt Winds", "ambience/Witch Wood",
                                    "yuletide_graves/sleigh_bell", "yuletide_graves/snowball_low",
                                    "yuletide_graves/snowball_high", "yuletide_graves/ambience/Frozen Graves"};
  for (const char* monster : {"zombie", "spider", "witch", "elf", "bone_king", "krampus"}) {
    loops.push_back(monster);
    loops.push_back(std::string(monster) + "_is_vulnerable");
  }
  std::vector<std::string> clicking;
  for (const std::string& key : loops) {
    std::vector<float> s = content::mono_samples(clip(key));
    ASSERT_GT(s.size(), 400u) << key;
    double local = 0.002;
    for (size_t i = 1; i < 200; ++i) {
      local = std::max(local, static_cast<double>(std::abs(s[i] - s[i - 1])));
      local = std::max(local, static_cast<double>(std::abs(s[s.size() - i] - s[s.size() - i - 1])));
    }
    double joint = std::abs(s.front() - s.back());
    if (joint > 3 * local) clicking.push_back(key + " (" + std::to_string(joint) + " vs " + std::to_string(local) + ")");
  }
  EXPECT_TRUE(clicking.empty()) << joined(clicking);
}

// Each monster is known by its voice alone: the brightness of every type's idle and attack
// clips stands clearly apart from every other type's.
TEST(SoundManifest, MonstersAreToldApartByTimbre) {
  const std::vector<std::string> types = {"zombie", "spider", "witch", "elf", "bone_king", "krampus"};
  for (const char* suffix : {"", "_attack"}) {
    std::map<std::string, double> centroid;
    for (const std::string& type : types) centroid[type] = centroid_of(type + suffix);
    for (size_t a = 0; a < types.size(); ++a) {
      for (size_t b = a + 1; b < types.size(); ++b) {
        double hi = std::max(centroid[types[a]], centroid[types[b]]);
        double lo = std::min(centroid[types[a]], centroid[types[b]]);
        EXPECT_GT(hi / lo, 1.2) << types[a] << suffix << " (" << centroid[types[a]] << " Hz) and " << types[b]
                                << suffix << " (" << centroid[types[b]] << " Hz) sound too alike";
      }
    }
  }
}

// The low pumpkin must be jumped and the high one must not: the two are told apart at once.
TEST(SoundManifest, LowAndHighPumpkinsAreFarApartInPitch) {
  for (const auto& [low, high] : {std::pair{"pumpkin_low", "pumpkin_high"},
                                  std::pair{"yuletide_graves/snowball_low", "yuletide_graves/snowball_high"}}) {
    double lowPitch = content::dominant_frequency(content::mono_samples(clip(low)));
    double highPitch = content::dominant_frequency(content::mono_samples(clip(high)));
    EXPECT_GT(highPitch / lowPitch, 4.0) << low << " " << lowPitch << " Hz, " << high << " " << highPitch << " Hz";
    EXPECT_GT(centroid_of(high) / centroid_of(low), 3.0) << low << " and " << high;
  }
}

// Hazard warnings must never be mistaken for pick-ups. The locked end's refusal sits low under
// them; the edge warning is bright, well above the pits it warns of, so it is kept apart from the
// pick-ups' bells by its whole colour (the pack checker's measure and its least distance).
TEST(SoundManifest, WarningsAreNeverMistakenForPickUps) {
  const char* const pickUps[] = {"get_bone_dust", "get_shin_bone", "get_jack_o_lantern", "get_extra_life", "coin"};
  for (const char* pickUp : pickUps) EXPECT_GT(centroid_of(pickUp), centroid_of("locked") * 1.5) << pickUp;
  for (const char* warning : {"edge", "_edge"}) {
    const mirk::ClipSpectrum heard = mirk::analyse_clip(clip(warning));
    for (const char* pickUp : pickUps) {
      EXPECT_GE(mirk::spectrum_distance(heard, mirk::analyse_clip(clip(pickUp))), mirk::leastSpectrumDistanceDb)
          << warning << " and " << pickUp;
    }
  }
}

// The same source makes the same bytes: a second run of the generator over a few clips that
// use randomness gives files identical to the ones the build staged.
TEST(SoundManifest, GeneratorOutputIsReproducible) {
  fs::path out = fs::temp_directory_path() / ("mirk-soundgen-check-" + std::to_string(::getpid()));
  fs::remove_all(out);
  std::string command = std::string("\"") + MIRK_SOUNDGEN + "\" \"" + (out / "sounds").string() + "\" \"" +
                        (out / "levels").string() + "\" falling_skull > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  int compared = 0;
  for (const auto& entry : fs::directory_iterator(out / "sounds")) {
    std::ifstream a(entry.path(), std::ios::binary);
    std::ifstream b(fs::path(MIRK_RUN_DIR) / "sounds" / entry.path().filename(), std::ios::binary);
    std::string bytesA((std::istreambuf_iterator<char>(a)), {}), bytesB((std::istreambuf_iterator<char>(b)), {});
    EXPECT_FALSE(bytesA.empty());
    EXPECT_EQ(bytesA, bytesB) << entry.path().filename();
    ++compared;
  }
  EXPECT_EQ(compared, 4);
  fs::remove_all(out);
}
