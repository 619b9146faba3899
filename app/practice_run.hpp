// Practice: any level of the pack, chosen from a menu, played as in the story but with no life
// to lose. A blow or a fall that would kill leaves one point of health and says so; nothing is
// saved and no high score is asked. The level's end or Escape comes back to the menu.
#pragma once

#include "app/run.hpp"

namespace mirk {

class PracticeRun final : public Run {
 public:
  using Run::Run;

  // The menu of the pack's levels by number and name, and each level chosen, until the player
  // backs out of the menu.
  void choose_and_play();

 private:
  void play_level(int levelNumber);
  bool close_leaves_program() const override { return false; }
  void escaped() override {}
  Next after_world(FrameClock& frames) override;
};

}  // namespace mirk
