/*
 * Splits a fuzz input into a file and key bytes, turns those bytes into key presses, and provides
 * the sound bank and scratch files a run needs. start_input installs a FuzzInput as the
 * framework's input backend; message boxes then draw on it through wait, and frames of play
 * through step_held_keys. Both take bytes from next_byte and share one position, so the order of
 * calls decides what each byte means.
 */
#include "support.hpp"

#include <unistd.h>

#include <fstream>
#include <vector>

#include "libbrannock/clock.hpp"

namespace fuzz {

namespace key = brannock::key;

namespace {

// The keys a player uses in a level: moving, jumping, ducking, running, attacking, throwing,
// weapons and the status reports.
constexpr brannock::Key gameKeys[16] = {key::Left, key::Right, key::Up,   key::Down, key::Space, key::LCtrl,
                                        key::F,    key::Num1,  key::Num2, key::Num3, key::Num4,  key::Num5,
                                        key::Num0, key::C,     key::E,    key::I};

// Past this many answers every box is answered with Return.
constexpr size_t freeAnswers = 256;

// The clip behind every key of the bank: short, so that one-shots end within a few frames.
brannock::ClipPtr short_clip() {
  std::vector<int16_t> frames(2 * 441);
  // i / 2 is the frame number, so both channels get the same sawtooth, 0 to 9800 over 50 frames.
  // The 441 frames last 10 ms at 44100 Hz.
  for (size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<int16_t>((i / 2 % 50) * 200);
  return brannock::Clip::from_samples(frames);
}

}  // namespace

FileAndKeys split_file_and_keys(std::string_view input) {
  const size_t nul = input.find('\0');
  if (nul == std::string_view::npos) return {input, input};
  return {input.substr(0, nul), input.substr(nul + 1)};
}

uint8_t FuzzInput::next_byte() {
  // Without keys every byte reads as 0, which wait turns into Space and step_held_keys into Left
  // going down. Otherwise the bytes repeat from the start once used up.
  if (keys_.empty()) return 0;
  const uint8_t b = static_cast<uint8_t>(keys_[next_ % keys_.size()]);
  ++next_;
  return b;
}

bool FuzzInput::poll(brannock::Event&) { return false; }

bool FuzzInput::wait(brannock::Event& out, int /*timeoutMs*/) {
  brannock::clock().advance_to(brannock::get_ticks() + 50);
  out = {};
  // The release comes before any new press and uses up neither a key byte nor an answer.
  if (pressed_) {
    pressed_ = false;
    out.type = brannock::EventType::KeyUp;
    out.key = lastKey_;
    return true;
  }
  ++answers_;
  brannock::Key k = key::Return;
  if (answers_ <= freeAnswers) {
    const uint8_t b = next_byte();
    if (b % 8 == 0) k = key::Space;       // repeat the message
    else if (b % 8 == 1) k = key::Escape;  // leave or skip
  }
  pressed_ = true;
  lastKey_ = k;
  out.type = brannock::EventType::KeyDown;
  out.key = k;
  return true;
}

void FuzzInput::step_held_keys() {
  const uint8_t b = next_byte();
  const brannock::Key k = gameKeys[b & 0x0F];
  // The low four bits pick the key, the high four the action: 0x13 presses Down, 0x93 releases it,
  // and 0xE0 and above release everything.
  const int action = b >> 4;
  if (action < 8) held_.insert(k);
  else if (action < 14) held_.erase(k);
  else held_.clear();
}

FuzzInput& start_input(std::string_view keys) {
  brannock::Headless::start(mirk::gameTitle);
  auto input = std::make_unique<FuzzInput>(keys);
  // Taken before the pointer is moved away; the object itself stays where it is. It holds only a
  // view, so the caller's key bytes must outlive its use.
  FuzzInput& ref = *input;
  brannock::Input::get_instance().set_backend(std::move(input));
  return ref;
}

const brannock::SoundBank& game_bank() {
  static const brannock::SoundBank bank = [] {
    brannock::SoundBank b;
    const brannock::ClipPtr clip = short_clip();
    std::ifstream manifest(MIRK_SOURCE_DIR "/tests/data/sound_manifest.txt");
    std::string line;
    while (std::getline(manifest, line)) {
      if (!line.empty() && line[0] != '#') b.set(line, clip);
    }
    return b;
  }();
  return bank;
}

std::filesystem::path fresh_dir(const std::string& name) {
  // The process id keeps fuzzers running side by side out of each other's folders.
  auto dir = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

void write_text(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace fuzz
