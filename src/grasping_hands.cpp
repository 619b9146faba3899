#include "src/grasping_hands.hpp"

#include <utility>

namespace mirk {

GraspingHands::GraspingHands(XRange range, double y, SharedBank bank, double delayMs, double speed)
    : Object(ObjectKind::GraspingHands, range, y, "", true, false, true, 0),
      sounds(std::move(bank)),
      delay(delayMs),
      crumbleSpeed(speed) {}

GraspingHands::~GraspingHands() { brannock::Mixer::get_instance().stop(crumbleChannel); }

// Placeholder until the ground crumbles.
bool GraspingHands::update(uint32_t /*currentTime*/, Player& /*player*/) { return false; }

}  // namespace mirk
