// Survival: endless waves cut from the pack's story levels, each a longer segment than the last,
// scored by the frames survived. A wave ends at a line short of its right end, and only once its
// monsters are all dead.
#include <algorithm>
#include <cstdint>
#include <iostream>

#include <nlohmann/json.hpp>

#include "app/frame_clock.hpp"
#include "app/mirkhallow.hpp"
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
constexpr double lockedPushBack = 5;
// Where a new wave, or a life after a death, begins.
constexpr double survivalRespawnX = 10;

int segment_length(int wave) {
  if (wave <= 1) return firstSegmentLength;
  return std::min(longestSegmentLength, firstSegmentLength + segmentGrowthPerWave * wave);
}

bool any_enemy_active(const Level& level) {
  return std::any_of(level.enemies.begin(), level.enemies.end(), [](const auto& enemy) { return enemy->isActive; });
}

}  // namespace

void Mirkhallow::start_survival_mode() {
  if (begin_survival_run()) survival_loop();
}

bool Mirkhallow::begin_survival_run() {
  if (!currentGame || currentGame->empty()) return false;
  survivalGenerator = std::make_unique<SurvivalGenerator>(*currentGame);
  if (survivalGenerator->loadError) {
    // The pack was listed a moment ago; if it went away since, say so rather than play nothing.
    const std::string text = "Cannot start survival mode: " + *survivalGenerator->loadError;
    std::cout << text << std::endl;
    brannock::messagebox(text, &get_sounds());
    return false;
  }
  survivalWave = 1;
  survivalScore = 0;
  currentLevel.reset();  // it refers to the player about to be replaced
  player = std::make_unique<Player>(0, 0, get_sounds());
  gameStartTime = brannock::get_ticks();
  brannock::messagebox("Survival Mode - Wave " + std::to_string(survivalWave) + "! Survive as long as you can!",
                       &get_sounds());
  return build_survival_wave(segment_length(survivalWave));
}

bool Mirkhallow::build_survival_wave(int segmentLength) {
  const nlohmann::json record = survivalGenerator->generate_survival_level(survivalWave, segmentLength);
  currentLevel.reset();
  try {
    currentLevel = std::make_unique<Level>(record, get_sounds(), *player, currentGame);
  } catch (const LevelError& e) {
    const std::string text = "Cannot build wave " + std::to_string(survivalWave) + ": " + e.what();
    std::cout << text << std::endl;
    brannock::messagebox(text, &get_sounds());
    return false;
  }
  return true;
}

void Mirkhallow::survival_loop() {
  FrameClock frames;
  for (;;) {
    const uint32_t currentTime = brannock::get_ticks();
    if (handle_key_presses(CloseRequest::ExitProgram) == FrameEvents::Escaped) {
      display_survival_stats(game_time());
      return;
    }
    advance_frame(currentTime);
    // The wave's end is the line below; the level's own end marker lies beyond it.
    currentLevel->handle_collisions();

    if (player->xPos >= currentLevel->rightBoundary - waveLineMargin) {
      if (currentLevel->isLocked && any_enemy_active(*currentLevel)) {
        brannock::speak("You must defeat all enemies before proceeding to the next wave!");
        brannock::play_sound(get_sounds(), "locked");
        player->xPos -= lockedPushBack;
      } else {
        if (!advance_survival_wave()) return end_survival_run();
        frames.restart();
      }
    }

    // The life was taken when the health reached 0; the wave goes on with its monsters.
    if (player->get_health() <= 0) {
      if (player->get_lives() <= 0) return end_survival_run();
      brannock::Mixer::get_instance().stop_all();
      player->restore_health();
      player->xPos = survivalRespawnX;
    }

    ++survivalScore;
    frames.wait_for_next_frame();
  }
}

bool Mirkhallow::advance_survival_wave() {
  if (!survivalGenerator || !player) return false;
  ++survivalWave;
  if (currentLevel) currentLevel->projectiles.clear();
  brannock::Mixer::get_instance().stop_all();

  std::string message = "Wave " + std::to_string(survivalWave) + "!";
  // From the wave after the pack's last level, monsters come from every level: worth a bonus once.
  if (survivalWave == survivalGenerator->max_level() + 1) {
    survivalScore *= 2;
    const brannock::SoundBank& bank = get_sounds();
    brannock::play_sound(bank, bank.contains("survivor_bonus") ? "survivor_bonus" : "get_extra_life");
    message += " All monsters unlocked bonus! Score doubled!";
  }
  brannock::speak(message);

  player->xPos = survivalRespawnX;
  return build_survival_wave(segment_length(survivalWave));
}

void Mirkhallow::end_survival_run() {
  brannock::Mixer::get_instance().stop_all();
  display_survival_stats(game_time());
}

void Mirkhallow::display_survival_stats(uint32_t timeTaken) {
  std::vector<std::string> lines{"Survival Mode Complete!",
                                 "Final Wave Reached: " + std::to_string(survivalWave),
                                 "Final Score: " + std::to_string(survivalScore),
                                 "Time Survived: " + minutes_and_seconds(timeTaken),
                                 ""};
  append_total_stats(lines);
  close_game_report(lines);
}

}  // namespace mirk
