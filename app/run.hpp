// A game in play, story or survival. Both play the same frame: the keys pressed, then the
// world's step (the player, the held keys, the sounds, the fights and the shots), then what the
// run makes of it (a death, the level's end, the wave's line), then the frame cap. They differ
// only in that third step, in what Escape and the window's close request do, and in their
// reports, whose shared tail lives here too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/actions.hpp"

namespace mirk {

class FrameClock;
class Play;

class Run {
 public:
  explicit Run(Play& play) : play_(play) {}
  virtual ~Run() = default;
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

 protected:
  // What the run makes of a frame once the world has stepped.
  enum class Next {
    Wait,        // the frame is done: the frame cap waits for the next
    StartAgain,  // cut short (a death or a new level): the next frame starts at once
    End,         // the run is over and has given its report
  };

  // Frames until the run ends.
  void play_frames();

  // The window's close request: the story drops it, survival leaves the program.
  virtual bool close_leaves_program() const = 0;
  // Escape ended the run; every sound and the music are already stopped. Gives the report.
  virtual void escaped() = 0;
  // The run's own step of the frame; it restarts `frames` after anything that blocked.
  virtual Next after_world(FrameClock& frames) = 0;

  // The play time so far; a game resumed from a save counts from before this run began.
  uint32_t game_time() const;
  static std::string minutes_and_seconds(uint32_t milliseconds);
  // A statistic as a report line shows it: a text as it is, a number in the game's own way.
  static std::string stat_text(const nlohmann::ordered_json& value);
  // "Total {key}: {value}" for each total statistic a report shows.
  void append_total_stats(std::vector<std::string>& lines) const;
  // The end of every game's report: the high-score entry when earned, the cut scene, the lines.
  void close_game_report(const std::vector<std::string>& lines);

  Play& play_;

 private:
  // The keys that act once per press; true on Escape, with every sound and the music stopped.
  bool escape_pressed();
  // A key press that acts once: the run lock, pause, the history, the console, the volumes, the key list.
  void act_on_press(Action action, brannock::Key pressed);
};

}  // namespace mirk
