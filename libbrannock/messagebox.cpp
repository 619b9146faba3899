#include "libbrannock/messagebox.hpp"

#include "libbrannock/clock.hpp"
#include "libbrannock/files.hpp"
#include "libbrannock/input.hpp"
#include "libbrannock/mixer.hpp"
#include "libbrannock/run_state.hpp"
#include "libbrannock/speech.hpp"

namespace brannock {

namespace {

const char* const messageHint = "Press any key to repeat or enter to continue.";
const char* const dialogHint = "Press any key to repeat or enter for next.";
const char* const skippableDialogHint = "Press any key to repeat, enter for next, or escape to skip all.";
const char* const defaultDialogSound = "dialogue";

// Level files are written by hand: a value of the wrong type counts as absent, never as a crash.
std::string string_field(const nlohmann::json& record, const char* key) {
  if (!record.is_object()) return {};
  auto it = record.find(key);
  if (it == record.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

bool flag_field(const nlohmann::json& record, const char* key) {
  if (!record.is_object()) return false;
  auto it = record.find(key);
  return it != record.end() && it->is_boolean() && it->get<bool>();
}

// Blank speech silences the voice and clears the window when a box closes.
void silence() { speak(" "); }

// Blocks until the next key press; other events are of no interest to a box.
Key next_key_press() {
  Event ev;
  for (;;) {
    if (wait_event(ev) && ev.type == EventType::KeyDown) return ev.key;
  }
}

void show_simple_message(const std::string& text) {
  const std::string message = text + "\n" + messageHint;
  discard_earlier_keys();
  speak(message);
  for (;;) {
    Key k = next_key_press();
    if (k == key::Escape || k == key::Return) {
      silence();
      return;
    }
    speak(message);
  }
}

// The sound before an entry plays out in full; keys pressed meanwhile must not act on the entry.
void play_dialog_sound(const nlohmann::json& entry, const std::string& dialogSound, const SoundBank* sounds) {
  if (!sounds || sounds->empty()) return;
  std::string key = string_field(entry, "sound");
  if (key.empty()) key = dialogSound;
  if (key.empty()) key = defaultDialogSound;
  const ClipPtr* clip = sounds->find(key);
  if (!clip || !*clip) return;
  auto channel = get_available_channel();
  if (!channel) return;
  // Played on a chosen channel, so the channel keeps its volume as it was.
  if (!Mixer::get_instance().play(*clip, false, *channel)) return;
  if ((*clip)->frames() > 0) {
    // Whole milliseconds, counted from the frames so that float dust cannot cut one off.
    wait((*clip)->length_ms());
    discard_earlier_keys();
  }
}

std::string dialog_hint(bool allowSkip) { return std::string("\n") + (allowSkip ? skippableDialogHint : dialogHint); }

void show_dialog_sequence(const nlohmann::json& dialog, const SoundBank* sounds) {
  auto entries = dialog.find("entries");
  if (entries == dialog.end() || !entries->is_array() || entries->empty()) return;
  const bool allowSkip = flag_field(dialog, "allow_skip");
  const std::string dialogSound = string_field(dialog, "sound");
  bool first = true;
  for (const nlohmann::json& entry : *entries) {
    const bool isFirst = first;
    first = false;
    if (!entry.is_object()) continue;  // nothing in it can be said or played
    // Each entry is a box of its own: the key that closed the one before does not close it.
    discard_earlier_keys();
    play_dialog_sound(entry, dialogSound, sounds);
    const std::string said = format_dialog_entry(entry);
    if (said.empty()) continue;
    std::string hint;
    if (bool& hintGiven = run_state().dialogHintGiven; !hintGiven && isFirst) {
      hint = dialog_hint(allowSkip);
      hintGiven = true;
    }
    speak(said + hint);
    for (;;) {
      Key k = next_key_press();
      if (k == key::Return) {
        silence();
        break;
      }
      if (k == key::Escape) {
        silence();
        if (allowSkip) return;
        break;
      }
      speak(said);
    }
  }
}

}  // namespace

std::string format_dialog_entry(const nlohmann::json& entry) {
  std::string text = string_field(entry, "text");
  if (text.empty()) return {};
  if (flag_field(entry, "narrative")) return text;
  std::string speaker = string_field(entry, "speaker");
  if (!speaker.empty()) return speaker + ": \"" + text + "\"";
  return text;
}

void messagebox(const std::string& text, const SoundBank* /*sounds*/) { show_simple_message(text); }

void messagebox(const char* text, const SoundBank* sounds) { messagebox(std::string(text ? text : ""), sounds); }

void messagebox(const nlohmann::json& value, const SoundBank* sounds) {
  if (value.is_object() && value.contains("entries")) {
    show_dialog_sequence(value, sounds);
  } else if (value.is_string()) {
    show_simple_message(value.get<std::string>());
  } else {
    // A string inside may hold broken UTF-8; the box shows it mended rather than failing.
    show_simple_message(json_text(value));
  }
}

bool dialog_hint_given() { return run_state().dialogHintGiven; }

}  // namespace brannock
