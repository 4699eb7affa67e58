#pragma once
// Marks the calling thread, while the scope lives, as one that must not wait
// for a lock (the audio thread, host automation): code that would wait asks
// ZIsNoWaitThread and only tries. Scopes nest. Never allocates, never throws.
class ZNoWaitScope {
public:
  ZNoWaitScope() noexcept;
  ~ZNoWaitScope();
  ZNoWaitScope(const ZNoWaitScope&) = delete;
  ZNoWaitScope& operator=(const ZNoWaitScope&) = delete;
};
bool ZIsNoWaitThread() noexcept;
