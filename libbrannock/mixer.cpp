#include "libbrannock/mixer.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "libbrannock/clip_decoder.hpp"
#include "libbrannock/clock.hpp"

namespace brannock {

// ---- channels ---------------------------------------------------------------------------

namespace {

Mix_Music* sdl_music(const std::shared_ptr<void>& music) { return static_cast<Mix_Music*>(music.get()); }

}  // namespace

std::shared_ptr<void> open_music_stream(const std::string& path) {
  Mix_Music* music = Mix_LoadMUS(path.c_str());
  if (!music) return nullptr;
  return std::shared_ptr<void>(music, [](void* opened) { Mix_FreeMusic(static_cast<Mix_Music*>(opened)); });
}

Mixer::Mixer() : musicLoader_(&open_music_stream) {}

// At the end of the process a device may still be open, its thread still mixing: it must stop
// calling in before the table and its lock go.
Mixer::~Mixer() {
  if (open_) Mix_SetPostMix(nullptr, nullptr);
}

OrRefusal<> Mixer::open() {
  if (open_) return {};
  OrRefusal<> opened = open_device();
  if (opened) deviceLost_ = false;
  return opened;
}

namespace {

// The bit of a channel's packed levels that says it is muffled (the volume takes the 8 below).
constexpr uint32_t muffledBit = 1u << 24;

// SDL numbers the devices a process has open from 1, and keeps at most this many.
constexpr SDL_AudioDeviceID openDeviceLimit = 16;

// Once its device is closed, SDL_mixer forgets the mixer: a device opened later begins to mix
// before it is told whose it is, and this mixer may be gone by then (services.hpp).
void forget_mixer() { Mix_SetPostMix(nullptr, nullptr); }

// One bit for each device number that is open now.
uint32_t open_devices() {
  uint32_t open = 0;
  for (SDL_AudioDeviceID id = 1; id <= openDeviceLimit; ++id) {
    if (SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_STOPPED) open |= 1u << (id - 1);
  }
  return open;
}

}  // namespace

// No change of format allowed: SDL converts to whatever the device runs at, and the music and
// the clips alike can be mixed as 44100 Hz 16-bit stereo.
bool open_sdl_device(int bufferFrames) {
  return Mix_OpenAudioDevice(mixRate, AUDIO_S16SYS, mixChannels, bufferFrames, nullptr, 0) == 0;
}

OrRefusal<> Mixer::open_device() {
  // SDL_mixer does not say which device it opened: it is the one that was not open before.
  const uint32_t openBefore = open_devices();
  const DeviceOpener& opener = opener_ ? opener_ : DeviceOpener(open_sdl_device);
  int frames = bufferFrames_;
  while (!opener(frames)) {
    if (frames >= largestBuffer) return Refusal(Mix_GetError(), Refusal::Kind::Unreadable);
    tell_buffer(frames, frames * 2);
    frames *= 2;
  }
  openFrames_ = frames;
  lateMixes_.store(0, std::memory_order_relaxed);
  lastMix_ = {};
  const uint32_t opened = open_devices() & ~openBefore;
  play_on_device(opened ? static_cast<uint32_t>(std::countr_zero(opened)) + 1 : 0);
  return {};
}

void Mixer::tell_buffer(int refused, int opened) {
  const std::string line = "The sound device cannot play with a buffer of " + std::to_string(refused) +
                           " frames; it plays with " + std::to_string(opened) + ".";
  std::cout << line << std::endl;
  if (tellBuffer_) tellBuffer_(line);
}

void Mixer::set_buffer_frames(int frames) {
  if (frames == bufferFrames_) return;
  bufferFrames_ = frames;
  if (open_ && openFrames_ != frames) reopen_at_size();
}

// The device closed and opened again at the size asked for; what played goes on as after a lost
// device.
void Mixer::reopen_at_size() {
  for (int i = 0; i < channelCount; ++i) silence_voice(i);
  close_device_for_reopening();
  if (!open_device()) {
    deviceLost_ = true;  // tried again between events, as a lost device is
    lastReopen_.reset();
    return;
  }
  restart_loops_and_music();
}

void Mixer::fall_back_from_dry_device() {
  if (!open_ || openFrames_ >= largestBuffer || late_mixes() < lateMixesBeforeFallback) return;
  const int from = openFrames_;
  bufferFrames_ = from * 2;
  tell_buffer(from, bufferFrames_);
  reopen_at_size();
}

void Mixer::play_on_device(uint32_t id) {
  deviceId_ = id;
  {
    std::lock_guard lock(voicesLock_);
    voices_.fill(Voice{});
  }
  for (int i = 0; i < channelCount; ++i) apply_volume(i);
  Mix_SetPostMix(&Mixer::mix_voices, this);
  reapedThisTick_ = false;
  open_ = true;
}

void Mixer::hand_device_to(Mixer& next) {
  if (!open_ || next.open_) return;
  stop_music();  // SDL_mixer's own stream would go on playing for the next mixer
  next.set_mix_timer(mixTimer_.load(std::memory_order_acquire));
  next.openFrames_ = openFrames_;
  // No mix runs while the device changes hands: the one after it is the next mixer's.
  SDL_LockAudioDevice(deviceId_);
  next.play_on_device(deviceId_);
  SDL_UnlockAudioDevice(deviceId_);
  open_ = false;
  deviceId_ = 0;
}

void Mixer::close() {
  if (!open_ && !deviceLost_) return;
  stop_music();
  for (int i = 0; i < channelCount; ++i) {
    silence_voice(i);
    table_[i] = ChannelState{};
  }
  drop_waiting_loops();
  if (open_) close_device();
  open_ = false;
  deviceLost_ = false;
  deviceId_ = 0;
}

// Closed on a thread of its own, so that the game can stop waiting for it. A device left closing
// keeps its thread to the end of the process.
void Mixer::close_device() {
  auto closed = std::make_shared<std::promise<void>>();
  std::future<void> done = closed->get_future();
  std::thread closer([closed] {
    Mix_CloseAudio();
    closed->set_value();
  });
  if (done.wait_for(std::chrono::milliseconds(closeBoundMs)) == std::future_status::ready) {
    closer.join();
    forget_mixer();
    return;
  }
  closer.detach();
  leftClosing_ = true;
  std::cout << "The sound device did not close; leaving it behind." << std::endl;
}

// The device closed with the channels' table kept, so that what played can start again on the
// next one; the decoded music starts again from its clip.
void Mixer::close_device_for_reopening() {
  {
    std::lock_guard lock(voicesLock_);
    musicVoice_ = Voice{};
  }
  Mix_HaltMusic();
  music_.reset();
  Mix_CloseAudio();
  forget_mixer();
  open_ = false;
  deviceId_ = 0;
}

void Mixer::device_removed(uint32_t which) {
  // Since SDL 2.24 every output device that goes away says so, opened or not (`which` 0 for one
  // nobody opened): a headset the game does not play on must not cut the game's sound.
  if (!open_ || which == 0 || which != deviceId_) return;
  std::cout << "Audio device lost; trying to open it again." << std::endl;
  reap();
  for (int i = 0; i < channelCount; ++i) {
    if (table_[i].active && !table_[i].loop) {
      end_channel(i);  // silences it too
    } else {
      silence_voice(i);
    }
  }
  close_device_for_reopening();
  deviceLost_ = true;
  lastReopen_.reset();  // another device (the speakers after a headset) may be there already
}

// Music still being read counts as work left: a menu waiting for a key then wakes to start it
// once it is ready, instead of leaving the player in silence until they press something.
bool Mixer::upkeep() {
  start_loaded_music();
  if (deviceLost_) reopen_lost_device();
  fall_back_from_dry_device();
  return deviceLost_ || musicLoading_;
}

void Mixer::reopen_lost_device() {
  const uint32_t now = clock().ticks();
  if (lastReopen_ && now - *lastReopen_ < reopenIntervalMs) return;
  lastReopen_ = now;
  if (!open_device()) return;
  deviceLost_ = false;
  restart_loops_and_music();
  std::cout << "Audio device is back." << std::endl;
}

void Mixer::restart_loops_and_music() {
  for (int i = 0; i < channelCount; ++i) {
    const ChannelState& st = table_[i];
    if (!st.active) continue;
    apply_volume(i);
    start_voice(i);
  }
  restart_music();
}

void Mixer::restart_music() {
  if (!musicOn_ || musicLoading_) return;  // music still being read starts when it is ready
  if (musicClip_ || !music_playing()) {
    start_music_where_it_was();
    return;
  }
  // The device took the stream with it. Opening it again reads the file's headers, which is not
  // done on the game thread: it starts again when it is open, as it did the first time.
  musicLoading_ = true;
  musicLoader_.request({musicPath_});
  start_loaded_music();
}

void Mixer::start_music_where_it_was() {
  if (!music_playing()) {  // its fade ended while it was away
    stop_music();
    return;
  }
  if (!start_music()) {
    stop_music();
    return;
  }
  if (musicFadeEnd_ != 0) fade_out_music(static_cast<int>(musicFadeEnd_ - clock().ticks()));
}

bool Mixer::device_playing(int index) const {
  std::lock_guard lock(voicesLock_);
  return open_ && voices_[index].playing;
}

VoiceLevels Mixer::levels(int index) const {
  const uint32_t packed = levels_[index].load(std::memory_order_relaxed);
  return {static_cast<int>(packed >> 16 & 0xFF), static_cast<int>(packed >> 8 & 0xFF), static_cast<int>(packed & 0xFF),
          (packed & muffledBit) != 0};
}

int Mixer::device_volume(int index) const { return open_ ? levels(index).volume : -1; }

bool Mixer::device_playing_music() const {
  if (!open_) return false;
  if (!musicClip_) return Mix_PlayingMusic() != 0 && Mix_PausedMusic() == 0;
  std::lock_guard lock(voicesLock_);
  return musicVoice_.playing && !musicVoice_.paused;
}

void mix_frames(int16_t* out, const uint8_t* pcm, size_t frames, VoiceLevels levels) {
  const int gains[2] = {levels.left, levels.right};
  for (size_t i = 0; i < frames * mixChannels; ++i) {
    int16_t sample = 0;
    std::memcpy(&sample, pcm + i * sizeof(int16_t), sizeof(int16_t));
    const int heard = sample * gains[i % 2] / 255 * levels.volume / fullVolume;
    out[i] = static_cast<int16_t>(std::clamp(out[i] + heard, -32768, 32767));
  }
}

namespace {

// The share of the distance to each new sample the muffle's low-pass moves, in 256ths: about a
// kilohertz at the mix rate, so a thing behind keeps its rhythm and loses its edge.
constexpr int32_t muffleStep = 36;

void mix_muffled_frames(int16_t* out, const uint8_t* pcm, size_t frames, VoiceLevels levels, Voice& voice) {
  int32_t* low[2] = {&voice.lowLeft, &voice.lowRight};
  const int gains[2] = {levels.left, levels.right};
  for (size_t i = 0; i < frames * mixChannels; ++i) {
    int16_t sample = 0;
    std::memcpy(&sample, pcm + i * sizeof(int16_t), sizeof(int16_t));
    int32_t& y = *low[i % 2];
    y += (sample - y) * muffleStep / 256;
    const int heard = y * gains[i % 2] / 255 * levels.volume / fullVolume;
    out[i] = static_cast<int16_t>(std::clamp(out[i] + heard, -32768, 32767));
  }
}

}  // namespace

void fold_to_mono(int16_t* out, size_t frames) {
  for (size_t f = 0; f < frames; ++f) {
    const int both = (out[2 * f] + out[2 * f + 1]) / 2;
    out[2 * f] = out[2 * f + 1] = static_cast<int16_t>(both);
  }
}

void mix_voice(Voice& voice, int16_t* out, size_t frames, VoiceLevels levels) {
  if (voice.paused) return;
  size_t done = 0;
  while (done < frames && voice.playing) {
    const size_t n = std::min(frames - done, voice.frames - voice.at);
    if (levels.muffled) {
      mix_muffled_frames(out + done * mixChannels, voice.pcm + voice.at * mixFrameBytes, n, levels, voice);
    } else {
      mix_frames(out + done * mixChannels, voice.pcm + voice.at * mixFrameBytes, n, levels);
    }
    done += n;
    voice.at += n;
    if (voice.at < voice.frames) continue;
    voice.at = 0;
    voice.playing = voice.loop && voice.frames > 0;
  }
}

void mix_fading_voice(Voice& voice, MusicFade& fade, int16_t* out, size_t frames, int volume) {
  if (fade.frames == 0) {
    mix_voice(voice, out, frames, VoiceLevels{volume, 255, 255});
    return;
  }
  for (size_t done = 0; done < frames && voice.playing && !voice.paused;) {
    if (fade.left == 0) {
      voice.playing = false;
      break;
    }
    const size_t step = std::min({frames - done, fadeStepFrames, fade.left});
    const int faded = static_cast<int>(static_cast<size_t>(volume) * fade.left / fade.frames);
    mix_voice(voice, out + done * mixChannels, step, VoiceLevels{faded, 255, 255});
    done += step;
    fade.left -= step;
  }
}

// A one-shot that reaches its end stops here; the table still ends it by the game's clock.
void Mixer::mix_voices(void* mixer, uint8_t* stream, int bytes) {
  Mixer& self = *static_cast<Mixer*>(mixer);
  const MixTimer* timer = self.mixTimer_.load(std::memory_order_acquire);
  const auto began = timer ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
  const size_t frames = static_cast<size_t>(bytes) / mixFrameBytes;
  auto* out = reinterpret_cast<int16_t*>(stream);
  if (self.openFrames_ < largestBuffer) self.note_mix_gap(frames);
  // The lock is taken a voice at a time: the game never waits for more than one voice's mix.
  {
    std::lock_guard lock(self.voicesLock_);
    mix_fading_voice(self.musicVoice_, self.musicFade_, out, frames, self.musicLevel_.load(std::memory_order_relaxed));
  }
  for (int i = 0; i < channelCount; ++i) {
    std::lock_guard lock(self.voicesLock_);
    mix_voice(self.voices_[i], out, frames, self.levels(i));
  }
  if (self.mono_.load(std::memory_order_relaxed)) fold_to_mono(out, frames);
  if (timer) timer->mixed(timer->context, began, std::chrono::steady_clock::now());
}

// A short buffer leaves the device little to play while a mix waits: a mix that comes more than
// two buffers after the last means the device ran dry in between.
void Mixer::note_mix_gap(size_t frames) {
  const auto now = std::chrono::steady_clock::now();
  const auto buffer = std::chrono::microseconds(static_cast<int64_t>(frames) * 1'000'000 / mixRate);
  if (lastMix_ != std::chrono::steady_clock::time_point{} && now - lastMix_ > 2 * buffer) {
    lateMixes_.fetch_add(1, std::memory_order_relaxed);
  }
  lastMix_ = now;
}

void Mixer::start_voice(int index, size_t at) {
  const ChannelState& st = table_[index];
  std::lock_guard lock(voicesLock_);
  voices_[index] = Voice{st.clip->pcm().data(), st.clip->frames(), at, st.loop, true, st.paused};
}

void Mixer::silence_voice(int index) {
  std::lock_guard lock(voicesLock_);
  voices_[index] = Voice{};
}

void Mixer::end_channel(int index) {
  ChannelState& st = table_[index];
  silence_voice(index);  // before the clip can go
  st.active = false;
  st.paused = false;
  st.clip.reset();
  st.left = st.right = 1.0;
  st.muffled = false;
  apply_volume(index);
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
  bring_back_waiting_loops();
}

// ---- loops that gave their channel to an important sound --------------------------------

namespace {
// The louder side is what the player hears of a sound: the farthest loop is the quietest.
double heard_level(const ChannelState& st) { return st.v * std::max(st.left, st.right); }
}  // namespace

std::optional<int> Mixer::quietest_ordinary_loop() const {
  std::optional<int> quietest;
  double lowest = 0.0;
  for (int i = 0; i < channelCount; ++i) {
    const ChannelState& st = table_[i];
    if (!st.active || !st.loop || st.important) continue;
    const double heard = heard_level(st);
    if (!quietest || heard < lowest) {
      quietest = i;
      lowest = heard;
    }
  }
  return quietest;
}

void Mixer::make_loop_wait(int index) {
  auto room = std::find_if(waiting_.begin(), waiting_.end(), [](const WaitingLoop& w) { return !w.state.active; });
  if (room != waiting_.end()) {
    room->state = table_[index];
    std::lock_guard lock(voicesLock_);
    room->at = voices_[index].at;
    ++waitingCount_;
  }
  end_channel(index);
}

// The loudest first: the nearest of them matters most.
void Mixer::bring_back_waiting_loops() {
  while (waitingCount_ > 0) {
    auto idle = std::find_if(table_.begin(), table_.end(), [](const ChannelState& st) { return !st.active; });
    if (idle == table_.end()) return;
    WaitingLoop* loudest = nullptr;
    for (WaitingLoop& w : waiting_) {
      if (w.state.active && (!loudest || heard_level(w.state) > heard_level(loudest->state))) loudest = &w;
    }
    const int index = static_cast<int>(idle - table_.begin());
    *idle = std::exchange(loudest->state, ChannelState{});
    --waitingCount_;
    apply_volume(index);
    start_voice(index, loudest->at);
  }
}

void Mixer::drop_waiting_loops() {
  for (WaitingLoop& w : waiting_) w.state = ChannelState{};
  waitingCount_ = 0;
}

Mixer::Place Mixer::locate(Channel ch) {
  if (ch.index < 0 || ch.index >= channelCount) return {};
  reap();
  if (table_[ch.index].active && table_[ch.index].serial == ch.serial) return {ch.index, nullptr};
  for (int i = 0; i < channelCount; ++i) {
    if (table_[i].active && table_[i].serial == ch.serial) return {i, nullptr};
  }
  for (WaitingLoop& w : waiting_) {
    if (w.state.active && w.state.serial == ch.serial) return {-1, &w};
  }
  return {};
}

std::optional<int> Mixer::available_channel() {
  reap();
  for (int i = 0; i < channelCount; ++i) {
    if (!table_[i].active) return i;
  }
  return std::nullopt;
}

void Mixer::apply_volume(int index) {
  const ChannelState& st = table_[index];
  const auto level = [](double x, int full) {
    return static_cast<uint32_t>(std::lround(std::clamp(x, 0.0, 1.0) * full));
  };
  levels_[index].store((st.muffled ? muffledBit : 0) | level(st.v, fullVolume) << 16 | level(st.left, 255) << 8 |
                           level(st.right, 255),
                       std::memory_order_relaxed);
}

Channel Mixer::play(const ClipPtr& clip, bool loop, int channel, SoundPriority priority) {
  if (!open_ || !clip) return {};
  int index = channel;
  if (index < 0) {
    std::optional<int> free = available_channel();
    if (!free && priority == SoundPriority::important) {
      free = quietest_ordinary_loop();
      if (free) make_loop_wait(*free);
    }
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
  st.important = priority == SoundPriority::important;
  st.active = true;
  st.paused = false;
  st.serial = nextSerial_++;
  st.startTick = clock().ticks();
  reapedThisTick_ = false;  // a clip of no length is over already
  apply_volume(index);
  start_voice(index);
  return Channel{index, st.serial};
}

bool Mixer::is_current(Channel ch) { return static_cast<bool>(locate(ch)); }

bool Mixer::channel_busy(int index) {
  if (index < 0 || index >= channelCount) return false;
  reap();
  return table_[index].active;
}

bool Mixer::any_busy() {
  reap();
  return channels_held() > 0;
}

int Mixer::channels_held() const {
  return static_cast<int>(std::count_if(table_.begin(), table_.end(), [](const ChannelState& st) { return st.active; }));
}

void Mixer::set_volume(Channel ch, double v) {
  Place place = locate(ch);
  if (place.waiting) {
    place.waiting->state.v = v;
    place.waiting->state.left = place.waiting->state.right = 1.0;
  } else if (place) {
    set_channel_volume(place.channel, v);
  }
}

void Mixer::set_volume_pair(Channel ch, double left, double right) {
  Place place = locate(ch);
  if (place.waiting) {
    place.waiting->state.v = 1.0;
    place.waiting->state.left = left;
    place.waiting->state.right = right;
  } else if (place) {
    set_channel_volume_pair(place.channel, left, right);
  }
}

void Mixer::set_muffled(Channel ch, bool muffled) {
  Place place = locate(ch);
  if (place.waiting) {
    place.waiting->state.muffled = muffled;
  } else if (place && table_[place.channel].muffled != muffled) {
    table_[place.channel].muffled = muffled;
    apply_volume(place.channel);
  }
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
  Place place = locate(ch);
  if (place.waiting) return place.waiting->state.v;
  if (!place) return std::nullopt;
  return table_[place.channel].v;
}

void Mixer::stop(Channel ch) {
  Place place = locate(ch);
  if (place.waiting) {
    place.waiting->state = ChannelState{};
    --waitingCount_;
  } else if (place) {
    stop_channel(place.channel);
  }
}

void Mixer::stop_channel(int index) {
  if (index < 0 || index >= channelCount || !table_[index].active) return;
  end_channel(index);
  bring_back_waiting_loops();
}

void Mixer::stop_all() {
  drop_waiting_loops();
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
  for (WaitingLoop& w : waiting_) w.state.paused = w.state.active;  // a loop's time does not run out
  std::lock_guard lock(voicesLock_);
  for (Voice& voice : voices_) voice.paused = true;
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
  for (WaitingLoop& w : waiting_) w.state.paused = false;
  reapedThisTick_ = false;
  std::lock_guard lock(voicesLock_);
  for (Voice& voice : voices_) voice.paused = false;
}

namespace {
void rescale(ChannelState& st, double ratio) {
  if (st.left == 1.0 && st.right == 1.0) {
    st.v = std::clamp(st.v * ratio, 0.0, 1.0);
  } else {
    st.left = std::clamp(st.left * ratio, 0.0, 1.0);
    st.right = std::clamp(st.right * ratio, 0.0, 1.0);
  }
}
}  // namespace

void Mixer::rescale_busy(double ratio) {
  reap();
  for (int i = 0; i < channelCount; ++i) {
    if (!table_[i].active) continue;
    rescale(table_[i], ratio);
    apply_volume(i);
  }
  for (WaitingLoop& w : waiting_) {
    if (w.state.active) rescale(w.state, ratio);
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

bool Mixer::play_music(const std::vector<std::string>& paths, double volume) {
  stop_music();
  if (!open_ || paths.empty()) return false;
  set_music_volume(volume);
  musicFadeEnd_ = 0;
  musicOn_ = true;
  musicLoading_ = true;
  musicLoader_.request(paths);
  start_loaded_music();  // at once, when it was read at once
  return musicOn_;
}

void Mixer::start_loaded_music() {
  if (!musicLoading_) return;
  std::optional<LoadedMusic> loaded = musicLoader_.take_ready();
  if (!loaded) return;
  musicLoading_ = false;
  if (!*loaded) {
    stop_music();
    return;
  }
  musicPath_ = loaded->path;
  musicClip_ = std::move(loaded->clip);
  music_ = std::move(loaded->stream);
  if (!open_) return;  // the device went away meanwhile: it starts when the device is back
  start_music_where_it_was();
}

// From the start, on the open device: the decoded music on its voice, or SDL_mixer's stream.
bool Mixer::start_music() {
  if (musicClip_) {
    std::lock_guard lock(voicesLock_);
    musicVoice_ = Voice{musicClip_->pcm().data(), musicClip_->frames(), 0, true, true, musicPaused_};
    musicFade_ = MusicFade{};
    return true;
  }
  if (!music_) return false;
  if (Mix_PlayMusic(sdl_music(music_), -1) != 0) {
    music_.reset();
    return false;
  }
  set_music_volume(musicVolume_);
  if (musicPaused_) Mix_PauseMusic();
  return true;
}

void Mixer::stop_music() {
  musicLoader_.cancel();
  musicLoading_ = false;
  {
    std::lock_guard lock(voicesLock_);
    musicVoice_ = Voice{};
    musicFade_ = MusicFade{};
  }
  musicClip_.reset();
  if (open_) Mix_HaltMusic();
  music_.reset();
  musicOn_ = false;
  musicPaused_ = false;
}

void Mixer::fade_out_music(int ms) {
  if (!musicOn_) return;
  if (musicLoading_) {  // music that is not heard yet fades as silence
    musicLoader_.cancel();
    musicLoading_ = false;
  }
  const size_t frames = static_cast<size_t>(std::max(ms, 0)) * mixRate / 1000;
  if (musicClip_) {
    std::lock_guard lock(voicesLock_);
    musicFade_ = MusicFade{frames, frames};
    if (frames == 0) musicVoice_.playing = false;
  } else if (open_ && music_) {
    Mix_FadeOutMusic(ms);
  }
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
  const int level = static_cast<int>(std::lround(musicVolume_ * fullVolume));
  musicLevel_.store(level, std::memory_order_relaxed);
  if (open_ && music_) Mix_VolumeMusic(level);
}

void Mixer::pause_music() {
  if (!musicOn_) return;
  set_music_paused(true);
}

void Mixer::resume_music() {
  if (!musicOn_) return;
  set_music_paused(false);
}

void Mixer::set_music_paused(bool paused) {
  musicPaused_ = paused;
  {
    std::lock_guard lock(voicesLock_);
    musicVoice_.paused = paused;
  }
  if (open_ && music_) paused ? Mix_PauseMusic() : Mix_ResumeMusic();
}

}  // namespace brannock
