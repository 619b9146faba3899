#include "src/skull_storm.hpp"

#include <algorithm>
#include <utility>

#include "libbrannock/services.hpp"

namespace mirk {

namespace {
uint32_t seconds_to_ms(double seconds) { return static_cast<uint32_t>(std::clamp(seconds, 0.0, 86400.0) * 1000.0); }
}  // namespace

SkullStorm::SkullStorm(XRange range, double y, SharedBank bank, int damageValue, int maximumSkulls,
                       double minFreqSeconds, double maxFreqSeconds)
    : Object(ObjectKind::SkullStorm, range, y, "", true, false, false, 0),
      sounds(std::move(bank)),
      damage(damageValue),
      maxSkulls(maximumSkulls),
      minFreq(seconds_to_ms(std::min(minFreqSeconds, maxFreqSeconds))),
      maxFreq(seconds_to_ms(std::max(minFreqSeconds, maxFreqSeconds))),
      nextSkullDelay(static_cast<uint32_t>(brannock::randint(minFreq, maxFreq))) {}

// Placeholder until skulls fall.
void SkullStorm::update(uint32_t /*currentTime*/, Player& /*player*/) {}

}  // namespace mirk
