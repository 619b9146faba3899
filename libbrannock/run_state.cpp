#include "libbrannock/run_state.hpp"

#include "libbrannock/paths.hpp"

namespace brannock {

RunState& run_state() {
  static RunState state;
  return state;
}

std::string game_name() {
  const std::string& title = run_state().gameTitle;
  return title.empty() ? std::string("game") : game_folder_name(title);
}

}  // namespace brannock
