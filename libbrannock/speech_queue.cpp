// The queue between the game and its voice, and the speech thread that empties it.
#include <array>
#include <atomic>
#include <condition_variable>
#include <iostream>
#include <mutex>

#include "libbrannock/clock.hpp"
#include "libbrannock/replay.hpp"
#include "libbrannock/speech_thread.hpp"

namespace brannock {

struct QueuedSpeech::Shared {
  struct Slot {
    std::string text;
    bool interrupt = false;
    Priority priority = Priority::Normal;
  };

  Shared() {
    // Room for a message of a few lines in every slot, made once: speaking in play asks for no memory.
    for (Slot& slot : slots) slot.text.reserve(SpeechHistoryService::entryRoom);
  }

  std::mutex mutex;
  std::condition_variable wake;      // the speech thread waits on it
  std::condition_variable finishedChanged;
  std::condition_variable tookOne;   // the speech thread took a message from the queue
  uint64_t taken = 0;                // how many it has taken
  std::array<Slot, queueRoom> slots;
  size_t first = 0;
  size_t count = 0;
  std::optional<VoiceSettings> settings;  // new voice settings, applied before the next message
  bool ticked = false;
  bool stopping = false;
  bool finished = false;
  std::vector<std::string> notes;

  std::atomic<uint32_t> ticks{0};
  std::atomic<bool> busy{true};  // the voice is being made, or a lost server looked for
  std::atomic<bool> hasNotes{false};
  std::atomic<bool> ending{false};
};

namespace {

VoiceHooks hooks_into(QueuedSpeech::Shared* shared, std::chrono::milliseconds answerBound) {
  VoiceHooks hooks;
  hooks.ticks = [shared] { return shared->ticks.load(); };
  hooks.note = [shared](const std::string& line) {
    std::lock_guard lock(shared->mutex);
    shared->notes.push_back(line);
    shared->hasNotes = true;
  };
  hooks.ending = [shared] { return shared->ending.load(); };
  hooks.answerBound = answerBound;
  return hooks;
}

// The speech thread. It holds its share of the queue for as long as it runs, so that a thread
// left behind by a game that stopped waiting for it still has all it touches.
void run_voice(std::shared_ptr<QueuedSpeech::Shared> shared, QueuedSpeech::VoiceFactory makeVoice,
               std::chrono::milliseconds answerBound) {
  const VoiceHooks hooks = hooks_into(shared.get(), answerBound);
  std::unique_ptr<SpeechProvider> voice = makeVoice(hooks);
  std::string text;
  text.reserve(SpeechHistoryService::entryRoom);
  for (;;) {
    shared->busy = voice && voice->upkeep();
    bool interrupt = false;
    Priority priority = Priority::Normal;
    std::optional<VoiceSettings> settings;
    {
      std::unique_lock lock(shared->mutex);
      shared->wake.wait(lock, [&] {
        return shared->count > 0 || shared->stopping || shared->ticked || shared->settings;
      });
      if (shared->stopping) break;
      shared->ticked = false;
      settings.swap(shared->settings);
    }
    if (settings && voice) {
      if (std::optional<std::string> problem = voice->apply(*settings)) hooks.note(*problem);
    }
    {
      std::unique_lock lock(shared->mutex);
      if (shared->count == 0) continue;
      QueuedSpeech::Shared::Slot& slot = shared->slots[shared->first];
      text.assign(slot.text);
      interrupt = slot.interrupt;
      priority = slot.priority;
      shared->first = (shared->first + 1) % QueuedSpeech::queueRoom;
      --shared->count;
      ++shared->taken;
      shared->tookOne.notify_all();
    }
    if (voice) voice->speak(text, interrupt, priority);
  }
  if (voice) voice->close();
  voice.reset();
  std::lock_guard lock(shared->mutex);
  shared->finished = true;
  shared->finishedChanged.notify_all();
}

}  // namespace

QueuedSpeech::QueuedSpeech(VoiceFactory makeVoice, std::chrono::milliseconds answerBound,
                           std::chrono::milliseconds closeBound)
    : shared_(std::make_shared<Shared>()), roomBound_(2 * answerBound), closeBound_(closeBound) {
  shared_->ticks = clock().ticks();
  thread_ = std::thread(run_voice, shared_, std::move(makeVoice), answerBound);
}

QueuedSpeech::~QueuedSpeech() { close(); }

bool QueuedSpeech::speak(const std::string& text, bool interrupt, Priority priority) {
  // A replay runs far ahead of any voice, and must still say all that the recorded session said:
  // nothing it queued is dropped for a message that interrupts, and a full queue waits for room.
  // In play, what an interrupt says over was never to be heard.
  keepEveryMessage_ = replay_active();
  {
    std::unique_lock lock(shared_->mutex);
    if (shared_->stopping) return false;
    if (keepEveryMessage_) wait_for_room(lock);
    else if (interrupt) shared_->count = 0;  // said over anyway
    if (shared_->count == queueRoom) {
      shared_->first = (shared_->first + 1) % queueRoom;
      --shared_->count;
    }
    Shared::Slot& slot = shared_->slots[(shared_->first + shared_->count) % queueRoom];
    slot.text.assign(text);
    slot.interrupt = interrupt;
    slot.priority = priority;
    ++shared_->count;
  }
  shared_->wake.notify_one();
  return true;
}

// Waits no longer than roomBound_: by then a server that does not answer has been given up and the
// fallback voice speaks. A voice that let the bound pass is not waited for again until it takes a
// message: a replay goes on past it, losing only what the queue has no room for.
void QueuedSpeech::wait_for_room(std::unique_lock<std::mutex>& lock) {
  if (shared_->count < queueRoom || shared_->taken == gaveUpWaitingAt_) return;
  const bool room = shared_->tookOne.wait_for(lock, roomBound_, [&] { return shared_->count < queueRoom || shared_->stopping; });
  if (!room) gaveUpWaitingAt_ = shared_->taken;
}

std::optional<std::string> QueuedSpeech::apply(const VoiceSettings& settings) {
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->stopping) return std::nullopt;
    shared_->settings = settings;
  }
  shared_->wake.notify_one();
  return std::nullopt;
}

bool QueuedSpeech::upkeep() {
  shared_->ticks = clock().ticks();
  const bool busy = shared_->busy;
  if (busy) {
    {
      std::lock_guard lock(shared_->mutex);
      shared_->ticked = true;
    }
    shared_->wake.notify_one();
  }
  print_notes();
  return busy;
}

void QueuedSpeech::print_notes() {
  if (!shared_->hasNotes) return;
  {
    std::lock_guard lock(shared_->mutex);
    notesToPrint_.swap(shared_->notes);
    shared_->hasNotes = false;
  }
  for (const std::string& line : notesToPrint_) std::cout << line << std::endl;
  notesToPrint_.clear();
}

void QueuedSpeech::close() {
  if (!thread_.joinable()) return;
  const auto deadline = std::chrono::steady_clock::now() + closeBound_;
  {
    std::unique_lock lock(shared_->mutex);
    // A replay's last words are still said, as they were in the session, within the same bound.
    if (keepEveryMessage_) shared_->tookOne.wait_until(lock, deadline, [&] { return shared_->count == 0; });
  }
  shared_->ending = true;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
    shared_->count = 0;
  }
  shared_->wake.notify_one();
  bool finished;
  {
    std::unique_lock lock(shared_->mutex);
    finished = shared_->finishedChanged.wait_until(lock, deadline, [&] { return shared_->finished; });
  }
  // A voice held up by a server that does not answer is left to the end of the process.
  if (finished) thread_.join();
  else thread_.detach();
  print_notes();
}

std::unique_ptr<SpeechProvider> make_game_voice(RecoveringSpeech::Factory connect,
                                                RecoveringSpeech::Factory openFallback,
                                                std::chrono::milliseconds answerBound) {
  auto makeVoice = [connect = std::move(connect), openFallback = std::move(openFallback)](VoiceHooks hooks) {
    return std::unique_ptr<SpeechProvider>(std::make_unique<RecoveringSpeech>(connect, openFallback, std::move(hooks)));
  };
  return std::make_unique<QueuedSpeech>(std::move(makeVoice), answerBound);
}

}  // namespace brannock
