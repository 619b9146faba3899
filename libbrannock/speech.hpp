// Speech output (with the text drawn on the window) and the history of spoken messages.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brannock {

enum class Priority { Important, Normal, Notification };
Priority parse_priority(const std::string& priority);  // anything unknown is Normal
const char* priority_name(Priority p);

// Something that can say a text: the speech server, the screen-reader layer, or a test recorder.
class SpeechProvider {
 public:
  virtual ~SpeechProvider() = default;
  virtual void speak(const std::string& text, bool interrupt, Priority priority) = 0;
  virtual void close() {}
  virtual const char* name() const = 0;  // "dispatcher", "screenReader", ...
};

// Keeps every message with its interrupt flag and priority, for tests.
class RecordingSpeech : public SpeechProvider {
 public:
  struct Message {
    std::string text;
    bool interrupt = true;
    Priority priority = Priority::Normal;
  };
  void speak(const std::string& text, bool interrupt, Priority priority) override {
    messages.push_back({text, interrupt, priority});
  }
  const char* name() const override { return "recorder"; }
  std::vector<std::string> texts() const;
  std::string last() const { return messages.empty() ? std::string() : messages.back().text; }
  void clear() { messages.clear(); }
  std::vector<Message> messages;
};

// The real providers, in the order they are tried.
std::unique_ptr<SpeechProvider> make_dispatcher_provider();    // null when no connection
std::unique_ptr<SpeechProvider> make_screen_reader_provider();  // null when unavailable

class Speech {
 public:
  static Speech& get_instance();

  void speak(const std::string& text, bool interrupt = true, const std::string& priority = "normal",
             bool add_to_history = true);
  void close();

  // Replaces the provider (tests install a recorder; null means no provider).
  void set_provider(std::unique_ptr<SpeechProvider> provider);
  SpeechProvider* provider() const { return provider_.get(); }
  std::optional<std::string> providerName;

  struct LastSpoken {
    std::optional<std::string> text;
    uint32_t time = 0;
  } lastSpoken;
  uint32_t speechDelay = 250;

  void reset_state() { lastSpoken = {}; }

 private:
  Speech();
  void choose_provider();
  std::unique_ptr<SpeechProvider> provider_;
  bool chosen_ = false;
};

class SpeechHistoryService {
 public:
  static SpeechHistoryService& get_instance();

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

  std::deque<std::string> history;
  int current_index = -1;
  int max_size = 10;
};

void speak(const std::string& text, bool interrupt = true, const std::string& priority = "normal",
           bool add_to_history = true);
void speak_previous();
void speak_current();
void speak_next();

std::string trim(const std::string& text);

}  // namespace brannock
