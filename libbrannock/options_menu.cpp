/*
 * Runs the options menu as a single loop over key events, in which the current group decides what
 * is spoken and what a key does. Group 0 is driven by the tables of speech values and volume
 * levels below; the other groups hand their rows to player_settings() or to the controls
 * functions. A speech change copies the current VoiceSettings, edits the copy and passes it to
 * change_voice_settings before anything is said, so the confirmation already uses it. The list of
 * voices is fetched by a detached thread started on opening, and the menu waits for it only when
 * the voice entry is chosen.
 */
#include "libbrannock/options_menu.hpp"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "libbrannock/controls_menu.hpp"
#include "libbrannock/input.hpp"
#include "libbrannock/menu.hpp"
#include "libbrannock/menu_steps.hpp"
#include "libbrannock/mixer.hpp"
#include "libbrannock/player_settings.hpp"
#include "libbrannock/run_state.hpp"
#include "libbrannock/speech.hpp"
#include "libbrannock/speech_thread.hpp"
#include "libbrannock/voice_settings.hpp"
#include "libbrannock/volume.hpp"

namespace brannock {

namespace {

constexpr const char* resetEntry = "reset speech to the server's own settings";
// Serves both as the text for a voice that is not set and as the first row of the module list,
// where choose_voice recognises it by its text.
constexpr const char* serversOwnVoice = "the server's own voice";
// Past this many voices the player first picks a language.
constexpr size_t voicesBeforeLanguageFilter = 20;

// The member pointer lets one step function and one text function read and write whichever field a
// row names, so a new value needs only a new row.
struct SpeechValue {
  const char* label;   // in the menu: "speech rate 40"
  const char* spoken;  // when changed: "rate 40"
  std::optional<int> VoiceSettings::*value;
};
// A row's index here is its cursor position, and voiceEntry is taken from the array's size, so an
// added row pushes the later entries down by itself.
constexpr SpeechValue speechValues[] = {{"speech rate", "rate", &VoiceSettings::rate},
                                        {"speech pitch", "pitch", &VoiceSettings::pitch},
                                        {"speech volume", "speech volume", &VoiceSettings::volume}};

// The level is read straight through the member pointer but changed only through `adjust`.
struct VolumeLevel {
  const char* label;
  double VolumeService::*level;
  void (*adjust)(double change);
};
constexpr VolumeLevel volumeLevels[] = {{"master volume", &VolumeService::masterVolume, adjust_master_volume},
                                        {"music volume", &VolumeService::bgmVolume, adjust_bgm_volume},
                                        {"effects volume", &VolumeService::sfxVolume, adjust_sfx_volume}};

// The entries in order: the speech values, the voice, the volume levels, the reset.
constexpr size_t voiceEntry = std::size(speechValues);
// With three speech values and three volume levels the cursor runs: speech 0 to 2, voice 3,
// volumes 4 to 6, reset 7, which makes entryCount 8.
constexpr size_t firstVolumeEntry = voiceEntry + 1;
constexpr size_t resetEntryIndex = firstVolumeEntry + std::size(volumeLevels);
constexpr size_t entryCount = resetEntryIndex + 1;

std::string volume_text(const VolumeLevel& v) {
  const double level = VolumeService::get_instance().*v.level;
  // Rounded rather than cut off, because tenths are not exact in binary: eight steps of 0.1 add up
  // to just under 0.8, which would be read as 79 instead of 80.
  return std::string(v.label) + " " + std::to_string(static_cast<int>(std::lround(level * 100)));
}

std::string voice_text(const VoiceSettings& settings) {
  if (settings.voice && settings.module) return *settings.voice + ", " + *settings.module;
  if (settings.voice) return *settings.voice;
  if (settings.module) return *settings.module;
  return serversOwnVoice;
}

// The tests go up through the index ranges and rely on that order: entry 5 is neither a speech
// value nor the voice, so it becomes volumeLevels[1], the music volume.
std::string entry_text(size_t entry) {
  if (entry < voiceEntry) {
    const SpeechValue& v = speechValues[entry];
    return spoken_voice_value(v.label, voice_settings().*v.value);
  }
  if (entry == voiceEntry) return "voice: " + voice_text(voice_settings());
  if (entry < resetEntryIndex) return volume_text(volumeLevels[entry - firstVolumeEntry]);
  return resetEntry;
}

// Left or Right on a speech value: a step from where it is (from 0 when the server's own), said
// at once in the new setting.
void step_speech_value(const SpeechValue& v, int direction) {
  VoiceSettings settings = voice_settings();
  const int from = (settings.*v.value).value_or(0);
  // An unset value becomes a set one with the first step. At either limit the clamp returns the
  // same number, which is then said again.
  settings.*v.value = std::clamp(from + direction * voiceValueStep, -voiceValueLimit, voiceValueLimit);
  change_voice_settings(settings);
  speak(spoken_voice_value(v.spoken, settings.*v.value));
}

void step_volume(const VolumeLevel& v, int direction) {
  v.adjust(direction * 0.1);
  // The text is read back after the change, so the player hears the level as `adjust` left it.
  speak(volume_text(v));
}

// ---- the speech server's voices -----------------------------------------------------------

// The list asked for when the options menu opens, on a thread of its own: by the time the
// player reaches "voice" it is usually in, and a server that never answers holds nobody up.
class CatalogRequest {
 public:
  CatalogRequest() : answer_(std::make_shared<Answer>()) {
    // The lister is picked on the calling thread, so the new thread never touches run_state().
    VoiceLister lister = run_state().voiceLister ? run_state().voiceLister : VoiceLister(list_server_voices);
    // The thread holds its own share of the answer and not `this`: the menu may close and destroy
    // the request while the lister is still running.
    std::thread([answer = answer_, lister = std::move(lister)] {
      std::optional<VoiceCatalog> catalog = lister();
      // Locked only after the lister has returned. Held during the call, the mutex would block
      // take() for as long as the server is silent and defeat its time limit.
      std::lock_guard lock(answer->mutex);
      answer->catalog = std::move(catalog);
      answer->done = true;
      answer->changed.notify_all();
    }).detach();
  }

  // Waits for the answer at most as long as the speech server may take to answer a call.
  // Nothing when it did not come, or the server could not be reached; the player is told which.
  std::optional<VoiceCatalog> take() {
    std::unique_lock lock(answer_->mutex);
    // The predicate makes an answer that came before this call count at once, and keeps a spurious
    // wake-up from passing for one.
    if (!answer_->changed.wait_for(lock, speechAnswerBound, [&] { return answer_->done; })) {
      speak("The speech server did not list its voices in time.");
      return std::nullopt;
    }
    if (!answer_->catalog) speak("The speech server cannot be reached, so its voices cannot be listed.");
    // Returned as a copy, so the answer stays and the voice entry can be chosen again; after a
    // timeout, a later try may find the list arrived.
    return answer_->catalog;
  }

 private:
  struct Answer {
    std::mutex mutex;
    std::condition_variable changed;
    // Kept apart from `catalog`, since an empty catalog is also an answer: the server could not be
    // reached.
    bool done = false;
    std::optional<VoiceCatalog> catalog;
  };
  std::shared_ptr<Answer> answer_;
};

std::string voice_label(const ServerVoice& voice) {
  return voice.language.empty() ? voice.name : voice.name + ", " + language_name(voice.language);
}

// Heard when the cursor rests on a voice, in that voice; the player's own voice is put back for
// whatever is said next. Only handed to the speech queue: nothing here waits for the server.
constexpr const char* voiceSample = "This is how this voice sounds.";

// No voice means the module's own. The trial settings go straight to Speech and not through
// change_voice_settings, because they are only borrowed for one sentence.
void play_voice_sample(const std::string& module, const std::optional<ServerVoice>& voice) {
  Speech& speech = Speech::get_instance();
  const VoiceSettings own = speech.voice_settings();
  VoiceSettings trial = own;
  trial.module = module;
  trial.voice = voice ? std::optional(voice->name) : std::nullopt;
  // Cleared when the voice names no language, so that the player's own language setting does not
  // carry over into the sample.
  trial.language = voice && !voice->language.empty() ? std::optional(voice->language) : std::nullopt;
  speech.set_voice_settings(trial);
  speak(voiceSample, true, "normal", false);
  speech.set_voice_settings(own);
}

// A long list is cut to the voices of one language first.
std::optional<std::vector<ServerVoice>> voices_to_offer(const SoundBank& sounds, const std::vector<ServerVoice>& voices) {
  if (voices.size() <= voicesBeforeLanguageFilter) return voices;
  std::vector<std::string> languages;
  for (const ServerVoice& v : voices) {
    const std::string name = language_name(v.language);
    // Compared by displayed name, so language codes that share a name make one row; the filter
    // below compares the same way.
    if (std::find(languages.begin(), languages.end(), name) == languages.end()) languages.push_back(name);
  }
  std::sort(languages.begin(), languages.end());
  // Put in after the sort so that it stays the first row, which is where the check below looks for
  // it.
  languages.insert(languages.begin(), "all languages");
  std::optional<std::string> language = instruction_menu(sounds, "Choose a language", languages);
  if (!language) return std::nullopt;
  if (*language == languages.front()) return voices;
  std::vector<ServerVoice> chosen;
  std::copy_if(voices.begin(), voices.end(), std::back_inserter(chosen),
               [&](const ServerVoice& v) { return language_name(v.language) == *language; });
  return chosen;
}

void use_voice(const std::string& module, const std::optional<ServerVoice>& voice) {
  VoiceSettings settings = voice_settings();
  settings.module = module;
  settings.voice = voice ? std::optional(voice->name) : std::nullopt;
  settings.language = voice && !voice->language.empty() ? std::optional(voice->language) : std::nullopt;
  change_voice_settings(settings);
  speak(voice ? voice->name : module);  // heard in the voice just chosen
}

// Goes from module to language (for long lists only) to voice. Leaving any of these lists returns
// before change_voice_settings, so the earlier choice stands.
void choose_voice(const SoundBank& sounds, CatalogRequest& request) {
  const std::optional<VoiceCatalog> catalog = request.take();
  if (!catalog) return;
  std::vector<std::string> modules{serversOwnVoice};
  for (const ServerModule& m : *catalog) modules.push_back(m.name);
  std::optional<std::string> moduleName = instruction_menu(sounds, "Choose a speech module", modules);
  if (!moduleName) return;
  if (*moduleName == serversOwnVoice) {
    VoiceSettings settings = voice_settings();
    settings.module.reset();
    settings.voice.reset();
    settings.language.reset();
    change_voice_settings(settings);
    speak(serversOwnVoice);
    return;
  }
  // The dereference relies on the name being one of the rows built from this same catalog. The
  // reference stays good because `catalog` lives until the function ends.
  const ServerModule& module =
      *std::find_if(catalog->begin(), catalog->end(), [&](const ServerModule& m) { return m.name == *moduleName; });
  std::optional<std::vector<ServerVoice>> voices = voices_to_offer(sounds, module.voices);
  if (!voices) return;
  const std::string modulesOwn = "the module's own voice";
  std::vector<std::string> labels{modulesOwn};
  for (const ServerVoice& v : *voices) labels.push_back(voice_label(v));
  // Row 0 is the module's own voice, so the voices sit one row lower: row 3 is (*voices)[2].
  const auto voice_at = [&](size_t entry) {
    return entry == 0 ? std::nullopt : std::optional((*voices)[entry - 1]);
  };
  const MenuRest sample{.action = [&](size_t entry) { play_voice_sample(module.name, voice_at(entry)); }};
  std::optional<std::string> label = instruction_menu(sounds, "Choose a voice of " + module.name, labels, sample);
  if (!label) return;
  auto chosen = std::find(labels.begin(), labels.end(), *label);
  use_voice(module.name, voice_at(static_cast<size_t>(chosen - labels.begin())));
}

void reset_speech() {
  // Empty settings unset the rate, pitch, volume, module, voice and language together; the three
  // volume levels are not part of them.
  change_voice_settings({});
  speak("Speech is back to the speech server's own settings.");
}

}  // namespace

std::string spoken_voice_value(const char* name, const std::optional<int>& value) {
  if (!value) return std::string(name) + ": the server's own";
  return std::string(name) + " " + std::to_string(*value);
}

namespace {

// The groups after the speech's own entries, as Tab reaches them; one with no rows is passed by.
constexpr const char* settingGroups[] = {"Speech", "Sound", "Gameplay", "Menus", "Display", controlsGroup};

// Speech is put in unconditionally, so index 0 is always the speech group. Leaving out groups
// without rows is what lets the menu read row 0 and compute "count - 1" without checking.
std::vector<const char*> groups_in_use() {
  std::vector<const char*> groups{settingGroups[0]};
  for (size_t g = 1; g < std::size(settingGroups); ++g) {
    // Turned into a string so that the text is compared and not the two pointers.
    const bool controls = settingGroups[g] == std::string(controlsGroup);
    if (controls ? key_bindings().size() > 0 : !player_settings().group(settingGroups[g]).empty()) {
      groups.push_back(settingGroups[g]);
    }
  }
  return groups;
}

bool is_controls(const char* group) { return group == std::string(controlsGroup); }

// The first entry of a group, as Tab reaches it.
std::string first_entry_text(const char* group, bool speechGroup) {
  if (speechGroup) return entry_text(0);
  if (is_controls(group)) return controls_entry_text(0);
  return player_settings().entry_text(player_settings().group(group)[0]);
}

}  // namespace

void options_menu(const SoundBank& sounds) {
  // Asked for before anything else, to give the server the most time before the player gets to the
  // voice entry.
  CatalogRequest catalog;
  Mixer::get_instance().stop_all();
  const std::vector<const char*> groups = groups_in_use();
  size_t group = 0;  // the speech's entries: the menu as it always opened
  size_t cursor = 0;
  // Replaces the entry's text for one announcement, as when Tab says the group's name first;
  // `spoken` set to false is what makes the loop announce.
  std::optional<std::string> toSay;
  bool spoken = false;
  discard_earlier_keys();
  for (;;) {
    const std::vector<size_t> rows = player_settings().group(groups[group]);
    const bool speechGroup = group == 0;
    const bool controls = is_controls(groups[group]);
    if (!spoken) {
      speak(toSay.value_or(speechGroup ? entry_text(cursor)
                           : controls  ? controls_entry_text(cursor)
                                       : player_settings().entry_text(rows[cursor])));
      toSay.reset();
      spoken = true;
    }
    Event e;
    if (!wait_event(e)) continue;
    if (e.type == EventType::Quit) return;
    if (e.type == EventType::KeyDown) {
      const int direction = e.key == key::Right ? 1 : e.key == key::Left ? -1 : 0;
      // Tested before the other keys, so that an arrow pressed with Alt goes to the volume keys
      // and does not also change the value under the cursor.
      if (e.alt() || (mod_state() & mod::Alt)) {
        adjust_volume_for_key(e.key);
      } else if (e.key == key::Escape) {
        return;
      } else if (e.key == key::Tab) {
        const size_t count = groups.size();
        // The count is added before 1 is taken off because the index is unsigned: from group 0 of
        // 6, (0 + 6 - 1) % 6 gives 5, the last group.
        group = e.shift() ? (group + count - 1) % count : (group + 1) % count;
        cursor = 0;
        toSay = std::string(groups[group]) + ". " + first_entry_text(groups[group], group == 0);
        spoken = false;
        play_menu_move(sounds);
      } else if (controls && is_enter(e.key)) {
        choose_controls_entry(sounds, cursor);
      } else if (controls) {
        const size_t target = moved_cursor(e.key, cursor, controls_entry_count() - 1);
        if (target != cursor) {
          cursor = target;
          spoken = false;
          play_menu_move(sounds);
        }
      } else if (!speechGroup && direction != 0) {
        speak(player_settings().step(rows[cursor], direction));
      } else if (!speechGroup && is_enter(e.key)) {
        speak("Use left and right arrows to change it.");
      } else if (!speechGroup) {
        const size_t target = moved_cursor(e.key, cursor, rows.size() - 1);
        if (target != cursor) {
          cursor = target;
          spoken = false;
          play_menu_move(sounds);
        }
      } else if (direction != 0 && cursor < voiceEntry) {
        // From here on only the speech group is left, as the branches above have taken the
        // controls and the other groups.
        step_speech_value(speechValues[cursor], direction);
      } else if (direction != 0 && cursor >= firstVolumeEntry && cursor < resetEntryIndex) {
        step_volume(volumeLevels[cursor - firstVolumeEntry], direction);
      } else if (is_enter(e.key) && (cursor == voiceEntry || cursor == resetEntryIndex)) {
        play_menu_select_and_wait(sounds);
        if (cursor == voiceEntry) choose_voice(sounds, catalog);
        else reset_speech();
        // After a reset its own message is enough, so the entry is not read again.
        spoken = cursor == resetEntryIndex;  // back from the voice lists the menu says where it is
      } else if (is_enter(e.key)) {
        speak("Use left and right arrows to change it.");
      } else {
        const size_t target = moved_cursor(e.key, cursor, entryCount - 1);
        if (target != cursor) {
          cursor = target;
          spoken = false;
          play_menu_move(sounds);
        }
      }
    }
    // Reached after each event that does not close the menu; a wait that brought no event skips
    // it.
    settle_after_event();
  }
}

}  // namespace brannock
