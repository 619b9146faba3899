// The sound bank and the playback calls every part of the game uses.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "libbrannock/mixer.hpp"

namespace brannock {

// A position on the level: x, or an x, y pair.
struct Pos {
  double x = 0.0;
  std::optional<double> y;
  Pos() = default;
  Pos(double xValue) : x(xValue) {}  // NOLINT: a bare number is a position
  Pos(double xValue, double yValue) : x(xValue), y(yValue) {}
};

// Sound key -> clip, in the order the keys were first found. Copies share the clips.
class SoundBank {
 public:
  using Entry = std::pair<std::string, ClipPtr>;

  const ClipPtr* find(const std::string& key) const;
  // The clip of `key`, or null when the bank has none.
  ClipPtr get(const std::string& key) const;
  bool contains(const std::string& key) const { return find(key) != nullptr; }
  // Adds a key at the end, or replaces the clip of a key already there (keeping its place).
  void set(const std::string& key, ClipPtr clip);
  bool erase(const std::string& key);
  const std::vector<Entry>& entries() const { return entries_; }
  std::vector<std::string> keys() const;
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void clear();
  size_t pcm_bytes() const;

 private:
  std::vector<Entry> entries_;
  std::unordered_map<std::string, size_t> index_;
};

// Sound key of a file below the sounds folder: relative path, "/" separated, without its last
// extension. Empty when the file is not a clip (only .ogg and .wav, any letter case).
std::string sound_key_for(const std::string& relativePath);
bool is_clip_file_name(const std::string& name);

struct BankLoadReport {
  std::vector<std::string> errors;  // one per file that failed, "path: reason"
};
// Walks `folder` and decodes every clip into a bank. A file that fails is skipped and reported;
// every other clip stays, and so does a folder that cannot be read. A missing folder gives an empty
// bank and no error. A clip that would take more than clipPcmLimitBytes decoded is refused.
SoundBank load_sound_bank(const std::string& folder, BankLoadReport* report = nullptr);

struct PlayOptions {
  double volume = 1.0;
  bool loop = false;
  std::optional<Pos> playerPos;
  std::optional<Pos> objPos;
  std::optional<double> centerDistance;
  bool pattern = false;
  bool interrupt = false;
  bool pause = false;
  bool cutScene = false;
  // Warnings, bites and the player's own doing are important: heard even when every channel is
  // busy, in place of the quietest loop (mixer.hpp).
  SoundPriority priority = SoundPriority::ordinary;
  // A warning cue (a bite or an edge ahead): heard at the player's cue volume on top of the
  // effects volume.
  bool cue = false;
};
// A plain play of an important sound.
inline constexpr PlayOptions importantSound{.priority = SoundPriority::important};

// The one entry point for effects. A key not in the bank, a pattern without match, a sound out
// of hearing or no free channel (for an important sound: nor a loop to take one from) all give a
// null channel.
Channel play_sound(const SoundBank& sounds, const std::string& key, const PlayOptions& options = {});
// A clip already looked up, played where it is heard alike on both sides: positions and `pause`
// are not used.
Channel play_sound(const ClipPtr& clip, const PlayOptions& options = {});
// A clip already looked up, played exactly as play_sound plays a key (every option but `pattern`):
// for sounds that a frame starts again and again without asking the bank each time.
Channel play_clip(const ClipPtr& clip, const PlayOptions& options = {});

// A random key that the regular expression `pattern` matches at its start, or nothing.
std::optional<std::string> find_matching_sound(const std::string& pattern, const SoundBank& sounds);
// Every clip whose key `pattern` matches at its start, in the bank's order: a caller that picks
// among them again and again asks once (a random pick with `choice` is the one play_random makes).
std::vector<ClipPtr> find_matching_clips(const std::string& pattern, const SoundBank& sounds);

Channel play_random(const SoundBank& sounds, const std::string& soundName, bool pause = false,
                    bool interrupt = false);
Channel play_ambiance(const SoundBank& sounds, const std::vector<std::string>& soundNames,
                      int probability, bool randomLocation = false);
void cut_scene(const SoundBank& sounds, const std::string& soundName);
void cut_scene(const ClipPtr& clip);
void play_bgm(const std::string& musicFile);
std::optional<int> get_available_channel();

}  // namespace brannock
