#include "app/gameplay_settings.hpp"

#include "libbrannock/player_settings.hpp"

namespace mirk {

void add_gameplay_settings() {
  brannock::player_settings().add({"Gameplay", gameplaySection, confirmQuitKey, "ask before ending the game",
                                   brannock::on_off_choices(), 0, nullptr});
  brannock::player_settings().add({"Gameplay", padSection, rumbleKey, "gamepad rumble when hurt",
                                   brannock::on_off_choices(), 0, nullptr});
}

}  // namespace mirk
