// The player's own keys: a table of actions read from config.ini, changed in Options > Controls,
// and a key bound elsewhere named before it moves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "libbrannock/config_service.hpp"
#include "libbrannock/key_bindings.hpp"
#include "libbrannock/options_menu.hpp"
#include "libbrannock/paths.hpp"
#include "support/headless_test.hpp"

using namespace brannock;
namespace fs = std::filesystem;

namespace {

// The tests queue key events in the script first, and options_menu then takes them in order, so
// each script has to end by leaving the menu with Escape.
class KeyBindingsTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    // The tests name actions by their place in this table: 0 jump, 1 scan, 2 scan_back, 3
    // history_previous. Changing the order breaks their indices. The flag is true only for
    // history_previous, the action expected to keep F1 when jump takes that key.
    key_bindings().set_actions({
        {"jump", "jump", {{key::Up, mod::None}, {key::W, mod::None}}, false},
        {"scan", "scan", {{key::R, mod::None}}, false, {pad::North}},
        {"scan_back", "scan back", {{key::R, mod::Shift}}, false},
        {"history_previous", "previous message", {{key::F1, mod::None}}, true},
    });
  }
  void TearDown() override {
    // Setting writes are finished before the file goes, so that a late one cannot put config.ini
    // back for the next test.
    ConfigService::get_instance().finish_setting_writes();
    fs::remove(config_file());
  }
  static fs::path config_file() { return fs::path(PathService::get_instance().gamePath) / "config.ini"; }
  // The game starting again on config.ini as it is on disk.
  static void restart() {
    // The order matters: changes still being written must reach the disk, and the values in memory
    // must be cleared, or a setting absent from the file could seem to have been read from it.
    ConfigService& config = ConfigService::get_instance();
    config.finish_setting_writes();
    config.localConfig.clear();
    config.read_local_config();
    key_bindings().restore();
  }
  // Builds an event to hand straight to action_for, without the script or a menu.
  static Event press(Key k, Mod m = mod::None) {
    Event e;
    e.type = EventType::KeyDown;
    e.key = k;
    e.mod = m;
    return e;
  }
  // Options > Controls, the last group: Shift+Tab from the speech entries.
  void open_controls() { script().press(key::Tab, mod::LShift); }

  SoundBank bank;
};

}  // namespace

TEST_F(KeyBindingsTest, NamesReadAndWrittenAsConfigKeepsThem) {
  const struct {
    const char* name;
    KeyChord chord;
  } cases[] = {{"Left Ctrl", {key::LCtrl, mod::None}}, {"PageUp", {key::PageUp, mod::None}},
               {"Shift+R", {key::R, mod::Shift}},     {"Alt+Delete", {key::Delete, mod::Alt}},
               {"Comma", {key::Comma, mod::None}},    {"Space", {key::Space, mod::None}}};
  for (const auto& c : cases) {
    // Each pair is checked both ways, so a name written to config.ini reads back as the same
    // chord.
    EXPECT_EQ(chord_name(c.chord), c.name);
    EXPECT_EQ(chord_from_name(c.name), c.chord) << c.name;
  }
  EXPECT_EQ(chord_from_name("w"), (KeyChord{key::W, mod::None})) << "letters in either case";
  EXPECT_FALSE(chord_from_name("Shift+"));
  EXPECT_FALSE(chord_from_name("Nonsense"));
}

TEST_F(KeyBindingsTest, AShiftedKeyIsNotAlsoThePlainOne) {
  KeyBindings& b = key_bindings();
  // The answer is an index that may be absent. Index 0 is jump, a real action, so only the empty
  // answer means that no action has the key.
  EXPECT_EQ(b.action_for(press(key::R)), 1u);
  EXPECT_EQ(b.action_for(press(key::R, mod::LShift)), 2u);
  // Shift+R has an entry of its own and goes to scan_back, but nothing is bound to Shift+W, so the
  // plain W of jump answers.
  EXPECT_EQ(b.action_for(press(key::W, mod::LShift)), 0u) << "a plain key acts whatever is held with it";
  EXPECT_FALSE(b.action_for(press(key::Q)));
}

TEST_F(KeyBindingsTest, ConfigMovesAnActionAndBadLinesKeepTheDefault) {
  // The temporary stream closes at the end of this statement, so the text is on disk before
  // restart reads it. The three lines are a valid list, a key name that is unknown and an action
  // that is unknown.
  std::ofstream(config_file()) << "[keys]\njump = Space, Left Ctrl\nscan = Nonsense\nflying = X\n";
  testing::internal::CaptureStdout();
  restart();
  const std::string log = testing::internal::GetCapturedStdout();
  KeyBindings& b = key_bindings();
  EXPECT_EQ(b.entry_text(0), "jump: Space, Left Ctrl");
  // The configured list replaces the defaults instead of adding to them, so Up no longer belongs
  // to jump.
  EXPECT_FALSE(b.action_for(press(key::Up))) << "the old key stops acting";
  EXPECT_EQ(b.keys_text(1), "R");
  EXPECT_NE(log.find("config.ini: keys \"scan\" = \"Nonsense\" names no key the game knows; the default R stays\n"),
            std::string::npos) << log;
  EXPECT_NE(log.find("config.ini: keys \"flying\" is no action of the game"), std::string::npos) << log;
}

TEST_F(KeyBindingsTest, ControlsBindNameAConflictAndReset) {
  // Jump onto R: R is scan's, and the player moves it.
  open_controls();
  // Return on jump asks for a key and R is taken. As R belongs to scan, a question follows, where
  // Down reaches the first answer, moving the key, and Return chooses it.
  script().press(key::Return).press(key::R).press(key::Down).press(key::Return);
  // Scan onto F1, keeping both: F1 stays the history's too.
  script().press(key::Down).press(key::Return).press(key::F1).press(key::Down).press(key::Down).press(key::Return);
  script().press(key::Escape);
  options_menu(bank);
  KeyBindings& b = key_bindings();
  // The one new key replaces both Up and W.
  EXPECT_EQ(b.keys_text(0), "R");
  EXPECT_EQ(b.keys_text(1), "F1");
  EXPECT_EQ(b.keys_text(3), "F1");
  const std::vector<std::string> said = spoken().texts();
  for (const char* heard : {"Controls. jump: Up, W", "Press the key or gamepad button for jump. Escape leaves it as it is.",
                            "R is already scan.", "jump: R", "F1 is already previous message."}) {
    EXPECT_NE(std::find(said.begin(), said.end(), heard), said.end()) << heard;
  }

  // Remembered across a restart.
  restart();
  EXPECT_EQ(b.keys_text(0), "R");
  EXPECT_EQ(b.keys_text(1), "F1");

  // The history key never goes without one: moved to jump, F1 stays on it as well.
  open_controls();
  // The same answer that took R from scan is chosen here, yet history_previous still has F1
  // afterwards.
  script().press(key::Return).press(key::F1).press(key::Down).press(key::Return).press(key::Escape);
  options_menu(bank);
  EXPECT_EQ(b.keys_text(0), "F1");
  EXPECT_EQ(b.keys_text(3), "F1");

  // Reset: the defaults, and nothing left in config.ini.
  open_controls();
  // End goes to the last entry, which is the reset.
  script().press(key::End).press(key::Return).press(key::Escape);
  options_menu(bank);
  EXPECT_EQ(b.keys_text(0), "Up, W");
  // A moved key left behind in config.ini would come back here in place of the defaults.
  restart();
  EXPECT_EQ(b.keys_text(0), "Up, W");
  EXPECT_EQ(b.keys_text(1), "R");
}

TEST_F(KeyBindingsTest, AModifierAloneBindsOnItsReleaseAndWithAKeyAsAChord) {
  open_controls();
  // Down and up are sent apart because a modifier may be the start of a chord: only its release,
  // with no other key between, binds it alone.
  script().press(key::Return).key_down(key::LShift).key_up(key::LShift);
  // Q completes the chord while Alt is held, so the later release of Alt must not bind Left Alt
  // over it. The chord is named Alt+Q without a side, while a lone modifier keeps its side, as in
  // Left Shift.
  script().press(key::Down).press(key::Return).key_down(key::LAlt).press(key::Q, mod::LAlt).key_up(key::LAlt);
  script().press(key::Down).press(key::Return).press(key::Escape);  // Escape leaves scan back as it was
  script().press(key::Escape);
  options_menu(bank);
  EXPECT_EQ(key_bindings().keys_text(0), "Left Shift");
  EXPECT_EQ(key_bindings().keys_text(1), "Alt+Q");
  EXPECT_EQ(key_bindings().keys_text(2), "Shift+R");
}

TEST_F(KeyBindingsTest, APadButtonBindsAsAKeyDoesAndIsKeptInPad) {
  // A pad event carries its button in the key field. The same event serves as the scripted press
  // and as the later question to action_for.
  Event north;
  north.type = EventType::PadDown;
  north.key = pad::North;
  open_controls();
  script().press(key::Return).event(north).press(key::Down).press(key::Return).press(key::Escape);
  options_menu(bank);
  KeyBindings& b = key_bindings();
  EXPECT_EQ(b.buttons_text(0), "North");
  // North was the only button of scan, so moving it to jump leaves scan with none.
  EXPECT_EQ(b.buttons_text(1), "no button");
  EXPECT_EQ(b.action_for(north), 0u);
  const std::vector<std::string> said = spoken().texts();
  EXPECT_NE(std::find(said.begin(), said.end(), "North is already scan."), said.end());
  restart();
  EXPECT_EQ(b.buttons_text(0), "North");
  EXPECT_EQ(b.buttons_text(1), "no button");
  EXPECT_EQ(b.keys_text(0), "Up, W") << "the keys stay as they were";
}
