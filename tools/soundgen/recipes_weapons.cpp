// Weapons: each has a swing (played when the attack starts) and a hit (when it lands). Every
// weapon swings with its own shape of air so the player knows what is in hand by ear.
#include "catalogue.hpp"
#include "motifs.hpp"

namespace soundgen {
namespace {

// ---- the rusty shovel: a flat blade, heavy and metallic ----
Signal shovel_attack(Rng& rng) {
  Signal s = whoosh(0.26, 400, 1800, 2.0, rng);
  mix(s, bell(0.26, 520, 2.76, 1.0, 0.05), 0.0, 0.15);
  return s;
}

Signal shovel_hit(Rng& rng) {
  Signal s = bell(0.45, 380, 2.76, 4.0, 0.09);  // the dull clang of old iron
  mix(s, thud(0.3, 70, rng), 0, 0.8);
  return s;
}

// ---- the witch's broom: straw and magic ----
Signal broom_attack(Rng& rng) {
  Signal s = whoosh(0.32, 1200, 5000, 0.8, rng);
  mix(s, rattle(0.3, 80, 5000, 2, rng), 0, 0.2);
  mix(s, sparkle(0.3, 5, 3000, 6000, rng), 0.05, 0.2);
  return s;
}

Signal broom_hit(Rng& rng) {
  Signal s = knock(320, 0.03, rng);
  Signal straw = highpass(noise(Noise::White, 0.25, rng), 3000);
  decay_env(straw, 0.002, 0.05);
  mix(s, straw, 0, 0.5);
  mix(s, thud(0.25, 80, rng), 0, 0.5);
  return s;
}

// ---- the nunchucks: two quick whips ----
Signal nunchuck_attack(Rng& rng) {
  Signal s = whoosh(0.1, 900, 3500, 2.5, rng);
  mix(s, whoosh(0.1, 1100, 4200, 2.5, rng), 0.09);
  mix(s, rattle(0.2, 30, 2800, 6, rng), 0, 0.15);  // the chain between them
  return s;
}

Signal nunchuck_hit(Rng& rng) {
  Signal s = knock(900, 0.012, rng);
  mix(s, knock(1500, 0.008, rng), 0.01, 0.6);
  mix(s, thud(0.18, 90, rng), 0, 0.5);
  return s;
}

// ---- the bone club (granted in the story pack): slow and crushing ----
Signal club_attack(Rng& rng) {
  Signal s = whoosh(0.45, 200, 900, 1.5, rng);
  Signal grunt = voice(0.2, glide(150, 120, 0.2), {600, 1000, 2400}, 0.5, rng);
  adsr(grunt, 0.01, 0.05, 0.6, 0.08);
  mix(s, grunt, 0.15, 0.3);
  return s;
}

Signal club_hit(Rng& rng) {
  Signal s = thud(0.4, 50, rng);
  mix(s, knock(1100, 0.015, rng), 0, 0.9);  // bone on bone
  mix(s, rattle(0.15, 120, 1600, 5, rng), 0.01, 0.3);
  return s;
}

// ---- the raven scythe (crafted): a long hissing arc ----
Signal scythe_attack(Rng& rng) {
  Signal s = whoosh(0.5, 2000, 7000, 3.0, rng);
  mix(s, bell(0.5, 2600, 1.5, 0.5, 0.15), 0.15, 0.15);
  return s;
}

Signal scythe_hit(Rng& rng) {
  Signal s = filter(noise(Noise::White, 0.3, rng), Filter::HighPass, glide(6000, 2000, 0.3), 1.0);
  decay_env(s, 0.002, 0.06);
  mix(s, bell(0.6, 1800, 1.41, 2.0, 0.12), 0, 0.5);
  return s;
}

Signal craft_scythe(Rng& rng) {
  Signal s = creak(0.5, 40, 500, rng);  // the blade fitted to the haft
  mix(s, bell(1.2, midi(74), 1.41, 2.0, 0.3), 0.4, 0.8);
  Signal caw = voice(0.3, glide(900, 700, 0.3), {900, 1500, 2800}, 0.4, rng);  // a raven
  adsr(caw, 0.01, 0.05, 0.6, 0.1);
  mix(s, caw, 0.7, 0.4);
  mix(s, caw, 1.05, 0.3);
  return reverb(s, 0.6, 0.5, 0.3, 0.3);
}

// ---- the skull sling (projectile): a whirl, a release ----
Signal sling_attack(Rng& rng) {
  Signal s;
  for (int i = 0; i < 2; ++i) mix(s, whoosh(0.12, 300, 1400, 2.0, rng), 0.1 * i, 0.6);
  mix(s, whoosh(0.2, 800, 3000, 1.5, rng), 0.2);
  mix(s, knock(700, 0.01, rng), 0.22, 0.5);
  return s;
}

Signal sling_hit(Rng& rng) {
  Signal s = knock(600, 0.02, rng);
  mix(s, rattle(0.25, 80, 1300, 5, rng), 0.01, 0.5);
  mix(s, thud(0.25, 70, rng), 0, 0.4);
  return s;
}

}  // namespace

void add_weapon_clips(Catalogue& c) {
  c.add("player_shovel_attack", shovel_attack, kOwnClip);
  c.add("player_shovel_hit", shovel_hit, kOwnClip);
  c.add("player_broom_attack", broom_attack, kOwnClip);
  c.add("player_broom_hit", broom_hit, kOwnClip);
  c.add("player_nunchuck_attack", nunchuck_attack, kOwnClip);
  c.add("player_nunchuck_hit", nunchuck_hit, kOwnClip);
  c.add("player_club_attack", club_attack, kOwnClip);
  c.add("player_club_hit", club_hit, kOwnClip);
  c.add("player_scythe_attack", scythe_attack, kOwnClip);
  c.add("player_scythe_hit", scythe_hit, kOwnClip);
  c.add("craft_scythe", craft_scythe);
  c.add("player_sling_attack", sling_attack, kOwnClip);
  c.add("player_sling_hit", sling_hit, kOwnClip);
}

}  // namespace soundgen
