// The pack checker's ear, on small made packs whose clips are written by the test: each pack
// gets exactly the lines its fault calls for, and a pack whose clips stand apart gets none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/pack_check.hpp"
#include "support/headless_test.hpp"
#include "support/test_files.hpp"

namespace fs = std::filesystem;

namespace {

// Samples per second for each clip made below, so a one-second clip holds 44100 values.
constexpr double rate = 44100;
constexpr double pi = 3.14159265358979323846;

// The phase starts at zero and depends only on the sample index, so the same arguments give the
// same clip on each run.
std::vector<double> tone(double hz, double amplitude, double seconds = 1.0) {
  std::vector<double> s(static_cast<size_t>(seconds * rate));
  for (size_t i = 0; i < s.size(); ++i) s[i] = amplitude * std::sin(2 * pi * hz * static_cast<double>(i) / rate);
  return s;
}

// Pure tones together, each at `amplitude`.
std::vector<double> chord(std::initializer_list<double> hz, double amplitude, double seconds) {
  std::vector<double> s(static_cast<size_t>(seconds * rate), 0.0);
  for (double f : hz) {
    // Made with the same `seconds`, so `t` is as long as `s` and the index below stays in range.
    // The peaks can add up: four tones at 0.2 reach at most 0.8, still under full scale.
    const std::vector<double> t = tone(f, amplitude, seconds);
    for (size_t i = 0; i < s.size(); ++i) s[i] += t[i];
  }
  return s;
}

// Noise darkened by a one-pole low-pass: two seeds give two takes of one sound.
std::vector<double> rumble(uint32_t seed, double amplitude, double seconds = 1.0) {
  std::vector<double> s(static_cast<size_t>(seconds * rate));
  double low = 0;
  for (double& x : s) {
    // A linear congruential step; the unsigned product wraps at 32 bits, which C++ defines, so a
    // seed gives the same noise everywhere.
    seed = seed * 1664525u + 1013904223u;
    // The low 8 bits, the least random ones of such a generator, are dropped; the remaining 24 are
    // scaled to the range from -1 up to, but not including, 1.
    const double white = static_cast<double>(seed >> 8) / static_cast<double>(1u << 24) * 2 - 1;
    // Each sample moves `low` a twentieth of the way to the new noise value, so fast changes are
    // mostly smoothed out.
    low += 0.05 * (white - low);
    // The smoothing also takes away most of the level, and the factor 4 brings some back.
    // `amplitude` is therefore a scale here, not a strict peak.
    x = amplitude * 4 * low;
  }
  return s;
}

// The bright counterpart of the rumble: the same noise source, but the difference of neighbouring
// samples weakens the lows instead of the highs.
std::vector<double> hiss(uint32_t seed, double amplitude, double seconds = 1.0) {
  std::vector<double> s(static_cast<size_t>(seconds * rate));
  double previous = 0;
  for (double& x : s) {
    seed = seed * 1664525u + 1013904223u;
    const double white = static_cast<double>(seed >> 8) / static_cast<double>(1u << 24) * 2 - 1;
    // Two values in that range differ by less than 2, so halving keeps the result within
    // `amplitude`.
    x = amplitude * (white - previous) / 2;  // a difference tilts it to the top
    previous = white;
  }
  return s;
}

// `objects` is a comma-separated list without its brackets. `extra` is pasted in just before the
// "objects" key, so unless it is empty it must end in a comma, as `"ambience": "wind.wav", ` does.
std::string level_with(const std::string& objects, const std::string& extra = "") {
  return R"({"level_id": 1, "boundaries": {"left": 0, "right": 40}, "player_start": {"x": 0, "y": 0}, )" + extra +
         R"("objects": [)" + objects + "]}";
}

}  // namespace

class HearingCheckTest : public HeadlessTest {
 protected:
  void TearDown() override {
    fs::remove_all(base);
    HeadlessTest::TearDown();
  }

  fs::path base = testfiles::fresh_dir("mirk-hearing");
};

TEST_F(HearingCheckTest, EachMadePackGetsTheLinesOfItsFault) {
  const std::string grave = R"({"type": "grave", "x": 10, "y": 0})";
  const std::string rock = R"({"x": 14, "y": 0, "sound": "rock", "hazard": true})";
  // With the grave moved to x 2 this rock is 36 units from it, against 4 for the pair at 10 and
  // 14.
  const std::string farRock = R"({"x": 38, "y": 0, "sound": "rock", "hazard": true})";
  struct Case {
    const char* name;
    std::map<std::string, std::vector<double>> clips;  // key (or ambience/{file}) -> samples
    std::string level;
    // Left empty, the pack must give no problem at all, and `lineCount` is not looked at.
    std::vector<std::string> lines;  // each expected line, in part
    // Kept apart from `lines.size()` because several parts may belong to one line: the loud
    // footstep case looks for two parts in a single line.
    size_t lineCount = 1;            // when there are any
  };
  // Faulty cases are paired with a near twin that must stay silent, so a checker that complains
  // too much fails as well. For the edge warning, 298 Hz over 111 Hz is about 1.4 octaves, short
  // of 2, while the chord's lowest tone, 1800 Hz, is already about 4 octaves above 110 Hz.
  const std::vector<Case> cases = {
      {"two takes of one sound side by side",
       {{"grave", rumble(1, 0.5)}, {"rock", rumble(2, 0.5)}},
       level_with(grave + "," + rock),
       {"broken/1.json: Level 1: \"grave\" and \"rock\" sound alike: their spectra are "}},
      {"the same two apart by more than two hearing ranges", {{"grave", rumble(1, 0.5)}, {"rock", rumble(2, 0.5)}},
       level_with(R"({"type": "grave", "x": 2, "y": 0},)" + farRock), {}},
      {"a low and a high sound side by side", {{"grave", rumble(1, 0.5)}, {"rock", hiss(2, 0.5)}},
       level_with(grave + "," + rock), {}},
      {"a hazard that sounds like the ambience", {{"rock", hiss(1, 0.5)}, {"ambience/wind", hiss(2, 0.2, 3)}},
       level_with(farRock, R"("ambience": "wind.wav", )"),
       {"Level 1: \"rock\" and the ambience \"wind.wav\" sound alike"}},
      {"a loud own clip", {{"grave", rumble(1, 0.1)}, {"footstep", hiss(2, 0.9)}}, level_with(grave),
       {"Level 1: the player's own \"footstep\" (RMS 0.", "drowns \"grave\" heard 3 units away"}},
      {"a soft own clip", {{"grave", rumble(1, 0.5)}, {"footstep", hiss(2, 0.02)}}, level_with(grave), {}},
      {"an edge warning in the register of the grave", {{"grave", tone(110, 0.5)}, {"edge", tone(300, 0.5, 0.3)}},
       level_with(grave),
       {"Level 1: \"grave\" and \"edge\" sound alike",
        "Level 1: the warning \"edge\" centres at 298 Hz, less than 2 octaves above \"grave\" (111 Hz) that it warns of"},
       2},
      {"an edge warning well above it", {{"grave", tone(110, 0.5)}, {"edge", chord({1800, 2400, 3000, 3600}, 0.2, 0.3)}}, level_with(grave),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clips or levels left from the case before would otherwise be checked along with this one.
    fs::remove_all(base);
    std::map<std::string, std::vector<double>> clips = c.clips;
    // `emplace` leaves an existing key alone, so a case that brings its own footstep keeps it.
    clips.emplace("footstep", hiss(9, 0.01));  // every level walks; a soft step unless the case says
    for (const auto& [key, samples] : clips) testfiles::write_wav_samples(base / "sounds" / (key + ".wav"), samples);
    fs::create_directories(base / "levels" / "broken");
    std::ofstream(base / "levels" / "broken" / "1.json") << c.level;

    const mirk::PackCheck check = mirk::check_pack(base / "levels" / "broken", base / "sounds");
    // These faults are matters of hearing only: the pack is reported, yet still counts as
    // playable.
    EXPECT_TRUE(check.playable);
    std::string all;
    for (const std::string& line : check.problems) all += line + "\n";
    // A wrong count ends the whole test here, so later cases don't run; the message shows the
    // lines that were found.
    ASSERT_EQ(check.problems.size(), c.lines.empty() ? 0u : c.lineCount) << all;
    for (const std::string& part : c.lines) EXPECT_NE(all.find(part), std::string::npos) << part << "\n" << all;
  }
}

// The cues as first made met the clips they play beside too closely (the two web heights, a web
// and its spider, the bite warning and the catapult) and the bite warning was too soft to hear
// over a zombie at its reach; the clips the build makes now stand apart, from the scythe's swing
// too.
TEST_F(HearingCheckTest, TheFirstCuesAreListedAndTheGeneratedOnesAreNot) {
  const char* const firstMade[] = {"reach_cue", "spiderweb", "spiderweb_high", "spider", "catapult",
                                   "player_scythe_attack", "zombie"};
  const fs::path generated = fs::path(MIRK_RUN_DIR) / "sounds";
  const std::string level = level_with(
      R"({"type": "spider_web", "x": 10, "y": 0}, {"type": "spider_web", "x": 14, "y": 2},
         {"type": "catapult", "x": 20, "y": 0, "range": 12}, {"enemy_type": "zombie", "x_range": [25, 29], "y": 0})",
      R"("custom_weapons": [{"name": "raven_scythe", "display_name": "raven scythe", "damage": 5, "range": 3,
          "attack_sound": "player_scythe_attack", "hit_sound": "player_scythe_hit", "cooldown": 450,
          "attack_duration": 200, "key": 5}], )");
  // Builds the pack afresh from one set of clips and returns its problems. The folder is emptied
  // first because `copy_file` fails on a file that already exists, and the second call writes the
  // same names.
  auto check_with = [&](const fs::path& clips) {
    fs::remove_all(base);
    fs::create_directories(base / "sounds");
    for (const char* key : firstMade) fs::copy_file(clips / (std::string(key) + ".ogg"), base / "sounds" / (std::string(key) + ".ogg"));
    // These two come from the build's clips in both runs, so only the clips in `firstMade` differ
    // between them.
    for (const char* key : {"footstep", "player_scythe_hit"}) {
      fs::copy_file(generated / (std::string(key) + ".ogg"), base / "sounds" / (std::string(key) + ".ogg"));
    }
    fs::create_directories(base / "levels" / "cues");
    std::ofstream(base / "levels" / "cues" / "1.json") << level;
    return mirk::check_pack(base / "levels" / "cues", base / "sounds").problems;
  };
  // Both names must stand in the same line, in either order. The quotes are part of the search, so
  // "spiderweb" isn't found inside "spiderweb_high".
  auto lists = [](const std::vector<std::string>& problems, const std::string& a, const std::string& b) {
    return std::any_of(problems.begin(), problems.end(), [&](const std::string& line) {
      return line.find("\"" + a + "\"") != std::string::npos && line.find("\"" + b + "\"") != std::string::npos;
    });
  };

  const std::vector<std::string> first = check_with(fs::path(MIRK_TEST_DATA) / "cues_as_first_made");
  std::string all;
  for (const std::string& line : first) all += line + "\n";
  const std::pair<const char*, const char*> pairs[] = {{"spiderweb", "spiderweb_high"}, {"spiderweb", "spider"},
                                                       {"catapult", "reach_cue"}, {"zombie", "reach_cue"}};
  // Only these four pairs are required; further lines about the first clips don't fail the test.
  for (const auto& [a, b] : pairs) EXPECT_TRUE(lists(first, a, b)) << a << " and " << b << "\n" << all;

  const std::vector<std::string> now = check_with(generated);
  all.clear();
  for (const std::string& line : now) all += line + "\n";
  // Stricter than the check above: a problem of whatever kind, not just one of the four pairs,
  // fails here.
  EXPECT_TRUE(now.empty()) << all;
}
