// Speech output (with the text drawn on the window) and the history of spoken messages.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "libbrannock/voice_settings.hpp"

namespace brannock {

enum class Priority { Important, Normal, Notification };
Priority parse_priority(const std::string& priority);  // anything unknown is Normal
const char* priority_name(Priority p);

// Something that can say a text: the speech server, the screen-reader layer, or a test recorder.
class SpeechProvider {
 public:
  virtual ~SpeechProvider() = default;
  // False when the text could not be handed over (the speech server has gone away).
  virtual bool speak(const std::string& text, bool interrupt, Priority priority) = 0;
  virtual void close() {}
  virtual const char* name() const = 0;  // "dispatcher", "screenReader", ...
  // Work done between messages whenever input is read; true while some is left (a lost speech
  // server still being looked for), so that a wait for input wakes for it.
  virtual bool upkeep() { return false; }
  // The player's rate, pitch, volume and voice, for what is said from now on: only what is set
  // is sent. A line to print when part of it could not be used (a voice the server no longer has).
  virtual std::optional<std::string> apply(const VoiceSettings&) { return std::nullopt; }
};

// Takes every message and says nothing: for tools that build levels without a player to hear them.
class SilentSpeech : public SpeechProvider {
 public:
  bool speak(const std::string&, bool, Priority) override { return true; }
  const char* name() const override { return "silent"; }
};

// The real providers, in the order they are tried.
std::unique_ptr<SpeechProvider> make_dispatcher_provider();    // null when no connection
std::unique_ptr<SpeechProvider> make_screen_reader_provider();  // null when unavailable
// Where the fallback's speech goes: the sound card, or `sink`, handed every buffer of samples
// espeak-ng makes (on espeak-ng's thread), for a test that listens to what it says. Only before
// the fallback first opens, as espeak-ng starts once a process: false once it has.
using FallbackSamples = std::function<void(const short* samples, int count)>;
bool send_fallback_samples_to(FallbackSamples sink);
// What the speech server offers, asked on a connection of its own; nothing when it cannot be
// reached. May wait as long as the server takes: call it off the game thread.
std::optional<VoiceCatalog> list_server_voices();

class Speech {
 public:
  static Speech& get_instance();  // the services' own (services.hpp)

  void speak(const std::string& text, bool interrupt = true, const std::string& priority = "normal",
             bool add_to_history = true);
  void close();
  // Between messages: brings a lost speech server back. True while there is work left.
  bool upkeep() { return provider_ && provider_->upkeep(); }

  // Replaces the provider (tests install a recorder; null means no provider).
  void set_provider(std::unique_ptr<SpeechProvider> provider);
  SpeechProvider* provider() const { return provider_.get(); }
  std::optional<std::string> providerName;

  // The player's voice settings, handed to the provider now and to every provider after it.
  void set_voice_settings(const VoiceSettings& settings);
  const VoiceSettings& voice_settings() const { return voiceSettings_; }

  // The last text said, kept in a string with room made once, so that speaking asks for no memory.
  struct LastSpoken {
    bool any = false;  // nothing said yet
    std::string text;
    uint32_t time = 0;
  } lastSpoken;
  uint32_t speechDelay = 250;

  void reset_state() {
    lastSpoken.any = false;
    lastSpoken.text.clear();
    lastSpoken.time = 0;
    voiceSettings_ = {};
  }

 private:
  friend struct Services;  // which makes the one the game speaks through
  Speech();
  void choose_provider();
  std::unique_ptr<SpeechProvider> provider_;
  bool chosen_ = false;
  VoiceSettings voiceSettings_;
};

class SpeechHistoryService {
 public:
  static SpeechHistoryService& get_instance();  // the services' own (services.hpp)
  // Room for a message of a few lines in each entry, made with the history: adding one in play
  // asks for no memory. A longer one makes its room once.
  static constexpr size_t entryRoom = 256;
  SpeechHistoryService();

  void add_message(const std::string& text);
  std::optional<std::string> get_current() const;
  std::optional<std::string> move_previous();
  std::optional<std::string> move_next();
  void clear_history();
  void set_max_size(int maxSize);
  size_t get_history_size() const { return history.size(); }
  bool is_at_first() const;
  bool is_at_last() const;
  std::optional<std::string> get_most_recent() const;

  std::vector<std::string> history;  // oldest first
  int current_index = -1;
  int max_size = 10;

 private:
  void make_room();
  std::vector<std::string> spare_;  // the entries not in use, their room kept
};

void speak(const std::string& text, bool interrupt = true, const std::string& priority = "normal",
           bool add_to_history = true);
void speak_previous();
void speak_current();
void speak_next();

std::string trim(const std::string& text);
std::string_view trimmed(std::string_view text);

}  // namespace brannock
