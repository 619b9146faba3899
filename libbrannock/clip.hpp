// A clip: a sound decoded into memory in the one format the mixer plays, ready to start on a
// channel at once. Building one from samples lives here; reading files lives in clip_decoder.hpp.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace brannock {

// The format of every clip and of the audio device: 44100 Hz, 16-bit, stereo.
inline constexpr int mixRate = 44100;
inline constexpr int mixChannels = 2;
inline constexpr int mixFrameBytes = 4;

// The most a clip decoded whole may take in that format: 64 MB is about six minutes. A longer
// sound is music or ambience, which is streamed; a file that would decode past this is refused
// from what its header says, before anything of that size is made.
inline constexpr size_t clipPcmLimitBytes = size_t{64} << 20;

class Clip {
 public:
  Clip(const Clip&) = delete;
  Clip& operator=(const Clip&) = delete;

  // Decodes an OGG Vorbis, WAV or MP3 file. Throws a Refusal with the decoder's message,
  // or saying it is too long when it would take more than `maxPcmBytes`.
  static std::shared_ptr<Clip> load_file(const std::string& path, size_t maxPcmBytes = clipPcmLimitBytes);
  // Builds a clip from interleaved stereo 16-bit samples at 44100 Hz.
  static std::shared_ptr<Clip> from_samples(const std::vector<int16_t>& stereoFrames);
  // Builds a clip from already-converted PCM bytes in the mixer format (takes ownership).
  static std::shared_ptr<Clip> from_pcm(std::vector<uint8_t> pcm);

  uint32_t length_ms() const { return lengthMs_; }
  double length_seconds() const;
  size_t pcm_bytes() const { return size_; }
  size_t frames() const { return size_ / mixFrameBytes; }
  std::span<const uint8_t> pcm() const { return {data_, size_}; }

 private:
  friend class ClipDecoder;
  Clip() = default;
  void take_length();  // from the size, trimmed to whole frames
  std::shared_ptr<const void> storage_;  // owns the samples: a buffer of the clip's own, or a store's block
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  uint32_t lengthMs_ = 0;
};
using ClipPtr = std::shared_ptr<Clip>;

}  // namespace brannock
