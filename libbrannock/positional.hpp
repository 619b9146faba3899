// Positional audio: stereo gains by distance, and sounds that follow their objects.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "libbrannock/sound.hpp"

namespace brannock {

inline constexpr double hearingRange = 12.0;

// Left and right gains; (0, 0) means out of hearing.
struct Gains {
  double left = 0.0;
  double right = 0.0;
};

// How loud a sound `distance` away is before the master volume: 1 where the listener stands, 0 at
// `maxDistance` and beyond. The side nearer the sound hears this; the far side less.
double distance_loudness(double distance, double maxDistance = hearingRange);

// The way the listener faces: 1 right, -1 left. In mono sound a thing behind is heard muffled.
void set_listener_facing(int direction);
// In mono sound only: the thing is against the listener's facing.
bool heard_behind(const Pos& playerPos, const Pos& objPos);

// Distance form without `centerDistance`, directional form with it. The player's sound settings
// are in the gains: left and right exchanged when swapped, the louder side on both in mono.
Gains get_stereo_panning(const Pos& playerPos, const Pos& objPos,
                         std::optional<double> centerDistance = std::nullopt,
                         double maxDistance = hearingRange);

// The louder side's gain and each side's share of it: (L, 1, R / L) or (R, L / R, 1); all 0
// out of hearing. `volume` above 0 means a sound at `objPos` would be heard.
struct VolumeAndPan {
  double volume = 0.0;
  double left = 0.0;
  double right = 0.0;
};
VolumeAndPan calculate_volume_and_pan(Pos playerPos, Pos objPos, double maxDistance = hearingRange);

// A sound that follows its object: started by obj_play, re-panned every frame by obj_update
// (which hands back the channel, or a null one once the sound has stopped), ended by obj_stop.
// Null when out of hearing or no channel is free.
Channel obj_play(const SoundBank& sounds, const std::string& soundName, Pos playerPos, Pos objPos, bool loop = true);
// The same with the clip already looked up, for sounds started again and again from a frame.
Channel obj_play(const ClipPtr& clip, Pos playerPos, Pos objPos, bool loop = true,
                 SoundPriority priority = SoundPriority::ordinary);
// Runs every frame for every sounding object: no allocation and no bank lookup. A handle whose
// play has ended counts as stopped: it gives a null channel and leaves alone the channel, which
// may play another clip now, so the caller starts its sound again. A loop waiting for a channel
// an important sound took is still its object's, and follows it while it waits.
Channel obj_update(Channel channel, Pos playerPos, Pos objPos);
void obj_stop(Channel channel);

// A one-shot heard fully on both sides within `centerDistance`, else softer on the far side.
Channel play_directional_sound(const SoundBank& sounds, const std::string& soundName, Pos playerPos, Pos objPos,
                               double centerDistance = 3, double volume = 1.0,
                               SoundPriority priority = SoundPriority::ordinary);
// A random clip whose key starts with `soundName`, panned by position.
Channel play_random_positional(const SoundBank& sounds, const std::string& soundName, double playerX, double objectX);
// A falling thing that swells as it comes down from `maxY` to the ground. Given a channel, only
// re-pans it; without one, starts a random clip whose key starts with `soundName`. `startY` is
// kept for callers that pass it and has no effect.
Channel play_random_falling(const SoundBank& sounds, const std::string& soundName, double playerX, double objectX,
                            double startY, double currentY = 0, double maxY = 20, Channel existingChannel = {});
// The same, picking among clips found once with find_matching_clips.
Channel play_random_falling(const std::vector<ClipPtr>& clips, double playerX, double objectX, double startY,
                            double currentY = 0, double maxY = 20, Channel existingChannel = {});

}  // namespace brannock
