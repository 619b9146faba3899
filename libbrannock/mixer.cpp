#include "libbrannock/mixer.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "libbrannock/services.hpp"

namespace brannock {

namespace {
constexpr int outRate = 44100;
constexpr int outChannels = 2;
constexpr int bytesPerFrame = 4;

bool ends_with_ci(const std::string& s, const std::string& suffix) {
  if (s.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(s[s.size() - suffix.size() + i])) != suffix[i]) return false;
  }
  return true;
}

// Converts PCM of any SDL format to the mixer's format.
std::vector<uint8_t> convert_pcm(const uint8_t* data, size_t bytes, SDL_AudioFormat format, int channels, int rate) {
  if (format == AUDIO_S16SYS && channels == outChannels && rate == outRate) {
    return std::vector<uint8_t>(data, data + bytes);
  }
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, format, static_cast<Uint8>(channels), rate, AUDIO_S16SYS, outChannels, outRate) < 0) {
    throw std::runtime_error(SDL_GetError());
  }
  std::vector<uint8_t> buffer(bytes * static_cast<size_t>(cvt.len_mult) + 16);
  std::memcpy(buffer.data(), data, bytes);
  cvt.buf = buffer.data();
  cvt.len = static_cast<int>(bytes);
  if (SDL_ConvertAudio(&cvt) < 0) throw std::runtime_error(SDL_GetError());
  buffer.resize(static_cast<size_t>(cvt.len_cvt));
  buffer.resize(buffer.size() - buffer.size() % bytesPerFrame);
  return buffer;
}

bool is_plain_file(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

std::vector<uint8_t> decode_ogg(const std::string& path) {
  OggVorbis_File vf;
  int rc = ov_fopen(path.c_str(), &vf);
  if (rc != 0) {
    throw std::runtime_error(rc == OV_ENOTVORBIS ? "not an Ogg Vorbis file"
                             : rc == OV_EREAD    ? "cannot be read"
                                                 : "damaged Ogg Vorbis header");
  }
  vorbis_info* info = ov_info(&vf, -1);
  int channels = info ? info->channels : 0;
  long rate = info ? info->rate : 0;
  if (channels < 1 || channels > 8 || rate < 1000 || rate > 384000) {
    ov_clear(&vf);
    throw std::runtime_error("unsupported Ogg Vorbis stream");
  }
  std::vector<uint8_t> raw;
  ogg_int64_t total = ov_pcm_total(&vf, -1);
  if (total > 0) raw.reserve(static_cast<size_t>(total) * static_cast<size_t>(channels) * 2);
  char buffer[16384];
  int section = 0;
  for (;;) {
    long n = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &section);
    if (n == 0) break;
    if (n < 0) {
      if (n == OV_HOLE) continue;
      ov_clear(&vf);
      throw std::runtime_error("damaged Ogg Vorbis data");
    }
    raw.insert(raw.end(), buffer, buffer + n);
  }
  ov_clear(&vf);
  if (raw.empty()) throw std::runtime_error("no audio in file");
  return convert_pcm(raw.data(), raw.size(), AUDIO_S16LSB, channels, static_cast<int>(rate));
}

std::vector<uint8_t> decode_wav(const std::string& path) {
  SDL_AudioSpec wavFormat;
  Uint8* data = nullptr;
  Uint32 len = 0;
  if (!SDL_LoadWAV(path.c_str(), &wavFormat, &data, &len)) throw std::runtime_error(SDL_GetError());
  try {
    auto pcm = convert_pcm(data, len, wavFormat.format, wavFormat.channels, wavFormat.freq);
    SDL_FreeWAV(data);
    return pcm;
  } catch (...) {
    SDL_FreeWAV(data);
    throw;
  }
}

// MP3 (a pack's end scene may be one) goes through the mixer's own loader, which hands back PCM
// already in the output format the mixer was opened with.
std::vector<uint8_t> decode_with_mixer(const std::string& path) {
  int freq = 0;
  Uint16 format = 0;
  int channels = 0;
  if (!Mix_QuerySpec(&freq, &format, &channels)) throw std::runtime_error("the audio device is not open");
  if (freq != outRate || format != AUDIO_S16SYS || channels != outChannels) {
    throw std::runtime_error("the audio device is not in the mixer's format");
  }
  Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
  if (!chunk) throw std::runtime_error(Mix_GetError());
  std::vector<uint8_t> pcm(chunk->abuf, chunk->abuf + chunk->alen);
  Mix_FreeChunk(chunk);
  if (pcm.empty()) throw std::runtime_error("no audio in file");
  return pcm;
}
}  // namespace

// ---- clips ------------------------------------------------------------------------------

Clip::~Clip() {
  if (chunk_) Mix_FreeChunk(static_cast<Mix_Chunk*>(chunk_));
}

void Clip::attach() {
  pcm_.resize(pcm_.size() - pcm_.size() % bytesPerFrame);
  lengthMs_ = static_cast<uint32_t>(frames() * 1000 / outRate);
  // The chunk points into our own buffer; SDL_mixer does not copy or free it.
  auto* chunk = static_cast<Mix_Chunk*>(SDL_calloc(1, sizeof(Mix_Chunk)));
  chunk->allocated = 0;  // Mix_FreeChunk frees the struct only; the buffer stays ours
  chunk->abuf = pcm_.empty() ? nullptr : pcm_.data();
  chunk->alen = static_cast<Uint32>(pcm_.size());
  chunk->volume = MIX_MAX_VOLUME;
  chunk_ = chunk;
}

double Clip::length_seconds() const { return static_cast<double>(frames()) / outRate; }

std::shared_ptr<Clip> Clip::from_pcm(std::vector<uint8_t> pcm) {
  std::shared_ptr<Clip> clip(new Clip());
  clip->pcm_ = std::move(pcm);
  clip->attach();
  return clip;
}

std::shared_ptr<Clip> Clip::from_samples(const std::vector<int16_t>& stereoFrames) {
  std::vector<uint8_t> pcm(stereoFrames.size() * sizeof(int16_t));
  if (!pcm.empty()) std::memcpy(pcm.data(), stereoFrames.data(), pcm.size());  // an empty tone has no buffer
  return from_pcm(std::move(pcm));
}

std::shared_ptr<Clip> Clip::load_file(const std::string& path) {
  // The decoders open files with plain blocking reads: a pipe or a device in a pack where a clip
  // should be would stall the game for ever.
  if (!is_plain_file(path)) throw std::runtime_error("not a regular file");
  std::vector<uint8_t> pcm = ends_with_ci(path, ".ogg")   ? decode_ogg(path)
                             : ends_with_ci(path, ".mp3") ? decode_with_mixer(path)
                                                          : decode_wav(path);
  return from_pcm(std::move(pcm));
}

// ---- channels ---------------------------------------------------------------------------

Mixer& Mixer::get_instance() {
  static Mixer instance;
  return instance;
}

bool Mixer::open(std::string& error) {
  if (open_) return true;
  if (Mix_OpenAudio(outRate, AUDIO_S16SYS, outChannels, 1024) != 0) {
    error = Mix_GetError();
    return false;
  }
  Mix_AllocateChannels(channelCount);
  Mix_ReserveChannels(0);
  open_ = true;
  return true;
}

void Mixer::close() {
  if (!open_) return;
  stop_music();
  Mix_HaltChannel(-1);
  for (int i = 0; i < channelCount; ++i) table_[i] = ChannelState{};
  Mix_CloseAudio();
  open_ = false;
}

void Mixer::end_channel(int index) {
  ChannelState& st = table_[index];
  if (open_) {
    Mix_HaltChannel(index);
    Mix_SetPanning(index, 255, 255);
  }
  st.active = false;
  st.paused = false;
  st.clip.reset();
  st.left = st.right = 1.0;
}

void Mixer::reap() {
  uint32_t now = clock().ticks();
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
  Mix_Volume(index, static_cast<int>(std::lround(std::clamp(st.v, 0.0, 1.0) * MIX_MAX_VOLUME)));
  Mix_SetPanning(index, static_cast<Uint8>(std::lround(std::clamp(st.left, 0.0, 1.0) * 255)),
                 static_cast<Uint8>(std::lround(std::clamp(st.right, 0.0, 1.0) * 255)));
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
  if (channel < 0) st.v = 1.0;  // a free channel starts at full volume
  st.left = st.right = 1.0;
  st.clip = clip;
  st.loop = loop;
  st.active = true;
  st.paused = false;
  st.serial = nextSerial_++;
  st.startTick = clock().ticks();
  apply_volume(index);
  if (Mix_PlayChannel(index, static_cast<Mix_Chunk*>(clip->native()), loop ? -1 : 0) < 0) {
    st.active = false;
    st.clip.reset();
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
