// The stage a game plays on: each call is the framework's own, and the boxes and scenes block
// exactly as they always have. It is also what the game's world stands on until it is handed
// another stage, so that whatever builds a level without choosing one hears the game.
#pragma once

#include "libbrannock/stage.hpp"

namespace brannock {

class FrameworkStage final : public Stage {
 public:
  void messagebox(const std::string& text, const brannock::SoundBank* sounds) override;
  void show_dialog(const nlohmann::json& dialog, const brannock::SoundBank* sounds) override;
  void cut_scene(const brannock::SoundBank& sounds, const std::string& soundName) override;
  void start_ambience(const std::vector<std::string>& paths) override;
  void stop_ambience() override;
  void stop_all_sounds() override;
  void speak(const std::string& text) override;
  void note(const std::string& line) override;
  brannock::Channel play_sound(const brannock::SoundBank& sounds, const std::string& key,
                               const brannock::PlayOptions& options) override;
  brannock::Channel play_sound(const brannock::ClipPtr& clip, const brannock::PlayOptions& options) override;
  brannock::Channel play_clip(const brannock::ClipPtr& clip, const brannock::PlayOptions& options) override;
  brannock::Channel obj_play(const brannock::SoundBank& sounds, const std::string& soundName, brannock::Pos playerPos,
                             brannock::Pos objPos, bool loop) override;
  brannock::Channel obj_play(const brannock::ClipPtr& clip, brannock::Pos playerPos, brannock::Pos objPos, bool loop,
                             brannock::SoundPriority priority) override;
  brannock::Channel obj_update(brannock::Channel channel, brannock::Pos playerPos, brannock::Pos objPos) override;
  void obj_stop(brannock::Channel channel) override;
  bool is_busy(brannock::Channel channel) const override;
  brannock::Channel play_directional_sound(const brannock::SoundBank& sounds, const std::string& soundName,
                                           brannock::Pos playerPos, brannock::Pos objPos, double centerDistance,
                                           double volume, brannock::SoundPriority priority) override;
  brannock::Channel play_random_falling(const std::vector<brannock::ClipPtr>& clips, double playerX, double objectX,
                                        double startY, double currentY, double maxY,
                                        brannock::Channel existingChannel) override;
  void set_listener_facing(int direction) override;
};

// The one framework stage of the process.
Stage& framework_stage();

}  // namespace brannock
