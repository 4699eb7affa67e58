// The host's main loop between blocks: the platform's run loop, shared
// with the modules through the system libraries, runs their timers.
#include "appkit/NSApplication.h"
#include "corefoundation/CFDate.h"
#include "ZHostFormat.h"

namespace vhost {

void RunMainLoop(double seconds) {
  NSApplication* app = NSApplication::sharedApplication();
  // A fixed clock lets the loop step from one due timer to the next
  // instead of sleeping; it runs on from where the loop left it.
  ZSetAbsoluteTimeForTesting(CFAbsoluteTimeGetCurrent());
  app->performAfterDelay(seconds, [app] { app->terminate(nullptr); });
  app->run();
  ZReleaseAbsoluteTimeForTesting();
}

}  // namespace vhost
