// Finding one's way by ear: what is around the player (browsed nearest first, by category),
// where the player stands in the level, and a soft tone from the nearest monster's side. None of
// these changes anything of the world.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "libbrannock/clip.hpp"

namespace mirk {

class Enemy;
class Level;
class Object;
class Play;

// config.ini's [gameplay] keys of the two settings these keys keep.
inline constexpr const char* scanCategoryKey = "scan_category";
inline constexpr const char* trackingToneKey = "tracking_tone";
// The tone's clip, learnable in the sound browser like every other.
inline constexpr const char* trackingToneSound = "tracking_tone";

// How far the player can hear, and so how far the list and the tone reach.
inline constexpr double wayfindingRange = 12.0;
// A press this soon after the last one moves along the list taken then; later, it is taken afresh.
inline constexpr uint32_t scanListLifeMs = 3000;

// The tone for a monster `distance` away: how much higher than the clip it is played, and how
// long until it sounds again. Nearer is higher and quicker.
struct ToneStep {
  size_t pitchStep = 0;  // 0 at the edge of hearing, up to toneSteps - 1 at the player's feet
  uint32_t repeatMs = 0;
};
inline constexpr size_t toneSteps = 6;
ToneStep tracking_tone_step(double distance);

// What the keys keep between presses and frames, one per game.
struct Wayfinding {
  // The keys as they were last frame, so each acts once per press.
  struct KeysHeld {
    bool r = false, g = false, p = false, t = false;
  };
  KeysHeld keysHeld;
  struct Entry {
    std::string name;
    double x = 0;
    // A monster: its place in the level's monsters, so its place and way are read when spoken.
    int monster = -1;
    bool lockedEnd = false;
  };
  std::vector<Entry> list;
  const Level* listLevel = nullptr;  // the level the list was taken in
  size_t cursor = 0;
  uint32_t lastScanTime = 0;
  bool listTaken = false;

  // The tone, at each pitch, made from the bank's clip when first needed.
  std::vector<brannock::ClipPtr> toneClips;
  const brannock::Clip* toneMadeFrom = nullptr;
  uint32_t lastToneTime = 0;
  bool toneSounded = false;
  // The tone's frame looks through these for the nearest monster; their room is kept.
  std::vector<const Object*> nearObjects;
  std::vector<const Enemy*> nearMonsters;
};

// R: the next thing of the list (the nearest, when the list is taken afresh).
void scan_next(Play& play);
// Shift+R: the one before.
void scan_previous(Play& play);
// G: the next category R lists, said and remembered.
void next_scan_category(Play& play);
// P: where the player stands, which way they face and how far the end is.
void say_position(Play& play);
// T: the tracking tone on or off, said and remembered.
void toggle_tracking_tone(Play& play);
// Once a frame: the tone, when it is on, a monster is within hearing and its time has come.
void update_tracking_tone(Play& play, uint32_t now);

// Puts the two settings' rows into the player's settings table.
void add_wayfinding_settings();

}  // namespace mirk
