#pragma once
// Re-entry guards counted per thread: a call that finds its own object (under
// the same tag) already running on this thread came back into itself and is
// refused; calls on other threads never see this thread's chain, so they are
// not refused (they wait for whatever lock the object takes). Allocates
// nothing, has no depth limit and unwinds with exceptions.
//
// Tag separates independent guards of one object (e.g. text and parsing).
template <class Tag>
class ZThreadReentryGuard {
public:
  explicit ZThreadReentryGuard(const void* object) : mCall{object, Calls} {
    for (const Call* c = mCall.Outer; c; c = c->Outer)
      if (c->Object == object) return;
    Calls = &mCall;
    mEntered = true;
  }
  ~ZThreadReentryGuard() {
    if (mEntered) Calls = mCall.Outer;
  }
  ZThreadReentryGuard(const ZThreadReentryGuard&) = delete;
  ZThreadReentryGuard& operator=(const ZThreadReentryGuard&) = delete;

  // False when the object was already running on this thread.
  bool Entered() const { return mEntered; }

private:
  struct Call {
    const void* Object;
    const Call* Outer;
  };
  static inline thread_local const Call* Calls = nullptr;
  Call mCall;
  bool mEntered = false;
};
