// The textured style's backgrounds, inversion set-up and control geometry:
// each control type painted from the skin in every state, the window's
// resize grip, tracker values, dark scroll bars, client areas, sizes for a
// client size, collapsed sizes and the caption bar instance's lifetime.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "graphics/ZDrawerToZBitmap.h"
#include "gui/ZCaptionButton.h"
#include "gui/controls/ZButton.h"
#include "gui/controls/ZCheckBox.h"
#include "gui/controls/ZScrollBar.h"
#include "gui/controls/ZValueControls.h"
#include "gui/values/ZValueNumber.h"
#include "support/ZSkinnedStyleTest.h"

namespace ZTexturedStyleBackgroundTests {
namespace {

using V = ZVector2DT<int>;
using R = ZRectT<int>;
using FloatValue = ZValueNumber<double, double, 0, 0>;

bool SameRect(const R& a, const R& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Adds nothing to its base, which supplies the Window, Style, Frame and Drawer the tests work
// with; the name groups the tests.
class TexturedBackground : public ZSkinnedStyleTest {};

// --- Every control type in every state, from the default skin

TEST_F(TexturedBackground, EachStateOfEachControlDiffersFromNormalOnlyInsideTheControl) {
  UseDefaultSkin();
  struct Kind {
    const char* Name;
    std::function<ZControl*(ZControl& window)> Make;
  };
  // Returns a factory for a plain control that is painted as the given type, for types whose own
  // class is not needed here. ShowHoverState is switched on because the "highlighted" state sets
  // nothing but MouseInside.
  const auto typed = [](ZControlType::Enum type) {
    return [type](ZControl& window) {
      auto* c = new ZControl(window, ZStringT<60>("C"));
      c->ControlType = type;
      c->ShowHoverState = true;
      return c;
    };
  };
  const Kind kinds[] = {
      {"button", [](ZControl& w) { return new ZButton(w, ZStringT<60>("B"), ZContent("OK")); }},
      {"captionbutton", typed(ZControlType::CaptionButton)},
      {"checkbox", [](ZControl& w) { return new ZCheckBox(w, ZStringT<60>("X"), ZContent("Box")); }},
      {"radiobutton",
       [](ZControl& w) {
         auto* box = new ZCheckBox(w, ZStringT<60>("X"), ZContent("Radio"));
         // A radio button is an ordinary check box with this option bit set, so both kinds go
         // through the same class.
         box->Options |= ZCheckBox::RadioButton;
         return box;
       }},
      {"hscrollbar",
       [](ZControl& w) { return new ZScrollBar(w, ZStringT<60>("H"), ZOrientation::Horizontal, 0, 100, 30, 20); }},
      {"vscrollbar",
       [](ZControl& w) { return new ZScrollBar(w, ZStringT<60>("V"), ZOrientation::Vertical, 0, 100, 30, 20); }},
      {"value", typed(ZControlType::Value)},
      {"switcher", typed(ZControlType::Switcher)},
      {"selector", typed(ZControlType::Selector)},
  };
  struct State {
    const char* Name;
    std::function<void(ZControl& window, ZControl& c)> Apply;
  };
  // The states are set directly in the fields and not by events, so no handler changes anything
  // besides the state under test.
  const State states[] = {
      {"highlighted", [](ZControl&, ZControl& c) { c.MouseInside = true; }},
      {"clicked",
       [](ZControl&, ZControl& c) {
         c.LeftPressed = true;
         // A real button keeps its own pushed flag, so LeftPressed is joined by PushedByMouse for
         // it; for the other kinds the cast gives null and the step is skipped.
         if (auto* button = dynamic_cast<ZButton*>(&c)) button->ButtonFlags |= ZButton::PushedByMouse;
       }},
      {"focused", [](ZControl& w, ZControl& c) { w.FocusedControl = &c; }},
      {"disabled", [](ZControl&, ZControl& c) { c.Enabled = false; }},
  };
  // The edges are inclusive: columns 20 to 99 and rows 20 to 51, an area of 80 by 32 pixels with
  // free space around it for the outside check.
  const R place(20, 20, 99, 51);
  for (const Kind& kind : kinds) {
    for (const State& state : states) {
      SCOPED_TRACE(std::string(kind.Name) + " " + state.Name);
      // Each state gets a new control, so nothing set for the previous state can leak into the
      // normal picture.
      ZControl* c = Place(kind.Make(*Window), place);
      PaintWhole();
      Snapshot(std::string(kind.Name) + "-normal");
      // The pixels are copied, because the next painting overwrites the frame they come from.
      const std::vector<ZColor> normal = Pixels();
      state.Apply(*Window, *c);
      PaintWhole();
      Snapshot(std::string(kind.Name) + "-" + state.Name);
      const std::vector<ZColor> changed = Pixels();
      int inside = 0, outside = 0;
      for (int i = 0; i < Width * Height; ++i) {
        if (normal[i] == changed[i]) continue;
        // Pixels are stored row by row, so the index is split into a column by the remainder and a
        // row by the quotient of the width.
        const int x = i % Width, y = i / Width;
        // The condition picks which of the two counters is raised. A changed pixel in column 99
        // still counts as inside, one in column 100 as outside.
        ++(x >= place.left && x <= place.right && y >= place.top && y <= place.bottom ? inside : outside);
      }
      EXPECT_GT(inside, 0);
      EXPECT_EQ(outside, 0);
      // The window must drop its focus pointer before the control is deleted, or it would point at
      // freed memory in the next round.
      Window->FocusedControl = nullptr;
      delete c;
    }
  }
}

// --- Check boxes

TEST_F(TexturedBackground, CheckMarksFollowTheStateAndRadioBoxesTakeTheRadioDescriptor) {
  // The percent sign is a placeholder that painter replaces with the colour of each mark.
  const std::string mark = "<normal color=\"%\" gradient=\"0\"/>";
  const auto painter = [&](const char* name, int side, const char* colour) {
    std::string normal = mark;
    normal.replace(normal.find('%'), 1, colour);
    return std::string("<") + name + " width=\"" + std::to_string(side) + "\" height=\"" + std::to_string(side) + "\">" +
           normal + "</" + name + ">";
  };
  // Six different colours and two mark sizes make each pixel tell which descriptor and which check
  // state was painted.
  UseLibrary("<checkbox>" + painter("on", 8, "ff0000ff") + painter("off", 8, "00ff00ff") + painter("grayed", 8, "0000ffff") +
             "</checkbox><radiobutton>" + painter("on", 6, "ffff00ff") + painter("off", 6, "00ffffff") +
             painter("grayed", 6, "ff00ffff") + "</radiobutton>");
  // The box mark of 8 pixels fills columns 2 to 9 and, with (20 - 8) / 2 = 6, rows 6 to 13. The
  // radio mark of 6 is centred in the same 8 columns, so it starts at 2 + 1 = 3 and ends at 8; its
  // rows start at (20 - 6) / 2 = 7 and end at 12.
  const struct {
    bool Radio;
    int Check;
    ZColor Colour;
    // Mark rectangle: centred on the check box's 8-pixel mark width after
    // the image's border x (2 by default) and on the control's height (20).
    R Mark;
  } cases[] = {
      {false, 1, ZColor(255, 0, 0, 255), R(2, 6, 9, 13)},     {false, 0, ZColor(0, 255, 0, 255), R(2, 6, 9, 13)},
      {false, 2, ZColor(0, 0, 255, 255), R(2, 6, 9, 13)},     {true, 1, ZColor(255, 255, 0, 255), R(3, 7, 8, 12)},
      {true, 0, ZColor(0, 255, 255, 255), R(3, 7, 8, 12)},    {true, 2, ZColor(255, 0, 255, 255), R(3, 7, 8, 12)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Radio ? "radio " : "box ") + std::to_string(c.Check));
    // The content is empty, so no text can cover pixels near the mark.
    auto* box = Place(new ZCheckBox(*Window, ZStringT<60>("X"), ZContent()), R(0, 0, 39, 19));
    if (c.Radio) box->Options |= ZCheckBox::RadioButton;
    box->SetCheck(ZTypeStorage<char, char>(char(c.Check), 1));
    // The opaque black ground differs from all mark colours, so an untouched pixel can be
    // recognised.
    Frame.Fill(ZColor(0, 0, 0, 255));
    EXPECT_TRUE(Style->PaintBackground(*box, Drawer));
    // Wrong pixels are summed over the whole 40 by 20 area, which gives one failure per case and
    // not one for each pixel.
    int wrong = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 40; ++x) {
        const bool inside = x >= c.Mark.left && x <= c.Mark.right && y >= c.Mark.top && y <= c.Mark.bottom;
        wrong += Frame.At(x, y) != (inside ? c.Colour : ZColor(0, 0, 0, 255));
      }
    EXPECT_EQ(wrong, 0);
    delete box;
  }
}

// --- Window resize grip

TEST_F(TexturedBackground, AResizableTopLevelWindowWithTheGripFlagGetsTheGripTriangle) {
  // The listed corners agree with a near offset of the line width plus 2 and a far offset of the
  // line width plus the larger of three line widths and 6. For width 4 that is 6 and 16, for width
  // 1 it is 3 and 7. The last two cases each take away one condition, the flag or the resizing,
  // and expect no grip.
  const struct {
    const char* LineWidth;
    const char* Border;
    bool Grip;
    bool Resizable;
    // Offsets from (W, H) of the three corners; none when empty.
    std::vector<V> Corners;
  } cases[] = {
      {"4", "10", true, true, {V(-16, -6), V(-6, -6), V(-6, -16)}},
      // v = 1, w = max(3, 6) = 6
      {"1", "2", true, true, {V(-7, -3), V(-3, -3), V(-3, -7)}},
      {"4", "10", false, true, {}},
      {"4", "10", true, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("linewidth ") + c.LineWidth + ", border " + c.Border);
    UseLibrary(std::string("<window><image linewidth=\"") + c.LineWidth + "\" borderx=\"" + c.Border +
               "\" bordery=\"" + c.Border + "\"/></window>");
    // Makes sure the border from the library has arrived; otherwise the comparison would run with
    // other geometry than the case describes.
    ASSERT_EQ(Style->ControlTypes[ZControlType::Window].BorderX, std::stoi(c.Border));
    Window->ControlType = ZControlType::Window;
    Window->ResizeGrip = c.Grip;
    Window->ResizableX = Window->ResizableY = c.Resizable;
    ASSERT_TRUE(Window->IsTopLevel());
    Frame.Fill(ZColor(0, 0, 0, 0));
    EXPECT_TRUE(Style->PaintBackground(*Window, Drawer));

    // The expected picture is drawn with the same triangle routine, so its edge pixels agree by
    // construction, and the comparison judges position, colour and whether a grip is painted at
    // all.
    ZBitmap expected;
    expected.Create({Width, Height});
    expected.Fill(ZColor(0, 0, 0, 0));
    // Without corners the expected picture stays fully transparent, so a single painted pixel
    // fails the case.
    if (!c.Corners.empty()) {
      ZDrawerToZBitmap direct(&expected);
      const auto at = [](V offset) { return V(Width + offset.x, Height + offset.y); };
      direct.FillTriangle(at(c.Corners[0]), at(c.Corners[1]), at(c.Corners[2]), ZColor(0, 0, 0, 255),
                          ZColorOp::AlphaBlend);
    }
    EXPECT_TRUE(std::equal(Frame.GetPixels(), Frame.GetPixels() + Width * Height, expected.GetPixels()));
    // The window was altered for this case; the next UseLibrary call supplies a new one.
    Window.reset();
  }
}

// --- Values a tracker paints

TEST(TexturedTrackerValues, TwoValuesOneValueOrNone) {
  ZWindowsModule module;
  const double none = ZTexturedStyle::NoTrackerValue;
  // A lone value is delivered as the second result, and the first then holds the marker for "no
  // value". Code that reads just the first result would miss it.
  const struct {
    int Values;
    double First, Second;
  } cases[] = {{2, 0.25, 0.75}, {1, none, 0.25}, {0, none, none}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Values);
    // The range is 0 to 1, so the value and its position within the range are the same number,
    // 0.25 here and 0.75 for the second.
    ZValue* first = c.Values >= 1 ? new FloatValue(ZTypeStorage<double>(0.25, 1), 0, 1) : nullptr;
    ZValue* second = c.Values >= 2 ? new FloatValue(ZTypeStorage<double>(0.75, 1), 0, 1) : nullptr;
    ZTracker tracker(module.GetRootControl(), ZStringT<60>("T"), first, 1, second, 1);
    double value1 = 0, value2 = 0;
    ZTexturedStyle::GetTrackerValues(tracker, value1, value2);
    EXPECT_EQ(value1, c.First);
    EXPECT_EQ(value2, c.Second);
  }
}

// --- Scroll bars on dark and bright parents

TEST_F(TexturedBackground, AScrollBarOnADarkParentUsesTheDarkImageAndLocator) {
  // Bar and locator have different colours in the dark and the bright variant, so one pixel of
  // each shows which pair was used.
  UseLibrary(
      "<hscrollbar arrowsize=\"10\"><image><normal color=\"ff0000ff\" gradient=\"0\"/></image>"
      "<imagedark><normal color=\"0000ffff\" gradient=\"0\"/></imagedark>"
      "<locator><normal color=\"00ff00ff\" gradient=\"0\"/></locator>"
      "<locatordark><normal color=\"ffff00ff\" gradient=\"0\"/></locatordark></hscrollbar>");
  const struct {
    ZColor Shape;
    ZColor Bar, Locator;
  } cases[] = {{ZColor(0x60, 0x60, 0x60, 255), ZColor(0, 0, 255, 255), ZColor(255, 255, 0, 255)},
               {ZColor(0xC0, 0xC0, 0xC0, 255), ZColor(255, 0, 0, 255), ZColor(0, 255, 0, 255)}};
  // One bar serves both cases, so the choice has to be made anew at each painting and cannot be
  // kept from the first.
  auto* bar = Place(new ZScrollBar(*Window, ZStringT<60>("H"), ZOrientation::Horizontal, 0, 100, 0, 50), R(0, 0, 99, 11));
  for (const auto& c : cases) {
    // The colour is written to the normal and the inverted table, so the result does not depend on
    // whether the parent is inverted.
    Style->Colors[ZStdColor::Shape] = Style->InvertedColors[ZStdColor::Shape] = c.Shape;
    Frame.Fill(ZColor(0, 0, 0, 0));
    EXPECT_TRUE(Style->PaintBackground(*bar, Drawer));
    // The locator's ends are read after painting, and the locator must not be empty for the two
    // sample points to make sense.
    ASSERT_LT(bar->LocatorStart, bar->LocatorEnd);
    EXPECT_EQ(Frame.At(bar->LocatorStart + 1, 5), c.Locator);
    // Two pixels past the locator's end lies the bare bar, so this sample sees the bar image and
    // not the locator.
    EXPECT_EQ(Frame.At(bar->LocatorEnd + 2, 5), c.Bar);
  }
}

// --- Client areas

TEST_F(TexturedBackground, AClickedButtonsContentMovesByTheButtonsContentMove) {
  // The caption button gives no vertical move, which counts as 0: its content is expected to shift
  // by (2, 0), that of the button by (1, 1).
  UseLibrary("<button contentmovex=\"1\" contentmovey=\"1\"><image borderx=\"3\" bordery=\"2\"/></button>"
             "<captionbutton contentmovex=\"2\"/>");
  for (ZControlType::Enum type : {ZControlType::Button, ZControlType::CaptionButton}) {
    auto* button = Place(new ZControl(*Window, ZStringT<60>("B")), R(0, 0, 39, 19));
    button->ControlType = type;
    R outer, inner, pressedOuter, pressedInner;
    Style->SetupControlClientArea(*button, outer, inner);
    button->LeftPressed = true;
    Style->SetupControlClientArea(*button, pressedOuter, pressedInner);
    const V move = type == ZControlType::Button ? V(1, 1) : V(2, 0);
    // Opposite edges are moved by the same amount, so the comparison also fails if pressing
    // changes the size of an area.
    for (R* r : {&outer, &inner}) {
      r->left += move.x, r->right += move.x;
      r->top += move.y, r->bottom += move.y;
    }
    EXPECT_TRUE(SameRect(outer, pressedOuter)) << int(type);
    EXPECT_TRUE(SameRect(inner, pressedInner)) << int(type);
    delete button;
  }
}

TEST_F(TexturedBackground, InvertClickedFlipsTheAnswerOnlyForClickedStates) {
  UseLibrary("<button><image invertclicked=\"1\"/></button>");
  auto* button = Place(new ZControl(*Window, ZStringT<60>("B")), R(0, 0, 39, 19));
  button->ControlType = ZControlType::Button;
  auto* other = Place(new ZControl(*Window, ZStringT<60>("C")), R(0, 20, 39, 39));
  other->ControlType = ZControlType::Edit;
  // The two sets differ in the Pushed state alone, so a different answer can have no other cause.
  const ZControlState::Set normal(ZControlState::Enabled), clicked(ZControlState::Enabled | ZControlState::Pushed);
  for (bool inverted : {false, true}) {
    button->Inverted = other->Inverted = inverted;
    // Both starting values are tried, because the flag has to reverse the answer and not force it
    // to one value.
    EXPECT_NE(Style->IsInverted(*button, clicked), Style->IsInverted(*button, normal));
    EXPECT_EQ(Style->IsInverted(*other, clicked), Style->IsInverted(*other, normal));
    // PaintInverted reverses the answer for the normal state as well. It is cleared again at the
    // end of the round, or the next one would start from the reversed state.
    other->PaintInverted = true;
    EXPECT_EQ(Style->IsInverted(*other, normal), !inverted);
    other->PaintInverted = false;
  }
}

TEST_F(TexturedBackground, InversionComesFromThePainterUnlessKeptOrAbsent) {
  // Except in the kept case, Start is the opposite of Expected, so a call that leaves the flag
  // alone fails. In the kept case the painter would say true, and the expected false shows that it
  // was not asked.
  const struct {
    const char* Inversion;
    ZControlType::Enum Type;
    bool Keep;
    bool ParentInverted;
    bool Start;
    bool Expected;
  } cases[] = {
      {"Inverted", ZControlType::Button, false, false, false, true},
      {"Not inverted", ZControlType::Button, false, true, true, false},
      {"By the parent", ZControlType::Button, false, true, false, true},
      // kept: untouched
      {"Inverted", ZControlType::Button, true, false, false, false},
      // no painter: the parent's flag
      {"Inverted", ZControlType::Static, false, true, false, true},
      {"Inverted", ZControlType::Static, false, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Inversion) + " type " + std::to_string(int(c.Type)));
    UseLibrary(std::string("<button><image inversion=\"") + c.Inversion + "\"/></button>");
    auto* control = Place(new ZControl(*Window, ZStringT<60>("B")), R(0, 0, 39, 19));
    control->ControlType = c.Type;
    control->KeepInversion = c.Keep;
    control->Inverted = c.Start;
    // The parent's flag has to be set before PreparePainting, which takes it over for "By the
    // parent" and for a type without a painter.
    Window->Inverted = c.ParentInverted;
    Style->PreparePainting(*control);
    EXPECT_EQ(control->Inverted, c.Expected);
    Window.reset();
  }
}

// --- Sizes

TEST_F(TexturedBackground, KnobSizeForAClientSizeTakesTheImageBesideOrAroundTheText) {
  // The text needs 40 by 20 and the image is 10 by 40. Bound, the image adds its width of 10
  // beside the text and the height stays 20. Unbound, it takes a square of 40, giving 80 by 40.
  // Without the value button, text and image share one area, and the larger extent counts in each
  // direction: 40 by 40.
  const struct {
    const char* ValueButton;
    bool Source;
    V Expected;
  } cases[] = {
      // bound to the knob's ratio: the strip's width is the side
      {"1", true, V(40 + 10, 20)},
      {"1", false, V(40 + 40, 40)},
      {"0", false, V(40, 40)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("enablevaluebutton ") + c.ValueButton + (c.Source ? " bound" : " unbound"));
    UseLibrary(std::string("<knob enablevaluebutton=\"") + c.ValueButton +
               "\"><image borderx=\"0\" bordery=\"0\"><normal><image id=\"tall\"/></normal></image><valuebutton/>"
               "</knob>");
    ZTexturedStyle::Painter& image = Style->Knob.Image.Painters[ControlPainter::Normal];
    // The expected sizes rest on these two facts, so a different image or a border must stop the
    // test here.
    ASSERT_EQ(image.FirstImageSize, V(10, 40));
    ASSERT_EQ(Style->GetBorderSize(ZControlType::Knob, false), V(0, 0));
    // Loading leaves the image bound to a value; clearing the source makes the unbound variant
    // from the same library.
    if (!c.Source) image.ValueSource = nullptr;
    auto* knob = new ZKnob(*Window, ZStringT<60>("K"));
    EXPECT_EQ(Style->ClientAreaSizeToSize(*knob, V(40, 20), 0), c.Expected);
    Window.reset();
  }
}

// Sizes in units become pixels once, whatever the resize: a knob's border
// is kept in units until asked for, a scroll bar's locator image is in
// pixels once loaded and only its 16-unit floor is converted.
TEST_F(TexturedBackground, KnobBorderAndMinimalLocatorAreConvertedOnceAtAnyResize) {
  // At 1.5 the border of 4 units is 6 pixels on each side, so the client width of 40 becomes 52;
  // converted twice it would be 58. The locator is the larger of image and floor: 15 against 24
  // gives a width of 24, and the height is 40 * 1.5 = 60. The client size itself is already in
  // pixels and is not scaled.
  const struct {
    const char* Resize;
    V Knob;     // client (40, 20), border 4, a 10-unit image
    V Locator;  // a 10 x 40 locator image
  } cases[] = {
      {"1", V(48, 28), V(16, 40)},
      {"1.5", V(52, 32), V(24, 60)},
      {"2", V(56, 36), V(32, 80)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Resize);
    UseLibrary("<knob><image borderx=\"4\" bordery=\"4\"><normal><image id=\"tall\"/></normal></image></knob>"
               "<hscrollbar><locator><normal><image id=\"tall\"/></normal></locator></hscrollbar>",
               std::string("Resize=\"") + c.Resize + "\"");
    auto* knob = new ZKnob(*Window, ZStringT<60>("K"));
    EXPECT_EQ(Style->ClientAreaSizeToSize(*knob, V(40, 20), 0), c.Knob);
    EXPECT_EQ(Style->HScrollBar.MinimalLocatorSize, c.Locator);
  }
}

TEST_F(TexturedBackground, ScrollBarsAndProgressBarsAreAtLeastTheirImage) {
  UseLibrary("<vscrollbar scrollbarsize=\"14\"><image><normal width=\"9\" height=\"30\"/></image></vscrollbar>"
             "<progressbar><image borderx=\"2\" bordery=\"2\"><normal width=\"50\" height=\"12\"/></image></progressbar>");
  auto* bar = new ZScrollBar(*Window, ZStringT<60>("V"), ZOrientation::Vertical);
  // The width is the largest of the requested 5, the image's 9 and the bar size 14. The height of
  // 20 is raised to the image's 30.
  EXPECT_EQ(Style->ClientAreaSizeToSize(*bar, V(5, 20), 0), V(14, 30));
  // A request above all minimums comes back unchanged, so a scroll bar adds no border.
  EXPECT_EQ(Style->ClientAreaSizeToSize(*bar, V(20, 40), 0), V(20, 40));
  auto* progress = new ZControl(*Window, ZStringT<60>("P"));
  progress->ControlType = ZControlType::ProgressBar;
  const V border = Style->GetBorderSize(ZControlType::ProgressBar, false);
  // The border is added before the comparison with the image. With a border of 2 the width would
  // be 10 + 4 = 14 and is raised to 50, and the height of 8 is raised to 12.
  EXPECT_EQ(Style->ClientAreaSizeToSize(*progress, V(10, 4), 0), V(50, std::max(12, 4 + 2 * border.y)));
  EXPECT_EQ(Style->ClientAreaSizeToSize(*progress, V(100, 40), 0), V(100 + 2 * border.x, 40 + 2 * border.y));
}

TEST_F(TexturedBackground, CollapsedSizeIsTheCaptionWithTheBorderUnlessTheBackgroundRunsUnderIt) {
  // The caption of 26 and one border of 8 make 34. When the background runs under the caption, the
  // border falls away and 26 remains. Without a caption just the upper and lower border are left,
  // 8 + 8 = 16.
  const struct {
    const char* Under;
    ZCaptionType::Enum Caption;
    int Height;
  } cases[] = {{"0", ZCaptionType::Normal, 34}, {"1", ZCaptionType::Normal, 26}, {"0", ZCaptionType::None, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("backgroundundercaption ") + c.Under);
    UseLibrary(std::string("<panel><image bordery=\"8\"/><normalcaption captionheight=\"26\" backgroundundercaption=\"") +
               c.Under + "\"/></panel>");
    // The heights in the table assume this border, so it is asserted first.
    ASSERT_EQ(Style->GetBorderSize(ZControlType::Panel, true).y, 8);
    auto* panel = new ZControl(*Window, ZStringT<60>("P"));
    panel->ControlType = ZControlType::Panel;
    panel->CaptionType = c.Caption;
    // No caption bar instance yet: no width.
    EXPECT_EQ(Style->GetCollapsedControlSize(*panel), V(0, c.Height));
    Window.reset();
  }
}

TEST_F(TexturedBackground, ACollapsedPanelPaintsItsCaptionHeightOverItsWiderWidth) {
  UseLibrary("<panel><image><normal color=\"ff0000ff\" gradient=\"0\"/></image></panel>");
  auto* panel = Place(new ZControl(*Window, ZStringT<60>("P")), R(0, 0, 59, 79));
  panel->ControlType = ZControlType::Panel;
  panel->SetCollapsed(ZTypeStorage<char, char>(1, 1));
  // Set after SetCollapsed, so these values replace whatever collapsing itself may have put there.
  panel->CollapsedSize = V(90, 20);
  ASSERT_TRUE(panel->IsCollapsed());
  ASSERT_EQ(panel->GetEffectiveSize(), V(90, 20));
  Frame.Fill(ZColor(0, 0, 0, 0));
  Style->PaintBackground(*panel, Drawer);
  // The last painted pixel is (89, 19), and its neighbours to the right and below must stay empty.
  // Column 89 lies beyond the normal width of 60 and row 20 within the normal height of 80, so
  // painting with the uncollapsed size fails in both directions.
  EXPECT_EQ(Frame.At(89, 19), ZColor(255, 0, 0, 255));
  EXPECT_EQ(Frame.At(90, 19), ZColor(0, 0, 0, 0));
  EXPECT_EQ(Frame.At(89, 20), ZColor(0, 0, 0, 0));
}

// --- Knob and rotator descriptors by container

TEST_F(TexturedBackground, KnobsTakeTheirContainersDescriptorButEditorsKeepThePlainOne) {
  // The descriptor for editors is enabled as well, so the plain one expected below for a knob in
  // an editor cannot be explained by a missing descriptor.
  UseLibrary("<knobincontrol enabled=\"1\"/><knobindisplay enabled=\"1\"/><knobineditor enabled=\"1\"/>"
             "<rotatorincontrol enabled=\"1\"/>");
  ASSERT_EQ(Style->KnobIn[ZTexturedStyle::InEditor], &Style->OwnKnobIn[ZTexturedStyle::InEditor]);
  const struct {
    ZControlType::Enum Container;
    ZControlType::Enum Type;
    ZTexturedStyle::RotatorDescriptor* Expected;
  } cases[] = {
      {ZControlType::Control, ZControlType::Knob, &Style->OwnKnobIn[ZTexturedStyle::InControl]},
      {ZControlType::Display, ZControlType::Knob, &Style->OwnKnobIn[ZTexturedStyle::InDisplay]},
      // the editor sits in the window, of type control: still the plain one
      {ZControlType::Editor, ZControlType::Knob, &Style->Knob},
      {ZControlType::Panel, ZControlType::Knob, &Style->Knob},
      {ZControlType::Control, ZControlType::Rotator, &Style->OwnRotatorIn[ZTexturedStyle::InControl]},
      {ZControlType::Editor, ZControlType::Rotator, &Style->Rotator},
  };
  for (const auto& c : cases) {
    auto* container = new ZControl(*Window, ZStringT<60>("C"));
    container->ControlType = c.Container;
    auto* knob = new ZControl(*container, ZStringT<60>("K"));
    knob->ControlType = c.Type;
    // The addresses are compared, because two descriptors with equal content would otherwise pass
    // for each other.
    EXPECT_EQ(&Style->GetRotatorDescriptor(*knob), c.Expected)
        << int(c.Container) << " " << int(c.Type) << " " << int(knob->GetContainerType());
    // The container takes its child knob with it, so the knob is not deleted separately.
    delete container;
  }
}

// --- Caption bar instance

struct DeletionMark {
  // The flag lives outside the object, so it can still be read after the destruction it reports;
  // it has to outlive the mark.
  bool* Deleted;
  ~DeletionMark() { *Deleted = true; }
};

TEST_F(TexturedBackground, ACaptionedControlKeepsOneCaptionBarUntilItsStyleIsTakenAway) {
  UseLibrary("<panel><normalcaption captionheight=\"20\"/></panel>");
  auto* panel = new ZControl(*Window, ZStringT<60>("P"));
  panel->ControlType = ZControlType::Panel;
  panel->CaptionType = ZCaptionType::Normal;
  Style->InitControl(*panel);
  void* instance = panel->Tags.Get(ZTexturedStyle::CaptionInstanceTag);
  ASSERT_NE(instance, nullptr);
  // A second initialisation must find the instance already stored under the tag and keep it; a new
  // one would leave two caption bars on the panel.
  Style->InitControl(*panel);
  EXPECT_EQ(panel->Tags.Get(ZTexturedStyle::CaptionInstanceTag), instance);

  bool deleted = false;
  auto* button = new ZCaptionButton(ZStringT<60>("U"), ZContent("U"), 0);
  panel->AddUserCaptionButton(button);
  // SetOwned hands the mark to the button's tags, so removing the tag runs its destructor. That
  // shows the slot was destroyed and not merely forgotten.
  button->Tags.SetOwned(ZTexturedStyle::CaptionButtonSlotTag, new DeletionMark{&deleted});
  // Taking the style away has to clear its data on the user caption buttons too, not just on the
  // panel; the button itself lives on and is read below.
  Style->DestroyControl(*panel);
  EXPECT_TRUE(deleted);
  EXPECT_EQ(panel->Tags.Get(ZTexturedStyle::CaptionInstanceTag), nullptr);
  EXPECT_EQ(button->Tags.Get(ZTexturedStyle::CaptionButtonSlotTag), nullptr);

  // Without caption nothing is made.
  panel->CaptionType = ZCaptionType::None;
  Style->InitControl(*panel);
  EXPECT_EQ(panel->Tags.Get(ZTexturedStyle::CaptionInstanceTag), nullptr);
}

TEST_F(TexturedBackground, ACaptionedControlWithEveryTagSlotTakenGoesWithoutCaptionBar) {
  UseLibrary("<panel><normalcaption captionheight=\"20\"/></panel>");
  auto* panel = new ZControl(*Window, ZStringT<60>("P"));
  panel->ControlType = ZControlType::Panel;
  panel->CaptionType = ZCaptionType::Normal;
  int anchor = 0;
  // Sixteen references under the keys 1000 to 1015 fill every slot. They point at a local variable
  // that the tags do not own, so nothing is freed through them.
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(panel->Tags.SetReference(1000 + i, &anchor));
  // The count reveals a caption bar that was created, could not be stored under its tag and was
  // then left behind as a child.
  const int children = panel->GetChildCount();
  Style->InitControl(*panel);
  EXPECT_EQ(panel->Tags.Get(ZTexturedStyle::CaptionInstanceTag), nullptr);
  EXPECT_EQ(panel->GetChildCount(), children);
  // The collapsed width comes from the caption bar instance, so without one it has to be 0 and
  // must not read a missing object.
  EXPECT_EQ(Style->GetCollapsedControlSize(*panel).x, 0);
  // A freed slot lets the next initialisation attach it.
  panel->Tags.Remove(1003);
  Style->InitControl(*panel);
  EXPECT_NE(panel->Tags.Get(ZTexturedStyle::CaptionInstanceTag), nullptr);
}

}  // namespace
}  // namespace ZTexturedStyleBackgroundTests
