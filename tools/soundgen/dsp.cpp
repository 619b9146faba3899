/*
 * Builds and processes sound as plain float vectors. Sources return a new Signal, envelopes and
 * gain change theirs in place, and filters, reverb and echo return a processed copy. Movement
 * comes from a Curve that is read at sample index / kRate, so pitch, cutoff and level share one
 * clock that starts at 0 with each signal. Filter and delay state lives in locals, so calls do not
 * affect each other, except through the Rng passed by reference: each draw advances it, so
 * reordering random sources changes the sound. Layers are joined by mix, which place and voice
 * also rely on.
 */
#include "dsp.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace soundgen {

// Rounds to the nearest frame: 0.0004 s is 17.64 frames and gives 18. Zero or negative times give
// 0, which keeps the cast to an unsigned size valid and lets mix treat a negative start as the
// beginning.
size_t frames_of(double seconds) { return seconds <= 0 ? 0 : static_cast<size_t>(seconds * kRate + 0.5); }
double seconds_of(const Signal& s) { return static_cast<double>(s.size()) / kRate; }

// ---- random -------------------------------------------------------------------------------

Rng::Rng(uint64_t seed) : state_(seed ? seed : 0x9e3779b97f4a7c15ull) {}

// The state must never be 0, because shifts and xors would then give 0 for ever; the constructor
// swaps a zero seed for a constant. The final multiply scrambles only the returned value and is
// not fed back into the state.
uint64_t Rng::next() {
  state_ ^= state_ >> 12;
  state_ ^= state_ << 25;
  state_ ^= state_ >> 27;
  return state_ * 0x2545f4914f6cdd1dull;
}

// Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53, so the result can
// reach 0 but not 1.
double Rng::uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
double Rng::range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
// The + 1 makes hi reachable: for integer(1, 6) a draw of 0.99 gives 1 + int(5.94) = 6. Needs lo
// <= hi.
int Rng::integer(int lo, int hi) { return lo + static_cast<int>(uniform() * (hi - lo + 1)); }

// main() hashes a recipe's path with this, so renaming a clip also changes its random details.
uint64_t seed_from(const char* text) {
  uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a
  for (const char* p = text; *p; ++p) {
    // The cast stops bytes above 127 from being sign-extended, which would make the hash depend on
    // whether the platform's char is signed.
    h ^= static_cast<unsigned char>(*p);
    h *= 0x100000001b3ull;
  }
  return h;
}

// ---- curves -------------------------------------------------------------------------------

Curve constant(double v) {
  return [v](double) { return v; };
}

// Points must be in rising time order. With (0, 100) and (2, 200), t = 0.5 gives 125. Two points
// at the same time make a step, and that exact moment takes the earlier value. No points at all
// gives 0.
Curve segments(std::vector<std::pair<double, double>> points) {
  return [points = std::move(points)](double t) {
    if (points.empty()) return 0.0;
    if (t <= points.front().first) return points.front().second;
    for (size_t i = 1; i < points.size(); ++i) {
      if (t <= points[i].first) {
        const auto& [t0, v0] = points[i - 1];
        const auto& [t1, v1] = points[i];
        double span = t1 - t0;
        return span <= 0 ? v1 : v0 + (v1 - v0) * (t - t0) / span;
      }
    }
    return points.back().second;
  };
}

// Equal times give equal ratios: from 100 to 400 over 1 s, the value at 0.5 s is 200, not 250.
// Both ends must be non-zero and of the same sign, since their ratio is raised to a fractional
// power. A duration of 0 or less gives `to` at once.
Curve glide(double from, double to, double seconds) {
  return [=](double t) {
    double a = seconds <= 0 ? 1.0 : std::clamp(t / seconds, 0.0, 1.0);
    return from * std::pow(to / from, a);
  };
}

// The value swings both ways around base: 440 with depth 0.01 moves between 435.6 and 444.4.
Curve vibrato(double base, double rate, double depth) {
  return [=](double t) { return base * (1.0 + depth * std::sin(2 * kPi * rate * t)); };
}

// ---- sources ------------------------------------------------------------------------------

namespace {

// Softens the jump of a saw or square edge so high notes do not alias into hiss.
double poly_blep(double t, double dt) {
  // t is the phase in [0, 1) and dt the phase step per sample. Only the sample on either side of
  // the wrap is corrected. At t = 0 this returns -1, so a saw that would start at -1 is moved to
  // 0, the middle of its jump. With dt = 0 neither branch runs, so nothing is divided by zero.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

}  // namespace

// Adds up phase step by step instead of computing sin(freq * t), so a moving pitch bends the wave
// without jumps.
Signal osc(Wave wave, double seconds, const Curve& freq, double phase, double pulseWidth) {
  Signal out(frames_of(seconds));
  // Brings any starting phase, negative ones included, into [0, 1), the range the wave formulas
  // and poly_blep expect.
  double ph = phase - std::floor(phase);
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    // The upper bound holds pitch at 19845 Hz, below half the sample rate, and keeps the step
    // under 1, so a single subtraction is enough to wrap the phase. A negative pitch becomes 0 and
    // freezes the wave.
    double dt = std::clamp(freq(t) / kRate, 0.0, 0.45);
    double v = 0;
    switch (wave) {
      case Wave::Sine: v = std::sin(2 * kPi * ph); break;
      case Wave::Triangle: v = 1.0 - 4.0 * std::abs(ph - 0.5); break;
      case Wave::Saw: v = 2.0 * ph - 1.0 - poly_blep(ph, dt); break;
      case Wave::Square: {
        v = ph < pulseWidth ? 1.0 : -1.0;
        v += poly_blep(ph, dt);
        // Shifts the phase so that the falling edge lands on the wrap poly_blep looks for: with
        // pulseWidth 0.25, ph = 0.25 becomes 1.0, which wraps to 0. This edge goes down, so its
        // correction is subtracted where the rising one is added.
        double shifted = ph + (1.0 - pulseWidth);
        v -= poly_blep(shifted - std::floor(shifted), dt);
        break;
      }
    }
    out[i] = static_cast<float>(v);
    ph += dt;
    if (ph >= 1.0) ph -= 1.0;
  }
  return out;
}

Signal sine(double seconds, double freq) { return osc(Wave::Sine, seconds, constant(freq)); }

Signal noise(Noise color, double seconds, Rng& rng) {
  Signal out(frames_of(seconds));
  double b0 = 0, b1 = 0, b2 = 0, brown = 0;
  for (auto& x : out) {
    double w = rng.bipolar();
    switch (color) {
      case Noise::White: x = static_cast<float>(w); break;
      case Noise::Pink:
        // Three leaky sums of the same white noise, each with a different memory, add up to a
        // spectrum that falls gently towards the highs.
        b0 = 0.99765 * b0 + w * 0.0990460;
        b1 = 0.96300 * b1 + w * 0.2965164;
        b2 = 0.57000 * b2 + w * 1.0526913;
        x = static_cast<float>((b0 + b1 + b2 + w * 0.1848) * 0.25);
        break;
      case Noise::Brown:
        // Dividing by 1.02 leaks a little of the sum away on each sample, so the random walk stays
        // within -1 to 1 instead of drifting off.
        brown = (brown + 0.02 * w) / 1.02;
        x = static_cast<float>(brown * 3.5);
        break;
    }
  }
  return out;
}

Signal bell(double seconds, double freq, double ratio, double index, double decay) {
  Signal out(frames_of(seconds));
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    // The envelope scales the modulation as well as the level, so the overtones die away faster
    // than the fundamental, as in a struck bell. decay is the time to fall to about 37% and must
    // be above 0.
    double env = std::exp(-t / decay);
    double mod = index * env * std::sin(2 * kPi * freq * ratio * t);
    out[i] = static_cast<float>(env * std::sin(2 * kPi * freq * t + mod));
  }
  // Forces both ends to zero, because the exponential has not quite reached silence when the
  // signal stops.
  fade(out, 0.002, 0.01);
  return out;
}

Signal voice(double seconds, const Curve& pitch, const Vowel& vowel, double breath, Rng& rng) {
  Signal buzz = osc(Wave::Saw, seconds, pitch);
  Signal air = noise(Noise::White, seconds, rng);
  // breath crossfades from pure buzz at 0 to pure noise at 1. Both signals come from the same
  // duration, so their lengths match.
  for (size_t i = 0; i < buzz.size(); ++i) buzz[i] = static_cast<float>(buzz[i] * (1 - breath) + air[i] * breath);
  // The three bands filter the same source side by side; in series each would remove what the
  // others let through.
  Signal out = bandpass(buzz, vowel.f1, 6);
  mix(out, bandpass(buzz, vowel.f2, 8), 0, 0.6);
  mix(out, bandpass(buzz, vowel.f3, 10), 0, 0.3);
  return out;
}

Signal click(double seconds, double centre, double q, double decay, Rng& rng) {
  Signal s = bandpass(noise(Noise::White, seconds, rng), centre, q);
  decay_env(s, 0.0005, decay);
  return s;
}

// ---- envelopes and shaping ----------------------------------------------------------------

void shape(Signal& s, const Curve& g) {
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<float>(s[i] * g(static_cast<double>(i) / kRate));
}

void gain(Signal& s, double g) {
  for (auto& x : s) x = static_cast<float>(x * g);
}

// Release multiplies whatever level is current and starts at total - release, but not before the
// decay ends. For 1 s with attack 0.1, decay 0.1 and release 0.3 it starts at 0.7 s, and at 0.85 s
// the sustain is halved. If the signal is too short for all stages, it ends before the release
// reaches zero. An attack or decay of 0 skips its stage without dividing by it.
void adsr(Signal& s, double attack, double decay, double sustain, double release) {
  double total = seconds_of(s);
  double relStart = std::max(attack + decay, total - release);
  shape(s, [=](double t) {
    double v;
    if (t < attack) v = t / attack;
    else if (t < attack + decay) v = 1.0 - (1.0 - sustain) * (t - attack) / decay;
    else v = sustain;
    if (t > relStart) v *= std::max(0.0, 1.0 - (t - relStart) / std::max(release, 1e-6));
    return v;
  });
}

// Rises in a straight line to 1, then falls to about 37% every tau seconds; max() holds the
// exponential at 1 during the rise. tau must be above 0.
void decay_env(Signal& s, double attack, double tau) {
  shape(s, [=](double t) { return (t < attack ? t / attack : 1.0) * std::exp(-std::max(0.0, t - attack) / tau); });
}

void fade(Signal& s, double in, double out) {
  size_t n = s.size();
  // Each ramp is limited to the signal's length, so a short signal cannot be indexed out of range;
  // where the two overlap, both apply. The very first and last samples become 0.
  size_t fin = std::min(n, frames_of(in));
  size_t fout = std::min(n, frames_of(out));
  for (size_t i = 0; i < fin; ++i) s[i] = static_cast<float>(s[i] * static_cast<double>(i) / fin);
  for (size_t i = 0; i < fout; ++i) s[n - 1 - i] = static_cast<float>(s[n - 1 - i] * static_cast<double>(i) / fout);
}

// The gain moves between 1 - depth and 1, so this only ever lowers the level for depths from 0 to
// 1: 0.4 gives 0.6 to 1.
void tremolo(Signal& s, double rate, double depth) {
  shape(s, [=](double t) { return 1.0 - depth * 0.5 * (1.0 + std::sin(2 * kPi * rate * t)); });
}

void distort(Signal& s, double drive) {
  // Dividing by tanh(drive) keeps an input of 1 at 1 while quieter samples are pushed up. drive
  // must not be 0, as the divisor would be 0 too.
  double norm = std::tanh(drive);
  for (auto& x : s) x = static_cast<float>(std::tanh(x * drive) / norm);
}

// Multiplying by a sine replaces each frequency with its sum and difference: 300 Hz ringed at 100
// Hz becomes 200 and 400 Hz.
Signal ring(const Signal& s, double freq) {
  Signal out(s.size());
  for (size_t i = 0; i < s.size(); ++i) out[i] = static_cast<float>(s[i] * std::sin(2 * kPi * freq * i / kRate));
  return out;
}

// ---- filters ------------------------------------------------------------------------------

namespace {

struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

  // Replaces the coefficients but leaves the sample history alone, so the cutoff can move in
  // mid-signal without restarting the filter.
  void set(Filter type, double cutoff, double q) {
    // Keeps the cutoff between 10 Hz and 19845 Hz, below half the sample rate, where these
    // formulas hold; the floor on q below prevents a division by zero.
    double f = std::clamp(cutoff, 10.0, kRate * 0.45);
    double w = 2 * kPi * f / kRate;
    double cw = std::cos(w), alpha = std::sin(w) / (2 * std::max(q, 0.05));
    double a0 = 1 + alpha;
    switch (type) {
      case Filter::LowPass:
        b0 = (1 - cw) / 2; b1 = 1 - cw; b2 = (1 - cw) / 2;
        break;
      case Filter::HighPass:
        b0 = (1 + cw) / 2; b1 = -(1 + cw); b2 = (1 + cw) / 2;
        break;
      case Filter::BandPass:  // constant 0 dB peak gain
        b0 = alpha; b1 = 0; b2 = -alpha;
        break;
    }
    a1 = -2 * cw;
    a2 = 1 - alpha;
    b0 /= a0; b1 /= a0; b2 /= a0; a1 /= a0; a2 /= a0;
  }

  double run(double x) {
    double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    // The older sample must be shifted first, or x2 and y2 would receive the new values.
    x2 = x1; x1 = x;
    y2 = y1; y1 = y;
    return y;
  }
};

}  // namespace

Signal filter(const Signal& s, Filter type, const Curve& cutoff, double q) {
  Signal out(s.size());
  Biquad bq;
  for (size_t i = 0; i < s.size(); ++i) {
    // Recomputing the sines for every sample would be slow; 16 samples are about 0.36 ms. Index 0
    // qualifies, so the coefficients are set before the first run.
    if (i % 16 == 0) bq.set(type, cutoff(static_cast<double>(i) / kRate), q);
    out[i] = static_cast<float>(bq.run(s[i]));
  }
  return out;
}

Signal lowpass(const Signal& s, double cutoff, double q) { return filter(s, Filter::LowPass, constant(cutoff), q); }
Signal highpass(const Signal& s, double cutoff, double q) { return filter(s, Filter::HighPass, constant(cutoff), q); }
Signal bandpass(const Signal& s, double centre, double q) { return filter(s, Filter::BandPass, constant(centre), q); }

// ---- space --------------------------------------------------------------------------------

namespace {

struct Comb {
  std::vector<float> buf;
  size_t pos = 0;
  double store = 0;
  double run(double x, double feedback, double damp) {
    double y = buf[pos];
    // A one-pole low-pass inside the loop: each pass loses more highs, so the tail darkens as it
    // fades. damp 0 keeps them, while damp 1 feeds nothing back.
    store = y * (1 - damp) + store * damp;
    buf[pos] = static_cast<float>(x + store * feedback);
    if (++pos == buf.size()) pos = 0;
    return y;
  }
};

struct Allpass {
  std::vector<float> buf;
  size_t pos = 0;
  double run(double x) {
    // The old value is read before its slot is overwritten, which makes the delay exactly the
    // buffer's length. The buffer must not be empty.
    double b = buf[pos];
    buf[pos] = static_cast<float>(x + b * 0.5);
    if (++pos == buf.size()) pos = 0;
    return b - x;
  }
};

}  // namespace

Signal reverb(const Signal& dry, double size, double damping, double wet, double tail, int spread) {
  // The lengths differ so that the repeats do not pile up into one audible pitch. They are in
  // samples, so they suit kRate: 1116 is about 25 ms.
  static constexpr std::array<int, 8> combLengths{1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
  static constexpr std::array<int, 4> allpassLengths{556, 441, 341, 225};
  std::array<Comb, 8> combs;
  std::array<Allpass, 4> allpasses;
  for (size_t i = 0; i < combs.size(); ++i) combs[i].buf.assign(static_cast<size_t>(combLengths[i] + spread), 0.0f);
  for (size_t i = 0; i < allpasses.size(); ++i) {
    allpasses[i].buf.assign(static_cast<size_t>(allpassLengths[i] + spread), 0.0f);
  }
  // Stays between 0.7 and 0.98: below 1, so the tail always dies away. A size of 0.5 gives 0.84.
  double feedback = 0.7 + 0.28 * std::clamp(size, 0.0, 1.0);
  Signal out(dry.size() + frames_of(tail));
  for (size_t i = 0; i < out.size(); ++i) {
    double x = i < dry.size() ? dry[i] : 0.0;
    double acc = 0;
    // The input is scaled down because eight feedback loops add up. The dry sound passes at full
    // level and wet only sets how much is added on top.
    for (auto& c : combs) acc += c.run(x * 0.015, feedback, damping);
    for (auto& a : allpasses) acc = a.run(acc);
    out[i] = static_cast<float>(x + wet * acc);
  }
  return out;
}

Signal echo(const Signal& s, double delaySeconds, double feedback, double mixLevel, double tail) {
  // At least one frame, so the delay line is never empty when it is indexed.
  size_t d = std::max<size_t>(1, frames_of(delaySeconds));
  Signal out(s.size() + frames_of(tail));
  std::vector<float> line(d, 0.0f);
  size_t pos = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    double x = i < s.size() ? s[i] : 0.0;
    double delayed = line[pos];
    // Only the feedback shapes later repeats; mixLevel scales them all. With feedback 0.5 and
    // mixLevel 0.6 they come at 0.6, 0.3 and 0.15. Repeats beyond the tail are cut off.
    line[pos] = static_cast<float>(x + delayed * feedback);
    if (++pos == d) pos = 0;
    out[i] = static_cast<float>(x + delayed * mixLevel);
  }
  return out;
}

// ---- assembling ---------------------------------------------------------------------------

void mix(Signal& into, const Signal& add, double atSeconds, double g) {
  size_t offset = frames_of(atSeconds);
  // The target grows to fit the layer and never shrinks, so callers that need a fixed length must
  // cut it back afterwards.
  if (into.size() < offset + add.size()) into.resize(offset + add.size(), 0.0f);
  for (size_t i = 0; i < add.size(); ++i) into[offset + i] += static_cast<float>(add[i] * g);
}

Stereo stereo_bed(double seconds) { return {Signal(frames_of(seconds), 0.0f), Signal(frames_of(seconds), 0.0f)}; }

void place(Stereo& bed, const Signal& layer, double atSeconds, double g, double pan) {
  // Maps pan to an angle from 0 to a quarter turn, so the squares of the two gains add up to 1 and
  // loudness stays even. Centre gives about 0.707 on each side; -1 gives 1 and 0.
  double a = (pan + 1) * kPi / 4;
  mix(bed.left, layer, atSeconds, g * std::cos(a));
  mix(bed.right, layer, atSeconds, g * std::sin(a));
}

Stereo room(const Stereo& dry, double size, double damping, double wet, double tail) {
  return {reverb(dry.left, size, damping, wet, tail, 0), reverb(dry.right, size, damping, wet, tail, 23)};
}

Signal concat(std::initializer_list<Signal> parts) {
  Signal out;
  for (const Signal& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Signal pad(const Signal& s, double beforeSeconds, double afterSeconds) {
  Signal out(frames_of(beforeSeconds), 0.0f);
  out.insert(out.end(), s.begin(), s.end());
  out.resize(out.size() + frames_of(afterSeconds), 0.0f);
  return out;
}

double peak_of(const Signal& s) {
  double p = 0;
  for (float x : s) p = std::max(p, static_cast<double>(std::abs(x)));
  return p;
}

void normalize(Signal& s, double peak) {
  double p = peak_of(s);
  // A silent signal is left as it is, since there is no peak to divide by.
  if (p > 0) gain(s, peak / p);
}

Signal loopable(const Signal& s, double crossfade) {
  size_t x = frames_of(crossfade);
  // Without a crossfade, or when the signal is no longer than two of them, it comes back unchanged
  // and at full length.
  if (x == 0 || s.size() <= 2 * x) return s;
  size_t n = s.size() - x;
  Signal out(s.begin(), s.begin() + static_cast<long>(n));
  for (size_t i = 0; i < x; ++i) {
    double a = (static_cast<double>(i) + 0.5) / static_cast<double>(x) * kPi / 2;
    // The start opens almost entirely on s[n], the sample that followed s[n - 1], which is now the
    // last one, so the wrap carries on as the original did. Sine and cosine weights keep the power
    // even through the blend. A 10 s signal with a 1 s crossfade becomes 9 s long.
    out[i] = static_cast<float>(s[i] * std::sin(a) + s[n + i] * std::cos(a));
  }
  return out;
}

}  // namespace soundgen
