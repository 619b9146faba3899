#include "libbrannock/stop_signals.hpp"

#include <signal.h>

#include <atomic>
#include <iostream>
#include <string>

#include "libbrannock/lifecycle.hpp"
#include "libbrannock/run_state.hpp"

namespace brannock {

namespace {

constexpr int stopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int stopSignalCount = sizeof stopSignals / sizeof stopSignals[0];

// Written by the handlers: only lock-free atomics are safe to touch there.
std::atomic<int> receivedSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);
// Only ever touched on the game's thread.
bool installed = false;
struct sigaction previous[stopSignalCount];

extern "C" void on_stop_signal(int signal) {
  int expected = 0;
  if (receivedSignal.compare_exchange_strong(expected, signal)) return;
  // Asked again while the first request is still being carried out: whatever holds the game up,
  // the player or the system wants it gone now. The default action ends the process by the
  // signal once this handler returns.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

const char* signal_name(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
  }
}

}  // namespace

void install_stop_signals() {
  if (installed) return;
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  // Interrupted system calls go on by themselves: the game notices the note at its next wait.
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < stopSignalCount; ++i) sigaction(stopSignals[i], &action, &previous[i]);
  installed = true;
}

void restore_stop_signals() {
  if (installed) {
    for (int i = 0; i < stopSignalCount; ++i) sigaction(stopSignals[i], &previous[i], nullptr);
    installed = false;
  }
  // Without our handlers nothing acts on a signal they noted: a later install starts clean.
  receivedSignal = 0;
}

int pending_stop_signal() { return run_state().gameEnding ? 0 : receivedSignal.load(); }

void end_game_if_stop_requested() {
  const int signal = pending_stop_signal();
  if (!signal) return;
  std::cout << "Received " << signal_name(signal) << ", ending the game." << std::endl;
  exit_game_fading_music();
}

void mark_game_ending() { run_state().gameEnding = true; }

}  // namespace brannock
