// The input of a test in which the system asks the game to stop.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>

#include "libbrannock/testing.hpp"

// The player's script, then the system's signal while the screen waits for more, as a backend
// that notices a signal gives up waiting.
class SignalWhenIdle : public brannock::ScriptedInput {
 public:
  explicit SignalWhenIdle(int signal) : signal_(signal) {}
  bool poll(brannock::Event& out) override { return exhausted() ? signal_now() : ScriptedInput::poll(out); }
  bool wait(brannock::Event& out, int timeoutMs) override {
    return exhausted() ? signal_now() : ScriptedInput::wait(out, timeoutMs);
  }

 private:
  // The framework may look for input once more on its way to the check (a poll before a wait),
  // but a screen that keeps waiting has missed the signal.
  bool signal_now() {
    if (++asked_ == 1) ::raise(signal_);
    if (asked_ > 3) {
      ADD_FAILURE() << "the game went on waiting after the signal";
      throw brannock::ScriptExhausted();
    }
    return false;
  }
  int signal_;
  int asked_ = 0;
};
