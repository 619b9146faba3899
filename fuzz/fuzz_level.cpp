// A level file as a pack author might write it: read and checked as the story game loads it,
// the level built (its introduction answered), then up to 600 frames played with the held keys
// the input gives, deaths and all.
#include <cstddef>
#include <cstdint>

#include "app/mirkhallow.hpp"
#include "src/game_selection.hpp"
#include "support.hpp"

#include "libbrannock/clock.hpp"

namespace {

constexpr int framesToPlay = 600;
constexpr const char* packName = "fuzzed";

// One frame in the order the story loop runs it; false once the game would leave the level.
bool play_frame(mirk::Mirkhallow& app, fuzz::FuzzInput& input) {
  const uint32_t now = brannock::get_ticks();
  input.step_held_keys();
  app.play.advance_frame(now);
  mirk::Player& player = *app.play.player;
  if (player.get_health() <= 0) {
    brannock::Mixer::get_instance().stop_all();
    if (player.get_lives() <= 0) return false;
    player.restore_health();
    return app.play.load_level(1);  // the level comes back whole from its file
  }
  if (app.play.currentLevel->handle_collisions()) return false;
  brannock::clock().advance_to(now + 16);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto [file, keys] = fuzz::split_file_and_keys(fuzz::as_text(data, size));
  fuzz::FuzzInput& input = fuzz::start_input(keys);

  static const std::filesystem::path base = fuzz::fresh_dir("mirk-fuzz-level");
  const std::filesystem::path pack = base / "levels" / packName;
  std::filesystem::create_directories(pack);
  fuzz::write_text(pack / "1.json", file);
  mirk::set_levels_base_path(base);

  mirk::Mirkhallow app(fuzz::game_bank());
  app.play.currentGame = packName;
  app.play.initialize_pack_sounds();
  app.play.gameStartTime = brannock::get_ticks();
  if (!app.play.load_level(1)) return 0;  // refused with its message: nothing more to play
  for (int frame = 0; frame < framesToPlay && play_frame(app, input); ++frame) {
  }
  return 0;
}
