// The window: the spoken text large on a plain ground (white on black unless the player chose
// otherwise), and the logo. Drawn on the window's own surface, so it works
// the same on SDL's dummy video driver, where tests read the pixels back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "libbrannock/refusal.hpp"

namespace brannock {

// Working memory for wrap_text, kept by a caller that wraps text again and again.
struct WrapBuffers {
  struct Piece {
    size_t start = 0, length = 0;  // in `text`
  };
  std::string text;           // the text with its white space normalised
  std::vector<Piece> chunks;  // what is left to place, the next last
};

class Display {
 public:
  static Display& get_instance();  // the services' own (services.hpp)

  // Opens the window and the font; refused with SDL's reason.
  OrRefusal<> open(const std::string& title, int width, int height);
  void close();
  bool is_open() const { return window_ != nullptr; }
  // Hands the open window, with its font and what it shows, to `next`, a display with no window;
  // this one has none after (opening a window again costs its font and every glyph).
  void hand_window_to(Display& next);
  int width() const { return width_; }
  int height() const { return height_; }
  // The caption given when the window was opened; empty while there is no window.
  const std::string& title() const { return title_; }

  // How the player reads the text: its height in pixels at 800 x 600 (scaled with the window in
  // fullscreen), its colours in 0xRRGGBB, and whether the window fills the screen. Set before the
  // window opens or while it is open; the next message is drawn so.
  static constexpr int defaultTextSize = 36;
  void set_text_size(int pixels);
  int text_size() const { return textSize_; }
  void set_colours(uint32_t text, uint32_t ground);
  uint32_t text_colour() const { return textColour_; }
  uint32_t ground_colour() const { return groundColour_; }
  void set_fullscreen(bool on);
  bool fullscreen() const { return fullscreen_; }

  // The spoken-text screen: the ground, the wrapped lines centred, shown. A text already on the screen
  // is not drawn again: a message said again and again costs no wrapping or rendering.
  void draw_message(const std::string& text);
  // The ground, the image centred; false when the file does not decode.
  bool draw_image(const std::string& path);
  void clear();
  void present();
  // A filled rectangle in 0xRRGGBB, drawn now and shown at the next present().
  void fill_rect(int x, int y, int w, int h, uint32_t rgb);

  // Characters per line for the message font: (width - 40) / width of "A".
  int line_width_chars();
  // Pixel read-back for tests: 0xRRGGBB.
  uint32_t pixel(int x, int y) const;
  bool has_lit_pixels() const;  // anything drawn but the ground
  // How many printable ASCII characters have their glyph rendered (all of them once a window with
  // a font is open).
  size_t rendered_glyphs() const;
  std::span<const std::string> last_lines() const { return {lineBuffer_.data(), lineCount_}; }

 private:
  int measure_line_width() const;
  void open_font();
  void fit_to_window();
  void colour_glyphs();

  void* window_ = nullptr;
  void* font_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int windowedWidth_ = 0;  // as opened: the size text is measured against
  int windowedHeight_ = 0;
  int textSize_ = defaultTextSize;
  uint32_t textColour_ = 0xFFFFFF;
  uint32_t groundColour_ = 0x000000;
  bool fullscreen_ = false;
  std::string title_;
  // The lines of the message on the screen: the first lineCount_ of lineBuffer_. The buffers are
  // kept from one message to the next, so wrapping a new one seldom asks for memory.
  WrapBuffers wrapBuffers_;
  std::vector<std::string> lineBuffer_;
  size_t lineCount_ = 0;
  struct Glyph {
    void* surface = nullptr;  // rendered when the font is opened
    int advance = 0;
  };
  static constexpr char firstGlyph = ' ';
  static constexpr char lastGlyph = '~';
  std::array<Glyph, lastGlyph - firstGlyph + 1> glyphs_{};
  static bool is_plain_ascii(const std::string& line);
  Glyph& glyph(char c);
  int ascii_line_width(const std::string& line);
  void blit_ascii_line(const std::string& line, int x, int y, void* target);
  void free_glyphs();
  void prepare_glyphs();
  void make_room_for_messages();
  int lineWidthChars_ = 1;  // measured once, with the font
  std::string shownMessage_;
  bool messageShown_ = false;  // the window still shows shownMessage_, nothing drawn over it
};

// Where the message font lives (a bold sans-serif face from the system).
std::string default_font_path();

// Wraps a text into lines of at most `width` characters: tabs to the next multiple of 8,
// other white space to one blank, breaks at blanks and after hyphens of hyphenated words,
// overlong words split, blanks trimmed at line ends (except leading ones at the very start).
std::vector<std::string> wrap_text(const std::string& text, int width);
// The same into the first lines of `lines` (their strings reused, more added when needed); gives
// how many lines the text took. Those past that count are left as they were.
size_t wrap_text(const std::string& text, int width, WrapBuffers& buffers, std::vector<std::string>& lines);

// Clipboard: false when it cannot be set.
bool copy_to_clipboard(const std::string& text);

// Opens an address in the desktop's web browser; refused with SDL's reason.
OrRefusal<> open_url(const std::string& url);

}  // namespace brannock
