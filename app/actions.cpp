/*
 * Builds the table of what a player can do in a level, with default keys and pad buttons, and
 * answers whether an action is held or a key press means one. An entry's place in the table equals
 * its Action value, so questions go to the framework's bindings as an index and answers come back
 * by a cast. The framework holds the table; queries reach it through bindings(), which fills it
 * when empty, so no caller has to call add_game_actions() first.
 */
#include "app/actions.hpp"

#include "libbrannock/key_bindings.hpp"

namespace mirk {

namespace {

namespace key = brannock::key;
namespace mod = brannock::mod;
namespace pad = brannock::pad;
using brannock::KeyAction;
using brannock::KeyChord;

constexpr brannock::Key backquoteKey = '`';
constexpr brannock::Key apostropheKey = '\'';

// Each key becomes a chord of its own without a modifier. An empty list, as for previous_weapon,
// leaves the action with no default key.
KeyAction plain(std::string name, std::string label, std::initializer_list<brannock::Key> keys) {
  KeyAction a{std::move(name), std::move(label), {}, false};
  for (brannock::Key k : keys) a.defaults.push_back({k, mod::None});
  return a;
}

KeyAction with_alt(std::string name, std::string label, brannock::Key k) {
  return KeyAction{std::move(name), std::move(label), {{k, mod::Alt}}, false};
}

KeyAction on_pad(KeyAction a, std::initializer_list<brannock::PadButton> buttons) {
  a.padDefaults = buttons;
  return a;
}

KeyAction kept(KeyAction a) {
  a.keepsAKey = true;
  return a;
}

// In the order of Action.
std::vector<KeyAction> game_actions() {
  // Must follow Action entry for entry: left is 0, throw is 7. An entry out of place would shift
  // the meaning of those after it.
  std::vector<KeyAction> table{
      on_pad(plain("left", "walk left", {key::Left, key::A}), {pad::DpadLeft, pad::LeftStickLeft}),
      on_pad(plain("right", "walk right", {key::Right, key::D}), {pad::DpadRight, pad::LeftStickRight}),
      on_pad(plain("jump", "jump", {key::Up, key::W}), {pad::South}),
      on_pad(plain("duck", "duck", {key::Down, key::S}), {pad::East}),
      on_pad(plain("run", "run", {key::Space, key::LShift, key::RShift}), {pad::LeftShoulder}),
      on_pad(plain("run_lock", "run lock", {key::CapsLock, key::Tab}), {pad::RightShoulder}),
      on_pad(plain("attack", "attack", {key::LCtrl, key::RCtrl}), {pad::West}),
      on_pad(plain("throw", "throw", {key::F, key::Z, key::Slash}), {pad::North}),
  };
  for (int slot = 1; slot <= 10; ++slot) {
    // Slots 1 to 9 take their own digit ('0' + 3 is '3'); for 10 the sum would be ':', so it gets
    // the 0 key.
    const brannock::Key k = slot == 10 ? key::Num0 : static_cast<brannock::Key>('0' + slot);
    table.push_back(plain("weapon_" + std::to_string(slot), "weapon " + std::to_string(slot), {k}));
  }
  // Starts at index 18, Action::BoneDust, after the eight entries above and the ten weapon slots.
  std::vector<KeyAction> rest{
      plain("bone_dust", "bone dust", {key::C}),
      plain("weapon", "weapon", {key::E}),
      plain("health", "health", {key::H}),
      plain("overview", "level overview", {key::I}),
      plain("lives", "lives", {key::L}),
      plain("jack_o_lanterns", "jack o'lanterns", {key::J}),
      on_pad(plain("pause", "pause", {key::Backspace}), {pad::Start}),
      kept(on_pad(plain("history_previous", "previous message", {key::F1}), {pad::LeftStick})),
      kept(plain("history_current", "current message", {key::F2})),
      kept(on_pad(plain("history_next", "next message", {key::F3}), {pad::RightStick})),
      plain("console", "console", {backquoteKey, apostropheKey}),
      with_alt("master_volume_up", "master volume up", key::PageUp),
      with_alt("master_volume_down", "master volume down", key::PageDown),
      with_alt("music_volume_up", "music volume up", key::Home),
      with_alt("music_volume_down", "music volume down", key::End),
      with_alt("effects_volume_up", "effects volume up", key::Insert),
      with_alt("effects_volume_down", "effects volume down", key::Delete),
      plain("scan", "scan", {key::R}),
      KeyAction{"scan_back", "scan back", {{key::R, mod::Shift}}, false},
      plain("scan_category", "scan category", {key::G}),
      plain("position", "position", {key::P}),
      plain("tracking_tone", "tracking tone", {key::T}),
      plain("key_list", "key list", {key::K}),
      on_pad(plain("previous_weapon", "previous weapon", {}), {pad::LeftTrigger}),
      on_pad(plain("next_weapon", "next weapon", {}), {pad::RightTrigger}),
  };
  table.insert(table.end(), rest.begin(), rest.end());
  return table;
}

size_t index(Action a) { return static_cast<size_t>(a); }

// Fresh services (a test's, or the framework brought up again) start without the game's table:
// it comes in on its first use, with what config.ini holds.
brannock::KeyBindings& bindings() {
  brannock::KeyBindings& table = brannock::key_bindings();
  // add_game_actions() asks brannock::key_bindings() directly; going through bindings() it would
  // recurse while the table is still empty.
  if (table.size() == 0) add_game_actions();
  return table;
}

}  // namespace

void add_game_actions() {
  brannock::key_bindings().set_actions(game_actions());
  brannock::key_bindings().restore();
}

bool action_held(Action a) { return bindings().is_held(index(a)); }

bool action_pressed(Action a, const brannock::Event& e) { return bindings().pressed(index(a), e); }

std::optional<Action> action_of(const brannock::Event& e) {
  std::optional<size_t> i = bindings().action_for(e);
  if (!i) return std::nullopt;
  // The cast is right only while the table has one entry for each Action value.
  return static_cast<Action>(*i);
}

// Counts from 0, unlike the spoken slot numbers: 0 gives Weapon1, 9 gives Weapon10, and 10 would
// already be BoneDust.
Action weapon_slot(int index) { return static_cast<Action>(static_cast<int>(Action::Weapon1) + index); }

std::vector<std::string> key_list_lines() { return bindings().list_lines(); }

}  // namespace mirk
