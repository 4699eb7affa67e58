#pragma once
// A fixture for controls painted into a bitmap: window "W" (120 x 60) in
// the flat test style on the recording window system, painting through the
// software drawer into Frame. Tests add controls with Place, paint the whole
// frame, change a state and check which pixels changed. Each state check
// also writes PNG snapshots of the control at rest and in the state into
// SnapshotFolder() (under the test temporary folder, never the sources).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <utility>
#include <string>
#include <vector>

#include "core/ZException.h"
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
    const ZRectT<int> r(c.TotalPos.x, c.TotalPos.y, c.TotalPos.x + c.Size.x - 1, c.TotalPos.y + c.Size.y - 1);
    const std::string name = SnapshotName(c);
    WriteSnapshot(name + "-rest", r);
    state.Apply(Window, c);
    PaintWhole();
    std::string stateName = state.Name;
    for (char& ch : stateName)
      if (ch == ' ') ch = '_';
    WriteSnapshot(name + "-" + stateName, r);
    const auto [outside, changed] = ChangedOutsideAndAll(before, Pixels(), r);
    EXPECT_GT(changed, 0);
    EXPECT_EQ(outside, 0);
    reset();
  }

  // The folder of this test's snapshots: "control-snapshots/<suite>.<test>"
  // in the test temporary folder.
  static std::filesystem::path SnapshotFolder() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string test = std::string(info->test_suite_name()) + "." + info->name();
    for (char& ch : test)
      if (ch == '/') ch = '_';
    return std::filesystem::path(::testing::TempDir()) / "control-snapshots" / test;
  }
  // The part of Frame inside r (window coordinates, inclusive) as
  // SnapshotFolder()/<name>.png.
  void WriteSnapshot(const std::string& name, ZRectT<int> r) {
    const int w = r.right - r.left + 1, h = r.bottom - r.top + 1;
    if (w <= 0 || h <= 0) return;
    ZBitmap part;
    part.Create({w, h});
    part.BitBltFast(ZRectT<int>(0, 0, w - 1, h - 1), Frame, ZVector2DT<int>(r.left, r.top));
    const std::filesystem::path folder = SnapshotFolder();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string path = (folder / (name + ".png")).string();
    try {
      part.SavePNG(ZStringT<60>(path.c_str()));
    } catch (const ZException&) {
      ADD_FAILURE() << "could not write the snapshot " << path;
    }
  }

private:
  // Numbered in the order of the checks, then the control's type and id.
  std::string SnapshotName(const ZControl& c) {
    std::string id;
    for (int i = 0; i < c.ID.GetLength(); ++i) id += char(c.ID[i]);
    const int type = int(c.ControlType);
    const char* typeName = type >= 0 && type < ZControlType::Count ? ZControlType::Names[type] : "control";
    const std::string number = std::to_string(++mSnapshots);
    return std::string(number.size() < 2 ? "0" : "") + number + "-" + typeName + (id.empty() ? "" : "-" + id);
  }
  int mSnapshots = 0;

protected:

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
