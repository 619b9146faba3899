// Makes the game's sound set from code. Usage: mirk-soundgen OUTPUT_FOLDER
#include <cmath>
#include <filesystem>
#include <iostream>
#include <vector>

#include "ogg_writer.hpp"

namespace fs = std::filesystem;
using soundgen::sampleRate;

namespace {

std::vector<float> tone(double freq, double seconds, double amp) {
  std::vector<float> out(static_cast<size_t>(seconds * sampleRate));
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / sampleRate;
    double env = std::min(1.0, std::min(t / 0.01, (seconds - t) / 0.05));
    out[i] = static_cast<float>(amp * env * std::sin(2 * M_PI * freq * t));
  }
  return out;
}

void write(const fs::path& root, const std::string& key, const std::vector<float>& mono) {
  fs::path path = root / (key + ".ogg");
  fs::create_directories(path.parent_path());
  soundgen::write_ogg(path.string(), mono, 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: mirk-soundgen OUTPUT_FOLDER\n";
    return 2;
  }
  fs::path root = argv[1];
  try {
    write(root, "game-intro", tone(220, 1.5, 0.5));
    write(root, "menu-move", tone(660, 0.08, 0.4));
    write(root, "menu-select", tone(880, 0.15, 0.4));
    write(root, "dialogue", tone(440, 0.2, 0.3));
    write(root, "music_menu", tone(110, 4.0, 0.2));
  } catch (const std::exception& e) {
    std::cerr << "mirk-soundgen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
