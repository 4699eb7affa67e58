#pragma once
// A fixture with a window "Main" (300 x 200 at 10, 10; tests add their
// controls, then show it) on the recording window system, in the flat test
// style, with an empty global event queue before and after each test.
#include <gtest/gtest.h>

#include "gui/ZControl.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZFlatTestStyle.h"
#include "support/ZRecordingWindowSystem.h"
#include "support/ZUiTick.h"

class ZShownWindowTest : public ::testing::Test {
protected:
  ZTestUiQueueScope Queue;
  ZWindowsModule Module;
  ZRecordingWindowSystem System;
  ZFlatTestStyle Style;
  ZControl* Main = nullptr;

  void SetUp() override {
    Module.DefaultStyle = &Style;
    Main = new ZControl(Module.GetRootControl(), ZStringT<60>("Main"));
    Main->MakeWindow(nullptr, ZStringT<60>("Main"), 1, ZVector2DT<int>(10, 10), ZVector2DT<int>(300, 200), 0);
  }
  void TearDown() override {
    delete Main;
    Module.DefaultStyle = nullptr;
  }
};
