// A stage that shows and plays nothing and writes down every call the world makes of it, with
// the clip and the places it was given: what a test reads to see where the world put a sound,
// what it said and which boxes it would have shown. Channels it hands out are its own numbers;
// each counts as playing until it is stopped.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "libbrannock/stage.hpp"

struct StageCall {
  enum class Kind { Box, Dialog, CutScene, Ambience, StopAmbience, StopAll, Speak, Note, Play, Place, Follow, Stop, Facing };
  Kind kind;
  std::string text;            // the key, the words, the box's text, the ambience's first path
  brannock::ClipPtr clip;      // the clip played, placed or followed, when the bank has it
  std::optional<double> playerX;
  std::optional<double> x;     // where the sound was put
  std::optional<double> centerDistance;  // a directional sound's zone heard alike on both sides
  bool loop = false;
  brannock::Channel channel;
};

class RecordingStage : public brannock::Stage {
 public:
  using Channel = brannock::Channel;
  using ClipPtr = brannock::ClipPtr;
  using Pos = brannock::Pos;
  using SoundBank = brannock::SoundBank;
  using Kind = StageCall::Kind;

  std::vector<StageCall> calls;

  // The newest call that put `clip` somewhere (started or followed it), or null.
  const StageCall* last_placed(const ClipPtr& clip) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
      if (it->clip == clip && it->x && (it->kind == Kind::Place || it->kind == Kind::Follow || it->kind == Kind::Play)) {
        return &*it;
      }
    }
    return nullptr;
  }
  std::vector<std::string> texts_of(Kind kind) const {
    std::vector<std::string> found;
    for (const StageCall& call : calls) {
      if (call.kind == kind) found.push_back(call.text);
    }
    return found;
  }

  void messagebox(const std::string& text, const SoundBank*) override { calls.push_back({Kind::Box, text}); }
  void show_dialog(const nlohmann::json& dialog, const SoundBank*) override {
    calls.push_back({Kind::Dialog, dialog.dump()});
  }
  void cut_scene(const SoundBank& sounds, const std::string& key) override {
    calls.push_back({Kind::CutScene, key, sounds.get(key)});
  }
  void start_ambience(const std::vector<std::string>& paths) override {
    calls.push_back({Kind::Ambience, paths.empty() ? "" : paths.front()});
  }
  void stop_ambience() override { calls.push_back({Kind::StopAmbience}); }
  void stop_all_sounds() override {
    playing_.clear();
    calls.push_back({Kind::StopAll});
  }
  void speak(const std::string& text) override { calls.push_back({Kind::Speak, text}); }
  void note(const std::string& line) override { calls.push_back({Kind::Note, line}); }

  Channel play_sound(const SoundBank& sounds, const std::string& key, const brannock::PlayOptions& o) override {
    return played(Kind::Play, key, sounds.get(key), o);
  }
  Channel play_sound(const ClipPtr& clip, const brannock::PlayOptions& o) override {
    brannock::PlayOptions alike = o;  // heard alike on both sides, whatever the options say
    alike.playerPos.reset();
    alike.objPos.reset();
    return played(Kind::Play, "", clip, alike);
  }
  Channel play_clip(const ClipPtr& clip, const brannock::PlayOptions& o) override {
    return played(Kind::Play, "", clip, o);
  }
  Channel obj_play(const SoundBank& sounds, const std::string& key, Pos player, Pos at, bool loop) override {
    return placed(key, sounds.get(key), player, at, loop, std::nullopt);
  }
  Channel obj_play(const ClipPtr& clip, Pos player, Pos at, bool loop, brannock::SoundPriority) override {
    return placed("", clip, player, at, loop, std::nullopt);
  }
  Channel obj_update(Channel channel, Pos player, Pos at) override {
    auto it = playing_.find(channel.serial);
    if (!channel || it == playing_.end()) return {};
    calls.push_back({Kind::Follow, "", it->second, player.x, at.x, std::nullopt, false, channel});
    return channel;
  }
  void obj_stop(Channel channel) override {
    if (!channel) return;
    playing_.erase(channel.serial);
    calls.push_back({Kind::Stop, "", nullptr, std::nullopt, std::nullopt, std::nullopt, false, channel});
  }
  bool is_busy(Channel channel) const override { return channel && playing_.contains(channel.serial); }
  Channel play_directional_sound(const SoundBank& sounds, const std::string& key, Pos player, Pos at,
                                 double centerDistance, double, brannock::SoundPriority) override {
    return placed(key, sounds.get(key), player, at, false, centerDistance);
  }
  Channel play_random_falling(const std::vector<ClipPtr>& clips, double playerX, double objectX, double, double,
                              double, Channel existing) override {
    if (existing) return obj_update(existing, playerX, objectX);
    return clips.empty() ? Channel{} : placed("", clips.front(), playerX, objectX, false, std::nullopt);
  }
  void set_listener_facing(int direction) override {
    calls.push_back({Kind::Facing, direction < 0 ? "left" : "right"});
  }

 private:
  Channel next_channel(const ClipPtr& clip) {
    if (!clip) return {};
    const Channel channel{0, ++serial_};
    playing_[channel.serial] = clip;
    return channel;
  }
  Channel played(Kind kind, const std::string& key, const ClipPtr& clip, const brannock::PlayOptions& o) {
    const Channel channel = next_channel(clip);
    std::optional<double> playerX, x;
    if (o.playerPos) playerX = o.playerPos->x;
    if (o.objPos) x = o.objPos->x;
    calls.push_back({kind, key, clip, playerX, x, o.centerDistance, o.loop, channel});
    return channel;
  }
  Channel placed(const std::string& key, const ClipPtr& clip, Pos player, Pos at, bool loop,
                 std::optional<double> centerDistance) {
    const Channel channel = next_channel(clip);
    calls.push_back({Kind::Place, key, clip, player.x, at.x, centerDistance, loop, channel});
    return channel;
  }

  uint32_t serial_ = 0;
  std::map<uint32_t, ClipPtr> playing_;  // by serial: what each handed-out channel plays
};
