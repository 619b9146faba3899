// Reading clip files: the decoder that turns OGG Vorbis, WAV and MP3 files into clips, and the
// store their samples are cut from when a whole sound folder is read at start-up. Only the code
// that loads sounds needs this; playing them needs clip.hpp alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "libbrannock/clip.hpp"

namespace brannock {

// A regular file. The decoders and the music stream read with plain blocking reads: a pipe or a
// device where a sound file should be would stall the game for ever.
bool is_plain_file(const std::string& path);

// Memory for the samples of many clips decoded together (a sound folder at start-up): large
// blocks that the system may back with huge pages, shared by the clips cut from them and freed
// with the last of those. Touching fresh memory one small page at a time is what decoding a
// sound set would otherwise spend much of its time on. Safe to use from several threads.
class PcmStore {
 public:
  static constexpr size_t defaultBlockBytes = size_t{32} << 20;

  explicit PcmStore(size_t blockBytes = defaultBlockBytes) : blockBytes_(blockBytes) {}

  struct Piece {
    uint8_t* data = nullptr;
    std::shared_ptr<const void> owner;  // keeps the block alive
  };
  // Room for `bytes`, from the current block or a new one (a request larger than a block gets a
  // block of its own). Throws std::bad_alloc when the system has no memory to give.
  Piece allocate(size_t bytes);

 private:
  const size_t blockBytes_;
  std::mutex mutex_;
  std::shared_ptr<uint8_t> block_;
  size_t used_ = 0;
};

// Decodes clip files one after another, keeping its working memory from one file to the next, and
// cuts each clip's samples from `store` (without one, each clip gets a buffer of its own). One
// decoder per thread; several may share a store. A file whose samples would take more than
// `maxPcmBytes` is refused.
class ClipDecoder {
 public:
  explicit ClipDecoder(std::shared_ptr<PcmStore> store = nullptr, size_t maxPcmBytes = clipPcmLimitBytes)
      : store_(std::move(store)), maxPcmBytes_(maxPcmBytes) {}

  // Throws a Refusal with the decoder's message, as Clip::load_file does.
  std::shared_ptr<Clip> load(const std::string& path);

 private:
  // The file decoded into the working memory; the bytes of the clip there.
  size_t decode_ogg(const std::string& path);
  size_t decode_wav(const std::string& path);
  // Working memory of at least `bytes`, keeping its first `keep` bytes when it has to grow.
  uint8_t* work(size_t bytes, size_t keep = 0);
  // Where a stream that says its length is decoded: straight into the store when it needs no
  // conversion (nothing to copy after), else the working memory.
  uint8_t* destination(size_t bytes, bool converting);
  // Room for `bytes` in the working memory with the first `keep` decoded bytes in it, wherever
  // they were.
  uint8_t* grow(size_t bytes, size_t keep);
  // Throws when `frames` at `rate` would take more than the limit in the mixer's format.
  void refuse_past_limit(uint64_t frames, long rate) const;

  std::shared_ptr<PcmStore> store_;
  size_t maxPcmBytes_;
  PcmStore::Piece direct_;  // the clip decoded straight into the store, if it was
  std::shared_ptr<uint8_t> work_;
  size_t workBytes_ = 0;
};

}  // namespace brannock
