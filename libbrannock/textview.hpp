// The framework's small blocking screens: a text viewer read line by line, a text entry field
// that speaks every keystroke, the pause, and a poll for Escape.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "libbrannock/lifecycle.hpp"

namespace brannock {

// Reads `text` aloud one line at a time until Return or Escape.
void display_text(const std::vector<std::string>& text);

// The viewer for callers that keep their own run: their own once-per-run flag for the usage
// message, and whether keys pressed before the viewer opened are dropped.
struct TextViewOptions {
  bool* usageGiven = nullptr;  // null: the framework's own flag
  bool discardFirst = true;
};
void display_text(const std::vector<std::string>& text, const TextViewOptions& options);

// Typed text with spoken feedback: the entered text on Return, nothing on Escape.
std::optional<std::string> get_input(const std::string& prompt = "Enter text:", const std::string& text = "");

// Silences every channel and the music until Backspace.
void pause_game();

// Takes every pending event; true when one of them is a press of Escape.
bool check_for_exit();

// How a typed character is spoken: its name for punctuation and the space, else itself.
std::string spoken_character(const std::string& character);

// Splits UTF-8 text into the characters the player hears and edits: a letter with its combining
// marks, or an emoji sequence, is one character; a broken byte stays as its own character so that
// joining the pieces gives back the text unchanged.
std::vector<std::string> split_characters(const std::string& text);

// Where the viewer's C and T copy to. Tests install their own; an empty function restores the
// system clipboard.
void set_clipboard_function(ClipboardFunction copy);

// The viewer's usage message is given once per run.
bool text_viewer_usage_given();

}  // namespace brannock
