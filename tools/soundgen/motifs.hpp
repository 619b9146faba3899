// Ready-made building blocks shared by the clip recipes: the whoosh of a swing, the thud of a
// body, a creak, a rattle of bones, wind, a heartbeat... each made from the toolkit in dsp.hpp.
#pragma once

#include <vector>

#include "dsp.hpp"

namespace soundgen {

double midi(double note);  // 69 = A4 = 440 Hz

// Air moved fast: band-passed noise whose centre glides from `fromHz` to `toHz`.
Signal whoosh(double seconds, double fromHz, double toHz, double q, Rng& rng);
// Something heavy meeting the ground: a dropping sine under a muffled noise hit.
Signal thud(double seconds, double freq, Rng& rng);
// A short resonant knock on wood (or bone, with a higher `freq`).
Signal knock(double freq, double decay, Rng& rng);
// Bells struck one after another, `spacing` seconds apart.
Signal chime(const std::vector<double>& freqs, double spacing, double decay, double ratio = 3.5, double index = 1.5);
// Many tiny high bells at random moments: glitter, dust, magic.
Signal sparkle(double seconds, int count, double lo, double hi, Rng& rng);
// Friction of old wood or rope: a jittery pulse train through resonances.
Signal creak(double seconds, double rate, double pitch, Rng& rng);
// Random clicks, `density` per second, around `centre` Hz: bones, claws, pebbles.
Signal rattle(double seconds, double density, double centre, double q, Rng& rng);
// Night wind: pink noise through a slowly wandering band.
Signal wind(double seconds, double lo, double hi, Rng& rng);
// Lub-dub at `bpm`.
Signal heartbeat(double seconds, double bpm, Rng& rng);
// A dark sustained chord of detuned saws, low-passed.
Signal drone(double seconds, const std::vector<double>& freqs, double cutoff);
// A soft organ-like pad note (sines at octave partials) with slow attack and release.
Signal pad_note(double seconds, double freq, double attack, double release);
// A splash of something wet.
Signal splat(double seconds, Rng& rng);
// Loose earth falling or scraped.
Signal dirt(double seconds, Rng& rng);

}  // namespace soundgen
