#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "libbrannock/clock.hpp"
#include "libbrannock/config_service.hpp"
#include "libbrannock/menu.hpp"
#include "libbrannock/paths.hpp"
#include "libbrannock/scoreboard.hpp"
#include "libbrannock/volume.hpp"
#include "support/headless_test.hpp"
#include "support/test_files.hpp"

using namespace brannock;
namespace fs = std::filesystem;

namespace {

// The player's script, with a look at the mixer each time the code takes a key: what the music
// was doing, and every play of a clip (told apart by its serial) with the levels it started at.
// The clock below looks as well whenever the code waits, so a clip that the code plays and waits
// out before it asks for the next key is seen too.
class MixerProbe : public ScriptedInput {
 public:
  struct Moment {
    bool musicPlaying;
    bool musicPaused;
    bool musicHeard;  // the device plays it: read, and started
  };
  struct Play {
    ClipPtr clip;
    double v, left, right;
  };
  bool poll(Event& out) override { return look(ScriptedInput::poll(out)); }
  bool wait(Event& out, int timeoutMs) override {
    if (onWait) onWait(timeoutMs);
    return look(ScriptedInput::wait(out, timeoutMs));
  }
  int plays_of(const ClipPtr& clip) const {
    return static_cast<int>(std::count_if(plays.begin(), plays.end(), [&](const Play& p) { return p.clip == clip; }));
  }

  void note_new_plays() {
    for (const auto& st : Mixer::get_instance().table()) {
      if (st.active && std::find(serials.begin(), serials.end(), st.serial) == serials.end()) {
        serials.push_back(st.serial);
        plays.push_back({st.clip, st.v, st.left, st.right});
      }
    }
  }

  std::function<void(int timeoutMs)> onWait;  // before each wait for the backend's next event
  std::vector<Moment> moments;
  std::vector<uint32_t> serials;
  std::vector<Play> plays;

 private:
  // Called as each event is handed over: the mixer is as the code left it before asking.
  bool look(bool delivered) {
    if (!delivered) return false;
    Mixer& mixer = Mixer::get_instance();
    moments.push_back({mixer.music_playing(), mixer.music_paused(), mixer.device_playing_music()});
    note_new_plays();
    return true;
  }
};

class ProbeClock : public ManualClock {
 public:
  ProbeClock(uint32_t now, MixerProbe& probe) : ManualClock(now), probe_(probe) {}
  void wait(uint32_t ms) override {
    probe_.note_new_plays();
    ManualClock::wait(ms);
  }

 private:
  MixerProbe& probe_;
};

}  // namespace

// Each test runs in a working folder of its own, with the menu music and, when asked, the two
// text files; the stored high scores start empty.
class MenuTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    dir_ = testfiles::fresh_dir("mirk-menu");
    fs::create_directories(dir_ / "sounds");
    fs::create_directories(dir_ / "files");
    fs::copy_file(fs::path(MIRK_RUN_DIR) / "sounds" / "music_menu.ogg", dir_ / "sounds" / "music_menu.ogg");
    inDir_.emplace(dir_);
    PathService& paths = PathService::get_instance().initialize("Mirkhallow");
    ConfigService::get_instance().set_game_info("Mirkhallow", &paths);
    fs::remove_all(config_file());
    ConfigService::get_instance().localConfig.remove_section(scoreboardSection);
    move = test_clip(0.05);
    select = test_clip(0.2);
    bank.set("menu-move", move);
    bank.set("menu-select", select);
    auto feed = std::make_unique<MixerProbe>();
    probe = feed.get();
    Input::get_instance().set_backend(std::move(feed));
    auto watching = std::make_unique<ProbeClock>(clock().ticks(), *probe);
    probeClock = watching.get();
    set_clock(std::move(watching));
  }

  MixerProbe& script() { return *probe; }
  ManualClock& clock() { return probeClock ? *probeClock : HeadlessTest::clock(); }
  void TearDown() override {
    inDir_.reset();
    fs::remove_all(dir_);
    fs::remove_all(config_file());
  }

  static fs::path config_file() { return fs::path(PathService::get_instance().gamePath) / "config.ini"; }
  void write_text_file(const char* path, const std::string& text) { std::ofstream(dir_ / path) << text; }

  // Walks the whole main menu with Down (one press more than it has entries), then chooses
  // "play" again; gives what was spoken on the way.
  std::vector<std::string> main_menu_as_spoken(const std::vector<std::string>& custom = {}) {
    spoken().clear();
    for (int i = 0; i < 12; ++i) script().press(key::Down);
    script().press(key::Home).press(key::Return);
    EXPECT_EQ(game_menu(bank, nullptr, custom), "play");
    std::vector<std::string> texts = spoken().texts();
    texts.pop_back();  // "play" again after Home
    return texts;
  }

  SoundBank bank;
  ClipPtr move, select;
  MixerProbe* probe = nullptr;
  ProbeClock* probeClock = nullptr;
  fs::path dir_;
  std::optional<testfiles::WorkingFolder> inDir_;
};

TEST_F(MenuTest, EntriesComeAndGoWithTheStoredScoresAndTheTextFiles) {
  const std::vector<std::string> plain{"play", "learn_sounds", "donate", "options", "exit_game"};
  EXPECT_EQ(main_menu_as_spoken(), plain);

  // Only zero scores stored: still no table to show.
  std::ofstream(config_file()) << "[scoreboard]\nscore_1 = 0\nname_1 = Player\n";
  EXPECT_EQ(main_menu_as_spoken(), plain);

  std::ofstream(config_file()) << "[scoreboard]\nscore_1 = 120\nname_1 = Ann\n";
  write_text_file("files/instructions.txt", "Walk right.\n");
  write_text_file("files/credits.txt", "Made by us.\n");
  EXPECT_EQ(main_menu_as_spoken({"load_game"}),
            (std::vector<std::string>{"play", "high_scores", "load_game", "learn_sounds", "instructions", "credits",
                                      "donate", "options", "exit_game"}));

  fs::remove(config_file());
  fs::remove(dir_ / "files/credits.txt");
  EXPECT_EQ(main_menu_as_spoken(), (std::vector<std::string>{"play", "learn_sounds", "instructions", "donate",
                                                            "options", "exit_game"}));
}

TEST_F(MenuTest, MainMenuStopsAtItsEndsAndAltKeysOnlyChangeVolume) {
  // Up on the first entry: nothing moves, nothing plays.
  script().press(key::Up).press(key::W);
  // Alt with Down changes nothing; Alt with Page Down lowers the master volume.
  script().press(key::Down, mod::Alt).press(key::PageDown, mod::Alt).press(key::Delete, mod::Alt);
  script().press(key::End);
  script().press(key::Down).press(key::S);  // on the last entry
  script().press(key::Home).press(key::Return);
  spoken().clear();
  EXPECT_EQ(game_menu(bank), "play");
  EXPECT_EQ(spoken().texts(), (std::vector<std::string>{"play", "exit_game", "play"}));
  EXPECT_EQ(probe->plays_of(move), 2) << "one for End, one for Home";
  EXPECT_DOUBLE_EQ(VolumeService::get_instance().masterVolume, 0.9);
  EXPECT_DOUBLE_EQ(VolumeService::get_instance().sfxVolume, 0.9);
}

TEST_F(MenuTest, MusicPlaysInTheMenuAndFadesWhenTheGameStarts) {
  Mixer& mixer = Mixer::get_instance();
  script().press(key::Down).press(key::Return);
  EXPECT_EQ(game_menu(bank, nullptr, {"load_game"}), "load_game");
  EXPECT_TRUE(probe->moments.front().musicPlaying);
  EXPECT_FALSE(mixer.music_playing()) << "faded out for the game";

  // With a play callback the menu stays, and has its music again when the game returns.
  int games = 0;
  bool musicDuringGame = true;
  script().press(key::Return).press(key::Down).press(key::Return);
  probe->moments.clear();
  spoken().clear();
  auto game = [&] {
    ++games;
    musicDuringGame = mixer.music_playing();
  };
  EXPECT_EQ(game_menu(bank, game, {"load_game"}), "load_game");
  EXPECT_EQ(games, 1);
  EXPECT_FALSE(musicDuringGame);
  EXPECT_TRUE(probe->moments.back().musicPlaying);
  auto texts = spoken().texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "play"), 2) << "spoken again after the game";
}

// The game reads the menu's music on a thread of its own, and the menu then waits for a key. The
// music must be heard as soon as it is ready, not when the player first presses something: at
// start-up, and again when a game hands back to the menu.
TEST_F(MenuTest, MusicReadOffTheGameThreadIsHeardBeforeAnyKey) {
  Mixer& mixer = Mixer::get_instance();
  mixer.set_music_read_at_once(false);  // as the game reads it
  auto held = std::make_unique<HeldMusicDecoder>();
  mixer.set_music_decoder(held->decoder());
  // Each read is held until the menu waits for a key; a wait cut in slices gives the reading
  // thread real time to finish.
  probe->onWait = [&](int timeoutMs) {
    held->release();
    if (timeoutMs >= 0 && mixer.music_loading()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  const fs::path music = dir_ / "sounds" / "music_menu.ogg";
  auto game = [&] {
    // The file changed meanwhile, so the menu reads it afresh, held like the first read.
    held = std::make_unique<HeldMusicDecoder>();
    mixer.set_music_decoder(held->decoder());
    fs::last_write_time(music, fs::last_write_time(music) + std::chrono::seconds(1));
  };
  script().pause(60000).press(key::Return);  // "play", after a minute of listening
  script().pause(60000).press(key::Down).press(key::Return);
  EXPECT_EQ(game_menu(bank, game, {"load_game"}), "load_game");
  ASSERT_EQ(probe->moments.size(), 5u);  // each key down and up taken, but the last up
  EXPECT_TRUE(probe->moments[0].musicHeard) << "silent from start-up to the first key";
  EXPECT_TRUE(probe->moments[2].musicHeard) << "silent from the game's end to the next key";
  EXPECT_FALSE(held->gave_up());
  EXPECT_EQ(held->decodes_on_game_thread(), 0);
}

TEST_F(MenuTest, ScreensFromTheMenuPauseTheMusicAndBringItBack) {
  write_text_file("files/instructions.txt", "Walk right.\nJump over graves.\n");
  // play, learn_sounds, instructions: open the instructions, read on, leave, then play.
  script().press(key::Down).press(key::Down).press(key::Return);
  script().press(key::Down).press(key::Down).press(key::Escape);
  script().press(key::Home).press(key::Return);
  spoken().clear();
  EXPECT_EQ(game_menu(bank), "play");
  auto texts = spoken().texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Walk right.\n"), texts.end());
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "instructions"), 2) << "spoken again after the screen";
  auto pausedAt = [&](size_t i) { return probe->moments[i].musicPaused; };
  // One wait per key-down and key-up: 0-4 in the menu up to Return, 5-10 in the viewer up to
  // Escape, 11 on in the menu again.
  ASSERT_EQ(probe->moments.size(), 15u);
  EXPECT_FALSE(pausedAt(4));
  EXPECT_TRUE(pausedAt(5)) << "paused while the viewer waits";
  EXPECT_TRUE(pausedAt(10));
  EXPECT_FALSE(pausedAt(11)) << "back in the menu";
  EXPECT_TRUE(probe->moments[11].musicPlaying);
}

TEST_F(MenuTest, EscapeInTheMainMenuEndsTheProgramInOrder) {
  Mixer& mixer = Mixer::get_instance();
  play_sound(bank, "menu-move", {.loop = true});
  script().press(key::Escape);
  testing::internal::CaptureStdout();
  try {
    game_menu(bank);
    ADD_FAILURE() << "the menu returned";
  } catch (const GameExit& exit) {
    EXPECT_EQ(exit.status, 0);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no step failed";
  EXPECT_FALSE(mixer.is_open());
  EXPECT_FALSE(Display::get_instance().is_open());
  EXPECT_EQ(clock().ticks(), 250u) << "the program ends half-way through the music's fade";
}

TEST_F(MenuTest, ExitEntryAndAWindowCloseRequest) {
  // A close request of the window does not leave the main menu; "exit_game" does.
  script().quit().press(key::Down).press(key::End).press(key::Return);
  spoken().clear();
  EXPECT_THROW(game_menu(bank), GameExit);
  EXPECT_EQ(spoken().texts(), (std::vector<std::string>{"play", "learn_sounds", "exit_game"}))
      << "the menu went on after the close request, to the exit entry";
  EXPECT_EQ(probe->plays_of(select), 1);
}

TEST_F(MenuTest, InstructionMenuSkipsThePromptAndStopsAtItsEnds) {
  script().press(key::Return);             // on the prompt: nothing
  script().press(key::Home);               // to the first option
  script().press(key::Up);                 // never back to the prompt
  script().press(key::End).press(key::Down);  // last, then nothing
  script().press(key::Return);
  spoken().clear();
  EXPECT_EQ(instruction_menu(bank, "Choose a pack", {"Mirk", "Hollow", "Fen"}), "Fen");
  EXPECT_EQ(spoken().texts(), (std::vector<std::string>{"Choose a pack", "Mirk", "Fen"}));
  EXPECT_EQ(probe->plays_of(move), 2);
  EXPECT_EQ(probe->plays_of(select), 1) << "for the choice, not on the prompt";
  EXPECT_GE(clock().ticks(), 200u) << "the menu waited for the whole select clip before answering";

  script().press(key::Down).press(key::Escape);
  EXPECT_EQ(instruction_menu(bank, "Choose", {"a"}), std::nullopt);
  script().quit();
  EXPECT_EQ(instruction_menu(bank, "Choose", {"a"}), std::nullopt);
}

TEST(SoundBrowser, ExclusionsAndCategories) {
  SoundBank bank;
  for (const char* key : {"zombie", "_finish_level", "Game-Intro", "music_menu", "weapons/shovel", "weapons/axe",
                          "weapons/sub/_hidden", "ambience/wind", "pack/Ambience/rain", "pack/deep/ambience/x",
                          ".git/blob", "pack/.cache/y", "root/bell", "alpha", "pack/music_menu2"}) {
    bank.set(key, nullptr);
  }
  auto categories = learnable_sound_categories(bank);
  ASSERT_EQ(categories.size(), 2u);
  EXPECT_EQ(categories[0].name, "root");
  EXPECT_EQ(categories[0].keys, (std::vector<std::string>{"alpha", "root/bell", "zombie"}));
  EXPECT_EQ(categories[1].name, "weapons");
  EXPECT_EQ(categories[1].keys, (std::vector<std::string>{"weapons/axe", "weapons/shovel"}));
}

class SoundBrowserTest : public HeadlessTest {};

TEST_F(SoundBrowserTest, AnnouncesCategoriesAndDoesNotWrap) {
  SoundBank bank;
  for (const char* key : {"bell", "enemies/bat", "enemies/zombie", "weapons/shovel"}) bank.set(key, test_clip(0.5));
  script().press(key::Return);                   // the message box about categories
  script().press(key::Up).press(key::Left);      // first key, first category: nothing
  script().press(key::Down).press(key::S);       // zombie, then nothing
  script().press(key::Return);                   // plays zombie
  script().press(key::Right);                    // root, zombie stops
  script().press(key::PageDown).press(key::PageDown).press(key::Right);  // weapons, then nothing
  script().press(key::Escape);
  spoken().clear();
  EXPECT_EQ(learn_sounds(bank), "menu");
  auto texts = spoken().texts();
  ASSERT_GE(texts.size(), 1u);
  EXPECT_EQ(texts[0],
            "Starting with enemies sounds. Use left and right arrows or page up and page down to navigate "
            "categories.\nPress any key to repeat or enter to continue.");
  std::vector<std::string> announced(texts.begin() + 1, texts.end());
  announced.erase(std::remove(announced.begin(), announced.end(), " "), announced.end());
  EXPECT_EQ(announced, (std::vector<std::string>{"enemies: bat, 1 of 2", "zombie, 2 of 2",
                                                  "Root directory: bell, 1 of 1", "weapons: shovel, 1 of 1"}));
  EXPECT_FALSE(Mixer::get_instance().any_busy()) << "changing the category stopped the zombie";
}

// Paging past the first or last category does nothing at all: the clip being heard plays on.
// The clips are heard in full whatever the effects level, like the menus' own.
TEST_F(SoundBrowserTest, PagingPastTheEndsLeavesTheClipPlaying) {
  VolumeService::get_instance().sfxVolume = 0.0;
  SoundBank bank;
  bank.set("enemies/bat", test_clip(5.0));
  bank.set("weapons/shovel", test_clip(5.0));
  struct Case {
    std::vector<Key> toCategory;  // from the first category
    const char* key;
    std::vector<Key> pastTheEnd;
  };
  for (const Case& c : {Case{{}, "enemies/bat", {key::Left, key::PageUp}},
                        Case{{key::Right}, "weapons/shovel", {key::Right, key::PageDown}}}) {
    script().press(key::Return);  // the message box about categories
    for (Key k : c.toCategory) script().press(k);
    script().press(key::Return);  // plays the category's clip
    for (Key k : c.pastTheEnd) script().press(k);
    script().press(key::Escape);
    EXPECT_EQ(learn_sounds(bank), "menu");
    const ChannelState& st = Mixer::get_instance().state(0);
    ASSERT_TRUE(st.active) << c.key;
    EXPECT_EQ(st.clip, bank.get(c.key));
    EXPECT_DOUBLE_EQ(st.v, 1.0);
    EXPECT_DOUBLE_EQ(st.left, 1.0);
    EXPECT_DOUBLE_EQ(st.right, 1.0);
    Mixer::get_instance().stop_all();
  }
}

TEST_F(SoundBrowserTest, OneCategoryStartsWithoutTheBoxAndNothingToLearnReturnsAtOnce) {
  SoundBank bank;
  bank.set("bell", test_clip());
  bank.set("horn", test_clip());
  script().press(key::Return).press(key::Escape);
  spoken().clear();
  EXPECT_EQ(learn_sounds(bank), "menu");
  EXPECT_EQ(spoken().texts().front(), "Root directory: bell, 1 of 2");
  EXPECT_TRUE(Mixer::get_instance().state(0).active) << "Enter plays the clip";

  SoundBank hidden;
  hidden.set("_finish_level", test_clip());
  EXPECT_EQ(learn_sounds(hidden), "menu");
  EXPECT_EQ(spoken().last(), "No sounds available to learn.");
}

TEST_F(MenuTest, TextScreensFallBackToOneLine) {
  // Space reads the whole screen: the text shown, and nothing else.
  script().press(key::Space).press(key::Escape);
  instructions();
  EXPECT_EQ(spoken().last(), "Instructions file is missing.");

  write_text_file("files/credits.txt", "Sounds: the team\nCode: the team\n");
  script().press(key::Space).press(key::Escape);
  credits();
  EXPECT_EQ(spoken().last().rfind("Mirkhallow\n", 0), 0u) << "the game's name comes first: " << spoken().last();
  EXPECT_NE(spoken().last().find("Code: the team"), std::string::npos) << spoken().last();

  fs::remove(dir_ / "files/credits.txt");
  script().press(key::Space).press(key::Escape);
  testing::internal::CaptureStdout();
  credits();
  EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("Error in credits: ", 0), 0u);
  EXPECT_EQ(spoken().last(), "Credits file is missing.");
}

// The menus' own clips are heard in full whatever the effects and master levels.
TEST_F(MenuTest, MenuClicksPlayAtFullVolume) {
  VolumeService::get_instance().sfxVolume = 0.0;
  VolumeService::get_instance().masterVolume = 0.4;
  script().press(key::Down).press(key::Return);
  EXPECT_EQ(instruction_menu(bank, "Choose", {"a", "b"}), "a");
  script().press(key::Down).press(key::Up).press(key::Return);
  EXPECT_EQ(game_menu(bank), "play");
  ASSERT_EQ(probe->plays_of(move), 3);
  ASSERT_EQ(probe->plays_of(select), 2);
  for (const MixerProbe::Play& play : probe->plays) {
    EXPECT_DOUBLE_EQ(play.v, 1.0);
    EXPECT_DOUBLE_EQ(play.left, 1.0);
    EXPECT_DOUBLE_EQ(play.right, 1.0);
  }
}

TEST_F(MenuTest, DonateOpensTheAddressSetInConfigOrSaysThereIsNone) {
  ConfigService& config = ConfigService::get_instance();
  const fs::path makerFile = fs::path(PathService::get_instance().globalPath) / "config.ini";
  std::string opened;
  auto browser = [&](const std::string& url) {
    opened = url;
    return OrRefusal<>();
  };
  set_url_opener(browser);
  // No address set: nothing is opened, and the player hears why.
  script().press(key::Return);
  donate();
  EXPECT_EQ(opened, "");
  EXPECT_EQ(spoken().texts().front(),
            "No donation page is set for this game.\nPress any key to repeat or enter to continue.");

  // The address comes from config.ini as read at start-up, the game's own before the maker's.
  std::ofstream(config_file()) << "[settings]\ndonation_url =  https://example.org/give \n";
  std::ofstream(makerFile) << "[settings]\ndonation_url = https://example.org/maker\n";
  config.set_game_info("Mirkhallow", &PathService::get_instance());
  script().press(key::Return);
  spoken().clear();
  donate();
  EXPECT_EQ(opened, "https://example.org/give");
  EXPECT_EQ(spoken().texts().front(),
            "The donation page has been opened in your browser.\nPress any key to repeat or enter to continue.");

  config.localConfig.remove_section("settings");
  script().press(key::Return);
  donate();
  EXPECT_EQ(opened, "https://example.org/maker") << "the maker's page when the game has none";

  // A browser that cannot be started: the player is told the address instead.
  set_url_opener([](const std::string&) -> OrRefusal<> { return Refusal("no browser"); });
  script().press(key::Return);
  spoken().clear();
  testing::internal::CaptureStdout();
  donate();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Could not open the donation page: no browser\n");
  EXPECT_EQ(spoken().texts().front(),
            "Could not open your web browser. The donation page is https://example.org/maker\nPress any key to "
            "repeat or enter to continue.");
  config.globalConfig.remove_section("settings");
  fs::remove(makerFile);
}
