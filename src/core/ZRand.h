#pragma once
// The framework's global pseudo-random generator: one 48-bit linear
// congruential state (the drand48 recurrence) shared by every user of the
// program, so their draws interleave. Not locked: each user draws from the
// thread its own contract names.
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
  static inline uint64 Global = InitialSeed();

  // Advances state one step and returns the new state.
  static uint64 Step(uint64& state) {
    state = (state * Multiplier + Addend) & Mask;
    return state;
  }
  // One draw from the global state: bits 16 to 47 of the new state.
  static T Next() { return T(uint32(Step(Global) >> 16)); }
};
