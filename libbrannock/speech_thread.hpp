// The game's voice on a thread of its own. The speech server is a process outside the game that
// can be slow, hung, restarted or gone; the game thread only appends messages to a queue and
// never waits on it. Everything that talks to the server - the first connection, each message,
// a cancel, looking for it again - runs behind that queue.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "libbrannock/speech.hpp"

namespace brannock {

// How long a call into the speech server may go unanswered before the server counts as lost.
inline constexpr std::chrono::milliseconds speechAnswerBound{2000};
// How long ending the game waits for the voice to close before leaving without it.
inline constexpr std::chrono::milliseconds speechCloseBound{1000};

// What a voice running on the speech thread may use of the game. The clock belongs to the game
// thread, so the voice sees the tick the game last handed over; the log belongs to the game thread
// too, so a line to print is handed back.
struct VoiceHooks {
  std::function<uint32_t()> ticks;
  std::function<void(const std::string&)> note;
  std::function<bool()> ending;  // the game is leaving: nothing new is started
  std::chrono::milliseconds answerBound = speechAnswerBound;
};
// The hooks of a voice used straight from the game thread: the game's clock, standard output.
VoiceHooks game_thread_hooks();

class ServerLine;

// The speech server, kept through its restarts, hung or gone. The first connection is waited
// for at most answerBound; a server that refuses it is not there, and the fallback voice is the
// voice. A server that does not answer a call within answerBound counts as lost, like one that
// went away: the message goes to the fallback voice at once, and so does every message after it
// while a new connection is tried, at most once every reconnectIntervalMs by the game's clock and
// never two at once (a hung server would otherwise gather a stuck connection a second). Once a
// connection is made, messages go to the server again and the fallback voice is closed.
class RecoveringSpeech : public SpeechProvider {
 public:
  using Factory = std::function<std::unique_ptr<SpeechProvider>()>;
  static constexpr uint32_t reconnectIntervalMs = 1000;

  // `connect` runs on a thread of each connection and gives null when the server cannot be
  // reached; `openFallback` gives null when there is no fallback voice either.
  RecoveringSpeech(Factory connect, Factory openFallback, VoiceHooks hooks = game_thread_hooks());
  ~RecoveringSpeech() override;

  bool speak(const std::string& text, bool interrupt, Priority priority) override;
  void close() override;
  const char* name() const override { return "dispatcher"; }
  bool upkeep() override;
  // Kept for every connection from now on, and for the fallback voice while it speaks.
  std::optional<std::string> apply(const VoiceSettings& settings) override;
  bool connected() const { return ready_; }

 private:
  void lose_server();
  void take_attempt_result();
  void request_attempt_if_due();
  bool speak_through_fallback(const std::string& text, bool interrupt, Priority priority);
  void let_go(std::unique_ptr<ServerLine> line);
  void open_fallback();
  void open_fallback_or_say_none();
  void note_once(std::optional<std::string> line);
  void take_line_notes();

  Factory connect_;
  Factory openFallback_;
  VoiceHooks hooks_;
  std::unique_ptr<ServerLine> line_;  // connecting, or connected once ready_
  bool ready_ = false;
  bool looking_ = true;  // false once the server refused the first connection: there is none
  std::vector<std::unique_ptr<ServerLine>> lettingGo_;  // lines whose thread has not ended yet
  std::unique_ptr<SpeechProvider> fallback_;
  bool fallbackTried_ = false;
  bool closed_ = false;
  std::optional<uint32_t> lastAttempt_;  // none: the next look may go at once
  VoiceSettings settings_;
  std::vector<std::string> noted_;  // what could not be used of the settings, printed once each
};

// A voice behind a queue and a thread of its own. speak() only appends: a message that
// interrupts drops what is queued before it (the voice then cancels what is being said), and a
// queue that fills while the voice is held up drops its oldest message. In a replay nothing is
// dropped for an interrupt, and a full queue waits for room, at most twice `answerBound`. The
// voice is made on the thread, so a first connection that hangs holds up nobody. upkeep() hands
// the voice the game's tick and prints what it had to say; close() waits at most `closeBound`
// (in a replay, for the queue to be said too) and leaves anyway.
class QueuedSpeech : public SpeechProvider {
 public:
  using VoiceFactory = std::function<std::unique_ptr<SpeechProvider>(VoiceHooks)>;
  static constexpr size_t queueRoom = 64;

  explicit QueuedSpeech(VoiceFactory makeVoice, std::chrono::milliseconds answerBound = speechAnswerBound,
                        std::chrono::milliseconds closeBound = speechCloseBound);
  ~QueuedSpeech() override;

  bool speak(const std::string& text, bool interrupt, Priority priority) override;
  void close() override;
  const char* name() const override { return "dispatcher"; }
  bool upkeep() override;
  std::optional<std::string> apply(const VoiceSettings& settings) override;

  struct Shared;  // the queue and everything else both threads touch

 private:
  void print_notes();
  void wait_for_room(std::unique_lock<std::mutex>& lock);

  std::shared_ptr<Shared> shared_;
  std::thread thread_;
  std::chrono::milliseconds roomBound_;
  std::chrono::milliseconds closeBound_;
  bool keepEveryMessage_ = false;  // a replay speaks through the queue
  std::optional<uint64_t> gaveUpWaitingAt_;  // the voice's count of messages taken then
  std::vector<std::string> notesToPrint_;
};

// The game's voice: the speech server through `connect`, `openFallback` while it is away, all of
// it on the speech thread.
std::unique_ptr<SpeechProvider> make_game_voice(RecoveringSpeech::Factory connect,
                                                RecoveringSpeech::Factory openFallback,
                                                std::chrono::milliseconds answerBound = speechAnswerBound);

}  // namespace brannock
