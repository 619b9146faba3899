// Story mode: the frame loop, death and restart, the level report, the end of a pack and the
// game-over report; also the once-per-press keys, the frame's fixed steps and the tail of the
// final report, which the survival loop shares.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iostream>

#include "app/frame_clock.hpp"
#include "app/mirkhallow.hpp"
#include "libbrannock/clock.hpp"
#include "libbrannock/files.hpp"
#include "libbrannock/framework.hpp"
#include "libbrannock/menu.hpp"
#include "libbrannock/messagebox.hpp"
#include "libbrannock/textview.hpp"
#include "libbrannock/volume.hpp"
#include "src/game_selection.hpp"

namespace fs = std::filesystem;

namespace mirk {

namespace {

constexpr brannock::Key backquoteKey = '`';
constexpr brannock::Key apostropheKey = '\'';

std::string stat_text(const nlohmann::ordered_json& value) {
  // A string written as JSON would carry its quotation marks into the spoken report, so its bare
  // text is taken instead.
  return value.is_string() ? value.get<std::string>() : brannock::json_text(value);
}

}  // namespace

std::string Mirkhallow::minutes_and_seconds(uint32_t milliseconds) {
  // Whole seconds, rounded down: 125900 ms is 2 minutes and 5 seconds.
  return std::to_string(milliseconds / 60000) + " minutes and " + std::to_string(milliseconds % 60000 / 1000) +
         " seconds";
}

uint32_t Mirkhallow::game_time() const {
  // The difference is taken in signed 64 bits so that a start later than now becomes 0 instead of
  // wrapping to a huge time. Without a start time the result is 0 too.
  const int64_t now = brannock::get_ticks();
  return static_cast<uint32_t>(std::clamp<int64_t>(now - gameStartTime.value_or(now), 0, UINT32_MAX));
}

void Mirkhallow::game_loop(int startingLevelNum) {
  FrameClock frames;
  // The loop needs a player and a loaded level from its caller, as it uses both untested. Every
  // way out passes through display_game_over: Escape, death without lives, a level that fails to
  // load and, by way of finish_pack, the end of the pack.
  uint32_t levelStartTime = brannock::get_ticks();
  currentLevelNum = startingLevelNum;

  for (;;) {
    if (frameObserver) frameObserver->frame_started();
    const uint32_t currentTime = brannock::get_ticks();
    // Ignore means that a request to close the window does nothing here; Escape is the key that
    // leaves the story.
    if (handle_key_presses(CloseRequest::Ignore) == FrameEvents::Escaped) {
      display_game_over(game_time());
      return;
    }
    advance_frame(currentTime);

    // A death is handled before the level end is looked at.
    if (player->get_health() <= 0) {
      brannock::Mixer::get_instance().stop_all();
      // With lives left, health is restored and the level loaded again; with none, the game is
      // over.
      if (player->get_lives() <= 0) {
        display_game_over(game_time());
        return;
      }
      player->restore_health();
      // The level comes back whole from its file; a file broken meanwhile ends the game.
      if (load_level_file(currentLevelNum) != LevelLoad::Loaded) {
        display_game_over(game_time());
        return;
      }
      // The level's clock starts over, so the time reported at its end covers only the attempt
      // that finished it.
      levelStartTime = brannock::get_ticks();
      frames.restart();
      continue;
    }

    if (currentLevel->handle_collisions()) {
      // The report reads the finished level's number, name and score from currentLevel, so it has
      // to come before the next level is loaded.
      display_level_stats(brannock::get_ticks() - levelStartTime);
      ++currentLevelNum;
      // The pack has no count of its levels here: a missing next file is what marks its end.
      switch (load_level_file(currentLevelNum)) {
        case LevelLoad::Loaded:
          canSave = true;
          auto_save();
          levelStartTime = brannock::get_ticks();
          frames.restart();
          // Inside the switch this continues the frame loop, so the new level starts with a fresh
          // frame.
          continue;
        case LevelLoad::Missing:
          finish_pack();
          return;
        case LevelLoad::Broken:  // already reported; the game cannot go on
          display_game_over(game_time());
          return;
      }
    }

    if (frameObserver) frameObserver->frame_finished();
    frames.wait_for_next_frame();
  }
}

void Mirkhallow::advance_frame(uint32_t currentTime) {
  // The player moves on before the held keys are read, and combat and projectiles come last, so
  // they work on the positions this frame's input has left. Both get the time taken at the start
  // of the frame.
  player->update(currentTime);
  handle_input();
  currentLevel->update_audio();
  currentLevel->handle_combat(currentTime);
  currentLevel->handle_projectiles(currentTime);
}

Mirkhallow::FrameEvents Mirkhallow::handle_key_presses(CloseRequest onClose) {
  namespace key = brannock::key;
  brannock::Event e;
  // Handles everything queued since the last frame. Escape returns at once and leaves later events
  // in the queue.
  while (brannock::poll_event(e)) {
    if (e.type == brannock::EventType::Quit && onClose == CloseRequest::ExitProgram) brannock::exit_game();
    if (e.type != brannock::EventType::KeyDown) continue;
    const brannock::Key k = e.key;
    if (k == backquoteKey || k == apostropheKey) {
      // In survival mode the console keys are taken but do nothing.
      if (!currentLevel || !currentLevel->is_survival()) open_console();
    } else if (k == key::Escape) {
      brannock::Mixer::get_instance().stop_all();
      brannock::Mixer::get_instance().stop_music();
      return FrameEvents::Escaped;
    } else if (k == key::CapsLock || k == key::Tab) {
      runLock = !runLock;
      brannock::speak(std::string("Run lock ") + (runLock ? "enabled." : "disabled."));
    } else if (k == key::Backspace) {
      brannock::pause_game();
    } else if (k == key::F1) {
      brannock::speak_previous();
    } else if (k == key::F2) {
      brannock::speak_current();
    } else if (k == key::F3) {
      brannock::speak_next();
    } else if (e.alt()) {
      // Reached only by keys that no branch above has claimed.
      brannock::adjust_volume_for_key(k);
    }
  }
  return FrameEvents::Continue;
}

void Mirkhallow::display_level_stats(uint32_t timeTaken) {
  StatTracker& stats = player->stats;
  stats.update_stat("Total time", timeTaken, true);

  std::vector<std::string> lines{"Time taken: " + minutes_and_seconds(timeTaken)};
  for (const auto& [name, value] : stats.level.items()) {
    // The time is already the first line of the report, in minutes and seconds, so the raw
    // milliseconds are passed over.
    if (name != "Total time") lines.push_back(name + ": " + stat_text(value));
  }
  lines.push_back("Score: " + std::to_string(currentLevel->levelScore));

  brannock::speak("Level " + std::to_string(currentLevel->levelId) + ", " + currentLevel->levelName + ", complete!");
  brannock::Mixer::get_instance().stop_music();
  brannock::cut_scene(get_sounds(), "_finish_level");
  brannock::display_text(lines);
  // Reset last, since the lines above were built from these counts; the next level then starts its
  // own. The totals for the final report are read separately, from stats.total.
  stats.reset_level();
}

void Mirkhallow::finish_pack() {
  // Taken before the end scene or the box, so the time spent on them does not count as play.
  const uint32_t totalTime = game_time();
  const fs::path dir = get_game_dir_path(*currentGame);
  bool played = false;
  // The first of the three that exists and loads is played, and the others are not tried.
  for (const char* name : {"end.wav", "end.ogg", "end.mp3"}) {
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
    // cut_scene plays by key, so the loaded clip is first entered in the sound map under one.
    sound_map_in_force().set("end_scene", clip);
    brannock::cut_scene(get_sounds(), "end_scene");
    played = true;
    break;
  }
  if (!played) brannock::messagebox("Congratulations! You've completed all available levels!", &get_sounds());
  display_game_over(totalTime);
}

void Mirkhallow::display_game_over(uint32_t timeTaken) {
  std::vector<std::string> lines{"Game Over!", "Time taken: " + minutes_and_seconds(timeTaken)};
  append_total_stats(lines);
  lines.push_back("Final Score: " + std::to_string(player->scoreboard.get_score()));
  close_game_report(lines);
}

void Mirkhallow::append_total_stats(std::vector<std::string>& lines) const {
  for (const auto& [name, value] : player->stats.total.items()) {
    // The time opens the report already, and levelsCompleted is left out as well; every other
    // total gets a line.
    if (name != "Total time" && name != "levelsCompleted") lines.push_back("Total " + name + ": " + stat_text(value));
  }
}

void Mirkhallow::close_game_report(const std::vector<std::string>& lines) {
  // The table ranks the score board's points, whatever the report calls the final score.
  brannock::Scoreboard& board = player->scoreboard;
  if (board.check_high_score()) {
    // Events left over from play are dropped so that they do not reach the high score entry. The
    // score is entered before the closing scene and the report.
    brannock::discard_pending_events();
    board.add_high_score();
  }
  brannock::cut_scene(get_sounds(), "game_over");
  brannock::display_text(lines);
}

}  // namespace mirk
