// Survival: endless waves cut from the pack's story levels, each a longer segment than the last,
// scored by the frames survived. A wave ends at a line short of its right end, and only once its
// monsters are all dead; a lost life starts again near the wave's start with the same monsters.
#pragma once

#include <memory>

#include "app/run.hpp"
#include "src/survival_generator.hpp"

namespace mirk {

class SurvivalRun final : public Run {
 public:
  using Run::Run;

  // Plays a run on the chosen pack, from wave 1 to the loss of the last life or Escape.
  void play();
  // Everything play does before the frames: a fresh generator and player, the opening box and
  // wave 1. False (already reported) when the pack gives no wave to play.
  bool begin();
  // The frames of a run begun, to its end and its report.
  void play_waves() { play_frames(); }
  // Replaces the current level by the next wave. False (already reported) when the wave could
  // not be built; the run cannot go on.
  bool advance_wave();

  // The wave being played is the play's.
  int score = 0;
  std::unique_ptr<SurvivalGenerator> generator;

 private:
  bool close_leaves_program() const override { return true; }
  void escaped() override { display_stats(game_time()); }
  Next after_world(FrameClock& frames) override;

  bool build_wave(int segmentLength);
  Next end_run();
  void display_stats(uint32_t timeTaken);
};

}  // namespace mirk
