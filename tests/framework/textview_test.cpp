#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "libbrannock/textview.hpp"
#include "libbrannock/volume.hpp"
#include "support/headless_test.hpp"
#include "support/test_files.hpp"

using namespace brannock;
using Texts = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

const std::string usage =
    "Press space to read the whole text. Use up and down arrows to navigate the text line by line. "
    "Press c to copy the current line to the clipboard or t to copy the entire text. "
    "Press enter or escape when you are done reading.";

Event key_event(Key k) {
  Event e;
  e.type = EventType::KeyDown;
  e.key = k;
  return e;
}

Event text_event(const std::string& text) {
  Event e;
  e.type = EventType::TextInput;
  e.text = text;
  return e;
}

}  // namespace

// ---- the text viewer --------------------------------------------------------------------

class TextViewerTest : public HeadlessTest {
 protected:
  // What the clipboard was given, and whether it takes it.
  Texts copied;
  bool clipboardWorks = true;

  void SetUp() override {
    HeadlessTest::SetUp();
    set_clipboard_function([this](const std::string& text) {
      copied.push_back(text);
      return clipboardWorks;
    });
  }
};

TEST_F(TextViewerTest, FirstViewerGivesTheUsageAndStaysWithinItsEnds) {
  const Texts lines = {"Level 1\n", "   \n", "Zombies: 3"};
  script()
      .press(key::Up)  // nothing before the first entry
      .press(key::Down)
      .press(key::S)
      .press(key::Down)
      .press(key::Down)  // nothing after "End of text."
      .press(key::W, mod::None, 300)  // the same line again, past the repeat suppression
      .press(key::Space)
      .press(key::Return);
  display_text(lines);
  EXPECT_EQ(spoken().texts(),
            (Texts{usage, "Level 1\n", "Zombies: 3", "End of text.", "Zombies: 3", "Level 1\n\n   \n\nZombies: 3"}));
  EXPECT_TRUE(text_viewer_usage_given());

  // Later viewers start at the first line.
  spoken().clear();
  script().press(key::Escape);
  display_text(lines);
  EXPECT_EQ(spoken().texts(), (Texts{"Level 1\n"}));
}

TEST_F(TextViewerTest, EmptyTextStillEndsWithEndOfText) {
  script().press(key::Down).press(key::Return);
  display_text({});
  EXPECT_EQ(spoken().texts(), (Texts{usage, "End of text."}));
  spoken().clear();
  clock().advance(1000);
  script().press(key::Up).press(key::Return);
  display_text({"", " "});
  EXPECT_EQ(spoken().texts(), (Texts{"End of text."}));
}

TEST_F(TextViewerTest, CopiesTheLineOrTheWholeTextAndReportsFailure) {
  const Texts lines = {"first\n", "\n", "second"};
  script().press(key::Down).press(key::C).press(key::T).press(key::Return);
  display_text(lines);
  // The whole text goes over as it is: the lines' own breaks, nothing added between them.
  EXPECT_EQ(copied, (Texts{"first\n", "first\n\nsecond"}));
  EXPECT_EQ(spoken().texts(), (Texts{usage, "first\n", "Copied first\n to the clipboard.",
                                     "Copied entire message to the clipboard."}));

  clipboardWorks = false;
  spoken().clear();
  const std::string failed = "Failed to copy the text to the clipboard.";
  script().press(key::C).press(key::T, mod::None, 300).press(key::Down).press(key::Return);
  display_text(lines);
  EXPECT_EQ(spoken().texts(), (Texts{"first\n", failed, failed, "second"}));  // and the viewer goes on
}

TEST_F(TextViewerTest, AltWithVolumeKeysAdjustsLevelsAndNothingElse) {
  struct Case {
    Key key;
    double master, bgm, sfx;
  };
  const Case cases[] = {
      {key::PageUp, 0.6, 0.5, 0.5},   {key::PageDown, 0.4, 0.5, 0.5}, {key::Home, 0.5, 0.6, 0.5},
      {key::End, 0.5, 0.4, 0.5},      {key::Insert, 0.5, 0.5, 0.6},   {key::Delete, 0.5, 0.5, 0.4},
      {key::Escape, 0.5, 0.5, 0.5},   {key::Return, 0.5, 0.5, 0.5},   {key::Down, 0.5, 0.5, 0.5},
  };
  for (const Case& c : cases) {
    fw->reset();
    VolumeService& volume = VolumeService::get_instance();
    volume.masterVolume = volume.bgmVolume = volume.sfxVolume = 0.5;
    SoundBank bank;
    bank.set("hum", test_clip());
    Channel ch = play_sound(bank, "hum", {.loop = true});  // plays at 0.25
    script().press(c.key, mod::LAlt).press(key::Escape);
    display_text({"Only line"});
    EXPECT_DOUBLE_EQ(volume.masterVolume, c.master) << c.key;
    EXPECT_DOUBLE_EQ(volume.bgmVolume, c.bgm) << c.key;
    EXPECT_DOUBLE_EQ(volume.sfxVolume, c.sfx) << c.key;
    // A playing sound follows the new level at once.
    EXPECT_NEAR(Mixer::get_instance().state(ch.index).v, c.master * c.sfx, 1e-9) << c.key;
    // Nothing is spoken for Alt keys, and Alt with Escape or Return did not leave the viewer.
    EXPECT_EQ(spoken().texts(), (Texts{usage})) << c.key;
    EXPECT_EQ(script().remaining(), 1u) << c.key;
  }
}

TEST_F(TextViewerTest, KeysArrivingWhileOneIsHandledAreLost) {
  script().key_down(key::Down);
  script().at(0, key_event(key::Down));  // queued behind the first press
  script().key_up(key::Down).press(key::Down).press(key::Return);
  display_text({"a", "b", "c"});
  EXPECT_EQ(spoken().texts(), (Texts{usage, "a", "b"}));
}

// ---- text entry -------------------------------------------------------------------------

class TextEntryTest : public HeadlessTest {};

TEST_F(TextEntryTest, ReturnAndEscape) {
  script().press(key::Return);
  EXPECT_EQ(get_input(), std::optional<std::string>(""));
  EXPECT_EQ(spoken().texts(), (Texts{"Enter text: Empty text field", "Submitted: empty"}));

  spoken().clear();
  script().press(key::Escape);
  EXPECT_EQ(get_input("Your name:", "Ann"), std::nullopt);
  EXPECT_EQ(spoken().texts(), (Texts{"Your name: Default text: Ann", "Cancelled"}));
}

TEST_F(TextEntryTest, TypingSpeaksNamesAndEditingKeysSpeakWhatTheyDo) {
  script()
      .type("a b!")  // a, space, b, exclamation mark
      .press(key::Left)
      .press(key::Left)
      .press(key::Backspace)  // the space
      .press(key::Home)
      .press(key::Delete)  // a
      .press(key::Backspace, mod::None, 300)
      .press(key::End)
      .press(key::Delete, mod::None, 300)
      .press(key::Up)
      .press(key::RCtrl)
      .press(key::Return);
  EXPECT_EQ(get_input("Name:"), std::optional<std::string>("b!"));
  EXPECT_EQ(spoken().texts(), (Texts{"Name: Empty text field", "a", "space", "b", "exclamation mark", "!", "b",
                                     "  deleted", "Beginning of text", "a deleted", "Nothing to delete", "End of text",
                                     "Nothing to delete", "b!", "Name: Empty text field", "Submitted: b!"}));
}

TEST_F(TextEntryTest, ArrowsAnnounceTheCharacterPassedAndTheEnds) {
  script()
      .press(key::Left)  // over "c"
      .press(key::Left)  // over "b"
      .press(key::Left)  // to the start: "Beginning of text" rather than "a"
      .press(key::Left, mod::None, 300)
      .press(key::Right)
      .press(key::Right)
      .press(key::Right)  // over the last: "c", then "End of text"
      .press(key::Right, mod::None, 300)
      .press(key::Down)
      .press(key::Return);
  EXPECT_EQ(get_input("Name:", "abc"), std::optional<std::string>("abc"));
  EXPECT_EQ(spoken().texts(), (Texts{"Name: Default text: abc", "c", "b", "Beginning of text", "Beginning of text",
                                     "a", "b", "c", "End of text", "End of text", "abc", "Submitted: abc"}));
  for (const auto& m : spoken().messages) {
    EXPECT_TRUE(m.interrupt);
    EXPECT_EQ(m.priority, Priority::Normal);
  }
}

TEST_F(TextEntryTest, EmptyFieldReadsAsEmpty) {
  script().press(key::Up).press(key::Left).press(key::Right).press(key::Backspace).press(key::Return);
  get_input();
  EXPECT_EQ(spoken().texts(), (Texts{"Enter text: Empty text field", "Empty text field", "Beginning of text",
                                     "End of text", "Nothing to delete", "Submitted: empty"}));
}

TEST_F(TextEntryTest, TextThatArrivesWithItsKeyIsNotDropped) {
  // The keyboard sends the key and its text together; the text must survive the key's handling.
  script().key_down(key::Q).at(0, text_event("q")).key_up(key::Q).press(key::Return);
  EXPECT_EQ(get_input(), std::optional<std::string>("q"));
}

TEST_F(TextEntryTest, UnusualCharactersStayIntactAndAreSpokenSensibly) {
  const std::string eAcute = "e\xCC\x81";          // e + combining acute
  const std::string grin = "\xF0\x9F\x98\x80";     // 4-byte emoji
  const std::string flag = "\xF0\x9F\x87\xAC\xF0\x9F\x87\xA7";  // two regional indicators
  script()
      .text("\t\x01\xC2\xA0")  // control characters and a no-break space type nothing
      .text("e")
      .text("\xCC\x81")  // the mark joins the e before it
      .text(grin)
      .text("\xF0\x9F\x87\xAC")
      .text("\xF0\x9F\x87\xA7")
      .text("x\ny")  // several characters at once are read together
      .press(key::Backspace)
      .press(key::Backspace)
      .press(key::Backspace)
      .press(key::Left)
      .press(key::Left)
      .press(key::Return);
  auto result = get_input("Name:", "\xFF");  // a broken byte in the default text is kept
  EXPECT_EQ(result, std::optional<std::string>("\xFF" + eAcute + grin));
  EXPECT_EQ(spoken().texts(), (Texts{"Name: Default text: \xFF", "e", eAcute, grin, "\xF0\x9F\x87\xAC", flag, "xy",
                                     "y deleted", "x deleted", flag + " deleted", grin, eAcute,
                                     "Submitted: \xFF" + eAcute + grin}));
}

TEST(CharacterSplitting, KeepsClustersAndJoinsBackToTheSameText) {
  const std::string samples[] = {"plain", "e\xCC\x81t\xC3\xA9", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9",
                                 "\xFF\xC3", "\xE2\x82", "a\x01" "b"};
  for (const auto& s : samples) {
    std::string back;
    for (const auto& c : split_characters(s)) back += c;
    EXPECT_EQ(back, s);
  }
  EXPECT_EQ(split_characters("e\xCC\x81t").size(), 2u);
  EXPECT_EQ(split_characters("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9").size(), 1u);  // joined emoji
  EXPECT_EQ(split_characters("\xE2\x82").size(), 2u);  // a cut-off sequence: two broken bytes
  EXPECT_EQ(spoken_character(" "), "space");
  EXPECT_EQ(spoken_character("~"), "tilde");
  EXPECT_EQ(spoken_character("Q"), "Q");
}

// ---- pause and the Escape poll ----------------------------------------------------------

namespace {

// Looks at the mixer each time the code waits for a key, to see what the player hears meanwhile.
class WatchingInput : public ScriptedInput {
 public:
  std::function<void()> onWait;
  bool wait(Event& out, int timeoutMs) override {
    if (onWait) onWait();
    return ScriptedInput::wait(out, timeoutMs);
  }
};

fs::path write_music_wav() {
  fs::path path = fs::temp_directory_path() / ("mirk-pause-music-" + std::to_string(::getpid()) + ".wav");
  testfiles::write_wav(path, 22050);
  return path;
}

}  // namespace

class PauseTest : public HeadlessTest {};

TEST_F(PauseTest, EverythingStopsUntilBackspaceAndResumesWhereItWas) {
  Mixer& mixer = Mixer::get_instance();
  fs::path music = write_music_wav();
  ASSERT_TRUE(mixer.play_music(music.string(), 0.5));
  SoundBank bank;
  bank.set("shot", test_clip(1.0));
  bank.set("hum", test_clip(1.0));
  Channel shot = play_sound(bank, "shot");
  Channel hum = play_sound(bank, "hum", {.loop = true});
  clock().advance(400);

  auto input = std::make_unique<WatchingInput>();
  WatchingInput& watched = *input;
  Input::get_instance().set_backend(std::move(input));
  int waits = 0, silentWaits = 0;
  watched.onWait = [&] {
    ++waits;
    if (mixer.state(shot.index).paused && mixer.state(hum.index).paused && mixer.music_paused()) ++silentWaits;
  };
  watched.press(key::A, mod::None, 1000).press(key::Escape).press(key::Backspace, mod::None, 5000);
  pause_game();

  EXPECT_EQ(spoken().texts(), (Texts{"Game paused, press backspace to resume."}));
  EXPECT_GT(waits, 0);
  EXPECT_EQ(silentWaits, waits);  // silent the whole time, other keys ignored
  EXPECT_FALSE(mixer.music_paused());
  EXPECT_TRUE(mixer.music_playing());
  EXPECT_FALSE(mixer.state(hum.index).paused);
  // The one-shot picks up where it was: 600 ms of it are still to play.
  EXPECT_TRUE(mixer.is_busy(shot));
  clock().advance(599);
  EXPECT_TRUE(mixer.is_busy(shot));
  clock().advance(1);
  EXPECT_FALSE(mixer.is_busy(shot));
  EXPECT_TRUE(mixer.is_busy(hum));
  mixer.stop_music();
  fs::remove(music);
}

TEST_F(PauseTest, CheckForExitTakesEveryPendingEvent) {
  script().press(key::A).press(key::Escape);
  EXPECT_TRUE(check_for_exit());
  EXPECT_TRUE(script().exhausted());

  script().press(key::A).text("a");
  EXPECT_FALSE(check_for_exit());
  EXPECT_TRUE(script().exhausted());
  EXPECT_FALSE(check_for_exit());

  // Only what has already arrived counts; a later Escape is left for whoever asks next.
  script().press(key::Escape, mod::None, 100);
  EXPECT_FALSE(check_for_exit());
  EXPECT_FALSE(script().exhausted());
}
