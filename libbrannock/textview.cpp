/*
 * Runs the blocking screens of the game that work by keys and speech: reading a list of lines,
 * typing a line of text, and the pause. Each screen loops over wait_event, acts on a key, then
 * calls settle() to drop whatever queued up meanwhile. The UTF-8 helpers cut text into characters
 * as a player perceives them, and text entry edits a vector of those, so the cursor never lands
 * inside one. The clipboard function and the flag for usage help already given live in
 * run_state(), shared by the whole run.
 */
#include "libbrannock/textview.hpp"

#include <algorithm>
#include <iterator>

#include "libbrannock/clock.hpp"
#include "libbrannock/display.hpp"
#include "libbrannock/input.hpp"
#include "libbrannock/mixer.hpp"
#include "libbrannock/run_state.hpp"
#include "libbrannock/speech.hpp"
#include "libbrannock/volume.hpp"

namespace brannock {

namespace {

// ---- UTF-8 ------------------------------------------------------------------------------

constexpr char32_t brokenByte = 0xFFFFFFFF;
// Glues its neighbours into one character, so joins() looks for it both as the incoming code point
// and as the last one already there.
constexpr char32_t zeroWidthJoiner = 0x200D;

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Decodes the code point at `i`; its length in bytes is returned. A byte that does not start a
// well-formed sequence is one broken byte.
size_t decode(const std::string& s, size_t i, char32_t& cp) {
  // Reads unchecked: callers must pass i below s.size(), and the tests below compare `left` before
  // they look at later bytes.
  auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b = at(i);
  size_t left = s.size() - i;
  // Stays in place on the paths that reject a sequence. The value lies above 0x10FFFF, so no real
  // code point can equal it, and the length of 1 lets the caller resume at the very next byte.
  cp = brokenByte;
  if (b < 0x80) {
    cp = b;
    return 1;
  }
  // Lead bytes 0xC0 and 0xC1 are left out because they could only spell values below 0x80 the long
  // way. C3 A9 gives 0x03 << 6 | 0x29 = 0xE9.
  if (b >= 0xC2 && b <= 0xDF && left >= 2 && is_continuation(at(i + 1))) {
    cp = (char32_t(b & 0x1F) << 6) | (at(i + 1) & 0x3F);
    return 2;
  }
  if (b >= 0xE0 && b <= 0xEF && left >= 3 && is_continuation(at(i + 1)) && is_continuation(at(i + 2))) {
    char32_t v = (char32_t(b & 0x0F) << 12) | (char32_t(at(i + 1) & 0x3F) << 6) | (at(i + 2) & 0x3F);
    // Rejects values that fit in two bytes, and the surrogates, which are not characters. E2 82 AC
    // gives 0x2000 | 0x80 | 0x2C = 0x20AC and passes.
    if (v >= 0x800 && (v < 0xD800 || v > 0xDFFF)) {
      cp = v;
      return 3;
    }
    return 1;
  }
  if (b >= 0xF0 && b <= 0xF4 && left >= 4 && is_continuation(at(i + 1)) && is_continuation(at(i + 2)) &&
      is_continuation(at(i + 3))) {
    char32_t v = (char32_t(b & 0x07) << 18) | (char32_t(at(i + 1) & 0x3F) << 12) |
                 (char32_t(at(i + 2) & 0x3F) << 6) | (at(i + 3) & 0x3F);
    // The lead byte alone does not settle the range: F0 80 80 80 would give 0, and F4 90 80 80
    // would give 0x110000, just past the last code point.
    if (v >= 0x10000 && v <= 0x10FFFF) {
      cp = v;
      return 4;
    }
  }
  return 1;
}

bool in(char32_t cp, char32_t lo, char32_t hi) { return cp >= lo && cp <= hi; }

bool is_regional_indicator(char32_t cp) { return in(cp, 0x1F1E6, 0x1F1FF); }

// Code points that never stand alone: combining marks, joiners, variation selectors, skin tones
// and tag characters belong to the character before them.
bool is_extender(char32_t cp) {
  return in(cp, 0x0300, 0x036F) || in(cp, 0x0483, 0x0489) || in(cp, 0x1AB0, 0x1AFF) || in(cp, 0x1DC0, 0x1DFF) ||
         in(cp, 0x20D0, 0x20FF) || in(cp, 0xFE20, 0xFE2F) || in(cp, 0xFE00, 0xFE0F) || cp == zeroWidthJoiner ||
         in(cp, 0x1F3FB, 0x1F3FF) || in(cp, 0xE0020, 0xE007F) || in(cp, 0xE0100, 0xE01EF);
}

// Code points of a character, for deciding what joins it.
std::vector<char32_t> code_points(const std::string& s) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < s.size();) {
    char32_t cp;
    i += decode(s, i, cp);
    out.push_back(cp);
  }
  return out;
}

// Whether `cp` continues the character `character` rather than starting a new one.
bool joins(const std::string& character, char32_t cp) {
  if (character.empty() || cp == brokenByte) return false;
  if (is_extender(cp)) return true;
  // Never empty here, as an empty character was turned away above. The size test further down
  // pairs indicators from the left: of four in a row, the third finds two points already there and
  // starts a second flag.
  auto points = code_points(character);
  if (points.back() == zeroWidthJoiner) return true;
  // Two regional indicators make one flag.
  return is_regional_indicator(cp) && points.size() == 1 && is_regional_indicator(points[0]);
}

// Control characters and white space other than the plain space do not type anything.
bool is_printable(char32_t cp) {
  if (cp == brokenByte || cp < 0x20 || in(cp, 0x7F, 0x9F)) return false;
  // The range stops at 0x200A, so the joiner 0x200D counts as printable and type() can attach it
  // to a character.
  return !(cp == 0xA0 || cp == 0x1680 || in(cp, 0x2000, 0x200A) || cp == 0x2028 || cp == 0x2029 ||
           cp == 0x202F || cp == 0x205F || cp == 0x3000);
}

// ---- spoken names -----------------------------------------------------------------------

struct CharacterName {
  char32_t cp;
  const char* name;
};

// Letters and digits have no entry, so spoken_character() hands them back unchanged.
constexpr CharacterName characterNames[] = {
    {0x20, "space"},         {0x21, "exclamation mark"},  {0x22, "quotation mark"},   {0x23, "hash"},
    {0x24, "dollar sign"},   {0x25, "percent"},           {0x26, "ampersand"},        {0x27, "apostrophe"},
    {0x28, "left parenthesis"}, {0x29, "right parenthesis"}, {0x2A, "asterisk"},      {0x2B, "plus"},
    {0x2C, "comma"},         {0x2D, "minus"},             {0x2E, "period"},           {0x2F, "slash"},
    {0x3A, "colon"},         {0x3B, "semicolon"},         {0x3C, "less than"},        {0x3D, "equals"},
    {0x3E, "greater than"},  {0x3F, "question mark"},     {0x40, "at sign"},          {0x5B, "left bracket"},
    {0x5C, "backslash"},     {0x5D, "right bracket"},     {0x5E, "caret"},            {0x5F, "underscore"},
    {0x60, "grave accent"},  {0x7B, "left brace"},        {0x7C, "pipe"},             {0x7D, "right brace"},
    {0x7E, "tilde"},
};

// ---- run-wide state ---------------------------------------------------------------------

const char* const usageMessage =
    "Press space to read the whole text. Use up and down arrows to navigate the text line by line. "
    "Press c to copy the current line to the clipboard or t to copy the entire text. "
    "Press enter or escape when you are done reading.";
const char* const endOfText = "End of text.";
const char* const clipboardFailed = "Failed to copy the text to the clipboard.";

// A function set in run_state() takes the place of the framework's own clipboard call; the answer
// tells whether the copy worked.
bool copy_text(const std::string& text) {
  const ClipboardFunction& copy = run_state().clipboard;
  return copy ? copy(text) : copy_to_clipboard(text);
}

// After a key press has been handled, whatever piled up meanwhile is dropped, so a burst of
// presses cannot run ahead of the speech.
void settle() {
  discard_pending_events();
  wait(1);
}

// ---- the text viewer --------------------------------------------------------------------

std::string joined(const std::vector<std::string>& lines, const std::string& separator) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += separator;
    out += lines[i];
  }
  return out;
}

// Steps through entries_: the usage help if still due, the lines that are not blank, then the end
// line. Reading or copying the whole text goes back to text_, which has neither of the added
// entries and keeps the blank lines.
class TextViewer {
 public:
  TextViewer(const std::vector<std::string>& text, const TextViewOptions& options)
      : text_(text), discardFirst_(options.discardFirst) {
    // A reference, so setting it below marks the caller's own flag, or the run-wide one, and the
    // next viewer using the same flag skips the help.
    bool& given = options.usageGiven ? *options.usageGiven : run_state().textViewerUsageGiven;
    if (!given) {
      entries_.push_back(usageMessage);
      given = true;
    }
    for (const auto& line : text) {
      if (!trim(line).empty()) entries_.push_back(line);
    }
    // Also keeps entries_ from being empty, so run() can speak the first entry even when the text
    // has no lines.
    entries_.push_back(endOfText);
  }

  void run() {
    speak(entries_[position_]);
    if (discardFirst_) discard_earlier_keys();
    for (;;) {
      Event ev;
      if (wait_event(ev) && ev.type == EventType::KeyDown) {
        // Tested before the closing keys: with Alt held, Return goes to the volume handling and
        // does not close the viewer.
        if (mod_state() & mod::Alt) {
          adjust_volume_for_key(ev.key);
        } else if (ev.key == key::Escape || ev.key == key::Return) {
          return;
        } else {
          handle_key(ev.key);
        }
      }
      settle();
    }
  }

 private:
  void handle_key(Key k) {
    switch (k) {
      case key::Down:
      case key::S:
        // position_ stays a valid index: at either end the key moves nothing and says nothing.
        if (position_ + 1 < entries_.size()) speak(entries_[++position_]);
        break;
      case key::Up:
      case key::W:
        if (position_ > 0) speak(entries_[--position_]);
        break;
      case key::Space: speak(joined(text_, "\n")); break;
      case key::C:
        if (copy_text(entries_[position_])) {
          speak("Copied " + entries_[position_] + " to the clipboard.");
        } else {
          speak(clipboardFailed);
        }
        break;
      case key::T: speak(copy_text(joined(text_, "")) ? "Copied entire message to the clipboard." : clipboardFailed); break;
      default: break;
    }
  }

  // Not a copy: the caller's vector must outlive the viewer. display_text() meets this by building
  // and running the viewer in one expression.
  const std::vector<std::string>& text_;
  bool discardFirst_;
  std::vector<std::string> entries_;
  size_t position_ = 0;
};

// ---- text entry -------------------------------------------------------------------------

class TextEntry {
 public:
  TextEntry(const std::string& prompt, const std::string& text)
      : chars_(split_characters(text)),
        cursor_(chars_.size()),
        opening_(text.empty() ? prompt + " Empty text field" : prompt + " Default text: " + text) {}

  std::optional<std::string> run() {
    speak(opening_);
    discard_earlier_keys();
    for (;;) {
      Event ev;
      if (!wait_event(ev)) continue;
      if (ev.type == EventType::KeyDown) {
        if (ev.key == key::Return) {
          // An empty field is still a submission and returns an empty string; nullopt is kept for
          // Escape.
          std::string result = joined(chars_, "");
          speak("Submitted: " + (result.empty() ? std::string("empty") : result));
          return result;
        }
        if (ev.key == key::Escape) {
          speak("Cancelled");
          return std::nullopt;
        }
        // A key that types sends its text as the very next event; dropping the queue now
        // would throw that text away, so it is taken first and the queue dropped after it.
        if (!edit(ev.key)) continue;
      } else if (ev.type == EventType::TextInput) {
        type(ev.text);
      }
      settle();
    }
  }

 private:
  // The editing keys; false for a key that may still bring typed text.
  bool edit(Key k) {
    switch (k) {
      case key::Backspace:
        if (cursor_ == 0) {
          speak("Nothing to delete");
        } else {
          // Steps back first, so the index names the character being removed, which is spoken
          // before it is erased. With a, b, c and the cursor at 3, it becomes 2, "c deleted" is
          // said, and a, b remain.
          --cursor_;
          speak(chars_[cursor_] + " deleted");
          chars_.erase(chars_.begin() + static_cast<std::ptrdiff_t>(cursor_));
        }
        return true;
      case key::Delete:
        if (cursor_ == chars_.size()) {
          speak("Nothing to delete");
        } else {
          // The cursor stays put, and the character after the erased one moves into its place.
          speak(chars_[cursor_] + " deleted");
          chars_.erase(chars_.begin() + static_cast<std::ptrdiff_t>(cursor_));
        }
        return true;
      case key::Left:
        if (cursor_ > 0) --cursor_;
        // Checking for 0 first keeps an empty field from being indexed.
        speak(cursor_ == 0 ? std::string("Beginning of text") : chars_[cursor_]);
        return true;
      case key::Right:
        if (cursor_ == chars_.size()) {
          speak("End of text");
        } else {
          // Speaks the character being passed, then moves. In "ab" with the cursor at 1 this says
          // "b", reaches 2 and adds "End of text".
          speak(chars_[cursor_++]);
          if (cursor_ == chars_.size()) speak("End of text");
        }
        return true;
      case key::Up:
      case key::Down: speak(chars_.empty() ? std::string("Empty text field") : joined(chars_, "")); return true;
      case key::Home:
        cursor_ = 0;
        speak("Beginning of text");
        return true;
      case key::End:
        cursor_ = chars_.size();
        speak("End of text");
        return true;
      case key::LCtrl:
      // Fixed at construction, so this repeats the prompt with the text the field started with; Up
      // and Down speak its present content.
      case key::RCtrl: speak(opening_); return true;
      default: return false;
    }
  }

  // Inserts what a key typed at the cursor. A combining mark or joiner goes onto the character
  // before the cursor, so the player hears and deletes the finished character as one.
  void type(const std::string& text) {
    // Indices of the characters added or extended by this call. They stay valid through the loop
    // because later insertions happen at cursor_, past all of them.
    std::vector<size_t> touched;
    for (size_t i = 0; i < text.size();) {
      char32_t cp;
      size_t len = decode(text, i, cp);
      std::string piece = text.substr(i, len);
      i += len;
      if (!is_printable(cp)) continue;
      if (cursor_ > 0 && joins(chars_[cursor_ - 1], cp)) {
        chars_[cursor_ - 1] += piece;
        // Lists a character once however many pieces it gains. An "e" followed by U+0301 in one
        // event is inserted at 0, then extended there, and touched still holds just that 0.
        if (touched.empty() || touched.back() != cursor_ - 1) touched.push_back(cursor_ - 1);
      } else {
        chars_.insert(chars_.begin() + static_cast<std::ptrdiff_t>(cursor_), piece);
        touched.push_back(cursor_++);
      }
    }
    // A single character is spoken by name, a comma as "comma"; several are spoken together as
    // plain text. If nothing printable came, nothing is said.
    if (touched.size() == 1) {
      speak(spoken_character(chars_[touched[0]]));
    } else if (!touched.empty()) {
      std::string all;
      for (size_t index : touched) all += chars_[index];
      speak(all);
    }
  }

  // Declared before cursor_, whose initial value is read from its size.
  std::vector<std::string> chars_;
  // A gap between characters, from 0 to chars_.size(): typing inserts there, Backspace takes the
  // one before it and Delete the one after.
  size_t cursor_;
  const std::string opening_;
};

}  // namespace

// Each byte ends up in exactly one piece, broken ones included, so joining the pieces restores the
// text. "e", U+0301, "x" is four bytes and gives two pieces.
std::vector<std::string> split_characters(const std::string& text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < text.size();) {
    char32_t cp;
    size_t len = decode(text, i, cp);
    if (!out.empty() && joins(out.back(), cp)) {
      out.back().append(text, i, len);
    } else {
      out.emplace_back(text, i, len);
    }
    i += len;
  }
  return out;
}

std::string spoken_character(const std::string& character) {
  if (character.size() == 1) {
    // Goes through unsigned char because a plain char may be negative and would widen to a huge
    // value.
    auto cp = static_cast<char32_t>(static_cast<unsigned char>(character[0]));
    auto it = std::find_if(std::begin(characterNames), std::end(characterNames),
                           [cp](const CharacterName& n) { return n.cp == cp; });
    if (it != std::end(characterNames)) return it->name;
  }
  return character;
}

void display_text(const std::vector<std::string>& text) { TextViewer(text, {}).run(); }

void display_text(const std::vector<std::string>& text, const TextViewOptions& options) {
  TextViewer(text, options).run();
}

std::optional<std::string> get_input(const std::string& prompt, const std::string& text) {
  return TextEntry(prompt, text).run();
}

void pause_game() {
  speak("Game paused, press backspace to resume.");
  discard_earlier_keys();
  Mixer& mixer = Mixer::get_instance();
  mixer.pause_all();
  mixer.pause_music();
  for (;;) {
    Event ev;
    // Leaves without settle(); other keys are dropped and the wait goes on.
    if (wait_event(ev) && ev.is_key_down(key::Backspace)) break;
    settle();
  }
  mixer.resume_all();
  mixer.resume_music();
}

bool check_for_exit() {
  bool escape = false;
  Event ev;
  // Empties the queue without waiting, even once Escape is found, so the other events taken here
  // are lost to later readers.
  while (poll_event(ev)) {
    if (ev.is_key_down(key::Escape)) escape = true;
  }
  return escape;
}

void set_clipboard_function(ClipboardFunction copy) { run_state().clipboard = std::move(copy); }

// Reports the run-wide flag alone; a viewer given its own usageGiven does not change it.
bool text_viewer_usage_given() { return run_state().textViewerUsageGiven; }

}  // namespace brannock
