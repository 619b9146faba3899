// The framework's own clips and the game's announcements: intro, menus, dialogue, saving,
// warnings, the end of a level, losing a life and the end of the game.
//
// House style: good news rises and rings (bells in a major key); warnings are low, short and
// dissonant, so a warning is never mistaken for a pick-up.
#include "catalogue.hpp"
#include "motifs.hpp"

namespace soundgen {
namespace {

Signal game_intro(Rng& rng) {
  double len = 5.0;
  Signal s = wind(len, 250, 1400, rng);
  shape(s, segments({{0, 0}, {1.5, 0.5}, {3.5, 0.35}, {5, 0}}));
  Signal low = drone(len, {midi(33), midi(40)}, 400);
  adsr(low, 1.5, 0.5, 0.7, 1.5);
  mix(s, low, 0, 0.5);
  // Two tolls of the graveyard bell, the second a fourth lower.
  mix(s, bell(3.0, midi(57), 1.41, 3.0, 0.9), 0.4, 0.9);
  mix(s, bell(3.0, midi(52), 1.41, 3.0, 1.1), 2.0, 1.0);
  mix(s, sparkle(1.2, 10, 2500, 5000, rng), 3.2, 0.15);
  return reverb(s, 0.85, 0.4, 0.6, 1.5);
}

Signal menu_move(Rng& rng) {
  Signal s = knock(1900, 0.006, rng);
  mix(s, bell(0.06, 1320, 2.0, 0.5, 0.015), 0, 0.4);
  s.resize(frames_of(0.06));
  fade(s, 0, 0.01);
  return s;
}

Signal menu_select(Rng&) {
  Signal s = chime({midi(76), midi(83)}, 0.07, 0.12, 2.0, 1.0);
  s.resize(frames_of(0.35));
  fade(s, 0, 0.05);
  return reverb(s, 0.4, 0.5, 0.3, 0.1);
}

Signal dialogue(Rng& rng) {
  Signal s = whoosh(0.25, 600, 2500, 1.5, rng);
  gain(s, 0.3);
  mix(s, bell(0.4, midi(72), 1.5, 1.2, 0.1), 0.05, 0.7);
  s.resize(frames_of(0.4));
  fade(s, 0, 0.05);
  return s;
}

Signal save(Rng& rng) {
  Signal s = chime({midi(72), midi(76), midi(79), midi(84)}, 0.12, 0.25, 2.0, 1.5);
  mix(s, sparkle(0.8, 8, 3000, 6000, rng), 0.35, 0.2);
  s.resize(frames_of(1.1));
  fade(s, 0, 0.2);
  return reverb(s, 0.6, 0.5, 0.4, 0.4);
}

Signal locked(Rng& rng) {
  // An iron gate that will not give: rattled twice, then a dull clank.
  Signal s = rattle(0.35, 60, 700, 6, rng);
  mix(s, rattle(0.3, 60, 650, 6, rng), 0.4);
  Signal clank = bell(0.5, 160, 2.76, 4.0, 0.12);
  mix(s, clank, 0.75, 0.8);
  mix(s, thud(0.3, 60, rng), 0.75, 0.7);
  s.resize(frames_of(1.2));
  fade(s, 0, 0.1);
  return s;
}

// Two short, bright pulses a tritone apart: "careful, something under your feet". They sit
// octaves above the pits and rolling things they warn of, so they stand out of them at once,
// and stay dry and buzzing where pick-ups ring.
Signal warning_pulses(Rng&) {
  Signal s;
  for (int i = 0; i < 2; ++i) {
    Signal p = osc(Wave::Square, 0.07, constant(i == 0 ? 1175 : 1109));
    mix(p, osc(Wave::Square, 0.07, constant(i == 0 ? 1661 : 1568)), 0, 0.6);  // the rub
    p = bandpass(p, 1400, 1.2);
    adsr(p, 0.003, 0.02, 0.7, 0.02);
    mix(s, p, 0.11 * i);
  }
  s.resize(frames_of(0.3));
  return s;
}

Signal edge(Rng& rng) { return warning_pulses(rng); }

// The same warning with a faint glint after it: the open grave still holds something.
Signal edge_with_item(Rng& rng) {
  Signal s = warning_pulses(rng);
  mix(s, sparkle(0.3, 5, 3000, 5500, rng), 0.25, 0.35);
  s.resize(frames_of(0.6));
  fade(s, 0, 0.05);
  return s;
}

// A bite is coming: two quick, reedy pulses falling a step from the monster's side, jaws in
// the making. A bright stack of harmonics over a mid-high note, between the monsters' growls and
// the traps' hiss, so it stands clear of both; held at full nearly its whole length, so it cuts
// through the loop of the monster that bites.
Signal reach_cue(Rng&) {
  Signal s;
  for (int i = 0; i < 2; ++i) {
    const double from = i == 0 ? 988 : 831, to = i == 0 ? 932 : 784;
    Signal p = osc(Wave::Sine, 0.098, glide(from, to, 0.098));
    for (int h = 2; h <= 5; ++h) mix(p, osc(Wave::Sine, 0.098, glide(from * h, to * h, 0.098)), 0, 0.5);
    adsr(p, 0.003, 0.01, 0.95, 0.012);
    mix(s, p, 0.1 * i);
  }
  s.resize(frames_of(0.2));
  return s;
}

// The tracking tone: a soft, round blip with no edge to it, short enough to repeat quickly as a
// monster nears; the game plays it higher the nearer the monster is.
Signal tracking_tone(Rng&) {
  Signal s = osc(Wave::Sine, 0.09, glide(midi(69), midi(69), 0.09));
  mix(s, osc(Wave::Sine, 0.09, glide(midi(81), midi(81), 0.09)), 0, 0.2);
  adsr(s, 0.01, 0.03, 0.5, 0.04);
  gain(s, 0.5);
  return s;
}

// The beacon at the end of every level: a calm bell over a hum, looping.
Signal end_of_level(Rng& rng) {
  double len = 2.4;
  Signal s = pad_note(len + 0.5, midi(60), 0.01, 0.01);
  gain(s, 0.15);
  mix(s, bell(1.6, midi(79), 2.0, 1.5, 0.35), 0.0, 0.8);
  mix(s, bell(1.6, midi(84), 2.0, 1.5, 0.35), 1.2, 0.6);
  mix(s, sparkle(len, 4, 4000, 6000, rng), 0, 0.1);
  return loopable(reverb(s, 0.5, 0.5, 0.3, 0), 0.5);
}

Signal finish_level(Rng& rng) {
  Signal s = chime({midi(67), midi(72), midi(76), midi(79), midi(84)}, 0.14, 0.3, 2.0, 1.2);
  Signal chord;
  for (double n : {48, 55, 64, 67, 72}) mix(chord, pad_note(2.2, midi(n), 0.2, 1.0), 0, 0.25);
  mix(s, chord, 0.7);
  mix(s, sparkle(1.5, 14, 3000, 7000, rng), 0.7, 0.2);
  return reverb(s, 0.7, 0.4, 0.5, 0.8);
}

Signal lose_a_life(Rng& rng) {
  Signal s = thud(0.6, 45, rng);
  Signal fall;
  for (int i = 0; i < 4; ++i) mix(fall, bell(0.9, midi(69 - i * 3), 1.0, 0.8, 0.25), 0.15 + 0.25 * i, 0.6);
  mix(s, fall);
  Signal moan = voice(1.6, glide(180, 90, 1.6), {400, 800, 2500}, 0.3, rng);
  adsr(moan, 0.2, 0.3, 0.7, 0.6);
  mix(s, moan, 0.3, 0.6);
  return reverb(s, 0.8, 0.4, 0.5, 0.9);
}

Signal game_over(Rng& rng) {
  Signal s;
  const double chords[3][3] = {{57, 60, 64}, {53, 57, 60}, {52, 56, 59}};  // Am, F, E: no way home
  for (int c = 0; c < 3; ++c) {
    for (double n : chords[c]) mix(s, pad_note(1.6, midi(n - 12), 0.1, 0.6), 1.2 * c, 0.3);
  }
  mix(s, bell(3.0, midi(40), 1.41, 3.0, 1.0), 3.6, 0.8);
  mix(s, wind(5.0, 200, 900, rng), 0, 0.15);
  s.resize(frames_of(5.5));
  fade(s, 0.05, 1.0);
  return reverb(s, 0.85, 0.5, 0.5, 1.0);
}

Signal heal(Rng& rng) {
  Signal s = osc(Wave::Sine, 0.7, glide(midi(64), midi(76), 0.5));
  mix(s, osc(Wave::Sine, 0.7, glide(midi(71), midi(83), 0.5)), 0, 0.5);
  adsr(s, 0.08, 0.2, 0.6, 0.3);
  mix(s, sparkle(0.6, 8, 3000, 6000, rng), 0.1, 0.3);
  return reverb(s, 0.5, 0.5, 0.3, 0.3);
}

Signal coin(Rng& rng) {
  Signal s = chime({midi(84), midi(91)}, 0.06, 0.08, 2.76, 1.0);
  mix(s, rattle(0.15, 60, 3500, 4, rng), 0, 0.2);
  s.resize(frames_of(0.35));
  fade(s, 0, 0.05);
  return s;
}

}  // namespace

void add_framework_clips(Catalogue& c) {
  c.add("game-intro", game_intro);
  c.add("menu-move", menu_move);
  c.add("menu-select", menu_select);
  c.add("dialogue", dialogue);
  c.add("save", save);
  c.add("locked", locked);
  c.add("edge", edge);
  c.add("_edge", edge_with_item);
  c.add("reach_cue", reach_cue, {0.9, 0.45});
  c.add("tracking_tone", tracking_tone);
  c.add("end_of_level", end_of_level);
  c.add("_finish_level", finish_level);
  c.add("lose_a_life", lose_a_life);
  c.add("game_over", game_over);
  c.add("heal", heal);
  c.add("coin", coin);
}

}  // namespace soundgen
