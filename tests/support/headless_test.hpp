// Every test that touches the framework starts from a clean headless framework: manual clock,
// scripted input, recording speech, SDL's dummy drivers.
#pragma once

#include <gtest/gtest.h>

#include "app/game_title.hpp"
#include "libbrannock/testing.hpp"

class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override { fw = &brannock::Headless::start(mirk::gameTitle); }

  brannock::ManualClock& clock() { return fw->clock(); }
  brannock::ScriptedInput& script() { return fw->input(); }
  brannock::RecordingSpeech& spoken() { return fw->speech(); }

  // A short clip of silence-free tone for playing.
  static brannock::ClipPtr test_clip(double seconds = 1.0) {
    std::vector<int16_t> frames(static_cast<size_t>(seconds * 44100) * 2);
    for (size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<int16_t>((i / 2 % 100) * 100);
    return brannock::Clip::from_samples(frames);
  }

  brannock::Headless* fw = nullptr;
};
