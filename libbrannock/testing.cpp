#include "libbrannock/testing.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "libbrannock/clock.hpp"
#include "libbrannock/config_service.hpp"
#include "libbrannock/mixer.hpp"
#include "libbrannock/paths.hpp"
#include "libbrannock/random.hpp"
#include "libbrannock/replay.hpp"
#include "libbrannock/run_log.hpp"
#include "libbrannock/run_state.hpp"
#include "libbrannock/services.hpp"
#include "libbrannock/stop_signals.hpp"
#include "libbrannock/volume.hpp"

namespace fs = std::filesystem;

namespace brannock {

// ---- scripted feed ----------------------------------------------------------------------

ScriptedInput& ScriptedInput::event(const Event& e, uint32_t delayMs) {
  items_.push_back({e, pendingDelay_ + delayMs, std::nullopt});
  pendingDelay_ = 0;
  idlePolls_ = 0;
  return *this;
}

ScriptedInput& ScriptedInput::at(uint32_t tick, const Event& e) {
  items_.push_back({e, 0, tick});
  return *this;
}

ScriptedInput& ScriptedInput::pause(uint32_t ms) {
  pendingDelay_ += ms;
  return *this;
}

ScriptedInput& ScriptedInput::key_down(Key k, Mod m, uint32_t delayMs) {
  Event e;
  e.type = EventType::KeyDown;
  e.key = k;
  e.mod = m;
  return event(e, delayMs);
}

ScriptedInput& ScriptedInput::key_up(Key k, uint32_t delayMs) {
  Event e;
  e.type = EventType::KeyUp;
  e.key = k;
  return event(e, delayMs);
}

ScriptedInput& ScriptedInput::press(Key k, Mod m, uint32_t delayMs) {
  key_down(k, m, delayMs);
  Event up;
  up.type = EventType::KeyUp;
  up.key = k;
  up.mod = m;
  return event(up, 0);
}

ScriptedInput& ScriptedInput::text(const std::string& utf8, uint32_t delayMs) {
  Event e;
  e.type = EventType::TextInput;
  e.text = utf8;
  return event(e, delayMs);
}

ScriptedInput& ScriptedInput::type(const std::string& utf8, uint32_t delayMs) {
  // One key press and one text event per character, as a keyboard would send them.
  bool first = true;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    std::string ch = utf8.substr(i, len);
    Key k = len == 1 ? static_cast<Key>(std::tolower(c)) : key::Unknown;
    key_down(k, mod::None, first ? delayMs : 0);
    text(ch);
    key_up(k);
    first = false;
    i += len;
  }
  return *this;
}

ScriptedInput& ScriptedInput::quit(uint32_t delayMs) {
  Event e;
  e.type = EventType::Quit;
  return event(e, delayMs);
}

Clock& ScriptedInput::time() const { return clock_ ? *clock_ : clock(); }

std::optional<uint32_t> ScriptedInput::due_tick(const Item& item) const {
  if (item.atTick) return *item.atTick;
  return lastTaken_ + item.delayMs;
}

void ScriptedInput::deliver(Event& out) {
  out = items_.front().event;
  items_.pop_front();
  lastTaken_ = time().ticks();
  idlePolls_ = 0;
  if (out.type == EventType::KeyDown) {
    held_.insert(out.key);
    mods_ = out.mod;
  } else if (out.type == EventType::KeyUp) {
    held_.erase(out.key);
    mods_ = mod::None;
  }
}

bool ScriptedInput::poll(Event& out) {
  if (items_.empty()) {
    if (++idlePolls_ > idlePollLimit_) throw ScriptExhausted();
    return false;
  }
  if (time().ticks() < *due_tick(items_.front())) return false;
  deliver(out);
  return true;
}

bool ScriptedInput::wait(Event& out, int timeoutMs) {
  uint32_t now = time().ticks();
  if (items_.empty()) {
    if (timeoutMs < 0) throw ScriptExhausted();
    if (++idlePolls_ > idlePollLimit_) throw ScriptExhausted();
    time().advance_to(now + static_cast<uint32_t>(timeoutMs));
    return false;
  }
  uint32_t due = *due_tick(items_.front());
  if (timeoutMs >= 0 && due > now + static_cast<uint32_t>(timeoutMs)) {
    time().advance_to(now + static_cast<uint32_t>(timeoutMs));
    return false;
  }
  time().advance_to(due);
  deliver(out);
  return true;
}

void ScriptedInput::discard_pending() {
  // Only events fixed to a tick that has come are "already queued"; the rest of the script is
  // what the player does next.
  uint32_t now = time().ticks();
  while (!items_.empty() && items_.front().atTick && *items_.front().atTick <= now) {
    items_.pop_front();
  }
}

// ---- the framework's input --------------------------------------------------------------

// ---- recording speech -------------------------------------------------------------------

std::vector<std::string> RecordingSpeech::texts() const {
  std::vector<std::string> out;
  out.reserve(messages.size());
  for (const auto& m : messages) out.push_back(m.text);
  return out;
}

// ---- headless -----------------------------------------------------------------------------

Headless& Headless::start(const std::string& gameTitle) {
  static Headless* instance = nullptr;
  if (instance) {
    instance->reset();
    return *instance;
  }
  instance = new Headless(gameTitle);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto home = fs::temp_directory_path() / (game_folder_name(gameTitle) + "-config-" + std::to_string(::getpid()));
  fs::create_directories(home);
  setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  // The player's own packs on this machine must not show in a test's pack menu.
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  // Logs of games started in tests stay out of the user's own state folder as well.
  setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);
  instance->configHome_ = home;
  static std::string homeToRemove = home.string();
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(homeToRemove, ec);
  });
  instance->reset();
  return *instance;
}

void Headless::reset() {
  // Nothing one test started outlives it: not a recording or replay, not a signal it noted or
  // handlers it installed, not a log it began, nothing it left in a service.
  stop_session();
  restore_stop_signals();
  stop_run_log();
  replace_services();
  run_state().gameTitle = gameTitle_;
  PathService& paths = PathService::get_instance().initialize(gameTitle_);
  ConfigService& config = ConfigService::get_instance();
  config.set_game_info(gameTitle_, &paths);
  // Levels and voice settings a test set are remembered in the shared config.ini; the next test
  // starts from the defaults.
  const bool hadVolumes = config.localConfig.remove_section(volumeSection);
  if (config.localConfig.remove_section(speechSection) || hadVolumes) config.write_local_config();
  // A test that ran the program's exit has closed the window and the mixer: they open again.
  open_platform(gameTitle_);
  install_recovery_upkeep();

  // The test's stand-ins for the world outside.
  auto c = std::make_unique<ManualClock>(0);
  clock_ = c.get();
  set_clock(std::move(c));
  auto in = std::make_unique<ScriptedInput>();
  input_ = in.get();
  Input::get_instance().set_backend(std::move(in));
  auto rec = std::make_unique<RecordingSpeech>();
  speech_ = rec.get();
  Speech::get_instance().set_provider(std::move(rec));
  Mixer::get_instance().set_music_read_at_once(true);
  Random::get_instance().seed(12345);
  // No test asks a speech server of this machine for its voices, or opens a web browser.
  run_state().voiceLister = [] { return std::optional<VoiceCatalog>(); };
  set_url_opener([](const std::string&) -> OrRefusal<> { return Refusal("no web browser in headless runs"); });
}

// ---- held music decoder ----------------------------------------------------------------

struct HeldMusicDecoder::State {
  std::mutex lock;
  std::condition_variable changed;
  const std::thread::id gameThread = std::this_thread::get_id();
  int held = 0;
  int onGameThread = 0;
  bool released = false;
  bool gaveUp = false;
};

HeldMusicDecoder::HeldMusicDecoder() : state_(std::make_shared<State>()) {}

HeldMusicDecoder::~HeldMusicDecoder() { release(); }

MusicDecoder HeldMusicDecoder::decoder() const {
  return [state = state_](const std::string& path) {
    {
      std::unique_lock hold(state->lock);
      if (std::this_thread::get_id() == state->gameThread) {
        ++state->onGameThread;
      } else {
        ++state->held;
        state->changed.notify_all();
        const auto bound = std::chrono::milliseconds(holdBoundMs);
        if (!state->changed.wait_for(hold, bound, [&] { return state->released; })) state->gaveUp = true;
      }
    }
    return decode_music_whole(path);
  };
}

bool HeldMusicDecoder::wait_until_held() const {
  std::unique_lock hold(state_->lock);
  return state_->changed.wait_for(hold, std::chrono::milliseconds(holdBoundMs), [&] { return state_->held > 0; });
}

void HeldMusicDecoder::release() {
  std::lock_guard hold(state_->lock);
  state_->released = true;
  state_->changed.notify_all();
}

int HeldMusicDecoder::decodes_on_game_thread() const {
  std::lock_guard hold(state_->lock);
  return state_->onGameThread;
}

bool HeldMusicDecoder::gave_up() const {
  std::lock_guard hold(state_->lock);
  return state_->gaveUp;
}

void reset_stop_signals_for_tests() {
  restore_stop_signals();
  run_state().gameEnding = false;
}

std::vector<int16_t> mixed_frames(size_t frames) {
  std::vector<int16_t> out(frames * 2, 0);
  Mixer::mix_voices(&Mixer::get_instance(), reinterpret_cast<uint8_t*>(out.data()),
                    static_cast<int>(out.size() * sizeof(int16_t)));
  return out;
}

}  // namespace brannock
