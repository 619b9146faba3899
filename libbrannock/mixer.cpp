#include "libbrannock/mixer.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <iostream>

#include "libbrannock/clip_decoder.hpp"
#include "libbrannock/clock.hpp"

namespace brannock {

// ---- channels ---------------------------------------------------------------------------

Mixer& Mixer::get_instance() {
  static Mixer instance;
  return instance;
}

bool Mixer::open(std::string& error) {
  if (open_) return true;
  if (!open_device(error)) return false;
  deviceLost_ = false;
  return true;
}

bool Mixer::open_device(std::string& error) {
  if (Mix_OpenAudio(mixRate, AUDIO_S16SYS, mixChannels, 1024) != 0) {
    error = Mix_GetError();
    return false;
  }
  Mix_AllocateChannels(channelCount);
  Mix_ReserveChannels(0);
  // The device may have been given another number of channels than asked for; never its format.
  int rate = 0, channels = 0;
  Uint16 format = 0;
  deviceChannels_ = Mix_QuerySpec(&rate, &format, &channels) ? channels : mixChannels;
  sent_.fill(SentLevels{});
  for (int i = 0; i < channelCount; ++i) {  // a fresh device has no effects on any channel
    panning_[i].store(false);
    gains_[i].store(0xFFFF);
  }
  reapedThisTick_ = false;
  open_ = true;
  return true;
}

void Mixer::close() {
  if (!open_ && !deviceLost_) return;
  stop_music();
  if (open_) Mix_HaltChannel(-1);
  for (int i = 0; i < channelCount; ++i) table_[i] = ChannelState{};
  if (open_) Mix_CloseAudio();
  open_ = false;
  deviceLost_ = false;
}

void Mixer::device_removed() {
  if (!open_) return;
  std::cout << "Audio device lost; trying to open it again." << std::endl;
  reap();
  for (int i = 0; i < channelCount; ++i) {
    if (table_[i].active && !table_[i].loop) end_channel(i);
  }
  Mix_HaltChannel(-1);
  Mix_HaltMusic();
  if (music_) Mix_FreeMusic(static_cast<Mix_Music*>(music_));
  music_ = nullptr;
  Mix_CloseAudio();
  open_ = false;
  deviceLost_ = true;
  lastReopen_.reset();  // another device (the speakers after a headset) may be there already
}

bool Mixer::upkeep() {
  if (!deviceLost_) return false;
  const uint32_t now = clock().ticks();
  if (lastReopen_ && now - *lastReopen_ < reopenIntervalMs) return true;
  lastReopen_ = now;
  std::string error;
  if (!open_device(error)) return true;
  deviceLost_ = false;
  restart_loops_and_music();
  std::cout << "Audio device is back." << std::endl;
  return false;
}

void Mixer::restart_loops_and_music() {
  for (int i = 0; i < channelCount; ++i) {
    const ChannelState& st = table_[i];
    if (!st.active) continue;
    apply_volume(i);
    if (Mix_PlayChannel(i, static_cast<Mix_Chunk*>(st.clip->native()), st.loop ? -1 : 0) < 0) {
      end_channel(i);
      continue;
    }
    if (st.paused) Mix_Pause(i);
  }
  restart_music();
}

void Mixer::restart_music() {
  if (!musicOn_) return;
  const uint32_t now = clock().ticks();
  if (!music_playing()) {  // its fade ended while the device was away
    stop_music();
    return;
  }
  Mix_Music* music = Mix_LoadMUS(musicPath_.c_str());
  if (!music || Mix_PlayMusic(music, -1) != 0) {
    if (music) Mix_FreeMusic(music);
    stop_music();
    return;
  }
  music_ = music;
  set_music_volume(musicVolume_);
  if (musicFadeEnd_ != 0) Mix_FadeOutMusic(static_cast<int>(musicFadeEnd_ - now));
  if (musicPaused_) Mix_PauseMusic();
}

bool Mixer::device_playing(int index) const { return open_ && Mix_Playing(index) != 0; }

int Mixer::device_volume(int index) const { return open_ ? Mix_Volume(index, -1) : -1; }

bool Mixer::device_playing_music() const { return open_ && Mix_PlayingMusic() != 0; }

std::pair<int, int> Mixer::device_gains(int index) const {
  if (!open_ || !panning_[index].load()) return {255, 255};
  const uint32_t gains = gains_[index].load();
  return {static_cast<int>(gains >> 8), static_cast<int>(gains & 0xFF)};
}

void apply_stereo_gains(int16_t* samples, size_t sampleCount, int channels, int left, int right) {
  if (channels < 2) return;
  const size_t step = static_cast<size_t>(channels);
  for (size_t i = 0; i + 1 < sampleCount; i += step) {
    samples[i] = static_cast<int16_t>(samples[i] * left / 255);
    samples[i + 1] = static_cast<int16_t>(samples[i + 1] * right / 255);
  }
}

// On the audio thread, with the device's lock held: touches only the gains table.
void Mixer::pan_effect(int channel, void* stream, int bytes, void* mixer) {
  const Mixer& self = *static_cast<const Mixer*>(mixer);
  const uint32_t gains = self.gains_[channel].load(std::memory_order_relaxed);
  if (gains == 0xFFFF) return;
  apply_stereo_gains(static_cast<int16_t*>(stream), static_cast<size_t>(bytes) / sizeof(int16_t),
                     self.deviceChannels_, static_cast<int>(gains >> 8), static_cast<int>(gains & 0xFF));
}

// SDL_mixer drops a channel's effects when its play ends (or is halted); the next play that is
// panned sets ours up again.
void Mixer::pan_effect_done(int channel, void* mixer) {
  static_cast<Mixer*>(mixer)->panning_[channel].store(false);
}

void Mixer::send_gains(int index, int left, int right) {
  gains_[index].store(static_cast<uint32_t>(left << 8 | right));
  if (left == 255 && right == 255) {
    // Both sides at full level: the effect would change nothing, and SDL_mixer copies a channel's
    // samples at every mix while it has one, so it comes off.
    if (panning_[index].exchange(false)) Mix_UnregisterEffect(index, &Mixer::pan_effect);
    return;
  }
  // Marked before it is set up: a play that ends at once clears the mark after it, never before.
  if (panning_[index].exchange(true)) return;
  if (!Mix_RegisterEffect(index, &Mixer::pan_effect, &Mixer::pan_effect_done, this)) panning_[index].store(false);
}

void Mixer::end_channel(int index) {
  ChannelState& st = table_[index];
  if (open_) {
    Mix_HaltChannel(index);
    send_gains(index, 255, 255);
    sent_[index].left = sent_[index].right = 255;
  }
  st.active = false;
  st.paused = false;
  st.clip.reset();
  st.left = st.right = 1.0;
}

void Mixer::reap() {
  const uint32_t now = clock().ticks();
  if (reapedThisTick_ && now == reapedAt_) return;
  reapedAt_ = now;
  reapedThisTick_ = true;
  for (int i = 0; i < channelCount; ++i) {
    ChannelState& st = table_[i];
    if (!st.active || st.loop || st.paused) continue;
    uint32_t length = st.clip ? st.clip->length_ms() : 0;
    if (now - st.startTick >= length) end_channel(i);
  }
}

std::optional<int> Mixer::available_channel() {
  reap();
  for (int i = 0; i < channelCount; ++i) {
    if (!table_[i].active) return i;
  }
  return std::nullopt;
}

void Mixer::apply_volume(int index) {
  if (!open_) return;
  const ChannelState& st = table_[index];
  SentLevels& sent = sent_[index];
  const int volume = static_cast<int>(std::lround(std::clamp(st.v, 0.0, 1.0) * MIX_MAX_VOLUME));
  const int left = static_cast<int>(std::lround(std::clamp(st.left, 0.0, 1.0) * 255));
  const int right = static_cast<int>(std::lround(std::clamp(st.right, 0.0, 1.0) * 255));
  if (volume != sent.volume) {
    Mix_Volume(index, volume);
    sent.volume = volume;
  }
  if (left != sent.left || right != sent.right) {
    send_gains(index, left, right);
    sent.left = left;
    sent.right = right;
  }
}

Channel Mixer::play(const ClipPtr& clip, bool loop, int channel) {
  if (!open_ || !clip) return {};
  int index = channel;
  if (index < 0) {
    auto free = available_channel();
    if (!free) return {};
    index = *free;
  } else {
    if (index >= channelCount) return {};
    reap();
    if (table_[index].active) end_channel(index);
  }
  ChannelState& st = table_[index];
  // A free channel starts at full volume, heard alike on both sides; a given channel keeps the
  // levels it was set to, so a caller can set them first and then play (a cut scene does).
  if (channel < 0) {
    st.v = 1.0;
    st.left = st.right = 1.0;
  }
  st.clip = clip;
  st.loop = loop;
  st.active = true;
  st.paused = false;
  st.serial = nextSerial_++;
  st.startTick = clock().ticks();
  reapedThisTick_ = false;  // a clip of no length is over already
  // A clip that ended inside SDL_mixer took its channel's effects with it; send the levels afresh.
  sent_[index] = SentLevels{};
  apply_volume(index);
  if (Mix_PlayChannel(index, static_cast<Mix_Chunk*>(clip->native()), loop ? -1 : 0) < 0) {
    st.active = false;
    st.clip.reset();
    int rate = 0, channels = 0;
    Uint16 format = 0;
    if (!Mix_QuerySpec(&rate, &format, &channels)) device_removed();  // the device was closed under us
    return {};
  }
  return Channel{index, st.serial};
}

bool Mixer::is_current(Channel ch) {
  if (ch.index < 0 || ch.index >= channelCount) return false;
  reap();
  const ChannelState& st = table_[ch.index];
  return st.active && st.serial == ch.serial;
}

bool Mixer::channel_busy(int index) {
  if (index < 0 || index >= channelCount) return false;
  reap();
  return table_[index].active;
}

bool Mixer::any_busy() {
  reap();
  return std::any_of(table_.begin(), table_.end(), [](const ChannelState& st) { return st.active; });
}

void Mixer::set_volume(Channel ch, double v) {
  if (is_current(ch)) set_channel_volume(ch.index, v);
}

void Mixer::set_volume_pair(Channel ch, double left, double right) {
  if (is_current(ch)) set_channel_volume_pair(ch.index, left, right);
}

void Mixer::set_channel_volume(int index, double v) {
  if (index < 0 || index >= channelCount) return;
  ChannelState& st = table_[index];
  st.v = v;
  st.left = st.right = 1.0;
  apply_volume(index);
}

void Mixer::set_channel_volume_pair(int index, double l, double r) {
  if (index < 0 || index >= channelCount) return;
  ChannelState& st = table_[index];
  st.v = 1.0;
  st.left = l;
  st.right = r;
  apply_volume(index);
}

std::optional<double> Mixer::get_volume(Channel ch) {
  if (!is_current(ch)) return std::nullopt;
  return table_[ch.index].v;
}

void Mixer::stop(Channel ch) {
  if (is_current(ch)) end_channel(ch.index);
}

void Mixer::stop_channel(int index) {
  if (index >= 0 && index < channelCount && table_[index].active) end_channel(index);
}

void Mixer::stop_all() {
  for (int i = 0; i < channelCount; ++i) {
    if (table_[i].active) end_channel(i);
  }
}

void Mixer::pause_all() {
  reap();
  uint32_t now = clock().ticks();
  for (int i = 0; i < channelCount; ++i) {
    ChannelState& st = table_[i];
    if (st.active && !st.paused) {
      st.paused = true;
      st.pausedAt = now;
    }
  }
  if (open_) Mix_Pause(-1);
}

void Mixer::resume_all() {
  uint32_t now = clock().ticks();
  for (int i = 0; i < channelCount; ++i) {
    ChannelState& st = table_[i];
    if (st.active && st.paused) {
      st.paused = false;
      st.startTick += now - st.pausedAt;  // the paused time does not count towards the clip's end
    }
  }
  reapedThisTick_ = false;
  if (open_) Mix_Resume(-1);
}

void Mixer::rescale_busy(double ratio) {
  reap();
  for (int i = 0; i < channelCount; ++i) {
    ChannelState& st = table_[i];
    if (!st.active) continue;
    if (st.left == 1.0 && st.right == 1.0) {
      st.v = std::clamp(st.v * ratio, 0.0, 1.0);
    } else {
      st.left = std::clamp(st.left * ratio, 0.0, 1.0);
      st.right = std::clamp(st.right * ratio, 0.0, 1.0);
    }
    apply_volume(i);
  }
}

const ChannelState& Mixer::state(int index) {
  reap();
  return table_[index];
}

const std::array<ChannelState, Mixer::channelCount>& Mixer::table() {
  reap();
  return table_;
}

// ---- music ------------------------------------------------------------------------------

bool Mixer::play_music(const std::string& path, double volume) {
  stop_music();
  if (!open_ || !is_plain_file(path)) return false;  // as for clips: nothing that could block
  Mix_Music* music = Mix_LoadMUS(path.c_str());
  if (!music) return false;
  music_ = music;
  musicPath_ = path;
  set_music_volume(volume);
  if (Mix_PlayMusic(music, -1) != 0) {
    Mix_FreeMusic(music);
    music_ = nullptr;
    return false;
  }
  musicOn_ = true;
  musicPaused_ = false;
  musicFadeEnd_ = 0;
  return true;
}

void Mixer::stop_music() {
  if (open_) Mix_HaltMusic();
  if (music_) Mix_FreeMusic(static_cast<Mix_Music*>(music_));
  music_ = nullptr;
  musicOn_ = false;
  musicPaused_ = false;
}

void Mixer::fade_out_music(int ms) {
  if (!musicOn_) return;
  if (open_) Mix_FadeOutMusic(ms);
  musicFadeEnd_ = clock().ticks() + static_cast<uint32_t>(std::max(ms, 0));
  if (musicFadeEnd_ == 0) musicFadeEnd_ = 1;
}

bool Mixer::music_playing() const {
  if (!musicOn_) return false;
  if (musicFadeEnd_ != 0 && clock().ticks() >= musicFadeEnd_) return false;
  return true;
}

void Mixer::set_music_volume(double volume) {
  musicVolume_ = std::clamp(volume, 0.0, 1.0);
  if (open_) Mix_VolumeMusic(static_cast<int>(std::lround(musicVolume_ * MIX_MAX_VOLUME)));
}

void Mixer::pause_music() {
  if (!musicOn_) return;
  if (open_) Mix_PauseMusic();
  musicPaused_ = true;
}

void Mixer::resume_music() {
  if (!musicOn_) return;
  if (open_) Mix_ResumeMusic();
  musicPaused_ = false;
}

}  // namespace brannock
