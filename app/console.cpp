// The developer console: one typed command word between frames of a story level.
#include "app/console.hpp"

#include <algorithm>
#include <cctype>
#include <iostream>

#include "app/play.hpp"
#include "libbrannock/framework.hpp"
#include "libbrannock/menu.hpp"
#include "libbrannock/textview.hpp"
#include "src/coffin.hpp"
#include "src/game_selection.hpp"

namespace fs = std::filesystem;

namespace mirk {

namespace {

std::string lower_case(std::string text) {
  // The lambda takes unsigned char because std::tolower is undefined for the negative values a
  // plain char may hold.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Compares originalName, not the name that is spoken, so a weapon whose name reads differently
// still counts as held.
bool has_weapon(const Player& player, const std::string& originalName) {
  return std::any_of(player.get_weapons().begin(), player.get_weapons().end(),
                     [&](const Weapon& w) { return w.originalName == originalName; });
}

}  // namespace

void Console::open() {
  // Events still queued, such as the key press that opened the console, are dropped so that they
  // do not reach the prompt.
  brannock::discard_pending_events();
  if (std::optional<std::string> command = brannock::get_input("Enter console command:")) {
    process_command(*command);
  }
}

// Checks the bank first, so a command whose sound is not in it still works, only without the
// sound.
void Console::play_if_present(const std::string& key) {
  const brannock::SoundBank& bank = play_.get_sounds();
  if (bank.contains(key)) brannock::play_sound(bank, key);
}

// Case and surrounding blanks do not matter. Three words are handled first, by methods that check
// for themselves what they need; the others must be in playerCommands and need a player, which the
// methods called from the chain below then take for granted.
void Console::process_command(const std::string& command) {
  const std::string word = lower_case(brannock::trim(command));
  auto say = [](const std::string& text) { brannock::speak(text); };

  // Commands that need no player.
  if (word == "aynxubi") return show_level_select_menu();
  if (word == "xewghzfbk") return enemy_report();
  if (word == "gitzpkby") return free_save();

  // Each word of the if chain below must stand here too: one left out is answered with "Unknown
  // command" before its branch is reached.
  static const char* const playerCommands[] = {"wkhgcib", "vhllxxjvxdhpr", "kiylibfexyv", "zifecw",  "knjwjmev",
                                               "hzdtxnthc", "wjfasbiihdwny", "atlvmztfaz", "imqylrdbpi",
                                               "gravelurker"};
  if (std::find(std::begin(playerCommands), std::end(playerCommands), word) == std::end(playerCommands)) {
    return say("Unknown command");
  }
  // The word is known by now, so without a player it is dropped silently, while an unknown word is
  // reported either way.
  if (!play_.player) return;
  Player& p = *play_.player;
  // Holds the player by reference and reads both counts when called, so it must be called after
  // the change it reports.
  const auto boneDustReply = [&p] {
    return "You now have " + std::to_string(p.get_coins()) + " bone dust and " + std::to_string(p.get_save_bone_dust()) +
           " save bone dust";
  };

  if (word == "wkhgcib") {
    p.heal(20);
    say("Health restored to " + std::to_string(p.get_health()));
    play_if_present("heal");
  } else if (word == "vhllxxjvxdhpr") {
    p.extra_life();
    say("Extra life granted. You now have " + std::to_string(p.get_lives()) + " lives");
    play_if_present("get_extra_life");
  } else if (word == "kiylibfexyv") {
    p.add_coins(100);
    p.add_save_bone_dust(100);
    say("100 bone dust granted. " + boneDustReply());
    play_if_present("coin");
  } else if (word == "zifecw") {
    // Sets both counts to 200 whatever they were, where the branch above adds 100 to each.
    p.set_coins(200);
    p.set_save_bone_dust(200);
    say("Bone dust set to 200. " + boneDustReply());
    play_if_present("coin");
  } else if (word == "knjwjmev") {
    std::vector<std::string> granted;
    // Names are collected only for what was really added, so an empty list means both weapons were
    // already held.
    grant_missing_weapons(&granted);
    if (granted.empty()) return say("You already have all weapons");
    std::string names;
    for (const std::string& name : granted) names += (names.empty() ? "" : ", ") + name;
    say("Granted " + names);
  } else if (word == "hzdtxnthc") {
    p.set_god_mode(!p.in_god_mode());
    say(std::string("God mode ") + (p.in_god_mode() ? "enabled" : "disabled"));
  } else if (word == "wjfasbiihdwny") {
    p.add_jack_o_lantern(100);
    say("100 jack o'lanterns granted. You now have " + std::to_string(p.get_jack_o_lanterns()) + " jack o'lanterns");
    play_if_present("get_jack_o_lantern");
  } else if (word == "atlvmztfaz") {
    // 13 is the count for which Controls speaks this same sentence when the jack o'lanterns key is
    // held.
    p.set_jack_o_lanterns(13);
    say("13 jack o'lanterns, this power courses through my soul.");
    play_if_present("get_jack_o_lantern");
  } else if (word == "imqylrdbpi") {
    spawn_coffin();
  } else if (word == "gravelurker") {
    maximum_power();
  }
}

// The broom first, then the nunchucks, each only when missing; the names as they now read.
void Console::grant_missing_weapons(std::vector<std::string>* grantedNames) {
  // Needs a player, which process_command has checked. grantedNames may be null, as from
  // maximum_power, and then nothing is noted. Each returned reference is read before the next
  // weapon is added, so it need not outlive a change to the player's weapons.
  Player& p = *play_.player;
  if (!has_weapon(p, "witch_broom")) {
    Weapon& broom = p.add_weapon(Weapon::create_witch_broom());
    if (grantedNames) grantedNames->push_back(underscores_to_spaces(broom.name));
  }
  if (!has_weapon(p, "nunchucks")) {
    Weapon& nunchucks = p.add_weapon(Weapon::create_nunchucks());
    if (grantedNames) grantedNames->push_back(underscores_to_spaces(nunchucks.name));
  }
}

void Console::enemy_report() {
  const Level* level = play_.currentLevel.get();
  // A level without enemies and one whose enemies are all inactive get different replies; only
  // isActive ones are counted.
  if (!level || level->enemies().empty()) return brannock::speak("No enemies found");
  const auto active = std::count_if(level->enemies().begin(), level->enemies().end(),
                                    [](const auto& enemy) { return enemy->isActive; });
  if (active == 0) return brannock::speak("No active enemies on this level");
  brannock::speak(std::to_string(active) + " enemies remaining on this level");
  // closest_enemy_info gives nothing for a null player, so the count is still spoken without one.
  if (std::optional<std::string> closest = closest_enemy_info(play_.currentLevel.get(), play_.player.get())) brannock::speak("Closest enemy: " + *closest);
}

void Console::spawn_coffin() {
  if (!play_.currentLevel) return;
  Level& level = *play_.currentLevel;
  const Player& player = *play_.player;
  // Drops the fraction of x towards zero, 12.7 becoming 12; y is passed on as it is.
  const double x = static_cast<double>(static_cast<long long>(player.get_x()));
  level.add_object(std::make_unique<CoffinObject>(x, player.get_y(), level.shared_sounds(), level, "random"));
  brannock::speak("Coffin spawned at your location");
  play_if_present("coffin");
}

// Shares canSave with the play, so one save uses up the level's allowance. Without a level, the
// save is made with no level id.
void Console::free_save() {
  const Level* level = play_.currentLevel.get();
  if (!play_.canSave) return brannock::speak("Save already used for this level");
  if (level && level->is_survival()) return brannock::speak("Cannot save in survival mode");
  if (!play_.player) return;
  try {
    const std::optional<int> levelId = level ? std::optional<int>(level->levelId) : std::nullopt;
    auto saved = play_.saveManager.create_save(*play_.player, levelId, play_.gameStartTime, play_.currentGame, true);
    if (!saved) return brannock::speak("Save failed: " + saved.reason());
    // Cleared only after create_save succeeded: a refusal or an exception from it leaves the save
    // available for another try.
    play_.canSave = false;
    brannock::speak("Game saved");
    play_if_present("save");
  } catch (const std::exception& e) {
    brannock::speak("Save failed due to error");
    std::cout << "Error during cheat save: " << e.what() << std::endl;
  }
}

void Console::maximum_power() {
  Player& p = *play_.player;
  // The maximum is raised before health is restored, so that the restore works with 20 and not the
  // old limit.
  p.set_max_health(20);
  p.restore_health();
  p.set_lives(13);
  p.set_coins(999);
  p.set_save_bone_dust(999);
  p.set_jack_o_lanterns(99);
  grant_missing_weapons(nullptr);
  p.set_god_mode(true);
  brannock::speak("MAXIMUM POWER! All stats maxed, all weapons granted, god mode enabled");
  play_if_present("get_extra_life");
}

void Console::show_level_select_menu() {
  const std::optional<std::string>& currentGame = play_.currentGame;
  if (!currentGame) return brannock::speak("No game loaded");
  std::vector<std::string> entries;
  // Stops at the first missing number: with files for levels 1, 2 and 4, only 1 and 2 are offered.
  // The error_code overload makes a failed lookup end the list too, rather than throw.
  for (int n = 1;; ++n) {
    std::error_code ec;
    if (!fs::exists(get_level_path(*currentGame, n), ec)) break;
    entries.push_back("Level " + std::to_string(n));
  }
  // Tested before "Cancel" is added, since after that the list is never empty.
  if (entries.empty()) return brannock::speak("No levels found");
  entries.push_back("Cancel");

  std::optional<std::string> choice = brannock::instruction_menu(play_.get_sounds(), "Warp to which level?", entries);
  if (!choice || *choice == "Cancel") return;
  // Takes the number after the last blank: "Level 12" gives "12", then 12. The entry texts above
  // must keep ending in a blank and the number.
  const int n = std::stoi(choice->substr(choice->rfind(' ') + 1));
  // Silences the level being left before the new one loads, and drops queued key presses so they
  // do not act in it.
  brannock::Mixer::get_instance().stop_all();
  brannock::Mixer::get_instance().stop_music();
  brannock::discard_pending_events();
  if (play_.load_level(n)) {
    // The level number changes and a new save is allowed only once the load has succeeded.
    play_.levelNumber = n;
    play_.canSave = true;
    brannock::speak("Warped to level " + std::to_string(n));
  } else {
    brannock::speak("Failed to load level " + std::to_string(n));
  }
}

}  // namespace mirk
