// Our own random numbers, so that a seed gives the same recording with any
// standard library: std:: distributions are free to change their output
// between versions, xoshiro256** with splitmix64 seeding is not.
#pragma once
#include <cstdint>
#include <string_view>

namespace sim {

// FNV-1a of a name: turns "ignition" or "noise.3" into a stream number, so
// every purpose draws from its own stream and adding a signal never shifts
// the numbers of another.
constexpr uint64_t streamOf(std::string_view name) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (char c : name) {
    hash ^= uint8_t(c);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

class Rng {
 public:
  Rng(uint64_t seed, uint64_t stream);
  Rng(uint64_t seed, std::string_view stream) : Rng(seed, streamOf(stream)) {}

  uint64_t next();
  // [0, 1) with 53 bits.
  double uniform();
  double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
  // lo..hi inclusive.
  int integer(int lo, int hi);
  // Zero mean, unit variance, bounded at +-3.46: the sum of four uniforms.
  // Bounded on purpose: a rare tail must not reach a trigger level that the
  // analysis relies on.
  double noise();
  // Waiting time of a Poisson process with the given rate (events per unit).
  double exponential(double rate);

 private:
  uint64_t state_[4];
};

}  // namespace sim
