/*
 * Carries voice settings between config.ini and the Speech object, and converts them to the scale
 * of FallbackVoiceValues. An optional without a value means the setting was not chosen, and that
 * state is kept through reading, writing and converting. Restoring reads the file and hands the
 * result to Speech; changing goes to Speech first and then writes the differences back. Both
 * directions walk the same two tables of keys and members. A separate part turns language codes
 * into readable names.
 */
#include "libbrannock/voice_settings.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>
#include <iostream>

#include "libbrannock/config_service.hpp"
#include "libbrannock/speech.hpp"

namespace brannock {

// True when a setting that has a value here has none in `next`. A changed value does not count:
// rate 20 to 30 gives false, rate 20 to unset gives true. The language is not compared.
bool VoiceSettings::unsets_any_of(const VoiceSettings& next) const {
  return (rate && !next.rate) || (pitch && !next.pitch) || (volume && !next.volume) || (module && !next.module) ||
         (voice && !next.voice);
}

namespace {

// Ties a config key to a member of VoiceSettings, so that a row added to the table is both read
// and written without touching the loops.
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
  // from_chars stops at the first character it cannot use, so "12abc" leaves `stop` short of `end`
  // and is refused. "+5", an empty text and 101 are refused too.
  if (ec != std::errc() || stop != end || value < -voiceValueLimit || value > voiceValueLimit) return std::nullopt;
  return value;
}

// Spread over [low, normal] for -100..0 and [normal, high] for 0..100.
int spread(int value, int low, int normal, int high) {
  // Multiplies before dividing, since value / voiceValueLimit alone would be 0 inside the range.
  // Rate -50 over 80, 175, 450 gives 175 + -4750 / 100 = 128, the fraction being dropped toward
  // zero.
  return value < 0 ? normal + value * (normal - low) / voiceValueLimit
                   : normal + value * (high - normal) / voiceValueLimit;
}

}  // namespace

VoiceSettings read_voice_settings(std::vector<std::string>& problems) {
  VoiceSettings settings;
  const IniDocument& config = ConfigService::get_instance().localConfig;
  for (const NumberKey& n : numberKeys) {
    std::optional<std::string> text = config.get(speechSection, n.key);
    // A blank entry counts as absent: it stays unset and is not reported.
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
    // Names are only trimmed, not checked, so an unknown one adds nothing to `problems`.
    if (text && !trimmed(*text).empty()) settings.*n.value = std::string(trimmed(*text));
  }
  return settings;
}

const VoiceSettings& voice_settings() { return Speech::get_instance().voice_settings(); }

void restore_voice_settings() {
  std::vector<std::string> problems;
  VoiceSettings settings = read_voice_settings(problems);
  // A bad entry costs only itself; the settings that could be read still go to Speech.
  for (const std::string& line : problems) std::cout << line << std::endl;
  Speech::get_instance().set_voice_settings(settings);
}

void change_voice_settings(const VoiceSettings& settings) {
  // Only what differs from the settings this copy had is written: another copy of the game may
  // have changed the others in config.ini since.
  const VoiceSettings before = voice_settings();
  // `before` has to be copied ahead of this call, because voice_settings() returns a reference to
  // what Speech holds.
  Speech::get_instance().set_voice_settings(settings);
  if (settings == before) return;
  // Captures copies, so the function does not depend on the locals or the caller's object still
  // being there when it runs.
  ConfigService::get_instance().remember_setting([before, settings](IniDocument& config) {
    for (const NumberKey& n : numberKeys) {
      const std::optional<int>& value = settings.*n.value;
      if (value == before.*n.value) continue;
      // An unset value removes the key, so the next read leaves that setting unset as well.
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

namespace {

struct CodeName {
  std::string_view code;
  std::string_view name;
};
constexpr CodeName languageNames[] = {
    {"af", "Afrikaans"}, {"ar", "Arabic"},    {"bg", "Bulgarian"}, {"ca", "Catalan"},   {"cs", "Czech"},
    {"cy", "Welsh"},     {"da", "Danish"},    {"de", "German"},    {"el", "Greek"},     {"en", "English"},
    {"eo", "Esperanto"}, {"es", "Spanish"},   {"et", "Estonian"},  {"eu", "Basque"},    {"fa", "Persian"},
    {"fi", "Finnish"},   {"fr", "French"},    {"ga", "Irish"},     {"he", "Hebrew"},    {"hi", "Hindi"},
    {"hr", "Croatian"},  {"hu", "Hungarian"}, {"id", "Indonesian"}, {"is", "Icelandic"}, {"it", "Italian"},
    {"ja", "Japanese"},  {"ko", "Korean"},    {"lt", "Lithuanian"}, {"lv", "Latvian"},  {"nb", "Norwegian Bokmål"},
    {"nl", "Dutch"},     {"no", "Norwegian"}, {"pl", "Polish"},    {"pt", "Portuguese"}, {"ro", "Romanian"},
    {"ru", "Russian"},   {"sk", "Slovak"},    {"sl", "Slovenian"}, {"sr", "Serbian"},   {"sv", "Swedish"},
    {"th", "Thai"},      {"tr", "Turkish"},   {"uk", "Ukrainian"}, {"vi", "Vietnamese"}, {"zh", "Chinese"}};
constexpr CodeName regionNames[] = {
    {"AR", "Argentina"},     {"AT", "Austria"},       {"AU", "Australia"},      {"BE", "Belgium"},
    {"BR", "Brazil"},        {"CA", "Canada"},        {"CH", "Switzerland"},    {"CN", "China"},
    {"CZ", "Czech Republic"}, {"DE", "Germany"},      {"DK", "Denmark"},        {"ES", "Spain"},
    {"FI", "Finland"},       {"FR", "France"},        {"GB", "Great Britain"},  {"HK", "Hong Kong"},
    {"IE", "Ireland"},       {"IN", "India"},         {"IT", "Italy"},          {"MX", "Mexico"},
    {"NL", "Netherlands"},   {"NO", "Norway"},        {"NZ", "New Zealand"},    {"PL", "Poland"},
    {"PT", "Portugal"},      {"RU", "Russia"},        {"SE", "Sweden"},         {"TW", "Taiwan"},
    {"UA", "Ukraine"},       {"US", "United States"}, {"ZA", "South Africa"}};

// Codes must match exactly, so callers fix the case first. The view returned points at a string
// literal and stays valid.
std::optional<std::string_view> name_of(const auto& table, std::string_view code) {
  auto found = std::find_if(std::begin(table), std::end(table), [&](const CodeName& c) { return c.code == code; });
  if (found == std::end(table)) return std::nullopt;
  return found->name;
}

}  // namespace

// "en_us" becomes "English (United States)" and "de" becomes "German". An unknown language gives
// back the code unchanged, whatever its region.
std::string language_name(const std::string& code) {
  const size_t cut = code.find_first_of("-_");
  std::string language = code.substr(0, cut);
  // Taking unsigned char matters: tolower is undefined for the negative values a plain char can
  // hold.
  std::transform(language.begin(), language.end(), language.begin(), [](unsigned char c) { return std::tolower(c); });
  const std::optional<std::string_view> languageName = name_of(languageNames, language);
  if (!languageName) return code;
  if (cut == std::string::npos) return std::string(*languageName);
  std::string region = code.substr(cut + 1);
  std::transform(region.begin(), region.end(), region.begin(), [](unsigned char c) { return std::toupper(c); });
  const std::optional<std::string_view> regionName = name_of(regionNames, region);
  // An unknown region is shown as it was typed, not in the upper case used for the lookup:
  // "en-xyz" gives "English (xyz)".
  return std::string(*languageName) + " (" + (regionName ? std::string(*regionName) : code.substr(cut + 1)) + ")";
}

// Settings without a value keep the defaults of FallbackVoiceValues. A rate of 100 gives 450 words
// per minute, and a pitch of 40 gives 50 + 40 * 50 / 100 = 70.
FallbackVoiceValues fallback_voice_values(const VoiceSettings& settings) {
  FallbackVoiceValues values;
  if (settings.rate) values.wordsPerMinute = spread(*settings.rate, 80, 175, 450);
  if (settings.pitch) values.pitch = spread(*settings.pitch, 0, 50, 100);
  if (settings.volume) values.volume = spread(*settings.volume, 0, 50, 100);
  values.language = settings.language;
  return values;
}

}  // namespace brannock
