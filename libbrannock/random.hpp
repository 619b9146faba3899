// The game's random numbers: one seeded source, so a recorded session can be played back.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <stdexcept>

namespace brannock {

class Random {
 public:
  static Random& get_instance();  // the services' own (services.hpp)
  void seed(std::optional<uint64_t> value);  // a fresh source when empty
  uint64_t last_seed() const { return lastSeed_; }
  long long randint(long long a, long long b);  // both ends included
  double uniform(double a, double b);           // [a, b)
  double random();                              // [0, 1)
  std::mt19937_64& engine() { return engine_; }

  // A recorded session is told every fresh seed; a replayed one supplies them.
  std::function<void(uint64_t)> onFreshSeed;
  std::function<std::optional<uint64_t>()> freshSeedSource;

 private:
  std::mt19937_64 engine_{0};
  uint64_t lastSeed_ = 0;
};

// The shared source, for code that just wants a number.
long long randint(long long a, long long b);
double uniform(double a, double b);
double random_fraction();
void seed(std::optional<uint64_t> a = std::nullopt);
template <typename Seq>
const typename Seq::value_type& choice(const Seq& seq) {
  if (seq.empty()) throw std::out_of_range("choice from an empty sequence");
  return seq[static_cast<size_t>(randint(0, static_cast<long long>(seq.size()) - 1))];
}

}  // namespace brannock
