// The themed pack's own clips, written to sounds/yuletide_graves/: a midwinter graveyard where
// the standard game's sounds are swapped for snow, bells and ice. Some keys replace general
// clips of the same name inside the pack (dialogue, edge, end_of_level); the rest are the new
// keys its level files name through overrides.
#include "catalogue.hpp"
#include "motifs.hpp"

#include <cmath>

namespace soundgen {
namespace {

// Every key registered below goes through here, so "edge" becomes the pack's name, a slash and
// "edge", and stays distinct from the general clip with the same short name.
std::string in_pack(const std::string& key) { return std::string(kThemedPack) + "/" + key; }

// Shakes fall 1/rate seconds apart from time zero, and each is four short bells of random pitch.
// The rate must be above zero, or the loop would not step forward to its end. With 2.3 seconds at
// rate 3 the shakes start near 0, 0.33, 0.67 and so on.
Signal sleigh_bells(double seconds, double rate, Rng& rng) {
  Signal s(frames_of(seconds), 0.0f);
  for (double t = 0; t < seconds; t += 1.0 / rate) {
    // Up to 0.04 seconds of scatter per bell makes the four sound like a loose cluster rather than
    // one chord.
    for (int i = 0; i < 4; ++i) mix(s, bell(0.2, rng.range(3000, 4200), 2.76, 2.5, 0.03), t + rng.range(0, 0.04), 0.5);
  }
  // A bell struck near the end would ring past it, so the length is set back to exactly what was
  // asked; the loops below count on that. The cut is abrupt, so one-shots that need a soft ending
  // fade afterwards.
  s.resize(frames_of(seconds));
  return s;
}

// Shared by the edge warning, the launcher's hit, the start of the frost hands and the shattering
// icicle, so a change here is heard in all four.
Signal ice_crack(Rng& rng) {
  Signal s = click(0.3, 4000, 1.5, 0.02, rng);
  mix(s, bell(0.3, 2100, 3.7, 4.0, 0.05), 0, 0.5);
  return s;
}

// ---- replacements of general clips ----

Signal dialogue(Rng& rng) {
  Signal s = sleigh_bells(0.2, 10, rng);
  mix(s, bell(0.5, midi(76), 3.5, 1.5, 0.12), 0.05, 0.8);  // a music-box note
  // The note starts at 0.05 and lasts 0.5 seconds, so it would run to 0.55. It is cut at 0.45, and
  // the fade over the last 0.08 keeps that cut from clicking.
  s.resize(frames_of(0.45));
  fade(s, 0, 0.08);
  return s;
}

// Thin ice: a sharp crack and two bright, glassy pings, high above the graves it warns of.
Signal edge(Rng& rng) {
  Signal s = ice_crack(rng);
  // Lowered before the pings are added, so that only the crack is softened and the pings stay in
  // front.
  gain(s, 0.3);
  for (int i = 0; i < 2; ++i) {
    // The second ping is about a semitone below the first (1245 to 1175 Hz). They start at 0.05
    // and 0.16 seconds and last 0.07 each, so they never overlap and both end well inside the 0.35
    // second clip.
    Signal ping = bandpass(osc(Wave::Square, 0.07, constant(i == 0 ? 1245 : 1175)), 1500, 1.5);
    adsr(ping, 0.003, 0.02, 0.7, 0.02);
    mix(s, ping, 0.05 + 0.11 * i, 0.8);
  }
  s.resize(frames_of(0.35));
  fade(s, 0, 0.03);
  return s;
}

// The times are chosen to fit the loop: 2.8 seconds less the 0.4 blended at the joint leaves 2.4,
// which holds six shakes 0.4 apart and two bell notes 1.2 apart. Changing one length alone would
// make the rhythm stumble at each repeat.
Signal end_of_level(Rng& rng) {
  Signal s = sleigh_bells(2.8, 2.5, rng);
  gain(s, 0.6);
  mix(s, bell(1.5, midi(79), 3.5, 1.5, 0.4), 0.0, 0.7);
  mix(s, bell(1.5, midi(86), 3.5, 1.5, 0.4), 1.2, 0.6);
  // The reverb comes before the loop is closed, so the echo is blended across the joint too.
  return loopable(reverb(s, 0.5, 0.5, 0.3, 0), 0.4);
}

// ---- new keys ----

Signal footstep_snow(Rng& rng) {
  Signal s = rattle(0.16, 400, 2500, 1.5, rng);  // packed snow squeaks and crunches
  mix(s, lowpass(noise(Noise::Brown, 0.12, rng), 500), 0, 0.6);
  adsr(s, 0.01, 0.05, 0.6, 0.06);
  return s;
}

Signal snow_shovel_attack(Rng& rng) {
  Signal s = whoosh(0.28, 600, 2500, 1.5, rng);
  mix(s, rattle(0.25, 80, 4000, 2, rng), 0.05, 0.3);  // snow flung off the blade
  return s;
}

Signal snow_shovel_hit(Rng& rng) {
  Signal s = thud(0.3, 80, rng);
  mix(s, footstep_snow(rng), 0, 0.8);
  mix(s, bell(0.3, 700, 2.76, 2.0, 0.05), 0, 0.3);
  return s;
}

Signal peppermint_crack(Rng& rng) {
  Signal s = knock(2600, 0.01, rng);
  mix(s, rattle(0.2, 120, 3500, 4, rng), 0.005, 0.5);
  mix(s, bell(0.3, midi(96), 2.0, 1.0, 0.06), 0.02, 0.3);
  return s;
}

Signal icicle_launcher_attack(Rng& rng) {
  Signal s = whoosh(0.3, 1500, 6000, 2.0, rng);
  mix(s, bell(0.4, 2400, 1.41, 1.5, 0.08), 0, 0.5);
  return s;
}

Signal icicle_launcher_hit(Rng& rng) {
  Signal s = ice_crack(rng);
  mix(s, rattle(0.3, 100, 5000, 3, rng), 0.02, 0.5);
  return s;
}

Signal craft_icicle_launcher(Rng& rng) {
  Signal s = creak(0.6, 60, 1600, rng);  // ice forming
  mix(s, chime({midi(81), midi(85), midi(88)}, 0.1, 0.2, 3.5, 1.5), 0.4, 0.8);
  return reverb(s, 0.6, 0.5, 0.3, 0.3);
}

// After the 0.3 second blend 2.0 seconds remain, exactly six shakes at three a second, so the beat
// carries on evenly over the joint.
Signal sleigh_bell_loop(Rng& rng) { return loopable(sleigh_bells(2.3, 3, rng), 0.3); }

Signal get_sleigh_bell(Rng& rng) {
  Signal s = sleigh_bells(0.2, 15, rng);
  mix(s, chime({midi(84), midi(88)}, 0.05, 0.07, 3.5), 0.02, 0.7);
  s.resize(frames_of(0.3));
  fade(s, 0, 0.05);
  return s;
}

Signal candy_cane_loop(Rng& rng) {
  Signal s(frames_of(2.2), 0.0f);
  const double tune[] = {81, 84, 88, 84};
  // Notes start at 0, 0.5, 1.0 and 1.5 seconds. The finished loop is 2.2 less 0.2, or 2.0 seconds,
  // so the first note returns just when a fifth would be due.
  for (int i = 0; i < 4; ++i) mix(s, bell(0.5, midi(tune[i]), 3.5, 1.0, 0.15), 0.5 * i, 0.5);  // a music box
  mix(s, sparkle(2.2, 5, 4000, 6000, rng), 0, 0.3);
  s.resize(frames_of(2.2));
  return loopable(s, 0.2);
}

Signal get_candy_cane(Rng& rng) {
  Signal s = knock(1600, 0.01, rng);  // snapped
  mix(s, chime({midi(79), midi(84), midi(91)}, 0.05, 0.1, 3.5), 0.04, 0.7);
  return s;
}

Signal reindeer_guts_loop(Rng& rng) {
  // Starts empty and takes its content from the mixing; the resize below then fixes the length at
  // 1.9 seconds before the loop is closed.
  Signal s;
  for (int i = 0; i < 3; ++i) mix(s, splat(0.35, rng), 0.6 * i, 0.5);
  mix(s, sleigh_bells(1.9, 1.5, rng), 0, 0.2);
  s.resize(frames_of(1.9));
  return loopable(s, 0.15);
}

Signal get_reindeer_guts(Rng& rng) {
  Signal s = splat(0.35, rng);
  mix(s, sleigh_bells(0.3, 8, rng), 0.1, 0.4);
  mix(s, chime({midi(74), midi(81)}, 0.08, 0.12), 0.3, 0.5);
  return s;
}

Signal present_loop(Rng& rng) {
  Signal s = creak(2.2, 12, 900, rng);  // paper rustling
  gain(s, 0.4);
  mix(s, highpass(noise(Noise::Pink, 2.2, rng), 2500), 0, 0.1);
  for (double t : {0.4, 0.6, 1.6}) mix(s, knock(250, 0.03, rng), t, 0.8);  // something inside the box
  // At rate 0.5 there are two shakes, at 0 and 2.0 seconds. The second falls in the last 0.2
  // seconds, which are blended over the joint, so the listener hears one shake per pass.
  mix(s, sleigh_bells(2.2, 0.5, rng), 0, 0.25);
  return loopable(s, 0.2);
}

Signal present_unwrap(Rng& rng) {
  Signal s = filter(noise(Noise::White, 0.6, rng), Filter::BandPass, glide(1500, 4000, 0.6), 1.0);
  // The absolute sine peaks twelve times a second, giving about seven rips in 0.6 seconds, while
  // the exponential lets them sink to about a sixth of their strength by the end.
  shape(s, [](double t) { return std::abs(std::sin(2 * kPi * 6 * t)) * std::exp(-t * 3); });  // tearing paper
  mix(s, thud(0.3, 90, rng), 0.3, 0.6);
  mix(s, sleigh_bells(0.3, 8, rng), 0.35, 0.4);
  return s;
}

Signal snow_cannon(Rng& rng) {
  Signal s(frames_of(1.8), 0.0f);
  for (double t = 0; t < 1.8; t += 0.3) mix(s, knock(380, 0.02, rng), t, 0.6);  // a frozen ratchet
  mix(s, creak(1.8, 25, 800, rng), 0, 0.5);
  return loopable(s, 0.2);
}

Signal snowball_launch(Rng& rng) {
  Signal s = thud(0.4, 70, rng);
  mix(s, rattle(0.3, 160, 5000, 2, rng), 0, 0.8);  // packed snow bursting off the arm
  mix(s, whoosh(0.5, 1500, 6000, 1.2, rng), 0.15, 0.9);
  s.resize(frames_of(0.9));
  fade(s, 0, 0.1);
  return s;
}

// Low snowballs rumble (jump them), high ones whistle (stay down): the same rule as pumpkins.
Signal snowball_low(Rng& rng) {
  // Vibrato and tremolo both run at 5 Hz, and the finished loop is 1.0 second, so each completes
  // five whole cycles and meets itself at the joint. Keep the rates whole numbers if they change.
  Signal s = lowpass(osc(Wave::Triangle, 1.1, vibrato(110, 5, 0.05)), 500);
  tremolo(s, 5, 0.5);
  mix(s, lowpass(noise(Noise::Brown, 1.1, rng), 300), 0, 0.6);
  return loopable(s, 0.1);
}

Signal snowball_high(Rng& rng) {
  Signal s = osc(Wave::Sine, 1.1, vibrato(1800, 8, 0.04));
  mix(s, sleigh_bells(1.1, 4, rng), 0, 0.1);
  return loopable(s, 0.1);
}

Signal snowball_splat(Rng& rng) {
  Signal s = rattle(0.3, 300, 2000, 1.5, rng);
  mix(s, thud(0.3, 90, rng), 0, 0.6);
  return s;
}

Signal frost_hands(Rng& rng) {
  Signal s = creak(2.3, 40, 1400, rng);  // ice groaning
  gain(s, 0.5);
  mix(s, wind(2.3, 600, 2500, rng), 0, 0.5);
  Signal moan = voice(1.0, glide(150, 110, 1.0), {400, 800, 2500}, 0.5, rng);
  adsr(moan, 0.3, 0.2, 0.6, 0.3);
  // The moan runs from 0.8 to 1.8 seconds and so ends before the final 0.3 seconds that are
  // blended into the start; it is heard once per pass, unbroken.
  mix(s, moan, 0.8, 0.4);
  return loopable(s, 0.3);
}

Signal frost_hands_start(Rng& rng) {
  Signal s = ice_crack(rng);
  // A second call makes a new crack from the random source instead of repeating the first one.
  mix(s, ice_crack(rng), 0.15, 0.8);
  Signal rumble = lowpass(noise(Noise::Brown, 1.0, rng), 300);
  adsr(rumble, 0.2, 0.3, 0.7, 0.4);
  mix(s, rumble, 0.1, 0.8);
  return reverb(s, 0.6, 0.5, 0.3, 0.3);
}

Signal frost_hands_end(Rng& rng) {
  Signal s = rattle(0.6, 60, 3000, 3, rng);  // ice settling
  mix(s, bell(0.8, 1300, 3.7, 2.0, 0.2), 0.1, 0.3);
  fade(s, 0, 0.2);
  return s;
}

Signal tinsel(Rng& rng) {
  Signal s = sparkle(1.9, 10, 5000, 8000, rng);
  mix(s, creak(1.9, 20, 2500, rng), 0, 0.3);
  return loopable(s, 0.2);
}

// Tinsel hung at head height: the same glitter with a bell line running upwards, low and round
// under the glitter, where the elves that hide in tinsel do not giggle.
Signal tinsel_high(Rng& rng) {
  Signal s = sparkle(1.9, 10, 6000, 9000, rng);
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 3; ++k) mix(s, bell(0.2, midi(72 + 4 * k), 3.5, 1.0, 0.05), 0.6 * i + 0.08 * k, 0.5);
  }
  s.resize(frames_of(1.9));
  return loopable(s, 0.2);
}

Signal hit_tinsel(Rng& rng) {
  Signal s = rattle(0.4, 150, 6000, 2, rng);
  mix(s, sleigh_bells(0.4, 6, rng), 0.05, 0.6);
  Signal giggle = voice(0.4, glide(1050, 1250, 0.4), {350, 2500, 3300}, 0.15, rng);  // an elf was hiding in it
  tremolo(giggle, 12, 0.9);
  mix(s, giggle, 0.2, 0.5);
  return s;
}

Signal blizzard(Rng& rng) {
  Signal s = wind(2.2, 500, 3500, rng);
  // Applied before the thud is mixed in, so the wind swells over 0.6 seconds while the blow still
  // lands at full strength at the start.
  adsr(s, 0.6, 0.4, 0.8, 0.6);
  mix(s, thud(0.8, 45, rng), 0, 0.6);
  return reverb(s, 0.6, 0.5, 0.3, 0.4);
}

Signal blizzard_ends(Rng& rng) {
  Signal s = wind(1.8, 400, 2000, rng);
  // The ramp's end must match the wind's 1.8 seconds: a shorter wind would be cut off while still
  // audible.
  shape(s, segments({{0, 1}, {1.8, 0}}));
  return s;
}

Signal falling_icicle(Rng& rng, double top) {
  double len = 1.4;
  // The pitch falls to 45 percent of its start, for example from 1950 to about 878 Hz.
  Signal s = osc(Wave::Sine, len, glide(top, top * 0.45, len));
  mix(s, sparkle(len, 10, 5000, 8000, rng), 0, 0.3);
  adsr(s, 0.15, 0.2, 0.9, 0.1);
  return s;
}

Signal icicle_shatters(Rng& rng) {
  Signal s = ice_crack(rng);
  mix(s, sparkle(0.5, 25, 3000, 8000, rng), 0.01, 0.8);
  return s;
}

// "Frozen Graves": a music box in a snowed-in chapel.
Stereo frozen_graves(Rng& rng) {
  // Sixteen bars of 2 seconds make 32, and 1.5 more are blended away at the loop point, so the
  // last bar leads straight into the first. No note starts after 32 seconds; only tails ring
  // there, and they flow into the opening.
  const double len = 33.5;
  Stereo bed = stereo_bed(len);
  const double ostinato[8] = {76, 72, 74, 71, 72, 69, 71, 68};  // A minor, turning round and round
  for (int bar = 0; bar < 16; ++bar) {
    for (int i = 0; i < 8; ++i) {
      // In every fourth bar the even-numbered notes jump an octave: in bar 3 the first goes from
      // 76 to 88 while the second stays at 72.
      double note = ostinato[i] + (bar % 4 == 3 && i % 2 == 0 ? 12 : 0);
      place(bed, bell(1.2, midi(note), 3.5, 1.2, 0.35), bar * 2.0 + i * 0.25, 0.22, 0.3);
    }
    // Each pad lasts 2.4 seconds in a 2 second bar, so neighbours overlap and the bass has no
    // gaps. It holds 45 for two bars, then 41 for two.
    place(bed, pad_note(2.4, midi(bar % 4 < 2 ? 45 : 41), 0.5, 0.8), bar * 2.0, 0.25, -0.3);
  }
  place(bed, wind(len, 300, 1800, rng), 0, 0.15, -0.5);
  for (double t = 5; t < 31; t += 8) place(bed, sleigh_bells(1.5, 3, rng), t, 0.05, 0.8);
  bed.left.resize(frames_of(len));
  bed.right.resize(frames_of(len));
  Stereo wet = room(bed, 0.85, 0.5, 0.45, 0);
  return {loopable(wet.left, 1.5), loopable(wet.right, 1.5)};
}

// The pack's end scene: bells coming home through the snow, and a major chord at last.
Stereo yuletide_end(Rng& rng) {
  Signal s = sleigh_bells(8, 4, rng);
  // Shaped before the tune is added, so only the sleigh bells swell and sink; the melody keeps its
  // level.
  shape(s, segments({{0, 0}, {4, 0.6}, {8, 0.2}}));
  const double tune[] = {72, 74, 76, 79, 76, 77, 79, 84};
  for (int i = 0; i < 8; ++i) mix(s, bell(2.0, midi(tune[i]), 3.5, 1.0, 0.5), 1.0 + 0.75 * i, 0.5);
  // The chord enters at 6.5 seconds, just after the last tune note at 6.25, and sounds until 11.5,
  // well beyond the 8 seconds of bells.
  for (double n : {48, 55, 64, 67, 72}) mix(s, pad_note(5, midi(n), 1.0, 2.5), 6.5, 0.2);
  // Both sides start from the same signal, so any width comes from the room. This clip does not
  // loop, hence the extra 1.5 here, where the looping beds pass 0, and the fades at both ends.
  Stereo out = room({s, s}, 0.8, 0.5, 0.4, 1.5);
  fade(out.left, 0.01, 2.0);
  fade(out.right, 0.01, 2.0);
  return out;
}

}  // namespace

void add_yuletide_clips(Catalogue& c) {
  c.add(in_pack("dialogue"), dialogue);
  c.add(in_pack("edge"), edge);
  c.add(in_pack("end_of_level"), end_of_level);
  c.add(in_pack("footstep_snow"), footstep_snow, kOwnClip);
  c.add(in_pack("player_snow_shovel_attack"), snow_shovel_attack, kOwnClip);
  c.add(in_pack("player_snow_shovel_hit"), snow_shovel_hit, kOwnClip);
  c.add(in_pack("peppermint_crack"), peppermint_crack, kOwnClip);
  c.add(in_pack("icicle_launcher_attack"), icicle_launcher_attack, kOwnClip);
  c.add(in_pack("icicle_launcher_hit"), icicle_launcher_hit, kOwnClip);
  c.add(in_pack("craft_icicle_launcher"), craft_icicle_launcher);
  c.add(in_pack("sleigh_bell"), sleigh_bell_loop);
  c.add(in_pack("get_sleigh_bell"), get_sleigh_bell);
  c.add(in_pack("candy_cane"), candy_cane_loop);
  c.add(in_pack("get_candy_cane"), get_candy_cane);
  c.add(in_pack("reindeer_guts"), reindeer_guts_loop);
  c.add(in_pack("get_reindeer_guts"), get_reindeer_guts);
  c.add(in_pack("present"), present_loop);
  c.add(in_pack("present_unwrap"), present_unwrap);
  c.add(in_pack("snow_cannon"), snow_cannon);
  c.add(in_pack("snowball_launch"), snowball_launch);
  c.add(in_pack("snowball_low"), snowball_low);
  c.add(in_pack("snowball_high"), snowball_high);
  c.add(in_pack("snowball_splat"), snowball_splat);
  c.add(in_pack("frost_hands"), frost_hands);
  c.add(in_pack("frost_hands_start"), frost_hands_start);
  c.add(in_pack("frost_hands_end"), frost_hands_end);
  c.add(in_pack("tinsel"), tinsel);
  c.add(in_pack("tinsel_high"), tinsel_high);
  c.add(in_pack("hit_tinsel"), hit_tinsel);
  c.add(in_pack("blizzard"), blizzard);
  c.add(in_pack("blizzard_ends"), blizzard_ends);
  // One icicle for each falling skull of the general set, so that no skull falls in the blizzard.
  for (int i = 1; i <= 4; ++i) {
    // The tops are 1950, 2200, 2450 and 2700 Hz, all above the highest falling skull, which starts
    // at 1600. The lambda copies the value, so each clip keeps its own pitch.
    double top = 1700 + 250 * i;
    c.add(in_pack("falling_icicle" + std::to_string(i)), [top](Rng& rng) { return falling_icicle(rng, top); });
  }
  c.add(in_pack("icicle_shatters"), icicle_shatters);
  // These are the same numbers as the options of the general music, which are local to that recipe
  // file; retune both together to keep the ambiences alike.
  c.add_stereo(in_pack("ambience/Frozen Graves"), frozen_graves, {0.4, 0.25, 0.1f});
  c.add_stereo(in_pack("end"), yuletide_end, {0.8, 0.25, 0.3f, Root::Levels});
}

}  // namespace soundgen
