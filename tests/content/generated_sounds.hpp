// The sound set the build generated into the run folder, decoded once for every content test,
// and the measurements the tests take of its clips.
#pragma once

#include <string>
#include <vector>

#include "libbrannock/sound.hpp"

namespace content {

// The general bank from MIRK_RUN_DIR/sounds; `loadErrors` holds one line per file that failed.
const brannock::SoundBank& generated_bank();
const std::vector<std::string>& load_errors();

// The clip's samples as mono floats in [-1, 1] (both channels averaged).
std::vector<float> mono_samples(const brannock::Clip& clip);

struct Levels {
  double peak = 0;              // largest absolute sample of either channel, 0..1
  double fullScaleShare = 0;    // share of samples at full scale (clipped)
};
Levels measure_levels(const brannock::Clip& clip);

// Energy-weighted mean frequency of the spectrum, in Hz: the brightness of a timbre.
double spectral_centroid(const std::vector<float>& mono);
// The frequency with the most energy over the whole clip, in Hz.
double dominant_frequency(const std::vector<float>& mono);

}  // namespace content
