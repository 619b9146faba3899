#include "libbrannock/positional.hpp"

#include <algorithm>
#include <cmath>

#include "libbrannock/services.hpp"

namespace brannock {

Gains get_stereo_panning(const Pos& playerPos, const Pos& objPos, std::optional<double> centerDistance,
                         double maxDistance) {
  const double px = playerPos.x;
  const double ox = objPos.x;
  if (centerDistance) {
    if (std::fabs(px - ox) <= *centerDistance) return {1.0, 1.0};
    return px > ox ? Gains{1.0, 0.505} : Gains{0.505, 1.0};
  }
  double d;
  if (playerPos.y && objPos.y) {
    d = std::hypot(px - ox, *playerPos.y - *objPos.y);
  } else {
    d = std::fabs(px - ox);
  }
  if (!(d <= maxDistance) || maxDistance <= 0.0) return {};  // also catches NaN positions
  double v = std::pow((maxDistance - d) / maxDistance, 1.5) * VolumeService::get_instance().masterVolume;
  double left = 1.0, right = 1.0;
  if (px < ox) {
    left = std::max(0.0, 1.0 - (ox - px) / maxDistance);
  } else if (px > ox) {
    right = std::max(0.0, 1.0 - (px - ox) / maxDistance);
  }
  return {v * left, v * right};
}

}  // namespace brannock
