#include "libbrannock/replay.hpp"

#include "libbrannock/framework.hpp"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unordered_map>

namespace brannock {

namespace {

constexpr const char* header = "mirkhallow-recording 1";

const char* type_code(EventType t) {
  switch (t) {
    case EventType::KeyDown: return "down";
    case EventType::KeyUp: return "up";
    case EventType::TextInput: return "text";
    case EventType::Quit: return "quit";
    default: return "other";
  }
}

std::string to_hex(const std::string& s) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out.empty() ? "-" : out;
}

std::optional<std::string> from_hex(const std::string& s) {
  if (s == "-") return std::string();
  if (s.size() % 2) return std::nullopt;
  std::string out;
  for (size_t i = 0; i < s.size(); i += 2) {
    auto nibble = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      return -1;
    };
    int hi = nibble(s[i]), lo = nibble(s[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

// ---- recording ----------------------------------------------------------------------------

class RecordFile {
 public:
  bool open(const std::string& path) {
    out_.open(path, std::ios::trunc);
    if (!out_) return false;
    out_ << header << '\n';
    return true;
  }
  void line(const std::string& text) {
    out_ << text << '\n';
    if (++sinceFlush_ >= 256) flush();
  }
  // Clock readings are run-length coded: a frame asks the time many times.
  void clock_reading(uint32_t value) {
    if (clockRun_ > 0 && value == clockValue_) {
      ++clockRun_;
      return;
    }
    flush_clock();
    clockValue_ = value;
    clockRun_ = 1;
  }
  void flush_clock() {
    if (clockRun_ > 0) line("C " + std::to_string(clockValue_) + " " + std::to_string(clockRun_));
    clockRun_ = 0;
  }
  void flush() {
    out_.flush();
    sinceFlush_ = 0;
  }
  void finish() {
    flush_clock();
    flush();
  }

 private:
  std::ofstream out_;
  int sinceFlush_ = 0;
  uint32_t clockValue_ = 0;
  uint64_t clockRun_ = 0;
};

RecordFile* recordFile = nullptr;

class RecordingClock : public Clock {
 public:
  explicit RecordingClock(std::unique_ptr<Clock> inner) : inner_(std::move(inner)) {}
  uint32_t ticks() const override {
    uint32_t t = inner_->ticks();
    recordFile->clock_reading(t);
    return t;
  }
  void delay(uint32_t ms) override { inner_->delay(ms); }
  void wait(uint32_t ms) override { inner_->wait(ms); }

 private:
  std::unique_ptr<Clock> inner_;
};

class RecordingInput : public InputBackend {
 public:
  explicit RecordingInput(std::unique_ptr<InputBackend> inner) : inner_(std::move(inner)) {}
  bool poll(Event& out) override {
    bool got = inner_->poll(out);
    recordFile->line(got ? "P 1 " + encode_event(out) : "P 0");
    return got;
  }
  bool wait(Event& out, int timeoutMs) override {
    bool got = inner_->wait(out, timeoutMs);
    recordFile->line(got ? "W 1 " + encode_event(out) : "W 0");
    return got;
  }
  void discard_pending() override {
    inner_->discard_pending();
    recordFile->line("D");
  }
  // Held keys only change when events are taken in, and every take is written, so only the
  // answers that differ from the last one need writing.
  bool is_key_down(Key k) const override {
    bool down = inner_->is_key_down(k);
    auto it = lastKeys_.find(k);
    if (it == lastKeys_.end() ? down : it->second != down) {
      lastKeys_[k] = down;
      recordFile->line("K " + std::to_string(k) + " " + (down ? "1" : "0"));
    }
    return down;
  }
  Mod mod_state() const override {
    Mod m = inner_->mod_state();
    if (m != lastMod_) {
      lastMod_ = m;
      recordFile->line("M " + std::to_string(m));
    }
    return m;
  }

 private:
  std::unique_ptr<InputBackend> inner_;
  mutable std::unordered_map<Key, bool> lastKeys_;
  mutable Mod lastMod_ = mod::None;
};

// ---- replay -------------------------------------------------------------------------------

[[noreturn]] void end_of_replay() {
  std::cout << "End of the recorded session." << std::endl;
  std::exit(0);
}

struct ReplayData {
  std::deque<std::pair<uint32_t, uint64_t>> clock;
  std::deque<std::string> input;
  std::deque<uint64_t> seeds;
};

ReplayData* replayData = nullptr;

class ReplayClock : public Clock {
 public:
  uint32_t ticks() const override {
    auto& runs = replayData->clock;
    while (!runs.empty() && runs.front().second == 0) runs.pop_front();
    if (runs.empty()) end_of_replay();
    --runs.front().second;
    return runs.front().first;
  }
  // The recorded readings already hold every wait: replay runs as fast as it can.
  void delay(uint32_t) override {}
  void wait(uint32_t) override {}
};

class ReplayInput : public InputBackend {
 public:
  bool poll(Event& out) override { return take('P', out); }
  bool wait(Event& out, int) override { return take('W', out); }
  void discard_pending() override { next('D'); }
  bool is_key_down(Key k) const override {
    auto& lines = replayData->input;
    if (!lines.empty() && lines.front()[0] == 'K') {
      std::istringstream in(lines.front().substr(2));
      long long key = 0;
      int down = 0;
      if (in >> key >> down && key == k) {
        keys_[k] = down != 0;
        lines.pop_front();
      }
    }
    auto it = keys_.find(k);
    return it != keys_.end() && it->second;
  }
  Mod mod_state() const override {
    auto& lines = replayData->input;
    if (!lines.empty() && lines.front()[0] == 'M') {
      mod_ = static_cast<Mod>(std::stoul(lines.front().substr(2)));
      lines.pop_front();
    }
    return mod_;
  }

 private:
  // Held-key and modifier lines that nobody asked about before the next take are applied first.
  void skip_state_lines() const {
    auto& lines = replayData->input;
    while (!lines.empty() && (lines.front()[0] == 'K' || lines.front()[0] == 'M')) {
      if (lines.front()[0] == 'M') {
        mod_ = static_cast<Mod>(std::stoul(lines.front().substr(2)));
      } else {
        std::istringstream in(lines.front().substr(2));
        long long key = 0;
        int down = 0;
        if (in >> key >> down) keys_[static_cast<Key>(key)] = down != 0;
      }
      lines.pop_front();
    }
  }
  std::string next(char kind) {
    skip_state_lines();
    auto& lines = replayData->input;
    if (lines.empty()) end_of_replay();
    std::string line = lines.front();
    lines.pop_front();
    if (line[0] != kind) {
      std::cout << "The recorded session went its own way here; stopping the replay." << std::endl;
      std::exit(1);
    }
    return line;
  }
  bool take(char kind, Event& out) {
    std::string line = next(kind);
    if (line.size() < 3 || line[2] == '0') return false;
    auto e = decode_event(line.substr(4));
    if (!e) return false;
    out = *e;
    return true;
  }

  mutable std::unordered_map<Key, bool> keys_;
  mutable Mod mod_ = mod::None;
};

std::string env_name(const std::string& title, const char* suffix) {
  std::string name;
  for (char c : title) name += c == ' ' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name + "_" + suffix;
}

}  // namespace

std::string encode_event(const Event& e) {
  return std::string(type_code(e.type)) + " " + std::to_string(e.key) + " " + std::to_string(e.mod) + " " +
         (e.repeat ? "1" : "0") + " " + to_hex(e.text);
}

std::optional<Event> decode_event(const std::string& text) {
  std::istringstream in(text);
  std::string type, hex;
  long long key = 0;
  unsigned mod = 0;
  int repeat = 0;
  if (!(in >> type >> key >> mod >> repeat >> hex)) return std::nullopt;
  Event e;
  if (type == "down") e.type = EventType::KeyDown;
  else if (type == "up") e.type = EventType::KeyUp;
  else if (type == "text") e.type = EventType::TextInput;
  else if (type == "quit") e.type = EventType::Quit;
  else e.type = EventType::Other;
  e.key = static_cast<Key>(key);
  e.mod = static_cast<Mod>(mod);
  e.repeat = repeat != 0;
  auto t = from_hex(hex);
  if (!t) return std::nullopt;
  e.text = *t;
  return e;
}

bool recording_active() { return recordFile != nullptr; }
bool replay_active() { return replayData != nullptr; }

void stop_session() {
  finish_recording();
  delete recordFile;
  recordFile = nullptr;
  delete replayData;
  replayData = nullptr;
  Random::get_instance().onFreshSeed = nullptr;
  Random::get_instance().freshSeedSource = nullptr;
}

void finish_recording() {
  if (recordFile) recordFile->finish();
}

bool start_recording(const std::string& path, std::string& error, std::unique_ptr<Clock> innerClock) {
  auto file = std::make_unique<RecordFile>();
  if (!file->open(path)) {
    error = "cannot write " + path;
    return false;
  }
  recordFile = file.release();
  static bool exitHook = false;
  if (!exitHook) std::atexit(finish_recording);
  exitHook = true;
  set_clock(std::make_unique<RecordingClock>(innerClock ? std::move(innerClock) : make_real_clock()));
  Input& input = Input::get_instance();
  std::unique_ptr<InputBackend> inner = input.has_backend() ? input.release_backend() : make_sdl_input();
  input.set_backend(std::make_unique<RecordingInput>(std::move(inner)));
  Random::get_instance().onFreshSeed = [](uint64_t value) { recordFile->line("S " + std::to_string(value)); };
  return true;
}

bool start_replay(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  std::string line;
  if (!std::getline(in, line) || line != header) {
    error = path + " is not a recorded session";
    return false;
  }
  auto data = std::make_unique<ReplayData>();
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    if (line[0] == 'C') {
      std::istringstream fields(line.substr(1));
      uint64_t value = 0, count = 0;
      if (fields >> value >> count) data->clock.emplace_back(static_cast<uint32_t>(value), count);
    } else if (line[0] == 'S') {
      data->seeds.push_back(std::strtoull(line.c_str() + 1, nullptr, 10));
    } else {
      data->input.push_back(line);
    }
  }
  replayData = data.release();
  set_clock(std::make_unique<ReplayClock>());
  Input::get_instance().set_backend(std::make_unique<ReplayInput>());
  Random::get_instance().freshSeedSource = []() -> std::optional<uint64_t> {
    if (replayData->seeds.empty()) return std::nullopt;
    uint64_t value = replayData->seeds.front();
    replayData->seeds.pop_front();
    return value;
  };
  return true;
}

void start_session_recording_from_env(const std::string& gameTitle) {
  std::string error;
  if (const char* replay = std::getenv(env_name(gameTitle, "REPLAY").c_str()); replay && *replay) {
    // Asked for a replay, a live game instead would be a game nobody asked for.
    if (!start_replay(replay, error)) throw StartupError("Cannot replay the session: " + error);
    return;
  }
  if (const char* record = std::getenv(env_name(gameTitle, "RECORD").c_str()); record && *record) {
    if (!start_recording(record, error)) std::cout << "Cannot record the session: " << error << std::endl;
  }
}

}  // namespace brannock
