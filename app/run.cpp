// The frame both runs play, the keys that act once per press, and the shared tail of their
// reports.
#include "app/run.hpp"

#include <algorithm>

#include "app/actions.hpp"
#include "app/console.hpp"
#include "app/frame_clock.hpp"
#include "app/gameplay_settings.hpp"
#include "app/play.hpp"
#include "libbrannock/clock.hpp"
#include "libbrannock/files.hpp"
#include "libbrannock/framework.hpp"
#include "libbrannock/menu.hpp"
#include "libbrannock/menu_steps.hpp"
#include "libbrannock/player_settings.hpp"
#include "libbrannock/replay.hpp"
#include "libbrannock/textview.hpp"
#include "libbrannock/volume.hpp"

namespace mirk {

namespace {

// With the player's confirm_quit on, Escape asks first: a stray press does not throw a long run
// away. The world stands still meanwhile, as in a pause.
bool player_confirms_end() {
  if (!brannock::player_settings().is_on(gameplaySection, confirmQuitKey)) return true;
  brannock::speak("End the game? Enter ends it, any other key plays on.");
  brannock::discard_pending_events();
  brannock::Mixer& mixer = brannock::Mixer::get_instance();
  mixer.pause_all();
  mixer.pause_music();
  for (;;) {
    brannock::Event e;
    if (!brannock::wait_event(e)) continue;
    if (e.type == brannock::EventType::Quit) brannock::exit_game();
    if (e.type != brannock::EventType::KeyDown) continue;
    const bool ends = brannock::is_enter(e.key);
    mixer.resume_all();
    mixer.resume_music();
    return ends;
  }
}

// The level's own read of the pad: its buttons as they are, for the actions, where every screen
// (a box the level opens, the pause) reads the d-pad as the arrows.
bool poll_level_event(brannock::Event& e) {
  brannock::set_pad_as_keys(false);
  const bool got = brannock::poll_event(e);
  brannock::set_pad_as_keys(true);
  return got;
}

// A player who chose a lower latency has a press start its frame at once (frame_clock.hpp). A
// replay does as its recording did: one made before this was written down waited out each frame.
bool presses_start_frames() {
  const std::string chosen = brannock::player_settings().sound.lowLatency ? "on" : "off";
  const std::optional<std::string> recorded = brannock::recorded_choice("presses start frames", chosen);
  return (brannock::replay_active() ? recorded.value_or("off") : chosen) == "on";
}

}  // namespace

void Run::play_frames() {
  FrameClock frames(presses_start_frames());
  for (;;) {
    if (play_.frameObserver) play_.frameObserver->frame_started();
    const uint32_t currentTime = brannock::get_ticks();
    if (escape_pressed()) return escaped();
    play_.advance_frame(currentTime);
    switch (after_world(frames)) {
      case Next::End:
        return;
      case Next::StartAgain:
        continue;
      case Next::Wait:
        break;
    }
    if (play_.frameObserver) play_.frameObserver->frame_finished();
    frames.wait_for_next_frame();
  }
}

bool Run::escape_pressed() {
  brannock::Event e;
  while (poll_level_event(e)) {
    if (e.type == brannock::EventType::Quit && close_leaves_program()) brannock::exit_game();
    const bool pad = e.type == brannock::EventType::PadDown;
    if (e.type != brannock::EventType::KeyDown && !pad) continue;
    // Escape (and the pad's Back) is no action of the table: whatever the player bound, it always
    // ends the game.
    if (pad ? e.key == endGameButton : e.key == brannock::key::Escape) {
      if (!player_confirms_end()) continue;
      brannock::Mixer::get_instance().stop_all();
      brannock::Mixer::get_instance().stop_music();
      return true;
    }
    const std::optional<Action> action = action_of(e);
    if (action) act_on_press(*action, pad ? brannock::key::Unknown : e.key);
  }
  return false;
}

void Run::act_on_press(Action action, brannock::Key pressed) {
  namespace key = brannock::key;
  // The volume steps as the framework knows them, by their default keys.
  static constexpr std::pair<Action, brannock::Key> volumeSteps[] = {
      {Action::MasterVolumeUp, key::PageUp}, {Action::MasterVolumeDown, key::PageDown},
      {Action::MusicVolumeUp, key::Home},    {Action::MusicVolumeDown, key::End},
      {Action::EffectsVolumeUp, key::Insert}, {Action::EffectsVolumeDown, key::Delete}};
  switch (action) {
    case Action::Console:
      if (play_.console_allowed()) Console(play_).open();
      return;
    case Action::RunLock:
      play_.controls.toggle_run_lock();
      return;
    case Action::Pause:
      brannock::pause_game();
      return;
    case Action::HistoryPrevious:
      brannock::speak_previous();
      return;
    case Action::HistoryCurrent:
      brannock::speak_current();
      return;
    case Action::HistoryNext:
      brannock::speak_next();
      return;
    case Action::KeyList:
      brannock::display_text(key_list_lines());
      return;
    default:
      for (const auto& [step, defaultKey] : volumeSteps) {
        if (step == action) brannock::adjust_volume_for_key(defaultKey, pressed);
      }
  }
}

std::string Run::stat_text(const nlohmann::ordered_json& value) {
  return value.is_string() ? value.get<std::string>() : brannock::json_text(value);
}

uint32_t Run::game_time() const {
  const int64_t now = brannock::get_ticks();
  return static_cast<uint32_t>(std::clamp<int64_t>(now - play_.gameStartTime.value_or(now), 0, UINT32_MAX));
}

std::string Run::minutes_and_seconds(uint32_t milliseconds) {
  return std::to_string(milliseconds / 60000) + " minutes and " + std::to_string(milliseconds % 60000 / 1000) +
         " seconds";
}

void Run::append_total_stats(std::vector<std::string>& lines) const {
  for (const auto& [name, value] : play_.player->get_stats().total.items()) {
    if (name != "Total time" && name != "levelsCompleted") lines.push_back("Total " + name + ": " + stat_text(value));
  }
}

void Run::close_game_report(const std::vector<std::string>& lines) {
  // The table ranks the score board's points, whatever the report calls the final score.
  brannock::Scoreboard& board = play_.player->get_scoreboard();
  if (board.check_high_score()) {
    brannock::discard_pending_events();
    board.add_high_score();
  }
  brannock::cut_scene(play_.get_sounds(), "game_over");
  brannock::display_text(lines);
}

}  // namespace mirk
