/*
 * Loads the sounds folder into one bank shared by its callers and measures clips, so tests can
 * judge sound by numbers. Loudness is read straight from 16-bit stereo samples. Pitch and
 * brightness start from the mono mix, whose power spectrum is summed over overlapping blocks.
 * Frequencies assume 44100 Hz.
 */
#include "content/generated_sounds.hpp"

#include "app/clip_bands.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>

namespace content {
namespace {

constexpr double kRate = 44100.0;
constexpr size_t kWindow = 4096;

struct Loaded {
  brannock::SoundBank bank;
  std::vector<std::string> errors;
};

const Loaded& loaded() {
  // Runs on the first call only; later calls share the result, so returned references stay valid
  // between tests.
  static const Loaded data = [] {
    brannock::BankLoadReport report;
    Loaded l;
    l.bank = brannock::load_sound_bank(std::string(MIRK_RUN_DIR) + "/sounds", &report);
    l.errors = report.errors;
    return l;
  }();
  return data;
}


// Magnitude spectrum summed over Hann-windowed blocks of the whole clip.
std::vector<double> power_spectrum(const std::vector<float>& mono) {
  std::vector<double> sum(kWindow / 2, 0.0);
  // A clip shorter than a window still gets one block, padded with zeros. Longer ones lose an
  // incomplete tail: 6000 samples give only the block at 0, as 2048 + 4096 exceeds 6000.
  for (size_t start = 0; start + kWindow <= std::max(mono.size(), kWindow); start += kWindow / 2) {
    std::vector<std::complex<double>> block(kWindow);
    for (size_t i = 0; i < kWindow; ++i) {
      double hann = 0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / (kWindow - 1));
      double x = start + i < mono.size() ? mono[start + i] : 0.0;
      block[i] = x * hann;
    }
    mirk::fft(block);
    for (size_t k = 0; k < kWindow / 2; ++k) sum[k] += std::norm(block[k]);
  }
  return sum;
}

}  // namespace

const brannock::SoundBank& generated_bank() { return loaded().bank; }
const std::vector<std::string>& load_errors() { return loaded().errors; }

std::vector<float> mono_samples(const brannock::Clip& clip) {
  const std::span<const uint8_t> pcm = clip.pcm();
  std::vector<float> out(clip.frames());
  for (size_t i = 0; i < out.size(); ++i) {
    int16_t l, r;
    std::memcpy(&l, &pcm[i * 4], 2);
    std::memcpy(&r, &pcm[i * 4 + 2], 2);
    // Averages the channels and scales to -1..1 in one division: two samples of -32768 give -1.0.
    out[i] = static_cast<float>((l + r) / 65536.0);
  }
  return out;
}

Levels measure_levels(const brannock::Clip& clip) {
  const std::span<const uint8_t> pcm = clip.pcm();
  size_t samples = pcm.size() / 2;
  size_t atFullScale = 0;
  int peak = 0;
  for (size_t i = 0; i < samples; ++i) {
    int16_t s;
    std::memcpy(&s, &pcm[i * 2], 2);
    int a = std::abs(static_cast<int>(s));
    peak = std::max(peak, a);
    if (a >= 32767) ++atFullScale;
  }
  Levels levels;
  levels.peak = peak / 32768.0;
  levels.fullScaleShare = samples ? static_cast<double>(atFullScale) / static_cast<double>(samples) : 0.0;
  return levels;
}

double spectral_centroid(const std::vector<float>& mono) {
  std::vector<double> power = power_spectrum(mono);
  double weighted = 0, total = 0;
  // Bin 0 is the constant offset, not a tone, so it is skipped.
  for (size_t k = 1; k < power.size(); ++k) {
    double f = static_cast<double>(k) * kRate / kWindow;
    weighted += f * power[k];
    total += power[k];
  }
  return total > 0 ? weighted / total : 0.0;
}

double dominant_frequency(const std::vector<float>& mono) {
  std::vector<double> power = power_spectrum(mono);
  // Only a stronger bin replaces the best, so silence yields bin 1, about 10.8 Hz, not zero.
  size_t best = 1;
  for (size_t k = 2; k < power.size(); ++k) {
    if (power[k] > power[best]) best = k;
  }
  return static_cast<double>(best) * kRate / kWindow;
}

}  // namespace content
