#include "libbrannock/music_loader.hpp"

#include <condition_variable>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>

#include "libbrannock/clip_decoder.hpp"

namespace fs = std::filesystem;

namespace brannock {

namespace {

// The clip decoded last, and its file as it was then: a new wave that draws the ambience already
// heard starts it again without decoding it again. Only the last one is kept.
struct Remembered {
  std::string path;
  uintmax_t size = 0;
  fs::file_time_type written{};
  ClipPtr clip;
};

}  // namespace

ClipPtr decode_music_whole(const std::string& path) { return Clip::load_file(path); }

struct MusicLoader::Shared {
  explicit Shared(MusicStreamOpener opener) : openStream(std::move(opener)) {}

  MusicStreamOpener openStream;  // under `lock`, like the decoder
  // Guards the request and its answer; never held while a file is read.
  std::mutex lock;
  std::condition_variable asked;
  uint64_t latest = 0;  // the number of the last request (or cancel)
  std::optional<std::vector<std::string>> waiting;  // asked for, not yet begun
  std::optional<LoadedMusic> answer;                // for `latest` only
  MusicDecoder decoder = decode_music_whole;
  bool stopping = false;

  // One read at a time, whichever thread reads; it guards `remembered` as well.
  std::mutex reading;
  Remembered remembered;

  LoadedMusic read_first(const std::vector<std::string>& paths, const MusicDecoder& decode, const MusicStreamOpener& opener);
  LoadedMusic read_one(const std::string& path, const MusicDecoder& decode, const MusicStreamOpener& opener);
  // Files the answer when `number` is still the latest request; hands back what is not wanted.
  LoadedMusic answer_unless_stale(uint64_t number, LoadedMusic music);
};

LoadedMusic MusicLoader::Shared::read_first(const std::vector<std::string>& paths, const MusicDecoder& decode, const MusicStreamOpener& opener) {
  std::lock_guard hold(reading);
  for (const std::string& path : paths) {
    if (LoadedMusic music = read_one(path, decode, opener)) return music;
  }
  return {};
}

LoadedMusic MusicLoader::Shared::read_one(const std::string& path, const MusicDecoder& decode, const MusicStreamOpener& opener) {
  if (!is_plain_file(path)) return {};  // a pipe would hold the read for ever
  std::error_code sizeError, timeError;
  const uintmax_t size = fs::file_size(path, sizeError);
  const fs::file_time_type written = fs::last_write_time(path, timeError);
  if (sizeError) return {};
  const Remembered& last = remembered;
  if (!timeError && last.clip && last.path == path && last.size == size && last.written == written) {
    return {path, last.clip, nullptr};
  }
  if (size <= musicDecodeLimitBytes) {
    try {
      if (ClipPtr clip = decode(path)) {
        remembered = timeError ? Remembered{} : Remembered{path, size, written, clip};
        return {path, std::move(clip), nullptr};
      }
    } catch (const std::exception&) {
      // Too long to hold, or a format only the stream knows: it is streamed.
    }
  }
  if (std::shared_ptr<void> stream = opener(path)) return {path, nullptr, std::move(stream)};
  return {};
}

LoadedMusic MusicLoader::Shared::answer_unless_stale(uint64_t number, LoadedMusic music) {
  std::lock_guard hold(lock);
  if (number != latest) return music;
  answer = std::move(music);
  return {};
}

MusicLoader::MusicLoader(MusicStreamOpener openStream) : shared_(std::make_shared<Shared>(std::move(openStream))) {}

MusicLoader::~MusicLoader() {
  std::lock_guard hold(shared_->lock);
  shared_->stopping = true;
  shared_->asked.notify_all();
}

void MusicLoader::set_read_at_once(bool atOnce) { atOnce_ = atOnce; }

void MusicLoader::set_decoder(MusicDecoder decoder) {
  std::lock_guard hold(shared_->lock);
  shared_->decoder = std::move(decoder);
}

void MusicLoader::set_stream_opener(MusicStreamOpener openStream) {
  std::lock_guard hold(shared_->lock);
  shared_->openStream = std::move(openStream);
}

void MusicLoader::request(std::vector<std::string> paths) {
  std::optional<LoadedMusic> dropped;  // closed once the lock is let go
  uint64_t number = 0;
  MusicDecoder decode;
  MusicStreamOpener opener;
  {
    std::lock_guard hold(shared_->lock);
    number = ++shared_->latest;
    dropped = std::exchange(shared_->answer, std::nullopt);
    if (!atOnce_) {
      shared_->waiting = std::move(paths);
      shared_->asked.notify_one();
    } else {
      decode = shared_->decoder;
      opener = shared_->openStream;
    }
  }
  if (atOnce_) {
    shared_->answer_unless_stale(number, shared_->read_first(paths, decode, opener));
    return;
  }
  if (!threadStarted_) {
    std::thread(&MusicLoader::read_requests, shared_).detach();
    threadStarted_ = true;
  }
}

void MusicLoader::cancel() {
  std::optional<LoadedMusic> dropped;
  std::lock_guard hold(shared_->lock);
  ++shared_->latest;
  shared_->waiting.reset();
  dropped = std::exchange(shared_->answer, std::nullopt);
}

std::optional<LoadedMusic> MusicLoader::take_ready() {
  std::lock_guard hold(shared_->lock);
  return std::exchange(shared_->answer, std::nullopt);
}

// The reading thread: one request at a time, the latest one; a request overtaken while it was
// read is dropped.
void MusicLoader::read_requests(std::shared_ptr<Shared> shared) {
  for (;;) {
    uint64_t number = 0;
    std::vector<std::string> paths;
    MusicDecoder decode;
    MusicStreamOpener opener;
    {
      std::unique_lock hold(shared->lock);
      shared->asked.wait(hold, [&] { return shared->waiting || shared->stopping; });
      if (shared->stopping) return;
      number = shared->latest;
      paths = std::move(*shared->waiting);
      shared->waiting.reset();
      decode = shared->decoder;
      opener = shared->openStream;
    }
    shared->answer_unless_stale(number, shared->read_first(paths, decode, opener));
  }
}

}  // namespace brannock
