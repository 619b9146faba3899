/*
 * Runs the spoken menus: the main menu, a prompt with options, and the sound browser, along with
 * the screens the main menu opens. Each menu is a loop that speaks the entry under the cursor when
 * it has changed, waits for an event, turns the key into a new cursor or an action, and ends the
 * turn with settle_after_event. The main and option menus set lastSpoken to nothingSpoken to have
 * the entry said again after something else was heard. Screens opened from the main menu pause its
 * music, while starting the game fades it out. A choice the main menu does not handle itself is
 * returned to the caller by name.
 */
#include "libbrannock/menu.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "libbrannock/clock.hpp"
#include "libbrannock/config_service.hpp"
#include "libbrannock/display.hpp"
#include "libbrannock/files.hpp"
#include "libbrannock/input.hpp"
#include "libbrannock/key_bindings.hpp"
#include "libbrannock/player_settings.hpp"
#include "libbrannock/menu_steps.hpp"
#include "libbrannock/messagebox.hpp"
#include "libbrannock/mixer.hpp"
#include "libbrannock/options_menu.hpp"
#include "libbrannock/paths.hpp"
#include "libbrannock/run_state.hpp"
#include "libbrannock/scoreboard.hpp"
#include "libbrannock/speech.hpp"
#include "libbrannock/stop_signals.hpp"
#include "libbrannock/textview.hpp"
#include "libbrannock/volume.hpp"

namespace fs = std::filesystem;

namespace brannock {

bool is_enter(Key k) { return k == key::Return || k == key::KpEnter; }
// S and W double as arrows in the menus, which is why list_cursor leaves them out of its jump to a
// first letter.
bool is_down(Key k) { return k == key::Down || k == key::S; }
bool is_up(Key k) { return k == key::Up || k == key::W; }

void settle_after_event() {
  // Ends a turn of a menu loop. Input that came in while the event was being handled, for instance
  // during a clip, is dropped so that it does not move the cursor afterwards.
  discard_pending_events();
  wait(1);
}

namespace {
// The menus play their clips straight on a free channel, at full volume and without the effects
// level: a player who turned the game's effects down to nothing still hears the cursor move.
// A missing clip leaves the menu silent.
Channel play_at_full_volume(const ClipPtr& clip) { return Mixer::get_instance().play(clip, false); }
}  // namespace

void play_menu_move(const SoundBank& sounds) { play_at_full_volume(sounds.get("menu-move")); }

void play_menu_select_and_wait(const SoundBank& sounds) {
  const ClipPtr clip = sounds.get("menu-select");
  // The clip's length is read only once it has begun to play, so without a clip or a channel there
  // is no wait.
  if (play_at_full_volume(clip)) wait(clip->length_ms());
}

size_t moved_cursor(Key k, size_t cursor, size_t last) {
  // Moves stop at the ends and do not wrap. With last at 15, Page Down from 12 gives 15 and Page
  // Up gives 2. `last` is an index, not a count, and a key that moves nothing returns the cursor
  // as it was, which callers take as no move.
  constexpr size_t page = 10;
  if (k == key::Home) return 0;
  if (k == key::End) return last;
  if (k == key::PageDown) return std::min(cursor + page, last);
  if (k == key::PageUp) return cursor > page ? cursor - page : 0;
  if (is_down(k)) return std::min(cursor + 1, last);
  if (is_up(k)) return cursor > 0 ? cursor - 1 : 0;
  return cursor;
}

size_t list_cursor(Key k, size_t cursor, const std::vector<std::string>& entries, size_t first) {
  const bool letter = k >= key::A && k <= key::Z && !is_down(k) && !is_up(k);
  // With nothing from `first` on there is nowhere to go. This also keeps size() - 1 from wrapping
  // round on an empty list and the remainder below from dividing by zero.
  if (entries.size() <= first) return cursor;
  if (!letter) {
    const size_t moved = moved_cursor(k, cursor, entries.size() - 1);
    return moved < first ? cursor : moved;  // what comes before `first` is only ever left
  }
  const size_t count = entries.size() - first;
  for (size_t step = 1; step <= count; ++step) {
    // Searches from the entry after the cursor, wraps past the end to `first`, and tries the
    // cursor's own entry last, so pressing a letter again walks through the entries that start
    // with it. With 5 entries, first 1 and cursor 2, count is 4 and the order is 3, 4, 1, 2.
    // Adding count before taking off `first` keeps the unsigned sum from going below zero when the
    // cursor is on 0 and first is 1.
    const size_t at = first + (cursor + count - first + step) % count;
    const std::string& entry = entries[at];
    // This relies on a letter key's code being its lower-case character.
    if (!entry.empty() && std::tolower(static_cast<unsigned char>(entry[0])) == k) return at;
  }
  return cursor;
}

std::string spoken_entry(const std::string& entry, size_t place, size_t count) {
  if (!player_settings().is_on(menusSection, menuPositionKey)) return entry;
  // `place` counts from zero and is spoken from one: place 0 of 5 is heard as "1 of 5".
  return entry + ", " + std::to_string(place + 1) + " of " + std::to_string(count);
}

bool show_key_list_for(const Event& e) {
  // Only key presses get through, so a pad button bound to the key list does not open it here.
  // True tells the caller that the event is used up and that its own entry should be spoken again.
  if (e.type != EventType::KeyDown || !key_bindings().opens_key_list(e)) return false;
  display_text(key_bindings().list_lines());
  // The key that closed the list must not go on to act in the menu beneath.
  discard_earlier_keys();
  return true;
}

namespace {

constexpr int musicFadeMs = musicFadeOnExitMs;  // the music making way for the game fades as on leaving
// The cursor's entry is spoken whenever it differs from the one spoken last.
constexpr size_t nothingSpoken = SIZE_MAX;

bool file_exists(const char* path) {
  std::error_code ec;
  // The overload with an error code answers false for a path that cannot be examined, where the
  // other would throw.
  return fs::is_regular_file(path, ec);
}

// ---- main menu --------------------------------------------------------------------------

std::vector<std::string> main_menu_entries(const std::vector<std::string>& customOptions) {
  // These strings are both what is spoken and what game_menu and run_menu_screen compare against,
  // so an entry renamed here must be renamed there too.
  std::vector<std::string> entries{"play"};
  if (has_high_scores()) entries.push_back("high_scores");
  entries.insert(entries.end(), customOptions.begin(), customOptions.end());
  entries.push_back("learn_sounds");
  if (file_exists(instructionsFile)) entries.push_back("instructions");
  if (file_exists(creditsFile)) entries.push_back("credits");
  entries.push_back("donate");
  entries.push_back("options");
  entries.push_back("exit_game");
  return entries;
}

bool music_playing() { return Mixer::get_instance().music_playing(); }

void start_menu_music() { play_bgm(menuMusicFile); }

// The music makes way for the game: faded, with time for the fade to be heard.
void fade_music_for_game() {
  Mixer::get_instance().fade_out_music(musicFadeMs);
  wait(musicFadeMs);
}

// A screen opened from the menu: the music waits while it is shown and comes back after.
void run_menu_screen(const std::string& entry, const SoundBank& sounds) {
  Mixer& mixer = Mixer::get_instance();
  mixer.pause_music();
  // Whatever is not named here opens the donation screen, so a screen added to is_menu_screen
  // needs a branch of its own here.
  if (entry == "instructions") instructions();
  else if (entry == "credits") credits();
  else if (entry == "learn_sounds") learn_sounds(sounds);
  else if (entry == "high_scores") Scoreboard::display_high_scores();
  else donate();
  // Music that is still paused is resumed. If nothing plays after that, because a screen stopped
  // it or none was playing before, the menu music is started.
  if (mixer.music_paused()) mixer.resume_music();
  if (!music_playing()) start_menu_music();
}

bool is_menu_screen(const std::string& entry) {
  return entry == "instructions" || entry == "credits" || entry == "learn_sounds" || entry == "high_scores" ||
         entry == "donate";
}

// ---- sound browser ----------------------------------------------------------------------

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::vector<std::string> split_key(const std::string& key) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t slash = key.find('/', start);
    // There is one part more than there are slashes, so the result is not empty even for an empty
    // key, and is_learnable can take back() without a test.
    parts.push_back(key.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) return parts;
    start = slash + 1;
  }
}

// The intro, the menu music, the game's internal clips ("_..."), ambience and hidden folders are
// not for learning.
bool is_learnable(const std::string& key) {
  std::vector<std::string> parts = split_key(key);
  std::string fileName = lower(parts.back());
  for (const char* prefix : {"game-intro", "music_menu", "_"}) {
    // rfind with position 0 looks at the start alone, making this a test for a prefix. Only the
    // file name is tested: "_ui/click" can be learned, "ui/_click" cannot.
    if (fileName.rfind(prefix, 0) == 0) return false;
  }
  // Here each part counts, folders and file name alike, so a key is left out at whatever depth the
  // folder lies.
  return std::none_of(parts.begin(), parts.end(), [](const std::string& part) {
    return lower(part) == "ambience" || (!part.empty() && part[0] == '.');
  });
}

std::string display_name(const std::string& key) {
  // Only the first folder, which the browser announces as the category, is taken off:
  // "birds/owl/hoot" becomes "owl/hoot".
  size_t slash = key.find('/');
  return slash == std::string::npos ? key : key.substr(slash + 1);
}

}  // namespace

std::optional<std::string> donation_url() {
  const ConfigService& config = ConfigService::get_instance();
  // The local file is asked first and wins. A blank value counts as not set, so the search goes on
  // to the global file.
  for (const IniDocument* document : {&config.localConfig, &config.globalConfig}) {
    const std::string url = trim(document->get(donationUrlSection, donationUrlKey).value_or(""));
    if (!url.empty()) return url;
  }
  return std::nullopt;
}

// An empty function brings back the default, since donate falls back to open_url when none is set.
void set_url_opener(UrlOpener opener) { run_state().urlOpener = std::move(opener); }

std::string game_menu(const SoundBank& sounds, const PlayCallback& playCallback,
                      const std::vector<std::string>& customOptions) {
  std::vector<std::string> entries = main_menu_entries(customOptions);
  Mixer& mixer = Mixer::get_instance();
  if (!music_playing()) start_menu_music();
  mixer.stop_all();
  size_t cursor = 0;
  size_t lastSpoken = nothingSpoken;
  discard_earlier_keys();
  for (;;) {
    if (lastSpoken != cursor) {
      speak(spoken_entry(entries[cursor], cursor, entries.size()));
      lastSpoken = cursor;
    }
    Event e;
    if (!wait_event(e)) continue;
    if (e.type != EventType::KeyDown) {
      settle_after_event();
      continue;
    }
    // Alt is tested before anything else, so a key pressed with it goes to the volume and cannot
    // select, leave or move the cursor.
    if (e.alt() || (mod_state() & mod::Alt)) {
      adjust_volume_for_key(e.key);
    } else if (e.key == key::Escape) {
      exit_game_fading_music();
    } else if (show_key_list_for(e)) {
      // The player has just heard the key list, so the entry they are on is spoken again.
      lastSpoken = nothingSpoken;
    } else if (!is_enter(e.key)) {
      size_t target = list_cursor(e.key, cursor, entries);
      if (target != cursor) {
        cursor = target;
        play_menu_move(sounds);
        if (entries[cursor] != "donate" && mixer.music_paused()) mixer.resume_music();
      }
    } else if (is_enter(e.key)) {
      lastSpoken = nothingSpoken;
      // A copy, not a reference: `entries` is rebuilt after a game, and the handler below may
      // still need the name.
      const std::string entry = entries[cursor];
      try {
        play_menu_select_and_wait(sounds);
        if (entry == "exit_game") exit_game_fading_music();
        if (entry == "options") {
          // The music goes on: the player hears the music volume they set.
          options_menu(sounds);
        } else if (is_menu_screen(entry)) {
          run_menu_screen(entry, sounds);
        } else if (entry == "play" && playCallback) {
          fade_music_for_game();
          // The cursor needs no change when the entries are rebuilt afterwards: "play" is first in
          // the list with or without high scores.
          playCallback();
          // Back from the game: a new high score may have come in, and the menu has its music.
          entries = main_menu_entries(customOptions);
          if (!music_playing()) start_menu_music();
        } else {
          // Reached by the game's own options, and by "play" when no callback was given. The
          // caller acts on the name returned.
          fade_music_for_game();
          return entry;
        }
      } catch (const std::exception& error) {
        // A failure ends the menu too: it is printed, and the caller gets the entry as if it had
        // been chosen.
        std::cout << "Error handling menu selection: " << error.what() << std::endl;
        fade_music_for_game();
        return entry;
      }
      // Back from a screen: the key that closed it is still down, and must not act here.
      discard_earlier_keys();
    }
    settle_after_event();
  }
}

std::optional<std::string> instruction_menu(const SoundBank& sounds, const std::string& prompt,
                                            const std::vector<std::string>& options, const MenuRest& rest) {
  // The prompt takes index 0 and the options 1 to last, so items is not empty even without
  // options, and an option's own number is cursor - 1.
  std::vector<std::string> items{prompt};
  items.insert(items.end(), options.begin(), options.end());
  const size_t last = items.size() - 1;
  Mixer::get_instance().stop_all();
  size_t cursor = 0;
  size_t lastSpoken = nothingSpoken;
  uint32_t lastKey = get_ticks();
  bool rested = false;
  discard_earlier_keys();
  for (;;) {
    if (lastSpoken != cursor) {
      // The prompt has no place among the options.
      speak(cursor == 0 ? items[0] : spoken_entry(items[cursor], cursor - 1, options.size()));
      lastSpoken = cursor;
      // Speaking an entry arms the rest action again, so it runs once for each time an entry is
      // spoken and not over and over while the player waits.
      rested = false;
    }
    Event e;
    const bool awaitsRest = rest.action && cursor > 0 && !rested;
    const uint32_t waited = get_ticks() - lastKey;
    // Waits only for what remains of the rest: with afterMs 3000 and 1200 gone, that is 1800. The
    // min keeps the unsigned subtraction from wrapping once more than afterMs has passed; it then
    // gives 0.
    if (!wait_event(e, awaitsRest ? static_cast<int>(rest.afterMs - std::min(waited, rest.afterMs)) : -1)) {
      // The time is checked again because a wait that brought no event need not have lasted its
      // full length.
      if (awaitsRest && get_ticks() - lastKey >= rest.afterMs) {
        rested = true;
        rest.action(cursor - 1);
      }
      continue;
    }
    // Any key puts the rest off, including one that does not move the cursor.
    if (e.type == EventType::KeyDown) lastKey = get_ticks();
    // Closing the window gives the same empty answer as Escape; ending the program is left to the
    // caller.
    if (e.type == EventType::Quit) return std::nullopt;
    if (show_key_list_for(e)) {
      lastSpoken = nothingSpoken;
    } else if (e.type == EventType::KeyDown) {
      if (e.key == key::Escape) return std::nullopt;
      // Enter on the prompt chooses nothing and falls through to the moves, where it leaves the
      // cursor in place.
      if (is_enter(e.key) && cursor > 0) {
        play_menu_select_and_wait(sounds);
        return items[cursor];
      }
      // The prompt is only ever left: Home goes to the first option, Up stops there.
      size_t target = cursor;
      // Home is handled here because list_cursor would land on 0, which lies before its `first`,
      // and stay put. Page Up from 15 gives 5, and from 11 or less it gives 1. With no options
      // last is 0, and each branch leaves the cursor on the prompt.
      if (e.key == key::Home && last >= 1) target = 1;
      else if (e.key == key::End) target = last;
      else if (is_down(e.key)) target = std::min(cursor + 1, last);
      else if (is_up(e.key) && cursor > 1) target = cursor - 1;
      else if (e.key == key::PageUp && cursor > 1) target = cursor > 11 ? cursor - 10 : 1;
      else if (e.key == key::PageDown) target = std::min(cursor + 10, last);
      else if (last >= 1) target = list_cursor(e.key, cursor, items, 1);
      if (target != cursor) {
        cursor = target;
        play_menu_move(sounds);
      }
    }
    settle_after_event();
  }
}

std::vector<SoundCategory> learnable_sound_categories(const SoundBank& sounds) {
  std::vector<SoundCategory> categories;
  for (const auto& entry : sounds.entries()) {
    const std::string& key = entry.first;
    if (!is_learnable(key)) continue;
    size_t slash = key.find('/');
    // The first folder is the category, and sounds outside any folder go under "root".
    std::string name = slash == std::string::npos ? "root" : key.substr(0, slash);
    auto it = std::find_if(categories.begin(), categories.end(),
                           [&](const SoundCategory& c) { return c.name == name; });
    // The iterator is taken from insert because growing the vector makes the old one invalid. A
    // category is created only when a key is about to go in, so none is empty, and learn_sounds
    // relies on that when it indexes keys.
    if (it == categories.end()) it = categories.insert(categories.end(), SoundCategory{name, {}});
    it->keys.push_back(key);
  }
  for (auto& category : categories) std::sort(category.keys.begin(), category.keys.end());
  std::sort(categories.begin(), categories.end(),
            [](const SoundCategory& a, const SoundCategory& b) { return a.name < b.name; });
  return categories;
}

std::string learn_sounds(const SoundBank& sounds) {
  const std::vector<SoundCategory> categories = learnable_sound_categories(sounds);
  if (categories.empty()) {
    speak("No sounds available to learn.");
    return "menu";
  }
  // The name for "root" is passed in because it is heard once in mid-sentence and once at the
  // start of an announcement.
  auto category_label = [&](size_t c, const char* rootName) {
    return categories[c].name == "root" ? std::string(rootName) : categories[c].name;
  };
  if (categories.size() > 1) {
    messagebox("Starting with " + category_label(0, "root directory") +
               " sounds. Use left and right arrows or page up and page down to navigate categories.");
  }
  Mixer& mixer = Mixer::get_instance();
  size_t c = 0, k = 0;
  bool announceCategory = true;
  bool speakCursor = true;
  for (;;) {
    if (speakCursor) {
      const std::vector<std::string>& keys = categories[c].keys;
      std::string where = display_name(keys[k]) + ", " + std::to_string(k + 1) + " of " + std::to_string(keys.size());
      speak(announceCategory ? category_label(c, "Root directory") + ": " + where : where);
      speakCursor = announceCategory = false;
    }
    Event e;
    if (!wait_event(e)) continue;
    if (e.type == EventType::KeyDown) {
      const size_t lastKey = categories[c].keys.size() - 1;
      if (e.key == key::Escape) return "menu";
      if (is_down(e.key) || is_up(e.key)) {
        mixer.stop_all();
        size_t target = is_down(e.key) ? std::min(k + 1, lastKey) : (k > 0 ? k - 1 : 0);
        // At either end the target equals k: the clip is stopped, but the name is not repeated.
        speakCursor = target != k;
        k = target;
      } else if (e.key == key::PageDown || e.key == key::Right || e.key == key::PageUp || e.key == key::Left) {
        bool forward = e.key == key::PageDown || e.key == key::Right;
        // At the first or last category there is nowhere to go: the clip being heard plays on.
        if (forward ? c + 1 < categories.size() : c > 0) {
          mixer.stop_all();
          c = forward ? c + 1 : c - 1;
          k = 0;
          speakCursor = announceCategory = true;
        }
      } else if (is_enter(e.key)) {
        // Stopping first keeps a clip played twice in a row from sounding over itself.
        mixer.stop_all();
        if (!play_at_full_volume(sounds.get(categories[c].keys[k]))) {
          std::cout << "Error playing sound: the mixer could not play " << categories[c].keys[k] << std::endl;
          speak("Could not play sound.");
        }
      }
    }
    settle_after_event();
  }
}

void instructions() {
  auto lines = read_lines(instructionsFile);
  display_text(lines ? *lines : std::vector<std::string>{"Instructions file is missing."});
}

void credits() {
  auto lines = read_lines(creditsFile);
  if (!lines) {
    std::cout << "Error in credits: cannot read " << creditsFile << std::endl;
    display_text({"Credits file is missing."});
    return;
  }
  // The game's name is put in as the first line. Without a name that line is just the line break.
  lines->insert(lines->begin(), PathService::get_instance().gameName.value_or(std::string()) + "\n");
  display_text(*lines);
}

void donate() {
  const std::optional<std::string> url = donation_url();
  if (!url) {
    messagebox(std::string("No donation page is set for this game."));
    return;
  }
  const UrlOpener& opener = run_state().urlOpener;
  // A replaced opener is used when there is one, otherwise the desktop's browser. Either may
  // refuse, and the reason is printed while the player is given the address to open by hand.
  const OrRefusal<> opened = opener ? opener(*url) : open_url(*url);
  if (opened) {
    messagebox(std::string("The donation page has been opened in your browser."));
    return;
  }
  // Saying it opened when it did not would leave the player waiting for a page that never comes.
  std::cout << "Could not open the donation page: " << opened.reason() << std::endl;
  messagebox("Could not open your web browser. The donation page is " + *url);
}

}  // namespace brannock
