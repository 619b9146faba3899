// Where building a level tells what it found wrong in its file. The game's sink prints each line
// on standard output, as its log; the pack checker's keeps every one with its level, its object
// and its key. A sink that wants every problem also hears what the game takes without a word
// (keys it never reads, names it does not know, objects it never reaches), and the record
// reader goes on past a refusal, so that one bad object hides nothing after it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace mirk {

struct LevelProblem {
  std::string line;              // the whole line, as the game prints it
  std::optional<size_t> object;  // the entry of "objects" it is about
  std::string key;               // the key it is about, when one is
  bool refuses = false;          // the game refuses the level for it
};

class LevelProblems {
 public:
  virtual ~LevelProblems() = default;
  virtual void report(const LevelProblem& problem) = 0;
  // True: read on past a refusal, and name what the game takes quietly too.
  virtual bool wants_every_problem() const { return false; }
};

// The game's own: each line on standard output.
LevelProblems& printed_problems();

// Tells a sink of a problem of the object being built (or of none), so that the things a level
// builds can complain without knowing where they stand in the file.
class ObjectProblems {
 public:
  explicit ObjectProblems(LevelProblems& sink) : sink_(&sink) {}
  void building(std::optional<size_t> object) { object_ = object; }
  void operator()(const std::string& key, const std::string& line) const { sink_->report({line, object_, key}); }
  LevelProblems& sink() const { return *sink_; }
  std::optional<size_t> object() const { return object_; }

 private:
  LevelProblems* sink_;
  std::optional<size_t> object_;
};

}  // namespace mirk
