// Recorded sessions. With {TITLE}_RECORD naming a file, everything the game takes in from the
// outside - the random seed, every clock reading, every input event and held-key change, and
// whether the upkeep had work left while a menu waited - is written to it. With {TITLE}_REPLAY naming such a file, the game takes those from the file
// instead of the keyboard and the clock, and so plays the session again exactly, as fast as it
// can. A player attaches a recording to a bug report; a developer replays it.
//
// The clock and the input are kept as two separate streams: the game asks each of them the same
// questions in the same order when it gets the same answers, so each stream replays on its own.
//
// One session at a time, kept in the run-wide state (run_state.hpp) and shared by the clock, the
// input and the seed hooks it installs. A replay ends the game by throwing ReplayEnded (exits.hpp)
// when the recording runs out, or when the game asks for something the recording does not hold
// next; from then on the replayed clock stands still and no more input comes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "libbrannock/clock.hpp"
#include "libbrannock/input.hpp"
#include "libbrannock/refusal.hpp"

namespace brannock {

// Wraps the real clock and input so that everything they answer is written to `path`.
// Refused, with the reason, when the file cannot be written.
// `innerClock` is the clock to record (the real one unless given); the input recorded is the
// backend in place (SDL's unless one is set).
OrRefusal<> start_recording(const std::string& path, std::unique_ptr<Clock> innerClock = nullptr);
// The most a recording may hold: about six hours of play. Whatever is at `path` is looked at
// without waiting on it, and only a regular file up to this size is read.
inline constexpr size_t replayFileLimitBytes = size_t{32} << 20;

// Installs the recorded clock and input from `path`. Refused, with the reason, when it is no file,
// is larger than replayFileLimitBytes, cannot be read or is no recording.
OrRefusal<> start_replay(const std::string& path);
// Writes what is still buffered (a recording also finishes itself when it ends, at exit too).
void finish_recording();
bool replay_active();
// Ends recording or replay and forgets them. The clock and input stay as they are, but read and
// write no file any more: a replayed clock stands still and its input has no more events.
void stop_session();
bool recording_active();

// A choice the game made from what it found on disk (the pack played, say), on which the meaning
// of the recorded keys from then on depends. A recording writes it down; a replay gives back what
// was chosen at this point of the recording, for the game to hold its own choice to (nothing
// when not replaying, or for a recording made before choices were written down).
std::optional<std::string> recorded_choice(const std::string& what, const std::string& value);
// Ends a replay that the game can no longer follow, saying why (status 1).
[[noreturn]] void end_replay(const std::string& message);

// Reads {TITLE}_RECORD / {TITLE}_REPLAY (title upper-cased, blanks as "_") and starts the one
// that is set. A recording that cannot be written prints one line and the game goes on; a replay
// that cannot be read, or of a file that is no recording, throws StartupError saying why.
void start_session_recording_from_env(const std::string& gameTitle);

// Text form of events in a recording, one line each (exposed for tests).
std::string encode_event(const Event& e);
std::optional<Event> decode_event(const std::string& text);

}  // namespace brannock
