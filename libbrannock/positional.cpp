/*
 * Turns the positions of the player and a sounding object into left and right gains, and keeps
 * playing sounds in step with them. Raw gains come from panning() and pass through as_heard(),
 * which applies the swap and mono settings. New sounds that follow an object are started with
 * their positions, while obj_update() and falling_gains() recompute the gains for a channel
 * already playing and multiply in the effects volume themselves. In those two, a pair of zeros
 * stops the sound.
 */
#include "libbrannock/positional.hpp"

#include <algorithm>
#include <cmath>

#include "libbrannock/player_settings.hpp"
#include "libbrannock/random.hpp"
#include "libbrannock/run_state.hpp"
#include "libbrannock/volume.hpp"

namespace brannock {

double distance_loudness(double distance, double maxDistance) {
  if (!(distance <= maxDistance) || maxDistance <= 0.0) return 0.0;  // also catches NaN positions
  // With a range of 12, a sound 3 away gives 0.75 to the power 1.5, about 0.65, and one 6 away
  // about 0.35.
  return std::pow((maxDistance - distance) / maxDistance, 1.5);
}

void set_listener_facing(int direction) { run_state().listenerFacing = direction < 0 ? -1 : 1; }

bool heard_behind(const Pos& playerPos, const Pos& objPos) {
  // A negative product means the thing lies against the facing: player at 5, thing at 2, facing 1
  // gives -3. At the same x it is 0, so not behind.
  return player_settings().sound.mono && (objPos.x - playerPos.x) * run_state().listenerFacing < 0.0;
}

namespace {

// The gains as the player's ears want them.
Gains as_heard(Gains g) {
  const SoundSettings& heard = player_settings().sound;
  if (heard.swap) std::swap(g.left, g.right);
  // Taking the louder side rather than the mean keeps the nearer ear's level: 0.18 and 0.35 become
  // 0.35 on both.
  if (heard.mono) g.left = g.right = std::max(g.left, g.right);
  return g;
}

Gains panning(const Pos& playerPos, const Pos& objPos, std::optional<double> centerDistance, double maxDistance);

}  // namespace

Gains get_stereo_panning(const Pos& playerPos, const Pos& objPos, std::optional<double> centerDistance,
                         double maxDistance) {
  return as_heard(panning(playerPos, objPos, centerDistance, maxDistance));
}

namespace {

Gains panning(const Pos& playerPos, const Pos& objPos, std::optional<double> centerDistance, double maxDistance) {
  const double px = playerPos.x;
  const double ox = objPos.x;
  // This form leaves out loudness, maxDistance and the master volume, so it never returns a pair
  // of zeros, however far away the object is.
  if (centerDistance) {
    if (std::fabs(px - ox) <= *centerDistance) return {1.0, 1.0};
    return px > ox ? Gains{1.0, 0.505} : Gains{0.505, 1.0};
  }
  double d;
  if (playerPos.y && objPos.y) {
    d = std::hypot(px - ox, *playerPos.y - *objPos.y);
  } else {
    d = std::fabs(px - ox);
  }
  const double loudness = distance_loudness(d, maxDistance);
  if (loudness == 0.0) return {};
  double v = loudness * VolumeService::get_instance().masterVolume;
  double left = 1.0, right = 1.0;
  // Just the far side is weakened. With the player at 0, the object at 6, a range of 12 and a
  // master volume of 1, loudness is about 0.354 and left is 0.5, giving about 0.177 and 0.354.
  if (px < ox) {
    left = std::max(0.0, 1.0 - (ox - px) / maxDistance);
  } else if (px > ox) {
    right = std::max(0.0, 1.0 - (px - ox) / maxDistance);
  }
  return {v * left, v * right};
}

}  // namespace

VolumeAndPan calculate_volume_and_pan(Pos playerPos, Pos objPos, double maxDistance) {
  Gains g = get_stereo_panning(playerPos, objPos, std::nullopt, maxDistance);
  // Keeps a silent pair from dividing 0 by 0 below; 0.177 and 0.354 give volume 0.354 with shares
  // 0.5 and 1.
  if (g.left == 0.0 && g.right == 0.0) return {};
  if (g.left >= g.right) return {g.left, 1.0, g.right / g.left};
  return {g.right, g.left / g.right, 1.0};
}

Channel obj_play(const SoundBank& sounds, const std::string& soundName, Pos playerPos, Pos objPos, bool loop) {
  return play_sound(sounds, soundName, {.loop = loop, .playerPos = playerPos, .objPos = objPos});
}

Channel obj_play(const ClipPtr& clip, Pos playerPos, Pos objPos, bool loop, SoundPriority priority) {
  return play_clip(clip, {.loop = loop, .playerPos = playerPos, .objPos = objPos, .priority = priority});
}

Channel obj_update(Channel channel, Pos playerPos, Pos objPos) {
  Mixer& mixer = Mixer::get_instance();
  // The channel may have gone to another clip since; that clip is not ours to pan or stop.
  if (!channel || !mixer.is_current(channel)) return {};
  Gains g = get_stereo_panning(playerPos, objPos);
  if (g.left == 0.0 && g.right == 0.0) {
    mixer.stop(channel);
    return {};
  }
  // The master volume is already inside the gains.
  double sfx = VolumeService::get_instance().sfxVolume;
  mixer.set_volume_pair(channel, g.left * sfx, g.right * sfx);
  // Set again at each update, since the player may have turned or passed the object since the last
  // one.
  mixer.set_muffled(channel, heard_behind(playerPos, objPos));
  return channel;
}

void obj_stop(Channel channel) {
  if (channel) Mixer::get_instance().stop(channel);
}

Channel play_directional_sound(const SoundBank& sounds, const std::string& soundName, Pos playerPos, Pos objPos,
                               double centerDistance, double volume, SoundPriority priority) {
  return play_sound(sounds, soundName,
                    {.volume = volume,
                     .playerPos = playerPos,
                     .objPos = objPos,
                     .centerDistance = centerDistance,
                     .priority = priority});
}

Channel play_random_positional(const SoundBank& sounds, const std::string& soundName, double playerX, double objectX) {
  return play_sound(sounds, soundName, {.playerPos = Pos(playerX), .objPos = Pos(objectX), .pattern = true});
}

namespace {

// The gains of a falling sound, or nothing when it is out of hearing (a sound already playing is
// stopped then). A sound already playing is re-panned and handed back in `existingChannel`.
std::optional<Gains> falling_gains(double playerX, double objectX, double currentY, double maxY,
                                   Channel& existingChannel) {
  Mixer& mixer = Mixer::get_instance();
  Gains g = get_stereo_panning(Pos(playerX), Pos(objectX));
  if (g.left == 0.0 && g.right == 0.0) {
    if (existingChannel) mixer.stop(existingChannel);
    existingChannel = {};
    return std::nullopt;
  }
  // 0 at the top of the fall, 1 on the ground; heights outside the fall are held to its ends.
  double height = 1.0;
  if (maxY > 0.0) {
    // With maxY 20, a height of 5 gives 0.75 and one of 25 gives -0.25, held to 0. A maxY of 0 or
    // less leaves the full level.
    double m = 1.0 - currentY / maxY;
    height = m >= 0.0 ? std::min(m, 1.0) : 0.0;
  }
  double sfx = VolumeService::get_instance().sfxVolume;
  // A sound at the top of its fall has level 0 here but isn't stopped, because the test above
  // looks at the gains before height is applied.
  Gains levels{g.left * height * sfx, g.right * height * sfx};
  if (existingChannel) {
    mixer.set_volume_pair(existingChannel, levels.left, levels.right);
    mixer.set_muffled(existingChannel, heard_behind(Pos(playerX), Pos(objectX)));
  }
  return levels;
}

Channel start_falling(const ClipPtr& clip, Gains levels) {
  if (!clip) return {};
  Mixer& mixer = Mixer::get_instance();
  Channel ch = mixer.play(clip, false);
  if (ch) mixer.set_volume_pair(ch, levels.left, levels.right);
  return ch;
}

}  // namespace

Channel play_random_falling(const SoundBank& sounds, const std::string& soundName, double playerX, double objectX,
                            double /*startY*/, double currentY, double maxY, Channel existingChannel) {
  std::optional<Gains> levels = falling_gains(playerX, objectX, currentY, maxY, existingChannel);
  // One return covers two cases: out of hearing, where falling_gains() has cleared the channel,
  // and already playing, where it has been re-panned. The clip lookup below is for new sounds.
  if (!levels || existingChannel) return existingChannel;
  auto key = find_matching_sound(soundName, sounds);
  if (!key) return {};
  const ClipPtr* clip = sounds.find(*key);
  return clip ? start_falling(*clip, *levels) : Channel{};
}

Channel play_random_falling(const std::vector<ClipPtr>& clips, double playerX, double objectX, double /*startY*/,
                            double currentY, double maxY, Channel existingChannel) {
  std::optional<Gains> levels = falling_gains(playerX, objectX, currentY, maxY, existingChannel);
  // choice() throws on an empty sequence, so empty clips leave here, with a channel that is null
  // by then.
  if (!levels || existingChannel || clips.empty()) return existingChannel;
  return start_falling(choice(clips), *levels);
}

}  // namespace brannock
