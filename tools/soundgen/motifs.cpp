/*
 * Combines the oscillators, noise, filters and envelopes of the toolkit into recognisable sounds.
 * The usual path is to make a source, filter it, shape its level and then mix in further layers.
 * Motifs also build on one another: heartbeat repeats thud, and splat and dirt add a rattle.
 * Because mix lengthens its target, the motifs that scatter events over time cut the result back
 * to the requested duration. Levels are relative only, since sums may pass 1 and the peak is set
 * later for the whole clip.
 */
#include "motifs.hpp"

#include <algorithm>
#include <cmath>

namespace soundgen {

// Twelve steps double the frequency, so 81 gives 880 Hz; fractions of a note work too.
double midi(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

Signal whoosh(double seconds, double fromHz, double toHz, double q, Rng& rng) {
  Signal s = filter(noise(Noise::White, seconds, rng), Filter::BandPass, glide(fromHz, toHz, seconds), q);
  // A hump that is silent at both ends and full in the middle; a quarter of the way in it is about
  // 0.59. The clamp keeps the sine from going negative, where a power of 1.5 has no real result.
  shape(s, [seconds](double t) { return std::pow(std::sin(kPi * std::clamp(t / seconds, 0.0, 1.0)), 1.5); });
  return s;
}

Signal thud(double seconds, double freq, Rng& rng) {
  // With 0.25 s at 48 Hz the pitch drops from 86.4 to 48 Hz within 75 ms, and the noise below is
  // limited to 288 Hz and gone much sooner than the body.
  Signal body = osc(Wave::Sine, seconds, glide(freq * 1.8, freq, seconds * 0.3));
  decay_env(body, 0.002, seconds * 0.25);
  Signal hit = lowpass(noise(Noise::White, seconds, rng), freq * 6);
  decay_env(hit, 0.001, seconds * 0.08);
  mix(body, hit, 0, 0.8);
  return body;
}

Signal knock(double freq, double decay, Rng& rng) {
  // Six decay times leave the noise at about 0.25% of its level, so the end is not heard as a cut.
  double seconds = decay * 6;
  Signal s = click(seconds, freq, 8, decay, rng);
  Signal tone = sine(seconds, freq);
  decay_env(tone, 0.0005, decay * 1.5);
  mix(s, tone, 0, 0.5);
  return s;
}

Signal chime(const std::vector<double>& freqs, double spacing, double decay, double ratio, double index) {
  Signal out;
  // Each bell lasts five decay times and may ring over the next. Three bells 0.1 s apart with
  // decay 0.2 last 1.2 s in all. An empty list gives an empty signal.
  for (size_t i = 0; i < freqs.size(); ++i) mix(out, bell(decay * 5, freqs[i], ratio, index, decay), spacing * i);
  return out;
}

Signal sparkle(double seconds, int count, double lo, double hi, Rng& rng) {
  Signal out(frames_of(seconds), 0.0f);
  for (int i = 0; i < count; ++i) {
    double at = rng.range(0, seconds * 0.9);
    double f = rng.range(lo, hi);
    Signal b = bell(0.25, f, rng.range(1.4, 3.1), rng.range(0.5, 2.0), rng.range(0.03, 0.08));
    mix(out, b, at, rng.range(0.3, 1.0));
  }
  // A bell lasts 0.25 s and can start as late as 90% of the way through, so the last ones may run
  // over the end.
  out.resize(frames_of(seconds));
  return out;
}

Signal creak(double seconds, double rate, double pitch, Rng& rng) {
  Signal pulses(frames_of(seconds), 0.0f);
  double t = 0;
  while (t < seconds) {
    size_t i = frames_of(t);
    // frames_of rounds up as well as down, so a time just before the end can land one past the
    // last sample.
    if (i < pulses.size()) pulses[i] = static_cast<float>(rng.range(0.5, 1.0));
    // the rate itself drifts: wood sticks and slips unevenly
    double r = rate * (1.0 + 0.5 * std::sin(t * 3.1) + rng.range(-0.2, 0.2));
    // The floor of 5 pulses per second limits each step to 0.2 s and keeps it positive, so the
    // loop always ends.
    t += 1.0 / std::max(r, 5.0);
  }
  Signal out = bandpass(pulses, pitch, 12);
  mix(out, bandpass(pulses, pitch * 2.3, 14), 0, 0.6);
  mix(out, bandpass(pulses, pitch * 4.1, 16), 0, 0.3);
  return out;
}

Signal rattle(double seconds, double density, double centre, double q, Rng& rng) {
  Signal out(frames_of(seconds), 0.0f);
  // Even a very short or sparse rattle gets one click; 0.5 s at 40 per second gives 20.
  int n = std::max(1, static_cast<int>(seconds * density));
  for (int i = 0; i < n; ++i) {
    double at = rng.range(0, seconds);
    Signal c = click(0.05, centre * rng.range(0.7, 1.4), q, rng.range(0.004, 0.012), rng);
    mix(out, c, at, rng.range(0.3, 1.0));
  }
  out.resize(frames_of(seconds));
  return out;
}

Signal wind(double seconds, double lo, double hi, Rng& rng) {
  double p1 = rng.range(0, 6.28), p2 = rng.range(0, 6.28);
  Curve centre = [=](double t) {
    // The two slow sines stay within 0 to 1 together, and random phases start each wind at a
    // different point. The middle is a ratio: between 200 and 800 Hz, 0.5 gives 400.
    double m = 0.5 + 0.3 * std::sin(0.31 * t + p1) + 0.2 * std::sin(0.73 * t + p2);
    return lo * std::pow(hi / lo, std::clamp(m, 0.0, 1.0));
  };
  Signal s = filter(noise(Noise::Pink, seconds, rng), Filter::BandPass, centre, 2.5);
  shape(s, [=](double t) { return 0.6 + 0.4 * std::sin(0.47 * t + p2); });
  return s;
}

Signal heartbeat(double seconds, double bpm, Rng& rng) {
  Signal out(frames_of(seconds), 0.0f);
  double beat = 60.0 / bpm;
  for (double t = 0; t < seconds; t += beat) {
    mix(out, thud(0.25, 48, rng), t, 1.0);
    // The second beat is softer, lower and 28% into the cycle: at 60 bpm, 0.28 s after the first.
    // bpm must be above 0 for the loop to advance.
    mix(out, thud(0.2, 42, rng), t + beat * 0.28, 0.7);
  }
  out.resize(frames_of(seconds));
  return lowpass(out, 220);
}

Signal drone(double seconds, const std::vector<double>& freqs, double cutoff) {
  Signal out(frames_of(seconds), 0.0f);
  for (double f : freqs) {
    // Each note is two saws 0.3% either side of it: 100 Hz becomes 99.7 and 100.3, which beat
    // slowly against each other. Different wobble rates and a shifted start phase keep them from
    // moving in step.
    mix(out, osc(Wave::Saw, seconds, vibrato(f * 0.997, 0.13, 0.002)), 0, 0.5);
    mix(out, osc(Wave::Saw, seconds, vibrato(f * 1.003, 0.17, 0.002), 0.3), 0, 0.5);
  }
  return lowpass(out, cutoff, 0.9);
}

Signal pad_note(double seconds, double freq, double attack, double release) {
  Signal out = sine(seconds, freq);
  mix(out, sine(seconds, freq * 2), 0, 0.45);
  mix(out, sine(seconds, freq * 3), 0, 0.2);
  mix(out, sine(seconds, freq * 4), 0, 0.12);
  adsr(out, attack, 0.1, 0.9, release);
  return out;
}

Signal splat(double seconds, Rng& rng) {
  Signal s = filter(noise(Noise::White, seconds, rng), Filter::LowPass, glide(3000, 300, seconds), 1.5);
  decay_env(s, 0.002, seconds * 0.2);
  Signal gloop = osc(Wave::Sine, seconds, glide(260, 90, seconds * 0.5));
  decay_env(gloop, 0.01, seconds * 0.25);
  mix(s, gloop, 0.01, 0.7);
  // The late starts lengthen the result: it ends 0.03 s after the requested duration.
  mix(s, rattle(seconds, 40, 1800, 3, rng), 0.03, 0.25);
  return s;
}

Signal dirt(double seconds, Rng& rng) {
  Signal s = lowpass(noise(Noise::Brown, seconds, rng), 900);
  mix(s, rattle(seconds, 90, 2500, 2, rng), 0, 0.35);
  adsr(s, 0.01, seconds * 0.3, 0.5, seconds * 0.5);
  return s;
}

}  // namespace soundgen
