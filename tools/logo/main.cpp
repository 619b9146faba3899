// Draws the game's logo: "Mirkhallow" over a graveyard at night, written as a PNG; or, with
// --icon, the desktop icon: the same night with the initial "M", square, drawn at 256 and
// shrunk to SIZE (default 256) by averaging, so that small sizes stay smooth.
// Usage: mirk-logo FONT_FILE OUTPUT_PNG [--icon [SIZE]]
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The logo's size; the icon is drawn 256 square, the largest size the icon themes are given.
int canvasWidth = 640;
int canvasHeight = 360;

struct Rgb {
  double r, g, b;
};

// The pitch is the length of a row in bytes and may exceed the width, so rows are stepped as bytes
// before the cast. It needs 32-bit pixels and checks no bounds.
Uint32* pixel_at(SDL_Surface* s, int x, int y) {
  return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch) + x;
}

// Mixes a colour over the pixel already there and drops points off the surface, so shapes may run
// past the edge. Red 120 over red 18 at alpha 0.35 gives 53.7, cut to 53.
void put(SDL_Surface* s, int x, int y, Rgb c, double alpha = 1.0) {
  if (x < 0 || y < 0 || x >= s->w || y >= s->h) return;
  Uint8 r, g, b;
  SDL_GetRGB(*pixel_at(s, x, y), s->format, &r, &g, &b);
  auto blend = [alpha](double under, double over) { return static_cast<Uint8>(under + (over - under) * alpha); };
  *pixel_at(s, x, y) = SDL_MapRGB(s->format, blend(r, c.r), blend(g, c.g), blend(b, c.b));
}

void sky(SDL_Surface* s) {
  for (int y = 0; y < canvasHeight; ++y) {
    double a = static_cast<double>(y) / canvasHeight;
    Rgb c{18 + 20 * a, 8 + 6 * a, 32 - 20 * a};  // deep violet fading to near black at the ground
    for (int x = 0; x < canvasWidth; ++x) put(s, x, y, c);
  }
}

// Covers a square three radii out each way. The haze starts near 0.35 at the rim and falls to
// about 0.012 at three radii, so the square's edge hardly shows.
void moon(SDL_Surface* s, int cx, int cy, int radius) {
  for (int y = cy - radius * 3; y <= cy + radius * 3; ++y) {
    for (int x = cx - radius * 3; x <= cx + radius * 3; ++x) {
      double d = std::hypot(x - cx, y - cy);
      if (d <= radius) put(s, x, y, {235, 230, 205});
      else put(s, x, y, {120, 110, 140}, 0.35 * std::exp(-(d - radius) / (radius * 0.6)));  // its haze
    }
  }
}

void fill_rect(SDL_Surface* s, int x0, int y0, int w, int h, Rgb c) {
  for (int y = y0; y < y0 + h; ++y) {
    for (int x = x0; x < x0 + w; ++x) put(s, x, y, c);
  }
}

// A headstone: a slab with a rounded top.
void headstone(SDL_Surface* s, int x, int ground, int w, int h, Rgb c) {
  // The top is half a disc of radius r over a slab of h - r rows: a stone 34 by 60 has 17 rounded
  // rows above 43 straight ones.
  int r = w / 2;
  fill_rect(s, x, ground - h + r, w, h - r, c);
  for (int y = ground - h; y < ground - h + r; ++y) {
    for (int xx = x; xx < x + w; ++xx) {
      if (std::hypot(xx - (x + r), y - (ground - h + r)) <= r) put(s, xx, y, c);
    }
  }
}

// Centred on x: at height 70 the post is 6 wide, and the bar is 35 wide with its top 52 above the
// ground.
void cross(SDL_Surface* s, int x, int ground, int h, Rgb c) {
  fill_rect(s, x - 3, ground - h, 6, h, c);
  fill_rect(s, x - h / 4, ground - h * 3 / 4, h / 2, 6, c);
}

void graveyard(SDL_Surface* s) {
  const Rgb silhouette{6, 4, 10};
  int ground = canvasHeight - 40;
  for (int x = 0; x < canvasWidth; ++x) {  // a low, rolling hill
    // The two waves add up to at most 16 either way, well within the 40 rows kept below the ground
    // line.
    int top = ground + static_cast<int>(10 * std::sin(x * 0.012) + 6 * std::sin(x * 0.031));
    fill_rect(s, x, top, 1, canvasHeight - top, silhouette);
  }
  headstone(s, 40, ground + 4, 34, 60, silhouette);
  cross(s, 120, ground + 2, 70, silhouette);
  headstone(s, 170, ground + 6, 26, 44, silhouette);
  // Positions are fixed for the wide logo; on the 256 icon the three shapes from here on fall
  // outside, and put drops them.
  headstone(s, 430, ground + 2, 40, 70, silhouette);
  cross(s, 510, ground, 56, silhouette);
  headstone(s, 560, ground + 6, 30, 48, silhouette);
}

bool draw_title(SDL_Surface* canvas, const char* fontFile, const char* title, int pointSize) {
  TTF_Font* font = TTF_OpenFont(fontFile, pointSize);
  if (!font) return false;
  SDL_Surface* glow = TTF_RenderUTF8_Blended(font, title, SDL_Color{150, 20, 30, 255});
  SDL_Surface* text = TTF_RenderUTF8_Blended(font, title, SDL_Color{236, 228, 210, 255});
  TTF_CloseFont(font);
  if (!glow || !text) {
    // Either may be null here; SDL_FreeSurface ignores null, so the one that was rendered is still
    // freed.
    SDL_FreeSurface(glow);
    SDL_FreeSurface(text);
    return false;
  }
  SDL_Rect at{(canvasWidth - text->w) / 2, (canvasHeight - text->h) / 2 - 20, text->w, text->h};
  // A blood-red glow: the text blitted a few pixels out in every direction, then the bone-white text.
  for (int dy = -3; dy <= 3; ++dy) {
    for (int dx = -3; dx <= 3; ++dx) {
      // A fresh rectangle each time, as SDL_BlitSurface writes the clipped one back into it. The
      // extra 2 shifts the glow down, so it reaches 5 below but 1 above.
      SDL_Rect off{at.x + dx, at.y + dy + 2, at.w, at.h};
      SDL_BlitSurface(glow, nullptr, canvas, &off);
    }
  }
  SDL_BlitSurface(text, nullptr, canvas, &at);
  SDL_FreeSurface(glow);
  SDL_FreeSurface(text);
  return true;
}

// Each pixel of the smaller image is the average of the part of the larger one it covers; a pixel
// of the larger one that straddles two is shared between them by the fraction each covers.
SDL_Surface* shrink(SDL_Surface* big, int size) {
  SDL_Surface* small = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_RGB888);
  if (!small) return nullptr;
  const double scale = static_cast<double>(big->w) / size;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      double sum[3] = {0, 0, 0}, weight = 0;
      for (int by = static_cast<int>(y * scale); by < std::ceil((y + 1) * scale) && by < big->h; ++by) {
        const double wy = std::min<double>(by + 1, (y + 1) * scale) - std::max<double>(by, y * scale);
        for (int bx = static_cast<int>(x * scale); bx < std::ceil((x + 1) * scale) && bx < big->w; ++bx) {
          const double w = wy * (std::min<double>(bx + 1, (x + 1) * scale) - std::max<double>(bx, x * scale));
          Uint8 c[3];
          SDL_GetRGB(*pixel_at(big, bx, by), big->format, &c[0], &c[1], &c[2]);
          for (int i = 0; i < 3; ++i) sum[i] += w * c[i];
          weight += w;
        }
      }
      *pixel_at(small, x, y) = SDL_MapRGB(small->format, static_cast<Uint8>(std::lround(sum[0] / weight)),
                                          static_cast<Uint8>(std::lround(sum[1] / weight)),
                                          static_cast<Uint8>(std::lround(sum[2] / weight)));
    }
  }
  return small;
}

}  // namespace

int main(int argc, char** argv) {
  const bool icon = (argc == 4 || argc == 5) && std::string(argv[3]) == "--icon";
  const int iconSize = argc == 5 ? std::atoi(argv[4]) : 256;
  if ((argc != 3 && !icon) || iconSize < 1 || iconSize > 256) {
    std::fprintf(stderr, "usage: mirk-logo FONT_FILE OUTPUT_PNG [--icon [SIZE]] (SIZE 1 to 256)\n");
    return 2;
  }
  if (icon) canvasWidth = canvasHeight = 256;
  if (TTF_Init() != 0) {
    std::fprintf(stderr, "mirk-logo: %s\n", TTF_GetError());
    return 1;
  }
  SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, canvasWidth, canvasHeight, 32, SDL_PIXELFORMAT_RGB888);
  int status = 0;
  if (!canvas) {
    std::fprintf(stderr, "mirk-logo: %s\n", SDL_GetError());
    status = 1;
  } else {
    sky(canvas);
    moon(canvas, canvasWidth - 120, icon ? 50 : 70, icon ? 24 : 34);
    graveyard(canvas);
    if (!draw_title(canvas, argv[1], icon ? "M" : "Mirkhallow", icon ? 150 : 92)) {
      std::fprintf(stderr, "mirk-logo: %s\n", TTF_GetError());
      status = 1;
    } else {
      SDL_Surface* out = icon && iconSize != canvasWidth ? shrink(canvas, iconSize) : canvas;
      if (!out || IMG_SavePNG(out, argv[2]) != 0) {
        std::fprintf(stderr, "mirk-logo: %s\n", IMG_GetError());
        status = 1;
      }
      if (out != canvas) SDL_FreeSurface(out);
    }
    SDL_FreeSurface(canvas);
  }
  TTF_Quit();
  return status;
}
