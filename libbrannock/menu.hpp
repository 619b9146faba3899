// The framework's menu screens: the main menu, the list menu, the sound browser, the
// instructions, credits and donation screens. The orderly end of the program is in lifecycle.hpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "libbrannock/exits.hpp"
#include "libbrannock/lifecycle.hpp"
#include "libbrannock/sound.hpp"

namespace brannock {

inline constexpr const char* menuMusicFile = "sounds/music_menu.ogg";
inline constexpr const char* instructionsFile = "files/instructions.txt";
inline constexpr const char* creditsFile = "files/credits.txt";
// Where "donate" sends the player: "donation_url" in the [settings] section of the game's
// config.ini, else of the maker-wide one, both read at start-up with the other settings. A game
// without one offers no page rather than a made-up address.
inline constexpr const char* donationUrlSection = "settings";
inline constexpr const char* donationUrlKey = "donation_url";
std::optional<std::string> donation_url();

// How "donate" opens the page: the desktop's web browser unless replaced (headless runs put in
// their own, so that no test ever starts a browser). Null restores the desktop's browser.
void set_url_opener(UrlOpener opener);

using PlayCallback = std::function<void()>;

// The main menu: "play", "high_scores" (when any are stored), the caller's entries,
// "learn_sounds", "instructions" and "credits" (when their files exist), "donate", "options",
// "exit_game".
// Gives the key of the chosen entry; "exit_game" and Escape end the program (GameExit).
std::string game_menu(const SoundBank& sounds, const PlayCallback& playCallback = nullptr,
                      const std::vector<std::string>& customOptions = {});

// What a list does once the cursor has rested on one option for `afterMs` without a key: given
// the option's place in the list (from 0). Once per rest; the prompt never rests.
struct MenuRest {
  uint32_t afterMs = 600;
  std::function<void(size_t option)> action;
};

// A list headed by a spoken prompt that cannot be chosen. Gives the chosen option exactly as
// passed, or nothing on Escape or a close request of the window.
std::optional<std::string> instruction_menu(const SoundBank& sounds, const std::string& prompt,
                                            const std::vector<std::string>& options, const MenuRest& rest = {});

// Lets the player hear every clip of the map, by category. Gives "menu".
std::string learn_sounds(const SoundBank& sounds);

// The keys the sound browser offers, grouped by category ("root" for keys without a folder),
// each group and the groups themselves sorted.
struct SoundCategory {
  std::string name;
  std::vector<std::string> keys;
};
std::vector<SoundCategory> learnable_sound_categories(const SoundBank& sounds);

void instructions();
void credits();
void donate();

}  // namespace brannock
