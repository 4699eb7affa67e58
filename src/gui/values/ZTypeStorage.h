#pragma once
// ZTypeStorage: where a value lives. Either an own slot inside the storage
// (standalone) or a pointer to a variable owned elsewhere (bound: a
// parameter's number, a control's setting), plus a changed flag that marks
// the storage as holding an assigned value. Nothing here ever clears the
// flag; owners that track changes clear it themselves.
//
// S is the stored type, A the type S is handed over as (S itself for
// numbers, a const reference for compound types such as colours).
//
// Copying keeps the binding: a copy of a bound storage points at the same
// outside variable; a copy of a standalone storage gets its own slot holding
// a copy of the value. The outside variable of a bound storage must outlive
// every storage and value object that points at it; none of them frees it.
//
// No locks: the owner decides on which thread the storage is used. Numbers
// (and the changed flag) are read and written whole, as relaxed atomics,
// because a parameter's value is set by the host's threads while the
// editor reads it on the main thread; that costs nothing more than a plain
// access, and orders nothing else. Nothing here allocates or throws unless
// copying S does.
#include <atomic>
#include <type_traits>

namespace ZPrivate {
// Whether a stored type is read and written whole.
template <class S>
inline constexpr bool ZStoredWhole = std::is_arithmetic_v<S> && sizeof(S) <= 8 &&
                                     std::atomic_ref<S>::is_always_lock_free;
// A number by value; anything else as the reference it is.
template <class S>
decltype(auto) ZLoadStored(const S& at) {
  if constexpr (ZStoredWhole<S>)
    return S(std::atomic_ref<S>(const_cast<S&>(at)).load(std::memory_order_relaxed));
  else
    return (at);
}
template <class S, class A>
void ZStoreStored(S& at, A value) {
  if constexpr (ZStoredWhole<S>)
    std::atomic_ref<S>(at).store(S(value), std::memory_order_relaxed);
  else
    at = value;
}
}  // namespace ZPrivate

template <class S, class A = S>
class ZTypeStorage {
public:
  // Own slot with a value-initialised S, changed flag clear.
  ZTypeStorage() : Value(), Target(&Value), Changed(0) {}
  // Own slot holding value.
  ZTypeStorage(A value, char changed) : Value(value), Target(&Value), Changed(changed) {}
  // Bound to variable.
  static ZTypeStorage Bind(S& variable, char changed) { return ZTypeStorage(variable, changed, BindTag()); }

  ZTypeStorage(const ZTypeStorage& other)
      : Value(ZPrivate::ZLoadStored(*other.Target)),
        Target(other.IsBound() ? other.Target : &Value),
        Changed(other.ChangedFlag()) {}
  ZTypeStorage& operator=(const ZTypeStorage& other) {
    if (this != &other) {
      const bool bound = other.IsBound();
      ZPrivate::ZStoreStored(Value, ZPrivate::ZLoadStored(*other.Target));
      Target = bound ? other.Target : &Value;
      SetChangedFlag(other.ChangedFlag());
    }
    return *this;
  }

  bool IsBound() const { return Target != &Value; }
  // The variable in use: the own slot or the bound one.
  S* GetTarget() const { return Target; }
  // Uses variable from now on (the own slot keeps its value).
  void Rebind(S& variable) { Target = &variable; }
  // Uses the own slot again, with the value it kept.
  void Unbind() { Target = &Value; }

  A Get() const { return ZPrivate::ZLoadStored(*Target); }
  // Writes and sets the changed flag.
  void Set(A value) {
    ZPrivate::ZStoreStored(*Target, value);
    SetChangedFlag(1);
  }
  // Writes without touching the changed flag.
  void Write(A value) { ZPrivate::ZStoreStored(*Target, value); }

  // The storage a control keeps of one handed to its constructor: its own
  // slot holding fallback and other's changed flag; bound to other's
  // variable when other is bound, else holding other's value when set.
  static ZTypeStorage TakeOver(const ZTypeStorage& other, A fallback) {
    ZTypeStorage taken(fallback, other.ChangedFlag());
    if (other.IsBound())
      taken.Target = other.Target;
    else if (other.ChangedFlag())
      taken.Value = ZPrivate::ZLoadStored(other.Value);
    return taken;
  }

  // Takes other over the way a control takes a storage handed to a setter:
  // a bound other binds this storage to the same variable; a set own value
  // is written into the variable in use when it differs; an unset own value
  // sends this storage back to its own slot. The changed flag is raised in
  // the first two cases. True when the value in use changed.
  bool Assign(const ZTypeStorage& other) {
    if (this == &other) return false;
    const S before = ZPrivate::ZLoadStored(*Target);
    if (other.IsBound()) {
      Target = other.Target;
      SetChangedFlag(1);
    } else if (other.ChangedFlag()) {
      SetChangedFlag(1);
      const S wanted = ZPrivate::ZLoadStored(other.Value);
      if (!(ZPrivate::ZLoadStored(*Target) == wanted)) ZPrivate::ZStoreStored(*Target, wanted);
    } else {
      Target = &Value;
    }
    return !(ZPrivate::ZLoadStored(*Target) == before);
  }

  bool IsChanged() const { return ChangedFlag() != 0; }
  void SetChanged() { SetChangedFlag(1); }
  void ClearChanged() { SetChangedFlag(0); }

private:
  char ChangedFlag() const { return ZPrivate::ZLoadStored(Changed); }
  void SetChangedFlag(char changed) { ZPrivate::ZStoreStored(Changed, changed); }

  struct BindTag {};
  ZTypeStorage(S& variable, char changed, BindTag)
      : Value(ZPrivate::ZLoadStored(variable)), Target(&variable), Changed(changed) {}

  S Value;
  S* Target;
  char Changed;
};
