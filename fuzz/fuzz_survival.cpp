// A pack folder of level files as survival mode reads it: the files become templates, one wave
// is generated from them, built into a level and played for 300 frames with the held keys the
// input gives. The input holds the files one after another, each ended by a NUL byte; the n-th
// becomes "{n}.json".
#include <cstddef>
#include <cstdint>
#include <numeric>

#include "app/mirkhallow.hpp"
#include "src/survival_generator.hpp"
#include "support.hpp"

#include "libbrannock/clock.hpp"

namespace {

constexpr int framesToPlay = 300;
constexpr int highestWave = 30;
constexpr const char* packName = "fuzzed";

void write_pack(const std::filesystem::path& pack, std::string_view input) {
  int number = 1;
  for (size_t start = 0; start <= input.size(); ++number) {
    size_t end = input.find('\0', start);
    if (end == std::string_view::npos) end = input.size();
    fuzz::write_text(pack / (std::to_string(number) + ".json"), input.substr(start, end - start));
    start = end + 1;
  }
}

bool play_frame(mirk::Mirkhallow& app, fuzz::FuzzInput& input) {
  const uint32_t now = brannock::get_ticks();
  input.step_held_keys();
  app.play.advance_frame(now);
  mirk::Player& player = *app.play.player;
  if (player.get_health() <= 0) return false;
  if (app.play.currentLevel->handle_collisions()) return false;
  brannock::clock().advance_to(now + 16);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  fuzz::FuzzInput& input = fuzz::start_input(text);

  const std::filesystem::path pack = fuzz::fresh_dir("mirk-fuzz-survival");
  write_pack(pack, text);
  const mirk::SurvivalGenerator generator(packName, pack);

  // The wave and the segment's length come from the input too, so that late waves are tried.
  const unsigned sum = std::accumulate(data, data + size, 0u);
  const int wave = 1 + static_cast<int>(sum % highestWave);
  const int segmentLength = 300 + static_cast<int>(sum / highestWave % 201);
  const nlohmann::json record = generator.generate_survival_level(wave, segmentLength);

  mirk::Mirkhallow app(fuzz::game_bank());
  app.play.player = std::make_unique<mirk::Player>(0.0, 0.0, app.play.get_sounds());
  app.play.wave = wave;
  app.play.currentLevel = std::make_unique<mirk::Level>(record, app.play.get_sounds(), *app.play.player, packName);
  for (int frame = 0; frame < framesToPlay && play_frame(app, input); ++frame) {
  }
  return 0;
}
