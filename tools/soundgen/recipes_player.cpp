// The player's own body: footsteps on each ground, jumping, ducking, getting hurt, digging and
// throwing. Footsteps repeat several times a second, so they are short and dry.
#include "catalogue.hpp"
#include "motifs.hpp"

namespace soundgen {
namespace {

// Layers mix in at a start time and a gain, so the grit and rattle sit over the thud. The closing
// fade comes after them all and shapes the whole step, not just one layer.
Signal step_dirt(Rng& rng) {
  Signal s = thud(0.14, 70, rng);
  Signal grit = lowpass(noise(Noise::Brown, 0.12, rng), 700);
  decay_env(grit, 0.003, 0.03);
  mix(s, grit, 0, 0.8);
  mix(s, rattle(0.1, 60, 2200, 3, rng), 0.005, 0.15);
  fade(s, 0, 0.02);
  return s;
}

Signal step_stone(Rng& rng) {
  Signal s = click(0.12, 2600, 3, 0.012, rng);
  mix(s, thud(0.12, 110, rng), 0, 0.5);
  mix(s, click(0.08, 5200, 4, 0.006, rng), 0.035, 0.3);  // the heel, then the toe
  fade(s, 0, 0.02);
  return s;
}

// The envelope is applied before the thud is mixed in, so only the swish swells over 0.02; the
// footfall keeps its own attack at time 0.
Signal step_grass(Rng& rng) {
  Signal s = filter(noise(Noise::White, 0.18, rng), Filter::BandPass, glide(2500, 4500, 0.18), 1.2);
  adsr(s, 0.02, 0.05, 0.5, 0.08);
  mix(s, thud(0.12, 60, rng), 0, 0.35);
  return s;
}

Signal step_wood(Rng& rng) {
  Signal s = knock(240, 0.02, rng);
  mix(s, knock(760, 0.01, rng), 0.004, 0.5);
  Signal squeak = creak(0.1, 120, 900, rng);
  mix(s, squeak, 0.02, 0.15);
  // Cut to length first, then fade: in the other order the cut could remove the faded end and
  // leave an abrupt stop.
  s.resize(frames_of(0.16));
  fade(s, 0, 0.02);
  return s;
}

Signal jump(Rng& rng) {
  Signal s = whoosh(0.32, 500, 2200, 1.2, rng);
  Signal push = thud(0.12, 80, rng);
  mix(s, push, 0, 0.5);
  Signal breath = voice(0.18, glide(220, 260, 0.18), {700, 1200, 2600}, 0.7, rng);
  adsr(breath, 0.02, 0.05, 0.5, 0.08);
  mix(s, breath, 0.02, 0.35);
  return s;
}

// The band falls from 2400 to 700 and the body lands at 0.16, before the 0.25 of air is over.
// stand() rises instead, so the two moves can be told apart.
Signal duck(Rng& rng) {
  Signal s = whoosh(0.25, 2400, 700, 1.0, rng);
  mix(s, thud(0.12, 65, rng), 0.16, 0.4);
  return s;
}

Signal stand(Rng& rng) {
  Signal s = whoosh(0.2, 900, 2600, 1.0, rng);
  gain(s, 0.8);
  return s;
}

Signal takes_damage(Rng& rng) {
  Signal s = thud(0.3, 60, rng);
  Signal grunt = voice(0.35, glide(210, 120, 0.35), {650, 1100, 2400}, 0.35, rng);
  adsr(grunt, 0.01, 0.1, 0.6, 0.15);
  // Distorting after the envelope lets the drive follow the grunt's loudness. The thud is already
  // in s and stays undistorted.
  distort(grunt, 2.0);
  mix(s, grunt, 0.02, 0.8);
  return s;
}

// Three falling beeps, quick and thin: the hand of glory is fading.
Signal invincibility_warning(Rng&) {
  Signal s;
  for (int i = 0; i < 3; ++i) {
    // Notes 88, 85 and 82 start at 0, 0.09 and 0.18. At 0.07 long they leave 0.02 of silence
    // between beeps, which the reverb partly fills.
    Signal b = osc(Wave::Triangle, 0.07, constant(midi(88 - 3 * i)));
    adsr(b, 0.003, 0.02, 0.6, 0.02);
    mix(s, b, 0.09 * i);
  }
  return reverb(s, 0.3, 0.6, 0.2, 0.1);
}

Signal throw_lantern(Rng& rng) {
  Signal s = whoosh(0.4, 300, 1600, 1.0, rng);
  Signal flame = lowpass(noise(Noise::Pink, 0.4, rng), 1200);
  shape(flame, segments({{0, 0}, {0.1, 0.4}, {0.4, 0}}));
  mix(s, flame, 0, 0.6);
  return s;
}

Signal pumpkin_splat(Rng& rng) { return splat(0.45, rng); }

Signal shovel_dig(Rng& rng) {
  Signal scrape = filter(noise(Noise::White, 0.3, rng), Filter::BandPass, glide(1800, 1200, 0.3), 3);
  adsr(scrape, 0.02, 0.1, 0.6, 0.1);
  Signal s = scrape;
  mix(s, dirt(0.35, rng), 0.22, 0.9);
  mix(s, bell(0.2, 640, 2.76, 2.0, 0.03), 0, 0.3);  // the blade's ring as it bites
  return s;
}

Signal fill_in_grave(Rng& rng) {
  Signal s;
  for (int i = 0; i < 3; ++i) {
    // Strokes start at 0, 0.45 and 0.9, with pats at 0.3, 0.75 and 1.2, so the closing pad at 1.2
    // lands on the last pat. Calling shovel_dig again for each stroke draws new noise, so the
    // three differ.
    mix(s, shovel_dig(rng), 0.45 * i, 0.7);
    mix(s, thud(0.3, 55, rng), 0.45 * i + 0.3, 0.6);
  }
  mix(s, pad_note(0.9, midi(60), 0.1, 0.4), 1.2, 0.2);  // settled: a small relief
  return s;
}

}  // namespace

// The strings are the clip keys and need not match the function names: dirt is plain "footstep".
// Movement clips pass kOwnClip; the rest take the default.
void add_player_clips(Catalogue& c) {
  c.add("footstep", step_dirt, kOwnClip);
  c.add("footstep_stone", step_stone, kOwnClip);
  c.add("footstep_grass", step_grass, kOwnClip);
  c.add("footstep_wood", step_wood, kOwnClip);
  c.add("jump", jump, kOwnClip);
  c.add("duck", duck, kOwnClip);
  c.add("stand", stand, kOwnClip);
  c.add("player_takes_damage", takes_damage);
  c.add("end_of_invincibility_warning", invincibility_warning);
  c.add("throw_jack_o_lantern", throw_lantern);
  c.add("pumpkin_splat", pumpkin_splat);
  c.add("shovel_dig", shovel_dig);
  c.add("fill_in_grave", fill_in_grave);
}

}  // namespace soundgen
