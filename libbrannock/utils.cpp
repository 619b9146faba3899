/*
 * Holds helpers that lean on each other: whole files are written and read through POSIX calls,
 * versions are parsed and compared, and the update check combines an HTTP request with JSON
 * parsing and that comparison. File names, interpolation and distances are plain calculations
 * without state. The two power bars share one loop shape: play a tone, remember its channel, draw,
 * read the keys, move one step, wait for the next frame. Each bar keeps its position and channels
 * in local variables, so every call starts afresh, and it blocks its caller until Space or Escape
 * is pressed.
 */
#include "libbrannock/utils.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <numbers>
#include <random>
#include <stdexcept>

#include "libbrannock/display.hpp"
#include "libbrannock/http.hpp"
#include "libbrannock/input.hpp"
#include "libbrannock/json_file.hpp"
#include "libbrannock/services.hpp"

namespace fs = std::filesystem;

namespace brannock {

void write_file_atomically(const std::string& path, const std::string& data) {
  fs::path target(path);
  // A bare name such as "config.ini" has no parent path, so "." stands in. The temporary file must
  // share the target's folder because rename cannot cross file systems.
  fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::random_device device;
  fs::path temp;
  int fd = -1;
  // A writer killed half-way leaves its temporary file behind; a name already taken is only
  // that, and another name is drawn.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = folder / ("." + target.filename().string() + ".tmp" + std::to_string(device() % 1000000));
    // O_EXCL makes open fail with EEXIST instead of reusing a file that is already there, so two
    // writers cannot share one temporary file. Any other error would hit every name alike and ends
    // the loop at once.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) throw std::runtime_error(std::string(std::strerror(errno)) + ": '" + temp.string() + "'");
  auto fail = [&](const char* what) {
    // errno is saved first because close and unlink may overwrite it, and the message must give
    // the original reason.
    int err = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    throw std::runtime_error(std::string(what) + ": " + std::strerror(err));
  };
  size_t written = 0;
  // One write may take only part of the data: if 4096 of 10000 bytes go out, the next turn starts
  // at byte 4096 with 5904 left. A signal arriving before anything was written just repeats the
  // call.
  while (written < data.size()) {
    ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("write failed");
    }
    written += static_cast<size_t>(n);
  }
  // The data must reach the disk before the rename does, or a crash could leave the new name on an
  // incomplete file.
  if (::fsync(fd) != 0) fail("sync failed");
  // The descriptor is not to be closed a second time after a failed close, so this branch cleans
  // up by itself instead of calling fail, which closes it.
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    throw std::runtime_error(std::string("close failed: ") + std::strerror(err));
  }
  // Until this succeeds the old file is untouched, so each failure up to here only has to remove
  // the temporary one.
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    throw std::runtime_error(std::string(std::strerror(err)) + ": '" + path + "'");
  }
  // Make the rename itself durable.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // By now the new file is in place, so trouble with syncing the folder is not reported as a
  // failed write.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

std::optional<std::string> read_file(const std::string& path, size_t maxBytes) {
  std::string ignored;
  // The longer overload does the work; its reason is dropped here.
  return read_file(path, ignored, maxBytes);
}

std::string json_text(const nlohmann::json& value, size_t maxChars) {
  std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // The three dots count towards the limit, which is in bytes: with maxChars 10, a longer text
  // keeps 7 bytes and gains "...".
  if (text.size() > maxChars) text = text.substr(0, maxChars >= 3 ? maxChars - 3 : 0) + "...";
  return text;
}

std::optional<std::vector<std::string>> read_lines(const std::string& path) {
  auto text = read_file(path);
  if (!text) return std::nullopt;
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text->size()) {
    size_t end = text->find('\n', start);
    // The end is moved past the line break so that it stays with its line: "a\nb" gives "a\n" and
    // "b". An empty file gives an empty list, which differs from the nothing given for an
    // unreadable one.
    end = end == std::string::npos ? text->size() : end + 1;
    lines.push_back(text->substr(start, end - start));
    start = end;
  }
  return lines;
}

// ---- versions and updates ---------------------------------------------------------------

std::vector<long long> get_version_tuple(const std::string& versionStr) {
  std::vector<long long> parts;
  size_t start = 0;
  for (;;) {
    size_t dot = versionStr.find('.', start);
    std::string part = versionStr.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    const char* first = part.data();
    const char* last = part.data() + part.size();
    // from_chars accepts a minus sign but no plus, so a leading "+" is stepped over here.
    if (first != last && *first == '+') ++first;
    long long value = 0;
    auto [end, ec] = std::from_chars(first, last, value);
    // The whole part must be used up: "3b" stops early, a number too large for long long sets ec,
    // and "1..2" or a trailing dot yields an empty part. All of them throw.
    if (ec != std::errc() || end != last || first == last) {
      throw std::invalid_argument("version part is not a whole number: '" + part + "'");
    }
    parts.push_back(value);
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts;
}

bool check_compatibility(const std::string& requiredVersion, const std::string& currentVersion) {
  return get_version_tuple(currentVersion) >= get_version_tuple(requiredVersion);
}

namespace {

// Dotted numbers compare part by part, so that 1.10 is newer than 1.9; anything else falls back
// to comparing the texts.
bool is_newer_version(const std::string& offered, const std::string& current) {
  try {
    // One unreadable part in either version is enough to send both to the text comparison. Parts
    // too large for long long count as unreadable too.
    return get_version_tuple(offered) > get_version_tuple(current);
  } catch (const std::invalid_argument&) {
    return offered > current;
  }
}

std::string text_field(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::optional<UpdateInfo> check_for_updates(const std::string& currentVersion, const std::string& /*gameName*/,
                                            const std::string& url, std::chrono::milliseconds timeout) {
  try {
    HttpResponse response = http_get(url, timeout);
    // Any status but 200 counts as no news and prints nothing, and so does an answer without
    // "version". A failed parse or a "version" of another type is thrown, to be printed by the
    // handler below.
    if (response.status != 200) return std::nullopt;
    JsonFile<nlohmann::json> parsed = parse_json(response.body, jsonMaxNesting);
    if (!parsed.value) throw std::runtime_error(parsed.error);
    const nlohmann::json& data = *parsed.value;
    if (!data.is_object() || !data.contains("version")) return std::nullopt;
    if (!data["version"].is_string()) throw std::runtime_error("\"version\" is not text");
    std::string version = data["version"].get<std::string>();
    if (!is_newer_version(version, currentVersion)) return std::nullopt;
    // The link and notes are optional: text_field gives empty text when they are missing or not
    // strings, so they never spoil a valid version.
    return UpdateInfo{version, text_field(data, "url"), text_field(data, "notes")};
  } catch (const std::exception& e) {
    std::cout << "Error checking for updates: " << e.what() << std::endl;
    return std::nullopt;
  }
}

// ---- names and numbers ------------------------------------------------------------------

std::string sanitize_filename(const std::string& filename) {
  static constexpr std::string_view dropped = "\\/*?:\"<>|";
  constexpr size_t maxCharacters = 255;
  std::string out;
  size_t characters = 0;
  for (char c : filename) {
    // UTF-8 continuation bytes look like 10xxxxxx, so any other byte begins a character. The limit
    // is checked only at such a byte, which means the 255th character keeps all its bytes. Dropped
    // characters do not count towards it.
    bool startsCharacter = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (startsCharacter && characters == maxCharacters) break;
    if (dropped.find(c) != std::string_view::npos) continue;
    if (startsCharacter) ++characters;
    out += c == ' ' ? '_' : c;
  }
  return out;
}

// The factor is not clamped: lerp(10, 20, 1.5) gives 25.
double lerp(double start, double end, double factor) { return start + (end - start) * factor; }

double smooth_step(double edge0, double edge1, double x) {
  // Equal edges would divide by zero below. Otherwise, with edges 0 and 10, x = 2.5 gives t = 0.25
  // and a result of 0.15625.
  if (edge1 == edge0) return x < edge0 ? 0.0 : 1.0;
  double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

double distance_2d(double x1, double y1, double x2, double y2) { return std::hypot(x2 - x1, y2 - y1); }

// ---- tones and power bars ---------------------------------------------------------------

ClipPtr generate_tone(double frequency, double duration, int sampleRate, double volume) {
  double exact = std::floor(static_cast<double>(sampleRate) * duration);
  // A negative, infinite or NaN length becomes zero frames, since converting such a value to
  // size_t would be undefined.
  size_t frames = std::isfinite(exact) && exact > 0 ? static_cast<size_t>(exact) : 0;
  std::vector<int16_t> samples(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    // Time is spread as duration / frames, so the clip covers the full duration even when rounding
    // down removed a fraction of a frame.
    double phase = 2.0 * std::numbers::pi * frequency * static_cast<double>(i) * duration / static_cast<double>(frames);
    double value = std::trunc(std::sin(phase) * 32767.0 * volume);
    // Volumes above 1 flatten the peaks here instead of overflowing int16_t. At the default 0.2
    // the peak is about 6553.
    auto sample = static_cast<int16_t>(std::clamp(value, -32768.0, 32767.0));
    samples[2 * i] = sample;
    samples[2 * i + 1] = sample;
  }
  return Clip::from_samples(samples);
}

namespace {

constexpr uint32_t powerBarFrameMs = 25;  // 40 frames a second
constexpr uint32_t barGrey = 0x646464;
constexpr uint32_t markerRed = 0xFF0000;

// The tones of the last few frames still sound over each other; Space silences all of them.
class ToneVoices {
 public:
  void add(Channel ch) {
    if (!ch) return;
    // The ring overwrites its oldest entry once eight are held. A default tone lasts 100 ms and a
    // frame 25 ms, so at full pace a replaced channel's tone has already ended.
    voices_[next_] = ch;
    next_ = (next_ + 1) % voices_.size();
  }
  void stop() {
    for (Channel ch : voices_) Mixer::get_instance().stop(ch);
  }

 private:
  std::array<Channel, 8> voices_{};
  size_t next_ = 0;
};

enum class BarChoice { None, Chosen, Left };

BarChoice read_bar_keys() {
  Event e;
  // The first Space or Escape decides, and events behind it stay queued for whoever polls next.
  // Other events are used up and dropped.
  while (poll_event(e)) {
    if (e.type != EventType::KeyDown) continue;
    if (e.key == key::Space) return BarChoice::Chosen;
    if (e.key == key::Escape) return BarChoice::Left;
  }
  return BarChoice::None;
}

// Keeps each bar at 40 frames a second on the game's clock.
void wait_for_next_frame(uint32_t& nextFrame) {
  nextFrame += powerBarFrameMs;
  uint32_t now = get_ticks();
  // On time, a frame due at 1025 with the clock at 1010 waits 15 ms. When late, the schedule
  // restarts from now, so a stall is not followed by a burst of hurried frames.
  if (nextFrame > now) {
    wait(nextFrame - now);
  } else {
    nextFrame = now;
  }
}

std::optional<int> finish_bar(BarChoice choice, ToneVoices& voices, int value) {
  voices.stop();
  if (choice == BarChoice::Left) return std::nullopt;
  return value;
}

void draw_x_bar(int p) {
  Display& display = Display::get_instance();
  int barWidth = display.width() - 40;
  int middle = display.height() / 2;
  display.clear();
  display.fill_rect(20, middle - 10, barWidth, 20, barGrey);
  // Position -50..50 becomes a fraction 0..1 of the bar, and 5 is half the marker's width. On a
  // display 800 wide the bar is 760, and p = 0 puts the marker at 395, centred on 400.
  int markerX = static_cast<int>(20 + (p + 50) / 100.0 * barWidth) - 5;
  display.fill_rect(markerX, middle - 20, 10, 40, markerRed);
  display.present();
}

void draw_y_bar(int q) {
  Display& display = Display::get_instance();
  int barHeight = display.height() - 40;
  int centre = display.width() / 2;
  display.clear();
  display.fill_rect(centre - 10, 20, 20, barHeight, barGrey);
  // Screen y grows downwards, so the power is subtracted from 100: full power sits at the top of
  // the bar and 0 at the bottom.
  int markerY = static_cast<int>(20 + (100 - q) / 100.0 * barHeight) - 5;
  display.fill_rect(centre - 20, markerY, 40, 10, markerRed);
  display.present();
}

}  // namespace

std::optional<int> x_powerbar() {
  Mixer& mixer = Mixer::get_instance();
  const ClipPtr tone = generate_tone(440);
  ToneVoices voices;
  int p = -50;
  int direction = 1;
  uint32_t nextFrame = get_ticks();
  for (;;) {
    // The tone is how the player aims, like a menu click: its sides follow the position alone,
    // whatever the effects level, so turning the effects down never hides where the bar stands.
    Channel ch = mixer.play(tone, false);
    // The two sides add up to 1: p = -50 gives 1 and 0, p = 0 gives 0.5 on both, and p = 50 gives
    // 0 and 1.
    mixer.set_volume_pair(ch, (50 - p) / 100.0, (p + 50) / 100.0);
    voices.add(ch);
    draw_x_bar(p);
    BarChoice choice = read_bar_keys();
    if (choice != BarChoice::None) return finish_bar(choice, voices, p);
    p += direction;
    // Stepping past an end puts the marker back on it and turns round, so each end is shown for
    // two frames in a row.
    if (p > 50) {
      p = 50;
      direction = -1;
    } else if (p < -50) {
      p = -50;
      direction = 1;
    }
    wait_for_next_frame(nextFrame);
  }
}

std::optional<int> y_powerbar() {
  Mixer& mixer = Mixer::get_instance();
  std::array<ClipPtr, 101> tones;  // one per power, made the first time it is reached
  ToneVoices voices;
  int q = 0;
  int direction = 1;
  uint32_t nextFrame = get_ticks();
  for (;;) {
    ClipPtr& tone = tones[static_cast<size_t>(std::clamp(q, 0, 100))];
    // The pitch rises 5 Hz per step, from 220 Hz at 0 to 720 Hz at 100. Clips are kept because the
    // sweep passes the same powers again and again.
    if (!tone) tone = generate_tone(220 + 5 * q);
    Channel ch = mixer.play(tone, false);  // the pitch is the power: played as it is, centred
    voices.add(ch);
    draw_y_bar(q);
    BarChoice choice = read_bar_keys();
    if (choice != BarChoice::None) return finish_bar(choice, voices, q);
    q += direction;
    // The turn happens on reaching an end, not beyond it, so q stays within 0..100 and each end
    // lasts one frame.
    if (q >= 100 || q <= 0) direction = -direction;
    wait_for_next_frame(nextFrame);
  }
}

std::optional<std::string> read_file(const std::string& path, std::string& error, size_t maxBytes) {
  // Non-blocking, so that a pipe or device put where a file should be cannot stall the game.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  auto fail = [&](int err) -> std::optional<std::string> {
    // The text is taken before close, and the error number comes in as an argument, so close
    // cannot change the reason reported.
    error = std::strerror(err);
    ::close(fd);
    return std::nullopt;
  };
  struct stat info {};
  if (::fstat(fd, &info) != 0) return fail(errno);
  if (S_ISDIR(info.st_mode)) return fail(EISDIR);
  // Checked on the open descriptor, not the path, so the file tested is the very one that is read.
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    error = "Not a regular file";
    return std::nullopt;
  }
  std::string data;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    if (n == 0) break;
    // Counted while reading, so the limit holds even if the file grows meanwhile. A file of
    // exactly maxBytes is accepted.
    if (data.size() + static_cast<size_t>(n) > maxBytes) return fail(EFBIG);
    data.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return data;
}

}  // namespace brannock
