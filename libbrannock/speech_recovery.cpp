// The speech server kept through its restarts: every connection has a thread of its own that
// makes every call into it, so that the voice can stop waiting for a server that does not answer
// and speak through the fallback instead.
#include <algorithm>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <thread>
#include <utility>

#include "libbrannock/clock.hpp"
#include "libbrannock/speech_thread.hpp"

namespace brannock {

VoiceHooks game_thread_hooks() {
  VoiceHooks hooks;
  hooks.ticks = [] { return clock().ticks(); };
  hooks.note = [](const std::string& line) { std::cout << line << std::endl; };
  hooks.ending = [] { return false; };
  return hooks;
}

// ---- one connection -----------------------------------------------------------------------

// A connection to the speech server and the thread that connects it and then makes each call.
// The caller waits for a call only as long as it chooses. A line let go closes its connection as
// soon as the call in hand returns, which for a hung server may be never: its thread is then left
// to the end of the process, holding only what it shares with the line.
class ServerLine {
 public:
  enum class State { Connecting, Ready, Refused, Broken, Ended };

  ServerLine(const RecoveringSpeech::Factory& connect, const VoiceSettings& settings)
      : shared_(std::make_shared<Shared>()) {
    shared_->settings = settings;
    shared_->settingsChanged = settings.any();
    thread_ = std::thread(&ServerLine::run, shared_, connect);
  }

  ~ServerLine() {
    let_go();
    std::unique_lock lock(shared_->mutex);
    const bool ended = shared_->state == State::Ended;
    lock.unlock();
    if (ended) thread_.join();
    else thread_.detach();
  }

  State state() {
    std::lock_guard lock(shared_->mutex);
    return shared_->state;
  }

  // The state once connecting is over, or Connecting when it takes longer than `bound`.
  State wait_connected(std::chrono::milliseconds bound) {
    std::unique_lock lock(shared_->mutex);
    shared_->changed.wait_for(lock, bound, [&] { return shared_->state != State::Connecting; });
    return shared_->state;
  }

  // False when the server did not take the message, or did not answer within `bound`.
  bool speak(const std::string& text, bool interrupt, Priority priority, std::chrono::milliseconds bound) {
    std::unique_lock lock(shared_->mutex);
    if (shared_->state != State::Ready) return false;
    Call& call = shared_->call;
    call.text.assign(text);
    call.interrupt = interrupt;
    call.priority = priority;
    call.wanted = true;
    call.done = false;
    shared_->changed.notify_all();
    if (!shared_->changed.wait_for(lock, bound, [&] { return call.done; })) return false;
    return call.taken;
  }

  // New settings for what the line says from now on, sent before its next message. `fresh`
  // connects anew first: a setting put back to the server's own has no other way back.
  void apply(const VoiceSettings& settings, bool fresh) {
    std::lock_guard lock(shared_->mutex);
    shared_->settings = settings;
    shared_->settingsChanged = true;
    shared_->fresh = shared_->fresh || fresh;
    shared_->changed.notify_all();
  }

  // What the line could not use of the settings, to be printed once.
  std::vector<std::string> take_notes() {
    std::lock_guard lock(shared_->mutex);
    return std::exchange(shared_->notes, {});
  }

  // Asks the thread to close the connection and end; true once it has.
  bool let_go() {
    std::lock_guard lock(shared_->mutex);
    shared_->lettingGo = true;
    shared_->changed.notify_all();
    return shared_->state == State::Ended;
  }

  bool ended() { return state() == State::Ended; }

  // Waits until the thread has ended, at most until `deadline`.
  bool wait_ended(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(shared_->mutex);
    return shared_->changed.wait_until(lock, deadline, [&] { return shared_->state == State::Ended; });
  }

 private:
  struct Call {
    std::string text;
    bool interrupt = false;
    Priority priority = Priority::Normal;
    bool wanted = false;
    bool done = false;
    bool taken = false;
  };
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    State state = State::Connecting;
    bool lettingGo = false;
    Call call;
    VoiceSettings settings;
    bool settingsChanged = false;
    bool fresh = false;
    std::vector<std::string> notes;
  };

  // Sends the settings waiting, on a fresh connection when asked for. Called and returns with
  // the lock held; false when the server is gone.
  static bool send_settings(Shared& shared, std::unique_lock<std::mutex>& lock, std::unique_ptr<SpeechProvider>& server,
                            const RecoveringSpeech::Factory& connect) {
    const VoiceSettings settings = shared.settings;
    const bool fresh = std::exchange(shared.fresh, false);
    shared.settingsChanged = false;
    lock.unlock();
    if (fresh) {
      server->close();
      server = connect ? connect() : nullptr;
    }
    std::optional<std::string> note = server ? server->apply(settings) : std::nullopt;
    lock.lock();
    if (note) shared.notes.push_back(std::move(*note));
    return server != nullptr;
  }

  static void run(std::shared_ptr<Shared> shared, RecoveringSpeech::Factory connect) {
    std::unique_ptr<SpeechProvider> server = connect ? connect() : nullptr;
    std::unique_lock lock(shared->mutex);
    shared->state = server ? State::Ready : State::Refused;
    shared->changed.notify_all();
    std::string text;
    while (server) {
      shared->changed.wait(lock, [&] { return shared->call.wanted || shared->lettingGo || shared->settingsChanged; });
      if (shared->lettingGo) break;
      if (shared->settingsChanged && !send_settings(*shared, lock, server, connect)) {
        shared->state = State::Broken;
        shared->changed.notify_all();
        break;
      }
      if (!shared->call.wanted) continue;
      Call& call = shared->call;
      call.wanted = false;
      text.assign(call.text);
      const bool interrupt = call.interrupt;
      const Priority priority = call.priority;
      lock.unlock();
      const bool taken = server->speak(text, interrupt, priority);
      lock.lock();
      call.taken = taken;
      call.done = true;
      if (!taken) shared->state = State::Broken;
      shared->changed.notify_all();
    }
    lock.unlock();
    if (server) server->close();
    server.reset();
    lock.lock();
    shared->state = State::Ended;
    shared->changed.notify_all();
  }

  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

// ---- the voice ----------------------------------------------------------------------------

RecoveringSpeech::RecoveringSpeech(Factory connect, Factory openFallback, VoiceHooks hooks)
    : connect_(std::move(connect)), openFallback_(std::move(openFallback)), hooks_(std::move(hooks)) {
  line_ = std::make_unique<ServerLine>(connect_, settings_);
  lastAttempt_ = hooks_.ticks();
  switch (line_->wait_connected(hooks_.answerBound)) {
    case ServerLine::State::Ready:
      ready_ = true;
      break;
    case ServerLine::State::Connecting:
      // There is a server, and it does not answer: lost, with this first look still going on.
      hooks_.note("Speech server lost; speaking through espeak-ng until it is back.");
      break;
    default:
      // Nobody there at all (or nobody we may start): the fallback is the game's voice.
      let_go(std::move(line_));
      looking_ = false;
      open_fallback_or_say_none();
  }
}

RecoveringSpeech::~RecoveringSpeech() { close(); }

bool RecoveringSpeech::speak(const std::string& text, bool interrupt, Priority priority) {
  if (closed_) return false;
  upkeep();
  if (ready_) {
    if (line_->speak(text, interrupt, priority, hooks_.answerBound)) return true;
    lose_server();
  }
  // The game leaving does not wait for one last message.
  if (hooks_.ending()) return false;
  // The message that found the server gone is spoken here, once: it is not kept for a retry.
  return speak_through_fallback(text, interrupt, priority);
}

std::optional<std::string> RecoveringSpeech::apply(const VoiceSettings& settings) {
  const bool fresh = settings_.unsets_any_of(settings);
  settings_ = settings;
  if (line_) line_->apply(settings_, fresh && ready_);
  if (fallback_) note_once(fallback_->apply(settings_));
  return std::nullopt;
}

void RecoveringSpeech::note_once(std::optional<std::string> line) {
  if (!line || std::find(noted_.begin(), noted_.end(), *line) != noted_.end()) return;
  hooks_.note(*line);
  noted_.push_back(std::move(*line));
}

void RecoveringSpeech::take_line_notes() {
  if (!line_) return;
  for (std::string& line : line_->take_notes()) note_once(std::move(line));
}

bool RecoveringSpeech::upkeep() {
  take_line_notes();
  for (size_t i = 0; i < lettingGo_.size();) {
    if (lettingGo_[i]->ended()) lettingGo_.erase(lettingGo_.begin() + static_cast<std::ptrdiff_t>(i));
    else ++i;
  }
  if (ready_ || closed_ || !looking_) return false;
  take_attempt_result();
  if (ready_) return false;
  request_attempt_if_due();
  return true;
}

void RecoveringSpeech::close() {
  if (closed_) return;
  closed_ = true;
  if (line_) let_go(std::move(line_));
  ready_ = false;
  // Each line closes its connection on its own thread; a line stuck on a hung server is left.
  const auto deadline = std::chrono::steady_clock::now() + hooks_.answerBound / 4;
  for (auto& line : lettingGo_) line->wait_ended(deadline);
  lettingGo_.clear();
  if (fallback_) fallback_->close();
  fallback_.reset();
}

void RecoveringSpeech::let_go(std::unique_ptr<ServerLine> line) {
  if (!line->let_go()) lettingGo_.push_back(std::move(line));
}

void RecoveringSpeech::lose_server() {
  let_go(std::move(line_));
  ready_ = false;
  hooks_.note("Speech server lost; speaking through espeak-ng until it is back.");
  // A player who restarts the server has it back within moments: the first look goes at once.
  lastAttempt_.reset();
  request_attempt_if_due();
}

void RecoveringSpeech::open_fallback() {
  fallbackTried_ = true;  // a voice that cannot open is not tried again for every message
  if (openFallback_) fallback_ = openFallback_();
  if (fallback_ && settings_.any()) note_once(fallback_->apply(settings_));
}

void RecoveringSpeech::open_fallback_or_say_none() {
  open_fallback();
  if (!fallback_) hooks_.note("No speech providers found.");
}

bool RecoveringSpeech::speak_through_fallback(const std::string& text, bool interrupt, Priority priority) {
  if (!fallback_ && !fallbackTried_) open_fallback();
  return fallback_ && fallback_->speak(text, interrupt, priority);
}

void RecoveringSpeech::take_attempt_result() {
  if (!line_) return;
  switch (line_->state()) {
    case ServerLine::State::Connecting:
      return;  // however long it takes: a second look at a hung server would hang as well
    case ServerLine::State::Ready:
      break;
    default:
      let_go(std::move(line_));
      return;
  }
  ready_ = true;
  // Two voices at once would talk over each other: the fallback stops here.
  if (fallback_) fallback_->close();
  fallback_.reset();
  fallbackTried_ = false;
  hooks_.note("Speech server is back.");
}

void RecoveringSpeech::request_attempt_if_due() {
  if (line_ || hooks_.ending()) return;
  const uint32_t now = hooks_.ticks();
  if (lastAttempt_ && now - *lastAttempt_ < reconnectIntervalMs) return;
  lastAttempt_ = now;
  line_ = std::make_unique<ServerLine>(connect_, settings_);
}

}  // namespace brannock
