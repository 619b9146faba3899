/*
 * Hands every caller the same sink, which prints a problem's line and drops its other fields.
 */
#include "src/level_problems.hpp"

#include <iostream>

namespace mirk {

namespace {
class PrintedProblems final : public LevelProblems {
 public:
  void report(const LevelProblem& problem) override { std::cout << problem.line << std::endl; }
};
}  // namespace

LevelProblems& printed_problems() {
  // Built on the first call, so no start-up order matters.
  static PrintedProblems printed;
  return printed;
}

}  // namespace mirk
