// Key to sound: how long after the player presses attack, jump or throw the sound it starts has
// been mixed, on the real clock, with the frames paced as the story loop paces them. The keys go
// through SDL's own event queue, pressed from a thread of their own at times of their own, so a
// press meets the frames as a player's does (waiting for the next one at normal latency, starting
// it below); the time runs from the moment SDL stamps the
// key event (read on the steady clock as the event is pushed, as SDL's own stamp counts whole
// milliseconds) to the end of the audio device's mix that first takes the sound in. A real device
// queues one more buffer before that mix is heard, so the figure adds it, and runs once for each
// latency the player can choose.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/frame_clock.hpp"
#include "audio_timing.hpp"
#include "figures.hpp"
#include "libbrannock/clock.hpp"
#include "libbrannock/mixer.hpp"
#include "world.hpp"

namespace key = brannock::key;
using Clock = std::chrono::steady_clock;

namespace {

// Enough presses that the 99th percentile is not simply the slowest one: a frame and a buffer
// are the whole budget, so the slowest of a few dozen is always close to it.
constexpr int presses = 200;
constexpr double frameMicros = 1e6 / 60;
// At the shortest buffer the player should hear the sound within this.
constexpr double lowestCeilingMicros = 25000;
// Attack, jump and throw in turn; the jump comes round again only after the last one has landed.
constexpr brannock::Key pressedKeys[] = {key::Up, key::LCtrl, key::F};

// The keys as SDL's queue gives them, each with its timestamp; the held keys follow the events
// taken, as the window's keyboard state follows the events it queues.
class QueuedKeys : public brannock::InputBackend {
 public:
  bool poll(brannock::Event& out) override {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (take(e, out)) return true;
    }
    return false;
  }
  // As the game's own backend waits: on SDL's queue, woken by what is pushed to it.
  bool wait(brannock::Event& out, int timeoutMs) override {
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      if (left <= 0) return poll(out);
      SDL_Event e;
      if (SDL_WaitEventTimeout(&e, static_cast<int>(left)) && take(e, out)) return true;
    }
  }
  void discard_pending() override {}
  bool is_key_down(brannock::Key k) override { return std::find(held_.begin(), held_.end(), k) != held_.end(); }
  brannock::Mod mod_state() override { return brannock::mod::None; }

  // The number (from 0) of the press taken since the last ask, if there was one.
  std::optional<int> take_press() {
    std::optional<int> press = lastPress_;
    lastPress_.reset();
    return press;
  }

 private:
  bool take(const SDL_Event& e, brannock::Event& out) {
    if (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP) return false;
    const brannock::Key k = e.key.keysym.sym;
    out = brannock::Event{};
    out.key = k;
    if (e.type == SDL_KEYDOWN) {
      out.type = brannock::EventType::KeyDown;
      if (std::find(held_.begin(), held_.end(), k) == held_.end()) held_.push_back(k);
      lastPress_ = pressesTaken_++;
    } else {
      out.type = brannock::EventType::KeyUp;
      held_.erase(std::remove(held_.begin(), held_.end(), k), held_.end());
    }
    return true;
  }

  std::vector<brannock::Key> held_;
  int pressesTaken_ = 0;
  std::optional<int> lastPress_;
};

void push_key(uint32_t type, brannock::Key k) {
  SDL_Event e{};
  e.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = static_cast<SDL_Keycode>(k);
  e.key.keysym.scancode = SDL_GetScancodeFromKey(static_cast<SDL_Keycode>(k));
  SDL_PushEvent(&e);  // SDL stamps it as it queues it
}

uint32_t newest_serial() {
  uint32_t newest = 0;
  for (const auto& channel : brannock::Mixer::get_instance().table()) newest = std::max(newest, channel.serial);
  return newest;
}

nlohmann::json quiet_level() {
  return {{"level_id", 1},
          {"name", "Key to sound"},
          {"boundaries", {{"left", 0}, {"right", 100}}},
          {"objects", {{{"x", 40}, {"y", 0}, {"sound", "jack_o_lantern"}}, {{"x", 60}, {"y", 0}, {"sound", "hand_of_glory"}}}}};
}

struct Press {
  int number;  // from 0, in the order pressed
  Clock::time_point soundStarted;  // the frame that started the sound had finished by then
};

const char* latency_name(int bufferFrames) {
  return bufferFrames >= brannock::Mixer::largestBuffer ? "normal" : bufferFrames >= 512 ? "low" : "lowest";
}

double buffer_micros(int bufferFrames) { return bufferFrames * 1e6 / 44100.0; }

}  // namespace

static void BM_Figure10_KeyToSound(benchmark::State& state) {
  const int bufferFrames = static_cast<int>(state.range(0));
  const std::string name = std::string("key to sound, latency ") + latency_name(bufferFrames);
  bench::measure_once(state, name, [&] {
    brannock::Headless::start(mirk::gameTitle).reset();
    bench::use_silent_voice();
    auto app = bench::story_app();
    auto& mixer = brannock::Mixer::get_instance();
    mixer.set_buffer_frames(bufferFrames);
    // The next figure gets the device at the size it expects, whatever happens here.
    struct RestoreBuffer {
      ~RestoreBuffer() { brannock::Mixer::get_instance().set_buffer_frames(brannock::Mixer::largestBuffer); }
    } restore;
    if (mixer.open_buffer_frames() != bufferFrames) {
      throw std::runtime_error("the device would not play with " + std::to_string(bufferFrames) + " frames");
    }
    app->play.player = std::make_unique<mirk::Player>(50, 0, app->play.get_sounds());
    app->play.currentLevel = std::make_unique<mirk::Level>(quiet_level(), app->play.get_sounds(), *app->play.player, app->play.currentGame);
    app->play.player->set_god_mode(true);
    for (int i = 0; i < presses; ++i) app->play.player->add_jack_o_lantern();
    auto queued = std::make_unique<QueuedKeys>();
    QueuedKeys& keys = *queued;
    brannock::Input::get_instance().set_backend(std::move(queued));
    brannock::set_clock(brannock::make_real_clock());
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

    // When each press was pushed, written before the push: the game thread reads it only after
    // taking the event from SDL's queue, which orders the two.
    std::vector<Clock::time_point> pushedAt(presses);
    bench::MixTimes mixes;
    mixes.start();
    std::atomic<bool> pressing{true};
    std::thread player([&] {
      std::mt19937 rng(7);
      // Each key comes round every third press, after its cooldown (the jump's: its landing).
      std::uniform_int_distribution<int> gap(350, 450);
      for (int i = 0; i < presses; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(gap(rng)));
        const brannock::Key k = pressedKeys[i % 3];
        pushedAt[static_cast<size_t>(i)] = Clock::now();
        push_key(SDL_KEYDOWN, k);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        push_key(SDL_KEYUP, k);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      pressing = false;
    });

    std::vector<Press> heard;
    int silent = 0;
    // As the story loop does at this latency: below normal a press starts its frame at once.
    mirk::FrameClock frames(bufferFrames < brannock::Mixer::largestBuffer);
    while (pressing) {
      const uint32_t now = brannock::get_ticks();
      brannock::Event e;
      while (brannock::poll_event(e)) {
      }
      const std::optional<int> press = keys.take_press();
      const uint32_t before = newest_serial();
      app->play.advance_frame(now);
      app->play.currentLevel->handle_collisions();
      if (press) {
        if (newest_serial() > before) {
          heard.push_back({*press, Clock::now()});
        } else {
          ++silent;
        }
      }
      frames.wait_for_next_frame();
    }
    player.join();
    mixes.stop();
    const int ranAt = mixer.open_buffer_frames();
    brannock::Headless::start(mirk::gameTitle).reset();
    if (ranAt != bufferFrames) {
      throw std::runtime_error("the device ran dry at " + std::to_string(bufferFrames) + " frames and fell back to " + std::to_string(ranAt));
    }

    const std::vector<bench::MixTimes::Mix> mixed = mixes.mixes();
    // What the device still holds before the mix that took the sound in: one buffer.
    const double queuedMicros = buffer_micros(bufferFrames);
    std::vector<double> micros;
    for (const Press& p : heard) {
      // The first mix begun once the frame that started the sound was over (one begun during that
      // frame may have taken it already, so this errs long, by a period at most, now and then).
      auto first = std::find_if(mixed.begin(), mixed.end(), [&](const auto& m) { return m.began >= p.soundStarted; });
      if (first == mixed.end()) continue;
      const Clock::time_point pressed = pushedAt[static_cast<size_t>(p.number)];
      micros.push_back(std::chrono::duration<double, std::micro>(first->ended - pressed).count() + queuedMicros);
    }
    if (micros.size() < static_cast<size_t>(presses * 3 / 4)) {
      throw std::runtime_error("only " + std::to_string(micros.size()) + " of " + std::to_string(presses) +
                               " presses were heard (" + std::to_string(silent) + " started no sound)");
    }
    // The floor of a press read once a frame: it waits up to a frame to be read, the mix up to a
    // buffer to begin, and the device a buffer more to play it. Below normal latency a press
    // starts its frame and so waits for no frame: there the figure comes in under this floor.
    const double floorMicros = frameMicros + 2 * queuedMicros;
    const double p99 = bench::percentile(micros, 0.99);
    const bool lowest = bufferFrames < 512;
    std::string note = "99th percentile of " + std::to_string(micros.size()) + " presses of attack, jump and throw at " +
                       std::to_string(bufferFrames) + " frames, one buffer queued; median " +
                       std::to_string(static_cast<int>(bench::median(micros))) + " us";
    if (lowest) note += "; at most " + std::to_string(static_cast<int>(lowestCeilingMicros)) + " us";
    bench::record_figure({.name = name,
                          .measured = p99,
                          .reference = floorMicros,
                          .unit = "us",
                          .referenceIs = bench::Reference::Floor,
                          .target = 1.0,
                          .note = note,
                          .noteHolds = !lowest || p99 <= lowestCeilingMicros});
  });
}
BENCHMARK(BM_Figure10_KeyToSound)
    ->Arg(brannock::Mixer::largestBuffer)
    ->Arg(512)
    ->Arg(256)
    ->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
