// Small files that tests make on the fly (a fresh scratch folder, a short WAV clip), and a test
// run from a folder of its own.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace testfiles {

// An empty folder of its own under the temp folder (emptied when it already exists).
inline std::filesystem::path fresh_dir(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// Runs what follows from `dir` and goes back to the folder it came from when it goes out of
// scope, also when an assertion leaves the test early, so later tests are not run from here.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::filesystem::path& dir) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~WorkingFolder() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
  }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  std::filesystem::path previous_;
};

// The 44-byte header of a mono PCM WAV whose data of `dataBytes` follows.
inline void write_wav_header(std::ostream& out, uint32_t rate, uint16_t bits, uint32_t dataBytes) {
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const uint16_t frameBytes = bits / 8;
  out.write("RIFF", 4);
  u32(36 + dataBytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * frameBytes);
  u16(frameBytes);
  u16(bits);
  out.write("data", 4);
  u32(dataBytes);
}

// A valid 16-bit mono WAV of `frames` samples of a ramp at `rate` Hz.
inline void write_wav(const std::filesystem::path& path, uint32_t frames = 2205, uint32_t rate = 22050) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  write_wav_header(out, rate, 16, frames * 2);
  for (uint32_t i = 0; i < frames; ++i) {
    const auto sample = static_cast<uint16_t>((i % 200) * 50);
    out.write(reinterpret_cast<const char*>(&sample), 2);
  }
}

// A WAV of `dataBytes` of silence-or-near at `rate` Hz, `bits` per sample, mono: sparse on disk,
// so a file that decodes to tens of megabytes costs nothing to make.
inline void write_long_wav(const std::filesystem::path& path, uint32_t dataBytes, uint32_t rate, uint16_t bits) {
  std::filesystem::create_directories(path.parent_path());
  {
    std::ofstream out(path, std::ios::binary);
    write_wav_header(out, rate, bits, dataBytes);
  }
  std::filesystem::resize_file(path, 44 + dataBytes);
}

// Root may read and write any file whatever its permissions, and tests often run as root. A test
// of a file or folder the game may not use takes those rights away from its own thread while this
// lives, so that it shows the same under any account.
class WithoutRootsRights {
 public:
  WithoutRootsRights() {
    ::syscall(SYS_capget, &header_, saved_);
    __user_cap_data_struct reduced[2];
    std::memcpy(reduced, saved_, sizeof saved_);
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    ::syscall(SYS_capset, &header_, reduced);
  }
  ~WithoutRootsRights() { ::syscall(SYS_capset, &header_, saved_); }
  WithoutRootsRights(const WithoutRootsRights&) = delete;
  WithoutRootsRights& operator=(const WithoutRootsRights&) = delete;

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
};

// A 16-bit mono WAV at 44100 Hz holding `samples` (full scale is 1).
inline void write_wav_samples(const std::filesystem::path& path, const std::vector<double>& samples) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  write_wav_header(out, 44100, 16, static_cast<uint32_t>(samples.size() * 2));
  for (double x : samples) {
    const double clamped = x < -1 ? -1 : x > 1 ? 1 : x;
    const auto sample = static_cast<int16_t>(clamped * 32767);
    out.write(reinterpret_cast<const char*>(&sample), 2);
  }
}

}  // namespace testfiles
