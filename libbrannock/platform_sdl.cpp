// SDL as the clock and the keyboard.
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <malloc.h>
#include <sys/prctl.h>

#include <algorithm>
#include <deque>
#include <iostream>
#include <map>
#include <thread>

#include "libbrannock/clock.hpp"
#include "libbrannock/display.hpp"
#include "libbrannock/exits.hpp"
#include "libbrannock/lifecycle.hpp"
#include "libbrannock/mixer.hpp"
#include "libbrannock/input.hpp"
#include "libbrannock/key_bindings.hpp"
#include "libbrannock/stop_signals.hpp"

namespace brannock {

namespace {

// The longest the game sleeps or waits for an event without looking whether the system asked it
// to stop: a signal may be taken by any thread (the mixer's, the speech client's), and then
// nothing wakes the game's own.
constexpr uint32_t stopCheckMs = 50;

class SdlClock : public Clock {
 public:
  uint32_t ticks() override { return SDL_WasInit(SDL_INIT_TIMER) ? SDL_GetTicks() : 0; }
  void delay(uint32_t ms) override {
    uint32_t end = ticks() + ms;
    while (static_cast<int32_t>(end - ticks()) > 0) {
    }
  }
  void wait(uint32_t ms) override {
    for (uint32_t slept = 0; slept < ms && !pending_stop_signal(); slept += stopCheckMs) {
      SDL_Delay(std::min(stopCheckMs, ms - slept));
    }
  }
};

// The game plays on one output device; whether a removed one (a headset pulled out, the sound
// server restarted) is that one, and how to bring it back, is the mixer's to know.
void notice_audio_device(const SDL_Event& in) {
  if (in.type == SDL_AUDIODEVICEREMOVED && !in.adevice.iscapture) {
    Mixer::get_instance().device_removed(in.adevice.which);
  }
}

// ---- gamepads -------------------------------------------------------------------------------

static_assert(pad::South == SDL_CONTROLLER_BUTTON_A && pad::East == SDL_CONTROLLER_BUTTON_B &&
              pad::West == SDL_CONTROLLER_BUTTON_X && pad::North == SDL_CONTROLLER_BUTTON_Y &&
              pad::Start == SDL_CONTROLLER_BUTTON_START && pad::RightShoulder == SDL_CONTROLLER_BUTTON_RIGHTSHOULDER &&
              pad::DpadRight == SDL_CONTROLLER_BUTTON_DPAD_RIGHT);

// Past half way a stick or trigger counts as a button pressed.
constexpr Sint16 axisPressed = 16384;

// The pads plugged in, by their instance id, and where each one's stick and triggers are.
struct OpenPad {
  SDL_GameController* controller = nullptr;
  std::string name;
  int stickX = 0, stickY = 0;  // -1, 0, 1
  bool leftTrigger = false, rightTrigger = false;
};
std::map<SDL_JoystickID, OpenPad>& open_pads() {
  static std::map<SDL_JoystickID, OpenPad> pads;
  return pads;
}

Event pad_event(EventType type, PadButton button, const std::string& text = {}) {
  Event e;
  e.type = type;
  e.key = button;
  e.text = text;
  return e;
}

// A stick axis moved: the releases and presses of its two directions it makes.
void stick_moved(int& side, int now, PadButton negative, PadButton positive, std::deque<Event>& out) {
  if (now == side) return;
  if (side != 0) out.push_back(pad_event(EventType::PadUp, side < 0 ? negative : positive));
  if (now != 0) out.push_back(pad_event(EventType::PadDown, now < 0 ? negative : positive));
  side = now;
}

void trigger_moved(bool& pulled, bool now, PadButton button, std::deque<Event>& out) {
  if (now == pulled) return;
  pulled = now;
  out.push_back(pad_event(now ? EventType::PadDown : EventType::PadUp, button));
}

// A pad's own SDL event as the framework's events (none, one or two), into `out`.
void translate_pad(const SDL_Event& in, std::deque<Event>& out) {
  auto& pads = open_pads();
  switch (in.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      SDL_GameController* controller = SDL_GameControllerOpen(in.cdevice.which);
      if (!controller) return;
      const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
      if (pads.count(id)) return;  // told once, however SDL tells of it
      const char* name = SDL_GameControllerName(controller);
      pads[id] = OpenPad{controller, name ? name : "gamepad"};
      out.push_back(pad_event(EventType::PadAdded, 0, pads[id].name));
      return;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      auto found = pads.find(in.cdevice.which);
      if (found == pads.end()) return;
      out.push_back(pad_event(EventType::PadRemoved, 0, found->second.name));
      SDL_GameControllerClose(found->second.controller);
      pads.erase(found);
      return;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      out.push_back(pad_event(in.type == SDL_CONTROLLERBUTTONDOWN ? EventType::PadDown : EventType::PadUp,
                              in.cbutton.button));
      return;
    case SDL_CONTROLLERAXISMOTION: {
      auto found = pads.find(in.caxis.which);
      if (found == pads.end()) return;
      OpenPad& p = found->second;
      const int v = in.caxis.value;
      const int side = v <= -axisPressed ? -1 : v >= axisPressed ? 1 : 0;
      switch (in.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: stick_moved(p.stickX, side, pad::LeftStickLeft, pad::LeftStickRight, out); break;
        case SDL_CONTROLLER_AXIS_LEFTY: stick_moved(p.stickY, side, pad::LeftStickUp, pad::LeftStickDown, out); break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: trigger_moved(p.leftTrigger, v >= axisPressed, pad::LeftTrigger, out); break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: trigger_moved(p.rightTrigger, v >= axisPressed, pad::RightTrigger, out); break;
        default: break;
      }
      return;
    }
    default:
      return;
  }
}

bool is_pad_event(Uint32 type) {
  return type == SDL_CONTROLLERDEVICEADDED || type == SDL_CONTROLLERDEVICEREMOVED || type == SDL_CONTROLLERBUTTONDOWN ||
         type == SDL_CONTROLLERBUTTONUP || type == SDL_CONTROLLERAXISMOTION;
}

bool translate(const SDL_Event& in, Event& out) {
  out = Event{};
  switch (in.type) {
    case SDL_KEYDOWN:
      if (in.key.repeat) return false;  // our own repeat takes over
      out.type = EventType::KeyDown;
      out.key = in.key.keysym.sym;
      out.mod = in.key.keysym.mod;
      return true;
    case SDL_KEYUP:
      out.type = EventType::KeyUp;
      out.key = in.key.keysym.sym;
      out.mod = in.key.keysym.mod;
      return true;
    case SDL_TEXTINPUT:
      out.type = EventType::TextInput;
      out.text = in.text.text;
      return true;
    case SDL_QUIT:
      out.type = EventType::Quit;
      return true;
    case SDL_AUDIODEVICEREMOVED:
      notice_audio_device(in);
      out.type = EventType::Other;
      return true;
    default:
      out.type = EventType::Other;
      return true;
  }
}

class SdlInput : public InputBackend {
 public:
  bool poll(Event& out) override {
    if (take_pending(out)) return true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (take(e, out)) return true;
    }
    return false;
  }
  bool wait(Event& out, int timeoutMs) override {
    uint32_t start = SDL_GetTicks();
    if (take_pending(out)) return true;
    for (;;) {
      if (pending_stop_signal()) return false;
      int remaining = timeoutMs < 0 ? -1 : timeoutMs - static_cast<int>(SDL_GetTicks() - start);
      if (timeoutMs >= 0 && remaining <= 0) return poll(out);
      SDL_Event e;
      int slice = remaining < 0 ? static_cast<int>(stopCheckMs) : std::min(remaining, static_cast<int>(stopCheckMs));
      if (!SDL_WaitEventTimeout(&e, slice)) continue;
      if (take(e, out)) return true;
    }
  }
  void discard_pending() override {
    SDL_PumpEvents();
    // Keys pressed meanwhile are thrown away; a lost audio device is not.
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_AUDIODEVICEREMOVED, SDL_AUDIODEVICEREMOVED) > 0) {
      notice_audio_device(e);
    }
    // Nor a pad plugged in or out, nor a button let go (else it would count as held).
    std::deque<Event> kept;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_CONTROLLERAXISMOTION, SDL_CONTROLLERDEVICEREMOVED) > 0) {
      if (is_pad_event(e.type)) translate_pad(e, kept);
    }
    std::erase_if(pending_, [](const Event& p) { return p.type == EventType::PadDown; });
    for (Event& p : kept) {
      if (p.type != EventType::PadDown) pending_.push_back(std::move(p));
    }
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  bool is_key_down(Key k) override {
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    SDL_Scancode sc = SDL_GetScancodeFromKey(k);
    return sc > 0 && sc < count && state[sc];
  }
  Mod mod_state() override { return static_cast<Mod>(SDL_GetModState()); }

 private:
  bool take_pending(Event& out) {
    if (pending_.empty()) return false;
    out = std::move(pending_.front());
    pending_.pop_front();
    return true;
  }
  bool take(const SDL_Event& e, Event& out) {
    // The raw joystick's own events come with every pad's: passed on, a menu would take one as
    // its event and drop the pad's press queued behind it.
    if (e.type >= SDL_JOYAXISMOTION && e.type < SDL_CONTROLLERAXISMOTION) return false;
    if (!is_pad_event(e.type)) return translate(e, out);
    translate_pad(e, pending_);
    return take_pending(out);
  }

  // What one SDL event made beyond the first (a stick from one side to the other at once).
  std::deque<Event> pending_;
};

static_assert(key::Up == SDLK_UP && key::F1 == SDLK_F1 && key::PageDown == SDLK_PAGEDOWN &&
              key::Return == SDLK_RETURN && key::Escape == SDLK_ESCAPE && key::Delete == SDLK_DELETE &&
              key::LAlt == SDLK_LALT && key::KpEnter == SDLK_KP_ENTER && key::Pause == SDLK_PAUSE);
static_assert(mod::Alt == KMOD_ALT && mod::Ctrl == KMOD_CTRL && mod::Shift == KMOD_SHIFT);

// Small blocks once freed go straight back into the heap, merged with their free neighbours,
// instead of waiting in the allocator's fast lists. Loading a long level frees hundreds of
// thousands of small blocks (its parsed file); left in the fast lists, each of them is gone over
// again, long out of the cache, the next time a large block is asked for or freed: a load that
// cost more per thing the longer the level. Frames ask for no memory, so they lose nothing.
void free_small_blocks_at_once() { mallopt(M_MXFAST, 0); }

// Freed heap is kept for the next level rather than given back to the system. The game lets a
// level go before it builds the next one (or the same one again, after a lost life), and the
// allocator gave what was free at the top of the heap back at once, so every load of a long level
// asked the system for it afresh, each page of it a fault: a level of 100,000 things (some 85 MiB built) took some 40% more
// per thing to load than a short one, which fits in what the heap kept. The bound is far above what
// a long level takes; what the game never asked for is not taken. (Setting it also fixes the size
// from which a block is mapped on its own at the allocator's default, 128 KiB.)
constexpr int keptHeapBytes = 256 << 20;
void keep_freed_heap() { mallopt(M_TRIM_THRESHOLD, keptHeapBytes); }

// SDL's video, events, timer and audio, and the text renderer.
void start_sdl() {
  // Left to SDL, SIGINT and SIGTERM would arrive as the window's close request, which the game
  // ignores in most places; the game takes them itself (stop_signals.hpp).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
    throw StartupError{std::string("Cannot start SDL: ") + SDL_GetError()};
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    throw StartupError{std::string("No display available: ") + SDL_GetError()};
  }
  // Without a display SDL quietly falls back to a window nobody can see; a player must hear
  // why nothing shows instead. The headless drivers count only when asked for by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) &&
      !(asked && SDL_strcasecmp(asked, driver) == 0)) {
    SDL_Quit();
    throw StartupError{"No display available: no X11 or Wayland display was found."};
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::string reason = SDL_GetError();
    SDL_Quit();
    throw StartupError{"No audio device available: " + reason};
  }
  // A player without a pad plays on; a pad that cannot be read is only not heard of.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    std::cout << "Gamepads cannot be read: " << SDL_GetError() << std::endl;
  }
  if (TTF_Init() != 0) throw StartupError{std::string("Cannot start the text renderer: ") + TTF_GetError()};
}

}  // namespace

std::unique_ptr<Clock> make_real_clock() { return std::make_unique<SdlClock>(); }
std::unique_ptr<InputBackend> make_sdl_input() { return std::make_unique<SdlInput>(); }

std::string key_name(Key k) { return k == key::Unknown ? std::string() : SDL_GetKeyName(k); }

std::optional<Key> key_from_name(const std::string& name) {
  const SDL_Keycode k = SDL_GetKeyFromName(name.c_str());
  if (k == SDLK_UNKNOWN) return std::nullopt;
  return k;
}

void rumble_pads(double strength, uint32_t ms) {
  const auto level = static_cast<Uint16>(std::clamp(strength, 0.0, 1.0) * 0xFFFF);
  for (auto& [id, p] : open_pads()) SDL_GameControllerRumble(p.controller, level, level, ms);
}

void set_process_title(const std::string& title) { prctl(PR_SET_NAME, title.c_str(), 0, 0, 0); }

void open_platform(const std::string& title) {
  free_small_blocks_at_once();
  keep_freed_heap();
  if (!SDL_WasInit(SDL_INIT_VIDEO)) start_sdl();
  // The window and the mixer may be open already, handed on by the services before (services.hpp).
  if (auto window = Display::get_instance().open(title, 800, 600); !window) {
    throw StartupError{"No display available: " + window.reason()};
  }
  if (auto sound = Mixer::get_instance().open(); !sound) {
    throw StartupError{"No audio device available: " + sound.reason()};
  }
  SDL_StartTextInput();
}

void close_platform() {
  Mixer& mixer = Mixer::get_instance();
  mixer.close();
  Display::get_instance().close();
  if (TTF_WasInit()) TTF_Quit();
  // Shutting SDL down would close the audio device again and wait for it with no bound.
  if (!mixer.left_closing()) SDL_Quit();
}

}  // namespace brannock
