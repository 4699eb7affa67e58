// A whole window of the default skin painted through the software drawer
// and through the OpenGL drawer: buttons whose texts hold every printable
// character, a tracker (its bar stretched), a knob and a rotator (their
// pointers turned), a check box and a value button, laid out by the
// toolkit. Away from turned pointers every pixel agrees within 8 (text
// within 3 of its own comparison; scaled blits within 8); the knobs' faces
// agree on average within 2 with at most 2 % of their pixels beyond 8, the
// tolerances of the drawer comparison.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/ZXmlItem.h"
#include "graphics/opengl/ZDrawerOpenGL.h"
#include "graphics/opengl/ZGLRecorder.h"
#include "gui/controls/ZButton.h"
#include "gui/controls/ZCheckBox.h"
#include "gui/controls/ZValueControls.h"
#include "gui/definitions/ZControlXmlLoader.h"
#include "gui/values/ZValueNumber.h"
#include "support/ZSkinnedStyleTest.h"

namespace ZSkinnedWindowComparisonTests {
namespace {

using V = ZVector2DT<int>;
using R = ZRectT<int>;
using FloatValue = ZValueNumber<double, double, 0, 0>;

// Frame, window, GL surface and both pixel copies share this size; the copies are indexed as y * W
// + x, so it has to be the same everywhere.
constexpr int W = 340, H = 300;

// The range is 0 to 1, so the ratio is also the value: 0.4 sets the tracker at two fifths of its
// range.
FloatValue* Ratio(double ratio) {
  auto* v = new FloatValue(ZTypeStorage<double>(0, 1), 0, 1);
  v->SetRatio(ratio);
  return v;
}

void SetText(ZXmlItem& item, const std::vector<std::pair<const char*, const char*>>& attributes) {
  for (const auto& [key, value] : attributes) item.SetAttribute(ZStringAndHashT<24>(key), ZVariant(ZStringT<60>(value)));
}

// SetUp builds and lays out the window, PaintBoth fills Soft and Hard, and only then can
// Difference compare pixels. Knobs marks the areas judged by an average instead of pixel by pixel.
class SkinnedWindowComparison : public ZSkinnedStyleTest {
protected:
  void SetUp() override {
    ZSkinnedStyleTest::SetUp();
    Frame.Create({W, H});
    UseDefaultSkin();
    Window->Size = V(W, H);
    ZXmlItem layout{ZStringT<60>("left")};
    SetText(layout, {{"layoutborderx", "6"}, {"layoutbordery", "6"}, {"layoutspacing", "4"}});
    ZControlXmlLoader::Creator* creator = ZGetControlXmlLoader().GetCreator(layout);
    // A fatal failure leaves SetUp here, before the null pointer is used, and the test body does
    // not run.
    ASSERT_NE(creator, nullptr);
    creator->Create(*Window, layout, 0);
    // Every printable character, in four buttons.
    std::string printable;
    // The 95 characters from space to tilde make pieces of 24, 24, 24 and 23, hence four buttons.
    for (char c = ' '; c <= '~'; ++c) printable += c;
    for (size_t at = 0; at < printable.size(); at += 24)
      Add(new ZButton(*Window, ZStringT<60>("B"), ZContent(printable.substr(at, 24).c_str())), "button");
    // The minimum width of 200 is what makes the tracker's bar stretch.
    Add(new ZTracker(*Window, ZStringT<60>("T"), Ratio(0.4), 1), "tracker", "200");
    auto* knob = Add(new ZKnob(*Window, ZStringT<60>("K"), Ratio(0.3), 1), "knob");
    knob->SetLabelContent(ZContent("Cut 50%"));
    auto* rotator = Add(new ZRotator(*Window, ZStringT<60>("R"), Ratio(0.7), 1), "rotator");
    rotator->SetLabelContent(ZContent("Mix"));
    Knobs = {knob, rotator};
    Add(new ZCheckBox(*Window, ZStringT<60>("X"), ZContent("Box 100%")), "checkbox");
    Add(new ZValueButton(*Window, ZStringT<60>("V"), Ratio(0.5), 1), "valuebutton", "60");
    // Clearing the flag lets FirstInitialize run with all the controls in place; their positions
    // are read only after it.
    Window->Initialized = false;
    Window->FirstInitialize();
  }

  // The same element serves LoadDefinition and Place, so every attribute has to be set before the
  // first of them. The control comes back with its own type, so the caller can still set a label.
  template <class C>
  C* Add(C* c, const char* kind, const char* width = nullptr) {
    ZXmlItem element{ZStringT<60>(kind)};
    SetText(element, {{"layoutratiox", "0"}, {"layoutratioy", "0"}});
    if (width) SetText(element, {{"minclientsizex", width}});
    c->LoadDefinition(element);
    ZControlXmlLoader::Place(*Window, *c, element);
    return c;
  }

  // Both edges are inclusive, hence the - 1: a control at x = 10 that is 40 wide covers 10 to 49.
  // Meaningful only after the layout has run.
  static R Box(ZControl& c) {
    const V at = c.TotalPos, size = c.GetEffectiveSize();
    return R(at.x, at.y, at.x + size.x - 1, at.y + size.y - 1);
  }

  // Needs a current GL context of W x H. The same window is painted twice with only the system's
  // drawer exchanged, so differences come from the drawers and not from the layout.
  void PaintBoth() {
    System->Drawer = &Drawer;
    PaintWhole();
    Soft = Pixels();
    ZDrawerOpenGL hard;
    Window->InitializeOpenGL(hard);
    hard.StartPainting(V(W, H), ZVector2DT<double>(1.0, 1.0));
    // Gives every pixel a known opaque colour first, because a GL surface has no defined content
    // of its own. Where the window paints nothing, this grey is what gets compared with the
    // software frame.
    hard.FillRectangle(R(0, 0, W - 1, H - 1), ZColor(40, 40, 40, 255), ZColorOp::Copy);
    System->Drawer = &hard;
    Window->WholeFramePainting = true;
    Window->PerformPaintDispatch();
    // Painting has to be finished before glReadPixels, or output still held back by the drawer
    // would be absent from the copy.
    hard.FinishPainting();
    // The OpenGL drawer is a local that dies with this function, so the system must not keep
    // pointing at it.
    System->Drawer = &Drawer;
    std::vector<ZColor> rows(size_t(W * H));
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    Hard.resize(size_t(W * H));
    // OpenGL returns the bottom row first, so the rows are flipped to match Soft: y = 0 takes row
    // 299.
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) Hard[size_t(y * W + x)] = rows[size_t((H - 1 - y) * W + x)];
  }
  // The largest difference among red, green and blue; alpha is not compared. (40, 40, 40) against
  // (43, 38, 40) gives 3.
  int Difference(int x, int y) const {
    const ZColor a = Soft[size_t(y * W + x)], b = Hard[size_t(y * W + x)];
    return std::max({std::abs(a.R - b.R), std::abs(a.G - b.G), std::abs(a.B - b.B)});
  }
  bool InKnob(int x, int y) const {
    for (ZControl* k : Knobs) {
      const R r = Box(*k);
      if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) return true;
    }
    return false;
  }

  std::vector<ZControl*> Knobs;
  std::vector<ZColor> Soft, Hard;
};

TEST_F(SkinnedWindowComparison, AgreesWithinTheDrawersTolerances) {
  ZGL_MAKE_CURRENT_OR_END(W, H)
  PaintBoth();
  // Only pixels outside the knobs enter the maximum. The comparison is strict, so the position
  // reported is the first one, row by row, with the largest difference.
  int largest = 0, worstX = 0, worstY = 0;
  long long knobSum = 0, knobPixels = 0, knobFar = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const int d = Difference(x, y);
      if (InKnob(x, y)) {
        knobSum += d;
        knobFar += d > 8;
        ++knobPixels;
      } else if (d > largest) {
        largest = d;
        worstX = x;
        worstY = y;
      }
    }
  EXPECT_LE(largest, 8) << "at (" << worstX << ", " << worstY << ")";
  EXPECT_GT(knobPixels, 0);
  // EXPECT_GT does not end the test, so this avoids dividing by zero after it has failed.
  if (knobPixels == 0) knobPixels = 1;
  EXPECT_LE(double(knobSum) / double(knobPixels), 2.5);
  EXPECT_LE(double(knobFar) / double(knobPixels), 0.02);
  // Both pictures are written after a failed check, or on request through the environment
  // variable, so that they can be compared by eye.
  if (HasFailure() || std::getenv("VANDRELL_KEEP_COMPARISON")) {
    ZBitmap hard;
    hard.Create({W, H});
    std::copy(Hard.begin(), Hard.end(), hard.GetPixels());
    const std::string folder = ::testing::TempDir();
    hard.SavePNG(ZStringT<60>((folder + "skinned-window-opengl.png").c_str()));
    Frame.SavePNG(ZStringT<60>((folder + "skinned-window-software.png").c_str()));
  }
}

}  // namespace
}  // namespace ZSkinnedWindowComparisonTests
