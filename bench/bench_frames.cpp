// The cost of one whole frame of play on the real mixer, and the heap allocations frames make
// once a level is under way: the first story level walked, a late survival wave, and a crowded
// stress level; and how a frame and a level load grow with the length of a level.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "figures.hpp"
#include "world.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr int warmUpFrames = 120;
constexpr int countedFrames = 600;
constexpr int timedBatches = 7;
constexpr int defaultFramesPerBatch = 600;

// Keeps a crowded level crowded: what a frame used up (shots, dropped items) comes back, outside
// the timed frame.
using TopUp = void (*)(bench::Session&);
void nothing_to_top_up(bench::Session&) {}

// Microseconds per frame: the median of a few batches, each the mean of its frames.
double time_frames(bench::Session& session, TopUp topUp, int framesPerBatch = defaultFramesPerBatch) {
  std::vector<double> perFrame;
  for (int b = 0; b < timedBatches; ++b) {
    std::chrono::steady_clock::duration total{};
    for (int f = 0; f < framesPerBatch; ++f) {
      const auto start = std::chrono::steady_clock::now();
      session.frame();
      total += std::chrono::steady_clock::now() - start;
      topUp(session);
    }
    perFrame.push_back(std::chrono::duration<double, std::micro>(total).count() / framesPerBatch);
  }
  return bench::median(perFrame);
}

// Counted over steady frames: the warm-up has run the level's first seconds.
void record_allocations_over_counted_frames(const std::string& name, bench::Session& session, TopUp topUp) {
  uint64_t allocations = 0, elsewhere = 0;
  for (int f = 0; f < countedFrames; ++f) {
    const uint64_t before = bench::allocation_count();
    const uint64_t beforeElsewhere = bench::allocations_off_game_thread();
    bench::trace_allocations(true);
    session.frame();
    bench::trace_allocations(false);
    allocations += bench::allocation_count() - before;
    elsewhere += bench::allocations_off_game_thread() - beforeElsewhere;
    topUp(session);
  }
  bench::record_allocations(name, allocations, elsewhere, countedFrames);
}

void warm_up(bench::Session& session, TopUp topUp) {
  for (int f = 0; f < warmUpFrames; ++f) {
    session.frame();
    topUp(session);
  }
}

void record_frame_cost(const std::string& name, double microseconds, double target) {
  bench::record_figure({.name = name,
                        .measured = microseconds,
                        .reference = bench::frameMicroseconds,
                        .unit = "us",
                        .referenceIs = bench::Reference::Budget,
                        .target = target});
}

json stress_level() { return bench::crowded_level(2500); }

void keep_stress_level_crowded(bench::Session& session) {
  mirk::Level& level = session.level();
  const double px = session.player().get_x();
  int side = 1;
  while (level.projectiles().size() < 50) {
    level.launch(mirk::Projectile("jack_o_lantern", px + side * (1 + level.projectiles().size() % 10), side));
    side = -side;
  }
  while (level.bouncing_items().size() < 20) {
    level.drop_item(std::make_unique<mirk::PowerUp>(px + side * (1 + level.bouncing_items().size() % 9), 0, "cauldron",
                                                    level.shared_sounds(), side, level.leftBoundary,
                                                    level.rightBoundary));
    side = -side;
  }
}

}  // namespace

static void BM_Figure1a_StoryFrame(benchmark::State& state) {
  bench::measure_once(state, "frame cost (a) story level 1", [&] {
    bench::Session session;
    session.load_story_level(1);
    warm_up(session, nothing_to_top_up);
    record_allocations_over_counted_frames("allocations/frame (a) story level 1", session, nothing_to_top_up);
    record_frame_cost("frame cost (a) story level 1", time_frames(session, nothing_to_top_up), 0.01);
  });
}
BENCHMARK(BM_Figure1a_StoryFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_Figure1b_SurvivalFrame(benchmark::State& state) {
  bench::measure_once(state, "frame cost (b) survival wave 30", [&] {
    bench::Session session;
    session.load_level_record(bench::survival_wave_30(), 10);  // where survival puts the player
    session.player().set_god_mode(true);  // the wave must not end in a death
    warm_up(session, nothing_to_top_up);
    record_allocations_over_counted_frames("allocations/frame (b) survival wave 30", session, nothing_to_top_up);
    record_frame_cost("frame cost (b) survival wave 30", time_frames(session, nothing_to_top_up), 0.01);
  });
}
BENCHMARK(BM_Figure1b_SurvivalFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_Figure1c_StressFrame(benchmark::State& state) {
  bench::measure_once(state, "frame cost (c) stress level", [&] {
    bench::Session session;
    session.load_level_record(stress_level(), 480);
    session.player().set_god_mode(true);
    keep_stress_level_crowded(session);
    warm_up(session, keep_stress_level_crowded);
    record_allocations_over_counted_frames("allocations/frame (c) stress level", session, keep_stress_level_crowded);
    record_frame_cost("frame cost (c) stress level", time_frames(session, keep_stress_level_crowded), 0.10);
  });
}
BENCHMARK(BM_Figure1c_StressFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

namespace {

// The processor time this thread has used, the system's work for it (its page faults, its file
// reads) among it. A load is work on the game's thread that waits on nothing, so on a machine of
// its own this is its time on the clock; on a shared machine the clock also runs while other work
// has the processor, and far more of that falls on a long load than on a short one, which mostly
// runs within one turn.
double thread_processor_micros() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// A level record written out as level 1 of a pack of its own, for as long as it is needed.
class PackOfOneLevel {
 public:
  PackOfOneLevel(const json& record, int things)
      : base_(fs::temp_directory_path() / ("mirk-bench-load-" + std::to_string(::getpid()))),
        pack_("level_of_" + std::to_string(things)),
        things_(things) {
    fs::create_directories(base_ / "levels" / pack_);
    std::ofstream(base_ / "levels" / pack_ / "1.json") << record.dump();
  }
  ~PackOfOneLevel() {
    std::error_code ignored;
    fs::remove_all(base_ / "levels" / pack_, ignored);
    fs::remove(base_ / "levels", ignored);  // once the other pack is gone too
    fs::remove(base_, ignored);
  }

  // Loaded as the game loads a level it reaches: microseconds of the loading thread's processor
  // time per thing in it.
  double load_micros_per_thing() const {
    bench::Session session;
    const double start = thread_processor_micros();
    session.build_pack_level(base_, pack_, 1);
    return (thread_processor_micros() - start) / things_;
  }

 private:
  fs::path base_;
  std::string pack_;
  int things_;
};

// The load of the long level against the short one, each timed by the processor time it took.
// Both take turns, one long load and a run of short ones back to back, so that a busy stretch of a
// shared machine (its other work crowding the caches) falls on both sides alike; the figure is the
// turn with the median ratio, the short side the median of its turn's loads.
void record_load_growth(const json& small, int smallThings, const json& large, int largeThings) {
  constexpr int turns = 7;
  constexpr int smallLoadsPerTurn = 15;
  const PackOfOneLevel smallPack(small, smallThings), largePack(large, largeThings);
  std::vector<std::pair<double, double>> perTurn;  // (long, short)
  for (int t = 0; t < turns; ++t) {
    const double longLoad = largePack.load_micros_per_thing();
    std::vector<double> shortLoads;
    for (int i = 0; i < smallLoadsPerTurn; ++i) shortLoads.push_back(smallPack.load_micros_per_thing());
    perTurn.emplace_back(longLoad, bench::median(shortLoads));
  }
  std::sort(perTurn.begin(), perTurn.end(),
            [](const auto& a, const auto& b) { return a.first / a.second < b.first / b.second; });
  const auto [longLoad, shortLoad] = perTurn[turns / 2];
  bench::record_figure({.name = "level load per object 1k -> 100k",
                        .measured = longLoad,
                        .reference = shortLoad,
                        .unit = "us",
                        .target = 1.5,
                        .note = "processor time of the loading thread, median of " + std::to_string(turns) + " turns"});
}

// The player walks to and fro over 40 units in the middle of the level, in the crowd.
double middle_frame_micros(const json& record) {
  bench::Session session;
  const double middle = record["player_start"]["x"].get<double>();
  session.load_level_record(record, middle);
  session.walk_between(middle - 20, middle + 20);
  session.player().set_god_mode(true);
  keep_stress_level_crowded(session);
  warm_up(session, keep_stress_level_crowded);
  // Fewer frames than the other figures: on the long level each costs as much as the level is long.
  return time_frames(session, keep_stress_level_crowded, 120);
}

}  // namespace

static void BM_Figure7_Growth(benchmark::State& state) {
  bench::measure_once(state, "frame cost growth 1k -> 100k objects", [&] {
    const json small = bench::crowded_level(1000);
    const json large = bench::crowded_level(100000);
    bench::record_figure({.name = "frame cost growth 1k -> 100k objects",
                          .measured = middle_frame_micros(large),
                          .reference = middle_frame_micros(small),
                          .unit = "us",
                          .target = 1.5});
    record_load_growth(small, 1000, large, 100000);
  });
}
BENCHMARK(BM_Figure7_Growth)->Iterations(1)->Unit(benchmark::kMillisecond);
