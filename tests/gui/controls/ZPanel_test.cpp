/*
 * Tests the panel family: ZPanel and ZContainer as groups without tab stops, ZColorBox sizing,
 * cursor and fill colour, and ZProgressBar's percentage text, ratio, painting, definition keys,
 * help and state pixels. TextStyle extends the flat test style with a synthetic font, a settable
 * shape colour and a settable progress-bar unit alpha, so colours can be computed by hand.
 * Recorder is a drawer that keeps fills and texts instead of drawing them, letting paint results
 * be checked by value. Panels runs each test on the text pixel fixture with TextStyle, reached as
 * Text.
 */
#include "gui/controls/ZPanel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/ZDrawerUsingStyle.h"
#include "support/ZTextControlPixelsTest.h"
#include "support/ZStreamTest.h"

namespace ZPanelTests {
namespace {

using V = ZVector2DT<int>;
using R = ZRectT<int>;

// The flat style with a synthetic font, a settable "shape" colour and the
// progress bar's unit alpha.
class TextStyle : public ZFlatTestStyle {
public:
  // Every font request, whatever the font kind or control, gets the one synthetic font, so text
  // sizes are predictable.
  ZFont* GetFont(ZStdFont::Enum, ZControl*, ZControlState::Set) override { return &Font.Font; }
  // Only Shape is replaced; the colour box tests change Shape's alpha between paints.
  ZColor GetColor(ZStdColor::Enum colour, ZControl* control, ZControlState::Set state) override {
    return colour == ZStdColor::Shape ? Shape : ZFlatTestStyle::GetColor(colour, control, state);
  }
  // UnitAlpha sets the progress text's alpha: 128 with a shape alpha of 255 gives (256 * 128) >> 8
  // = 128 in the paint test.
  int GetMetrics(ZStyleMetrics::Enum metric) override {
    return metric == ZStyleMetrics::UnitAlphaProgressBar ? UnitAlpha : ZFlatTestStyle::GetMetrics(metric);
  }
  ZSyntheticFont Font;
  ZColor Shape = ZColor(10, 20, 30, 255);
  int UnitAlpha = 128;
};

// Records fills and texts instead of painting them.
class Recorder : public ZDrawerUsingStyle<ZDrawer> {
public:
  // The drawer gets no bitmap target; the overrides below record what they are asked instead of
  // drawing it.
  explicit Recorder(ZStyle* style) : ZDrawerUsingStyle<ZDrawer>(nullptr, ZControlState::Set(), style) {}
  // The colour op is dropped; plain rectangles record radius 0 so they can be told from round
  // ones.
  void FillRectangle(ZRectT<int> rect, ZColor colour, ZColorOp::Enum) override { Fills.push_back({rect, colour, 0}); }
  void FillRoundRectangle(ZRectT<int> rect, int radius, ZColor colour, ZColorOp::Enum) override {
    Fills.push_back({rect, colour, radius});
  }
  void AlignedTextOutCore(ZFont&, ZRectT<int> rect, const ZStringT<60>& text, ZSet<char> flags, ZColor colour,
                          ZColorOp::Enum) override {
    // Flags are kept as their bit value so tests compare plain ints.
    Texts.push_back({rect, Narrow(text), flags.GetBits(), colour});
  }
  struct Fill {
    ZRectT<int> Rect;
    ZColor Colour;
    int Radius;
  };
  struct Text {
    ZRectT<int> Rect;
    std::string Value;
    int Flags;
    ZColor Colour;
  };
  std::vector<Fill> Fills;
  std::vector<Text> Texts;
};

class Panels : public ZTextControlPixelsTestT<TextStyle> {};

struct Changes : ZEventTarget {
  int Count = 0;
  void OnChange(ZOnNotifyParams&) { ++Count; }
};

TEST_F(Panels, PanelsAndContainersAreTransparentGroups) {
  ZPanel panel(Window, ZStringT<60>("P"), 1);
  ZContainer container(Window, ZStringT<60>("C"));
  EXPECT_EQ(panel.ControlType, ZControlType::Panel);
  EXPECT_EQ(container.ControlType, ZControlType::Empty);
  // Both group kinds take no tab stop and defer to their parent.
  for (ZControl* c : {static_cast<ZControl*>(&panel), static_cast<ZControl*>(&container)}) {
    EXPECT_FALSE(c->TabStop);
    EXPECT_TRUE(c->DefersToParent);
  }
  // Only the container takes its parent's help and is itself a help root.
  EXPECT_FALSE(panel.UseParentHelp);
  EXPECT_TRUE(container.UseParentHelp);
  EXPECT_TRUE(container.HelpRoot);
  // Collapsing queues the change event with the panel as sender.
  Changes heard;
  panel.OnChange.Add(&heard, &Changes::OnChange);
  panel.Collapsable = true;
  // The second argument 1 marks the value as changed; the change event is queued, so the count
  // stays 0 until the UI queue is drained.
  panel.SetCollapsed(ZTypeStorage<char, char>(1, 1));
  EXPECT_EQ(heard.Count, 0);
  ZTestDrainUi();
  EXPECT_EQ(heard.Count, 1);
}

TEST_F(Panels, AColourBoxMeasuresOneByOneUntilItsContentShows) {
  ZColorBox box(Window, ZStringT<60>("B"));
  int x = 0, y = 0;
  box.GetMinimalClientAreaSize(x, y);
  // Without content the box still asks for 1 x 1, not 0 x 0.
  EXPECT_EQ(V(x, y), V(1, 1));
  box.SetContent(ZContent("ab", 24));
  box.GetMinimalClientAreaSize(x, y);
  EXPECT_EQ(V(x, y), V(10, 10));
  // A text callback answering empty text shows nothing either.
  ZContent empty("x", 24);
  empty.GetData().TextCallback = [](ZStringT<60>& text, const ZContent&) { text = ZStringT<60>(); };
  box.SetContent(empty);
  box.GetMinimalClientAreaSize(x, y);
  EXPECT_EQ(V(x, y), V(1, 1));
  EXPECT_EQ(box.GetCursor(V(), nullptr), Window.GetCursor(V(), nullptr));  // the parent answers
  // With LinkCursor the box answers the Link cursor itself instead of leaving it to the parent.
  box.Options = ZColorBox::LinkCursor;
  EXPECT_EQ(box.GetCursor(V(), nullptr), ZStdCursor::Link);
}

TEST_F(Panels, AColourBoxFillsItsColourScaledByOpacityAndShapeAlpha) {
  ZColorBox* box = Place(new ZColorBox(Window, ZStringT<60>("B")), R(0, 0, 19, 9));
  Recorder drawer(&Text);
  // Paint returns the last fill's colour, or transparent black when nothing was filled, so a
  // skipped fill shows as a mismatch.
  const auto paint = [&] {
    drawer.Fills.clear();
    box->Paint(drawer);
    return drawer.Fills.empty() ? ZColor(0, 0, 0, 0) : drawer.Fills.back().Colour;
  };
  const struct {
    ZColor Explicit;
    uint8 Opacity;
    uint8 ShapeAlpha;
    ZColor Want;
  } cases[] = {
      {ZColor(255, 255, 255, 0), 255, 255, ZColor(10, 20, 30, 255)},  // the standard "shape"
      {ZColor(200, 100, 0, 0), 255, 255, ZColor(10, 20, 30, 255)},    // alpha 0: not the explicit one
      {ZColor(200, 100, 0, 255), 128, 255, ZColor(200, 100, 0, 128)},
      {ZColor(200, 100, 0, 200), 255, 100, ZColor(200, 100, 0, 78)},  // (201 * 100) >> 8
      {ZColor(200, 100, 0, 0), 255, 0, ZColor(10, 20, 30, 0)},
  };
  // An explicit colour counts only when its alpha is non-zero; otherwise the style's Shape is
  // used. Its alpha is then scaled by the box's Alpha and the shape alpha: alpha 255 at opacity
  // 128 with shape alpha 255 gives 128, and shape alpha 0 leaves even the Shape fill transparent.
  for (const auto& c : cases) {
    box->Color = c.Explicit;
    box->Alpha = c.Opacity;
    Text.Shape.A = c.ShapeAlpha;
    EXPECT_EQ(paint(), c.Want);
  }
  box->Margin = 2;
  box->Radius = 3;
  Text.Shape.A = 255;
  // Painting clears both Inverted flags; the fill is inset by Margin 2 on every side, (0, 0)-(19,
  // 9) becoming (2, 2)-(17, 7), with corner Radius 3.
  box->Inverted = box->InvertedSaved = true;
  paint();
  EXPECT_EQ(drawer.Fills.back().Rect, R(2, 2, 17, 7));
  EXPECT_EQ(drawer.Fills.back().Radius, 3);
  EXPECT_FALSE(box->Inverted);
  EXPECT_FALSE(box->InvertedSaved);
}

TEST_F(Panels, ProgressPercentagesRoundHalvesToEvenAndAreNotClamped) {
  ZProgressBar bar(Window, ZStringT<60>("P"));
  const struct {
    double Min, Max, Value;
    const char* Text;
  } cases[] = {
      {0, 100, 0, "0%"},       {0, 100, 100, "100%"},  {0, 100, -5, "-5%"},    {0, 100, 150, "150%"},
      {0, 100, 0.5, "0%"},     {0, 100, 1.5, "2%"},    {0, 100, 2.5, "2%"},    {5, 5, 0, "100%"},
      {5, 5, 1e9, "100%"},     {10, 20, 15, "50%"},    {0, 0.1, 0.05, "50%"},
      // Values no percentage can show stay readable.
      {0, 100, std::nan(""), "0%"}, {0, 1e-300, 1e300, "9200000000000000000%"},
  };
  // The percentage is (Value - Min) / (Max - Min) rounded half to even, so 0.5 gives 0% and both
  // 1.5 and 2.5 give 2%; equal bounds read 100% whatever the value, and values outside the range
  // go below 0% or above 100%.
  for (const auto& c : cases) {
    bar.Minimum = c.Min;
    bar.Maximum = c.Max;
    bar.Value = c.Value;
    EXPECT_EQ(Narrow(bar.GetPercentText()), c.Text) << c.Min << " " << c.Max << " " << c.Value;
  }
  bar.Minimum = bar.Maximum = 3;
  // GetRatio keeps the same rule: equal bounds give 1.0 even for -40, and 5 within 3..7 gives 0.5.
  EXPECT_EQ(bar.GetRatio(-40), 1.0);
  bar.Maximum = 7;
  EXPECT_EQ(bar.GetRatio(5), 0.5);
  EXPECT_EQ(bar.DetectResizability().GetBits(), 1);
}

TEST_F(Panels, TheProgressBarPaintsItsPercentageInTheUnitAlpha) {
  ZProgressBar* bar = Place(new ZProgressBar(Window, ZStringT<60>("P")), R(10, 10, 59, 19));
  bar->Value = 42;
  Recorder drawer(&Text);
  // The bar at (10, 10)-(59, 19) paints in its own coordinates, so the single text spans (0,
  // 0)-(49, 9).
  bar->Paint(drawer);
  ASSERT_EQ(drawer.Texts.size(), 1u);
  EXPECT_EQ(drawer.Texts[0].Value, "42%");
  EXPECT_EQ(drawer.Texts[0].Flags, 25);
  EXPECT_EQ(drawer.Texts[0].Rect, R(0, 0, 49, 9));
  EXPECT_EQ(drawer.Texts[0].Colour, ZColor(10, 20, 30, 128));  // (256 * 128) >> 8
  int x = 0, y = 0;
  bar->GetMinimalClientAreaSize(x, y);
  EXPECT_EQ(V(x, y), V(20, 10));  // "100%" in the synthetic font
}

TEST_F(Panels, TheProgressBarReadsItsKeysAndExplainsItself) {
  ZProgressBar bar(Window, ZStringT<60>("P"));
  ZXmlItem item;
  // 'max' is written with a decimal comma and still reads as 10.5.
  ZSetTextAttributes(item, {{"min", "-10"}, {"max", "10,5"}, {"value", "2.5"}});
  bar.LoadDefinition(item);
  EXPECT_EQ(bar.Minimum, -10);
  EXPECT_EQ(bar.Maximum, 10.5);
  EXPECT_EQ(bar.Value, 2.5);
  EXPECT_TRUE(bar.HasHelpInfo());
  ZXmlItem help;
  // The help is read back through the 'controlname' and 'control' attributes.
  bar.GetHelpInfo(help);
  EXPECT_EQ(Narrow(help.GetAttribute("controlname", ZStringT<60>())), "Progress-bar");
  EXPECT_EQ(Narrow(help.GetAttribute("control", ZStringT<60>())),
            "Progress bar shows the state during a time-consuming operation. The operation is finished when the "
            "progress percentage reaches 100%.");
}

TEST_F(Panels, FocusAndDisablingChangePixelsOnlyInsideTheProgressBar) {
  ZProgressBar* bar = Place(new ZProgressBar(Window, ZStringT<60>("P")), R(10, 10, 59, 19));
  for (const StateCase& state : InputStates()) {
    const std::string name = state.Name;
    if (name == "hover" || name == "pushed") continue;  // it takes no input
    ExpectStateChangesOnlyInside(*bar, state, [&] {
      bar->Enabled = true;
      Window.FocusedControl = nullptr;
    });
  }
}

// A panel has no state of its own, but the style paints its background by
// the control state; it takes no hover.
TEST_F(Panels, APanelsBackgroundShowsItsStatesOnlyInsideIt) {
  // Hover is skipped but pushed is not, so the reset also releases the left button.
  ZControl* panel = Place(new ZPanel(Window, ZStringT<60>("Panel"), 1), R(5, 5, 44, 24));
  for (const StateCase& state : InputStates()) {
    if (std::string(state.Name) == "hover") continue;
    ExpectStateChangesOnlyInside(*panel, state, [&] {
      panel->LeftPressed = false;
      panel->Enabled = true;
      Window.FocusedControl = nullptr;
    });
  }
  // Each check left the control's picture at rest and in its state.
  for (const char* name : {"01-panel-Panel-rest", "01-panel-Panel-pushed", "03-panel-Panel-disabled"}) {
    SCOPED_TRACE(name);
    ZBitmap shot;
    // Each snapshot the checks wrote is the panel's 40 x 20 rectangle (5, 5)-(44, 24) alone, not
    // the whole window.
    shot.LoadPNG(ZStringT<60>((SnapshotFolder() / (std::string(name) + ".png")).string().c_str()));
    EXPECT_EQ(shot.GetWidth(), 40);
    EXPECT_EQ(shot.GetHeight(), 20);
  }
}

}  // namespace
}  // namespace ZPanelTests
