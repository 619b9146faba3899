// Small arithmetic the game leans on: whole-number rounding, easing and distances.
#pragma once

#include <cmath>

namespace brannock {

inline double sin(double x) { return std::sin(x); }
inline double cos(double x) { return std::cos(x); }
inline double sqrt(double x) { return std::sqrt(x); }
inline long long floor(double x) { return static_cast<long long>(std::floor(x)); }
inline long long ceil(double x) { return static_cast<long long>(std::ceil(x)); }

double lerp(double start, double end, double factor);
// 0 below edge0, 1 above edge1, the smooth curve between (a plain step when the edges meet).
double smooth_step(double edge0, double edge1, double x);
double distance_2d(double x1, double y1, double x2, double y2);

}  // namespace brannock
