#include "audio_timing.hpp"

#include <thread>

namespace bench {

void MixTimes::start() {
  brannock::Mixer::get_instance().set_mix_timer(&timer_);
}

void MixTimes::stop() {
  brannock::Mixer::get_instance().set_mix_timer(nullptr);
  // A mix that took the timer just before may still be under way: it ends within a period.
  std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long>(2 * mixPeriodMicros)));
}

void MixTimes::mixed(void* context, TimePoint began, TimePoint ended) {
  auto& self = *static_cast<MixTimes*>(context);
  const size_t at = self.kept_.load(std::memory_order_relaxed);
  if (at >= self.mixes_.size()) {
    self.dropped_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  self.mixes_[at] = {began, ended};
  self.kept_.store(at + 1, std::memory_order_release);  // one audio thread: no other writer
}

std::vector<MixTimes::Mix> MixTimes::mixes() const {
  return {mixes_.begin(), mixes_.begin() + static_cast<std::ptrdiff_t>(kept_.load(std::memory_order_acquire))};
}

std::vector<double> MixTimes::durations() const {
  std::vector<double> micros;
  for (const Mix& m : mixes()) micros.push_back(std::chrono::duration<double, std::micro>(m.ended - m.began).count());
  return micros;
}

size_t MixTimes::late() const {
  size_t late = 0;
  for (double us : durations()) late += us > mixPeriodMicros;
  return late;
}

}  // namespace bench
