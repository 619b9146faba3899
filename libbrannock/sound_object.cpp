/*
 * Gives a sound bank an object form, and wraps start-up, speech, sound, scores and shutdown in one
 * chaining facade. Sound keeps its own bank and passes playback on to the free functions that take
 * a SoundBank, adding its own handling of missing keys and silent positions. The free overloads
 * that take a Sound mostly unwrap it to that bank. Game makes its Sound and score board on first
 * request, while the mixer, input, speech and settings are shared instances. A game constructs
 * Game, calls initialize(), plays, and finishes with exit(), which leaves by an exception.
 */
#include "libbrannock/sound_object.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iostream>

#include "libbrannock/config_service.hpp"
#include "libbrannock/framework.hpp"
#include "libbrannock/menu.hpp"
#include "libbrannock/paths.hpp"
#include "libbrannock/random.hpp"
#include "libbrannock/textview.hpp"
#include "libbrannock/volume.hpp"

namespace brannock {

namespace {

// Null while the mixer is closed, so the volume adjustments below hand on a mixer only when it is
// open.
Mixer* open_mixer() {
  Mixer& mixer = Mixer::get_instance();
  return mixer.is_open() ? &mixer : nullptr;
}

// Each side's share of a sound at `objPos`: the near side 1, the far side fading with the
// distance along the level.
VolumeAndPan side_factors(double px, double ox, double maxDistance) {
  // The volume stays 0; only the sides are worked out. With the player at 10, the object at 15 and
  // a range of 20, left is 1 - 5/20 = 0.75 and right stays 1. At equal x both stay 1.
  VolumeAndPan sides{0.0, 1.0, 1.0};
  if (px < ox) sides.left = std::max(0.0, 1.0 - (ox - px) / maxDistance);
  if (px > ox) sides.right = std::max(0.0, 1.0 - (px - ox) / maxDistance);
  return sides;
}

// Height counts only when both positions have one: (0, 0) to (3, 4) is 5, but a bare 0 to (3, 4)
// is 3.
double distance_between(const Pos& a, const Pos& b) {
  if (a.y && b.y) return std::hypot(a.x - b.x, *a.y - *b.y);
  return std::fabs(a.x - b.x);
}

// The facade's process title: lower case with the spaces left out.
std::string compact_title(const std::string& title) {
  std::string name;
  for (char c : title) {
    // The cast matters because tolower is undefined for negative char values, which bytes outside
    // ASCII can be. "Dark Cave" becomes "darkcave".
    if (c != ' ') name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return name;
}

}  // namespace

// ---- Sound ------------------------------------------------------------------------------

Sound::Sound(std::string dir, VolumeService* volume)
    : soundDir(std::move(dir)), volumeService(volume ? volume : &VolumeService::get_instance()) {
  // A mixer that fails to open is only reported; construction goes on and the bank is still
  // loaded.
  if (auto opened = Mixer::get_instance().open(); !opened) std::cout << "Error opening the mixer: " << opened.reason() << std::endl;
  load_sounds();
}

void Sound::load_sounds() {
  BankLoadReport report;
  // The old bank is replaced whole, so keys whose files have gone disappear, and a missing folder
  // leaves the bank empty.
  sounds = load_sound_bank(soundDir, &report);
  for (const auto& error : report.errors) std::cout << "Error loading sounds: " << error << std::endl;
}

Channel Sound::play_sound(const std::string& soundName, const PlayOptions& options) const {
  std::string name = soundName;
  if (options.pattern) {
    auto match = _find_matching_sound(soundName);
    if (!match) return {};
    name = *match;
  }
  // This check has to come before the cut scene branch, so that a missing key returns without
  // touching what is playing.
  if (!sounds.contains(name)) return {};
  if (options.cutScene) {
    _handle_cutscene(name);
    return {};
  }
  PlayOptions rest = options;
  // The name is now a real key. Left on, the flag would have it matched again as a pattern, and
  // "step1" could then pick "step10".
  rest.pattern = false;
  // The namespace is spelled out because the member of the same name hides the free function here.
  return brannock::play_sound(sounds, name, rest);
}

void Sound::_handle_cutscene(const std::string& soundName) const { cut_scene(sounds, soundName); }

std::optional<std::string> Sound::_find_matching_sound(const std::string& pattern) const {
  return find_matching_sound(pattern, sounds);
}

Gains Sound::_get_stereo_panning(Pos playerPos, Pos objPos, std::optional<double> centerDistance) const {
  return get_stereo_panning(playerPos, objPos, centerDistance);
}

VolumeAndPan Sound::calculate_volume_and_pan(Pos playerPos, Pos objPos, double maxDistance) const {
  VolumeAndPan result = brannock::calculate_volume_and_pan(playerPos, objPos, maxDistance);
  if (result.volume > 0.0) return result;
  // Written as a negated <= so that a NaN distance is also turned away. The second test keeps
  // side_factors from dividing by zero. At the exact edge, with the player at 0, the object at 20
  // and a range of 20, the call goes on and gives left 0, right 1, volume 0.
  if (!(distance_between(playerPos, objPos) <= maxDistance) || maxDistance <= 0.0) return {};
  return side_factors(playerPos.x, objPos.x, maxDistance);
}

Channel Sound::update_sound_position(Channel channel, Pos playerPos, Pos objPos) const {
  return obj_update(channel, playerPos, objPos);
}

void Sound::stop_sound(Channel channel) const { obj_stop(channel); }

Channel Sound::play_falling_sound(const std::string& soundPrefix, Pos playerPos, Pos objPos, double startY,
                                  double currentY, double maxY, Channel existingChannel) const {
  return brannock::play_random_falling(sounds, soundPrefix, playerPos.x, objPos.x, startY, currentY, maxY,
                                       existingChannel);
}

void Sound::play_bgm(const std::string& musicFile) const {
  Mixer& mixer = Mixer::get_instance();
  // The starting volume comes from this object's volume service, which may be one given to the
  // constructor and not the shared one.
  if (!mixer.play_music(musicFile, volumeService->get_bgm_volume())) {
    std::cout << "Error playing background music: cannot play " << musicFile << std::endl;
  }
}

void Sound::adjust_master_volume(double change) { volumeService->adjust_master_volume(change, open_mixer()); }
void Sound::adjust_bgm_volume(double change) { volumeService->adjust_bgm_volume(change, open_mixer()); }
void Sound::adjust_sfx_volume(double change) { volumeService->adjust_sfx_volume(change, open_mixer()); }

// ---- the free calls with a Sound object as the bank -------------------------------------

// Handing the key to the object after the cut scene, the pattern and the interruption have been
// dealt with comes to exactly the map form on the object's bank.
Channel play_sound(const Sound& sound, const std::string& key, const PlayOptions& options) {
  // Goes straight to the bank, not through Sound::play_sound, so the member's early return for a
  // missing key does not apply here.
  return play_sound(sound.sounds, key, options);
}

Channel play_random(const Sound& sound, const std::string& soundName, bool pause, bool interrupt) {
  return play_random(sound.sounds, soundName, pause, interrupt);
}

Channel play_ambiance(const Sound&, const std::vector<std::string>&, int, bool) { return {}; }

void cut_scene(const Sound& sound, const std::string& soundName) { cut_scene(sound.sounds, soundName); }

Channel obj_play(const Sound& sound, const std::string& soundName, Pos playerPos, Pos objPos, bool loop) {
  return obj_play(sound.sounds, soundName, playerPos, objPos, loop);
}

Channel play_directional_sound(const Sound& sound, const std::string& soundName, Pos playerPos, Pos objPos,
                               double centerDistance, double volume) {
  return play_directional_sound(sound.sounds, soundName, playerPos, objPos, centerDistance, volume);
}

Channel play_random_positional(const Sound& sound, const std::string& soundName, double playerX, double objectX) {
  return play_random_positional(sound.sounds, soundName, playerX, objectX);
}

Channel play_random_falling(const Sound& sound, const std::string& soundName, double playerX, double objectX,
                            double startY, double currentY, double maxY, Channel existingChannel) {
  // The bare x values turn into Pos objects without a y. The member then calls the SoundBank
  // overload, so the two do not call each other in a loop.
  return sound.play_falling_sound(soundName, playerX, objectX, startY, currentY, maxY, existingChannel);
}

// ---- Game -------------------------------------------------------------------------------

Game::Game(std::string gameTitle)
    : title(std::move(gameTitle)),
      pathService(&PathService::get_instance()),
      configService(&ConfigService::get_instance()),
      volumeService(&VolumeService::get_instance()) {
  // The paths are set up first, as the configuration is then handed that same path service. Both
  // use the member, since gameTitle has been moved from.
  pathService->initialize(title);
  configService->set_game_info(title, pathService);
}

Speech& Game::speech() {
  // Remembered for exit(), which closes the speech only when this facade has used it.
  speechUsed_ = true;
  return Speech::get_instance();
}

Sound& Game::sound() {
  if (!sound_) sound_ = std::make_unique<Sound>("sounds/", volumeService);
  return *sound_;
}

Scoreboard& Game::scoreboard() {
  if (!scoreboard_) scoreboard_ = std::make_unique<Scoreboard>(0, configService);
  return *scoreboard_;
}

Game& Game::initialize() {
  seed();
  set_process_title(compact_title(title));
  // An input backend installed before this call is kept.
  if (!Input::get_instance().has_backend()) Input::get_instance().set_backend(make_sdl_input());
  open_platform(title);
  // A Sound made before initialize() loads its bank again once the platform is open. Otherwise the
  // next line makes one, and its constructor does the loading.
  if (sound_) sound_->load_sounds();
  Sound& s = sound();
  if (s.sounds.contains("game-intro")) show_logo_with_audio(s.sounds, "game-intro");
  return *this;
}

Game& Game::speak(const std::string& text, bool interrupt, const std::string& priority, bool add_to_history) {
  speech().speak(text, interrupt, priority, add_to_history);
  return *this;
}

Game& Game::speak_previous() {
  // The free function does not go through speech(), so the flag is set here by hand; the next two
  // methods do the same.
  speechUsed_ = true;
  brannock::speak_previous();
  return *this;
}

Game& Game::speak_current() {
  speechUsed_ = true;
  brannock::speak_current();
  return *this;
}

Game& Game::speak_next() {
  speechUsed_ = true;
  brannock::speak_next();
  return *this;
}

std::map<Key, std::function<void()>> Game::setup_speech_history_keys(Key previous_key, Key current_key,
                                                                     Key next_key) {
  // The callbacks hold a bare pointer to this facade, so it must outlive the map. Giving the same
  // key twice leaves a single entry for it.
  return {{previous_key, [this] { speak_previous(); }},
          {current_key, [this] { speak_current(); }},
          {next_key, [this] { speak_next(); }}};
}

Game& Game::play_bgm(const std::string& musicFile) {
  sound().play_bgm(musicFile);
  return *this;
}

Game& Game::display_text(const std::vector<std::string>& textLines) {
  // The flag is passed by address and lives in the facade, so its state carries over from one call
  // to the next.
  brannock::display_text(textLines, TextViewOptions{.usageGiven = &usageMessageGiven_, .discardFirst = false});
  return *this;
}

void Game::exit() {
  if (speechUsed_) Speech::get_instance().close();
  Mixer::get_instance().stop_music();
  close_platform();
  // The throw must stay last, as nothing after it would run. Callers have to let GameExit pass up
  // to the handler that ends the program.
  throw GameExit{0};
}

}  // namespace brannock
