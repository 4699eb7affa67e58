#pragma once
// ZTimer: a repeating timer of the main loop. Objects that need a regular
// call on the user-interface thread derive from it, start it with an
// interval and receive OnTimer on every tick that falls due.
//
// So far only the timer's state exists: the main loop that runs due timers
// comes with the widget toolkit. Until then owners (and tests) call
// OnTimer themselves. User-interface thread only.
class ZTimer {
public:
  ZTimer() = default;
  virtual ~ZTimer() { Stop(); }
  ZTimer(const ZTimer&) = delete;
  ZTimer& operator=(const ZTimer&) = delete;

  // Starts (or restarts) the timer with an interval in milliseconds.
  void Start(int milliseconds) {
    mInterval = milliseconds > 0 ? milliseconds : 1;
    mRunning = true;
  }
  void Stop() { mRunning = false; }
  bool IsRunning() const { return mRunning; }
  int GetInterval() const { return mInterval; }

  // One tick.
  virtual void OnTimer() {}

private:
  int mInterval = 0;
  bool mRunning = false;
};
