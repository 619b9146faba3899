// Positional audio: stereo gains by distance, and sounds that follow their objects.
#pragma once

#include <optional>

#include "libbrannock/sound.hpp"

namespace brannock {

inline constexpr double hearingRange = 12.0;

// Left and right gains; (0, 0) means out of hearing.
struct Gains {
  double left = 0.0;
  double right = 0.0;
};

// Distance form without `centerDistance`, directional form with it.
Gains get_stereo_panning(const Pos& playerPos, const Pos& objPos,
                         std::optional<double> centerDistance = std::nullopt,
                         double maxDistance = hearingRange);

}  // namespace brannock
