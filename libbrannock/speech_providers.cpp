// The real voices: the speech server through libspeechd, and a screen-reader layer of our own
// that speaks straight through espeak-ng when no server can be reached.
#include <espeak-ng/speak_lib.h>
#include <libspeechd.h>

#include <signal.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <vector>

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

  // Only what the player set is sent. A module or voice the server no longer offers is not sent
  // (the server's own stays) and is named.
  std::optional<std::string> apply(const VoiceSettings& settings) override {
    if (!connection_) return std::nullopt;
    if (settings.rate) spd_set_voice_rate(connection_, *settings.rate);
    if (settings.pitch) spd_set_voice_pitch(connection_, *settings.pitch);
    if (settings.volume) spd_set_volume(connection_, *settings.volume);
    std::string problems;
    bool moduleSet = true;
    if (settings.module) {
      moduleSet = offers_module(*settings.module);
      if (moduleSet) spd_set_output_module(connection_, settings.module->c_str());
      else problems = "The speech server has no module \"" + *settings.module + "\"; its own voice speaks";
    }
    if (settings.voice && moduleSet) {
      if (offers_voice(*settings.voice)) {
        spd_set_synthesis_voice(connection_, settings.voice->c_str());
      } else {
        problems = "The speech server has no voice \"" + *settings.voice + "\"; its own voice speaks";
      }
    }
    if (problems.empty()) return std::nullopt;
    return problems;
  }

  VoiceCatalog list_voices() {
    VoiceCatalog catalog;
    if (!connection_) return catalog;
    for (std::string& name : module_names()) catalog.push_back({std::move(name), {}});
    for (ServerModule& module : catalog) {
      if (spd_set_output_module(connection_, module.name.c_str()) < 0) continue;
      module.voices = current_voices();
    }
    return catalog;
  }

 private:
  std::vector<std::string> module_names() {
    std::vector<std::string> names;
    char** modules = spd_list_modules(connection_);
    for (char** m = modules; m && *m; ++m) names.emplace_back(*m);
    if (modules) free_spd_modules(modules);
    return names;
  }

  bool offers_module(const std::string& name) {
    const std::vector<std::string> names = module_names();
    return std::find(names.begin(), names.end(), name) != names.end();
  }

  bool offers_voice(const std::string& name) {
    const std::vector<ServerVoice> voices = current_voices();
    return std::any_of(voices.begin(), voices.end(), [&](const ServerVoice& v) { return v.name == name; });
  }

  std::vector<ServerVoice> current_voices() {
    std::vector<ServerVoice> out;
    SPDVoice** voices = spd_list_synthesis_voices(connection_);
    for (SPDVoice** v = voices; v && *v; ++v) {
      out.push_back({(*v)->name ? (*v)->name : "", (*v)->language ? (*v)->language : "",
                     (*v)->variant ? (*v)->variant : ""});
    }
    if (voices) free_spd_voices(voices);
    return out;
  }

  SPDConnection* connection_;
};

// espeak-ng is one engine a process, started once and never stopped: started again after
// espeak_Terminate, the first cancel it is given never returns (or brings the process down), and
// the speech thread would be stuck there, the game mute, from the server's second outage on. A
// fallback that closes only stops what it was saying. The engine plays to the sound card, or hands its samples
// to the sink a test installed before the first start.
struct FallbackEngine {
  std::mutex mutex;
  bool started = false;
  FallbackSamples sink;
};

// Never destroyed: espeak-ng's thread may still be using it as the process ends.
FallbackEngine& fallback_engine() {
  static FallbackEngine* engine = new FallbackEngine;
  return *engine;
}

int hand_samples_to_sink(short* samples, int count, espeak_EVENT*) {
  // Called on espeak-ng's own thread; the sink is set for good before the engine starts.
  if (samples && count > 0) fallback_engine().sink(samples, count);
  return 0;
}

bool start_fallback_engine() {
  FallbackEngine& engine = fallback_engine();
  std::lock_guard lock(engine.mutex);
  if (engine.started) return true;
  // Asynchronous playback: speaking never waits for the speech to end. Without its data
  // espeak-ng would end the process; the game goes on without this voice instead.
  const espeak_AUDIO_OUTPUT output = engine.sink ? AUDIO_OUTPUT_RETRIEVAL : AUDIO_OUTPUT_PLAYBACK;
  if (espeak_Initialize(output, 0, nullptr, espeakINITIALIZE_DONT_EXIT) < 0) return false;
  if (engine.sink) espeak_SetSynthCallback(hand_samples_to_sink);
  engine.started = true;
  return true;
}

class EspeakProvider : public SpeechProvider {
 public:
  ~EspeakProvider() override { close(); }
  bool open() {
    if (!start_fallback_engine()) return false;
    open_ = true;
    // The engine outlives each fallback: what an earlier one was set to does not carry over.
    apply(VoiceSettings{});
    return true;
  }
  bool speak(const std::string& text, bool interrupt, Priority priority) override {
    if (!open_) return false;
    if (interrupt || priority == Priority::Important) espeak_Cancel();
    return espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr) ==
           EE_OK;
  }
  void close() override {
    if (open_) espeak_Cancel();  // the server's voice is back: no talking over it
    open_ = false;
  }
  const char* name() const override { return "screenReader"; }

  std::optional<std::string> apply(const VoiceSettings& settings) override {
    if (!open_) return std::nullopt;
    const FallbackVoiceValues values = fallback_voice_values(settings);
    espeak_SetParameter(espeakRATE, values.wordsPerMinute, 0);
    espeak_SetParameter(espeakPITCH, values.pitch, 0);
    espeak_SetParameter(espeakVOLUME, values.volume, 0);
    if (!values.language) {
      espeak_SetVoiceByName("en");
      return std::nullopt;
    }
    // Its nearest voice for the language of the voice chosen on the server.
    std::string language = *values.language;
    std::transform(language.begin(), language.end(), language.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    espeak_VOICE wanted{};
    wanted.languages = language.c_str();
    if (espeak_SetVoiceByProperties(&wanted) == EE_OK) return std::nullopt;
    return "espeak-ng has no voice for the language \"" + *values.language + "\"; it speaks in its own";
  }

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

std::optional<VoiceCatalog> list_server_voices() {
  std::unique_ptr<SpeechProvider> server = make_dispatcher_provider();
  if (!server) return std::nullopt;
  return static_cast<DispatcherProvider&>(*server).list_voices();
}

bool send_fallback_samples_to(FallbackSamples sink) {
  FallbackEngine& engine = fallback_engine();
  std::lock_guard lock(engine.mutex);
  if (engine.started) return false;
  engine.sink = std::move(sink);
  return true;
}

std::unique_ptr<SpeechProvider> make_screen_reader_provider() {
  auto provider = std::make_unique<EspeakProvider>();
  if (!provider->open()) return nullptr;
  return provider;
}

}  // namespace brannock
