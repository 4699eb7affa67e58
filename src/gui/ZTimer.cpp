#include "gui/ZTimer.h"

#include "appkit/NSApplication.h"

void ZTimerCallback(void* platformTimer, void* userData) {
  (void)platformTimer;
  if (userData) static_cast<ZTimer*>(userData)->OnTimer();
}

void ZTimer::Start(int milliseconds) {
  Stop();
  mInterval = milliseconds > 0 ? milliseconds : 1;
  const double seconds = mInterval * 0.001;
  EventLoopTimerRef timer = nullptr;
  InstallEventLoopTimer(
      GetMainEventLoop(), seconds, seconds, [](EventLoopTimerRef t, void* user) { ZTimerCallback(t, user); }, this,
      &timer);
  PlatformTimer = timer;
}

void ZTimer::Stop() {
  if (!PlatformTimer) return;
  RemoveEventLoopTimer(static_cast<EventLoopTimerRef>(PlatformTimer));
  PlatformTimer = nullptr;
}
