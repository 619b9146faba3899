// The player's sound settings: chosen in the options menu's groups, kept in config.ini, and heard
// in the gains and the mix.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "libbrannock/config_service.hpp"
#include "libbrannock/options_menu.hpp"
#include "libbrannock/paths.hpp"
#include "libbrannock/player_settings.hpp"
#include "libbrannock/positional.hpp"
#include "support/headless_test.hpp"

using namespace brannock;
namespace fs = std::filesystem;

namespace {

class PlayerSettingsTest : public HeadlessTest {
 protected:
  void TearDown() override {
    ConfigService::get_instance().finish_setting_writes();
    fs::remove(config_file());
  }
  static fs::path config_file() { return fs::path(PathService::get_instance().gamePath) / "config.ini"; }

  // The game starting again on config.ini as it is on disk.
  static void restart_on(const std::optional<std::string>& text = std::nullopt) {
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
    std::streambuf* was = std::cout.rdbuf(out.rdbuf());
    restart_on(text);
    std::cout.rdbuf(was);
    return out.str();
  }

  bool said(const std::string& text) {
    const std::vector<std::string> texts = spoken().texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }

  SoundBank bank;
};

}  // namespace

TEST_F(PlayerSettingsTest, SoundSettingsAreChosenInTheirGroupHeardAndKeptForTheNextStart) {
  script().press(key::Tab).press(key::Right);        // Sound: mono on
  script().press(key::Down).press(key::Right);       // swap on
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
  IniDocument disk;
  disk.read_file(config_file().string());
  EXPECT_EQ(disk.get("sound", "mono"), "on");
  EXPECT_EQ(disk.get("sound", "swap"), "on");
  EXPECT_EQ(disk.get("sound", "cues"), "0.8");
  player_settings().sound = {};
  restart_on();
  EXPECT_TRUE(player_settings().sound.mono);
  EXPECT_TRUE(player_settings().sound.swap);
  EXPECT_DOUBLE_EQ(player_settings().sound.cues, 0.8);
}

TEST_F(PlayerSettingsTest, AValueNotOfTheSettingIsNamedOnceAndTheDefaultStays) {
  const std::string out = restored_output("[sound]\nmono = yes\ncues = 1.5\nswap = on\n");
  EXPECT_EQ(out,
            "config.ini: sound \"mono\" = \"yes\" is not off or on; the default off stays\n"
            "config.ini: sound \"cues\" = \"1.5\" is not 0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9 or 1; "
            "the default 1 stays\n");
  EXPECT_FALSE(player_settings().sound.mono);
  EXPECT_DOUBLE_EQ(player_settings().sound.cues, 1.0);
  EXPECT_TRUE(player_settings().sound.swap);
  EXPECT_EQ(restored_output("[sound]\nmono = yes\ncues = 0.50\n"), "");  // said once a run; 0.50 is 0.5
  EXPECT_DOUBLE_EQ(player_settings().sound.cues, 0.5);
}

TEST_F(PlayerSettingsTest, MonoAndSwapAreInEveryGain) {
  struct Case {
    bool mono, swap;
    Pos object;
    std::optional<double> centre;
  };
  const Case cases[] = {{false, true, 3, {}}, {false, true, -6, {}}, {true, false, 3, {}}, {true, false, -6, {}},
                        {true, true, 5, 0.0}, {false, true, 5, 0.0}};
  for (const Case& c : cases) {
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
  set_listener_facing(1);
  Channel ahead = obj_play(bank, "hum", 10, 13);
  Channel behind = obj_play(bank, "hum", 10, 7);
  EXPECT_FALSE(mixer.table()[behind.index].muffled) << "only in mono";
  player_settings().sound.mono = true;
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
  for (size_t f = 0; f < samples.size() / 2; ++f) samples[2 * f] = f % 2 ? 10000 : -10000;
  ClipPtr clip = Clip::from_samples(samples);
  auto swing = [](const std::vector<int16_t>& out) {
    int most = 0;
    for (size_t f = 500; f < out.size() / 2; ++f) most = std::max(most, std::abs(out[2 * f]));
    return most;
  };
  std::vector<int16_t> plain(samples.size()), muffled(samples.size());
  Voice a{clip->pcm().data(), clip->frames(), 0, false, true, false};
  Voice b = a;
  mix_voice(a, plain.data(), clip->frames(), VoiceLevels{});
  mix_voice(b, muffled.data(), clip->frames(), VoiceLevels{.muffled = true});
  EXPECT_EQ(swing(plain), 10000);
  EXPECT_LT(swing(muffled), 10000 / 4);

  fold_to_mono(plain.data(), clip->frames());
  for (size_t f = 0; f < clip->frames(); ++f) {
    EXPECT_EQ(plain[2 * f], plain[2 * f + 1]);
    EXPECT_EQ(plain[2 * f], samples[2 * f] / 2);
  }
}

TEST_F(PlayerSettingsTest, TheCueVolumeScalesOnlyTheWarningCues) {
  bank.set("edge", test_clip(1.0));
  player_settings().sound.cues = 0.3;
  Mixer& mixer = Mixer::get_instance();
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
