// The real voices: the speech server through libspeechd, and a screen-reader layer of our own
// that speaks straight through espeak-ng when no server can be reached.
#include <espeak-ng/speak_lib.h>
#include <libspeechd.h>

#include <signal.h>
#include <memory>

#include "libbrannock/run_state.hpp"
#include "libbrannock/speech.hpp"

namespace brannock {

namespace {

class DispatcherProvider : public SpeechProvider {
 public:
  explicit DispatcherProvider(SPDConnection* connection) : connection_(connection) {}
  ~DispatcherProvider() override { close(); }

  bool speak(const std::string& text, bool interrupt, Priority priority) override {
    if (!connection_) return false;
    // A cancel the server cannot take means it has gone: the message is then for another voice.
    if (interrupt && spd_cancel(connection_) < 0) return false;
    SPDPriority p = priority == Priority::Important      ? SPD_IMPORTANT
                    : priority == Priority::Notification ? SPD_NOTIFICATION
                                                         : SPD_TEXT;
    return spd_say(connection_, p, text.c_str()) >= 0;
  }
  void close() override {
    if (connection_) spd_close(connection_);
    connection_ = nullptr;
  }
  const char* name() const override { return "dispatcher"; }

 private:
  SPDConnection* connection_;
};

class EspeakProvider : public SpeechProvider {
 public:
  ~EspeakProvider() override { close(); }
  bool open() {
    // Asynchronous playback: speaking never waits for the speech to end.
    if (espeak_Initialize(AUDIO_OUTPUT_PLAYBACK, 0, nullptr, 0) < 0) return false;
    open_ = true;
    return true;
  }
  bool speak(const std::string& text, bool interrupt, Priority priority) override {
    if (!open_) return false;
    if (interrupt || priority == Priority::Important) espeak_Cancel();
    return espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr) ==
           EE_OK;
  }
  void close() override {
    if (open_) espeak_Terminate();
    open_ = false;
  }
  const char* name() const override { return "screenReader"; }

 private:
  bool open_ = false;
};

// The connection to the speech server is a socket: a write to a server that has just gone away
// must come back as an error, not end the game with SIGPIPE. A handler someone installed stays.
void ignore_broken_pipes() {
  struct sigaction current {};
  if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) signal(SIGPIPE, SIG_IGN);
}

}  // namespace

std::unique_ptr<SpeechProvider> make_dispatcher_provider() {
  ignore_broken_pipes();
  // libspeechd honours SPEECHD_ADDRESS and starts the server itself when it may.
  char* error = nullptr;
  SPDConnection* connection =
      spd_open2(game_name().c_str(), "main", nullptr, SPD_MODE_THREADED, nullptr, 1, &error);
  if (error) free(error);
  if (!connection) return nullptr;
  return std::make_unique<DispatcherProvider>(connection);
}

std::unique_ptr<SpeechProvider> make_screen_reader_provider() {
  auto provider = std::make_unique<EspeakProvider>();
  if (!provider->open()) return nullptr;
  return provider;
}

}  // namespace brannock
