// The user-interface tick and the host facade's timer both run on the main
// event loop once a module exists: nobody calls them by hand.
#include <gtest/gtest.h>

#include "appkit/NSApplication.h"
#include "corefoundation/CFDate.h"
#include "gui/style/ZWindowsModule.h"
#include "plugin/ZAudioPluginInterface.h"

namespace {

class TickedFacade : public ZAudioPluginInterface {
public:
  void StartAutomation(int) override {}
  void PerformAutomation(int, double) override {}
  void FinishAutomation(int) override {}
  void GenerateMIDIEvent(int, char*) override {}
  void OnTimer() override {
    ++Ticks;
    ZAudioPluginInterface::OnTimer();
  }
  int Ticks = 0;
};

TEST(FacadeTick, A100MillisecondStepRunsFourTicksAndTheFacadesTimerOnce) {
  NSApplication& app = *NSApplication::sharedApplication();
  app.resetForTesting();
  ZSetAbsoluteTimeForTesting(1000.0);
  {
    ZWindowsModule module;
    TickedFacade facade;
    const int64 before = module.GetWindows()->Ticks;
    ZSetAbsoluteTimeForTesting(1000.1);
    while (app.runOnce()) {
    }
    EXPECT_EQ(module.GetWindows()->Ticks - before, 4);
    EXPECT_EQ(facade.Ticks, 1);
  }
  app.resetForTesting();
  ZReleaseAbsoluteTimeForTesting();
}

}  // namespace
