// The story: the pack's levels in order, from a new game or a save. A death rebuilds the level
// from its file; the level's end gives its report, the save between levels and the next level;
// the pack's last level its end scene. Escape or the last life lost ends it with the report.
#pragma once

#include <cstdint>

#include "app/run.hpp"

namespace mirk {

class StoryRun final : public Run {
 public:
  using Run::Run;

  // Plays from the level already loaded as `levelNumber` to the end of the game.
  void play(int levelNumber);
  // The save between story levels, paid with save bone dust. True when a file was written.
  bool auto_save();

 private:
  bool close_leaves_program() const override { return false; }
  void escaped() override;
  Next after_world(FrameClock& frames) override;

  // A lost life: the level again from its file, or the game's end with the last life.
  Next after_death(FrameClock& frames);
  // The level's report, the save and the next level, or the end of the pack.
  Next after_level_end(FrameClock& frames);
  void display_level_stats(uint32_t timeTaken);
  void display_game_over(uint32_t timeTaken);
  void finish_pack();

  uint32_t levelStartTime_ = 0;
};

}  // namespace mirk
