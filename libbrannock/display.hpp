// The window: white text on black, and the logo. Drawn on the window's own surface, so it works
// the same on SDL's dummy video driver, where tests read the pixels back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brannock {

class Display {
 public:
  static Display& get_instance();

  // Opens the window and the font. False with the reason in `error`.
  bool open(const std::string& title, int width, int height, std::string& error);
  void close();
  bool is_open() const { return window_ != nullptr; }
  int width() const { return width_; }
  int height() const { return height_; }
  // The caption given when the window was opened; empty while there is no window.
  const std::string& title() const { return title_; }

  // The spoken-text screen: black, the wrapped lines centred, shown.
  void draw_message(const std::string& text);
  // Black screen, the image centred; false when the file does not decode.
  bool draw_image(const std::string& path);
  void clear();
  void present();
  // A filled rectangle in 0xRRGGBB, drawn now and shown at the next present().
  void fill_rect(int x, int y, int w, int h, uint32_t rgb);

  // Characters per line for the message font: (width - 40) / width of "A".
  int line_width_chars();
  // Pixel read-back for tests: 0xRRGGBB.
  uint32_t pixel(int x, int y) const;
  bool has_lit_pixels() const;
  const std::vector<std::string>& last_lines() const { return lastLines_; }

 private:
  void* window_ = nullptr;
  void* font_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  std::string title_;
  std::vector<std::string> lastLines_;
};

// Where the message font lives (a bold sans-serif face from the system).
std::string default_font_path();

// Wraps a text into lines of at most `width` characters: tabs to the next multiple of 8,
// other white space to one blank, breaks at blanks and after hyphens of hyphenated words,
// overlong words split, blanks trimmed at line ends (except leading ones at the very start).
std::vector<std::string> wrap_text(const std::string& text, int width);

// Clipboard: false when it cannot be set.
bool copy_to_clipboard(const std::string& text);

// Opens an address in the desktop's web browser; false with the reason in `error`.
bool open_url(const std::string& url, std::string& error);

}  // namespace brannock
