#include "libbrannock/replay.hpp"

#include "libbrannock/clock.hpp"
#include "libbrannock/exits.hpp"
#include "libbrannock/files.hpp"
#include "libbrannock/input.hpp"
#include "libbrannock/lifecycle.hpp"
#include "libbrannock/paths.hpp"
#include "libbrannock/random.hpp"
#include "libbrannock/run_state.hpp"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <vector>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unordered_map>

namespace fs = std::filesystem;

namespace brannock {

namespace {

const char* type_code(EventType t) {
  switch (t) {
    case EventType::KeyDown: return "down";
    case EventType::KeyUp: return "up";
    case EventType::TextInput: return "text";
    case EventType::Quit: return "quit";
    case EventType::PadDown: return "paddown";
    case EventType::PadUp: return "padup";
    case EventType::PadAdded: return "padadded";
    case EventType::PadRemoved: return "padremoved";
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

// ---- the session ----------------------------------------------------------------------

// A recording's first line: which game made it, and the format's version. Version 2 added the
// choices ("N" lines), version 3 the upkeep's answers in a wait ("U" lines); a recording without
// them replays as it always did.
constexpr int recordingVersion = 3;
std::string recording_header(int version = recordingVersion) { return game_name() + "-recording " + std::to_string(version); }
bool is_recording_header(const std::string& line) {
  for (int version = 1; version <= recordingVersion; ++version) {
    if (line == recording_header(version)) return true;
  }
  return false;
}

}  // namespace

// A recording or a replay under way. The clock, the input and the seed hooks installed for it
// share it, so none of them can outlive what it reads from or writes to.
class Session {
 public:
  virtual ~Session() = default;
  virtual bool replaying() const = 0;
  // Writes what is still buffered.
  virtual void finish() {}
  // Reads and writes no more: the clock and input it installed may stay in place a while.
  virtual void stop() = 0;
};

namespace {

class Recording : public Session {
 public:
  ~Recording() override { finish(); }
  bool replaying() const override { return false; }
  bool open(const std::string& path) {
    out_.open(path, std::ios::trunc);
    if (!out_) return false;
    out_ << recording_header() << '\n';
    return true;
  }
  void line(const std::string& text) {
    out_ << text << '\n';
    if (++sinceFlush_ >= 256) flush();
  }
  void choice(const std::string& what, const std::string& value) { line("N " + to_hex(what) + " " + to_hex(value)); }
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
  void finish() override {
    flush_clock();
    flush();
  }
  void stop() override {
    finish();
    out_.close();
  }

 private:
  void flush_clock() {
    if (clockRun_ > 0) line("C " + std::to_string(clockValue_) + " " + std::to_string(clockRun_));
    clockRun_ = 0;
  }
  void flush() {
    out_.flush();
    sinceFlush_ = 0;
  }

  std::ofstream out_;
  int sinceFlush_ = 0;
  uint32_t clockValue_ = 0;
  uint64_t clockRun_ = 0;
};

class RecordingClock : public Clock {
 public:
  RecordingClock(std::unique_ptr<Clock> inner, std::shared_ptr<Recording> file)
      : inner_(std::move(inner)), file_(std::move(file)) {}
  uint32_t ticks() override {
    uint32_t t = inner_->ticks();
    file_->clock_reading(t);
    return t;
  }
  void delay(uint32_t ms) override { inner_->delay(ms); }
  void wait(uint32_t ms) override { inner_->wait(ms); }

 private:
  std::unique_ptr<Clock> inner_;
  std::shared_ptr<Recording> file_;
};

class RecordingInput : public InputBackend {
 public:
  RecordingInput(std::unique_ptr<InputBackend> inner, std::shared_ptr<Recording> file)
      : inner_(std::move(inner)), file_(std::move(file)) {}
  bool poll(Event& out) override {
    bool got = inner_->poll(out);
    file_->line(got ? "P 1 " + encode_event(out) : "P 0");
    return got;
  }
  bool wait(Event& out, int timeoutMs) override {
    bool got = inner_->wait(out, timeoutMs);
    file_->line(got ? "W 1 " + encode_event(out) : "W 0");
    return got;
  }
  void discard_pending() override {
    inner_->discard_pending();
    file_->line("D");
  }
  // Held keys only change when events are taken in, and every take is written, so only the
  // answers that differ from the last one need writing.
  bool is_key_down(Key k) override {
    bool down = inner_->is_key_down(k);
    auto it = lastKeys_.find(k);
    if (it == lastKeys_.end() ? down : it->second != down) {
      lastKeys_[k] = down;
      file_->line("K " + std::to_string(k) + " " + (down ? "1" : "0"));
    }
    return down;
  }
  Mod mod_state() override {
    Mod m = inner_->mod_state();
    if (m != lastMod_) {
      lastMod_ = m;
      file_->line("M " + std::to_string(m));
    }
    return m;
  }
  bool upkeep_left(bool left) override {
    file_->line(left ? "U 1" : "U 0");
    return left;
  }

 private:
  std::unique_ptr<InputBackend> inner_;
  std::shared_ptr<Recording> file_;
  std::unordered_map<Key, bool> lastKeys_;
  Mod lastMod_ = mod::None;
};

// ---- replay -------------------------------------------------------------------------------

// One line of the recorded input, read once when the replay starts so that playing it back
// only moves along.
struct InputStep {
  char kind = 0;       // 'P' poll, 'W' wait, 'D' discard, 'K' held key, 'M' modifiers, 'N' choice, 'U' upkeep
  bool usable = false;  // P/W: an event came and reads back; K/M/N/U: the fields read back
  size_t choice = 0;    // N: its place among the replay's choices
  Event event;
  Key key = key::Unknown;
  bool down = false;  // K: the key is down; U: the upkeep had work left
  Mod mod = mod::None;
};

InputStep read_input_step(const std::string& line) {
  InputStep step;
  step.kind = line[0];
  std::istringstream fields(line.size() > 2 ? line.substr(2) : std::string());
  if (step.kind == 'P' || step.kind == 'W') {
    if (line.size() < 5 || line[2] == '0') return step;
    if (auto e = decode_event(line.substr(4))) {
      step.event = std::move(*e);
      step.usable = true;
    }
  } else if (step.kind == 'K') {
    long long key = 0;
    int down = 0;
    step.usable = static_cast<bool>(fields >> key >> down);
    step.key = static_cast<Key>(key);
    step.down = down != 0;
  } else if (step.kind == 'M') {
    unsigned long mod = 0;
    step.usable = static_cast<bool>(fields >> mod);
    step.mod = static_cast<Mod>(mod);
  } else if (step.kind == 'U') {
    int left = 0;
    step.usable = static_cast<bool>(fields >> left);
    step.down = left != 0;
  }
  return step;
}

class Replay : public Session {
 public:
  bool replaying() const override { return true; }
  void stop() override { ended_ = true; }
  bool read(std::istream& in) {
    std::string line;
    if (!std::getline(in, line) || !is_recording_header(line)) return false;
    while (std::getline(in, line)) {
      if (line.empty()) continue;
      if (line[0] == 'N') {
        input_.push_back(read_choice(line));
      } else if (line[0] == 'C') {
        std::istringstream fields(line.substr(1));
        uint64_t value = 0, count = 0;
        if (fields >> value >> count) clock_.emplace_back(static_cast<uint32_t>(value), count);
      } else if (line[0] == 'S') {
        seeds_.push_back(std::strtoull(line.c_str() + 1, nullptr, 10));
      } else {
        input_.push_back(read_input_step(line));
        // Every held key the recording names is given its entry now, not when play reads it back.
        if (const InputStep& step = input_.back(); step.kind == 'K' && step.usable) keys_.emplace(step.key, false);
      }
    }
    return true;
  }

  // The clock may be read where nothing may be thrown (a sound stopped by a destructor reads it),
  // so running out of readings does not end the replay there: time creeps on a millisecond a
  // read, so no wait stays stuck, and the next look at the input ends the replay.
  uint32_t next_reading() {
    if (ended_) return lastReading_;
    while (nextRun_ < clock_.size() && clock_[nextRun_].second == 0) ++nextRun_;
    if (nextRun_ == clock_.size()) {
      clockRanOut_ = true;
      return ++lastReading_;
    }
    --clock_[nextRun_].second;
    lastReading_ = clock_[nextRun_].first;
    return lastReading_;
  }

  // The value recorded for the choice `what` when the recording made one here.
  std::optional<std::string> choice(const std::string& what) {
    if (ended_) return std::nullopt;
    end_if_clock_ran_out();
    apply_state_steps();
    if (nextInput_ == input_.size() || input_[nextInput_].kind != 'N') return std::nullopt;
    const InputStep& step = input_[nextInput_++];
    if (!step.usable || choices_[step.choice].first != what) return std::nullopt;
    return choices_[step.choice].second;
  }

  // Once the end is thrown the replay answers as if nothing more happens, so that whatever still
  // reads the clock or the keys on the way out does not end the game a second time.
  [[noreturn]] void end(int status, const std::string& message) {
    ended_ = true;
    throw ReplayEnded{status, message};
  }

  std::optional<uint64_t> next_seed() {
    if (nextSeed_ == seeds_.size()) return std::nullopt;
    return seeds_[nextSeed_++];
  }

  // The next event taken of `kind` ('P' or 'W'); false when none came then.
  bool take(char kind, Event& out) {
    if (ended_) return false;
    InputStep& step = next(kind);
    if (!step.usable) return false;
    out = std::move(step.event);
    return true;
  }
  void discard() {
    if (!ended_) next('D');
  }
  bool key_down(Key k) {
    if (InputStep* step = peek('K'); step && step->usable && step->key == k) {
      keys_[k] = step->down;
      ++nextInput_;
    }
    auto it = keys_.find(k);
    return it != keys_.end() && it->second;
  }
  Mod mods() {
    if (InputStep* step = peek('M')) {
      if (step->usable) mod_ = step->mod;
      ++nextInput_;
    }
    return mod_;
  }
  // A recording made before the upkeep's answers were written down holds none: the live answer
  // stands for it.
  bool upkeep_left(bool left) {
    if (ended_) return left;
    apply_state_steps();
    InputStep* step = peek('U');
    if (!step) return left;
    ++nextInput_;
    return step->usable ? step->down : left;
  }

 private:
  InputStep* peek(char kind) {
    end_if_clock_ran_out();
    if (ended_ || nextInput_ == input_.size() || input_[nextInput_].kind != kind) return nullptr;
    return &input_[nextInput_];
  }
  // Held-key and modifier lines that nobody asked about before the next take are applied first.
  void apply_state_steps() {
    for (; nextInput_ < input_.size(); ++nextInput_) {
      const InputStep& step = input_[nextInput_];
      if (step.kind == 'M') {
        if (step.usable) mod_ = step.mod;
      } else if (step.kind == 'K') {
        if (step.usable) keys_[step.key] = step.down;
      } else {
        break;
      }
    }
  }
  void end_if_clock_ran_out() {
    if (clockRanOut_ && !ended_) end(0, "End of the recorded session.");
  }
  InputStep& next(char kind) {
    end_if_clock_ran_out();
    apply_state_steps();
    if (nextInput_ == input_.size()) end(0, "End of the recorded session.");
    InputStep& step = input_[nextInput_++];
    if (step.kind != kind) end(1, "The recorded session went its own way here; stopping the replay.");
    return step;
  }
  InputStep read_choice(const std::string& line) {
    InputStep step;
    step.kind = 'N';
    std::istringstream fields(line.substr(1));
    std::string what, value;
    if (!(fields >> what >> value)) return step;
    std::optional<std::string> whatText = from_hex(what), valueText = from_hex(value);
    if (!whatText || !valueText) return step;
    step.usable = true;
    step.choice = choices_.size();
    choices_.emplace_back(std::move(*whatText), std::move(*valueText));
    return step;
  }

  std::vector<std::pair<uint32_t, uint64_t>> clock_;
  std::vector<InputStep> input_;
  std::vector<uint64_t> seeds_;
  std::vector<std::pair<std::string, std::string>> choices_;
  size_t nextRun_ = 0;
  size_t nextInput_ = 0;
  size_t nextSeed_ = 0;
  uint32_t lastReading_ = 0;
  bool clockRanOut_ = false;
  bool ended_ = false;
  std::unordered_map<Key, bool> keys_;
  Mod mod_ = mod::None;
};

class ReplayClock : public Clock {
 public:
  explicit ReplayClock(std::shared_ptr<Replay> data) : data_(std::move(data)) {}
  uint32_t ticks() override { return data_->next_reading(); }
  // The recorded readings already hold every wait: replay runs as fast as it can.
  void delay(uint32_t) override {}
  void wait(uint32_t) override {}

 private:
  std::shared_ptr<Replay> data_;
};

class ReplayInput : public InputBackend {
 public:
  explicit ReplayInput(std::shared_ptr<Replay> data) : data_(std::move(data)) {}
  bool poll(Event& out) override { return data_->take('P', out); }
  bool wait(Event& out, int) override { return data_->take('W', out); }
  void discard_pending() override { data_->discard(); }
  bool is_key_down(Key k) override { return data_->key_down(k); }
  Mod mod_state() override { return data_->mods(); }
  bool upkeep_left(bool left) override { return data_->upkeep_left(left); }

 private:
  std::shared_ptr<Replay> data_;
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
  else if (type == "paddown") e.type = EventType::PadDown;
  else if (type == "padup") e.type = EventType::PadUp;
  else if (type == "padadded") e.type = EventType::PadAdded;
  else if (type == "padremoved") e.type = EventType::PadRemoved;
  else e.type = EventType::Other;
  e.key = static_cast<Key>(key);
  e.mod = static_cast<Mod>(mod);
  e.repeat = repeat != 0;
  auto t = from_hex(hex);
  if (!t) return std::nullopt;
  e.text = *t;
  return e;
}

bool recording_active() {
  const auto& session = run_state().session;
  return session && !session->replaying();
}

bool replay_active() {
  const auto& session = run_state().session;
  return session && session->replaying();
}

void stop_session() {
  if (auto& session = run_state().session) session->stop();
  run_state().session.reset();
  Random::get_instance().onFreshSeed = nullptr;
  Random::get_instance().freshSeedSource = nullptr;
}

void finish_recording() {
  if (recording_active()) run_state().session->finish();
}

OrRefusal<> start_recording(const std::string& path, std::unique_ptr<Clock> innerClock) {
  auto file = std::make_shared<Recording>();
  if (!file->open(path)) return Refusal("cannot write " + path);
  run_state().session = file;
  set_clock(std::make_unique<RecordingClock>(innerClock ? std::move(innerClock) : make_real_clock(), file));
  Input& input = Input::get_instance();
  std::unique_ptr<InputBackend> inner = input.has_backend() ? input.release_backend() : make_sdl_input();
  input.set_backend(std::make_unique<RecordingInput>(std::move(inner), file));
  Random::get_instance().onFreshSeed = [file](uint64_t value) { file->line("S " + std::to_string(value)); };
  return {};
}

OrRefusal<> start_replay(const std::string& path) {
  // Read like every other file the player hands the game: a pipe is not waited on, a device or a
  // file past the limit is refused before anything is read from it.
  OrRefusal<std::string> text = read_file(path, replayFileLimitBytes);
  if (!text) {
    std::string reason = "cannot read " + path + ": " + text.reason();
    if (text.reason() == std::strerror(EFBIG)) reason += " (a recording is at most " + std::to_string(replayFileLimitBytes >> 20) + " MB)";
    return Refusal(reason, text.refusal().kind());
  }
  std::istringstream in(std::move(*text));
  auto data = std::make_shared<Replay>();
  if (!data->read(in)) return Refusal(path + " is not a recorded session", Refusal::Kind::Damaged);
  run_state().session = data;
  set_clock(std::make_unique<ReplayClock>(data));
  Input::get_instance().set_backend(std::make_unique<ReplayInput>(data));
  Random::get_instance().freshSeedSource = [data] { return data->next_seed(); };
  return {};
}

std::optional<std::string> recorded_choice(const std::string& what, const std::string& value) {
  const auto& session = run_state().session;
  if (!session) return std::nullopt;
  if (session->replaying()) return static_cast<Replay&>(*session).choice(what);
  static_cast<Recording&>(*session).choice(what, value);
  return std::nullopt;
}

void end_replay(const std::string& message) {
  const auto& session = run_state().session;
  if (session && session->replaying()) static_cast<Replay&>(*session).end(1, message);
  throw ReplayEnded{1, message};
}

// A replay plays the recorded game again, saves and high scores included. It keeps them in an
// empty folder of its own for the run: the player's config.ini and saves are neither written by
// it nor able to turn it from the way the recording went (a menu entry that was not there).
namespace {
void keep_replay_files_apart(const std::string& gameTitle) {
  std::string folder = (fs::temp_directory_path() / (game_folder_name(gameTitle) + "-replay-XXXXXX")).string();
  if (!::mkdtemp(folder.data())) throw StartupError{"Cannot replay the session: no folder for its files: " + std::string(std::strerror(errno))};
  ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  static std::string toRemove;
  if (toRemove.empty()) {
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(toRemove, ec);
    });
  }
  toRemove = folder;
}
}  // namespace

void start_session_recording_from_env(const std::string& gameTitle) {
  if (const char* replay = std::getenv(env_name(gameTitle, "REPLAY").c_str()); replay && *replay) {
    // Asked for a replay, a live game instead would be a game nobody asked for.
    if (auto started = start_replay(replay); !started) throw StartupError{"Cannot replay the session: " + started.reason()};
    keep_replay_files_apart(gameTitle);
    return;
  }
  if (const char* record = std::getenv(env_name(gameTitle, "RECORD").c_str()); record && *record) {
    if (auto started = start_recording(record); !started) std::cout << "Cannot record the session: " << started.reason() << std::endl;
  }
}

}  // namespace brannock
