// The synthesizer's toolkit: oscillators, noise, envelopes, filters, a small reverb and the
// mixing helpers every clip recipe is built from. Everything is mono float at 44100 Hz;
// randomness comes only from a seeded Rng, so the same recipe always gives the same samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace soundgen {

constexpr double kRate = 44100.0;
constexpr double kPi = 3.14159265358979323846;

using Signal = std::vector<float>;
// A value that changes over time (seconds from the start of the sound): pitch, cutoff, level.
using Curve = std::function<double(double)>;

size_t frames_of(double seconds);
double seconds_of(const Signal& s);

// A small, fast, fully reproducible generator (xorshift64*). Recipes get one seeded from their
// sound key, so adding a clip never changes the others.
class Rng {
 public:
  explicit Rng(uint64_t seed);
  uint64_t next();
  double uniform();                      // [0, 1)
  double range(double lo, double hi);    // [lo, hi)
  double bipolar() { return range(-1.0, 1.0); }
  int integer(int lo, int hi);           // both ends included

 private:
  uint64_t state_;
};
uint64_t seed_from(const char* text);

// ---- curves -------------------------------------------------------------------------------
Curve constant(double v);
// Straight lines between (time, value) points; flat before the first and after the last.
Curve segments(std::vector<std::pair<double, double>> points);
// Exponential glide from `from` to `to` over `seconds` (pitch sweeps sound even this way).
Curve glide(double from, double to, double seconds);
// `base` wobbling by `depth` (a fraction) at `rate` Hz.
Curve vibrato(double base, double rate, double depth);

// ---- sources ------------------------------------------------------------------------------
enum class Wave { Sine, Triangle, Saw, Square };
// Band-limited where it matters (saw and square use a polyBLEP edge).
Signal osc(Wave wave, double seconds, const Curve& freq, double phase = 0.0, double pulseWidth = 0.5);
Signal sine(double seconds, double freq);
enum class Noise { White, Pink, Brown };
Signal noise(Noise color, double seconds, Rng& rng);
// A struck, decaying metal or glass tone (two-operator FM).
Signal bell(double seconds, double freq, double ratio, double index, double decay);
// A voiced sound: a buzz at `pitch` shaped by three formant filters (a rough vowel).
struct Vowel {
  double f1, f2, f3;
};
Signal voice(double seconds, const Curve& pitch, const Vowel& vowel, double breath, Rng& rng);
// A short click/knock: filtered noise burst with a fast decay.
Signal click(double seconds, double centre, double q, double decay, Rng& rng);

// ---- envelopes and shaping ----------------------------------------------------------------
void shape(Signal& s, const Curve& gain);
void gain(Signal& s, double g);
// Attack/decay/sustain/release over the whole signal length (times in seconds).
void adsr(Signal& s, double attack, double decay, double sustain, double release);
void decay_env(Signal& s, double attack, double tau);  // quick rise, exponential fall
void fade(Signal& s, double in, double out);
void tremolo(Signal& s, double rate, double depth);
void distort(Signal& s, double drive);
Signal ring(const Signal& s, double freq);

// ---- filters ------------------------------------------------------------------------------
enum class Filter { LowPass, HighPass, BandPass };
// A biquad whose cutoff may move with time (coefficients follow it every few samples).
Signal filter(const Signal& s, Filter type, const Curve& cutoff, double q = 0.707);
Signal lowpass(const Signal& s, double cutoff, double q = 0.707);
Signal highpass(const Signal& s, double cutoff, double q = 0.707);
Signal bandpass(const Signal& s, double centre, double q);

// ---- space --------------------------------------------------------------------------------
// A small room/hall (parallel damped combs, then allpasses). `spread` shifts the delay lines so
// that two calls with different spreads make a stereo pair. The tail is added to the length.
Signal reverb(const Signal& dry, double size, double damping, double wet, double tail, int spread = 0);
Signal echo(const Signal& s, double delaySeconds, double feedback, double mix, double tail);

// ---- assembling ---------------------------------------------------------------------------
// Two channels; a mono clip leaves `right` empty.
struct Stereo {
  Signal left, right;
};
Stereo stereo_bed(double seconds);
// Mixes a mono layer into a stereo bed at a fixed place between left (-1) and right (+1).
void place(Stereo& bed, const Signal& layer, double atSeconds, double g, double pan);
// The same room on both sides, with the delay lines shifted on the right for width.
Stereo room(const Stereo& dry, double size, double damping, double wet, double tail);
void mix(Signal& into, const Signal& add, double atSeconds = 0.0, double g = 1.0);
Signal concat(std::initializer_list<Signal> parts);
Signal pad(const Signal& s, double beforeSeconds, double afterSeconds);
void normalize(Signal& s, double peak);
double peak_of(const Signal& s);
// Makes a seamless loop: the last `crossfade` seconds are blended into the start and cut off,
// so the loop's end flows into its beginning without a click.
Signal loopable(const Signal& s, double crossfade);

}  // namespace soundgen
