// What the fuzz targets share: the headless framework brought up once and reset for every
// input, a bank holding a short clip under every key the game plays, an input backend that
// answers message boxes and holds keys as the fuzz input says, and a scratch folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>

#include "app/game_title.hpp"
#include "libbrannock/testing.hpp"

namespace fuzz {

// The fuzz input as text.
inline std::string_view as_text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A file and the keys played on it: the bytes before the first NUL are the file, those after it
// the keys. An input without a NUL (a seed copied from a pack) plays its own bytes as keys, so
// that every seed is played, not only built.
struct FileAndKeys {
  std::string_view file;
  std::string_view keys;
};
FileAndKeys split_file_and_keys(std::string_view input);

// Where key presses come from while a fuzz input runs. A box waiting for a key gets one at
// once (mostly Return, now and then another key or Escape, as the key bytes say); after many
// answers it gets only Return, so that no input can keep a box open for ever. During play the
// harness sets the held keys itself, one key byte per frame.
class FuzzInput : public brannock::InputBackend {
 public:
  explicit FuzzInput(std::string_view keys) : keys_(keys) {}

  bool poll(brannock::Event& out) override;
  bool wait(brannock::Event& out, int timeoutMs) override;
  void discard_pending() override {}
  bool is_key_down(brannock::Key k) override { return held_.count(k) != 0; }
  brannock::Mod mod_state() override { return brannock::mod::None; }

  // Changes the held keys by the next key byte: a game key goes down or up, or all go up.
  void step_held_keys();
  size_t answers() const { return answers_; }

 private:
  uint8_t next_byte();

  std::string_view keys_;
  size_t next_ = 0;
  size_t answers_ = 0;
  bool pressed_ = false;  // a box's key went down and its release is due
  brannock::Key lastKey_ = brannock::key::Return;
  std::unordered_set<brannock::Key> held_;
};

// Resets the headless framework for the next input and installs a FuzzInput on `keys`. The
// returned backend lives until the next call.
FuzzInput& start_input(std::string_view keys);

// A short clip under every sound key the game itself plays; built once.
const brannock::SoundBank& game_bank();

// A folder of this process under the temporary folder, emptied.
std::filesystem::path fresh_dir(const std::string& name);

// Writes `text` to `path` as it stands.
void write_text(const std::filesystem::path& path, std::string_view text);

}  // namespace fuzz
