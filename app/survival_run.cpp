// The survival run's waves, its frames and its report.
#include "app/survival_run.hpp"

#include <algorithm>
#include <cstdint>
#include <iostream>

#include <nlohmann/json.hpp>

#include "app/frame_clock.hpp"
#include "app/gameplay_settings.hpp"
#include "app/play.hpp"
#include "libbrannock/clock.hpp"
#include "libbrannock/framework.hpp"
#include "libbrannock/messagebox.hpp"

namespace mirk {

namespace {

constexpr int firstSegmentLength = 300;
constexpr int longestSegmentLength = 500;
constexpr int segmentGrowthPerWave = 20;
// The wave is over this far before its right end, ahead of the level's own end marker.
constexpr double waveLineMargin = 20;
// Where a new wave, or a life after a death, begins.
constexpr double survivalRespawnX = 10;

int segment_length(int wave) {
  if (wave <= 1) return firstSegmentLength;
  return std::min(longestSegmentLength, firstSegmentLength + segmentGrowthPerWave * wave);
}

}  // namespace

void SurvivalRun::play() {
  if (begin()) play_waves();
}

bool SurvivalRun::begin() {
  const std::optional<std::string>& pack = play_.currentGame;
  if (!pack || pack->empty()) return false;
  generator = std::make_unique<SurvivalGenerator>(*pack);
  if (generator->loadError) {
    // The pack was listed a moment ago; if it went away since, say so rather than play nothing.
    const std::string text = "Cannot start survival mode: " + *generator->loadError;
    std::cout << text << std::endl;
    brannock::messagebox(text, &play_.get_sounds());
    return false;
  }
  play_.wave = 1;
  score = 0;
  play_.currentLevel.reset();  // it refers to the player about to be replaced
  play_.player = std::make_unique<Player>(0, 0, play_.get_sounds(), play_.stage());
  play_.player->set_difficulty(chosen_difficulty());
  play_.gameStartTime = brannock::get_ticks();
  brannock::messagebox("Survival Mode - Wave " + std::to_string(play_.wave) + "! Survive as long as you can!",
                       &play_.get_sounds());
  return build_wave(segment_length(play_.wave));
}

bool SurvivalRun::build_wave(int segmentLength) {
  const nlohmann::json record = generator->generate_survival_level(play_.wave, segmentLength);
  play_.currentLevel.reset();
  try {
    play_.currentLevel =
        std::make_unique<Level>(record, play_.get_sounds(), *play_.player, play_.currentGame, printed_problems(), play_.stage());
  } catch (const brannock::Refusal& e) {
    const std::string text = "Cannot build wave " + std::to_string(play_.wave) + ": " + e.what();
    std::cout << text << std::endl;
    brannock::messagebox(text, &play_.get_sounds());
    return false;
  }
  return true;
}

Run::Next SurvivalRun::after_world(FrameClock& frames) {
  Player& player = *play_.player;
  // The wave's end is the line below; the level's own end marker lies beyond it.
  play_.currentLevel->handle_collisions();

  Level& level = *play_.currentLevel;
  if (player.get_x() >= level.rightBoundary - waveLineMargin) {
    static const std::string warning = "You must defeat all enemies before proceeding to the next wave!";
    if (!level.holds_back_at_locked_end(warning)) {
      if (!advance_wave()) return end_run();
      frames.restart();
    }
  }

  // The life was taken when the health reached 0; the wave goes on with its monsters.
  if (player.get_health() <= 0) {
    if (player.get_lives() <= 0) return end_run();
    brannock::Mixer::get_instance().stop_all();
    player.restore_health();
    player.move_to(survivalRespawnX);
  }

  ++score;
  return Next::Wait;
}

bool SurvivalRun::advance_wave() {
  if (!generator || !play_.player) return false;
  ++play_.wave;
  brannock::Mixer::get_instance().stop_all();

  std::string message = "Wave " + std::to_string(play_.wave) + "!";
  // From the wave after the pack's last level, monsters come from every level: worth a bonus once.
  if (play_.wave == generator->max_level() + 1) {
    score *= 2;
    const brannock::SoundBank& bank = play_.get_sounds();
    brannock::play_sound(bank, bank.contains("survivor_bonus") ? "survivor_bonus" : "get_extra_life");
    message += " All monsters unlocked bonus! Score doubled!";
  }
  brannock::speak(message);

  play_.player->move_to(survivalRespawnX);
  return build_wave(segment_length(play_.wave));
}

Run::Next SurvivalRun::end_run() {
  brannock::Mixer::get_instance().stop_all();
  display_stats(game_time());
  return Next::End;
}

void SurvivalRun::display_stats(uint32_t timeTaken) {
  std::vector<std::string> lines{"Survival Mode Complete!",
                                 "Final Wave Reached: " + std::to_string(play_.wave),
                                 "Final Score: " + std::to_string(score),
                                 "Time Survived: " + minutes_and_seconds(timeTaken),
                                 ""};
  append_total_stats(lines);
  close_game_report(lines);
}

}  // namespace mirk
