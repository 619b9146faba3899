#include "libbrannock/display.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <utility>

namespace brannock {

namespace {
SDL_Window* win(void* w) { return static_cast<SDL_Window*>(w); }
TTF_Font* fnt(void* f) { return static_cast<TTF_Font*>(f); }
SDL_Color sdl_colour(uint32_t rgb) {
  return SDL_Color{static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb), 255};
}
Uint32 mapped(SDL_Surface* surface, uint32_t rgb) {
  return SDL_MapRGB(surface->format, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}
Uint32 window_flags(bool fullscreen) { return fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0; }
}  // namespace

std::string default_font_path() {
  const char* candidates[] = {
      "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
      "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
      "/usr/share/fonts/truetype/freefont/FreeSansBold.ttf",
  };
  for (const char* path : candidates) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) return path;
  }
  return candidates[0];
}

OrRefusal<> Display::open(const std::string& title, int width, int height) {
  if (window_) return {};
  // Everything is drawn on the window's own surface: without this SDL backs that surface with a
  // GL texture, which loads a whole GL stack (tens of MiB, and a slower first frame) for nothing.
  // A player's SDL_FRAMEBUFFER_ACCELERATION in the environment still wins.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Window* w = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                   SDL_WINDOW_SHOWN | window_flags(fullscreen_));
  if (!w) return Refusal(SDL_GetError(), Refusal::Kind::Unreadable);
  window_ = w;
  title_ = title;
  windowedWidth_ = width;
  windowedHeight_ = height;
  SDL_GetWindowSize(w, &width_, &height_);
  if (!TTF_WasInit()) TTF_Init();
  open_font();
  // Without a font the window shows only its ground; speech still works.
  clear();
  present();
  return {};
}

// The font at the player's size; in fullscreen it grows with the screen, as the window would if
// it were stretched to fill it, so that the text takes the same share of the screen.
void Display::open_font() {
  messageShown_ = false;
  free_glyphs();
  if (font_) TTF_CloseFont(fnt(font_));
  const double scale = std::min(static_cast<double>(width_) / std::max(1, windowedWidth_),
                                static_cast<double>(height_) / std::max(1, windowedHeight_));
  const int pixels = std::max(1, static_cast<int>(std::lround(textSize_ * std::max(1.0, scale))));
  font_ = TTF_OpenFont(default_font_path().c_str(), pixels);
  lineWidthChars_ = measure_line_width();
  make_room_for_messages();
  prepare_glyphs();
}

// A window the screen has resized (fullscreen taken or left) gets its text laid out anew.
void Display::fit_to_window() {
  int w = 0, h = 0;
  SDL_GetWindowSize(win(window_), &w, &h);
  if (w == width_ && h == height_) return;
  width_ = w;
  height_ = h;
  open_font();
}

void Display::set_text_size(int pixels) {
  if (pixels == textSize_) return;
  textSize_ = pixels;
  if (!window_) return;
  open_font();
  clear();
}

void Display::set_colours(uint32_t text, uint32_t ground) {
  if (text == textColour_ && ground == groundColour_) return;
  textColour_ = text;
  groundColour_ = ground;
  if (!window_) return;
  colour_glyphs();
  prepare_glyphs();  // a glyph's new colour is a new mapping to the window
  clear();
}

void Display::set_fullscreen(bool on) {
  if (on == fullscreen_) return;
  fullscreen_ = on;
  if (!window_) return;
  SDL_SetWindowFullscreen(win(window_), window_flags(on));
  // Not every video driver gives the window its own size back on leaving the screen.
  if (!on) SDL_SetWindowSize(win(window_), windowedWidth_, windowedHeight_);
  fit_to_window();
  clear();
}

// The glyphs are rendered white once and tinted to the text's colour as they are blitted.
void Display::colour_glyphs() {
  const SDL_Color c = sdl_colour(textColour_);
  for (Glyph& g : glyphs_) {
    if (g.surface) SDL_SetSurfaceColorMod(static_cast<SDL_Surface*>(g.surface), c.r, c.g, c.b);
  }
}

// Room for a message of a few lines, so that showing one in play asks for no memory; a longer
// text makes what more it needs once, and keeps it.
void Display::make_room_for_messages() {
  constexpr size_t messageRoom = 512;
  constexpr size_t lineRoom = 16;
  shownMessage_.reserve(messageRoom);
  wrapBuffers_.text.reserve(messageRoom);
  wrapBuffers_.chunks.reserve(messageRoom / 2);
  if (lineBuffer_.size() < lineRoom) lineBuffer_.resize(lineRoom);
  for (std::string& line : lineBuffer_) line.reserve(static_cast<size_t>(lineWidthChars_));
}

// Every printable character is rendered now, and blitted once onto the window (cleared again
// straight after) so that SDL has made its mapping from the glyph to the window too: rendering
// through the font library, and a first blit between two surfaces, both ask for memory, which a
// message shown in play must not.
void Display::prepare_glyphs() {
  if (!font_) return;
  SDL_Surface* surface = SDL_GetWindowSurface(win(window_));
  for (char c = firstGlyph; c <= lastGlyph; ++c) {
    auto* s = static_cast<SDL_Surface*>(glyph(c).surface);
    if (!s || !surface) continue;
    SDL_Rect dst{0, 0, s->w, s->h};
    SDL_BlitSurface(s, nullptr, surface, &dst);
  }
}

void Display::close() {
  messageShown_ = false;
  free_glyphs();
  if (font_) TTF_CloseFont(fnt(font_));
  font_ = nullptr;
  if (window_) SDL_DestroyWindow(win(window_));
  window_ = nullptr;
  title_.clear();
}

void Display::hand_window_to(Display& next) {
  if (!window_ || next.window_) return;
  // The window is handed on; how the text is drawn is the next display's own.
  const int size = next.textSize_;
  const uint32_t text = next.textColour_, ground = next.groundColour_;
  const bool fullscreen = next.fullscreen_;
  next = std::move(*this);
  *this = Display();
  next.set_fullscreen(fullscreen);
  next.set_text_size(size);
  next.set_colours(text, ground);
}

void Display::clear() {
  if (!window_) return;
  messageShown_ = false;
  SDL_Surface* surface = SDL_GetWindowSurface(win(window_));
  if (surface) SDL_FillRect(surface, nullptr, mapped(surface, groundColour_));
}

void Display::fill_rect(int x, int y, int w, int h, uint32_t rgb) {
  if (!window_) return;
  messageShown_ = false;
  SDL_Surface* surface = SDL_GetWindowSurface(win(window_));
  if (!surface) return;
  SDL_Rect rect{x, y, w, h};
  SDL_FillRect(surface, &rect, mapped(surface, rgb));
}

void Display::present() {
  if (window_) SDL_UpdateWindowSurface(win(window_));
}

int Display::line_width_chars() { return window_ ? lineWidthChars_ : measure_line_width(); }

int Display::measure_line_width() const {
  int advance = 0;
  if (font_ && TTF_SizeUTF8(fnt(font_), "A", &advance, nullptr) == 0 && advance > 0) {
    return std::max(1, (width_ - 40) / advance);
  }
  return std::max(1, (width_ - 40) / 24);
}

bool Display::is_plain_ascii(const std::string& line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return c >= firstGlyph && c <= lastGlyph; });
}

// Each printable ASCII character is rendered once, when the font is opened, and blitted from then
// on: rendering a line through the font library asks for memory many times over, and the game says
// something new often enough for that to show in a frame.
Display::Glyph& Display::glyph(char c) {
  Glyph& g = glyphs_[static_cast<size_t>(c - firstGlyph)];
  if (!g.surface) {
    g.surface = TTF_RenderGlyph32_Blended(fnt(font_), static_cast<Uint32>(c), SDL_Color{255, 255, 255, 255});
    if (g.surface) {
      const SDL_Color tint = sdl_colour(textColour_);
      SDL_SetSurfaceColorMod(static_cast<SDL_Surface*>(g.surface), tint.r, tint.g, tint.b);
    }
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    if (TTF_GlyphMetrics32(fnt(font_), static_cast<Uint32>(c), &minX, &maxX, &minY, &maxY, &g.advance) != 0) {
      g.advance = g.surface ? static_cast<SDL_Surface*>(g.surface)->w : 0;
    }
  }
  return g;
}

int Display::ascii_line_width(const std::string& line) {
  int width = 0;
  for (char c : line) width += glyph(c).advance;
  return width;
}

void Display::blit_ascii_line(const std::string& line, int x, int y, void* target) {
  for (char c : line) {
    Glyph& g = glyph(c);
    if (auto* s = static_cast<SDL_Surface*>(g.surface)) {
      SDL_Rect dst{x, y, s->w, s->h};
      SDL_BlitSurface(s, nullptr, static_cast<SDL_Surface*>(target), &dst);
    }
    x += g.advance;
  }
}

size_t Display::rendered_glyphs() const {
  return static_cast<size_t>(std::count_if(glyphs_.begin(), glyphs_.end(), [](const Glyph& g) { return g.surface; }));
}

void Display::free_glyphs() {
  for (Glyph& g : glyphs_) {
    if (g.surface) SDL_FreeSurface(static_cast<SDL_Surface*>(g.surface));
    g = Glyph{};
  }
}

void Display::draw_message(const std::string& text) {
  if (!window_) return;
  fit_to_window();
  if (messageShown_ && text == shownMessage_) return;
  SDL_Surface* surface = SDL_GetWindowSurface(win(window_));
  if (!surface) return;
  lineCount_ = wrap_text(text, lineWidthChars_, wrapBuffers_, lineBuffer_);
  SDL_FillRect(surface, nullptr, mapped(surface, groundColour_));
  if (font_) {
    // Lines past the window's height cannot be seen; rendering every line of a text of a
    // megabyte at once would take gigabytes.
    const int lineHeight = std::max(1, TTF_FontHeight(fnt(font_)));
    const size_t shown = std::min(lineCount_, static_cast<size_t>((height_ + lineHeight - 1) / lineHeight));
    int y = (height_ - static_cast<int>(shown) * lineHeight) / 2;
    for (const std::string& line : last_lines().first(shown)) {
      if (is_plain_ascii(line)) {
        blit_ascii_line(line, width_ / 2 - ascii_line_width(line) / 2, y, surface);
      } else if (SDL_Surface* s = TTF_RenderUTF8_Blended(fnt(font_), line.c_str(), sdl_colour(textColour_))) {
        SDL_Rect dst{width_ / 2 - s->w / 2, y, s->w, s->h};
        SDL_BlitSurface(s, nullptr, surface, &dst);
        SDL_FreeSurface(s);
      }
      y += lineHeight;
    }
  }
  SDL_UpdateWindowSurface(win(window_));
  shownMessage_ = text;
  messageShown_ = true;
}

bool Display::draw_image(const std::string& path) {
  if (!window_) return false;
  SDL_Surface* image = IMG_Load(path.c_str());
  if (!image) return false;
  messageShown_ = false;
  SDL_Surface* surface = SDL_GetWindowSurface(win(window_));
  if (surface) {
    SDL_FillRect(surface, nullptr, mapped(surface, groundColour_));
    SDL_Rect dst{(width_ - image->w) / 2, (height_ - image->h) / 2, image->w, image->h};
    SDL_BlitSurface(image, nullptr, surface, &dst);
    SDL_UpdateWindowSurface(win(window_));
  }
  SDL_FreeSurface(image);
  return true;
}

uint32_t Display::pixel(int x, int y) const {
  if (!window_) return 0;
  SDL_Surface* surface = SDL_GetWindowSurface(win(window_));
  if (!surface || x < 0 || y < 0 || x >= surface->w || y >= surface->h) return 0;
  SDL_LockSurface(surface);
  const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
  Uint32 value = 0;
  const int bpp = surface->format->BytesPerPixel;
  std::memcpy(&value, row + x * bpp, static_cast<size_t>(bpp));
  SDL_UnlockSurface(surface);
  Uint8 r, g, b;
  SDL_GetRGB(value, surface->format, &r, &g, &b);
  return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | b;
}

bool Display::has_lit_pixels() const {
  for (int y = 0; y < height_; y += 2) {
    for (int x = 0; x < width_; x += 2) {
      if (pixel(x, y) != groundColour_) return true;
    }
  }
  return false;
}

bool copy_to_clipboard(const std::string& text) { return SDL_SetClipboardText(text.c_str()) == 0; }

OrRefusal<> open_url(const std::string& url) {
  if (SDL_OpenURL(url.c_str()) == 0) return {};
  return Refusal(SDL_GetError());
}

// ---- wrapping ---------------------------------------------------------------------------

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80; }

// Tabs to the next multiple of 8, every other white space to one blank.
void normalise_space(const std::string& text, std::string& out) {
  out.clear();
  size_t column = 0;
  for (char c : text) {
    if (c == '\t') {
      size_t n = 8 - column % 8;
      out.append(n, ' ');
      column += n;
    } else if (c == '\n' || c == '\r') {
      out += ' ';
      column = 0;
    } else if (is_space(c)) {
      out += ' ';
      ++column;
    } else {
      out += c;
      ++column;
    }
  }
}

// Runs of blanks, and words cut after the hyphens that join two words.
void split_chunks(const std::string& text, std::vector<WrapBuffers::Piece>& chunks) {
  chunks.clear();
  size_t i = 0;
  while (i < text.size()) {
    size_t j = i;
    if (text[i] == ' ') {
      while (j < text.size() && text[j] == ' ') ++j;
      chunks.push_back({i, j - i});
      i = j;
      continue;
    }
    while (j < text.size() && text[j] != ' ') ++j;
    size_t start = i;
    for (size_t k = i + 1; k + 1 < j; ++k) {
      if (text[k] == '-' && is_word_char(text[k - 1]) && is_word_char(text[k + 1])) {
        chunks.push_back({start, k + 1 - start});
        start = k + 1;
      }
    }
    chunks.push_back({start, j - start});
    i = j;
  }
}

// The chunks taken into one line: they follow each other in the text, so the line is one stretch
// of it. A blank at its end is left off.
struct LineSpan {
  size_t start = 0, end = 0, endBeforeLast = 0, length = 0, chunks = 0;
  bool lastBlank = false;

  void take(const std::string& text, WrapBuffers::Piece piece) {
    if (chunks == 0) start = piece.start;
    endBeforeLast = end;
    end = piece.start + piece.length;
    lastBlank = text[piece.start] == ' ';
    length += piece.length;
    ++chunks;
  }
  void drop_blank_end() {
    if (!lastBlank) return;  // blanks come in single runs: a line ends in one at most
    end = endBeforeLast;
    --chunks;
  }
};

}  // namespace

size_t wrap_text(const std::string& text, int width, WrapBuffers& buffers, std::vector<std::string>& lines) {
  if (width < 1) width = 1;
  const size_t w = static_cast<size_t>(width);
  normalise_space(text, buffers.text);
  const std::string& normalised = buffers.text;
  std::vector<WrapBuffers::Piece>& chunks = buffers.chunks;
  split_chunks(normalised, chunks);
  std::reverse(chunks.begin(), chunks.end());  // a stack, taken from the back
  size_t count = 0;
  while (!chunks.empty()) {
    LineSpan line;
    // Blanks at the start of a line go, except at the very start of the text.
    if (normalised[chunks.back().start] == ' ' && count > 0) chunks.pop_back();
    while (!chunks.empty() && line.length + chunks.back().length <= w) {
      line.take(normalised, chunks.back());
      chunks.pop_back();
    }
    if (!chunks.empty() && chunks.back().length > w && line.length < w) {
      // A word longer than a line is split to fill what is left of it, and its rest goes back
      // in pieces of a line each (last first, as the stack is taken from the back): cutting the
      // rest anew for every line would take time in the square of a long word's length.
      const WrapBuffers::Piece big = chunks.back();
      chunks.pop_back();
      const size_t room = w - line.length;
      line.take(normalised, {big.start, room});
      for (size_t end = big.length; end > room;) {
        const size_t start = room + (end - room - 1) / w * w;
        chunks.push_back({big.start + start, end - start});
        end = start;
      }
    }
    line.drop_blank_end();
    if (line.chunks == 0) continue;
    if (lines.size() <= count) lines.emplace_back();
    lines[count++].assign(normalised, line.start, line.end - line.start);  // keeps the string's room
  }
  return count;
}

std::vector<std::string> wrap_text(const std::string& text, int width) {
  WrapBuffers buffers;
  std::vector<std::string> lines;
  lines.resize(wrap_text(text, width, buffers, lines));
  return lines;
}

}  // namespace brannock
