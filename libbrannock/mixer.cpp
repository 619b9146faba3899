#include "libbrannock/mixer.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <sys/mman.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>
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

// A converter from the given format to the mixer's; false when none is needed.
bool build_converter(SDL_AudioCVT& cvt, SDL_AudioFormat format, int channels, int rate) {
  const int built =
      SDL_BuildAudioCVT(&cvt, format, static_cast<Uint8>(channels), rate, AUDIO_S16SYS, outChannels, outRate);
  if (built < 0) throw std::runtime_error(SDL_GetError());
  return built == 1;
}

// Room SDL's conversion needs for `bytes` of input.
size_t conversion_room(size_t bytes, const SDL_AudioCVT& cvt) { return bytes * static_cast<size_t>(cvt.len_mult) + 16; }

// Converts `bytes` at `buffer` (with conversion_room of space) where they lie; the bytes of whole
// frames it made.
size_t convert_in_place(uint8_t* buffer, size_t bytes, SDL_AudioCVT& cvt) {
  cvt.buf = buffer;
  cvt.len = static_cast<int>(bytes);
  if (SDL_ConvertAudio(&cvt) < 0) throw std::runtime_error(SDL_GetError());
  const size_t converted = static_cast<size_t>(cvt.len_cvt);
  return converted - converted % bytesPerFrame;
}

// Anonymous memory of at least `bytes`, in whole huge pages and starting on one, which the system
// may back with huge pages (without them it works the same). Unmapped with its last owner.
std::shared_ptr<uint8_t> map_block(size_t bytes) {
  constexpr size_t hugePage = size_t{2} << 20;
  const size_t length = (std::max<size_t>(bytes, 1) + hugePage - 1) / hugePage * hugePage;
  const size_t mapped = length + hugePage;  // room to move the start onto a huge page
  void* base = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) throw std::bad_alloc();
  auto* start = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(base) + hugePage - 1) & ~(hugePage - 1));
  madvise(start, length, MADV_HUGEPAGE);
  return std::shared_ptr<uint8_t>(start, [base, mapped](uint8_t*) { munmap(base, mapped); });
}

bool is_plain_file(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// Releases the decoder on every way out.
struct VorbisFile {
  OggVorbis_File vf;
  bool open = false;
  ~VorbisFile() {
    if (open) ov_clear(&vf);
  }
};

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
  size_ -= size_ % bytesPerFrame;
  lengthMs_ = static_cast<uint32_t>(frames() * 1000 / outRate);
  // The chunk points into our own buffer; SDL_mixer only reads it, and neither copies nor frees it.
  auto* chunk = static_cast<Mix_Chunk*>(SDL_calloc(1, sizeof(Mix_Chunk)));
  chunk->allocated = 0;  // Mix_FreeChunk frees the struct only; the buffer stays ours
  chunk->abuf = size_ == 0 ? nullptr : const_cast<uint8_t*>(data_);
  chunk->alen = static_cast<Uint32>(size_);
  chunk->volume = MIX_MAX_VOLUME;
  chunk_ = chunk;
}

double Clip::length_seconds() const { return static_cast<double>(frames()) / outRate; }

std::shared_ptr<Clip> Clip::from_pcm(std::vector<uint8_t> pcm) {
  auto owned = std::make_shared<const std::vector<uint8_t>>(std::move(pcm));
  std::shared_ptr<Clip> clip(new Clip());
  clip->data_ = owned->data();
  clip->size_ = owned->size();
  clip->storage_ = std::move(owned);
  clip->attach();
  return clip;
}

std::shared_ptr<Clip> Clip::from_samples(const std::vector<int16_t>& stereoFrames) {
  std::vector<uint8_t> pcm(stereoFrames.size() * sizeof(int16_t));
  if (!pcm.empty()) std::memcpy(pcm.data(), stereoFrames.data(), pcm.size());  // an empty tone has no buffer
  return from_pcm(std::move(pcm));
}

std::shared_ptr<Clip> Clip::load_file(const std::string& path) { return ClipDecoder().load(path); }

// ---- decoding ---------------------------------------------------------------------------

PcmStore::Piece PcmStore::allocate(size_t bytes) {
  if (bytes == 0) return {};
  if (bytes > blockBytes_) {
    std::shared_ptr<uint8_t> own = map_block(bytes);
    return {own.get(), own};
  }
  std::lock_guard<std::mutex> lock(mutex_);
  used_ = (used_ + 63) / 64 * 64;  // every clip starts a cache line of its own
  if (!block_ || used_ + bytes > blockBytes_) {
    block_ = map_block(blockBytes_);
    used_ = 0;
  }
  Piece piece{block_.get() + used_, block_};
  used_ += bytes;
  return piece;
}

uint8_t* ClipDecoder::work(size_t bytes, size_t keep) {
  if (bytes > workBytes_) {
    std::shared_ptr<uint8_t> larger = map_block(bytes);
    if (keep > 0) std::memcpy(larger.get(), work_.get(), keep);
    work_ = std::move(larger);
    workBytes_ = bytes;
  }
  return work_.get();
}

size_t ClipDecoder::decode_ogg(const std::string& path) {
  VorbisFile file;
  int rc = ov_fopen(path.c_str(), &file.vf);
  if (rc != 0) {
    throw std::runtime_error(rc == OV_ENOTVORBIS ? "not an Ogg Vorbis file"
                             : rc == OV_EREAD    ? "cannot be read"
                                                 : "damaged Ogg Vorbis header");
  }
  file.open = true;
  vorbis_info* info = ov_info(&file.vf, -1);
  int channels = info ? info->channels : 0;
  long rate = info ? info->rate : 0;
  if (channels < 1 || channels > 8 || rate < 1000 || rate > 384000) {
    throw std::runtime_error("unsupported Ogg Vorbis stream");
  }
  SDL_AudioCVT cvt;
  const bool converting = build_converter(cvt, AUDIO_S16LSB, channels, static_cast<int>(rate));

  // Room for what the header says the stream holds; a stream that holds more still decodes whole.
  const size_t frameBytes = static_cast<size_t>(channels) * 2;
  const ogg_int64_t total = ov_pcm_total(&file.vf, -1);
  size_t room = total > 0 ? static_cast<size_t>(total) * frameBytes : size_t{1} << 16;
  uint8_t* at = work(room);
  size_t filled = 0;
  char spill[4096];  // finds the end of a stream that fills its room exactly, without growing it
  int section = 0;
  for (;;) {
    const bool inPlace = room - filled >= frameBytes;  // the decoder hands out whole frames only
    char* into = inPlace ? reinterpret_cast<char*>(at + filled) : spill;
    const int length = inPlace ? static_cast<int>(std::min<size_t>(room - filled, 1 << 20)) : sizeof spill;
    long n = ov_read(&file.vf, into, length, 0, 2, 1, &section);
    if (n == 0) break;
    if (n < 0) {
      if (n == OV_HOLE) continue;
      throw std::runtime_error("damaged Ogg Vorbis data");
    }
    if (!inPlace) {
      room = std::max(room * 2, filled + static_cast<size_t>(n));
      at = work(room, filled);
      std::memcpy(at + filled, spill, static_cast<size_t>(n));
    }
    filled += static_cast<size_t>(n);
  }
  if (filled == 0) throw std::runtime_error("no audio in file");
  if (!converting) return filled - filled % bytesPerFrame;
  return convert_in_place(work(conversion_room(filled, cvt), filled), filled, cvt);
}

size_t ClipDecoder::decode_wav(const std::string& path) {
  SDL_AudioSpec wavFormat;
  Uint8* data = nullptr;
  Uint32 len = 0;
  if (!SDL_LoadWAV(path.c_str(), &wavFormat, &data, &len)) throw std::runtime_error(SDL_GetError());
  std::unique_ptr<Uint8, decltype(&SDL_FreeWAV)> owned(data, &SDL_FreeWAV);
  SDL_AudioCVT cvt;
  const bool converting = build_converter(cvt, wavFormat.format, wavFormat.channels, wavFormat.freq);
  uint8_t* at = work(converting ? conversion_room(len, cvt) : std::max<size_t>(len, 1));
  std::memcpy(at, data, len);
  owned.reset();
  if (!converting) return len - len % bytesPerFrame;
  return convert_in_place(at, len, cvt);
}

std::shared_ptr<Clip> ClipDecoder::load(const std::string& path) {
  // The decoders open files with plain blocking reads: a pipe or a device in a pack where a clip
  // should be would stall the game for ever.
  if (!is_plain_file(path)) throw std::runtime_error("not a regular file");
  if (ends_with_ci(path, ".mp3")) return Clip::from_pcm(decode_with_mixer(path));
  const size_t bytes = ends_with_ci(path, ".ogg") ? decode_ogg(path) : decode_wav(path);
  if (!store_) return Clip::from_pcm(std::vector<uint8_t>(work_.get(), work_.get() + bytes));
  PcmStore::Piece piece = store_->allocate(bytes);
  if (bytes > 0) std::memcpy(piece.data, work_.get(), bytes);
  std::shared_ptr<Clip> clip(new Clip());
  clip->storage_ = std::move(piece.owner);
  clip->data_ = piece.data;
  clip->size_ = bytes;
  clip->attach();
  return clip;
}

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
  if (Mix_OpenAudio(outRate, AUDIO_S16SYS, outChannels, 1024) != 0) {
    error = Mix_GetError();
    return false;
  }
  Mix_AllocateChannels(channelCount);
  Mix_ReserveChannels(0);
  sent_.fill(SentLevels{});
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

void Mixer::end_channel(int index) {
  ChannelState& st = table_[index];
  if (open_) {
    Mix_HaltChannel(index);
    Mix_SetPanning(index, 255, 255);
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
    Mix_SetPanning(index, static_cast<Uint8>(left), static_cast<Uint8>(right));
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
  // A clip that ended inside SDL_mixer took its channel's panning with it; send the levels afresh.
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
