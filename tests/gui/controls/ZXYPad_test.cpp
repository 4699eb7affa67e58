// The pad's corner geometry (positions and weights), its drag, keys and
// clicks, and what it paints.
#include "gui/controls/ZXYPad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/ZXmlItem.h"
#include "gui/values/ZValueNumber.h"
// The counter itself is defined in ZWindowsInvalidation_test.cpp.
#include "support/ZAllocationCount.h"
#include "support/ZControlPixelsTest.h"
#include "support/ZFontTest.h"
#include "support/ZStreamTest.h"

namespace ZXYPadTests {

using Point = ZVector2DT<double>;
using V = ZVector2DT<int>;
using R = ZRectT<int>;
using Ev = ZSystemEventParams;
using Number = ZValueNumber<double, double, 0, 0>;

TEST(ZXYPad, FourCornersWeighBilinearly) {
  double w[4];
  Point p[4];
  ZXYPad::GetCornerWeights(4, Point(0.25, 0.5), w, p, 7.0);
  const double expected[4] = {0.375, 0.125, 0.375, 0.125};
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(w[i], expected[i]) << i;
  const Point square[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(p[i].x, square[i].x) << i;
    EXPECT_EQ(p[i].y, square[i].y) << i;
  }
}

TEST(ZXYPad, OtherCountsSitOnACircle) {
  const double r3 = std::sqrt(3.0) / 4;
  const struct {
    int N;
    std::vector<Point> Want;
  } cases[] = {
      {3, {{0.5, 0}, {0.5 - r3, 0.75}, {0.5 + r3, 0.75}}},  // top centre, lower left, lower right
      {2, {{1, 0.5}, {0, 0.5}}},                            // the right edge's middle first
      {6, {{1, 0.5}, {0.75, 0.5 + r3 * 2 * 0.5 * std::sqrt(3.0) / std::sqrt(3.0)}}},  // clockwise on screen
  };
  for (const auto& c : cases) {
    Point p[6];
    ZXYPad::GetCornerPositions(c.N, p);
    for (size_t i = 0; i < c.Want.size(); ++i) {
      EXPECT_NEAR(p[i].x, c.Want[i].x, 1e-12) << c.N << " " << i;
      EXPECT_NEAR(p[i].y, c.Want[i].y, 1e-12) << c.N << " " << i;
    }
  }
}

TEST(ZXYPad, InverseDistanceWeights) {
  for (double power : {0.5, 1.0, 1.00000000001, 2.0, 2.5, 3.0, 4.0}) {
    double w[5];
    Point p[5];
    const Point point(0.3, 0.6);
    ZXYPad::GetCornerWeights(5, point, w, p, power);
    double sum = 0;
    for (double v : w) sum += v;
    EXPECT_NEAR(sum, 1.0, 1e-12) << power;
    // Weights go as 1 / distance^power.
    const double d0 = std::hypot(p[0].x - point.x, p[0].y - point.y);
    const double d3 = std::hypot(p[3].x - point.x, p[3].y - point.y);
    EXPECT_NEAR(w[0] / w[3], std::pow(d3 / d0, power), 1e-9) << power;
  }
  // The centre weighs all corners alike; a corner takes (nearly) all.
  for (double power : {1.0, 2.0, 3.7}) {
    double w[6];
    ZXYPad::GetCornerWeights(6, Point(0.5, 0.5), w, nullptr, power);
    for (double v : w) EXPECT_NEAR(v, 1.0 / 6, 1e-12) << power;
  }
  Point corner[3];
  ZXYPad::GetCornerPositions(3, corner);
  double w[3];
  for (int i = 0; i < 3; ++i) {
    ZXYPad::GetCornerWeights(3, corner[i], w, nullptr, 2.0);
    EXPECT_NEAR(w[i], 1.0, 1e-9) << i;
  }
}

TEST(ZXYPad, CornerWeightsAllocateNothing) {
  double w[12];
  Point p[12];
  const long long before = ZTestThreadAllocations();
  for (int n : {3, 4, 5, 12}) ZXYPad::GetCornerWeights(n, Point(0.2, 0.7), w, p, 2.5);
  EXPECT_EQ(ZTestThreadAllocations() - before, 0);
}

class Pads : public ZControlPixelsTest {
protected:
  Number* X = NewValue();
  Number* Y = NewValue();
  int Changes = 0;

  static Number* NewValue() {
    auto* v = new Number;
    v->Min = 0;
    v->Max = 1;
    v->OnRangeChanged();
    v->Storage.Set(0.5);
    v->Default = 0.25;
    return v;
  }
  // A pad with a 100 x 50 field at (10, 5), owning both values.
  ZXYPad* NewPad(int corners = 4) {
    auto* pad = new ZXYPad(Window, ZStringT<60>("P"), ZStringT<60>("Cut"), X, ZStringT<60>("Res"), Y, 1, 1, corners);
    Place(pad, R(10, 5, 109, 54));
    return pad;
  }
  ZXYPad* Pad = nullptr;
  void SetUp() override {
    ZControlPixelsTest::SetUp();
    Pad = NewPad();
  }
  int Send(int type, V at, uint8 flags = 0, int key = 0) {
    Ev e = Event(type, at + Pad->TotalPos, flags, key);
    if (type == Ev::LeftButtonUp) Pad->LeftPressed = true;
    return Pad->Event(e);
  }
};

TEST_F(Pads, ARelativeDragCoversTheRangeOverAFieldOfAtLeast200Pixels) {
  const struct {
    uint8 Flags;
    double Rise;
  } cases[] = {{0, 1.0}, {Ev::ModifierCommand, 0.2}, {Ev::ButtonOther, 0.2}};
  for (const auto& c : cases) {
    X->Storage.Set(0.0);
    EXPECT_EQ(Pad->GetCursor(V(10, 25), nullptr), ZStdCursor::Move);
    Send(Ev::LeftButtonDown, V(10, 25));
    EXPECT_EQ(Pad->GetCursor(V(10, 25), nullptr), ZStdCursor::Hollow);
    EXPECT_DOUBLE_EQ(X->GetRatio(), 0.0);  // a press does not move the point
    Send(Ev::MouseMove, V(210, 25), c.Flags);
    EXPECT_NEAR(X->GetRatio(), c.Rise, 1e-12) << int(c.Flags);
    EXPECT_DOUBLE_EQ(Y->GetRatio(), 0.5);
    Send(Ev::LeftButtonUp, V(210, 25));
  }
}

TEST_F(Pads, OptionHoldsOneValueByTheHalf) {
  // Upper-left half: only Y moves; lower-right: only X.
  const struct {
    V Press;
    bool XMoves;
  } cases[] = {{V(5, 5), false}, {V(95, 45), true}};
  for (const auto& c : cases) {
    X->Storage.Set(0.5);
    Y->Storage.Set(0.5);
    Send(Ev::LeftButtonDown, c.Press, Ev::ModifierOption);
    Send(Ev::MouseMove, c.Press + V(-20, -20));
    EXPECT_EQ(X->GetRatio() != 0.5, c.XMoves);
    EXPECT_EQ(Y->GetRatio() != 0.5, !c.XMoves);
    // Y is upwards: dragging up raises it.
    if (!c.XMoves) {
      EXPECT_NEAR(Y->GetRatio(), 0.6, 1e-12);
    }
    // Escape restores what the press saved.
    Send(Ev::KeyDown, c.Press, 0, Ev::KeyEscape);
    EXPECT_DOUBLE_EQ(X->GetRatio(), 0.5);
    EXPECT_DOUBLE_EQ(Y->GetRatio(), 0.5);
    Send(Ev::LeftButtonUp, c.Press);
  }
}

TEST_F(Pads, KeysStepTheValues) {
  const struct {
    int Key;
    uint8 Flags;
    double X, Y;
  } cases[] = {
      {Ev::KeyArrowDown, 0, 0.5, 0.5 - 10 * 0.00025},
      {Ev::KeyArrowDown, Ev::ModifierCommand, 0.5, 0.5 - 0.00025},
      {Ev::KeyArrowUp, 0, 0.5, 0.5 + 10 * 0.00025},
      {Ev::KeyArrowLeft, 0, 0.5 - 10 * 0.00025, 0.5},
      {Ev::KeyArrowRight, Ev::ModifierCommand, 0.5 + 0.00025, 0.5},
  };
  for (const auto& c : cases) {
    X->Storage.Set(0.5);
    Y->Storage.Set(0.5);
    EXPECT_EQ(Send(Ev::KeyDown, V(50, 25), c.Flags, c.Key), 1);
    EXPECT_NEAR(X->GetValue(), c.X, 1e-12) << c.Key;
    EXPECT_NEAR(Y->GetValue(), c.Y, 1e-12) << c.Key;
  }
  // Home and End act on the half's value.
  Send(Ev::KeyDown, V(95, 45), 0, Ev::KeyEnd);
  EXPECT_DOUBLE_EQ(X->GetRatio(), 1.0);
  Send(Ev::KeyDown, V(5, 5), 0, Ev::KeyHome);
  EXPECT_DOUBLE_EQ(Y->GetRatio(), 0.0);
}

TEST_F(Pads, RightClickDefaultsFollowTheGlobalSetting) {
  const bool saved = ZWindows::RightClickDefault;
  const struct {
    bool Global;
    uint8 Flags;
    V At;
    double X, Y;
  } cases[] = {
      {false, 0, V(50, 25), 0.5, 0.5},  // nothing, no menu either
      {false, Ev::ModifierCommand, V(50, 25), 0.25, 0.25},
      {true, 0, V(50, 25), 0.25, 0.25},
      {true, Ev::ModifierOption, V(95, 45), 0.25, 0.5},  // only the half's value
  };
  for (const auto& c : cases) {
    ZWindows::RightClickDefault = c.Global;
    X->Storage.Set(0.5);
    Y->Storage.Set(0.5);
    EXPECT_EQ(Send(Ev::RightButtonUp, c.At, c.Flags), 1);
    EXPECT_DOUBLE_EQ(X->GetValue(), c.X);
    EXPECT_DOUBLE_EQ(Y->GetValue(), c.Y);
  }
  ZWindows::RightClickDefault = saved;
}

TEST_F(Pads, CornerCountsSetColoursAndTheCircularForm) {
  ASSERT_EQ(Pad->GetCornerCount(), 4);
  EXPECT_FALSE(Pad->PadFlags & ZXYPad::Circular);
  Pad->CornerColors[0] = ZColor(1, 2, 3);
  Pad->SetCornerCount(4);  // unchanged count keeps the colours
  EXPECT_EQ(Pad->CornerColors[0], ZColor(1, 2, 3));
  Pad->ConfigureCircularPad(6);
  EXPECT_TRUE(Pad->PadFlags & ZXYPad::Circular);
  EXPECT_EQ(Pad->PadFlags & (ZXYPad::ValueText | ZXYPad::NameLabels | ZXYPad::Axes), 0);
  ASSERT_EQ(Pad->CornerColors.GetCount(), 6);
  for (int i = 0; i < 6; ++i) {
    ZColor want(0, 0, 0, 255);
    want.SetHSV(double(i) / 6, 0.5, 0.5);
    EXPECT_EQ(Pad->CornerColors[i], want) << i;
  }
  EXPECT_GT(Pad->CornerColors[0].R, Pad->CornerColors[0].G);  // hue 0: a dull red
  // Values at the far corner put the handle on the circle, 45 degrees
  // below-right of the centre on screen (Y downwards).
  Pad->PadFlags &= uint16(~ZXYPad::YUpwards);
  X->Storage.Set(1.0);
  Y->Storage.Set(1.0);
  const Point h = Pad->GetPointPos();
  EXPECT_EQ(h.x, 0 + int(100 * (0.5 + 0.5 * std::sqrt(0.5))));
  EXPECT_EQ(h.y, 0 + int(50 * (0.5 + 0.5 * std::sqrt(0.5))));
  // The circle power: own value 2, then bound to an outside one.
  EXPECT_EQ(Pad->GetCircleRatioPower(), 2.0);
  double exponent = 3;
  Pad->SetCircleRatioPower(ZTypeStorage<double, double>::Bind(exponent, 0));
  exponent = 4;
  EXPECT_EQ(Pad->GetCircleRatioPower(), 4.0);
  Pad->SetCircleRatioPower(ZTypeStorage<double, double>());
  EXPECT_EQ(Pad->GetCircleRatioPower(), 2.0);
}

TEST_F(Pads, PaintsItsGridCornersAndHandle) {
  Pad->PadFlags &= uint16(~(ZXYPad::ValueText | ZXYPad::NameLabels));
  X->Storage.Set(0.5);
  Y->Storage.Set(0.5);
  Pad->Visible = false;
  Frame.Fill(ZColor(0, 0, 0, 0));
  PaintWhole();
  const std::vector<ZColor> background = Pixels();
  Pad->Visible = true;
  Frame.Fill(ZColor(0, 0, 0, 0));
  PaintWhole();
  auto painted = [&](int x, int y) { return Pixel(x, y) != background[y * Width + x]; };
  // The grid's quarter lines and the axes; the handle at the centre.
  EXPECT_TRUE(painted(10 + 25, 5 + 10));  // x0 + W/4
  EXPECT_TRUE(painted(10 + 50, 5 + 3));   // x0 + W/2
  EXPECT_TRUE(painted(10 + 7, 54));       // the X axis at y1
  EXPECT_TRUE(painted(10, 5 + 7));        // the Y axis at x0
  EXPECT_FALSE(painted(10 + 13, 5 + 20));  // between the lines
  // The handle, a disc over the crossing lines.
  for (const V& d : {V(-1, -1), V(1, 0), V(0, 1), V(1, 1)}) EXPECT_EQ(Pixel(60 + d.x, 30 + d.y), Pixel(60, 30));
  // The corner lines meet at the handle: one runs from the top-left corner.
  EXPECT_TRUE(painted(10 + 25, 5 + 12));
  const auto [outside, changed] = ChangedOutsideAndAll(background, Pixels(), R(10, 5, 109, 54));
  EXPECT_GT(changed, 0);
  EXPECT_LE(outside, 0 + 4 * 2);  // only the arrow heads stick out of the field
  // Two corners paint nothing.
  Pad->SetCornerCount(2);
  EXPECT_EQ(Pad->PaintXYPad(Drawer, ZColor(255, 255, 255), 1, 1), V(0, 0));
}

// The pad shows no hover state (it has no hover flag): pushed, focused and
// disabled.
TEST_F(Pads, PushedFocusedAndDisabledChangePixelsOnlyInsideThePad) {
  for (const StateCase& state : InputStates()) {
    if (std::string(state.Name) == "hover") continue;
    ExpectStateChangesOnlyInside(*Pad, state, [&] {
      Pad->MouseInside = false;
      Pad->LeftPressed = false;
      Pad->Enabled = true;
      Window.FocusedControl = nullptr;
    });
  }
}

// The flat style with a font whose printable letters are 4 x 6 blocks and
// a light shape colour, so that texts paint pixels of their own.
class LetterStyle : public ZFlatTestStyle {
public:
  LetterStyle() {
    for (int c = 33; c < 127; ++c) Letters.SetMask(c, 4, 6, 0, 7);
  }
  ZFont* GetFont(ZStdFont::Enum, ZControl*, ZControlState::Set) override { return &Letters.Font; }
  ZColor GetColor(ZStdColor::Enum colour, ZControl* control, ZControlState::Set state) override {
    return colour == ZStdColor::Shape ? ZColor(250, 250, 250, 255) : ZFlatTestStyle::GetColor(colour, control, state);
  }
  ZSyntheticFont Letters;
};

class PadTexts : public Pads {
protected:
  LetterStyle Letters;
  void SetUp() override {
    Pads::SetUp();
    Module.DefaultStyle = &Letters;
    Window.Style = &Letters;
  }
  void TearDown() override {
    Window.DestroyControls(0);
    Window.Style = &Style;
    Pads::TearDown();
  }
  // The pixels the flags add to the pad painted without them: how many,
  // and their bounding rectangle (window coordinates).
  std::pair<int, R> Added(uint16 flags) {
    Pad->PadFlags &= uint16(~(ZXYPad::ValueText | ZXYPad::NamedValueText | ZXYPad::NameLabels));
    Frame.Fill(ZColor(0, 0, 0, 0));
    PaintWhole();
    const std::vector<ZColor> without = Pixels();
    Pad->PadFlags |= flags;
    Frame.Fill(ZColor(0, 0, 0, 0));
    PaintWhole();
    int count = 0;
    R box(Width, Height, -1, -1);
    for (int i = 0; i < Width * Height; ++i) {
      if (without[i] == Frame.GetPixels()[i]) continue;
      ++count;
      const int x = i % Width, y = i / Width;
      box = R(std::min(box.left, x), std::min(box.top, y), std::max(box.right, x), std::max(box.bottom, y));
    }
    return {count, box};
  }
};

// The field is (10, 5) to (109, 54), its middle line 29.
TEST_F(PadTexts, TheValueTextSitsInTheHalfAwayFromTheHandle) {
  struct Case {
    const char* Name;
    double YRatio;  // Y upwards: a high ratio puts the handle in the upper half
    bool TextBelow;
  };
  for (const Case& c : {Case{"handle above the middle", 0.9, true}, Case{"handle below the middle", 0.1, false}}) {
    SCOPED_TRACE(c.Name);
    Y->Storage.Set(c.YRatio);
    const auto [count, box] = Added(ZXYPad::ValueText);
    ASSERT_GT(count, 0);
    // Two lines of 10 pixels: below from the middle line down, above ending
    // at the line under the text's own height (5/4 of it past the top).
    if (c.TextBelow) {
      EXPECT_GE(box.top, 29);
      EXPECT_LE(box.bottom, 54);
    } else {
      EXPECT_GE(box.top, 5);
      EXPECT_LE(box.bottom, 30);
    }
    // Centred.
    EXPECT_NEAR((box.left + box.right) / 2.0, 59.5, 3.0);
  }
  // The names make each line longer.
  const int plain = Added(ZXYPad::ValueText).second.right - Added(ZXYPad::ValueText).second.left;
  const R named = Added(ZXYPad::ValueText | ZXYPad::NamedValueText).second;
  EXPECT_GT(named.right - named.left, plain);
}

TEST_F(PadTexts, TheNamesLabelTheAxesInsideTheField) {
  const auto [count, box] = Added(ZXYPad::NameLabels);
  ASSERT_GT(count, 0);
  // Both labels stay 2 pixels inside the field.
  EXPECT_GE(box.left, 12);
  EXPECT_GE(box.top, 7);
  EXPECT_LE(box.right, 107);
  EXPECT_LE(box.bottom, 52);
  // "Cut" on one line at the bottom right, "Res" upright at the top left.
  const std::vector<ZColor> with = Pixels();
  Pad->PadFlags &= uint16(~ZXYPad::NameLabels);
  Frame.Fill(ZColor(0, 0, 0, 0));
  PaintWhole();
  auto addedIn = [&](R r) {
    int n = 0;
    for (int y = r.top; y <= r.bottom; ++y)
      for (int x = r.left; x <= r.right; ++x) n += with[y * Width + x] != Pixel(x, y);
    return n;
  };
  EXPECT_GT(addedIn(R(60, 40, 107, 52)), 0);
  EXPECT_GT(addedIn(R(12, 7, 30, 30)), 0);
  EXPECT_EQ(addedIn(R(35, 7, 107, 25)), 0);
  EXPECT_EQ(addedIn(R(12, 35, 45, 52)), 0);
  // A new style rebuilds the upright label.
  Pad->DeInitializeStyle();
  EXPECT_EQ(Pad->YLabelMask.Size.x, 0);
}

TEST_F(Pads, HelpAndStateRoundTrip) {
  EXPECT_TRUE(Pad->HasHelpInfo());
  for (bool asText : {false, true}) {
    Pad->ValueFlags = uint16(asText ? Pad->ValueFlags | ZControlValue::EditAsText
                                    : Pad->ValueFlags & ~ZControlValue::EditAsText);
    ZXmlItem help;
    Pad->GetHelpInfo(help);
    EXPECT_EQ(Narrow(help.GetAttribute("control", ZStringT<60>())),
              "XY pad lets you edit 2 values at once using the 2 dimensions of the screen.");
    std::vector<std::string> lines;
    for (const ZXmlItem* child = help.GetChildren().GetFirst(); child; child = child->GetNext()) {
      EXPECT_EQ(Narrow(child->Name), "controlitem");
      lines.push_back(Narrow(child->Value.GetString()));
    }
    ASSERT_EQ(lines.size(), asText ? 8u : 7u);
    EXPECT_EQ(lines[1],
              "<control>Hold Alt and click and drag using the left mouse button</control> to change only one of the "
              "values. If the mouse cursor is in the lower/right half of the XY pad, only X value will be edited. If "
              "it is in the upper/left half, only Y value will be edited.");
  }

  X->Storage.Set(0.125);
  Y->Storage.Set(0.75);
  ZXmlItem state(ZStringT<60>("state"));
  Pad->SaveState(state);
  X->Storage.Set(0.0);
  Y->Storage.Set(0.0);
  Pad->LoadState(state);
  EXPECT_DOUBLE_EQ(X->GetValue(), 0.125);
  EXPECT_DOUBLE_EQ(Y->GetValue(), 0.75);
  // A definition's shared keys and values replace the owned ones.
  ZXmlItem definition;
  ZSetTextAttributes(definition, {{"enabled", "0"}});
  auto* x = new ZXmlItem(ZStringT<60>("value"));
  ZSetTextAttributes(*x, {{"type", "double"}, {"min", "0"}, {"max", "10"}, {"value", "2.5"}});
  definition.AddChild(x);
  auto* y = new ZXmlItem(ZStringT<60>("maxvalue"));
  ZSetTextAttributes(*y, {{"type", "int"}, {"min", "0"}, {"max", "4"}, {"value", "3"}});
  definition.AddChild(y);
  Pad->LoadDefinition(definition);
  EXPECT_FALSE(Pad->Enabled);
  ASSERT_NE(Pad->Value, nullptr);
  ASSERT_NE(Pad->MaxValue, nullptr);
  EXPECT_DOUBLE_EQ(Pad->Value->GetRatio(), 0.25);
  EXPECT_DOUBLE_EQ(Pad->MaxValue->GetRatio(), 0.75);
  EXPECT_EQ(Narrow(Pad->GetValueName(0)), "Cut");
  EXPECT_EQ(Narrow(Pad->GetValueName(1)), "Res");
}

}  // namespace ZXYPadTests
