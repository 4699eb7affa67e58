#pragma once
// ZTimer: the repeating timer of the user-interface thread, an event-loop
// timer of the platform's main loop. Owners derive from it and override
// OnTimer, or attach handlers to OnTick, which the default OnTimer runs.
// Start (re)starts the period: the first tick comes one full period after
// the call. Ticks run on the user-interface thread between platform events;
// ticks the loop could not deliver in time are not made up. User-interface
// thread only.
#include "core/ZEvent.h"

class ZTimer {
public:
  // A stopped timer with an empty OnTick.
  ZTimer() = default;
  // Stops the timer: no tick arrives afterwards.
  virtual ~ZTimer() { Stop(); }
  ZTimer(const ZTimer&) = delete;
  ZTimer& operator=(const ZTimer&) = delete;

  // (Re)starts the timer with a period in milliseconds (at least 1).
  void Start(int milliseconds);
  // Removes the platform timer; nothing when stopped.
  void Stop();
  bool IsRunning() const { return PlatformTimer != nullptr; }
  int GetInterval() const { return mInterval; }

  // One tick; here OnTick runs at once (a ZException of a handler is
  // dropped, anything else goes to the fatal-exception hook).
  virtual void OnTimer() { OnTick.ExecuteImmediately(ZOnNotifyParams()); }

  // The platform's timer while running; null when stopped.
  void* PlatformTimer = nullptr;
  ZEvent<ZOnNotifyParams> OnTick;

private:
  int mInterval = 0;
};

// The platform callback of every timer: userData is the ZTimer, whose
// OnTimer it calls.
void ZTimerCallback(void* platformTimer, void* userData);
