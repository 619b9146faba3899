// What a clip sounds like over its whole length, in the few numbers the hearing check compares:
// the shape of its long-term spectrum, where that spectrum centres, and how loud it is.
#pragma once

#include <array>
#include <complex>
#include <vector>

#include "libbrannock/clip.hpp"

namespace mirk {

inline constexpr int spectrumBands = 40;      // mel bands from 50 Hz to 16 kHz
inline constexpr double spectrumFloorDb = -60;  // quieter than this below the whole is not heard

struct ClipSpectrum {
  // Each band's share of the clip's power averaged over its length, in dB against the clip's
  // whole power (so the clip's own level plays no part), never below spectrumFloorDb.
  std::array<double, spectrumBands> bandDb{};
  // The power-weighted centre of the bands on a scale of octaves, in Hz: a clip's register.
  double centreHz = 0;
  // The RMS of the loudest quarter second (the whole clip when shorter), full scale being 1.
  double rms = 0;
};

ClipSpectrum analyse_clip(const brannock::Clip& clip);

// The discrete Fourier transform in place; the length must be a power of two.
void fft(std::vector<std::complex<double>>& a);

// Mean absolute difference of the two spectra's bands, in dB: 0 for the same colour of sound.
double spectrum_distance(const ClipSpectrum& a, const ClipSpectrum& b);

}  // namespace mirk
