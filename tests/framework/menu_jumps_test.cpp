// Long menus are quick to move through: letters jump, Page Up and Page Down go by ten, and the
// player may hear each entry's place. K lists the keys from any menu.
#include <gtest/gtest.h>

#include <algorithm>

#include "libbrannock/config_service.hpp"
#include "libbrannock/key_bindings.hpp"
#include "libbrannock/menu.hpp"
#include "libbrannock/menu_steps.hpp"
#include "libbrannock/player_settings.hpp"
#include "support/headless_test.hpp"

using namespace brannock;

namespace {

class MenuJumpsTest : public HeadlessTest {
 protected:
  // "voice 1" .. "voice 25", with a few that start otherwise.
  static std::vector<std::string> voices() {
    // Indices 2, 7 and 20 are replaced, so Carol is entry 3, cedric entry 8 and Bea entry 21 of
    // 25.
    std::vector<std::string> list;
    for (int i = 1; i <= 25; ++i) list.push_back("voice " + std::to_string(i));
    list[2] = "Carol";
    list[7] = "cedric";
    list[20] = "Bea";
    return list;
  }
  SoundBank bank;
};

}  // namespace

TEST_F(MenuJumpsTest, LettersJumpAndPagesMoveByTenWithoutWrapping) {
  // Every case starts on voice 1. Three pages down go to entries 11 and 21 and then stop at 25,
  // while a page up from 25 gives 15. With S, S, W the path is voice 2, Carol, voice 2, so these
  // two letters move by one step and do not jump.
  const struct {
    const char* what;
    std::vector<Key> keys;
    const char* chosen;
  } cases[] = {
      {"a letter goes to the next entry with it", {key::C}, "Carol"},
      {"again to the one after, either case", {key::C, key::C}, "cedric"},
      {"from the last back to the first", {key::C, key::C, key::C}, "Carol"},
      {"a letter no entry starts with stays", {key::Q}, "voice 1"},
      {"page down by ten", {key::PageDown}, "voice 11"},
      {"page down stops at the end", {key::PageDown, key::PageDown, key::PageDown}, "voice 25"},
      {"page up by ten", {key::End, key::PageUp}, "voice 15"},
      {"page up stops at the first option, never the prompt", {key::Down, key::PageUp, key::Up}, "voice 1"},
      {"W and S still move", {key::S, key::S, key::W}, "voice 2"},
  };
  for (const auto& c : cases) {
    script().press(key::Down);  // off the prompt
    for (Key k : c.keys) script().press(k);
    script().press(key::Return);
    EXPECT_EQ(instruction_menu(bank, "Choose a voice", voices()), c.chosen) << c.what;
  }
}

TEST_F(MenuJumpsTest, ThePlaceIsHeardOnlyWhenThePlayerAsks) {
  // Bea is the only entry starting with B, so one press reaches it.
  script().press(key::Down).press(key::B).press(key::Escape);
  instruction_menu(bank, "Choose a voice", voices());
  EXPECT_EQ(spoken().last(), "Bea");

  // The setting is changed in memory only, and restore makes the player settings take it up before
  // the next menu opens.
  ConfigService::get_instance().localConfig.set(menusSection, menuPositionKey, "on");
  player_settings().restore();
  // Without this, the exact list compared below would also hold what the first menu spoke.
  spoken().clear();
  script().press(key::Down).press(key::B).press(key::Escape);
  instruction_menu(bank, "Choose a voice", voices());
  // The prompt has no place and is not counted: voice 1 is 1 of 25, and Bea at index 20 is 21 of
  // 25.
  EXPECT_EQ(spoken().texts(), (std::vector<std::string>{"Choose a voice", "voice 1, 1 of 25", "Bea, 21 of 25"}));
}

TEST_F(MenuJumpsTest, TheKeyListOpensFromAMenuAndItsLetterDoesNotJump) {
  key_bindings().set_actions({{"jump", "jump", {{key::Up, mod::None}, {key::W, mod::None}}, false},
                              {keyListAction, "key list", {{key::K, mod::None}}, false}});
  // K opens the key list over the menu, Space has its text read and Escape closes only the list.
  // Had K not opened it, Escape would have left the menu itself and Return could not have chosen
  // kettle.
  script().press(key::Down).press(key::K).pause(100).press(key::Space).press(key::Escape).press(key::Return);
  EXPECT_EQ(instruction_menu(bank, "Choose", {"kettle", "lamp"}), "kettle");
  const std::vector<std::string> said = spoken().texts();
  // Only part of a spoken text is looked for, since the list may be read together with its other
  // lines.
  EXPECT_TRUE(std::any_of(said.begin(), said.end(),
                          [](const std::string& s) { return s.find("jump: Up, W") != std::string::npos; }));
}
