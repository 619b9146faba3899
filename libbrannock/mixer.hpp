// The mixer: 32 channels of decoded clips and one music stream. The framework keeps its own
// table of what each channel plays (clip, v, L, R, loop, serial); the table is the truth for
// "busy", driven by the game's clock, and the device follows it. That keeps a run on the manual
// clock deterministic, and lets a stale channel handle be told apart from a fresh one.
// SDL_mixer opens the device; the channels and the music are mixed here, so that starting,
// moving and panning a sound never asks for memory (SDL_mixer's channels copy every panned sound
// at every mix and register an effect per play, and its music decoder asks for memory as it goes).
// Music is read off the game thread (music_loader.hpp) and starts once it is ready: decoded whole
// like a clip, or, for a file too large for that (over musicDecodeLimitBytes) or in a format of
// its own, streamed by SDL_mixer.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "libbrannock/clip.hpp"
#include "libbrannock/music_loader.hpp"
#include "libbrannock/refusal.hpp"

namespace brannock {

// What a play call hands back: the channel and the serial of that play. A default handle is
// "null". A handle whose play has ended, or whose channel now plays something else, is stale
// and changes nothing.
struct Channel {
  int index = -1;
  uint32_t serial = 0;
  explicit operator bool() const { return index >= 0; }
  bool operator==(const Channel&) const = default;
};

// What the device plays on a channel: where it is in the clip's samples, and whether it goes on.
struct Voice {
  const uint8_t* pcm = nullptr;
  size_t frames = 0;
  size_t at = 0;  // the next frame to play
  bool loop = false;
  bool playing = false;
  bool paused = false;
  int32_t lowLeft = 0;  // where the muffle's low-pass has got to on each side
  int32_t lowRight = 0;
};

inline constexpr int fullVolume = 128;

// A channel's levels as the device uses them: volume 0 to fullVolume, each gain 0 to 255.
struct VoiceLevels {
  int volume = fullVolume;
  int left = 255;
  int right = 255;
  bool muffled = false;  // heard through a low-pass: a thing behind the listener in mono
};

// A fade of the music, counted in frames mixed: each stretch is heard at the share of the
// volume that is left.
struct MusicFade {
  size_t frames = 0;  // none: no fade
  size_t left = 0;
};

// How much a sound must be heard. An important one (a warning, a bite, the player's own doing)
// that finds every channel busy takes the channel of the quietest ordinary loop: that loop waits,
// silent, and comes back as soon as a channel is free. An ordinary sound is dropped then.
enum class SoundPriority { ordinary, important };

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
  bool important = false;
  bool muffled = false;
};

class Mixer {
 public:
  static constexpr int channelCount = 32;

  static Mixer& get_instance();  // the services' own (services.hpp)
  ~Mixer();

  // Opens the audio device: 44100 Hz, 16-bit, stereo, buffer_frames() (1024 unless the player
  // chose less delay), 32 channels. A device that
  // runs another way is converted to by SDL; the clips are always in this one format.
  // Refused with SDL's message.
  OrRefusal<> open();
  // Ending the game waits at most closeBoundMs for the device to close: a sound server that hangs
  // holds the device's thread in a write, and closing waits for that thread.
  static constexpr uint32_t closeBoundMs = 1000;
  void close();
  bool is_open() const { return open_; }

  // The device's buffer in frames: 1024, or 512 or 256 for a shorter wait from a key to its
  // sound. An open device is opened again at the new size. A device that will not open at a size,
  // or runs dry at it, is opened at the next larger one, and the player told in one line.
  static constexpr int largestBuffer = 1024;
  void set_buffer_frames(int frames);
  int buffer_frames() const { return bufferFrames_; }
  int open_buffer_frames() const { return openFrames_; }  // the size the device runs at
  using DeviceOpener = std::function<bool(int bufferFrames)>;  // true when opened
  void set_device_opener(DeviceOpener opener) { opener_ = std::move(opener); }
  void set_buffer_notice(std::function<void(const std::string&)> tell) { tellBuffer_ = std::move(tell); }
  // Mixes that came more than two buffers after the one before: the device ran dry.
  int late_mixes() const { return lateMixes_.load(std::memory_order_relaxed); }
  static constexpr int lateMixesBeforeFallback = 3;
  // The device did not close in time and was left to the end of the process: nothing of the
  // sound system may be shut down under it.
  bool left_closing() const { return leftClosing_; }
  // Hands the open device, and the mix timer on it, to `next`, a mixer with no device: the device
  // mixes for `next` from now on, and this mixer is closed without closing it (closing and opening
  // a device again is slow). What this mixer played is not heard again.
  void hand_device_to(Mixer& next);

  // An output device has gone away (a headset pulled out, the sound server restarted; SDL says so,
  // or a test does). `which` is the platform's number for it: 0, or another number than
  // device_id(), is a device the game does not play on and changes nothing. When it is the
  // mixer's own, one-shot clips that were cut are dropped; the loops keep their channels and
  // handles, and with the music start again at their levels once the default device is reopened.
  void device_removed(uint32_t which);
  bool device_lost() const { return deviceLost_; }
  // The platform's number for the device the mixer opened; 0 while none is open.
  uint32_t device_id() const { return deviceId_; }
  // Between events: starts music once it has been read, and reopens a lost device, at once and
  // then once every reopenIntervalMs. True while either is still to come (music being read, the
  // device still lost).
  bool upkeep();
  static constexpr uint32_t reopenIntervalMs = 1000;
  // What the audio thread adds into each buffer of `bytes` bytes of 16-bit stereo that the device
  // hands over (silence, or the music SDL_mixer streams): the music decoded whole and every
  // channel that plays, at its levels. `mixer` is the Mixer.
  static void mix_voices(void* mixer, uint8_t* stream, int bytes);
  // Told, on the audio thread, when each mix began and ended: for measuring how long the device
  // waits on us. It must neither block nor ask for memory. Unset, a mix costs one load more.
  struct MixTimer {
    void (*mixed)(void* context, std::chrono::steady_clock::time_point began,
                  std::chrono::steady_clock::time_point ended) = nullptr;
    void* context = nullptr;
  };
  // `timer` must outlive the device's use of it: until set_mix_timer(nullptr) and the mix after.
  void set_mix_timer(const MixTimer* timer) { mixTimer_.store(timer, std::memory_order_release); }
  // What the device itself does (the table above is what the game meant).
  bool device_playing(int index) const;
  int device_volume(int index) const;  // 0 to 128; -1 when no device is open
  bool device_playing_music() const;   // and not paused

  // Plays on the lowest idle channel (v = 1, gains (1, 1)), or on `channel`, which keeps its v
  // and its gains (a clip still playing there is stopped first, and a stop puts the gains back
  // to (1, 1)). With no channel idle, an important sound takes that of the quietest ordinary loop.
  Channel play(const ClipPtr& clip, bool loop, int channel = -1, SoundPriority priority = SoundPriority::ordinary);
  std::optional<int> available_channel();

  // The handle still refers to the play that returned it and that play is going on (a loop that
  // gave its channel away and waits for one is going on too).
  bool is_current(Channel ch);
  // Loops waiting for a channel to come back on.
  int loops_waiting() const { return waitingCount_; }
  bool is_busy(Channel ch) { return is_current(ch); }
  bool channel_busy(int index);
  bool any_busy();
  // How many channels the table holds as playing, as of the last look at the clock. It reads no
  // clock itself, so that an observer of a recorded session can ask without adding a reading the
  // replay would not take; a one-shot clip whose time is up still counts until the game next looks.
  int channels_held() const;

  // One value: gains (1, 1) and v = x. A pair: gains (a, b) and v = 1. Stale handles: no-op.
  void set_volume(Channel ch, double v);
  void set_volume_pair(Channel ch, double left, double right);
  void set_channel_volume(int index, double v);          // by number, even when idle
  void set_channel_volume_pair(int index, double l, double r);
  // Heard through a low-pass or plainly; a stop puts it back to plain. Stale handles: no-op.
  void set_muffled(Channel ch, bool muffled);
  // Both sides of the whole mix, music and clips alike, hear the same: their sum halved.
  void set_mono(bool mono) { mono_.store(mono, std::memory_order_relaxed); }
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

  // Music stream. Starting it asks for the first of `paths` that reads and returns at once; the
  // music is heard from the frame it is ready in, and counts as playing meanwhile. False when it
  // cannot play: no device, or (known at once only when read at once) no file that reads.
  static constexpr uintmax_t musicDecodeLimitBytes = brannock::musicDecodeLimitBytes;
  bool play_music(const std::vector<std::string>& paths, double volume);  // loops for ever
  bool play_music(const std::string& path, double volume) { return play_music(std::vector{path}, volume); }
  void stop_music();
  void fade_out_music(int ms);
  bool music_playing() const;
  void set_music_volume(double volume);
  double music_volume() const { return musicVolume_; }
  void pause_music();
  void resume_music();
  bool music_paused() const { return musicPaused_; }
  // Asked for and not yet ready.
  bool music_loading() const { return musicLoading_; }
  // The seams of the music's reading (music_loader.hpp): on its own thread or at once, and the
  // decoder.
  void set_music_read_at_once(bool atOnce) { musicLoader_.set_read_at_once(atOnce); }
  void set_music_decoder(MusicDecoder decoder) { musicLoader_.set_decoder(std::move(decoder)); }
  void set_music_stream_opener(MusicStreamOpener openStream) { musicLoader_.set_stream_opener(std::move(openStream)); }

 private:
  friend struct Services;  // which makes the one the game plays through
  Mixer();
  void reap();  // ends one-shot clips whose time is up, by the game's clock
  void end_channel(int index);
  // A loop that gave its channel to an important sound: its handle still moves, rescales and
  // stops it, and it plays on from where it was when a channel frees.
  struct WaitingLoop {
    ChannelState state;  // state.active: the place is taken
    size_t at = 0;       // the frame it goes on from
  };
  // Where the play of a handle is now: on a channel (one that waited may come back on another
  // than the handle's), or among the waiting loops. Neither for a stale handle.
  struct Place {
    int channel = -1;
    WaitingLoop* waiting = nullptr;
    explicit operator bool() const { return channel >= 0 || waiting; }
  };
  Place locate(Channel ch);
  std::optional<int> quietest_ordinary_loop() const;
  void make_loop_wait(int index);
  void bring_back_waiting_loops();
  void drop_waiting_loops();
  void apply_volume(int index);
  OrRefusal<> open_device();
  void reopen_at_size();
  void close_device_for_reopening();
  void fall_back_from_dry_device();
  void tell_buffer(int refused, int opened);
  void note_mix_gap(size_t frames);  // on the audio thread
  void play_on_device(uint32_t id);  // the device's mixes are this mixer's from now on
  void close_device();
  void reopen_lost_device();  // when the next attempt is due
  void restart_loops_and_music();
  void restart_music();
  bool start_music();
  // Music started again goes on fading where its fade had got to, or stops if that ended.
  void start_music_where_it_was();
  void start_loaded_music();  // the music asked for, once it is ready
  void set_music_paused(bool paused);

  std::array<ChannelState, channelCount> table_{};
  // Room for a waiting loop on every channel; a loop that finds no room (only a cut scene taking
  // channels by number could leave so many waiting) ends, as every loop did before.
  std::array<WaitingLoop, channelCount> waiting_{};
  int waitingCount_ = 0;

  // What the audio thread plays on each channel. Starting, stopping and pausing take the lock (the
  // audio thread holds it while it mixes a voice, so a clip is never read after the table lets it go);
  // the levels are one number each, set without it, so a sound that follows its object every
  // frame never waits for a mix.
  std::array<Voice, channelCount> voices_{};
  mutable std::mutex voicesLock_;
  // volume << 16 | left gain << 8 | right gain
  std::array<std::atomic<uint32_t>, channelCount> levels_{};
  VoiceLevels levels(int index) const;
  void start_voice(int index, size_t at = 0);
  void silence_voice(int index);
  // One-shot clips end only as the tick moves on, or at once when a play of no length starts:
  // a second look in the same tick with no play since has nothing to reap.
  uint32_t reapedAt_ = 0;
  bool reapedThisTick_ = false;
  uint32_t nextSerial_ = 1;
  bool open_ = false;
  bool leftClosing_ = false;
  bool deviceLost_ = false;
  uint32_t deviceId_ = 0;
  std::optional<uint32_t> lastReopen_;  // none: the next attempt may go at once
  MusicLoader musicLoader_;
  bool musicLoading_ = false;
  std::shared_ptr<void> music_;  // SDL_mixer's stream, for music that is not decoded whole
  ClipPtr musicClip_;      // music decoded whole, played on musicVoice_
  Voice musicVoice_;       // under voicesLock_, like the channels
  MusicFade musicFade_;    // under voicesLock_
  std::atomic<int> musicLevel_{fullVolume};
  std::atomic<const MixTimer*> mixTimer_{nullptr};
  std::atomic<bool> mono_{false};
  int bufferFrames_ = largestBuffer;
  int openFrames_ = largestBuffer;
  DeviceOpener opener_;
  std::function<void(const std::string&)> tellBuffer_;
  std::atomic<int> lateMixes_{0};
  std::chrono::steady_clock::time_point lastMix_{};  // the audio thread's own
  std::string musicPath_;  // to start the music again on a reopened device
  bool musicOn_ = false;
  bool musicPaused_ = false;
  double musicVolume_ = 1.0;
  uint32_t musicFadeEnd_ = 0;
};

// Adds `frames` stereo frames of 16-bit samples (read from bytes, as clips keep them) into `out`:
// each side scaled by its gain (0 to 255), then by the volume (0 to 128), and the sum held within
// the 16-bit range.
void mix_frames(int16_t* out, const uint8_t* pcm, size_t frames, VoiceLevels levels);
// Adds the next `frames` of what the voice plays into `out`: a loop goes round, a one-shot stops
// at its end (the rest of `out` as it was), a paused or stopped voice adds nothing.
// A muffled voice is heard through a one-pole low-pass, whose state the voice keeps.
void mix_voice(Voice& voice, int16_t* out, size_t frames, VoiceLevels levels);
// Each frame of `out` made the same on both sides: the sum of its sides, halved.
void fold_to_mono(int16_t* out, size_t frames);
// The same for music at `volume`, fading in stretches of fadeStepFrames while a fade runs; the
// music stops when the fade is over.
inline constexpr size_t fadeStepFrames = 64;
void mix_fading_voice(Voice& voice, MusicFade& fade, int16_t* out, size_t frames, int volume);

// Opens a file for SDL_mixer to stream as it plays, reading its headers: the music loader's
// opener, on its own thread.
std::shared_ptr<void> open_music_stream(const std::string& path);

}  // namespace brannock
