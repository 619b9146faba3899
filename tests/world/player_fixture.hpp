// A player on the headless framework, with a bank that holds every clip the player plays, and
// a way to see which clips started.
#pragma once

#include <set>
#include <string>

#include "src/player.hpp"
#include "support/headless_test.hpp"

class PlayerTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    for (const char* key : {"duck", "stand", "end_of_invincibility_warning", "lose_a_life", "ambience"}) {
      bank.set(key, test_clip(0.05));
    }
    clock().set(1000);
    player = std::make_unique<mirk::Player>(10.0, 0.0, bank);
  }

  // Whether a play of `key` began since the last call (each play has a serial of its own).
  bool started(const std::string& key) {
    bool found = false;
    auto& mixer = brannock::Mixer::get_instance();
    for (int i = 0; i < brannock::Mixer::channelCount; ++i) {
      const auto& state = mixer.state(i);
      if (state.active && state.clip == *bank.find(key) && seenSerials.insert(state.serial).second) found = true;
    }
    return found;
  }

  brannock::SoundBank bank;
  std::unique_ptr<mirk::Player> player;
  std::set<uint32_t> seenSerials;
};
