// A level fixture whose bank also holds the clips of the hazards and the monsters' own sounds.
#pragma once

#include <string>

#include "level_fixture.hpp"

class HazardTest : public LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    for (const char* key :
         {"catapult_launch", "pumpkin_low", "pumpkin_high", "grasping_hands", "grasping_hands_start",
          "grasping_hands_end", "skull_storm", "skull_storm_ends", "falling_skull1", "skull_lands", "elf",
          "elf_is_vulnerable", "elf_attack", "witch_spawn_zombie"}) {
      bank.set(key, test_clip(0.05));
    }
    // Long enough to still be falling when a test looks at it.
    bank.set("falling_skull1", test_clip(10));
  }

  // The last frame's tick, moved on by `ms`: hazards are driven with the clock the mixer ends
  // clips by.
  uint32_t at(uint32_t ms) {
    clock().advance(ms);
    return clock().ticks();
  }

  int times_said(const std::string& text) {
    int count = 0;
    for (const auto& m : spoken().messages) count += m.text == text;
    return count;
  }

  // The channel of the newest play of `key` that is still sounding, or -1.
  int channel_of(const std::string& key) {
    int found = -1;
    uint32_t newest = 0;
    auto& mixer = brannock::Mixer::get_instance();
    for (int i = 0; i < brannock::Mixer::channelCount; ++i) {
      const auto& state = mixer.state(i);
      if (state.active && state.clip == *bank.find(key) && state.serial >= newest) {
        newest = state.serial;
        found = i;
      }
    }
    return found;
  }
};
