// The audio thread's mixes, timed through the mixer's timer: when each began and ended, kept in
// room made beforehand, so that keeping them asks the audio thread for nothing.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <vector>

#include "libbrannock/mixer.hpp"

namespace bench {

// A 1,024-frame buffer at 44,100 Hz: the time the device gives each mix.
inline constexpr double mixPeriodMicros = 1024.0 * 1e6 / 44100.0;

class MixTimes {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  struct Mix {
    TimePoint began;
    TimePoint ended;
  };

  explicit MixTimes(size_t room = 1 << 16) : mixes_(room) {}
  ~MixTimes() { stop(); }
  MixTimes(const MixTimes&) = delete;
  MixTimes& operator=(const MixTimes&) = delete;

  // From now on, every mix the device makes is kept (as long as there is room), after those kept
  // before.
  void start();
  // No mix is kept after this returns, and none is being kept.
  void stop();

  // The mixes kept so far, in order. Only between stop() and the next start().
  std::vector<Mix> mixes() const;
  // Mix times in microseconds, and how many finished after their period ended (more than one
  // period after they began).
  std::vector<double> durations() const;
  size_t late() const;
  size_t dropped() const { return dropped_.load(); }

 private:
  static void mixed(void* self, TimePoint began, TimePoint ended);

  std::vector<Mix> mixes_;
  std::atomic<size_t> kept_{0};
  std::atomic<size_t> dropped_{0};
  brannock::Mixer::MixTimer timer_{&MixTimes::mixed, this};
};

}  // namespace bench
