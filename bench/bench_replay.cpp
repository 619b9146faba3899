// The replay harness plays a recorded session as fast as it can: the first story level walked for
// twenty seconds of game time, then left through the game-over screen.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "figures.hpp"
#include "libbrannock/clock.hpp"
#include "libbrannock/replay.hpp"
#include "src/game_selection.hpp"
#include "world.hpp"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t walkMs = 20000;

void play_level_one(mirk::Mirkhallow& app) {
  if (app.play.load_level(1)) app.story.play(1);
}

// Plays the walk on the manual clock while recording it; gives the session's length in game ms.
uint32_t record_walk(const fs::path& file) {
  brannock::Headless& framework = brannock::Headless::start(mirk::gameTitle);
  auto manual = std::make_unique<brannock::ManualClock>(1000);
  brannock::ManualClock* clock = manual.get();
  brannock::ScriptedInput& script = framework.input();
  script.use_clock(clock);  // the script's own timing is not part of the session
  for (int i = 0; i < 8; ++i) script.press(brannock::key::Return);  // the level's introduction
  script.key_down(brannock::key::Right).pause(walkMs).key_up(brannock::key::Right).press(brannock::key::Escape);
  for (int i = 0; i < 8; ++i) script.press(brannock::key::Return);  // the report and the score table
  if (auto recording = brannock::start_recording(file.string(), std::move(manual)); !recording) throw recording.refusal();
  const uint32_t start = clock->ticks();
  {
    auto app = bench::story_app();
    play_level_one(*app);
  }
  const uint32_t length = clock->ticks() - start;
  brannock::stop_session();
  return length;
}

// What every frame asks of the outside world, as the game loop does: the time, the events that
// came, the held keys and modifiers, and the frame's wait.
void outside_world_frame() {
  brannock::get_ticks();
  brannock::Event e;
  while (brannock::poll_event(e)) {
  }
  brannock::is_key_held(brannock::key::Right);
  brannock::is_key_held(brannock::key::LShift);
  brannock::mod_state();
  brannock::wait(16);
}

constexpr int readerWarmUpFrames = 60;
constexpr int readerCountedFrames = 600;

}  // namespace

// The replay reader on its own, without the game: steady frames played back from a recording in
// which a key stays held must take nothing from the heap.
static void BM_Figure5b_ReplayReaderAllocations(benchmark::State& state) {
  bench::measure_once(state, "allocations/frame replay reader", [&] {
    const fs::path file = fs::temp_directory_path() / ("mirk-bench-reader-" + std::to_string(::getpid()) + ".txt");
    brannock::Headless& framework = brannock::Headless::start(mirk::gameTitle);
    auto manual = std::make_unique<brannock::ManualClock>(1000);
    framework.input().use_clock(manual.get());
    framework.input().pause(100).key_down(brannock::key::Right, brannock::mod::LShift);
    if (auto recording = brannock::start_recording(file.string(), std::move(manual)); !recording) throw recording.refusal();
    for (int f = 0; f < readerWarmUpFrames + readerCountedFrames; ++f) outside_world_frame();
    brannock::stop_session();

    brannock::Headless::start(mirk::gameTitle);
    if (auto replay = brannock::start_replay(file.string()); !replay) throw replay.refusal();
    for (int f = 0; f < readerWarmUpFrames; ++f) outside_world_frame();
    const uint64_t before = bench::allocation_count();
    const uint64_t beforeElsewhere = bench::allocations_off_game_thread();
    bench::trace_allocations(true);
    for (int f = 0; f < readerCountedFrames; ++f) outside_world_frame();
    bench::trace_allocations(false);
    bench::record_allocations("allocations/frame replay reader", bench::allocation_count() - before,
                              bench::allocations_off_game_thread() - beforeElsewhere, readerCountedFrames);
    brannock::stop_session();
    brannock::Headless::start(mirk::gameTitle);
    fs::remove(file);
  });
}
BENCHMARK(BM_Figure5b_ReplayReaderAllocations)->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_Figure5_Replay(benchmark::State& state) {
  bench::measure_once(state, "replay speed vs real time", [&] {
    bench::default_sounds();
    const fs::path file = fs::temp_directory_path() / ("mirk-bench-replay-" + std::to_string(::getpid()) + ".txt");
    const uint32_t sessionMs = record_walk(file);

    brannock::Headless::start(mirk::gameTitle);
    // The reset made fresh services, which have decoded nothing yet: the level's ambience is read
    // off the replay's frames, as the game reads it, not decoded inside the timed replay.
    bench::read_music_as_the_game_does();
    if (auto replay = brannock::start_replay(file.string()); !replay) throw replay.refusal();
    const auto start = std::chrono::steady_clock::now();
    {
      auto app = bench::story_app();
      play_level_one(*app);
    }
    const double replayMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    brannock::stop_session();
    brannock::Headless::start(mirk::gameTitle);
    fs::remove(file);
    bench::record_figure({.name = "replay speed vs real time",
                          .measured = replayMs,
                          .reference = static_cast<double>(sessionMs),
                          .unit = "ms",
                          .inverse = true,
                          .target = 200,
                          .atMost = false});
  });
}
BENCHMARK(BM_Figure5_Replay)->Iterations(1)->Unit(benchmark::kMillisecond);
