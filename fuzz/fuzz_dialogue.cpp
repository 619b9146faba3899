// A dialogue as a level file carries it, handed to a message box with the game's bank and
// answered key by key as the input says. Text that is not JSON is shown as a plain message.
#include <cstddef>
#include <cstdint>

#include "libbrannock/json_file.hpp"
#include "support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto [file, keys] = fuzz::split_file_and_keys(fuzz::as_text(data, size));
  fuzz::start_input(keys);
  // Parsed within the limits a level file is read with, since a dialogue only comes in one.
  const brannock::OrRefusal<nlohmann::json> dialogue = brannock::parse_json(file, brannock::jsonMaxNesting);
  if (!dialogue) {
    brannock::messagebox(std::string(file), &fuzz::game_bank());
  } else {
    brannock::messagebox(*dialogue, &fuzz::game_bank());
  }
  return 0;
}
