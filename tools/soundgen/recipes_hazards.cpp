// Hazards and the things that stand in the way: graves, coffins, pumpkin catapults and their
// pumpkins, grasping hands, skull storms and spider webs. Their loops are heard from 12 units
// away, long before they bite, and they sit low and rough where pick-ups sit high and bright.
#include "catalogue.hpp"
#include "motifs.hpp"

#include <cmath>

namespace soundgen {
namespace {

// An open grave: a hollow pit the wind blows across, sounding its own deep note and the fifth
// above it, breathing slowly. Tonal and narrow, it stands out of the broad winds of the levels.
Signal grave(Rng& rng) {
  double len = 3.0;
  // Each band filtered twice: its skirts fall fast, so nothing but the two notes is heard.
  auto note = [&](double hz) { return bandpass(bandpass(noise(Noise::White, len + 0.4, rng), hz, 30), hz, 30); };
  Signal s = note(196);
  mix(s, note(294), 0, 0.6);
  shape(s, [](double t) { return 0.55 + 0.45 * std::sin(2 * kPi * t / 1.5); });
  normalize(s, 1.0);
  mix(s, highpass(noise(Noise::White, len + 0.4, rng), 6000), 0, 0.01);  // the cold draught over it
  return loopable(s, 0.4);
}

// A coffin: old wood creaking high and dry, and something knocking from inside.
Signal coffin(Rng& rng) {
  double len = 2.6;
  Signal s = creak(len + 0.3, 25, 1500, rng);
  gain(s, 0.5);
  shape(s, [](double t) { return 0.3 + 0.7 * std::pow(std::sin(kPi * t / 1.45), 2); });
  for (double t : {0.5, 0.75, 1.9}) mix(s, knock(800, 0.015, rng), t, 1.0);
  return loopable(s, 0.3);
}

Signal coffin_shatter(Rng& rng) {
  Signal s = thud(0.4, 70, rng);
  mix(s, rattle(0.6, 80, 900, 4, rng), 0, 0.8);  // splinters
  mix(s, creak(0.3, 150, 600, rng), 0.02, 0.4);
  mix(s, rattle(0.5, 30, 300, 6, rng), 0.15, 0.6);  // planks falling
  return reverb(s, 0.4, 0.5, 0.2, 0.2);
}

// The catapult waiting: a ratchet clicking as it winds, a rope groaning under the strain.
Signal catapult(Rng& rng) {
  double len = 1.6;
  Signal s(frames_of(len + 0.2), 0.0f);
  for (double t = 0; t < len + 0.2; t += 0.125) mix(s, knock(2400, 0.006, rng), t, 0.8);
  Signal rope = creak(len + 0.2, 35, 300, rng);
  mix(s, rope, 0, 0.2);
  return loopable(s, 0.2);
}

Signal catapult_launch(Rng& rng) {
  Signal s = thud(0.5, 55, rng);
  mix(s, knock(300, 0.05, rng), 0, 0.8);  // the arm strikes its stop
  mix(s, whoosh(0.6, 300, 1500, 1.2, rng), 0.15, 0.7);
  mix(s, creak(0.3, 80, 300, rng), 0.0, 0.3);
  s.resize(frames_of(0.9));
  fade(s, 0, 0.1);
  return s;
}

// A pumpkin flying low (jump over it): a deep, rolling thrum.
Signal pumpkin_low(Rng& rng) {
  double len = 1.0;
  Signal s = osc(Wave::Saw, len + 0.1, vibrato(95, 6, 0.06));
  s = lowpass(s, 400);
  tremolo(s, 6, 0.5);
  mix(s, lowpass(noise(Noise::Brown, len + 0.1, rng), 250), 0, 0.5);
  return loopable(s, 0.1);
}

// A pumpkin flying high (stay on the ground): a thin, shrill whistle.
Signal pumpkin_high(Rng& rng) {
  double len = 1.0;
  Signal s = osc(Wave::Sine, len + 0.1, vibrato(2800, 7, 0.03));
  mix(s, highpass(noise(Noise::White, len + 0.1, rng), 4000), 0, 0.08);
  return loopable(s, 0.1);
}

// Grasping hands: fingernails scraping at the earth from below, fast and dry, over a few dull
// thumps. Bright where the winds of the crypts are dark, so the trap is never taken for them.
Signal grasping_hands(Rng& rng) {
  double len = 2.0;
  Signal s = bandpass(noise(Noise::White, len + 0.3, rng), 3200, 1.5);
  shape(s, [](double t) { return std::pow(std::abs(std::sin(2 * kPi * 3.5 * t)), 1.5); });  // scrape, scrape
  for (double t = 0.1; t < len; t += 0.5) mix(s, thud(0.2, 70, rng), t, 0.25);
  return loopable(s, 0.3);
}

Signal grasping_hands_start(Rng& rng) {
  Signal s = thud(0.8, 40, rng);
  Signal rumble = lowpass(noise(Noise::Brown, 1.3, rng), 300);
  adsr(rumble, 0.3, 0.3, 0.7, 0.4);
  mix(s, rumble, 0);
  Signal whisper = filter(noise(Noise::White, 1.2, rng), Filter::BandPass, glide(1500, 3500, 1.2), 5);
  adsr(whisper, 0.4, 0.2, 0.6, 0.4);
  mix(s, whisper, 0.1, 0.5);
  return reverb(s, 0.6, 0.5, 0.3, 0.3);
}

Signal grasping_hands_end(Rng& rng) {
  Signal s = dirt(0.6, rng);
  Signal sigh = voice(0.8, glide(140, 80, 0.8), {500, 900, 2500}, 0.7, rng);
  adsr(sigh, 0.1, 0.2, 0.5, 0.4);
  mix(s, sigh, 0.2, 0.5);
  return s;
}

Signal skull_storm(Rng& rng) {
  Signal s = thud(1.0, 40, rng);
  Signal crack = highpass(noise(Noise::White, 1.2, rng), 500);
  decay_env(crack, 0.003, 0.3);
  mix(s, crack, 0, 0.6);
  Signal howl = wind(2.2, 300, 1800, rng);
  adsr(howl, 0.5, 0.5, 0.8, 0.6);
  mix(s, howl, 0.2, 0.8);
  return reverb(s, 0.7, 0.5, 0.3, 0.5);
}

Signal skull_storm_ends(Rng& rng) {
  Signal s = wind(1.8, 200, 900, rng);
  shape(s, segments({{0, 1}, {1.8, 0}}));
  Signal fall = osc(Wave::Sine, 1.2, glide(400, 200, 1.2));
  adsr(fall, 0.05, 0.3, 0.4, 0.5);
  mix(s, fall, 0.1, 0.25);
  return s;
}

// A skull whistling down: each of the set with its own pitch and rattle.
Signal falling_skull(Rng& rng, double top, double bottom) {
  double len = 1.4;
  Signal s = osc(Wave::Sine, len, glide(top, bottom, len));
  mix(s, osc(Wave::Sine, len, glide(top * 1.5, bottom * 1.5, len)), 0, 0.2);
  mix(s, rattle(len, 18, 1600, 4, rng), 0, 0.5);  // loose teeth
  adsr(s, 0.15, 0.2, 0.9, 0.1);
  return s;
}

Signal skull_lands(Rng& rng) {
  Signal s = thud(0.4, 65, rng);
  mix(s, knock(900, 0.02, rng), 0, 0.8);
  mix(s, rattle(0.4, 60, 1400, 5, rng), 0.02, 0.6);
  return s;
}

// A spider web on the ground: sticky threads stretching in the draught and a faint string,
// all below the hiss of the spiders and the head-height web: held under 3 kHz, a web at your
// feet is the duller one, and what scuttles out of it is brighter still.
Signal spiderweb(Rng& rng) {
  double len = 1.8;
  Signal s = creak(len + 0.2, 30, 1800, rng);
  gain(s, 0.5);
  Signal thread = osc(Wave::Sine, len + 0.2, vibrato(2200, 0.9, 0.01));
  tremolo(thread, 0.55, 0.8);
  mix(s, thread, 0, 0.15);
  s = lowpass(lowpass(s, 2600), 2600);
  return loopable(s, 0.2);
}

// A web at head height: the same sticky threads, but a thin string that keeps rising, the way a
// voice goes up: duck under this one.
Signal spiderweb_high(Rng& rng) {
  double len = 1.8;
  Signal s = creak(len + 0.2, 30, 2600, rng);
  gain(s, 0.4);
  for (double t = 0; t < len; t += 0.6) {
    Signal rise = osc(Wave::Sine, 0.45, glide(2600, 5200, 0.45));
    adsr(rise, 0.05, 0.1, 0.7, 0.15);
    mix(s, rise, t, 0.3);
  }
  mix(s, highpass(noise(Noise::Pink, len + 0.2, rng), 6000), 0, 0.15);
  return loopable(s, 0.2);
}

Signal hit_spiderweb(Rng& rng) {
  Signal s = creak(0.3, 160, 1500, rng);  // tearing threads
  Signal twang = osc(Wave::Triangle, 0.6, glide(700, 350, 0.6));
  decay_env(twang, 0.003, 0.15);
  mix(s, twang, 0, 0.6);
  mix(s, rattle(0.4, 40, 5000, 3, rng), 0.1, 0.4);  // something scuttles out
  return s;
}

}  // namespace

void add_hazard_clips(Catalogue& c) {
  // The grave's deep, steady hum shows the encoder's small error at the loop's joint as a click
  // at the usual quality; a little more quality keeps the joint clean.
  c.add("grave", grave, {0.89, 0.25, 0.7f});
  c.add("coffin", coffin);
  c.add("coffin_shatter", coffin_shatter);
  c.add("catapult", catapult);
  c.add("catapult_launch", catapult_launch);
  c.add("pumpkin_low", pumpkin_low);
  c.add("pumpkin_high", pumpkin_high);
  c.add("grasping_hands", grasping_hands);
  c.add("grasping_hands_start", grasping_hands_start);
  c.add("grasping_hands_end", grasping_hands_end);
  c.add("skull_storm", skull_storm);
  c.add("skull_storm_ends", skull_storm_ends);
  const double pitches[4][2] = {{1400, 420}, {1250, 360}, {1600, 500}, {1150, 330}};
  for (int i = 0; i < 4; ++i) {
    double top = pitches[i][0], bottom = pitches[i][1];
    c.add("falling_skull" + std::to_string(i + 1), [top, bottom](Rng& rng) { return falling_skull(rng, top, bottom); });
  }
  c.add("skull_lands", skull_lands);
  c.add("spiderweb", spiderweb);
  c.add("spiderweb_high", spiderweb_high);
  c.add("hit_spiderweb", hit_spiderweb);
}

}  // namespace soundgen
