/*
 * Boils a clip down to a mel-band spectrum, a power-weighted centre frequency and a peak loudness,
 * and measures how far apart two such spectra lie. analyse_clip mixes the clip to mono, cuts it
 * into 4096-frame windows, runs each through fft and gathers the bins' power into bands. Loudness
 * takes its own path, through the power of the two sides. The band table is built on first use and
 * shared by later calls.
 */
#include "app/clip_bands.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <vector>

namespace mirk {

namespace {

constexpr size_t windowFrames = 4096;  // about 93 ms: fine enough to part the lowest bands
constexpr double lowestHz = 50;
constexpr double highestHz = 16000;
constexpr double loudestStretchSeconds = 0.25;
constexpr double pi = 3.14159265358979323846;

double mel_of(double hz) { return 2595.0 * std::log10(1.0 + hz / 700.0); }
double hz_of(double mel) { return 700.0 * (std::pow(10.0, mel / 2595.0) - 1.0); }

// The clip as one line of samples, the two sides averaged; full scale is 1.
std::vector<double> mono_samples(const brannock::Clip& clip) {
  const auto pcm = clip.pcm();
  std::vector<double> mono(clip.frames());
  for (size_t i = 0; i < mono.size(); ++i) {
    int16_t side[2];
    std::memcpy(side, pcm.data() + i * brannock::mixFrameBytes, sizeof side);
    // One division averages and scales together: sides of 16384 and 16384 give 32768 / 65536 =
    // 0.5.
    mono[i] = (side[0] + side[1]) / 65536.0;
  }
  return mono;
}

// The power of each side, averaged, frame by frame: what the ear gets of a stereo clip.
std::vector<double> frame_powers(const brannock::Clip& clip) {
  const auto pcm = clip.pcm();
  std::vector<double> power(clip.frames());
  for (size_t i = 0; i < power.size(); ++i) {
    int16_t side[2];
    std::memcpy(side, pcm.data() + i * brannock::mixFrameBytes, sizeof side);
    const double l = side[0] / 32768.0, r = side[1] / 32768.0;
    // Squaring before averaging keeps opposite sides from cancelling: 0.5 and -0.5 give 0.25 here,
    // but 0 in the mono mix.
    power[i] = (l * l + r * r) / 2;
  }
  return power;
}


// Triangular mel bands over the FFT's bins: weights[band] lists (bin, weight).
struct MelBands {
  std::array<std::vector<std::pair<size_t, double>>, spectrumBands> weights;
  std::array<double, spectrumBands> centreHz{};

  MelBands() {
    const double lo = mel_of(lowestHz), hi = mel_of(highestHz);
    // Edges 0 to spectrumBands + 1 lie evenly in mel, from 50 Hz to 16 kHz. Band b rises from edge
    // b to its peak at edge b + 1 and falls to edge b + 2, so neighbours overlap.
    auto edge = [&](int i) { return hz_of(lo + (hi - lo) * i / (spectrumBands + 1)); };
    const double binHz = brannock::mixRate / static_cast<double>(windowFrames);
    for (int b = 0; b < spectrumBands; ++b) {
      const double from = edge(b), centre = edge(b + 1), to = edge(b + 2);
      centreHz[b] = centre;
      // The first bin is rounded down and may lie below the band; the w > 0 test drops it.
      for (size_t bin = static_cast<size_t>(from / binHz); bin * binHz <= to && bin <= windowFrames / 2; ++bin) {
        const double f = static_cast<double>(bin) * binHz;
        const double w = f <= centre ? (f - from) / (centre - from) : (to - f) / (to - centre);
        if (w > 0) weights[b].emplace_back(bin, w);
      }
      // A band narrower than a bin still hears the bin nearest its centre.
      if (weights[b].empty()) weights[b].emplace_back(static_cast<size_t>(std::lround(centre / binHz)), 1.0);
    }
  }
};

const MelBands& mel_bands() {
  static const MelBands bands;
  return bands;
}

std::array<double, spectrumBands> band_powers(const std::vector<double>& samples) {
  const MelBands& bands = mel_bands();
  std::array<double, spectrumBands> power{};
  std::vector<std::complex<double>> buffer(windowFrames);
  // The max gives an empty clip one silent window; a short last window is filled up with zeros.
  for (size_t start = 0; start < std::max<size_t>(samples.size(), 1); start += windowFrames) {
    for (size_t i = 0; i < windowFrames; ++i) {
      const double hann = 0.5 - 0.5 * std::cos(2 * pi * static_cast<double>(i) / windowFrames);
      buffer[i] = start + i < samples.size() ? samples[start + i] * hann : 0.0;
    }
    fft(buffer);
    for (int b = 0; b < spectrumBands; ++b) {
      // The sums are not divided by the number of windows, since analyse_clip uses only their
      // ratios.
      for (const auto& [bin, w] : bands.weights[b]) power[b] += w * std::norm(buffer[bin]);
    }
  }
  return power;
}

double loudest_rms(const brannock::Clip& clip) {
  const std::vector<double> power = frame_powers(clip);
  if (power.empty()) return 0;
  const size_t stretch = std::min(power.size(), static_cast<size_t>(loudestStretchSeconds * brannock::mixRate));
  double sum = 0;
  for (size_t i = 0; i < stretch; ++i) sum += power[i];
  double loudest = sum;
  for (size_t i = stretch; i < power.size(); ++i) {
    // Slides the stretch on by one frame, adding the newest power and dropping the oldest, instead
    // of summing each stretch anew.
    sum += power[i] - power[i - stretch];
    loudest = std::max(loudest, sum);
  }
  return std::sqrt(std::max(0.0, loudest) / static_cast<double>(stretch));
}

}  // namespace

void fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  // Puts the elements in bit-reversed order, with j counting in reverse: for n = 8, i = 1 meets j
  // = 4 and i = 3 meets j = 6. Testing i < j swaps each pair once, not back again.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  // Joins transforms of len / 2 into transforms of len, doubling until the whole array is one.
  for (size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> step = std::polar(1.0, -2 * pi / static_cast<double>(len));
    for (size_t start = 0; start < n; start += len) {
      std::complex<double> w = 1;
      for (size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> even = a[start + k], odd = a[start + k + len / 2] * w;
        a[start + k] = even + odd;
        a[start + k + len / 2] = even - odd;
        w *= step;
      }
    }
  }
}

ClipSpectrum analyse_clip(const brannock::Clip& clip) {
  ClipSpectrum result;
  const std::array<double, spectrumBands> power = band_powers(mono_samples(clip));
  double total = 0, weightedOctaves = 0;
  for (int b = 0; b < spectrumBands; ++b) {
    total += power[b];
    weightedOctaves += power[b] * std::log2(mel_bands().centreHz[b]);
  }
  for (int b = 0; b < spectrumBands; ++b) {
    // The tests keep log10 away from zero. A band with a hundredth of the total reads -20 dB; one
    // at -70 dB is raised to the floor.
    const double db = total > 0 && power[b] > 0 ? 10 * std::log10(power[b] / total) : spectrumFloorDb;
    result.bandDb[b] = std::max(spectrumFloorDb, db);
  }
  // Averaging logarithms gives a geometric centre: equal power at 100 and 400 Hz centres on 200,
  // not 250.
  result.centreHz = total > 0 ? std::exp2(weightedOctaves / total) : 0;
  result.rms = loudest_rms(clip);
  return result;
}

double spectrum_distance(const ClipSpectrum& a, const ClipSpectrum& b) {
  double sum = 0;
  for (int i = 0; i < spectrumBands; ++i) sum += std::fabs(a.bandDb[i] - b.bandDb[i]);
  return sum / spectrumBands;
}

}  // namespace mirk
