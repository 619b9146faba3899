// Music read off the game thread. A level's ambience is asked for as a list of files to try in
// order; the game goes on at once, and the first file that reads comes back when it is ready, for
// the mixer to start then. Decoding half a minute of Ogg takes longer than a frame, and a new wave
// or a life lost rebuilds the level in the middle of play.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "libbrannock/clip.hpp"

namespace brannock {

// Music whose file is at most this large is decoded whole (and then only up to clipPcmLimitBytes
// of samples, about six minutes); anything larger, or that does not decode, is streamed from its
// file as it plays. Nothing is refused for its length.
inline constexpr uintmax_t musicDecodeLimitBytes = uintmax_t{8} << 20;

// Music once read: decoded whole into `clip`, or opened to be streamed from its file (`stream`,
// the platform's own, closed with its last owner). Neither: no file of the list could be read.
struct LoadedMusic {
  std::string path;
  ClipPtr clip;
  std::shared_ptr<void> stream;
  explicit operator bool() const { return clip || stream; }
};

// Decodes a file whole; throws std::runtime_error when it cannot.
using MusicDecoder = std::function<ClipPtr(const std::string& path)>;
// What the game decodes music with: Clip::load_file.
ClipPtr decode_music_whole(const std::string& path);
// Opens a file to be streamed; null when it cannot.
using MusicStreamOpener = std::function<std::shared_ptr<void>(const std::string& path)>;

class MusicLoader {
 public:
  explicit MusicLoader(MusicStreamOpener openStream);
  // Leaves a read in progress to finish on its own: ending the game does not wait for a disk.
  ~MusicLoader();
  MusicLoader(const MusicLoader&) = delete;
  MusicLoader& operator=(const MusicLoader&) = delete;

  // The game reads on a thread of its own. Tests on the manual clock read at once, on the thread
  // that asks, so that what they start is there when they look.
  void set_read_at_once(bool atOnce);
  // Clip::load_file unless a test holds or slows the decoding.
  void set_decoder(MusicDecoder decoder);
  // The platform's own unless a test watches where streams are opened.
  void set_stream_opener(MusicStreamOpener openStream);

  // Asks for the first of `paths` that reads; whatever was asked before no longer counts.
  void request(std::vector<std::string> paths);
  void cancel();
  // What the last request came to, once it is ready; nothing while it is still being read or
  // when nothing is asked.
  std::optional<LoadedMusic> take_ready();

 private:
  struct Shared;
  static void read_requests(std::shared_ptr<Shared> shared);
  std::shared_ptr<Shared> shared_;
  bool atOnce_ = false;
  bool threadStarted_ = false;
};

}  // namespace brannock
