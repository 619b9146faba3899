// Things to pick up: the looping sound each one makes where it lies, and the "get_" clip when it
// is taken. Every pick-up rises and rings; the loops are quiet and steady so they can be
// followed without tiring the ear.
#include "catalogue.hpp"
#include "motifs.hpp"

#include <cmath>

namespace soundgen {
namespace {

// ---- loops where items lie ----

Signal bone_dust(Rng& rng) {
  // Layers run 1.9 s because loopable blends 0.3 s of it across the joint, leaving a loop of about
  // 1.6 s. Lengthen the blend and the layers must grow with it, or the loop gets shorter.
  Signal s = sparkle(1.9, 14, 2200, 4500, rng);
  mix(s, rattle(1.9, 25, 1800, 3, rng), 0, 0.25);
  return loopable(s, 0.3);
}

Signal item_bounce(Rng& rng) {
  // Starts empty: mix lengthens the target as needed, so the layers set the length until resize
  // fixes it.
  Signal s;
  for (int i = 0; i < 2; ++i) {
    Signal boing = osc(Wave::Sine, 0.2, glide(420, 260, 0.2));
    decay_env(boing, 0.003, 0.06);
    mix(s, boing, 0.3 * i);
    mix(s, knock(900, 0.01, rng), 0.3 * i, 0.4);
  }
  // Two bounces 0.3 s apart in exactly 0.6 s, so clips played back to back keep an even beat.
  s.resize(frames_of(0.6));
  return s;
}

Signal guts_loop(Rng& rng) {
  Signal s;
  // Up to 0.1 s of jitter keeps the splats from sounding mechanical; the last starts by 1.3 s.
  for (int i = 0; i < 4; ++i) mix(s, splat(0.3, rng), 0.4 * i + rng.range(0, 0.1), 0.4);
  // A fixed length makes the loop independent of the jitter: 1.7 s less the 0.1 s blend is 1.6 s,
  // four steps of 0.4 s, so the beat carries over the joint.
  s.resize(frames_of(1.7));
  return loopable(s, 0.1);
}

Signal hand_of_glory_loop(Rng& rng) {
  Signal s = voice(2.2, vibrato(midi(69), 5.0, 0.01), {300, 2300, 3000}, 0.2, rng);  // a thin "ee" choir
  // A fifth above the first voice (76 against 69), with a slower vibrato so the two do not waver
  // in step.
  mix(s, voice(2.2, vibrato(midi(76), 4.3, 0.01), {300, 2300, 3000}, 0.2, rng), 0, 0.6);
  mix(s, sparkle(2.2, 8, 3000, 6000, rng), 0, 0.4);
  return loopable(s, 0.4);
}

Signal jack_o_lantern_loop(Rng& rng) {
  Signal s = lowpass(noise(Noise::Pink, 1.9, rng), 1500);  // the candle burning
  // Applied before the crackles and the pad are mixed in, so only the candle noise flickers.
  tremolo(s, 3.3, 0.4);
  mix(s, rattle(1.9, 12, 3000, 2, rng), 0, 0.6);  // crackles
  mix(s, pad_note(1.9, midi(55), 0.01, 0.01), 0, 0.05);
  return loopable(s, 0.3);
}

Signal shin_bone_loop(Rng& rng) {
  Signal s(frames_of(1.7), 0.0f);
  // Knocks near 0.1, 0.5, 0.9 and 1.3 s; with the 1.7 s signal and 0.1 s blend, the next pass
  // falls on the same 0.4 s beat.
  for (double t = 0.1; t < 1.5; t += 0.4) mix(s, knock(1200, 0.02, rng), t + rng.range(0, 0.05), 0.8);
  mix(s, sparkle(1.7, 3, 2500, 4000, rng), 0, 0.3);
  s.resize(frames_of(1.7));
  return loopable(s, 0.1);
}

Signal extra_life_loop(Rng& rng) {
  Signal s = heartbeat(2.0, 60, rng);
  mix(s, pad_note(2.0, midi(72), 0.01, 0.01), 0, 0.08);
  mix(s, sparkle(2.0, 5, 4000, 6000, rng), 0, 0.3);
  return loopable(s, 0.2);
}

// Scatters seconds * rate short blips at random, each sliding up to 1.8 times its starting pitch:
// 2.0 s at 14 gives 28. Shared by the cauldron's loop and its taking clip.
Signal bubbles(double seconds, double rate, Rng& rng) {
  Signal s(frames_of(seconds), 0.0f);
  int n = static_cast<int>(seconds * rate);
  for (int i = 0; i < n; ++i) {
    double f = rng.range(300, 900);
    Signal b = osc(Wave::Sine, 0.08, glide(f, f * 1.8, 0.08));
    decay_env(b, 0.004, 0.02);
    // Starts stop 0.08 s before the end so the last bubble fits whole; seconds must therefore be
    // at least 0.08.
    mix(s, b, rng.range(0, seconds - 0.08), rng.range(0.3, 1.0));
  }
  return s;
}

Signal cauldron_loop(Rng& rng) {
  Signal s = bubbles(2.0, 14, rng);
  mix(s, lowpass(noise(Noise::Brown, 2.0, rng), 300), 0, 0.5);
  return loopable(s, 0.2);
}

Signal witch_broom_loop(Rng& rng) {
  Signal s = wind(2.0, 1500, 4000, rng);
  mix(s, sparkle(2.0, 10, 2500, 5000, rng), 0, 0.6);
  return loopable(s, 0.3);
}

Signal raven_feather_loop(Rng& rng) {
  Signal s(frames_of(1.8), 0.0f);
  // Six flutters, the last at 1.5 s, over before the final 0.1 s that gets blended.
  for (double t = 0; t < 1.6; t += 0.3) mix(s, whoosh(0.12, 1500, 3500, 1.5, rng), t, 0.7);  // flutters
  mix(s, sparkle(1.8, 4, 4000, 6500, rng), 0, 0.4);
  s.resize(frames_of(1.8));
  return loopable(s, 0.1);
}

// ---- taking them ----

Signal get_bone_dust(Rng& rng) {
  Signal s = chime({midi(84), midi(88), midi(91)}, 0.04, 0.06, 2.0, 1.0);
  mix(s, rattle(0.12, 100, 4000, 3, rng), 0, 0.3);
  s.resize(frames_of(0.3));
  fade(s, 0, 0.04);
  return s;
}

Signal get_guts(Rng& rng) {
  Signal s = splat(0.35, rng);
  Signal gulp = osc(Wave::Sine, 0.2, glide(180, 320, 0.2));
  decay_env(gulp, 0.01, 0.06);
  // The rising gulp overlaps the tail of the splat, and the chime enters before it ends.
  mix(s, gulp, 0.25, 0.7);
  mix(s, chime({midi(72), midi(79)}, 0.08, 0.12), 0.35, 0.5);
  return s;
}

Signal get_hand_of_glory(Rng& rng) {
  Signal s;
  // An A major chord sung together; 69 and 76 are the notes of the item's own loop, which ties the
  // two clips.
  for (double n : {69, 73, 76, 81}) {
    Signal v = voice(1.1, vibrato(midi(n), 5.5, 0.012), {400, 1900, 2800}, 0.15, rng);
    adsr(v, 0.3, 0.2, 0.7, 0.4);
    mix(s, v, 0, 0.4);
  }
  mix(s, sparkle(1.1, 14, 3000, 7000, rng), 0.1, 0.5);
  return reverb(s, 0.7, 0.4, 0.4, 0.5);
}

Signal get_jack_o_lantern(Rng& rng) {
  Signal pop = knock(260, 0.03, rng);  // the hollow pumpkin
  Signal s = pop;
  mix(s, whoosh(0.4, 400, 1800, 1.0, rng), 0.05, 0.5);  // its candle flares
  mix(s, chime({midi(67), midi(74), midi(79)}, 0.07, 0.12), 0.15, 0.6);
  return s;
}

Signal get_shin_bone(Rng& rng) {
  Signal s = knock(1300, 0.02, rng);
  mix(s, knock(1000, 0.02, rng), 0.06, 0.7);
  mix(s, chime({midi(79), midi(86)}, 0.06, 0.1), 0.1, 0.6);
  return s;
}

Signal get_extra_life(Rng& rng) {
  Signal s = chime({midi(72), midi(76), midi(79), midi(84), midi(88), midi(91), midi(96)}, 0.09, 0.25, 2.0, 1.2);
  // Built apart so that one mix call sets the start and level of the whole chord.
  Signal chord;
  for (double n : {72, 79, 88}) mix(chord, pad_note(1.0, midi(n), 0.05, 0.5), 0, 0.2);
  mix(s, chord, 0.6);
  mix(s, sparkle(1.0, 12, 3500, 7000, rng), 0.5, 0.3);
  return reverb(s, 0.6, 0.4, 0.3, 0.5);
}

Signal get_cauldron(Rng& rng) {
  Signal s = bubbles(0.6, 30, rng);
  mix(s, osc(Wave::Sine, 0.8, glide(midi(60), midi(72), 0.6)), 0.1, 0.3);
  mix(s, chime({midi(72), midi(76), midi(79)}, 0.08, 0.15), 0.3, 0.6);
  // Must follow the last mix, or the layers added after it would end unfaded.
  fade(s, 0, 0.1);
  return s;
}

Signal get_witch_broom(Rng& rng) {
  Signal s = whoosh(0.7, 800, 6000, 1.0, rng);
  mix(s, sparkle(0.8, 16, 3000, 7000, rng), 0.1, 0.6);
  Signal cackle = voice(0.5, vibrato(650, 8, 0.08), {800, 1200, 2800}, 0.3, rng);
  // Chops the steady voice about nine times a second, which turns it into laughter.
  tremolo(cackle, 9, 0.9);
  mix(s, cackle, 0.3, 0.25);  // an echo of its old mistress
  return reverb(s, 0.5, 0.5, 0.3, 0.3);
}

Signal get_raven_feather(Rng& rng) {
  Signal s = whoosh(0.2, 2000, 5000, 1.5, rng);
  mix(s, chime({midi(81), midi(88)}, 0.06, 0.08), 0.05, 0.7);
  return s;
}

Signal get_weapon(Rng& rng) {
  Signal s = filter(noise(Noise::White, 0.5, rng), Filter::BandPass, glide(2000, 7000, 0.4), 4);  // drawn
  // Shapes the noise alone, so it has to come before the bell and chord are mixed in.
  decay_env(s, 0.02, 0.15);
  mix(s, bell(0.9, 1400, 1.41, 2.5, 0.2), 0.1, 0.6);
  Signal chord;
  for (double n : {55, 62, 67}) mix(chord, pad_note(0.8, midi(n), 0.02, 0.4), 0, 0.3);
  mix(s, chord, 0.25);
  return reverb(s, 0.5, 0.5, 0.3, 0.3);
}

Signal get_nunchucks(Rng& rng) {
  Signal s = rattle(0.35, 70, 2600, 8, rng);  // the chain
  // Takes the whole weapon clip, reverb included, so changes to get_weapon are heard here too and
  // no second reverb is added.
  mix(s, get_weapon(rng), 0.2, 0.8);
  return s;
}

Signal survivor_bonus(Rng& rng) {
  Signal s;
  const double line[] = {67, 72, 76, 79, 76, 79, 84};
  // The count must match the length of line. Notes last 0.25 s but start 0.12 s apart, so
  // neighbours overlap and the tune runs smoothly.
  for (int i = 0; i < 7; ++i) {
    Signal n = osc(Wave::Saw, 0.25, constant(midi(line[i])));
    n = lowpass(n, 2500);
    adsr(n, 0.01, 0.05, 0.7, 0.08);
    mix(s, n, 0.12 * i, 0.35);
  }
  // The C major chord lands at 0.84 s, which is 7 * 0.12: the beat right after the last note.
  for (double n : {60, 64, 67, 72}) mix(s, pad_note(1.0, midi(n), 0.05, 0.5), 0.84, 0.25);
  mix(s, sparkle(1.2, 16, 3000, 7000, rng), 0.7, 0.3);
  return reverb(s, 0.6, 0.4, 0.3, 0.5);
}

}  // namespace

// Registers loops under the bare item name and the taking clips under "get_" plus that name. The
// weapon and nunchucks have only a taking clip here.
void add_item_clips(Catalogue& c) {
  c.add("bone_dust", bone_dust);
  c.add("item_bounce", item_bounce);
  c.add("guts", guts_loop);
  c.add("hand_of_glory", hand_of_glory_loop);
  c.add("jack_o_lantern", jack_o_lantern_loop);
  c.add("shin_bone", shin_bone_loop);
  c.add("extra_life", extra_life_loop);
  c.add("cauldron", cauldron_loop);
  c.add("witch_broom", witch_broom_loop);
  c.add("raven_feather", raven_feather_loop);

  c.add("get_bone_dust", get_bone_dust);
  c.add("get_guts", get_guts);
  c.add("get_hand_of_glory", get_hand_of_glory);
  c.add("get_jack_o_lantern", get_jack_o_lantern);
  c.add("get_shin_bone", get_shin_bone);
  c.add("get_extra_life", get_extra_life);
  c.add("get_cauldron", get_cauldron);
  c.add("get_witch_broom", get_witch_broom);
  c.add("get_raven_feather", get_raven_feather);
  c.add("get_weapon", get_weapon);
  c.add("get_nunchucks", get_nunchucks);
  c.add("survivor_bonus", survivor_bonus);
}

}  // namespace soundgen
