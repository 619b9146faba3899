/*
 * Draws the game's numbers from one seeded engine, which the free functions reach through the
 * shared instance, so reseeding it affects every caller of them.
 */
#include "libbrannock/random.hpp"

#include <utility>

namespace brannock {

void Random::seed(std::optional<uint64_t> value) {
  if (value) {
    lastSeed_ = *value;
  } else {
    // A supplied seed comes first; the system's random device is asked only when there is no
    // source or it has none to give.
    std::optional<uint64_t> given = freshSeedSource ? freshSeedSource() : std::nullopt;
    if (given) {
      lastSeed_ = *given;
    } else {
      std::random_device device;
      lastSeed_ = (static_cast<uint64_t>(device()) << 32) ^ device();
    }
    if (onFreshSeed) onFreshSeed(lastSeed_);
  }
  engine_.seed(lastSeed_);
}

long long Random::randint(long long a, long long b) {
  // The distribution requires its lower bound first, so (5, 1) draws from 1 to 5.
  if (b < a) std::swap(a, b);
  return std::uniform_int_distribution<long long>(a, b)(engine_);
}

double Random::random() { return std::generate_canonical<double, 53>(engine_); }

double Random::uniform(double a, double b) { return a + (b - a) * random(); }

long long randint(long long a, long long b) { return Random::get_instance().randint(a, b); }
double uniform(double a, double b) { return Random::get_instance().uniform(a, b); }
double random_fraction() { return Random::get_instance().random(); }
void seed(std::optional<uint64_t> a) { Random::get_instance().seed(a); }

}  // namespace brannock
