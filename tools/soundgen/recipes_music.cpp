// Music and ambience: the menu music, the level ambiences in sounds/ambience/ and the story
// pack's end scene. They loop for a long time under the effects, so they are at least 30
// seconds, mixed well below full scale, and encoded at a lower quality to keep them cheap.
#include "catalogue.hpp"
#include "motifs.hpp"

#include <cmath>

namespace soundgen {
namespace {

constexpr double kLoop = 32.0;      // the length each loop ends up with
constexpr double kXfade = 1.5;      // blended across the loop point
constexpr ClipOptions kMusic{0.4, 0.25, 0.1f};

// Puts the bed in a room (a different reverb per side gives width) and makes it loop.
Stereo finish_loop(Stereo bed, double size, double wet) {
  size_t n = frames_of(kLoop + kXfade);
  bed.left.resize(n, 0.0f);
  bed.right.resize(n, 0.0f);
  // The room's echo of the last seconds rings on into the start through the crossfade.
  Stereo wet_bed = room(bed, size, 0.5, wet, 0);
  return {loopable(wet_bed.left, kXfade), loopable(wet_bed.right, kXfade)};
}

// ---- the main menu: slow minor chords under a bell that picks its own tune ----
Stereo music_menu(Rng& rng) {
  Stereo bed = stereo_bed(kLoop + kXfade);
  const double chords[8][3] = {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {52, 56, 59},
                               {57, 60, 64}, {50, 53, 57}, {53, 57, 60}, {52, 56, 59}};
  const double scale[] = {69, 72, 74, 76, 79, 81};
  for (int c = 0; c < 8; ++c) {
    double at = 4.0 * c;
    for (int i = 0; i < 3; ++i) place(bed, pad_note(4.6, midi(chords[c][i] - 12), 1.2, 1.5), at, 0.18, -0.5 + 0.5 * i);
    place(bed, pad_note(4.4, midi(chords[c][0] - 24), 0.5, 1.0), at, 0.3, 0);
    for (int b = 0; b < 4; ++b) {
      if (rng.uniform() < 0.3) continue;  // leave room to breathe
      double note = scale[rng.integer(0, 5)];
      place(bed, bell(2.5, midi(note), 2.0, 1.2, 0.6), at + b + rng.range(0, 0.05), 0.22, rng.range(-0.6, 0.6));
    }
  }
  place(bed, wind(kLoop + kXfade, 200, 900, rng), 0, 0.08, 0);
  return finish_loop(bed, 0.85, 0.5);
}

// ---- "Escaping the Grave": a pursuit in D minor, for survival waves and the boss ----
Stereo escaping_the_grave(Rng& rng) {
  Stereo bed = stereo_bed(kLoop + kXfade);
  const double roots[4] = {38, 34, 31, 33};  // D, Bb, G, A
  const double beat = 60.0 / 120.0;
  for (int bar = 0; bar < 16; ++bar) {
    double at = bar * 4 * beat;
    double root = roots[(bar / 2) % 4];
    for (int e = 0; e < 8; ++e) {  // driving eighth notes in the bass
      Signal n = lowpass(osc(Wave::Saw, beat * 0.45, constant(midi(root + (e % 4 == 3 ? 12 : 0)))), 600);
      adsr(n, 0.005, 0.05, 0.6, 0.05);
      place(bed, n, at + e * beat / 2, 0.3, 0);
    }
    place(bed, thud(0.5, 55, rng), at, 0.6, 0);                      // drum on one
    place(bed, thud(0.4, 70, rng), at + 2.5 * beat, 0.4, -0.3);       // and on three-and
    place(bed, click(0.2, 3000, 1, 0.04, rng), at + beat, 0.15, 0.4); // a rim on two
    place(bed, click(0.2, 3000, 1, 0.04, rng), at + 3 * beat, 0.15, 0.4);
    if (bar % 2 == 0) {  // tremolo strings over two bars
      Signal str = voice(8 * beat, vibrato(midi(root + 24 + 7), 5.5, 0.006), {700, 1200, 2600}, 0.1, rng);
      tremolo(str, 8, 0.5);
      adsr(str, 0.4, 0.3, 0.8, 0.8);
      place(bed, str, at, 0.25, 0.5);
      Signal low = voice(8 * beat, vibrato(midi(root + 24 + 3), 5.1, 0.006), {600, 1100, 2500}, 0.1, rng);
      tremolo(low, 8, 0.5);
      adsr(low, 0.4, 0.3, 0.8, 0.8);
      place(bed, low, at, 0.2, -0.5);
    }
  }
  place(bed, wind(kLoop + kXfade, 300, 1500, rng), 0, 0.06, 0);
  return finish_loop(bed, 0.6, 0.35);
}

// ---- "Crypt Winds": wind through stone, water dripping, a bell far off ----
Stereo crypt_winds(Rng& rng) {
  Stereo bed = stereo_bed(kLoop + kXfade);
  place(bed, wind(kLoop + kXfade, 150, 900, rng), 0, 0.5, -0.4);
  place(bed, wind(kLoop + kXfade, 250, 1400, rng), 0, 0.4, 0.4);
  place(bed, drone(kLoop + kXfade, {midi(26), midi(33)}, 300), 0, 0.25, 0);
  for (double t = 0.5; t < kLoop; t += rng.range(1.2, 3.0)) {  // drips in the dark
    Signal drip = echo(bell(0.3, rng.range(1800, 2600), 1.0, 0.5, 0.05), 0.18, 0.4, 0.5, 0.6);
    place(bed, drip, t, 0.12, rng.range(-0.9, 0.9));
  }
  for (double t = 3; t < kLoop; t += 10.5) place(bed, bell(5.0, midi(38), 1.41, 3.0, 1.6), t, 0.2, 0.6);
  return finish_loop(bed, 0.9, 0.45);
}

// ---- "Witch Wood": a forest at night: crickets, an owl, branches ----
Stereo witch_wood(Rng& rng) {
  Stereo bed = stereo_bed(kLoop + kXfade);
  place(bed, drone(kLoop + kXfade, {midi(28), midi(35), midi(43)}, 400), 0, 0.22, 0);
  place(bed, wind(kLoop + kXfade, 400, 2000, rng), 0, 0.2, 0);
  for (int side = -1; side <= 1; side += 2) {  // crickets on both sides, out of step
    for (double t = rng.range(0, 0.5); t < kLoop; t += rng.range(0.6, 1.1)) {
      Signal chirp = osc(Wave::Sine, 0.12, constant(rng.range(4200, 4800)));
      tremolo(chirp, 45, 1.0);
      fade(chirp, 0.01, 0.02);
      place(bed, chirp, t, 0.05, 0.7 * side);
    }
  }
  for (double t = 4; t < kLoop - 2; t += rng.range(7, 10)) {  // hoo... hoo-hoo
    for (double off : {0.0, 0.7, 0.95}) {
      Signal hoot = voice(0.35, glide(400, 360, 0.35), {350, 700, 2400}, 0.3, rng);
      adsr(hoot, 0.05, 0.1, 0.6, 0.15);
      place(bed, hoot, t + off, 0.25, -0.7);
    }
  }
  for (double t = 2; t < kLoop - 1; t += rng.range(5, 8)) place(bed, creak(0.8, 18, 350, rng), t, 0.15, 0.5);
  return finish_loop(bed, 0.8, 0.4);
}

// ---- the story pack's end scene: dawn over Mirkhallow ----
Stereo story_end(Rng& rng) {
  Stereo bed = stereo_bed(15);
  Signal w = wind(5, 200, 1000, rng);
  shape(w, segments({{0, 1}, {5, 0}}));
  place(bed, w, 0, 0.4, 0);
  const double chords[5][3] = {{48, 52, 55}, {43, 50, 55}, {45, 52, 57}, {41, 48, 57}, {48, 55, 64}};
  for (int c = 0; c < 5; ++c) {
    for (int i = 0; i < 3; ++i) place(bed, pad_note(3.6, midi(chords[c][i]), 0.8, 1.2), 1.0 + 2.4 * c, 0.2, -0.5 + 0.5 * i);
  }
  const double tune[] = {72, 76, 79, 77, 76, 74, 72, 79, 84};
  for (int i = 0; i < 9; ++i) place(bed, bell(2.0, midi(tune[i]), 2.0, 1.0, 0.5), 1.5 + 1.1 * i, 0.3, 0.2);
  for (double t = 6; t < 14; t += rng.range(0.4, 1.0)) {  // the first birds
    Signal chirp = osc(Wave::Sine, 0.15, glide(rng.range(3000, 3600), rng.range(4200, 5200), 0.15));
    fade(chirp, 0.01, 0.05);
    place(bed, chirp, t, 0.08, rng.range(-0.8, 0.8));
  }
  Stereo out = room(bed, 0.8, 0.5, 0.4, 1.5);
  fade(out.left, 0.01, 2.0);
  fade(out.right, 0.01, 2.0);
  return out;
}

}  // namespace

void add_music_clips(Catalogue& c) {
  c.add_stereo("music_menu", music_menu, kMusic);
  c.add_stereo("ambience/Escaping the Grave", escaping_the_grave, kMusic);
  c.add_stereo("ambience/Crypt Winds", crypt_winds, kMusic);
  c.add_stereo("ambience/Witch Wood", witch_wood, kMusic);
  c.add_stereo(std::string(kStoryPack) + "/end", story_end, {0.8, 0.25, 0.3f, Root::Levels});
}

}  // namespace soundgen
