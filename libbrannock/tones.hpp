// Made-up sine tones, and the two power bars the player aims by ear.
#pragma once

#include <optional>

#include "libbrannock/clip.hpp"

namespace brannock {

// A stereo sine clip of floor(sampleRate * duration) frames, the same on both sides. The mixer
// plays clips at 44100 Hz, so another rate changes the pitch and length heard.
ClipPtr generate_tone(double frequency, double duration = 0.1, int sampleRate = 44100, double volume = 0.2);

// Horizontal power bar: a 440 Hz tone sweeps from left (-50) to right (50) and back; Space
// picks the position. Escape leaves the bar without a choice.
std::optional<int> x_powerbar();
// Vertical power bar: a tone rising from 220 Hz with the power 0..100 and falling back; Space
// picks the power. Escape leaves the bar without a choice.
std::optional<int> y_powerbar();

}  // namespace brannock
