// The framework's own stage: where the world's calls on a stage reach the screens and the sound.
#include "libbrannock/framework_stage.hpp"

#include <iostream>

#include "libbrannock/messagebox.hpp"
#include "libbrannock/positional.hpp"
#include "libbrannock/speech.hpp"

namespace brannock {

using brannock::Channel;
using brannock::ClipPtr;
using brannock::Pos;
using brannock::SoundBank;

// The brannock:: prefix is needed here and in the other forwarding calls of the same name: without
// it the name would find the member first, and the method would call itself.
void FrameworkStage::messagebox(const std::string& text, const SoundBank* sounds) { brannock::messagebox(text, sounds); }

// The JSON is passed on whole: nothing in the dialog is read or checked at this level.
void FrameworkStage::show_dialog(const nlohmann::json& dialog, const SoundBank* sounds) {
  brannock::messagebox(dialog, sounds);
}

void FrameworkStage::cut_scene(const SoundBank& sounds, const std::string& soundName) {
  brannock::cut_scene(sounds, soundName);
}

void FrameworkStage::start_ambience(const std::vector<std::string>& paths) {
  brannock::Mixer& mixer = brannock::Mixer::get_instance();
  // The stream keeps the volume it has: a level's ambience does not reset it.
  mixer.play_music(paths, mixer.music_volume());
}

void FrameworkStage::stop_ambience() { brannock::Mixer::get_instance().stop_music(); }

void FrameworkStage::stop_all_sounds() { brannock::Mixer::get_instance().stop_all(); }

void FrameworkStage::speak(const std::string& text) { brannock::speak(text); }

// Goes to standard output and is not spoken; std::endl flushes, so the line is out even if the
// process ends abruptly right after.
void FrameworkStage::note(const std::string& line) { std::cout << line << std::endl; }

// The stage remembers no channel. The caller keeps the one returned here to ask is_busy about it
// later.
Channel FrameworkStage::play_sound(const SoundBank& sounds, const std::string& key, const brannock::PlayOptions& options) {
  return brannock::play_sound(sounds, key, options);
}

Channel FrameworkStage::play_sound(const ClipPtr& clip, const brannock::PlayOptions& options) {
  return brannock::play_sound(clip, options);
}

Channel FrameworkStage::play_clip(const ClipPtr& clip, const brannock::PlayOptions& options) {
  return brannock::play_clip(clip, options);
}

// Player first, then object, as in the other positional calls: both are a Pos, so swapping them
// would still compile. This overload takes no priority; a caller that must choose one uses the
// overload taking a clip.
Channel FrameworkStage::obj_play(const SoundBank& sounds, const std::string& soundName, Pos playerPos, Pos objPos,
                                 bool loop) {
  return brannock::obj_play(sounds, soundName, playerPos, objPos, loop);
}

Channel FrameworkStage::obj_play(const ClipPtr& clip, Pos playerPos, Pos objPos, bool loop,
                                 brannock::SoundPriority priority) {
  return brannock::obj_play(clip, playerPos, objPos, loop, priority);
}

// Gives back what the framework function returns, which is not assumed here to be the channel
// passed in.
Channel FrameworkStage::obj_update(Channel channel, Pos playerPos, Pos objPos) {
  return brannock::obj_update(channel, playerPos, objPos);
}

void FrameworkStage::obj_stop(Channel channel) { brannock::obj_stop(channel); }

// Asked of the mixer afresh at each call, so the answer holds only for that moment.
bool FrameworkStage::is_busy(Channel channel) const { return brannock::Mixer::get_instance().is_busy(channel); }

Channel FrameworkStage::play_directional_sound(const SoundBank& sounds, const std::string& soundName, Pos playerPos,
                                               Pos objPos, double centerDistance, double volume,
                                               brannock::SoundPriority priority) {
  return brannock::play_directional_sound(sounds, soundName, playerPos, objPos, centerDistance, volume, priority);
}

// Five doubles in a row, which the compiler cannot tell apart: the two horizontal positions come
// first, then the start, current and greatest heights.
Channel FrameworkStage::play_random_falling(const std::vector<ClipPtr>& clips, double playerX, double objectX,
                                            double startY, double currentY, double maxY, Channel existingChannel) {
  return brannock::play_random_falling(clips, playerX, objectX, startY, currentY, maxY, existingChannel);
}

void FrameworkStage::set_listener_facing(int direction) { brannock::set_listener_facing(direction); }

// Built at the first call and the same object ever after. The class has no data members of its
// own, so callers sharing it share no state through it.
Stage& framework_stage() {
  static FrameworkStage stage;
  return stage;
}

}  // namespace brannock
