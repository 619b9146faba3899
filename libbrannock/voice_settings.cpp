#include "libbrannock/voice_settings.hpp"

#include <charconv>
#include <iostream>

#include "libbrannock/config_service.hpp"
#include "libbrannock/speech.hpp"

namespace brannock {

bool VoiceSettings::unsets_any_of(const VoiceSettings& next) const {
  return (rate && !next.rate) || (pitch && !next.pitch) || (volume && !next.volume) || (module && !next.module) ||
         (voice && !next.voice);
}

namespace {

struct NumberKey {
  const char* key;
  std::optional<int> VoiceSettings::*value;
};
constexpr NumberKey numberKeys[] = {
    {"rate", &VoiceSettings::rate}, {"pitch", &VoiceSettings::pitch}, {"volume", &VoiceSettings::volume}};

struct NameKey {
  const char* key;
  std::optional<std::string> VoiceSettings::*value;
};
constexpr NameKey nameKeys[] = {
    {"module", &VoiceSettings::module}, {"voice", &VoiceSettings::voice}, {"language", &VoiceSettings::language}};

std::optional<int> voice_value(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [stop, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || stop != end || value < -voiceValueLimit || value > voiceValueLimit) return std::nullopt;
  return value;
}

// Spread over [low, normal] for -100..0 and [normal, high] for 0..100.
int spread(int value, int low, int normal, int high) {
  return value < 0 ? normal + value * (normal - low) / voiceValueLimit
                   : normal + value * (high - normal) / voiceValueLimit;
}

}  // namespace

VoiceSettings read_voice_settings(std::vector<std::string>& problems) {
  VoiceSettings settings;
  const IniDocument& config = ConfigService::get_instance().localConfig;
  for (const NumberKey& n : numberKeys) {
    std::optional<std::string> text = config.get(speechSection, n.key);
    if (!text || trimmed(*text).empty()) continue;
    if (std::optional<int> value = voice_value(trimmed(*text))) {
      settings.*n.value = *value;
    } else {
      problems.push_back(std::string("config.ini: speech \"") + n.key + "\" is not a whole number from -100 to 100;" +
                         " the speech server's own setting stays");
    }
  }
  for (const NameKey& n : nameKeys) {
    std::optional<std::string> text = config.get(speechSection, n.key);
    if (text && !trimmed(*text).empty()) settings.*n.value = std::string(trimmed(*text));
  }
  return settings;
}

const VoiceSettings& voice_settings() { return Speech::get_instance().voice_settings(); }

void restore_voice_settings() {
  std::vector<std::string> problems;
  VoiceSettings settings = read_voice_settings(problems);
  for (const std::string& line : problems) std::cout << line << std::endl;
  Speech::get_instance().set_voice_settings(settings);
}

void change_voice_settings(const VoiceSettings& settings) {
  // Only what differs from the settings this copy had is written: another copy of the game may
  // have changed the others in config.ini since.
  const VoiceSettings before = voice_settings();
  Speech::get_instance().set_voice_settings(settings);
  if (settings == before) return;
  ConfigService::get_instance().remember_setting([before, settings](IniDocument& config) {
    for (const NumberKey& n : numberKeys) {
      const std::optional<int>& value = settings.*n.value;
      if (value == before.*n.value) continue;
      if (value) config.set(speechSection, n.key, std::to_string(*value));
      else config.remove_option(speechSection, n.key);
    }
    for (const NameKey& n : nameKeys) {
      const std::optional<std::string>& value = settings.*n.value;
      if (value == before.*n.value) continue;
      if (value) config.set(speechSection, n.key, *value);
      else config.remove_option(speechSection, n.key);
    }
  });
}

FallbackVoiceValues fallback_voice_values(const VoiceSettings& settings) {
  FallbackVoiceValues values;
  if (settings.rate) values.wordsPerMinute = spread(*settings.rate, 80, 175, 450);
  if (settings.pitch) values.pitch = spread(*settings.pitch, 0, 50, 100);
  if (settings.volume) values.volume = spread(*settings.volume, 0, 50, 100);
  values.language = settings.language;
  return values;
}

}  // namespace brannock
