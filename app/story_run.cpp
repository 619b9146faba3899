// The story's frames, its deaths and level changes, the end of a pack, the save between levels
// and the story's reports.
#include "app/story_run.hpp"

#include <filesystem>
#include <iostream>

#include "app/frame_clock.hpp"
#include "app/play.hpp"
#include "libbrannock/clock.hpp"
#include "libbrannock/files.hpp"
#include "libbrannock/framework.hpp"
#include "libbrannock/messagebox.hpp"
#include "libbrannock/textview.hpp"
#include "src/game_selection.hpp"

namespace fs = std::filesystem;

namespace mirk {

// The level must already be loaded: the first frame steps play_.currentLevel and play_.player as
// they stand. Only the level's clock starts here; play_.gameStartTime is left alone, so a game
// resumed from a save keeps the time it had already run.
void StoryRun::play(int startingLevel) {
  levelStartTime_ = brannock::get_ticks();
  play_.levelNumber = startingLevel;
  play_frames();
}

void StoryRun::escaped() { display_game_over(game_time()); }

Run::Next StoryRun::after_world(FrameClock& frames) {
  // A death is handled before the level end is looked at.
  if (play_.player->get_health() <= 0) return after_death(frames);
  // Reached only with health left, so a player who dies on the frame that touches the level's end
  // loses the life and does not win the level.
  if (play_.currentLevel->handle_collisions()) return after_level_end(frames);
  return Next::Wait;
}

Run::Next StoryRun::after_death(FrameClock& frames) {
  brannock::Mixer::get_instance().stop_all();
  // The lives are only read here, not lowered: the life was already taken when the health reached
  // 0.
  if (play_.player->get_lives() <= 0) {
    display_game_over(game_time());
    return Next::End;
  }
  // Without health the next frame would count as another death.
  play_.player->restore_health();
  // The level comes back whole from its file; a file broken meanwhile ends the game.
  if (play_.load_level_file(play_.levelNumber) != Play::LevelLoad::Loaded) {
    display_game_over(game_time());
    return Next::End;
  }
  // The level's report times the last try alone, while game_time() still counts the failed ones.
  levelStartTime_ = brannock::get_ticks();
  frames.restart();
  return Next::StartAgain;
}

Run::Next StoryRun::after_level_end(FrameClock& frames) {
  // The report comes before the load because it reads the finished level from play_.currentLevel.
  // Its time is taken before its screens open, so reading them costs nothing.
  display_level_stats(brannock::get_ticks() - levelStartTime_);
  ++play_.levelNumber;
  // The pack's end is found by asking for one level more: in a pack of five, winning level 5 asks
  // for level 6, which is Missing.
  switch (play_.load_level_file(play_.levelNumber)) {
    case Play::LevelLoad::Loaded:
      play_.canSave = true;
      // The new level is current by now, so winning level 2 writes a save that resumes at level 3.
      // The result is ignored: a failed save does not stop the story.
      auto_save();
      levelStartTime_ = brannock::get_ticks();
      frames.restart();
      return Next::StartAgain;
    case Play::LevelLoad::Missing:
      finish_pack();
      return Next::End;
    case Play::LevelLoad::Broken:  // already reported; the game cannot go on
      break;
  }
  display_game_over(game_time());
  return Next::End;
}

void StoryRun::display_level_stats(uint32_t timeTaken) {
  StatTracker& stats = play_.player->get_stats();
  stats.update_stat("Total time", timeTaken, true);

  const Level& level = *play_.currentLevel;
  std::vector<std::string> lines{"Time taken: " + minutes_and_seconds(timeTaken)};
  for (const auto& [name, value] : stats.level.items()) {
    // The time already heads the list in words: 125500 milliseconds read "2 minutes and 5
    // seconds".
    if (name != "Total time") lines.push_back(name + ": " + stat_text(value));
  }
  lines.push_back("Score: " + std::to_string(level.levelScore));

  brannock::speak("Level " + std::to_string(level.levelId) + ", " + level.levelName + ", complete!");
  brannock::Mixer::get_instance().stop_music();
  brannock::cut_scene(play_.get_sounds(), "_finish_level");
  brannock::display_text(lines);
  // Last, once the level's figures have been copied into the lines, so the next level counts
  // afresh.
  stats.reset_level();
}

void StoryRun::finish_pack() {
  // Taken before the end scene, whose length would otherwise count as play time.
  const uint32_t totalTime = game_time();
  const fs::path dir = get_game_dir_path(*play_.currentGame);
  bool played = false;
  // The first file that exists and loads is played, so the order of endSceneFiles is the order of
  // preference.
  for (const char* name : endSceneFiles) {
    const fs::path file = dir / name;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) continue;
    brannock::ClipPtr clip;
    try {
      clip = brannock::Clip::load_file(file.string());
    } catch (const std::runtime_error& e) {
      // A damaged end scene counts as none: the next one, or the congratulation box, stands in.
      std::cout << "Cannot play end scene " << file.string() << ": " << e.what() << std::endl;
      continue;
    }
    // cut_scene takes a sound by name, so the loaded clip is first entered under one.
    play_.sound_map_in_force().set("end_scene", clip);
    brannock::cut_scene(play_.get_sounds(), "end_scene");
    played = true;
    break;
  }
  if (!played) brannock::messagebox("Congratulations! You've completed all available levels!", &play_.get_sounds());
  display_game_over(totalTime);
}

void StoryRun::display_game_over(uint32_t timeTaken) {
  std::vector<std::string> lines{"Game Over!", "Time taken: " + minutes_and_seconds(timeTaken)};
  append_total_stats(lines);
  lines.push_back("Final Score: " + std::to_string(play_.player->get_scoreboard().get_score()));
  close_game_report(lines);
}

bool StoryRun::auto_save() {
  const Level* level = play_.currentLevel.get();
  Player* player = play_.player.get();
  // Survival levels are refused here, before any save is tried.
  if (!level || level->is_survival()) return false;
  if (!player || !player->can_save()) return false;
  try {
    auto saved = play_.saveManager.create_save(*player, level->levelId, play_.gameStartTime, play_.currentGame);
    if (!saved) {
      // The player paid for this save with the level just won: they hear why there is none.
      std::cout << "Save failed: " << saved.reason() << std::endl;
      brannock::speak("Save failed: " + saved.reason());
      return false;
    }
    const brannock::SoundBank& bank = play_.get_sounds();
    // A missing sound is only logged; the save has succeeded and still returns true.
    if (bank.contains("save")) {
      brannock::play_sound(bank, "save");
    } else {
      std::cout << "Save sound not found in sounds dictionary" << std::endl;
    }
    return true;
  } catch (const std::exception& e) {
    std::cout << "Error during save: " << e.what() << std::endl;
    return false;
  }
}

}  // namespace mirk
