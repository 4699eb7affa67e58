#pragma once
// Fixed-size arrays of N objects constructed in place (no count, no
// capacity). Construction runs the default constructors in index order;
// when one throws, the objects already made are destroyed before the
// exception passes on. Not copyable.
#include <new>

namespace ZPrivate {

template <class T, int N>
class ZArrayBase {
  static_assert(N > 0, "an array holds at least one object");

public:
  static constexpr int GetCount() { return N; }
  T* GetData() { return std::launder(reinterpret_cast<T*>(mObjects)); }
  const T* GetData() const { return std::launder(reinterpret_cast<const T*>(mObjects)); }
  // index must lie in [0, N).
  T& operator[](int index) { return GetData()[index]; }
  const T& operator[](int index) const { return GetData()[index]; }
  T* begin() { return GetData(); }
  T* end() { return GetData() + N; }
  const T* begin() const { return GetData(); }
  const T* end() const { return GetData() + N; }

protected:
  using Element = T;
  static constexpr int Count = N;

  ZArrayBase() = default;
  ~ZArrayBase() = default;
  ZArrayBase(const ZArrayBase&) = delete;
  ZArrayBase& operator=(const ZArrayBase&) = delete;

  alignas(T) unsigned char mObjects[N * sizeof(T)];
};

template <class Base>
class ZArrayFeatures : public Base {
  using T = typename Base::Element;

public:
  ZArrayFeatures() {
    int made = 0;
    try {
      for (; made < Base::Count; ++made) new (static_cast<void*>(this->mObjects + made * sizeof(T))) T();
    } catch (...) {
      while (made > 0) this->GetData()[--made].~T();
      throw;
    }
  }
  ~ZArrayFeatures() {
    for (int i = Base::Count; i > 0;) this->GetData()[--i].~T();
  }
};

}  // namespace ZPrivate

template <class T, int N, int = 0>
class ZArray : public ZPrivate::ZArrayFeatures<ZPrivate::ZArrayBase<T, N>> {};
