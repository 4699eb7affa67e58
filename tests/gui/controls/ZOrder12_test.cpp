// Arrangements of up to 12 items as one code, and the order editor: its
// value, layout, selection, dragging, switches and painting.
#include "gui/controls/ZOrder12.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>
#include <vector>

#include "gui/values/ZValueNumber.h"
#include "support/ZControlPixelsTest.h"

namespace ZOrder12Tests {

using V = ZVector2DT<int>;
using R = ZRectT<int>;
using Ev = ZSystemEventParams;
using Number = ZValueNumber<double, double, 0, 0>;

// Copies the first Count entries of Indices into a vector so whole arrangements compare with
// EXPECT_EQ and fit into a std::set.
std::vector<int> Arrangement(const ZOrder12& order) {
  return std::vector<int>(order.Indices, order.Indices + order.Count);
}

TEST(ZOrder12, CodesAndArrangementsMatchOneToOne) {
  const struct {
    int Count, Code;
    std::vector<int> Indices;
  } cases[] = {
      {3, 2, {2, 0, 1}},
      {3, 5, {2, 1, 0}},
      {3, 0, {0, 1, 2}},
      {4, 23, {3, 2, 1, 0}},
      {12, ZOrder12::MaxCode, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
  };
  // Each case goes both ways: UpdateIndices turns the code into an arrangement and UpdateOrder
  // turns it back. With 3 items code 0 is the identity and 5 the full reversal {2, 1, 0}; with 4
  // items 23 = 4! - 1 is the reversal, as MaxCode is for 12.
  for (const auto& c : cases) {
    ZOrder12 order;
    order.SetCount(c.Count);
    // A fresh order of any count starts at code 0.
    EXPECT_EQ(order.Code, 0);
    order.Code = c.Code;
    order.UpdateIndices();
    EXPECT_EQ(Arrangement(order), c.Indices) << c.Code;
    // -1 is no valid code, so getting c.Code back proves UpdateOrder recomputed Code from Indices.
    order.Code = -1;
    order.UpdateOrder();
    EXPECT_EQ(order.Code, c.Code);
    order.SetCount(c.Count);  // always the identity again
    EXPECT_EQ(order.Code, 0);
    for (int p = 0; p < c.Count; ++p) EXPECT_EQ(order.Indices[p], p);
  }
  // Every code of four items is a different arrangement; n! wraps.
  ZOrder12 order;
  order.SetCount(4);
  std::set<std::vector<int>> seen;
  // The 24 codes of four items must give 24 distinct arrangements, one for every permutation.
  for (int code = 0; code < 24; ++code) {
    order.Code = code;
    order.UpdateIndices();
    seen.insert(Arrangement(order));
  }
  EXPECT_EQ(seen.size(), 24u);
  // Code 29 must give the same arrangement as 29 - 24 = 5.
  order.Code = 24 + 5;
  order.UpdateIndices();
  const std::vector<int> wrapped = Arrangement(order);
  order.Code = 5;
  order.UpdateIndices();
  EXPECT_EQ(wrapped, Arrangement(order));
  // Counts are held to 0..12.
  order.SetCount(40);
  // 40 is clamped to 12 and, below, -3 to 0, rather than rejected.
  EXPECT_EQ(order.Count, 12);
  order.SetCount(-3);
  EXPECT_EQ(order.Count, 0);
}

TEST(ZOrder12, MoveShiftsTheItemsBetween) {
  const struct {
    int From, To;
    std::vector<int> Want;
  } cases[] = {{0, 2, {1, 2, 0, 3}}, {3, 1, {0, 3, 1, 2}}, {2, 2, {0, 1, 2, 3}}, {0, 9, {0, 1, 2, 3}}};
  // Move takes the item at From out and puts it at To, the ones between sliding one place: moving
  // 0 to 2 gives {1, 2, 0, 3} and 3 to 1 gives {0, 3, 1, 2}. Equal positions, or a To past the
  // count (9), leave the identity.
  for (const auto& c : cases) {
    ZOrder12 order;
    order.SetCount(4);
    order.Move(c.From, c.To);
    EXPECT_EQ(Arrangement(order), c.Want) << c.From << " " << c.To;
    // Move must keep Code in step: rebuilding Indices from it gives back the same arrangement and
    // leaves Code as it was.
    const int code = order.Code;
    order.UpdateIndices();
    EXPECT_EQ(Arrangement(order), c.Want);
    EXPECT_EQ(order.Code, code);
  }
}

// Parameters the editor switches, as the plug-in layer's hooks would.
struct FakeParameters {
  // Edited values keyed by parameter pointer; static so the capture-free hook lambdas can reach
  // them.
  static inline std::map<const ZParameter*, double> Edited;
  static inline int Refreshes = 0;
  // The pointers are addresses of int slots cast to ZParameter; the hooks below use them only as
  // map keys, so no ZParameter is ever built.
  static ZParameter* Make(int i) { return reinterpret_cast<ZParameter*>(&Slots[i]); }
  static inline int Slots[4];
  // Constructing one clears the map and installs the three hooks; the destructor sets them to null
  // again, so an instance must live as long as the editor's switching is tested. Refreshes is
  // never reset, so tests compare it against a saved value.
  FakeParameters() {
    Edited.clear();
    ZOrder12EditorHooks::GetEdited = [](ZParameter& p) { return Edited[&p]; };
    ZOrder12EditorHooks::SetEdited = [](ZParameter& p, double v) { Edited[&p] = v; };
    ZOrder12EditorHooks::RefreshPlugin = [](ZAudioPlugin&) { ++Refreshes; };
  }
  ~FakeParameters() {
    ZOrder12EditorHooks::GetEdited = nullptr;
    ZOrder12EditorHooks::SetEdited = nullptr;
    ZOrder12EditorHooks::RefreshPlugin = nullptr;
  }
};

class Editors : public ZControlPixelsTest {
protected:
  // The value the editor is bound to; NewEditor gives it the range 0..1 and the value 0 each time.
  Number Value;
  int Changes = 0;
  struct Counter : ZEventTarget {
    int* Count;
    void OnChange(ZOnNotifyParams&) { ++*Count; }
  } Heard;

  // n items in a 100 x 20 editor at (0, 10).
  ZOrder12Editor* NewEditor(int n, ZColor colour = ZColor(255, 255, 255)) {
    Value.Min = 0;
    Value.Max = 1;
    Value.OnRangeChanged();
    Value.Storage.Set(0.0);
    auto* e = new ZOrder12Editor(Window, ZStringT<60>("O"), &Value);
    for (int i = 0; i < n; ++i) e->AddItem(ZContent(ZStringT<60>("")), colour);
    // Items and the order's count are set separately; both are n here, so every added item takes
    // part in the order.
    e->Order->SetCount(n);
    Place(e, R(0, 10, 99, 29));
    Heard.Count = &Changes;
    e->OnChange.Add(&Heard, &Counter::OnChange);
    return e;
  }
  int Send(ZOrder12Editor& e, int type, V at, uint8 flags = 0, int key = 0) {
    // Positions are local to the editor; adding TotalPos turns them into window coordinates, and
    // the editor's Event result is returned as is.
    return e.Event(Event(type, at + e.TotalPos, flags, key));
  }
};

TEST_F(Editors, EveryStateChangesPixelsOnlyInsideTheEditor) {
  ZOrder12Editor* e = NewEditor(4, ZColor(200, 40, 40));
  for (const StateCase& state : InputStates())
    ExpectStateChangesOnlyInside(*e, state, [&] {
      // The reset clears hover, press, disabling and focus so each input state is checked from
      // rest.
      e->MouseInside = false;
      e->LeftPressed = false;
      e->Enabled = true;
      Window.FocusedControl = nullptr;
    });
}

TEST_F(Editors, ReadsTheCodeFromTheValueRatio) {
  ZOrder12Editor* e = NewEditor(12);
  const struct {
    double Ratio;
    int Code;
  } cases[] = {{0.5, 239500800},
               {1.0, ZOrder12::MaxCode},
               {0.0, 0},
               {std::numeric_limits<double>::quiet_NaN(), 0}};
  // The code is the ratio times MaxCode: with MaxCode 12! - 1 = 479001599, a half gives
  // 239500799.5, read as 239500800; 1 gives MaxCode and NaN falls back to 0.
  for (const auto& c : cases) {
    Value.Storage.Set(c.Ratio);
    e->GetDataFromValue();
    EXPECT_EQ(e->Order->Code, c.Code) << c.Ratio;
  }
  // A private copy of the content, centred.
  ZContent shared(ZStringT<60>("B"));
  e->AddItem(shared, ZColor(4, 5, 6));
  // The caller's content keeps a reference count of 1, so AddItem stored its own copy; the copy is
  // the one given centred alignment.
  EXPECT_EQ(shared.GetReferenceCount(), 1);
  EXPECT_EQ(e->Items[12]->Content.GetData().Alignment, ZAlignment::Center);
}

TEST_F(Editors, LaysTheItemsOutWithTheLargerLast) {
  ZOrder12Editor* e = NewEditor(5);
  PaintWhole();
  // 100 pixels with 2 between items leave 92 for 5 items: 18 each plus 2 over, given to the last
  // two, so widths 18, 18, 18, 19, 19 start at 0, 20, 40, 60 and 81.
  const int starts[5] = {0, 20, 40, 60, 81}, widths[5] = {18, 18, 18, 19, 19};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(e->Items[i]->Rect.left, starts[i]) << i;
    EXPECT_EQ(e->Items[i]->Rect.right - e->Items[i]->Rect.left + 1, widths[i]) << i;
  }
  // Vertical editors stack them.
  e->OrientationFlags |= ZOrder12Editor::Vertical;
  PaintWhole();
  // Vertically the 5 items fill the 20 rows, the first from row 0 and the last to row 19.
  EXPECT_EQ(e->Items[0]->Rect.top, 0);
  EXPECT_EQ(e->Items[4]->Rect.bottom, 19);
  EXPECT_EQ(e->DetectResizability().GetBits(), 2);
}

TEST_F(Editors, MinimalSizeCountsItemsAndFixedGaps) {
  const int p = 3 * Style.ConvertStandardX(4), gx = Style.ConvertStandardX(8), gy = Style.ConvertStandardY(8);
  const struct {
    int Items;
    bool Vertical;
    int X, Y;
  } cases[] = {
      {3, false, 3 * p + 2 * gx, p + gy},
      {3, true, p + gx, 3 * p + 2 * gy},
      {0, false, 0, p + gy},  // no items: no gap either
  };
  // Each item needs p along the main axis with a gap only between neighbours, and p plus one gap
  // across it: 3 items give 3p + 2gx by p + gy, and 0 items width 0 with the height still p + gy.
  // The cursor is always the arrow.
  for (const auto& c : cases) {
    ZOrder12Editor* e = NewEditor(c.Items);
    if (c.Vertical) e->OrientationFlags |= ZOrder12Editor::Vertical;
    int x = -1, y = -1;
    e->GetMinimalClientAreaSize(x, y);
    EXPECT_EQ(x, c.X) << c.Items << c.Vertical;
    EXPECT_EQ(y, c.Y) << c.Items << c.Vertical;
    EXPECT_EQ(e->GetCursor(V(1, 1), nullptr), ZStdCursor::Arrow);
  }
}

TEST_F(Editors, ArrowsOnlySelect) {
  ZOrder12Editor* e = NewEditor(3);
  PaintWhole();
  const struct {
    int Key, Want;
  } steps[] = {{Ev::KeyArrowLeft, 0}, {Ev::KeyArrowRight, 1}, {Ev::KeyArrowRight, 2}, {Ev::KeyArrowRight, 2}};
  // Left at the start stays at 0 and Right moves one item, stopping at the last (2); every key is
  // handled, yet Code stays 0, so arrows never reorder.
  for (const auto& s : steps) {
    EXPECT_EQ(Send(*e, Ev::KeyDown, V(0, 0), 0, s.Key), 1);
    EXPECT_EQ(e->GetSelected(), s.Want);
  }
  EXPECT_EQ(e->Order->Code, 0);
  EXPECT_EQ(Send(*e, Ev::KeyUp, V(0, 0), 0, Ev::KeyArrowLeft), 1);
}

TEST_F(Editors, ADragReordersStepByStepAndKeepsTheValue) {
  ZOrder12Editor* e = NewEditor(4);
  PaintWhole();
  // Items are 24 wide at 0, 25, 50, 75 (spacing 2 leaves 94: 23, 23, 24, 24).
  Send(*e, Ev::LeftButtonDown, V(5, 5));
  EXPECT_EQ(e->GetSelected(), 0);
  EXPECT_EQ(e->DragPosition, 0);
  // Dragging item 0 to x 55, in the third slot, moves it to position 2 in one move; the selection
  // follows it, one change is notified and the value ratio becomes Code / MaxCode.
  Send(*e, Ev::MouseMove, V(55, 5), Ev::ButtonLeft);
  EXPECT_EQ(Arrangement(*e->Order), (std::vector<int>{1, 2, 0, 3}));
  EXPECT_EQ(e->GetSelected(), 2);
  EXPECT_EQ(Changes, 1);
  EXPECT_DOUBLE_EQ(Value.GetRatio(), double(e->Order->Code) / ZOrder12::MaxCode);
  // Dragged past the end, the item is painted inside the editor.
  Frame.Fill(ZColor(0, 0, 0, 0));
  PaintWhole();
  const std::vector<ZColor> before = Pixels();
  Send(*e, Ev::MouseMove, V(140, 5), Ev::ButtonLeft);
  Frame.Fill(ZColor(0, 0, 0, 0));
  PaintWhole();
  // Only the editor's rectangle (0, 10)-(99, 29) may differ; something must change there and
  // nothing outside.
  const auto [outside, changed] = ChangedOutsideAndAll(before, Pixels(), R(0, 10, 99, 29));
  EXPECT_GT(changed, 0);
  EXPECT_EQ(outside, 0);
  Send(*e, Ev::LeftButtonUp, V(140, 5));
  // Releasing the button ends the drag, DragPosition returning to -1.
  EXPECT_EQ(e->DragPosition, -1);
  // A move without the left button does nothing.
  Send(*e, Ev::MouseMove, V(5, 5));
  EXPECT_EQ(Arrangement(*e->Order), (std::vector<int>{1, 2, 0, 3}));
}

TEST_F(Editors, DoubleClickSwitchesItemsThatHaveAParameter) {
  FakeParameters parameters;
  ZOrder12Editor* e = NewEditor(3);
  // The plugin pointer is the fake's own address; the fake RefreshPlugin hook never reads it.
  ZAudioPlugin* plugin = reinterpret_cast<ZAudioPlugin*>(&parameters);
  e->Plugin = plugin;
  // Item 0 has parameter slot 0, item 1 a null entry and item 2 no entry; the three double-clicks
  // below hit them at x 5, 40 and 80.
  e->EnablingParameters.Add(FakeParameters::Make(0));
  e->EnablingParameters.Add(nullptr);
  // Slot 0 starts at 1 (on), so the double-click on item 0 writes 0 through SetEdited, reports the
  // item disabled and refreshes the plugin once, without starting a drag.
  FakeParameters::Edited[FakeParameters::Make(0)] = 1;
  PaintWhole();
  const int refreshes = FakeParameters::Refreshes;
  Send(*e, Ev::LeftDoubleClick, V(5, 5));
  EXPECT_EQ(FakeParameters::Edited[FakeParameters::Make(0)], 0);
  EXPECT_FALSE(e->IsItemEnabled(0));
  EXPECT_EQ(FakeParameters::Refreshes, refreshes + 1);
  EXPECT_EQ(e->DragPosition, -1);
  // A null entry: nothing but the change (no selection, no drag).
  Send(*e, Ev::LeftDoubleClick, V(40, 5));
  EXPECT_EQ(e->GetSelected(), 0);
  EXPECT_EQ(e->DragPosition, -1);
  // No entry: acts as a press.
  Send(*e, Ev::LeftDoubleClick, V(80, 5));
  EXPECT_EQ(e->GetSelected(), 2);
  EXPECT_GE(e->DragPosition, 0);
  e->Plugin = nullptr;
}

TEST_F(Editors, PaintsGreyItemsInTheStyleColourAndDisabledOnesFaint) {
  FakeParameters parameters;
  ZOrder12Editor* e = NewEditor(2);
  // Item 0 has no parameter and item 1 slot 1, on at first; item 1 is red.
  e->EnablingParameters.Add(nullptr);
  e->EnablingParameters.Add(FakeParameters::Make(1));
  FakeParameters::Edited[FakeParameters::Make(1)] = 1;
  e->Items[1]->Color = ZColor(255, 0, 0);
  e->OrientationFlags = 0;
  Frame.Fill(ZColor(0, 0, 0, 0));
  PaintWhole();
  // Against the window without the editor: the white item is filled in
  // the style's shape colour at alpha 160, a disabled red one far fainter.
  e->Visible = false;
  Frame.Fill(ZColor(0, 0, 0, 0));
  PaintWhole();
  const std::vector<ZColor> background = Pixels();
  e->Visible = true;
  Frame.Fill(ZColor(0, 0, 0, 0));
  PaintWhole();
  // The expected pixel blends the shape colour, its alpha scaled by ((A + 1) * 160) >> 8 (255
  // gives 160), once over the empty-editor pixel at (25, 20), drawn through a 1 x 1 bitmap so the
  // rounding is that of the same drawer.
  const ZColor shape = Style.GetColor(ZStdColor::Shape, e, e->GetControlState());
  ZColor fill = shape;
  fill.A = uint8(((shape.A + 1) * 160) >> 8);
  ZBitmap expected;
  expected.Create({1, 1});
  expected.GetPixels()[0] = background[20 * Width + 25];
  ZDrawerToZBitmap(&expected).FillRectangle(R(0, 0, 0, 0), fill, ZColorOp::AlphaBlend);
  EXPECT_EQ(Pixel(25, 20), expected.GetPixels()[0]);
  const std::vector<ZColor> enabled = Pixels();
  // Switching slot 1 off must bring the red item's pixel at (75, 20) closer to the background, by
  // the sum of channel differences, than it was while enabled.
  FakeParameters::Edited[FakeParameters::Make(1)] = 0;
  Frame.Fill(ZColor(0, 0, 0, 0));
  PaintWhole();
  auto distance = [&](const ZColor& a, const ZColor& b) { return std::abs(a.R - b.R) + std::abs(a.G - b.G) + std::abs(a.B - b.B); };
  const ZColor bg = background[20 * Width + 75];
  EXPECT_LT(distance(Pixel(75, 20), bg), distance(enabled[20 * Width + 75], bg));
  // The selected item with its border: the edge differs from the fill.
  e->OrientationFlags = ZOrder12Editor::HighlightBorder;
  Frame.Fill(ZColor(0, 0, 0, 0));
  PaintWhole();
  EXPECT_NE(Pixel(0, 20), Pixel(24, 20));
  const auto [outside, changed] = ChangedOutsideAndAll(background, Pixels(), R(0, 10, 99, 29));
  EXPECT_GT(changed, 0);
  EXPECT_EQ(outside, 0);
}

}  // namespace ZOrder12Tests
