#pragma once
// ZSet: a set of flags held as the bits of an integer type (char, unsigned
// char, short ...), passed by value. A plain value: any thread, no
// allocation, nothing throws.
#include <type_traits>

template <class T>
class ZSet {
  static_assert(std::is_integral_v<T>, "a flag set is held in an integer type");

public:
  // Implicit from the bits, so callers pass the flag values directly:
  // stream.Open(path, 1 | 2).
  constexpr ZSet(T bits = 0) : Bits(bits) {}

  // Every flag of flags is set.
  constexpr bool Contains(T flags) const { return T(Bits & flags) == flags; }
  constexpr bool IsEmpty() const { return Bits == 0; }
  constexpr T GetBits() const { return Bits; }

private:
  T Bits;
};
