#include "libbrannock/display.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

namespace brannock {

namespace {
SDL_Window* win(void* w) { return static_cast<SDL_Window*>(w); }
TTF_Font* fnt(void* f) { return static_cast<TTF_Font*>(f); }
constexpr int messageFontSize = 36;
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

Display& Display::get_instance() {
  static Display instance;
  return instance;
}

bool Display::open(const std::string& title, int width, int height, std::string& error) {
  if (window_) return true;
  SDL_Window* w = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                   SDL_WINDOW_SHOWN);
  if (!w) {
    error = SDL_GetError();
    return false;
  }
  window_ = w;
  title_ = title;
  width_ = width;
  height_ = height;
  if (!TTF_WasInit()) TTF_Init();
  font_ = TTF_OpenFont(default_font_path().c_str(), messageFontSize);
  // Without a font the window stays black; speech still works.
  clear();
  present();
  return true;
}

void Display::close() {
  if (font_) TTF_CloseFont(fnt(font_));
  font_ = nullptr;
  if (window_) SDL_DestroyWindow(win(window_));
  window_ = nullptr;
  title_.clear();
}

void Display::clear() {
  if (!window_) return;
  SDL_Surface* surface = SDL_GetWindowSurface(win(window_));
  if (surface) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
}

void Display::fill_rect(int x, int y, int w, int h, uint32_t rgb) {
  if (!window_) return;
  SDL_Surface* surface = SDL_GetWindowSurface(win(window_));
  if (!surface) return;
  SDL_Rect rect{x, y, w, h};
  SDL_FillRect(surface, &rect, SDL_MapRGB(surface->format, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
}

void Display::present() {
  if (window_) SDL_UpdateWindowSurface(win(window_));
}

int Display::line_width_chars() {
  int advance = 0;
  if (font_ && TTF_SizeUTF8(fnt(font_), "A", &advance, nullptr) == 0 && advance > 0) {
    return std::max(1, (width_ - 40) / advance);
  }
  return std::max(1, (width_ - 40) / 24);
}

void Display::draw_message(const std::string& text) {
  if (!window_) return;
  SDL_Surface* surface = SDL_GetWindowSurface(win(window_));
  if (!surface) return;
  lastLines_ = wrap_text(text, line_width_chars());
  std::vector<SDL_Surface*> rendered;
  int total = 0;
  if (font_) {
    for (const auto& line : lastLines_) {
      // Lines past the window's height cannot be seen; rendering every line of a text of a
      // megabyte at once would take gigabytes.
      if (total >= height_) break;
      SDL_Surface* s = TTF_RenderUTF8_Blended(fnt(font_), line.empty() ? " " : line.c_str(), SDL_Color{255, 255, 255, 255});
      if (!s) continue;
      rendered.push_back(s);
      total += s->h;
    }
  }
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  int y = (height_ - total) / 2;
  for (SDL_Surface* s : rendered) {
    SDL_Rect dst{width_ / 2 - s->w / 2, y, s->w, s->h};
    SDL_BlitSurface(s, nullptr, surface, &dst);
    y += s->h;
    SDL_FreeSurface(s);
  }
  SDL_UpdateWindowSurface(win(window_));
}

bool Display::draw_image(const std::string& path) {
  if (!window_) return false;
  SDL_Surface* image = IMG_Load(path.c_str());
  if (!image) return false;
  SDL_Surface* surface = SDL_GetWindowSurface(win(window_));
  if (surface) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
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
      if (pixel(x, y) != 0) return true;
    }
  }
  return false;
}

bool copy_to_clipboard(const std::string& text) { return SDL_SetClipboardText(text.c_str()) == 0; }

bool open_url(const std::string& url, std::string& error) {
  if (SDL_OpenURL(url.c_str()) == 0) return true;
  error = SDL_GetError();
  return false;
}

// ---- wrapping ---------------------------------------------------------------------------

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80; }

// Tabs to the next multiple of 8, every other white space to one blank.
std::string normalise_space(const std::string& text) {
  std::string out;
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
  return out;
}

// Runs of blanks, and words cut after the hyphens that join two words.
std::vector<std::string> split_chunks(const std::string& text) {
  std::vector<std::string> chunks;
  size_t i = 0;
  while (i < text.size()) {
    size_t j = i;
    if (text[i] == ' ') {
      while (j < text.size() && text[j] == ' ') ++j;
      chunks.push_back(text.substr(i, j - i));
      i = j;
      continue;
    }
    while (j < text.size() && text[j] != ' ') ++j;
    std::string word = text.substr(i, j - i);
    size_t start = 0;
    for (size_t k = 1; k + 1 < word.size(); ++k) {
      if (word[k] == '-' && is_word_char(word[k - 1]) && is_word_char(word[k + 1])) {
        chunks.push_back(word.substr(start, k + 1 - start));
        start = k + 1;
      }
    }
    chunks.push_back(word.substr(start));
    i = j;
  }
  return chunks;
}

}  // namespace

std::vector<std::string> wrap_text(const std::string& text, int width) {
  if (width < 1) width = 1;
  const size_t w = static_cast<size_t>(width);
  std::vector<std::string> chunks = split_chunks(normalise_space(text));
  std::reverse(chunks.begin(), chunks.end());
  std::vector<std::string> lines;
  while (!chunks.empty()) {
    std::vector<std::string> line;
    size_t length = 0;
    // Blanks at the start of a line go, except at the very start of the text.
    if (chunks.back()[0] == ' ' && !lines.empty()) chunks.pop_back();
    while (!chunks.empty()) {
      size_t l = chunks.back().size();
      if (length + l <= w) {
        line.push_back(chunks.back());
        length += l;
        chunks.pop_back();
      } else {
        break;
      }
    }
    if (!chunks.empty() && chunks.back().size() > w && length < w) {
      // A word longer than a line is split to fill what is left of it, and its rest goes back
      // in pieces of a line each (last first, as the stack is taken from the back): cutting the
      // rest anew for every line would take time in the square of a long word's length.
      const std::string big = std::move(chunks.back());
      chunks.pop_back();
      const size_t room = w - length;
      line.push_back(big.substr(0, room));
      length += room;
      for (size_t end = big.size(); end > room;) {
        const size_t start = room + (end - room - 1) / w * w;
        chunks.push_back(big.substr(start, end - start));
        end = start;
      }
    }
    while (!line.empty() && line.back()[0] == ' ') {
      length -= line.back().size();
      line.pop_back();
    }
    if (!line.empty()) {
      std::string joined;
      for (const auto& c : line) joined += c;
      lines.push_back(joined);
    }
  }
  return lines;
}

}  // namespace brannock
