// The player's sound and display settings: chosen in the options menu's groups, kept in config.ini, and heard
// in the gains and the mix, or seen on the window's pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include "libbrannock/config_service.hpp"
#include "libbrannock/display.hpp"
#include "libbrannock/options_menu.hpp"
#include "libbrannock/paths.hpp"
#include "libbrannock/player_settings.hpp"
#include "libbrannock/positional.hpp"
#include "support/headless_test.hpp"

using namespace brannock;
namespace fs = std::filesystem;

namespace {

// Drives the settings from three ends: scripted keys through options_menu, config.ini text through
// restart_on, or plain writes to player_settings(). The effect is then read from what was spoken,
// the mixer's table, mixed samples or the window's pixels. Settings, config, mixer and display are
// shared by the whole process, so a test that claims a value came from the file first puts another
// value in its place. Keys are queued in full, Escape last, before options_menu runs.
class PlayerSettingsTest : public HeadlessTest {
 protected:
  void TearDown() override {
    // Writes still under way are finished before the file is removed; one landing afterwards would
    // leave a config.ini for the next test to read.
    ConfigService::get_instance().finish_setting_writes();
    fs::remove(config_file());
  }
  static fs::path config_file() { return fs::path(PathService::get_instance().gamePath) / "config.ini"; }

  // The game starting again on config.ini as it is on disk.
  static void restart_on(const std::optional<std::string>& text = std::nullopt) {
    // The order matters. Pending writes are finished first, or they could land on top of the given
    // text. The config in memory is emptied before reading, so a key absent from the file can't
    // live on from before. Only then does restore() apply what was read. Without text the file is
    // left as the last writes made it.
    ConfigService& config = ConfigService::get_instance();
    config.finish_setting_writes();
    if (text) std::ofstream(config_file()) << *text;
    config.localConfig.clear();
    config.read_local_config();
    player_settings().restore();
  }

  // What restore() printed.
  static std::string restored_output(const std::string& text) {
    std::ostringstream out;
    // std::cout writes into a local buffer for the length of the restart. Its own buffer must be
    // put back before this function returns, as the local one is destroyed then.
    std::streambuf* was = std::cout.rdbuf(out.rdbuf());
    restart_on(text);
    std::cout.rdbuf(was);
    return out.str();
  }

  bool said(const std::string& text) {
    // Matches a whole spoken message, not a part of one, and says nothing about the order of
    // messages.
    const std::vector<std::string> texts = spoken().texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }

  // Starts with no clips; tests that play something set their own, and the menu tests hand it over
  // as it is.
  SoundBank bank;
};

}  // namespace

TEST_F(PlayerSettingsTest, SoundSettingsAreChosenInTheirGroupHeardAndKeptForTheNextStart) {
  script().press(key::Tab).press(key::Right);        // Sound: mono on
  script().press(key::Down).press(key::Right);       // swap on
  // Cues start at 1 and each Left takes off 0.1, so 90 and then 80 are spoken.
  script().press(key::Down).press(key::Left).press(key::Left);  // cues 80
  script().press(key::Tab, mod::Shift).press(key::Tab, mod::Shift);  // back round to Sound
  script().press(key::Escape);
  options_menu(bank);
  for (const char* heard : {"Sound. mono sound: off", "mono sound: on", "left and right swapped: on",
                            "warning cue volume: 90", "warning cue volume: 80", "Speech. speech rate: the server's own"}) {
    EXPECT_TRUE(said(heard)) << heard;
  }
  EXPECT_TRUE(player_settings().sound.mono);
  EXPECT_TRUE(player_settings().sound.swap);
  EXPECT_DOUBLE_EQ(player_settings().sound.cues, 0.8);

  // Another start reads them back; only what was changed is in the file.
  ConfigService::get_instance().finish_setting_writes();
  // The file is parsed by a document of its own, so these values come from the disk and not from
  // the config service's memory. The menu speaks 80 where the file holds 0.8.
  IniDocument disk;
  disk.read_file(config_file().string());
  EXPECT_EQ(disk.get("sound", "mono"), "on");
  EXPECT_EQ(disk.get("sound", "swap"), "on");
  EXPECT_EQ(disk.get("sound", "cues"), "0.8");
  // Back to the defaults, so that the checks after the restart can pass only if the file was read.
  player_settings().sound = {};
  restart_on();
  EXPECT_TRUE(player_settings().sound.mono);
  EXPECT_TRUE(player_settings().sound.swap);
  EXPECT_DOUBLE_EQ(player_settings().sound.cues, 0.8);
}

TEST_F(PlayerSettingsTest, AValueNotOfTheSettingIsNamedOnceAndTheDefaultStays) {
  // Two bad values stand around a good one: swap must still be taken, and each bad key gets its
  // own line, in the order mono, cues.
  const std::string out = restored_output("[sound]\nmono = yes\ncues = 1.5\nswap = on\n");
  EXPECT_EQ(out,
            "config.ini: sound \"mono\" = \"yes\" is not off or on; the default off stays\n"
            "config.ini: sound \"cues\" = \"1.5\" is not 0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9 or 1; "
            "the default 1 stays\n");
  EXPECT_FALSE(player_settings().sound.mono);
  EXPECT_DOUBLE_EQ(player_settings().sound.cues, 1.0);
  EXPECT_TRUE(player_settings().sound.swap);
  // The same bad mono is given again and must now be silent, which relies on the call above having
  // already named it.
  EXPECT_EQ(restored_output("[sound]\nmono = yes\ncues = 0.50\n"), "");  // said once a run; 0.50 is 0.5
  EXPECT_DOUBLE_EQ(player_settings().sound.cues, 0.5);
}

TEST_F(PlayerSettingsTest, MonoAndSwapAreInEveryGain) {
  struct Case {
    bool mono, swap;
    Pos object;
    std::optional<double> centre;
  };
  // The first four cases have no centre distance, so gains fall with distance; the last two use
  // the directional form. For an object at 3 the plain gains are about 0.487 and 0.650: swapped
  // they become 0.650 and 0.487, in mono both are 0.650. At 5 with centre 0 they are 0.505 and 1,
  // so mono gives 1 on both sides, swap or not.
  const Case cases[] = {{false, true, 3, {}}, {false, true, -6, {}}, {true, false, 3, {}}, {true, false, -6, {}},
                        {true, true, 5, 0.0}, {false, true, 5, 0.0}};
  for (const Case& c : cases) {
    // Plain gains are taken with default settings, so the flags of the case before must be cleared
    // first.
    player_settings().sound = {};
    const Gains plain = get_stereo_panning(0, c.object, c.centre);
    player_settings().sound.mono = c.mono;
    player_settings().sound.swap = c.swap;
    const Gains heard = get_stereo_panning(0, c.object, c.centre);
    const double louder = std::max(plain.left, plain.right);
    EXPECT_DOUBLE_EQ(heard.left, c.mono ? louder : plain.right) << c.object.x;
    EXPECT_DOUBLE_EQ(heard.right, c.mono ? louder : plain.left) << c.object.x;
  }
}

TEST_F(PlayerSettingsTest, InMonoWhatIsBehindTheListenerIsMuffled) {
  bank.set("hum", test_clip(1.0));
  Mixer& mixer = Mixer::get_instance();
  // Facing 1 looks towards larger x. From 10, the sound at 13 is ahead and the one at 7 behind,
  // both 3 away, so only the direction tells them apart.
  set_listener_facing(1);
  Channel ahead = obj_play(bank, "hum", 10, 13);
  Channel behind = obj_play(bank, "hum", 10, 7);
  EXPECT_FALSE(mixer.table()[behind.index].muffled) << "only in mono";
  player_settings().sound.mono = true;
  // The channels were started before mono was turned on; the update is what brings their muffling
  // up to date, and again after the turn below.
  obj_update(ahead, 10, 13);
  obj_update(behind, 10, 7);
  EXPECT_FALSE(mixer.table()[ahead.index].muffled);
  EXPECT_TRUE(mixer.table()[behind.index].muffled);
  set_listener_facing(-1);  // the player turns round
  obj_update(ahead, 10, 13);
  obj_update(behind, 10, 7);
  EXPECT_TRUE(mixer.table()[ahead.index].muffled);
  EXPECT_FALSE(mixer.table()[behind.index].muffled);
  EXPECT_TRUE(play_sound(bank, "hum", {.playerPos = Pos(10), .objPos = Pos(12)}));
}

TEST_F(PlayerSettingsTest, TheMuffleTakesTheEdgeOffAndMonoGivesBothSidesOneMix) {
  // A square wave at the mix rate's highest pitch, on the left only.
  std::vector<int16_t> samples(2000);
  // Samples are interleaved, left then right, so 2000 of them make 1000 frames. The sign flips at
  // every frame and the right side stays 0.
  for (size_t f = 0; f < samples.size() / 2; ++f) samples[2 * f] = f % 2 ? 10000 : -10000;
  ClipPtr clip = Clip::from_samples(samples);
  auto swing = [](const std::vector<int16_t>& out) {
    int most = 0;
    // Only the left side is measured, and from frame 500 on, which leaves out how the muffle
    // starts up.
    for (size_t f = 500; f < out.size() / 2; ++f) most = std::max(most, std::abs(out[2 * f]));
    return most;
  };
  std::vector<int16_t> plain(samples.size()), muffled(samples.size());
  Voice a{clip->pcm().data(), clip->frames(), 0, false, true, false};
  // Copied before either voice is mixed, so both begin at the same frame and in the same state.
  Voice b = a;
  mix_voice(a, plain.data(), clip->frames(), VoiceLevels{});
  mix_voice(b, muffled.data(), clip->frames(), VoiceLevels{.muffled = true});
  EXPECT_EQ(swing(plain), 10000);
  EXPECT_LT(swing(muffled), 10000 / 4);

  fold_to_mono(plain.data(), clip->frames());
  // Each side becomes half the sum of the two: -10000 on the left and 0 on the right give -5000 on
  // both.
  for (size_t f = 0; f < clip->frames(); ++f) {
    EXPECT_EQ(plain[2 * f], plain[2 * f + 1]);
    EXPECT_EQ(plain[2 * f], samples[2 * f] / 2);
  }
}

TEST_F(PlayerSettingsTest, TheCueVolumeScalesOnlyTheWarningCues) {
  bank.set("edge", test_clip(1.0));
  player_settings().sound.cues = 0.3;
  Mixer& mixer = Mixer::get_instance();
  // The object is to the right with centre distance 0, so the plain gains are 0.505 and 1; the cue
  // setting makes them 0.1515 and 0.3. The second sound has the same priority but no cue flag and
  // stays at 1, so it is the flag that scales. The third has no positions, and there the scale
  // shows in v.
  Channel cue = play_sound(bank, "edge", {.playerPos = Pos(0), .objPos = Pos(2), .centerDistance = 0.0,
                                          .priority = SoundPriority::important, .cue = true});
  Channel important = play_sound(bank, "edge", {.playerPos = Pos(0), .objPos = Pos(2), .centerDistance = 0.0,
                                                .priority = SoundPriority::important});
  Channel plainCue = play_sound(bank, "edge", {.cue = true});
  EXPECT_DOUBLE_EQ(mixer.table()[cue.index].right, 0.3);
  EXPECT_DOUBLE_EQ(mixer.table()[cue.index].left, 0.3 * 0.505);
  EXPECT_DOUBLE_EQ(mixer.table()[important.index].right, 1.0);
  EXPECT_DOUBLE_EQ(mixer.table()[plainCue.index].v, 0.3);
}

namespace {

// Where the window shows anything but its ground.
struct Drawn {
  // The start values lie beyond any pixel, so the first one found sets all four edges. If nothing
  // is drawn, right stays -1 and height() and the centres mean nothing.
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  int height() const { return bottom - top + 1; }
  int centre_x() const { return (left + right) / 2; }
  int centre_y() const { return (top + bottom) / 2; }
};
Drawn drawn_on(const Display& display) {
  Drawn d;
  for (int y = 0; y < display.height(); ++y) {
    for (int x = 0; x < display.width(); ++x) {
      // Anything but the exact ground colour counts, so the blended edges of letters are inside
      // the box too.
      if (display.pixel(x, y) == display.ground_colour()) continue;
      d = {std::min(d.left, x), std::min(d.top, y), std::max(d.right, x), std::max(d.bottom, y)};
    }
  }
  return d;
}

}  // namespace

TEST_F(PlayerSettingsTest, TheTextSizeGrowsTheLettersAndWrapsTheTextAtTheNewSize) {
  Display& display = Display::get_instance();
  const std::string sentence = "The gate is open and the long road east runs on under the hill";
  display.draw_message("H");
  const int plainHeight = drawn_on(display).height();
  size_t linesBefore = wrap_text(sentence, display.line_width_chars()).size();
  for (int size : {48, 72, 96}) {
    display.set_text_size(size);
    display.draw_message("H");
    const Drawn letter = drawn_on(display);
    // The height is measured against the letter at 36: at 72 it should be twice as tall, give or
    // take 4 pixels. The tolerance is whole-number division, so 48 allows 3.
    EXPECT_NEAR(letter.height(), plainHeight * size / 36.0, 2 + size / 36) << size;
    EXPECT_NEAR(letter.centre_x(), display.width() / 2, 3) << size;
    EXPECT_NEAR(letter.centre_y(), display.height() / 2, size / 4) << size;
    display.draw_message(sentence);
    EXPECT_EQ(display.last_lines().size(), wrap_text(sentence, display.line_width_chars()).size());
    EXPECT_GT(display.last_lines().size(), linesBefore) << size;
    // Each size is compared with the one before, so the line count must rise at every step and not
    // just once.
    linesBefore = display.last_lines().size();
  }
}

TEST_F(PlayerSettingsTest, TheTextAndItsGroundAreInTheChosenColours) {
  Display& display = Display::get_instance();
  struct Case {
    uint32_t text, ground;
  };
  for (Case c : {Case{0x000000, 0xFFFFFF}, Case{0xFFFF00, 0x000000}, Case{0xFFFFFF, 0x000000}}) {
    display.set_colours(c.text, c.ground);
    display.draw_message("Hall");
    const Drawn word = drawn_on(display);
    // An empty box would make the loops below meaningless, so the test stops here if no letter was
    // drawn.
    ASSERT_GE(word.right, 0) << std::hex << c.text;
    EXPECT_EQ(display.pixel(0, 0), c.ground);
    size_t inText = 0, other = 0;
    for (int y = word.top; y <= word.bottom; ++y) {
      for (int x = word.left; x <= word.right; ++x) {
        const uint32_t p = display.pixel(x, y);
        if (p == c.text) ++inText;
        if (p != c.text && p != c.ground) ++other;
      }
    }
    EXPECT_GT(inText, other) << std::hex << c.text << " letters solid in their colour, edges blended";
    // The literal is in two pieces because a is a hex digit and would otherwise be read as part of
    // the escape before it.
    display.draw_message("\xC3\x87" "a");  // a line the font renders whole
    EXPECT_EQ(display.pixel(0, 0), c.ground);
    display.clear();
    // The middle is where the word stood, so this shows that clear() took the letters away.
    EXPECT_EQ(display.pixel(display.width() / 2, display.height() / 2), c.ground);
  }
}

TEST_F(PlayerSettingsTest, FullscreenFillsTheScreenAndTheTextGrowsWithIt) {
  Display& display = Display::get_instance();
  SDL_DisplayMode screen{};
  ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &screen), 0);
  // With a screen as wide as the window, the width check after the switch would pass even if
  // nothing had changed.
  ASSERT_NE(screen.w, 800) << "the dummy screen is larger than the window";
  display.draw_message("H");
  const int windowed = drawn_on(display).height();
  display.set_fullscreen(true);
  EXPECT_EQ(display.width(), screen.w);
  EXPECT_EQ(display.height(), screen.h);
  display.draw_message("H");
  const Drawn letter = drawn_on(display);
  // The smaller ratio counts, so the text fits both ways: a 1600 by 900 screen gives 2 and 1.5,
  // and the letters grow by 1.5.
  const double scale = std::min(screen.w / 800.0, screen.h / 600.0);
  EXPECT_NEAR(letter.height(), windowed * scale, 3);
  EXPECT_NEAR(letter.centre_x(), screen.w / 2, 3);
  display.set_fullscreen(false);
  EXPECT_EQ(display.width(), 800);
  EXPECT_EQ(display.height(), 600);
}

TEST_F(PlayerSettingsTest, DisplaySettingsAreChosenInTheirGroupAndReadAtStart) {
  script().press(key::Tab, mod::Shift);                      // round from Speech to the last group
  // Each Right moves one step along the sizes, 36 to 48 to 72.
  script().press(key::Right).press(key::Right);              // text size 72
  script().press(key::Down).press(key::Right);               // black on white
  script().press(key::Down).press(key::Right);               // fullscreen
  script().press(key::Escape);
  options_menu(bank);
  for (const char* heard : {"Display. text size: 36", "text size: 72", "colours: black on white", "fullscreen: on"}) {
    EXPECT_TRUE(said(heard)) << heard;
  }
  Display& display = Display::get_instance();
  EXPECT_EQ(display.text_size(), 72);
  EXPECT_EQ(display.ground_colour(), 0xFFFFFFu);
  EXPECT_TRUE(display.fullscreen());

  // Set on the display directly, past the settings, so the file still holds the menu's choices and
  // the restart has something to bring back.
  display.set_text_size(36);
  display.set_colours(0xFFFFFF, 0);
  display.set_fullscreen(false);
  restart_on();
  EXPECT_EQ(display.text_size(), 72);
  EXPECT_EQ(display.text_colour(), 0x000000u);
  EXPECT_TRUE(display.fullscreen());

  // The size was 72 until now; a refused 40 gives the default 36, not the size last in use. The
  // two good values beside it are still applied.
  EXPECT_EQ(restored_output("[display]\ntext_size = 40\ncolours = yellow_on_black\nfullscreen = off\n"),
            "config.ini: display \"text_size\" = \"40\" is not 36, 48, 72 or 96; the default 36 stays\n");
  EXPECT_EQ(display.text_size(), 36);
  EXPECT_EQ(display.text_colour(), 0xFFFF00u);
  EXPECT_FALSE(display.fullscreen());
}

TEST_F(PlayerSettingsTest, ALatencyTheDeviceRefusesFallsBackToTheNextLargerBufferInOneLine) {
  Mixer& mixer = Mixer::get_instance();
  ASSERT_TRUE(mixer.is_open());
  std::vector<int> asked;
  mixer.set_device_opener([&](int frames) {
    // Noted before the answer is given, so refused sizes are in the list as well. The size is
    // tested first, so a refused one never reaches SDL.
    asked.push_back(frames);
    return frames >= 512 && Mix_OpenAudioDevice(mixRate, AUDIO_S16SYS, 2, frames, nullptr, 0) == 0;
  });
  bank.set("hum", test_clip(1.0));
  // Looped, so it can't come to its own end and the check after the reopening speaks only of the
  // change of device.
  Channel hum = play_sound(bank, "hum", {.loop = true});
  restart_on("[sound]\nlatency = lowest\n");
  EXPECT_EQ(asked, (std::vector<int>{256, 512}));
  EXPECT_TRUE(mixer.is_open());
  EXPECT_EQ(mixer.open_buffer_frames(), 512);
  // Compares everything spoken so far, so one message must cover both the refusal and the size
  // that worked.
  EXPECT_EQ(spoken().texts(),
            std::vector<std::string>{"The sound device cannot play with a buffer of 256 frames; it plays with 512."});
  EXPECT_TRUE(mixer.table()[hum.index].active) << "what played goes on";

  asked.clear();
  restart_on("[sound]\nlatency = normal\n");
  // 1024 is accepted at the first try, so no other size is asked for.
  EXPECT_EQ(asked, std::vector<int>{1024});
  EXPECT_EQ(mixer.open_buffer_frames(), 1024);
}
