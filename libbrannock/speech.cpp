#include "libbrannock/speech.hpp"

#include <algorithm>
#include <iostream>

#include "libbrannock/clock.hpp"
#include "libbrannock/display.hpp"
#include "libbrannock/speech_thread.hpp"

namespace brannock {

Priority parse_priority(const std::string& priority) {
  if (priority == "important") return Priority::Important;
  if (priority == "notification") return Priority::Notification;
  return Priority::Normal;
}

const char* priority_name(Priority p) {
  switch (p) {
    case Priority::Important: return "important";
    case Priority::Notification: return "notification";
    default: return "normal";
  }
}

std::string_view trimmed(std::string_view text) {
  const char* ws = " \t\n\r\f\v";
  auto b = text.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  auto e = text.find_last_not_of(ws);
  return text.substr(b, e - b + 1);
}

std::string trim(const std::string& text) { return std::string(trimmed(text)); }

// ---- Speech -----------------------------------------------------------------------------

Speech::Speech() { lastSpoken.text.reserve(SpeechHistoryService::entryRoom); }

void Speech::set_provider(std::unique_ptr<SpeechProvider> provider) {
  if (provider_) provider_->close();
  provider_ = std::move(provider);
  providerName = provider_ ? std::optional<std::string>(provider_->name()) : std::nullopt;
  chosen_ = true;
  if (provider_ && voiceSettings_.any()) provider_->apply(voiceSettings_);
}

void Speech::choose_provider() {
  chosen_ = true;
  // The speech server first; when it cannot be reached, our own voice through espeak-ng. A
  // server we had is looked for again whenever it goes away, with espeak-ng speaking meanwhile.
  // All of it on the speech thread: the first connection may hang as much as any message.
  provider_ = make_game_voice(make_dispatcher_provider, make_screen_reader_provider);
  providerName = provider_->name();
  if (voiceSettings_.any()) provider_->apply(voiceSettings_);
}

void Speech::set_voice_settings(const VoiceSettings& settings) {
  const bool wasAny = voiceSettings_.any();
  voiceSettings_ = settings;
  // Until the player sets something nothing is sent, so their own server configuration holds.
  if (!chosen_ || !provider_ || (!wasAny && !settings.any())) return;
  if (std::optional<std::string> problem = provider_->apply(settings)) std::cout << *problem << std::endl;
}

void Speech::speak(const std::string& text, bool interrupt, const std::string& priority, bool add_to_history) {
  if (!chosen_) choose_provider();
  uint32_t now = clock().ticks();  // a repeat is told apart in real time, whatever the game's speed
  if (lastSpoken.any && lastSpoken.text == text && now - lastSpoken.time < speechDelay) return;
  lastSpoken.any = true;
  lastSpoken.text.assign(text);  // keeps the string's room
  lastSpoken.time = now;
  if (add_to_history) SpeechHistoryService::get_instance().add_message(text);
  // Without any voice the player still reads the text and keeps the history.
  if (provider_) provider_->speak(text, interrupt, parse_priority(priority));
  Display& display = Display::get_instance();
  if (display.is_open()) display.draw_message(text);
}

void Speech::close() {
  if (provider_) provider_->close();
}

void speak(const std::string& text, bool interrupt, const std::string& priority, bool add_to_history) {
  Speech::get_instance().speak(text, interrupt, priority, add_to_history);
}

// ---- history ----------------------------------------------------------------------------

SpeechHistoryService::SpeechHistoryService() { make_room(); }

// Every entry the history can hold is made now with room for its text; an entry taken out of the
// history keeps its room for the next.
void SpeechHistoryService::make_room() {
  history.reserve(static_cast<size_t>(max_size));
  const size_t wanted = static_cast<size_t>(max_size) - std::min(history.size(), static_cast<size_t>(max_size));
  spare_.reserve(static_cast<size_t>(max_size));
  if (spare_.size() > wanted) spare_.resize(wanted);
  while (spare_.size() < wanted) {
    spare_.emplace_back();
    spare_.back().reserve(entryRoom);
  }
}

// Once the history is full the oldest entry's text is overwritten in place, and before that each
// new entry is a spare one with room made: speaking something in play asks for no memory.
void SpeechHistoryService::add_message(const std::string& text) {
  const std::string_view t = trimmed(text);
  if (t.empty()) return;
  if (static_cast<int>(history.size()) < max_size) {
    if (spare_.empty()) {
      history.emplace_back(t);
    } else {
      history.push_back(std::move(spare_.back()));
      spare_.pop_back();
      history.back().assign(t);
    }
  } else {
    std::rotate(history.begin(), history.begin() + 1, history.end());
    history.back().assign(t);
  }
  current_index = -1;
}

std::optional<std::string> SpeechHistoryService::get_current() const {
  if (history.empty()) return std::nullopt;
  if (current_index == -1) return history.back();
  if (current_index >= 0 && current_index < static_cast<int>(history.size())) return history[current_index];
  return std::nullopt;
}

std::optional<std::string> SpeechHistoryService::move_previous() {
  if (history.empty()) return std::nullopt;
  int count = static_cast<int>(history.size());
  if (current_index == -1) current_index = count - 1;
  else if (current_index > 0) --current_index;
  else current_index = count - 1;
  return get_current();
}

std::optional<std::string> SpeechHistoryService::move_next() {
  if (history.empty()) return std::nullopt;
  int count = static_cast<int>(history.size());
  if (current_index == -1) current_index = 0;
  else if (current_index < count - 1) ++current_index;
  else current_index = 0;
  return get_current();
}

void SpeechHistoryService::clear_history() {
  for (std::string& entry : history) {
    entry.clear();
    spare_.push_back(std::move(entry));
  }
  history.clear();
  current_index = -1;
}

void SpeechHistoryService::set_max_size(int maxSize) {
  if (maxSize <= 0) return;
  max_size = maxSize;
  const int dropped = static_cast<int>(history.size()) - max_size;
  if (dropped > 0) history.erase(history.begin(), history.begin() + dropped);
  make_room();
  int count = static_cast<int>(history.size());
  if (current_index >= count) current_index = count - 1;
}

bool SpeechHistoryService::is_at_first() const { return !history.empty() && current_index == 0; }

bool SpeechHistoryService::is_at_last() const {
  return !history.empty() && (current_index == -1 || current_index == static_cast<int>(history.size()) - 1);
}

std::optional<std::string> SpeechHistoryService::get_most_recent() const {
  if (history.empty()) return std::nullopt;
  return history.back();
}

void speak_previous() {
  auto& h = SpeechHistoryService::get_instance();
  auto text = h.move_previous();
  if (!text) {
    speak("No previous messages", true, "important", false);
    return;
  }
  speak(h.current_index == 0 ? "First: " + *text : *text, true, "important", false);
}

void speak_current() {
  auto text = SpeechHistoryService::get_instance().get_most_recent();
  speak(text ? *text : "No messages in history", true, "important", false);
}

void speak_next() {
  auto& h = SpeechHistoryService::get_instance();
  auto text = h.move_next();
  if (!text) {
    speak("No next messages", true, "important", false);
    return;
  }
  speak(h.is_at_last() ? "Last: " + *text : *text, true, "important", false);
}

}  // namespace brannock
