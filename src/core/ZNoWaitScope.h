#pragma once
// Marks the calling thread, while the scope lives, as one that must not wait
// for a lock (the audio thread, host automation): code that would wait asks
// ZIsNoWaitThread and only tries. Scopes nest. Never allocates, never throws.
// Inline: the audio thread opens one every block.
namespace ZPrivate {
// The calling thread's scope depth.
inline int& NoWaitDepth() noexcept {
  static thread_local int depth = 0;
  return depth;
}
}  // namespace ZPrivate

class ZNoWaitScope {
public:
  ZNoWaitScope() noexcept { ++ZPrivate::NoWaitDepth(); }
  ~ZNoWaitScope() { --ZPrivate::NoWaitDepth(); }
  ZNoWaitScope(const ZNoWaitScope&) = delete;
  ZNoWaitScope& operator=(const ZNoWaitScope&) = delete;
};
inline bool ZIsNoWaitThread() noexcept { return ZPrivate::NoWaitDepth() > 0; }
