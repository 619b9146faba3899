// A dialogue as a level file carries it, handed to a message box with the game's bank and
// answered key by key as the input says. Text that is not JSON is shown as a plain message.
#include <cstddef>
#include <cstdint>

#include "support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto [file, keys] = fuzz::split_file_and_keys(fuzz::as_text(data, size));
  fuzz::start_input(keys);
  const nlohmann::json dialogue = nlohmann::json::parse(file, nullptr, /*allow_exceptions=*/false);
  if (dialogue.is_discarded()) {
    brannock::messagebox(std::string(file), &fuzz::game_bank());
  } else {
    brannock::messagebox(dialogue, &fuzz::game_bank());
  }
  return 0;
}
