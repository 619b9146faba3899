#include "libbrannock/clip.hpp"
#include "libbrannock/clip_decoder.hpp"
#include "libbrannock/refusal.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <sys/mman.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <utility>

namespace brannock {

namespace {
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
      SDL_BuildAudioCVT(&cvt, format, static_cast<Uint8>(channels), rate, AUDIO_S16SYS, mixChannels, mixRate);
  if (built < 0) throw Refusal(SDL_GetError());
  return built == 1;
}

// Room SDL's conversion needs for `bytes` of input.
size_t conversion_room(size_t bytes, const SDL_AudioCVT& cvt) { return bytes * static_cast<size_t>(cvt.len_mult) + 16; }

// Converts `bytes` at `buffer` (with conversion_room of space) where they lie; the bytes of whole
// frames it made.
size_t convert_in_place(uint8_t* buffer, size_t bytes, SDL_AudioCVT& cvt) {
  cvt.buf = buffer;
  cvt.len = static_cast<int>(bytes);
  if (SDL_ConvertAudio(&cvt) < 0) throw Refusal(SDL_GetError());
  const size_t converted = static_cast<size_t>(cvt.len_cvt);
  return converted - converted % mixFrameBytes;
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

// Releases the decoder on every way out.
struct VorbisFile {
  OggVorbis_File vf;
  bool open = false;
  ~VorbisFile() {
    if (open) ov_clear(&vf);
  }
};

// A size in words for a message: whole megabytes, or kilobytes below one.
std::string size_text(long double bytes) {
  constexpr long double megabyte = 1 << 20;
  if (bytes >= megabyte) return std::to_string(static_cast<uint64_t>(std::ceil(bytes / megabyte))) + " MB";
  return std::to_string(static_cast<uint64_t>(std::ceil(bytes / 1024))) + " KB";
}

uint32_t little_endian(const unsigned char* bytes, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

// How many frames a WAV file's header says it holds, and at what rate, its samples taken as no
// longer than the file itself; nothing when the header cannot be read (the decoder then says why).
struct StreamLength {
  uint64_t frames = 0;
  long rate = 0;
};
std::optional<StreamLength> wav_length(const std::string& path) {
  std::error_code ec;
  const uintmax_t fileBytes = std::filesystem::file_size(path, ec);
  std::ifstream in(path, std::ios::binary);
  unsigned char riff[12];
  if (ec || !in.read(reinterpret_cast<char*>(riff), sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 ||
      std::memcmp(riff + 8, "WAVE", 4) != 0) {
    return std::nullopt;
  }
  uint32_t rate = 0;
  uint64_t bitsPerFrame = 0;
  unsigned char chunk[8];
  while (in.read(reinterpret_cast<char*>(chunk), sizeof chunk)) {
    const uint64_t size = little_endian(chunk + 4, 4);
    const uint64_t body = static_cast<uint64_t>(in.tellg());
    if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
      unsigned char format[16];
      if (!in.read(reinterpret_cast<char*>(format), sizeof format)) return std::nullopt;
      rate = little_endian(format + 4, 4);
      bitsPerFrame = uint64_t{little_endian(format + 2, 2)} * little_endian(format + 14, 2);  // channels x bits
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (rate == 0 || bitsPerFrame == 0) return std::nullopt;
      const uint64_t bytes = std::min<uint64_t>(size, fileBytes > body ? fileBytes - body : 0);
      return StreamLength{bytes * 8 / bitsPerFrame, static_cast<long>(rate)};
    }
    in.seekg(static_cast<std::streamoff>(body + size + (size & 1)));
  }
  return std::nullopt;
}

// How long the mixer's music stream says an MP3 file lasts, without decoding it; nothing when it
// cannot tell.
std::optional<double> mixer_stream_seconds(const std::string& path) {
  Mix_Music* music = Mix_LoadMUS(path.c_str());
  if (!music) return std::nullopt;
  const double seconds = Mix_MusicDuration(music);
  Mix_FreeMusic(music);
  if (seconds <= 0) return std::nullopt;
  return seconds;
}

// MP3 (a pack's end scene may be one) goes through the mixer's own loader, which hands back PCM
// already in the output format the mixer was opened with.
std::vector<uint8_t> decode_with_mixer(const std::string& path) {
  int freq = 0;
  Uint16 format = 0;
  int channels = 0;
  if (!Mix_QuerySpec(&freq, &format, &channels)) throw Refusal("the audio device is not open");
  if (freq != mixRate || format != AUDIO_S16SYS || channels != mixChannels) {
    throw Refusal("the audio device is not in the mixer's format");
  }
  Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
  if (!chunk) throw Refusal(Mix_GetError());
  std::vector<uint8_t> pcm(chunk->abuf, chunk->abuf + chunk->alen);
  Mix_FreeChunk(chunk);
  if (pcm.empty()) throw Refusal("no audio in file");
  return pcm;
}
}  // namespace

bool is_plain_file(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// ---- clips ------------------------------------------------------------------------------

void Clip::take_length() {
  size_ -= size_ % mixFrameBytes;
  lengthMs_ = static_cast<uint32_t>(frames() * 1000 / mixRate);
}

double Clip::length_seconds() const { return static_cast<double>(frames()) / mixRate; }

std::shared_ptr<Clip> Clip::from_pcm(std::vector<uint8_t> pcm) {
  auto owned = std::make_shared<const std::vector<uint8_t>>(std::move(pcm));
  std::shared_ptr<Clip> clip(new Clip());
  clip->data_ = owned->data();
  clip->size_ = owned->size();
  clip->storage_ = std::move(owned);
  clip->take_length();
  return clip;
}

std::shared_ptr<Clip> Clip::from_samples(const std::vector<int16_t>& stereoFrames) {
  std::vector<uint8_t> pcm(stereoFrames.size() * sizeof(int16_t));
  if (!pcm.empty()) std::memcpy(pcm.data(), stereoFrames.data(), pcm.size());  // an empty tone has no buffer
  return from_pcm(std::move(pcm));
}

std::shared_ptr<Clip> Clip::load_file(const std::string& path, size_t maxPcmBytes) {
  return ClipDecoder(nullptr, maxPcmBytes).load(path);
}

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

void ClipDecoder::refuse_past_limit(uint64_t frames, long rate) const {
  const long double bytes = static_cast<long double>(frames) * mixRate / rate * mixFrameBytes;
  if (bytes <= static_cast<long double>(maxPcmBytes_)) return;
  throw Refusal("it is too long (" + size_text(bytes) + " once decoded; a clip is at most " +
                           size_text(maxPcmBytes_) + ")");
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

uint8_t* ClipDecoder::destination(size_t bytes, bool converting) {
  direct_ = {};
  if (!store_ || converting) return work(bytes);
  direct_ = store_->allocate(bytes);
  return direct_.data;
}

uint8_t* ClipDecoder::grow(size_t bytes, size_t keep) {
  if (!direct_.data) return work(bytes, keep);
  uint8_t* larger = work(bytes);
  std::memcpy(larger, direct_.data, keep);
  direct_ = {};  // what it held in the store is left unused
  return larger;
}

size_t ClipDecoder::decode_ogg(const std::string& path) {
  VorbisFile file;
  int rc = ov_fopen(path.c_str(), &file.vf);
  if (rc != 0) {
    throw Refusal(rc == OV_ENOTVORBIS ? "not an Ogg Vorbis file"
                             : rc == OV_EREAD    ? "cannot be read"
                                                 : "damaged Ogg Vorbis header");
  }
  file.open = true;
  vorbis_info* info = ov_info(&file.vf, -1);
  int channels = info ? info->channels : 0;
  long rate = info ? info->rate : 0;
  if (channels < 1 || channels > 8 || rate < 1000 || rate > 384000) {
    throw Refusal("unsupported Ogg Vorbis stream");
  }
  SDL_AudioCVT cvt;
  const bool converting = build_converter(cvt, AUDIO_S16LSB, channels, static_cast<int>(rate));

  // Room for what the header says the stream holds; a stream that holds more still decodes whole,
  // up to the limit.
  const size_t frameBytes = static_cast<size_t>(channels) * 2;
  const ogg_int64_t total = ov_pcm_total(&file.vf, -1);
  if (total > 0) refuse_past_limit(static_cast<uint64_t>(total), rate);
  size_t room = total > 0 ? static_cast<size_t>(total) * frameBytes : size_t{1} << 16;
  uint8_t* at = total > 0 ? destination(room, converting) : work(room);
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
      throw Refusal("damaged Ogg Vorbis data");
    }
    if (!inPlace) {
      room = std::max(room * 2, filled + static_cast<size_t>(n));
      at = grow(room, filled);
      std::memcpy(at + filled, spill, static_cast<size_t>(n));
    }
    filled += static_cast<size_t>(n);
    refuse_past_limit(filled / frameBytes, rate);
  }
  if (filled == 0) throw Refusal("no audio in file");
  if (!converting) return filled - filled % mixFrameBytes;
  return convert_in_place(work(conversion_room(filled, cvt), filled), filled, cvt);
}

size_t ClipDecoder::decode_wav(const std::string& path) {
  if (std::optional<StreamLength> length = wav_length(path)) refuse_past_limit(length->frames, length->rate);
  SDL_AudioSpec wavFormat;
  Uint8* data = nullptr;
  Uint32 len = 0;
  if (!SDL_LoadWAV(path.c_str(), &wavFormat, &data, &len)) throw Refusal(SDL_GetError());
  std::unique_ptr<Uint8, decltype(&SDL_FreeWAV)> owned(data, &SDL_FreeWAV);
  // What was read, before conversion multiplies it: a header the check above could not follow is
  // held to the limit here.
  const uint64_t frameBytes = std::max<uint64_t>(SDL_AUDIO_BITSIZE(wavFormat.format) / 8 * wavFormat.channels, 1);
  if (wavFormat.freq > 0) refuse_past_limit(len / frameBytes, wavFormat.freq);
  SDL_AudioCVT cvt;
  const bool converting = build_converter(cvt, wavFormat.format, wavFormat.channels, wavFormat.freq);
  uint8_t* at = work(converting ? conversion_room(len, cvt) : std::max<size_t>(len, 1));
  std::memcpy(at, data, len);
  owned.reset();
  if (!converting) return len - len % mixFrameBytes;
  return convert_in_place(at, len, cvt);
}

std::shared_ptr<Clip> ClipDecoder::load(const std::string& path) {
  if (!is_plain_file(path)) throw Refusal("not a regular file");
  if (ends_with_ci(path, ".mp3")) {
    if (std::optional<double> seconds = mixer_stream_seconds(path)) {
      refuse_past_limit(static_cast<uint64_t>(*seconds * mixRate), mixRate);
    }
    std::vector<uint8_t> pcm = decode_with_mixer(path);
    refuse_past_limit(pcm.size() / mixFrameBytes, mixRate);
    return Clip::from_pcm(std::move(pcm));
  }
  direct_ = {};
  const size_t bytes = ends_with_ci(path, ".ogg") ? decode_ogg(path) : decode_wav(path);
  if (!store_) return Clip::from_pcm(std::vector<uint8_t>(work_.get(), work_.get() + bytes));
  PcmStore::Piece piece = std::exchange(direct_, {});
  if (!piece.data) {
    piece = store_->allocate(bytes);
    if (bytes > 0) std::memcpy(piece.data, work_.get(), bytes);
  }
  std::shared_ptr<Clip> clip(new Clip());
  clip->storage_ = std::move(piece.owner);
  clip->data_ = piece.data;
  clip->size_ = bytes;
  clip->take_length();
  return clip;
}

}  // namespace brannock
