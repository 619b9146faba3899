#include "app/gameplay_settings.hpp"

#include "app/wayfinding.hpp"
#include "libbrannock/player_settings.hpp"

namespace mirk {

void add_gameplay_settings() {
  brannock::player_settings().add({"Gameplay", gameplaySection, confirmQuitKey, "ask before ending the game",
                                   brannock::on_off_choices(), 0, nullptr});
  add_wayfinding_settings();
}

}  // namespace mirk
