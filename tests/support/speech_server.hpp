// Stand-ins for the world around the game's voice: a speech server on a unix socket, answering
// or hung, and a fallback voice that tells the test's thread what the speech thread gave it.
#pragma once

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <iostream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "libbrannock/speech.hpp"
#include "support/stand_in_speech_server.hpp"
#include "libbrannock/testing.hpp"

// A fallback voice whose messages the test reads from its own thread while the speech thread
// speaks through it.
class HeardVoice {
 public:
  std::unique_ptr<brannock::SpeechProvider> open() { return std::make_unique<Voice>(*this); }

  std::vector<brannock::RecordingSpeech::Message> messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const auto& m : messages()) out.push_back(m.text);
    return out;
  }
  // Waits by the wall clock, generously, for the speech thread to have said `text`; the game's
  // upkeep goes on meanwhile, as it does while the game runs.
  bool heard(const std::string& text) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      brannock::Speech::get_instance().upkeep();
      std::unique_lock lock(mutex_);
      for (const auto& m : messages_) {
        if (m.text == text) return true;
      }
      if (std::chrono::steady_clock::now() > giveUp) return false;
      changed_.wait_for(lock, std::chrono::milliseconds(5));
    }
  }

 private:
  class Voice : public brannock::SpeechProvider {
   public:
    explicit Voice(HeardVoice& to) : to_(to) {}
    bool speak(const std::string& text, bool interrupt, brannock::Priority priority) override {
      std::lock_guard lock(to_.mutex_);
      to_.messages_.push_back({text, interrupt, priority});
      to_.changed_.notify_all();
      return true;
    }
    const char* name() const override { return "fallback"; }

   private:
    HeardVoice& to_;
  };

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<brannock::RecordingSpeech::Message> messages_;
};

// A hang is the fault some tests look for, and a hung test never reports: past a generous limit
// this one names what hung and ends the test run.
class HangGuard {
 public:
  explicit HangGuard(std::string what, std::chrono::seconds limit = std::chrono::seconds(60))
      : what_(std::move(what)), thread_([this, limit] {
          std::unique_lock lock(mutex_);
          if (!changed_.wait_for(lock, limit, [this] { return done_; })) {
            std::fprintf(stderr, "Hung: %s\n", what_.c_str());
            std::_Exit(1);
          }
        }) {}
  ~HangGuard() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

 private:
  std::string what_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
  std::thread thread_;
};

// What the game logs, caught at std::cout itself: gtest's own capture flushes every C stream,
// and libspeechd's reader thread holds the lock of its socket's stream while it waits.
class LogCapture {
 public:
  LogCapture() : saved_(std::cout.rdbuf(caught_.rdbuf())) {}
  ~LogCapture() { std::cout.rdbuf(saved_); }
  std::string text() const { return caught_.str(); }

 private:
  std::ostringstream caught_;
  std::streambuf* saved_;
};

