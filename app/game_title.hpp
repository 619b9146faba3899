// The game's name as players see it; the framework takes it from here for the window, the
// folders, the logs and the recordings.
#pragma once

namespace mirk {

inline constexpr const char* gameTitle = "Mirkhallow";

}  // namespace mirk
