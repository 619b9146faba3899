#include "libbrannock/tones.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "libbrannock/clock.hpp"
#include "libbrannock/display.hpp"
#include "libbrannock/input.hpp"
#include "libbrannock/mixer.hpp"

namespace brannock {

ClipPtr generate_tone(double frequency, double duration, int sampleRate, double volume) {
  double exact = std::floor(static_cast<double>(sampleRate) * duration);
  size_t frames = std::isfinite(exact) && exact > 0 ? static_cast<size_t>(exact) : 0;
  std::vector<int16_t> samples(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    double phase = 2.0 * std::numbers::pi * frequency * static_cast<double>(i) * duration / static_cast<double>(frames);
    double value = std::trunc(std::sin(phase) * 32767.0 * volume);
    auto sample = static_cast<int16_t>(std::clamp(value, -32768.0, 32767.0));
    samples[2 * i] = sample;
    samples[2 * i + 1] = sample;
  }
  return Clip::from_samples(samples);
}

namespace {

constexpr uint32_t powerBarFrameMs = 25;  // 40 frames a second
constexpr uint32_t barGrey = 0x646464;
constexpr uint32_t markerRed = 0xFF0000;

// The tones of the last few frames still sound over each other; Space silences all of them.
class ToneVoices {
 public:
  void add(Channel ch) {
    if (!ch) return;
    voices_[next_] = ch;
    next_ = (next_ + 1) % voices_.size();
  }
  void stop() {
    for (Channel ch : voices_) Mixer::get_instance().stop(ch);
  }

 private:
  std::array<Channel, 8> voices_{};
  size_t next_ = 0;
};

enum class BarChoice { None, Chosen, Left };

BarChoice read_bar_keys() {
  Event e;
  while (poll_event(e)) {
    if (e.type != EventType::KeyDown) continue;
    if (e.key == key::Space) return BarChoice::Chosen;
    if (e.key == key::Escape) return BarChoice::Left;
  }
  return BarChoice::None;
}

// Keeps each bar at 40 frames a second on the game's clock.
void wait_for_next_frame(uint32_t& nextFrame) {
  nextFrame += powerBarFrameMs;
  uint32_t now = get_ticks();
  if (nextFrame > now) {
    wait(nextFrame - now);
  } else {
    nextFrame = now;
  }
}

std::optional<int> finish_bar(BarChoice choice, ToneVoices& voices, int value) {
  voices.stop();
  if (choice == BarChoice::Left) return std::nullopt;
  return value;
}

void draw_x_bar(int p) {
  Display& display = Display::get_instance();
  int barWidth = display.width() - 40;
  int middle = display.height() / 2;
  display.clear();
  display.fill_rect(20, middle - 10, barWidth, 20, barGrey);
  int markerX = static_cast<int>(20 + (p + 50) / 100.0 * barWidth) - 5;
  display.fill_rect(markerX, middle - 20, 10, 40, markerRed);
  display.present();
}

void draw_y_bar(int q) {
  Display& display = Display::get_instance();
  int barHeight = display.height() - 40;
  int centre = display.width() / 2;
  display.clear();
  display.fill_rect(centre - 10, 20, 20, barHeight, barGrey);
  int markerY = static_cast<int>(20 + (100 - q) / 100.0 * barHeight) - 5;
  display.fill_rect(centre - 20, markerY, 40, 10, markerRed);
  display.present();
}

}  // namespace

std::optional<int> x_powerbar() {
  Mixer& mixer = Mixer::get_instance();
  const ClipPtr tone = generate_tone(440);
  ToneVoices voices;
  int p = -50;
  int direction = 1;
  uint32_t nextFrame = get_ticks();
  for (;;) {
    // The tone is how the player aims, like a menu click: its sides follow the position alone,
    // whatever the effects level, so turning the effects down never hides where the bar stands.
    Channel ch = mixer.play(tone, false);
    mixer.set_volume_pair(ch, (50 - p) / 100.0, (p + 50) / 100.0);
    voices.add(ch);
    draw_x_bar(p);
    BarChoice choice = read_bar_keys();
    if (choice != BarChoice::None) return finish_bar(choice, voices, p);
    p += direction;
    if (p > 50) {
      p = 50;
      direction = -1;
    } else if (p < -50) {
      p = -50;
      direction = 1;
    }
    wait_for_next_frame(nextFrame);
  }
}

std::optional<int> y_powerbar() {
  Mixer& mixer = Mixer::get_instance();
  std::array<ClipPtr, 101> tones;  // one per power, made the first time it is reached
  ToneVoices voices;
  int q = 0;
  int direction = 1;
  uint32_t nextFrame = get_ticks();
  for (;;) {
    ClipPtr& tone = tones[static_cast<size_t>(std::clamp(q, 0, 100))];
    if (!tone) tone = generate_tone(220 + 5 * q);
    Channel ch = mixer.play(tone, false);  // the pitch is the power: played as it is, centred
    voices.add(ch);
    draw_y_bar(q);
    BarChoice choice = read_bar_keys();
    if (choice != BarChoice::None) return finish_bar(choice, voices, q);
    q += direction;
    if (q >= 100 || q <= 0) direction = -direction;
    wait_for_next_frame(nextFrame);
  }
}

}  // namespace brannock
