#pragma once
// ZRelaxed<T>: a small number that two threads touch (the audio thread
// advances it, the main thread resets it), read and written whole as a
// relaxed atomic behind the syntax of a plain field. It orders nothing
// else; a read-modify-write (+=) is a load and a store, for a value that
// only one thread moves that way. Any thread; never waits or allocates.
#include <atomic>

template <class T>
class ZRelaxed {
public:
  constexpr explicit ZRelaxed(T value = T()) noexcept : mValue(value) {}
  ZRelaxed(const ZRelaxed&) = delete;
  // Assigning another one copies its value.
  T operator=(const ZRelaxed& other) noexcept { return *this = T(other); }

  operator T() const noexcept { return mValue.load(std::memory_order_relaxed); }
  T operator=(T value) noexcept {
    mValue.store(value, std::memory_order_relaxed);
    return value;
  }
  T operator+=(T delta) noexcept { return *this = T(*this) + delta; }

private:
  std::atomic<T> mValue;
};
