/*
 * Interpolation, easing and distance helpers, each a pure function of its arguments.
 */
#include "libbrannock/numbers.hpp"

#include <algorithm>

namespace brannock {

double lerp(double start, double end, double factor) { return start + (end - start) * factor; }

double smooth_step(double edge0, double edge1, double x) {
  // Settled first because equal edges would make the division below divide by zero.
  if (edge1 == edge0) return x < edge0 ? 0.0 : 1.0;
  double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

double distance_2d(double x1, double y1, double x2, double y2) { return std::hypot(x2 - x1, y2 - y1); }

}  // namespace brannock
