// Monsters. Each type has one voice, and every clip of the type is made from that voice, so a
// player knows the monster by timbre alone: the zombie moans low, the spider skitters high and
// dry, the witch cackles in the middle, the elf jingles and giggles, the bone king rumbles at
// the bottom, Krampus drags his chains. Open to attack, every type adds the same exposed
// heartbeat to its own voice; calling up another type ends with a taste of the one called.
#include "catalogue.hpp"
#include "motifs.hpp"

#include <cmath>

namespace soundgen {
namespace {

Signal zombie_voice(double len, Rng& rng) {
  Signal s(frames_of(len), 0.0f);
  for (double t = 0; t < len; t += 1.1) {
    double p = rng.range(80, 105);
    Signal moan = voice(1.3, glide(p, p * 0.8, 1.3), {450, 800, 2400}, 0.35, rng);
    adsr(moan, 0.25, 0.3, 0.7, 0.5);
    mix(s, moan, t, rng.range(0.6, 1.0));
    Signal shuffle = lowpass(dirt(0.3, rng), 1200);  // feet dragged through earth
    mix(s, shuffle, t + 0.5, 0.3);
  }
  s.resize(frames_of(len));
  distort(s, 1.5);
  return lowpass(s, 1800);
}

Signal spider_voice(double len, Rng& rng) {
  Signal s = rattle(len, 140, 5200, 2.5, rng);  // eight legs on stone, never still
  for (double t = 0.2; t < len - 0.2; t += rng.range(0.5, 0.9)) {
    mix(s, rattle(0.15, 200, 7500, 6, rng), t, 0.7);  // a chitter of mandibles
  }
  Signal hiss = highpass(noise(Noise::White, len, rng), 6000);
  tremolo(hiss, 1.3, 0.8);
  mix(s, hiss, 0, 0.15);
  return s;
}

Signal witch_voice(double len, Rng& rng) {
  Signal s(frames_of(len), 0.0f);
  for (double t = 0; t < len; t += 1.25) {
    double p = rng.range(560, 720);
    Signal cackle = voice(0.9, glide(p * 1.15, p * 0.85, 0.9), {820, 1250, 2700}, 0.2, rng);
    shape(cackle, [](double u) { return std::pow(std::max(0.0, std::sin(2 * kPi * 8.0 * u)), 2.0); });  // ha-ha-ha
    adsr(cackle, 0.02, 0.2, 0.8, 0.3);
    mix(s, cackle, t, 1.0);
  }
  Signal hum = voice(len, vibrato(330, 5, 0.02), {600, 1000, 2600}, 0.2, rng);  // muttering a spell
  mix(s, hum, 0, 0.25);
  s.resize(frames_of(len));
  mix(s, sparkle(len, static_cast<int>(len * 2), 1800, 2600, rng), 0, 0.08);
  return s;
}

Signal elf_voice(double len, Rng& rng) {
  Signal s(frames_of(len), 0.0f);
  for (double t = 0; t < len; t += 0.5) {
    for (int i = 0; i < 3; ++i) {  // a sleigh bell shaken in threes
      mix(s, bell(0.25, rng.range(2700, 3300), 1.41, 2.0, 0.04), t + 0.06 * i, 0.6);
    }
  }
  for (double t = 0.3; t < len - 0.5; t += 1.0) {
    Signal giggle = voice(0.45, glide(1050, 1250, 0.45), {350, 2500, 3300}, 0.15, rng);
    tremolo(giggle, 12, 0.9);
    mix(s, giggle, t, 0.5);
  }
  s.resize(frames_of(len));
  return s;
}

Signal bone_king_voice(double len, Rng& rng) {
  Signal s = drone(len, {41.2, 61.7}, 260);
  Signal growl = voice(len, vibrato(55, 0.4, 0.06), {380, 700, 2200}, 0.3, rng);
  distort(growl, 2.5);
  mix(s, lowpass(growl, 700), 0, 0.7);
  mix(s, rattle(len, 7, 900, 4, rng), 0, 0.25);  // the bones of his crown
  shape(s, [](double t) { return 0.75 + 0.25 * std::sin(2 * kPi * 0.5 * t); });  // slow breathing
  return s;
}

Signal krampus_voice(double len, Rng& rng) {
  Signal s(frames_of(len), 0.0f);
  for (double t = 0; t < len; t += 0.7) {
    Signal chain(frames_of(0.35), 0.0f);  // a chain dragged, link by link
    for (int i = 0; i < 7; ++i) mix(chain, bell(0.12, rng.range(1300, 2200), 2.0, 2.0, 0.025), 0.04 * i, 0.6);
    mix(s, chain, t, 1.0);
  }
  Signal growl = voice(len, vibrato(72, 0.7, 0.08), {500, 900, 2300}, 0.4, rng);
  distort(growl, 3.0);
  mix(s, lowpass(growl, 1500), 0, 0.6);
  for (double t = 0.2; t < len; t += 1.4) mix(s, bell(0.6, 560, 1.8, 2.0, 0.15), t, 0.3);  // the cowbell on his belt
  s.resize(frames_of(len));
  return s;
}

struct MonsterType {
  const char* name;
  Signal (*voice)(double, Rng&);
  double strike;  // the pitch of its bite or claw
};

const MonsterType kTypes[] = {
    {"zombie", zombie_voice, 300},      {"spider", spider_voice, 3000},
    {"witch", witch_voice, 1400},       {"elf", elf_voice, 2200},
    {"bone_king", bone_king_voice, 160}, {"krampus", krampus_voice, 700},
};

// The types a monster may call up: every type a default pack spawns, and the default one.
const char* const kSpawnTypes[] = {"zombie", "spider", "witch", "elf"};

const MonsterType& type_named(const std::string& name) {
  for (const MonsterType& t : kTypes) {
    if (name == t.name) return t;
  }
  return kTypes[0];
}

Signal idle_loop(const MonsterType& type, Rng& rng) { return loopable(type.voice(2.8, rng), 0.4); }

Signal attack(const MonsterType& type, Rng& rng) {
  Signal s = type.voice(0.55, rng);
  adsr(s, 0.01, 0.1, 0.8, 0.2);
  gain(s, 1.4);
  distort(s, 1.8);
  mix(s, whoosh(0.25, type.strike * 0.5, type.strike * 2, 1.5, rng), 0, 0.5);  // the lunge
  mix(s, click(0.1, type.strike * 2, 3, 0.015, rng), 0.22, 0.9);                // the bite lands
  return s;
}

Signal dies(const MonsterType& type, Rng& rng) {
  Signal s = type.voice(1.4, rng);
  // The voice is smothered as it fails: a low-pass closes over it.
  Signal sink = filter(s, Filter::LowPass, glide(8000, 300, 1.4), 1.0);
  shape(sink, segments({{0, 1}, {0.9, 0.6}, {1.4, 0}}));
  mix(sink, thud(0.6, 50, rng), 0.9, 0.9);  // the body falls
  return reverb(sink, 0.6, 0.5, 0.35, 0.6);
}

Signal vulnerable_loop(const MonsterType& type, Rng& rng) {
  double len = 2.8;
  Signal s = type.voice(len + 0.4, rng);
  gain(s, 0.5);
  tremolo(s, 2.5, 0.6);  // the voice falters...
  mix(s, heartbeat(len + 0.4, 90, rng), 0, 1.2);  // ...and its heart can be heard: strike now
  Signal shine = osc(Wave::Sine, len + 0.4, constant(midi(81)));
  tremolo(shine, 1.5, 0.9);
  mix(s, shine, 0, 0.12);
  return loopable(s, 0.4);
}

Signal summon(const MonsterType& spawner, const MonsterType& spawned, Rng& rng) {
  Signal s = spawner.voice(0.8, rng);
  adsr(s, 0.05, 0.2, 0.8, 0.3);
  // The call itself rises bright above every voice, so it is heard over the caller and over
  // what it calls; the one called answers only faintly.
  Signal rise = filter(noise(Noise::White, 0.8, rng), Filter::BandPass, glide(600, 5000, 0.8), 4);
  adsr(rise, 0.3, 0.1, 0.8, 0.2);
  mix(s, rise, 0.1, 1.6);
  mix(s, thud(0.4, 55, rng), 0.85, 0.5);  // the ground opens
  Signal called = spawned.voice(0.9, rng);
  adsr(called, 0.05, 0.2, 0.8, 0.3);
  mix(s, called, 0.95, 0.35);
  return reverb(s, 0.5, 0.5, 0.25, 0.3);
}

}  // namespace

void add_monster_clips(Catalogue& c) {
  for (const MonsterType& type : kTypes) {
    std::string name = type.name;
    c.add(name, [name](Rng& rng) { return idle_loop(type_named(name), rng); });
    c.add(name + "_attack", [name](Rng& rng) { return attack(type_named(name), rng); });
    c.add(name + "_dies", [name](Rng& rng) { return dies(type_named(name), rng); });
    c.add(name + "_is_vulnerable", [name](Rng& rng) { return vulnerable_loop(type_named(name), rng); });
    for (const char* spawnedName : kSpawnTypes) {
      std::string spawned = spawnedName;
      c.add(name + "_spawn_" + spawned,
            [name, spawned](Rng& rng) { return summon(type_named(name), type_named(spawned), rng); });
    }
  }
}

}  // namespace soundgen
