#include "src/catapult.hpp"

#include <utility>

namespace mirk {

Pumpkin::Pumpkin(double startX, bool high, int dir, int playerMaxHealth, nlohmann::json overrides)
    : x(startX),
      isHigh(high),
      direction(dir),
      damage(playerMaxHealth / 2),
      soundOverrides(std::move(overrides)) {
  // Told apart by ear: the pumpkin to jump over sounds low. A pack may give either kind its own clip.
  const char* defaultKey = isHigh ? "pumpkin_low" : "pumpkin_high";
  soundName = defaultKey;
  if (soundOverrides.is_object()) {
    auto it = soundOverrides.find(defaultKey);
    if (it != soundOverrides.end() && it->is_string()) soundName = it->get<std::string>();
  }
}

Catapult::Catapult(double x, double y, SharedBank bank, double interval, double range)
    : Object(ObjectKind::Catapult, XRange{x, x}, y, "catapult", true, false, false, 0),
      sounds(std::move(bank)),
      fireInterval(interval),
      firingRange(range) {}

// Placeholder until the catapult fires.
void Catapult::update(uint32_t /*currentTime*/, Player& /*player*/) {}

}  // namespace mirk
