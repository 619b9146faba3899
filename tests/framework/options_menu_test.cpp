// The player's own voice and volumes, set in the options menu and kept in config.ini.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "libbrannock/config_service.hpp"
#include "libbrannock/menu.hpp"
#include "libbrannock/options_menu.hpp"
#include "libbrannock/paths.hpp"
#include "libbrannock/run_state.hpp"
#include "libbrannock/volume.hpp"
#include "support/headless_test.hpp"
#include "support/speech_server.hpp"

using namespace brannock;
namespace fs = std::filesystem;

namespace {

// Each test queues its whole key script first, then runs the menu, which takes the keys and
// returns once they lead out of it; the checks read what was spoken, what was applied to the voice
// and what reached config.ini.
class OptionsMenuTest : public HeadlessTest {
 protected:
  // Settings still waiting to be written are finished before the file is removed; a write landing
  // after the removal would leave a config.ini for the next test to read.
  void TearDown() override {
    ConfigService::get_instance().finish_setting_writes();
    fs::remove(config_file());
  }

  static fs::path config_file() { return fs::path(PathService::get_instance().gamePath) / "config.ini"; }

  // config.ini as the next start of the game reads it, once every setting given is written.
  static IniDocument config_on_disk() {
    // Setting writes may still be pending when a menu returns, so without this wait the file could
    // be read in its old state.
    ConfigService::get_instance().finish_setting_writes();
    IniDocument disk;
    disk.read_file(config_file().string());
    return disk;
  }

  static void write_config(const std::string& text) {
    ConfigService& config = ConfigService::get_instance();
    // The stream is a temporary, closed at the end of this statement, so the whole text is in the
    // file before it is read below.
    std::ofstream(config_file()) << text;
    // Options held from an earlier read are dropped, so that only the given text counts.
    config.localConfig.clear();
    config.read_local_config();
  }

  SoundBank bank;
};

}  // namespace

TEST_F(OptionsMenuTest, EachChangeIsHeardAtOnceInTheNewSettingAndKept) {
  // Two modules are offered. The catalog's entries are not the first stops in their lists: it
  // takes two Downs to reach espeak-ng, its first module, and three to reach Bob, that module's
  // second voice.
  run_state().voiceLister = [] {
    return std::optional<VoiceCatalog>(
        {{"espeak-ng", {{"Alice", "en-GB", "none"}, {"Bob", "de", "none"}}}, {"festival", {{"Carl", "en", "none"}}}});
  };
  script().press(key::Right).press(key::Right);       // speech rate
  script().press(key::Down).press(key::Left);         // speech pitch
  script().press(key::Down).press(key::Return);       // speech volume: Enter only says how
  script().press(key::Down).press(key::Return);       // voice
  script().press(key::Down).press(key::Down).press(key::Return);                   // module espeak-ng
  script().press(key::Down).press(key::Down).press(key::Down).press(key::Return);  // its voice Bob
  script().press(key::Down).press(key::Left);         // master volume
  script().press(key::Escape);
  options_menu(bank);

  const std::vector<std::string> said = spoken().texts();
  // Each line must have been said somewhere; their order and anything said between them are not
  // checked.
  for (const char* heard : {"speech rate: the server's own", "rate 10", "rate 20", "pitch -10",
                            "Use left and right arrows to change it.", "Choose a speech module", "Bob",
                            "voice: Bob, espeak-ng", "master volume 90"}) {
    EXPECT_NE(std::find(said.begin(), said.end(), heard), said.end()) << heard;
  }
  // The fields run rate, pitch, volume, module, voice, language, and an empty one means the
  // server's own setting. Two Rights from unset give rate 20, one Left gives pitch -10, and Enter
  // on volume leaves it unset.
  const VoiceSettings chosen{20, -10, {}, "espeak-ng", "Bob", "de"};
  EXPECT_EQ(voice_settings(), chosen);
  ASSERT_FALSE(spoken().applied.empty());
  EXPECT_EQ(spoken().applied.back(), chosen);
  EXPECT_DOUBLE_EQ(VolumeService::get_instance().masterVolume, 0.9);

  const IniDocument disk = config_on_disk();
  EXPECT_EQ(disk.get("speech", "rate"), "20");
  EXPECT_EQ(disk.get("speech", "pitch"), "-10");
  // A setting never changed is left out of the file altogether, not written as a zero.
  EXPECT_FALSE(disk.has_option("speech", "volume"));
  EXPECT_EQ(disk.get("speech", "module"), "espeak-ng");
  EXPECT_EQ(disk.get("speech", "voice"), "Bob");
  EXPECT_EQ(disk.get("speech", "language"), "de");
  EXPECT_EQ(disk.get("volume", "master"), "0.9");

  // The next start reads them back and hands them to the voice before it says anything.
  Speech::get_instance().reset_state();
  // The options in memory are dropped, so the values compared below have to come from the file.
  ConfigService::get_instance().localConfig.clear();
  ConfigService::get_instance().read_local_config();
  restore_voice_settings();
  EXPECT_EQ(voice_settings(), chosen);

  // Reset: nothing of the player's is sent or kept any more.
  spoken().applied.clear();
  script().press(key::End).press(key::Return).press(key::Escape);
  options_menu(bank);
  // The record was cleared just before, so this proves that the reset applies settings exactly
  // once, with every field empty.
  EXPECT_EQ(spoken().applied, std::vector<VoiceSettings>{VoiceSettings{}});
  const IniDocument afterReset = config_on_disk();
  // The speech options are removed, not written empty. The master volume is in another section and
  // outlives the reset.
  for (const char* key : {"rate", "pitch", "module", "voice", "language"}) EXPECT_FALSE(afterReset.has_option("speech", key)) << key;
  EXPECT_EQ(afterReset.get("volume", "master"), "0.9");
}

TEST_F(OptionsMenuTest, AVoiceRestedOnIsHeardInItsOwnVoiceAndTheListSaysLanguagesByName) {
  run_state().voiceLister = [] {
    return std::optional<VoiceCatalog>({{"espeak-ng", {{"Alice", "en-GB", "none"}, {"Bob", "de", "none"}}}});
  };
  script().press(key::Down).press(key::Down).press(key::Down).press(key::Return);  // voice
  script().press(key::Down).press(key::Down).press(key::Return);                   // module espeak-ng
  script().press(key::Down).press(key::Down);                                      // past its own voice to Alice
  // The third argument is the time that passes before the key arrives, so 700 is spent on Alice
  // and, with the next key, 599 on Bob. Only Alice is sampled, which puts the limit for a rest
  // above 599 and no higher than 700.
  script().press(key::Down, mod::None, 700);  // rested on Alice, then on to Bob
  script().press(key::Escape, mod::None, 599);  // not quite a rest on Bob
  script().press(key::Escape);
  options_menu(bank);

  const std::vector<std::string> said = spoken().texts();
  const auto alice = std::find(said.begin(), said.end(), "Alice, English (Great Britain)");
  // Both assertions must come before the dereference: the first makes it valid to step past Alice,
  // the second shows that something was said after her.
  ASSERT_NE(alice, said.end());
  ASSERT_NE(alice + 1, said.end());
  EXPECT_EQ(*(alice + 1), "This is how this voice sounds.");
  EXPECT_NE(std::find(said.begin(), said.end(), "Bob, German"), said.end());
  EXPECT_EQ(std::count(said.begin(), said.end(), "This is how this voice sounds."), 1);
  // Only the sample is in Alice's voice: the player's own comes back, and nothing is kept.
  const VoiceSettings aliceVoice{{}, {}, {}, "espeak-ng", "Alice", "en-GB"};
  // The exact list matters: one change to Alice for the sample and one back to the player's empty
  // settings. A third entry would mean that Bob was sampled too.
  EXPECT_EQ(spoken().applied, (std::vector<VoiceSettings>{aliceVoice, VoiceSettings{}}));
  EXPECT_EQ(voice_settings(), VoiceSettings{});
  EXPECT_FALSE(config_on_disk().has_option("speech", "voice"));
}

TEST_F(OptionsMenuTest, ALanguageIsSaidByNameAndAnUnknownOneByItsCode) {
  // Letter case and the choice of hyphen or underscore make no difference. An unknown region keeps
  // its code inside the brackets, as in "English (029)", while an unknown language gives back the
  // whole code.
  const std::pair<const char*, const char*> cases[] = {
      {"en-GB", "English (Great Britain)"}, {"en_gb", "English (Great Britain)"}, {"pt-BR", "Portuguese (Brazil)"},
      {"de", "German"},                     {"FR", "French"},                     {"en-029", "English (029)"},
      {"xx-YY", "xx-YY"},                   {"", ""},
  };
  for (const auto& [code, name] : cases) EXPECT_EQ(language_name(code), name) << code;
}

TEST_F(OptionsMenuTest, AServerThatCannotListItsVoicesIsSaidAndTheMenuGoesOn) {
  // Return on the voice entry opens no list here, so a single Escape is enough to leave the
  // options menu.
  script().press(key::Down).press(key::Down).press(key::Down).press(key::Return).press(key::Escape);
  options_menu(bank);
  const std::vector<std::string> said = spoken().texts();
  EXPECT_NE(std::find(said.begin(), said.end(), "The speech server cannot be reached, so its voices cannot be listed."),
            said.end());
  EXPECT_EQ(voice_settings(), VoiceSettings{});
}

TEST_F(OptionsMenuTest, BadValuesKeepTheServersOwnSettingWithOneLineEach) {
  // Each option is judged alone: "fast" is no number and 250 is out of range, so both stay unset,
  // while the volume of -30 and the voice from the same section are kept.
  write_config("[speech]\nrate = fast\npitch = 250\nvolume = -30\nvoice = Bob\n");
  std::vector<std::string> problems;
  const VoiceSettings read = read_voice_settings(problems);
  EXPECT_EQ(read, (VoiceSettings{{}, {}, -30, {}, "Bob", {}}));
  EXPECT_EQ(problems, (std::vector<std::string>{
                          "config.ini: speech \"rate\" is not a whole number from -100 to 100; the speech server's own setting stays",
                          "config.ini: speech \"pitch\" is not a whole number from -100 to 100; the speech server's own setting stays"}));
}

TEST_F(OptionsMenuTest, TheFallbackVoiceTakesTheSameMeaning) {
  struct Case {
    VoiceSettings settings;
    FallbackVoiceValues values;
  };
  // Zero maps to rate 175, pitch 50 and volume 50, but an unset volume gives 100, so unset and 0
  // differ there. In the last case rate 40 lies 40% of the way from 175 to 450: 175 + 110 = 285.
  // Pitch -10 gives 50 - 5 = 45. Of module, voice and language, only the language is carried over.
  const Case cases[] = {
      {{}, {175, 50, 100, std::nullopt}},
      {{-100, -100, -100, {}, {}, {}}, {80, 0, 0, std::nullopt}},
      {{100, 100, 100, {}, {}, {}}, {450, 100, 100, std::nullopt}},
      {{40, -10, 0, "espeak-ng", "Bob", "de"}, {285, 45, 50, "de"}},
  };
  for (const Case& c : cases) EXPECT_EQ(fallback_voice_values(c.settings), c.values);
}

TEST_F(OptionsMenuTest, TheMainMenuOffersOptionsRightBeforeExit) {
  // End lands on the exit entry and one Up on options, which proves that they are neighbours.
  // Right changes the rate once, and Escape returns to the main menu, not out of it, so Home and
  // Return can still choose play.
  script().press(key::End).press(key::Up).press(key::Return).press(key::Right).press(key::Escape);
  script().press(key::Home).press(key::Return);
  EXPECT_EQ(game_menu(bank), "play");
  const std::vector<std::string> said = spoken().texts();
  // Only the first five lines are compared; what is said after coming back to the main menu is
  // left open.
  EXPECT_EQ(std::vector<std::string>(said.begin(), said.begin() + 5),
            (std::vector<std::string>{"play", "exit_game", "options", "speech rate: the server's own", "rate 10"}));
}
