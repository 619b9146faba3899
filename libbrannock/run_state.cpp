/*
 * Works out the game's name from the run state afresh on each call, caching nothing.
 */
#include "libbrannock/run_state.hpp"

#include "libbrannock/paths.hpp"

namespace brannock {

std::string game_name() {
  const std::string& title = run_state().gameTitle;
  return title.empty() ? std::string("game") : game_folder_name(title);
}

}  // namespace brannock
