#include "app/practice_run.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include "app/frame_clock.hpp"
#include "app/play.hpp"
#include "libbrannock/framework.hpp"
#include "libbrannock/menu.hpp"
#include "src/game_selection.hpp"
#include "src/level_record.hpp"

namespace fs = std::filesystem;

namespace mirk {

namespace {

// "Level 2, The Crypt" for each level file of the unbroken run from 1; a file that cannot be
// read is still offered by its number, and loading it says why it cannot be played.
std::vector<std::string> level_entries(const std::string& pack) {
  std::vector<std::string> entries;
  for (int n = 1;; ++n) {
    const fs::path path = get_level_path(pack, n);
    std::error_code ec;
    if (!fs::exists(path, ec)) break;
    std::string entry = "Level " + std::to_string(n);
    brannock::OrRefusal<LevelFile> file = read_level_file(path);
    if (file && file->outline.contains("name") && file->outline["name"].is_string()) {
      entry += ", " + file->outline["name"].get<std::string>();
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace

void PracticeRun::choose_and_play() {
  if (!play_.currentGame) return;
  const std::vector<std::string> entries = level_entries(*play_.currentGame);
  for (;;) {
    const std::optional<std::string> choice =
        brannock::instruction_menu(play_.get_sounds(), "Practice which level?", entries);
    if (!choice) return;
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[i] == *choice) play_level(static_cast<int>(i) + 1);
    }
  }
}

void PracticeRun::play_level(int levelNumber) {
  // A fresh player for each try; the old level goes first, as it refers to the old player.
  play_.currentLevel.reset();
  play_.player.reset();
  play_.gameStartTime = brannock::get_ticks();
  play_.canSave = false;  // not even the console's free save
  if (play_.load_level(levelNumber)) {
    play_.levelNumber = levelNumber;
    play_.player->set_practice(true);
    play_frames();
  }
  brannock::Mixer::get_instance().stop_all();
  play_.currentLevel.reset();
  play_.player.reset();
}

Run::Next PracticeRun::after_world(FrameClock&) {
  if (play_.player->get_health() <= 0 || !play_.currentLevel->handle_collisions()) return Next::Wait;
  const Level& level = *play_.currentLevel;
  brannock::speak("Level " + std::to_string(level.levelId) + ", " + level.levelName + ", complete!");
  return Next::End;
}

}  // namespace mirk
