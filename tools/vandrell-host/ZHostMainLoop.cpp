// The host's main loop between blocks: the platform's run loop, shared
// with the modules through the system libraries, runs their timers.
#include <algorithm>

#include "appkit/NSApplication.h"
#include "corefoundation/CFDate.h"
#include "ZHostFormat.h"

namespace vhost {

void RunMainLoop(double seconds) {
  NSApplication* app = NSApplication::sharedApplication();
  // A fixed clock lets the loop step from one due timer to the next
  // instead of sleeping; it runs on from where the last loop left it, which
  // is ahead of the system clock (timers fall due by it: started from the
  // system clock, a short loop would end before they are due).
  static double left = 0;
  ZSetAbsoluteTimeForTesting(std::max(CFAbsoluteTimeGetCurrent(), left));
  app->performAfterDelay(seconds, [app] { app->terminate(nullptr); });
  app->run();
  left = CFAbsoluteTimeGetCurrent();
  ZReleaseAbsoluteTimeForTesting();
}

}  // namespace vhost
