// The player's own voice: speech rate, pitch, volume and voice, kept in config.ini's [speech]
// section and sent to whichever voice speaks, the speech server or the fallback.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brannock {

// Each setting unset means the speech server's own: nothing is sent for it, so a player's own
// server configuration holds until they change something in the game. Rate, pitch and volume
// count from -100 to 100 as the speech server does.
struct VoiceSettings {
  std::optional<int> rate;
  std::optional<int> pitch;
  std::optional<int> volume;
  std::optional<std::string> module;  // the server's output module
  std::optional<std::string> voice;   // a voice of that module, as the server names it
  std::optional<std::string> language;  // the chosen voice's language, for the fallback voice

  bool any() const { return rate || pitch || volume || module || voice; }
  // True when `next` leaves unset something this one set: only a fresh connection gives the
  // server's own value back.
  bool unsets_any_of(const VoiceSettings& next) const;
  bool operator==(const VoiceSettings&) const = default;
};

inline constexpr int voiceValueLimit = 100;
inline constexpr int voiceValueStep = 10;

// The section of config.ini that keeps them: rate, pitch, volume, module, voice, language.
inline constexpr const char* speechSection = "speech";

// What config.ini holds, each value checked: text that is not a whole number from -100 to 100
// is named in one line each in `problems` and keeps the server's own setting.
VoiceSettings read_voice_settings(std::vector<std::string>& problems);
// Reads them at start-up (printing each problem) and hands them to the game's voice.
void restore_voice_settings();
// Hands `settings` to the game's voice at once and keeps them in config.ini.
void change_voice_settings(const VoiceSettings& settings);
const VoiceSettings& voice_settings();

// The same settings for the fallback voice: the rate in words a minute over its range (80 at
// -100, 175 at 0, 450 at 100), pitch 0-100 (50 at 0), volume 0-100 of its own 0-200 scale (the
// server's 100 is its normal full volume), and the language of the chosen voice.
struct FallbackVoiceValues {
  int wordsPerMinute = 175;
  int pitch = 50;
  int volume = 100;
  std::optional<std::string> language;
  bool operator==(const FallbackVoiceValues&) const = default;
};
FallbackVoiceValues fallback_voice_values(const VoiceSettings& settings);

// A voice's language as a player hears it: "en-GB" (or "en_gb") is "English (Great Britain)",
// "de" is "German". A language the table does not know keeps its code; a region it does not know
// keeps its code beside the language's name.
std::string language_name(const std::string& code);

// What the speech server offers: its output modules and the voices of each.
struct ServerVoice {
  std::string name;
  std::string language;
  std::string variant;
};
struct ServerModule {
  std::string name;
  std::vector<ServerVoice> voices;
};
using VoiceCatalog = std::vector<ServerModule>;
// Asks for the catalog; nothing when the server cannot be reached. Runs off the game thread.
using VoiceLister = std::function<std::optional<VoiceCatalog>()>;

}  // namespace brannock
