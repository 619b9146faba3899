// A gamepad as the game reads it through SDL: a virtual pad plugged in and out, told once each,
// and steering a menu with the d-pad and the south button.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "libbrannock/input.hpp"
#include "libbrannock/menu.hpp"
#include "support/headless_test.hpp"

using namespace brannock;

namespace {

class GamepadTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    // The headless window never has the focus, and SDL keeps a pad's events from a window without.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    saved_ = Input::get_instance().release_backend();
    Input::get_instance().set_backend(make_sdl_input());
    Input::get_instance().discard_pending();
  }
  void TearDown() override {
    Input::get_instance().set_upkeep(nullptr);  // it may point at a test's own
    if (joystick_) SDL_JoystickClose(joystick_);
    if (device_ >= 0) SDL_JoystickDetachVirtual(device_);
    Input::get_instance().set_backend(std::move(saved_));
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }

  void plug_in() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Test Pad";
    desc.userdata = &rumbles_;
    desc.Rumble = [](void* felt, Uint16 low, Uint16 high) {
      static_cast<std::vector<std::pair<Uint16, Uint16>>*>(felt)->emplace_back(low, high);
      return 0;
    };
    device_ = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device_, 0) << SDL_GetError();
    joystick_ = SDL_JoystickOpen(device_);
    ASSERT_NE(joystick_, nullptr) << SDL_GetError();
  }
  void unplug() {
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    SDL_JoystickDetachVirtual(device_);
    device_ = -1;
  }
  void button(SDL_GameControllerButton b, bool down) {
    SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0);
    SDL_JoystickUpdate();
  }
  void press(SDL_GameControllerButton b) {
    button(b, true);
    button(b, false);
  }
  // Every event that has come, taken in as a level takes them.
  std::vector<Event> take_all(bool asKeys) {
    set_pad_as_keys(asKeys);
    SDL_PumpEvents();
    std::vector<Event> events;
    Event e;
    while (poll_event(e)) events.push_back(e);
    set_pad_as_keys(true);
    return events;
  }
  size_t times_said(const std::string& text) {
    const std::vector<std::string> said = spoken().texts();
    return static_cast<size_t>(std::count(said.begin(), said.end(), text));
  }

  std::unique_ptr<InputBackend> saved_;
  std::vector<std::pair<Uint16, Uint16>> rumbles_;  // what the pad was asked to do, in order
  int device_ = -1;
  SDL_Joystick* joystick_ = nullptr;
};

}  // namespace

TEST_F(GamepadTest, PluggingIsToldOnceAndTheButtonsAreHeld) {
  plug_in();
  take_all(false);
  EXPECT_EQ(times_said("Gamepad connected: Test Pad"), 1u);

  button(SDL_CONTROLLER_BUTTON_A, true);
  std::vector<Event> events = take_all(false);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, EventType::PadDown);
  EXPECT_EQ(events[0].key, pad::South);
  EXPECT_TRUE(is_pad_held(pad::South));
  button(SDL_CONTROLLER_BUTTON_A, false);
  take_all(false);
  EXPECT_FALSE(is_pad_held(pad::South));

  // The stick pushed right past half way is a button; from right to left at once, two events.
  SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX, 30000);
  SDL_JoystickUpdate();
  take_all(false);
  EXPECT_TRUE(is_pad_held(pad::LeftStickRight));
  SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX, -30000);
  SDL_JoystickUpdate();
  take_all(false);
  EXPECT_FALSE(is_pad_held(pad::LeftStickRight));
  EXPECT_TRUE(is_pad_held(pad::LeftStickLeft));

  unplug();
  take_all(false);
  EXPECT_EQ(times_said("Gamepad disconnected: Test Pad"), 1u);
  EXPECT_EQ(times_said("Gamepad connected: Test Pad"), 1u);
  EXPECT_FALSE(is_pad_held(pad::LeftStickLeft));
}

TEST_F(GamepadTest, TheDpadSteersAMenuSouthChoosesEastGoesBack) {
  plug_in();
  take_all(true);
  // A menu drops what came before it opened, and what comes while it moves: each button goes
  // down, then up, as the menu next reads.
  // Once they are all pressed and the menu still waits, a close request ends it rather than a
  // wait for ever.
  std::vector<SDL_GameControllerButton> presses;
  size_t next = 0;
  bool closed = false;
  Input::get_instance().set_upkeep([&] {
    if (next < 2 * presses.size()) {
      button(presses[next / 2], next % 2 == 0);
    } else if (!closed) {
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
      closed = true;
    }
    ++next;
    return !closed;  // while there is more to press, a menu waiting in vain comes back here
  });
  presses = {SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_A};
  EXPECT_EQ(instruction_menu(SoundBank{}, "Choose", {"first", "second"}), "second");
  ASSERT_FALSE(closed);
  presses = {SDL_CONTROLLER_BUTTON_B};
  next = 0;
  EXPECT_EQ(instruction_menu(SoundBank{}, "Choose", {"first", "second"}), std::nullopt);
  EXPECT_FALSE(closed) << "east did not go back";
  Input::get_instance().set_upkeep(nullptr);
}

// The rumble a hurt asks for reaches every pad the game has taken in, at its strength on both
// motors (a strength past the ends held there), and none before a pad is there.
TEST_F(GamepadTest, EveryPadTakenInRumblesAtTheStrengthAskedFor) {
  rumble_pads(0.6, 250);  // no pad yet
  plug_in();
  EXPECT_TRUE(rumbles_.empty());
  take_all(false);
  rumble_pads(0.6, 250);
  rumble_pads(1.5, 250);
  rumble_pads(-1, 250);
  const std::vector<std::pair<Uint16, Uint16>> expected{{39321, 39321}, {65535, 65535}, {0, 0}};
  EXPECT_EQ(rumbles_, expected);
}
