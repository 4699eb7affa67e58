#pragma once
// The framework's global pseudo-random generator: one 48-bit linear
// congruential state (the drand48 recurrence) shared by every user of the
// program, so their draws interleave. Any thread may draw: the state
// advances by compare-and-swap, so concurrent draws each get their own step
// of the one sequence, never the same value twice or a torn state. No lock,
// no allocation.
#include <atomic>

#include "core/ZTypes.h"
#include "corefoundation/CFDate.h"

struct ZRandBase {};

template <class Base, class T>
struct ZRandT : Base {
  static constexpr uint64 Multiplier = 25214903917ull;  // 0x5DEECE66D
  static constexpr uint64 Addend = 11;
  static constexpr uint64 Mask = (uint64(1) << 48) - 1;

  // The low 32 bits of the time in milliseconds since 2001-01-01 00:00:00 UTC.
  static uint64 InitialSeed() { return uint64(uint32(uint64(int64(CFAbsoluteTimeGetCurrent() * 1000.0)))); }

  // The state; only its low 48 bits matter. Seeded at load.
  static inline std::atomic<uint64> Global{InitialSeed()};

  static constexpr uint64 Advance(uint64 state) { return (state * Multiplier + Addend) & Mask; }
  // Advances state one step and returns the new state.
  static uint64 Step(uint64& state) {
    state = Advance(state);
    return state;
  }
  // The same on a shared state: one atomic step, returning the state this
  // caller advanced it to.
  static uint64 Step(std::atomic<uint64>& state) {
    uint64 old = state.load(std::memory_order_relaxed);
    uint64 next = Advance(old);
    while (!state.compare_exchange_weak(old, next, std::memory_order_relaxed)) next = Advance(old);
    return next;
  }
  // One draw from the global state: bits 16 to 47 of the new state.
  static T Next() { return T(uint32(Step(Global) >> 16)); }
};

// splitmix64's finaliser: every output bit depends on every input bit, and
// distinct inputs give distinct outputs. For draws that must be a pure
// function of their key rather than of the order of the draws.
constexpr uint64 ZRandMix64(uint64 x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}
