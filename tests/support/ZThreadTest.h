#pragma once
// Helpers for tests that run threads: every wait is bounded, so a fault
// fails the test instead of hanging it.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/ZGlobals.h"

// A one-way gate: Wait blocks until Open (or the time-out, then false).
class ZTestGate {
public:
  void Open() {
    {
      std::lock_guard<std::mutex> guard(mMutex);
      mOpen = true;
    }
    mOpened.notify_all();
  }
  bool Wait(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> guard(mMutex);
    return mOpened.wait_for(guard, timeout, [this] { return mOpen; });
  }
  bool IsOpen() {
    std::lock_guard<std::mutex> guard(mMutex);
    return mOpen;
  }

private:
  std::mutex mMutex;
  std::condition_variable mOpened;
  bool mOpen = false;
};

// Polls condition (yielding) until it holds or the time-out passes.
template <class Condition>
bool ZTestWaitUntil(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::yield();
  }
  return true;
}

// The framework globals initialised for the scope, so that the event lock
// is in use (needed whenever several threads use events).
class ZTestGlobalsScope {
public:
  ZTestGlobalsScope() { ZGlobalsInstance.Initialize(); }
  ~ZTestGlobalsScope() { ZGlobalsInstance.Destroy(); }
  ZTestGlobalsScope(const ZTestGlobalsScope&) = delete;
  ZTestGlobalsScope& operator=(const ZTestGlobalsScope&) = delete;
};
