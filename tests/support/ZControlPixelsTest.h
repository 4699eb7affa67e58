#pragma once
// A fixture for controls painted into a bitmap: window "W" (120 x 60) in
// the flat test style on the recording window system, painting through the
// software drawer into Frame. Tests add controls with Place, paint the whole
// frame, change a state and check which pixels changed.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <utility>
#include <string>
#include <vector>

#include "data/ZXmlItem.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "gui/ZControl.h"
#include "gui/ZRenderer.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZFlatTestStyle.h"
#include "support/ZRecordingWindowSystem.h"
#include "support/ZTestControlTree.h"
#include "support/ZUiTick.h"

class ZControlPixelsTest : public ::testing::Test {
protected:
  static constexpr int Width = 120, Height = 60;

  ZTestUiQueueScope Queue;
  ZWindowsModule Module;
  ZRecordingWindowSystem System;
  ZFlatTestStyle Style;
  ZBitmap Frame;
  ZDrawerToZBitmap Drawer{&Frame};
  ZControl Window{Module.GetRootControl(), ZStringT<60>("W")};

  void SetUp() override {
    Module.DefaultStyle = &Style;
    Frame.Create({Width, Height});
    System.Drawer = &Drawer;
    Window.Size = ZVector2DT<int>(Width, Height);
    Window.Style = &Style;
    Window.HasSystemWindow = true;
    Window.Initialized = true;
    Window.Renderer = new ZRenderer_ToWindow;
  }
  void TearDown() override {
    Window.DestroyControls(0);
    Module.DefaultStyle = nullptr;
  }

  // Puts c at rect (window coordinates, inclusive) and lays out the tree.
  template <class C>
  C* Place(C* c, ZRectT<int> rect) {
    c->Pos = ZVector2DT<int>(rect.left, rect.top);
    c->Size = ZVector2DT<int>(rect.right - rect.left + 1, rect.bottom - rect.top + 1);
    ZPlaceTestTree(Window);
    return c;
  }
  std::vector<ZColor> Pixels() const { return std::vector<ZColor>(Frame.GetPixels(), Frame.GetPixels() + Width * Height); }
  ZColor Pixel(int x, int y) const { return Frame.GetPixels()[y * Width + x]; }
  void PaintWhole() {
    Window.WholeFramePainting = true;
    Window.PerformPaintDispatch();
    Window.WholeFramePainting = false;
  }

  // The states every input control shows, each applied to a control at rest.
  struct StateCase {
    const char* Name;
    std::function<void(ZControl& window, ZControl& c)> Apply;
  };
  static std::vector<StateCase> InputStates() {
    return {
        {"hover", [](ZControl&, ZControl& c) { c.MouseInside = true; }},
        {"pushed", [](ZControl&, ZControl& c) { c.LeftPressed = true; }},
        {"focused", [](ZControl& w, ZControl& c) { w.FocusedControl = &c; }},
        {"disabled", [](ZControl&, ZControl& c) { c.Enabled = false; }},
    };
  }
  // Paints c at rest, applies the state, paints again: some pixel changes
  // and none outside c's rectangle (window coordinates).
  void ExpectStateChangesOnlyInside(ZControl& c, const StateCase& state, const std::function<void()>& reset) {
    SCOPED_TRACE(state.Name);
    reset();
    Frame.Fill(ZColor(0, 0, 0, 0));
    PaintWhole();
    const std::vector<ZColor> before = Pixels();
    state.Apply(Window, c);
    PaintWhole();
    const ZRectT<int> r(c.TotalPos.x, c.TotalPos.y, c.TotalPos.x + c.Size.x - 1, c.TotalPos.y + c.Size.y - 1);
    const auto [outside, changed] = ChangedOutsideAndAll(before, Pixels(), r);
    EXPECT_GT(changed, 0);
    EXPECT_EQ(outside, 0);
    reset();
  }

  // Pixels that differ between two frames, outside r (window coordinates)
  // and in all.
  static std::pair<int, int> ChangedOutsideAndAll(const std::vector<ZColor>& before, const std::vector<ZColor>& after,
                                                 ZRectT<int> r) {
    int changed = 0, outside = 0;
    for (int i = 0; i < Width * Height; ++i) {
      if (before[i] == after[i]) continue;
      ++changed;
      const int x = i % Width, y = i / Width;
      if (x < r.left || x > r.right || y < r.top || y > r.bottom) ++outside;
    }
    return {outside, changed};
  }

  static ZSystemEventParams Event(int32 type, ZVector2DT<int> position = ZVector2DT<int>(), uint8 flags = 0,
                                  int32 key = 0) {
    ZSystemEventParams e;
    e.type = type;
    e.position = position;
    e.flags = flags;
    e.key = key;
    return e;
  }
};

// Sets text attributes on item as a definition document would.
inline void ZSetTextAttributes(ZXmlItem& item,
                               std::initializer_list<std::pair<const char*, const char*>> attributes) {
  for (const auto& [name, value] : attributes) item.SetAttribute(ZStringAndHashT<24>(name), ZVariant(ZStringT<60>(value)));
}
