// The speech server kept through its restarts: the fallback voice speaks while it is away, and a
// worker thread looks for it again without any frame waiting on the attempt.
#include <iostream>

#include "libbrannock/clock.hpp"
#include "libbrannock/speech.hpp"

namespace brannock {

RecoveringSpeech::RecoveringSpeech(std::unique_ptr<SpeechProvider> server, Factory connect, Factory openFallback)
    : server_(std::move(server)), connect_(std::move(connect)), openFallback_(std::move(openFallback)) {}

RecoveringSpeech::~RecoveringSpeech() { close(); }

bool RecoveringSpeech::speak(const std::string& text, bool interrupt, Priority priority) {
  if (closed_) return false;
  upkeep();
  if (server_) {
    if (server_->speak(text, interrupt, priority)) return true;
    lose_server();
  }
  // The message that found the server gone is spoken here, once: it is not kept for a retry.
  return speak_through_fallback(text, interrupt, priority);
}

bool RecoveringSpeech::upkeep() {
  if (server_ || closed_) return false;
  take_attempt_result();
  if (server_) return false;
  request_attempt_if_due();
  return true;
}

void RecoveringSpeech::close() {
  stop_worker();
  closed_ = true;
  if (server_) server_->close();
  server_.reset();
  if (fallback_) fallback_->close();
  fallback_.reset();
}

void RecoveringSpeech::lose_server() {
  server_->close();
  server_.reset();
  std::cout << "Speech server lost; speaking through espeak-ng until it is back." << std::endl;
  // A player who restarts the server has it back within moments: the first look goes at once.
  lastAttempt_.reset();
  request_attempt_if_due();
}

bool RecoveringSpeech::speak_through_fallback(const std::string& text, bool interrupt, Priority priority) {
  if (!fallback_ && !fallbackTried_) {
    fallbackTried_ = true;  // a voice that cannot open is not tried again for every message
    if (openFallback_) fallback_ = openFallback_();
  }
  return fallback_ && fallback_->speak(text, interrupt, priority);
}

void RecoveringSpeech::take_attempt_result() {
  std::unique_ptr<SpeechProvider> found;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!resultReady_) return;
    resultReady_ = false;
    found = std::move(result_);
  }
  if (!found) return;
  server_ = std::move(found);
  // Two voices at once would talk over each other: the fallback stops here.
  if (fallback_) fallback_->close();
  fallback_.reset();
  fallbackTried_ = false;
  std::cout << "Speech server is back." << std::endl;
}

void RecoveringSpeech::request_attempt_if_due() {
  const uint32_t now = clock().ticks();
  if (lastAttempt_ && now - *lastAttempt_ < reconnectIntervalMs) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (attemptWanted_ || attemptRunning_ || resultReady_) return;
    attemptWanted_ = true;
    if (!worker_.joinable()) worker_ = std::thread(&RecoveringSpeech::run_attempts, this);
  }
  lastAttempt_ = now;
  wake_.notify_one();
}

void RecoveringSpeech::run_attempts() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return attemptWanted_ || stopping_; });
    if (stopping_) return;
    attemptWanted_ = false;
    attemptRunning_ = true;
    lock.unlock();
    std::unique_ptr<SpeechProvider> found = connect_ ? connect_() : nullptr;
    lock.lock();
    attemptRunning_ = false;
    if (stopping_) return;  // a connection made too late closes with `found`
    result_ = std::move(found);
    resultReady_ = true;
  }
}

void RecoveringSpeech::stop_worker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  result_.reset();
  resultReady_ = false;
}

}  // namespace brannock
