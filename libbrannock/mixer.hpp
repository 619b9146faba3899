// The mixer: 32 channels of decoded clips and one music stream. The framework keeps its own
// table of what each channel plays (clip, v, L, R, loop, serial); the table is the truth for
// "busy", driven by the game's clock, and SDL_mixer follows it. That keeps a run on the manual
// clock deterministic, and lets a stale channel handle be told apart from a fresh one.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brannock {

// A clip decoded into memory in the mixer's output format (44100 Hz, 16-bit, stereo).
class Clip {
 public:
  ~Clip();
  Clip(const Clip&) = delete;
  Clip& operator=(const Clip&) = delete;

  // Decodes an OGG Vorbis, WAV or MP3 file. Throws std::runtime_error with the decoder's message.
  static std::shared_ptr<Clip> load_file(const std::string& path);
  // Builds a clip from interleaved stereo 16-bit samples at 44100 Hz.
  static std::shared_ptr<Clip> from_samples(const std::vector<int16_t>& stereoFrames);
  // Builds a clip from already-converted PCM bytes in the mixer format (takes ownership).
  static std::shared_ptr<Clip> from_pcm(std::vector<uint8_t> pcm);

  uint32_t length_ms() const { return lengthMs_; }
  double length_seconds() const;
  size_t pcm_bytes() const { return size_; }
  size_t frames() const { return size_ / 4; }
  std::span<const uint8_t> pcm() const { return {data_, size_}; }
  void* native() const { return chunk_; }  // the SDL_mixer chunk, for the platform code only

 private:
  friend class ClipDecoder;
  Clip() = default;
  void attach();
  std::shared_ptr<const void> storage_;  // owns the samples: a buffer of the clip's own, or a store's block
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  void* chunk_ = nullptr;
  uint32_t lengthMs_ = 0;
};
using ClipPtr = std::shared_ptr<Clip>;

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
// decoder per thread; several may share a store.
class ClipDecoder {
 public:
  explicit ClipDecoder(std::shared_ptr<PcmStore> store = nullptr) : store_(std::move(store)) {}

  // Throws std::runtime_error with the decoder's message, as Clip::load_file does.
  std::shared_ptr<Clip> load(const std::string& path);

 private:
  // The file decoded into the working memory; the bytes of the clip there.
  size_t decode_ogg(const std::string& path);
  size_t decode_wav(const std::string& path);
  // Working memory of at least `bytes`, keeping its first `keep` bytes when it has to grow.
  uint8_t* work(size_t bytes, size_t keep = 0);

  std::shared_ptr<PcmStore> store_;
  std::shared_ptr<uint8_t> work_;
  size_t workBytes_ = 0;
};

// What a play call hands back: the channel and the serial of that play. A default handle is
// "null". A handle whose play has ended, or whose channel now plays something else, is stale
// and changes nothing.
struct Channel {
  int index = -1;
  uint32_t serial = 0;
  explicit operator bool() const { return index >= 0; }
  bool operator==(const Channel&) const = default;
};

struct ChannelState {
  ClipPtr clip;
  double v = 1.0;
  double left = 1.0;
  double right = 1.0;
  bool loop = false;
  bool active = false;
  bool paused = false;
  uint32_t serial = 0;
  uint32_t startTick = 0;
  uint32_t pausedAt = 0;
};

class Mixer {
 public:
  static constexpr int channelCount = 32;

  static Mixer& get_instance();

  // Opens the audio device: 44100 Hz, 16-bit, stereo, 1024 frames, 32 channels.
  // Returns false with SDL's message in `error`.
  bool open(std::string& error);
  void close();
  bool is_open() const { return open_; }

  // The audio device has gone away (a headset pulled out, the sound server restarted; SDL says so,
  // or a test does). One-shot clips that were cut are dropped; the loops keep their channels and
  // handles, and with the music start again at their levels once the default device is reopened.
  void device_removed();
  bool device_lost() const { return deviceLost_; }
  // Between events: reopens a lost device, at once and then once every reopenIntervalMs. True
  // while the device is still lost.
  bool upkeep();
  static constexpr uint32_t reopenIntervalMs = 1000;
  // What the device itself does, as SDL_mixer reports it (the table above is what the game meant).
  bool device_playing(int index) const;
  int device_volume(int index) const;  // 0 to 128; -1 when no device is open
  bool device_playing_music() const;

  // Plays on the lowest idle channel (v = 1, gains (1, 1)), or on `channel`, which keeps its v
  // and its gains (a clip still playing there is stopped first, and a stop puts the gains back
  // to (1, 1)).
  Channel play(const ClipPtr& clip, bool loop, int channel = -1);
  std::optional<int> available_channel();

  // The handle still refers to the play that returned it and that play is going on.
  bool is_current(Channel ch);
  bool is_busy(Channel ch) { return is_current(ch); }
  bool channel_busy(int index);
  bool any_busy();

  // One value: gains (1, 1) and v = x. A pair: gains (a, b) and v = 1. Stale handles: no-op.
  void set_volume(Channel ch, double v);
  void set_volume_pair(Channel ch, double left, double right);
  void set_channel_volume(int index, double v);          // by number, even when idle
  void set_channel_volume_pair(int index, double l, double r);
  std::optional<double> get_volume(Channel ch);
  double channel_volume(int index) const { return table_[index].v; }

  void stop(Channel ch);
  void stop_channel(int index);
  void stop_all();
  void pause_all();
  void resume_all();
  // Multiplies the volume (v, or both gains) of every busy channel.
  void rescale_busy(double ratio);

  const ChannelState& state(int index);
  const std::array<ChannelState, channelCount>& table();

  // Music stream.
  bool play_music(const std::string& path, double volume);  // loops for ever
  void stop_music();
  void fade_out_music(int ms);
  bool music_playing() const;
  void set_music_volume(double volume);
  double music_volume() const { return musicVolume_; }
  void pause_music();
  void resume_music();
  bool music_paused() const { return musicPaused_; }

 private:
  void reap();  // ends one-shot clips whose time is up, by the game's clock
  void end_channel(int index);
  void apply_volume(int index);
  bool open_device(std::string& error);
  void restart_loops_and_music();
  void restart_music();

  std::array<ChannelState, channelCount> table_{};
  // What SDL_mixer was last told for each channel. Every call to it takes the audio device's
  // lock, and a sound that follows its object is set again every frame, mostly to the levels it
  // already has; those are not sent again. -1: not known, so the next level is sent.
  struct SentLevels {
    int volume = -1;
    int left = -1;
    int right = -1;
  };
  std::array<SentLevels, channelCount> sent_{};
  // One-shot clips end only as the tick moves on, or at once when a play of no length starts:
  // a second look in the same tick with no play since has nothing to reap.
  uint32_t reapedAt_ = 0;
  bool reapedThisTick_ = false;
  uint32_t nextSerial_ = 1;
  bool open_ = false;
  bool deviceLost_ = false;
  std::optional<uint32_t> lastReopen_;  // none: the next attempt may go at once
  void* music_ = nullptr;
  std::string musicPath_;  // to start the music again on a reopened device
  bool musicOn_ = false;
  bool musicPaused_ = false;
  double musicVolume_ = 1.0;
  uint32_t musicFadeEnd_ = 0;
};

}  // namespace brannock
