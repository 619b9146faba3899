// Start-up: the default sound set decoded into the bank, against the single-core floor of
// decoding the same files with the Ogg Vorbis library; and the memory the game holds once its
// main menu is up, against the decoded sound it keeps.
#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>

#include "app/mirkhallow.hpp"
#include "figures.hpp"
#include "app/game_title.hpp"
#include "libbrannock/clock.hpp"
#include "libbrannock/testing.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int startupRounds = 5;

struct ClipFile {
  std::string key;
  fs::path path;
};

// The clip files under sounds/ in the order the bank takes them (path order).
std::vector<ClipFile> clip_files() {
  std::vector<ClipFile> files;
  for (const auto& entry : fs::recursive_directory_iterator("sounds")) {
    if (!entry.is_regular_file()) continue;
    std::string key = brannock::sound_key_for(fs::relative(entry.path(), "sounds").generic_string());
    if (!key.empty()) files.push_back({key, entry.path()});
  }
  std::sort(files.begin(), files.end(), [](const ClipFile& a, const ClipFile& b) { return a.path < b.path; });
  return files;
}

// The plain decode of one file into memory, 16-bit little-endian as the file holds it, into a
// buffer sized once from the stream's length.
std::vector<char> decode_plainly(const fs::path& path, int& channels, long& rate) {
  std::vector<char> pcm;
  OggVorbis_File vf;
  if (ov_fopen(path.c_str(), &vf) != 0) return pcm;
  vorbis_info* info = ov_info(&vf, -1);
  channels = info->channels;
  rate = info->rate;
  const ogg_int64_t total = ov_pcm_total(&vf, -1);
  if (total > 0) pcm.resize(static_cast<size_t>(total) * static_cast<size_t>(channels) * 2);
  size_t filled = 0;
  char spill[4096];
  int section = 0;
  for (;;) {
    const bool inPlace = filled < pcm.size();
    char* at = inPlace ? pcm.data() + filled : spill;
    const int room = inPlace ? static_cast<int>(std::min<size_t>(pcm.size() - filled, 1 << 20)) : sizeof spill;
    long n = ov_read(&vf, at, room, 0, 2, 1, &section);
    if (n == OV_HOLE) continue;
    if (n <= 0) break;
    if (!inPlace) pcm.insert(pcm.end(), spill, spill + n);
    filled += static_cast<size_t>(n);
  }
  ov_clear(&vf);
  pcm.resize(filled);
  return pcm;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Processor time of the whole process, every thread counted.
double processor_seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

std::string two_places(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// Same keys in the same order, and every clip the very samples the files hold (where the file is
// already in the mixer's format, which the default set is).
bool bank_matches_files(const brannock::SoundBank& bank, const std::vector<ClipFile>& files) {
  std::vector<std::string> expected;
  for (const ClipFile& f : files) {
    if (std::find(expected.begin(), expected.end(), f.key) == expected.end()) expected.push_back(f.key);
  }
  if (bank.keys() != expected) return false;
  for (const ClipFile& f : files) {
    int channels = 0;
    long rate = 0;
    const std::vector<char> plain = decode_plainly(f.path, channels, rate);
    const brannock::ClipPtr* clip = bank.find(f.key);
    if (!clip || !*clip || (*clip)->pcm_bytes() == 0) return false;
    if (channels == 2 && rate == 44100) {
      const auto& pcm = (*clip)->pcm();
      if (pcm.size() != plain.size() - plain.size() % 4 || std::memcmp(pcm.data(), plain.data(), pcm.size()) != 0) {
        return false;
      }
    }
  }
  return true;
}

long resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

}  // namespace

static void BM_Figure3_Startup(benchmark::State& state) {
  bench::measure_once(state, "start-up: sound bank vs 1-core decode", [&] {
    brannock::Headless::start(mirk::gameTitle);
    const std::vector<ClipFile> files = clip_files();
    // The least disturbed of a few rounds, each way, taken turn about: on a shared machine the
    // others' load falls on both sides alike.
    double bankSeconds = 1e9, floorSeconds = 1e9;
    // Also the processor time each side spent, and what the bank's load was given of the cores:
    // on a busy machine those tell the work from the wait.
    double bankProcessor = 0, bankWall = 0, floorProcessor = 0;
    brannock::SoundBank bank;
    for (int round = 0; round < startupRounds; ++round) {
      bank = brannock::SoundBank{};  // a game starting has no earlier bank to let go of
      auto start = std::chrono::steady_clock::now();
      double processor = processor_seconds();
      bank = brannock::load_sound_bank("sounds");
      const double wall = seconds_since(start);
      bankSeconds = std::min(bankSeconds, wall);
      bankWall += wall;
      bankProcessor += processor_seconds() - processor;
      start = std::chrono::steady_clock::now();
      processor = processor_seconds();
      size_t bytes = 0;
      for (const ClipFile& f : files) {
        int channels = 0;
        long rate = 0;
        bytes += decode_plainly(f.path, channels, rate).size();
      }
      benchmark::DoNotOptimize(bytes);
      floorSeconds = std::min(floorSeconds, seconds_since(start));
      floorProcessor += processor_seconds() - processor;
    }
    const bool twoCores = std::thread::hardware_concurrency() >= 2;
    bench::record_figure({.name = "start-up: sound bank vs 1-core decode",
                          .measured = bankSeconds * 1000,
                          .reference = floorSeconds * 1000,
                          .unit = "ms",
                          .target = twoCores ? 0.6 : 1.0,
                          .note = "cores given " + two_places(bankProcessor / bankWall) + ", work " +
                                  two_places(bankProcessor / floorProcessor) + " x the floor's; same keys, order and samples",
                          .noteHolds = bank_matches_files(bank, files)});
  });
}
BENCHMARK(BM_Figure3_Startup)->Iterations(1)->Unit(benchmark::kMillisecond);

// Run in a fresh process (the benchmark program itself, with --menu-memory): the game starts as
// it does for a player, its window on the X display a player's would be on (what SDL loads for a
// real window is much of the game's memory), its sound on the dummy driver, and reports once its
// main menu waits for a key.
void bench::menu_memory_child() {
  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const fs::path config = fs::temp_directory_path() / ("mirk-bench-menu-" + std::to_string(::getpid()));
  fs::create_directories(config);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  brannock::set_clock(std::make_unique<brannock::ManualClock>(0));
  brannock::Input::get_instance().set_backend(std::make_unique<brannock::ScriptedInput>());
  brannock::Speech::get_instance().set_provider(std::make_unique<brannock::RecordingSpeech>());
  long rss = -1;
  size_t pcm = 0;
  {
    mirk::Mirkhallow app;
    try {
      app.run();
    } catch (const brannock::ScriptExhausted&) {
      rss = resident_kib();  // the menu is up and waiting for the player
      pcm = app.sounds.pcm_bytes();
    }
  }
  std::error_code ec;
  fs::remove_all(config, ec);
  std::printf("menu-memory %ld %zu\n", rss, pcm);
  std::fflush(stdout);
  std::_Exit(0);  // the framework's own exit paths are not the point here
}

static void BM_Figure4_MenuMemory(benchmark::State& state) {
  bench::measure_once(state, "memory at main menu vs 1.15 PCM+40", [&] {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) throw std::runtime_error("no X display for the game's window (scripts/bench.sh starts one)");
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    FILE* child = popen(("'" + self + "' --menu-memory 2>/dev/null").c_str(), "r");
    long rssKib = -1;
    unsigned long long pcmBytes = 0;
    char line[256];
    while (child && std::fgets(line, sizeof line, child)) {
      std::sscanf(line, "menu-memory %ld %llu", &rssKib, &pcmBytes);
    }
    if (child) pclose(child);
    if (rssKib < 0) throw std::runtime_error("the game did not reach its main menu");
    const double mib = 1024.0 * 1024.0;
    const double allowance = 1.15 * static_cast<double>(pcmBytes) / mib + 40.0;
    bench::record_figure({.name = "memory at main menu vs 1.15 PCM+40",
                          .measured = static_cast<double>(rssKib) / 1024.0,
                          .reference = allowance,
                          .unit = "MiB",
                          .referenceIs = bench::Reference::Budget,
                          .target = 1.0,
                          .note = "decoded PCM " + std::to_string(static_cast<long>(pcmBytes / mib)) +
                                  " MiB, window on X display " + display});
  });
}
BENCHMARK(BM_Figure4_MenuMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
