#include "gui/controls/ZPolyTunerView.h"
#include "dsp/ZPolyTunerViewWithProcessors.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "graphics/ZDrawerUsingStyle.h"
#include "support/ZTextControlPixelsTest.h"
#include "support/ZStreamTest.h"

namespace ZPolyTunerViewTests {
namespace {

using R = ZRectT<int>;
using V = ZVector2DT<int>;

// The flat style with one synthetic font per standard font (5 pixels a
// letter, line height 10) and a settable "shape" colour.
class TextStyle : public ZFlatTestStyle {
public:
  ZFont* GetFont(ZStdFont::Enum font, ZControl*, ZControlState::Set) override { return &Fonts[font].Font; }
  ZColor GetColor(ZStdColor::Enum colour, ZControl* control, ZControlState::Set state) override {
    return colour == ZStdColor::Shape ? Shape : ZFlatTestStyle::GetColor(colour, control, state);
  }
  std::map<int, ZSyntheticFont> Fonts;
  ZColor Shape = ZColor(10, 20, 30, 200);
};

// Records fills, outlines and texts instead of painting them.
class Recorder : public ZDrawerUsingStyle<ZDrawer> {
public:
  explicit Recorder(ZStyle* style) : ZDrawerUsingStyle<ZDrawer>(nullptr, ZControlState::Set(), style) {}
  void FillRectangle(ZRectT<int> rect, ZColor colour, ZColorOp::Enum) override { Fills.push_back({rect, colour}); }
  void Rectangle(ZRectT<int> rect, ZColor colour, ZColorOp::Enum) override { Outlines.push_back({rect, colour}); }
  void AlignedTextOutCore(ZFont& font, ZRectT<int> rect, const ZStringT<60>& text, ZSet<char> flags, ZColor colour,
                          ZColorOp::Enum) override {
    Texts.push_back({rect, Narrow(text), flags.GetBits(), colour, &font});
  }
  struct Fill {
    ZRectT<int> Rect;
    ZColor Colour;
  };
  struct Text {
    ZRectT<int> Rect;
    std::string Value;
    int Flags;
    ZColor Colour;
    ZFont* Font;
  };
  const Text* FindText(const std::string& value) const {
    for (const Text& t : Texts)
      if (t.Value == value) return &t;
    return nullptr;
  }
  std::vector<Fill> Fills, Outlines;
  std::vector<Text> Texts;
};

// A mono tuner whose detector reports a chosen pitch.
class FixedPitch : public ZTuner {
public:
  void Set(double f) { mPitch = f; }
};

class TunerView : public ZTextControlPixelsTestT<TextStyle> {
protected:
  FixedPitch Mono;
  ZPolyTuner Poly;
  ZPolyTunerView* MakeView(R rect, uint8 flags) {
    ZPolyTunerView* view = Place(new ZPolyTunerView(Window, ZStringT<60>("T"), &Poly, &Mono), rect);
    view->Flags = flags;
    return view;
  }
  void SetFound(std::initializer_list<std::pair<int, double>> strings) {
    for (int s = 0; s < ZPolyTuner::StringCount; ++s) Poly.Found[s].store(0);
    for (const auto& [slot, deviation] : strings) {
      Poly.Found[slot].store(1);
      Poly.Deviations[slot].store(deviation);
    }
  }
  ZColor StringColour(int slot) { return ZWindows::GetColorList(slot, 128, 128); }
};

TEST_F(TunerView, StartsOnInColumnsAndAutomatic) {
  ZPolyTunerView view(Window, ZStringT<60>("T"), &Poly, &Mono);
  EXPECT_EQ(view.Flags, 0x19);
  EXPECT_EQ(view.ControlType, ZControlType::Display);
  EXPECT_EQ(view.MinClientSize, V(300, 100));
  EXPECT_EQ(view.GetStdFont(), ZStdFont::Large1);
  EXPECT_EQ(view.ReferencePitch, 440.0);
  EXPECT_EQ(view.PolyTuner, &Poly);
  EXPECT_EQ(view.MonoTuner, &Mono);
}

TEST_F(TunerView, OffItSaysDisabledOnly) {
  ZPolyTunerView* view = MakeView(R(0, 0, 99, 49), ZPolyTunerView::Columns);
  Mono.Set(440);
  SetFound({{1, 0.1}});
  Recorder drawer(&Text);
  view->Paint(drawer);
  ASSERT_EQ(drawer.Texts.size(), 1u);
  EXPECT_EQ(drawer.Texts[0].Value, "Disabled");
  EXPECT_EQ(drawer.Texts[0].Font, &Text.Fonts[ZStdFont::Normal].Font);
  EXPECT_EQ(drawer.Texts[0].Rect, R(0, 0, 99, 49));
  EXPECT_EQ(drawer.Texts[0].Flags, 25);
  EXPECT_EQ(drawer.Texts[0].Colour, ZColor(10, 20, 30, (201 * 80) >> 8));
  EXPECT_TRUE(drawer.Fills.empty());
}

TEST_F(TunerView, TheDisplayFollowsTheFlagsAndTheFoundStrings) {
  using P = ZPolyTunerView;
  const struct {
    const char* Name;
    uint8 Flags;
    int Found;
    bool HasMono, HasPoly, Poly;
  } cases[] = {
      {"automatic, four found", P::On | P::Automatic, 4, true, true, false},
      {"automatic, five found", P::On | P::Automatic, 5, true, true, true},
      {"automatic without a mono tuner", P::On | P::Automatic, 0, false, true, true},
      {"fixed", P::On, 0, true, true, true},
      {"poly off", P::On | P::PolyOff, 6, true, true, false},
      {"no poly tuner", P::On, 6, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ZPolyTunerView view(Window, ZStringT<60>("T"), c.HasPoly ? &Poly : nullptr, c.HasMono ? &Mono : nullptr);
    view.Flags = c.Flags;
    for (int s = 0; s < ZPolyTuner::StringCount; ++s) Poly.Found[s].store(s >= 1 && s <= c.Found ? 1 : 0);
    EXPECT_EQ(view.ShowsPolyphonicDisplay(), c.Poly);
  }
  // A found flag of an empty slot does not count.
  ZPolyTunerView view(Window, ZStringT<60>("T"), &Poly, &Mono);
  for (int s = 0; s < ZPolyTuner::StringCount; ++s) Poly.Found[s].store(s < 5 ? 1 : 0);
  EXPECT_FALSE(view.ShowsPolyphonicDisplay());  // slot 0 has no note
}

TEST_F(TunerView, ColumnsShowEachStringWithItsSlotsColourAndBar) {
  ZPolyTunerView* view = MakeView(R(0, 0, 239, 99), ZPolyTunerView::Columns | ZPolyTunerView::On);
  Poly.Notes[3] = -1;  // five strings: cells of 48 pixels
  SetFound({{1, 0.125}, {2, 0.005}, {4, -1.0}, {5, 0.25}});
  Recorder drawer(&Text);
  view->Paint(drawer);
  const int g = Text.ConvertStandardX(2);
  const int extent = 10 * 3 / 2;
  const struct {
    const char* Label;
    int Slot, Left;
  } strings[] = {{"E2", 1, 0}, {"A2", 2, 48}, {"G3", 4, 96}, {"B3", 5, 144}, {"E4", 6, 192}};
  ASSERT_EQ(drawer.Texts.size(), 5u);
  for (const auto& s : strings) {
    SCOPED_TRACE(s.Label);
    const Recorder::Text* t = drawer.FindText(s.Label);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Rect, R(s.Left + g, 0, s.Left + 48 - g, 99));
    EXPECT_EQ(t->Flags, 25);
    EXPECT_EQ(t->Font, &Text.Fonts[ZStdFont::Large1].Font);
    // Not found: the faint shape colour; else the slot's own hue, kept by
    // the empty slot 3 before G3.
    EXPECT_EQ(t->Colour, s.Slot == 6 ? ZColor(10, 20, 30, (201 * 30) >> 8) : StringColour(s.Slot));
  }
  // Bars: E2 +0.125 halfway up from above the label, G3 -1 down to the
  // bottom, B3 +0.25 up to the top; A2 within 0.01 has none.
  const int up = (0 + 99 - extent) / 2, down = (0 + 99 + extent) / 2;
  ASSERT_EQ(drawer.Fills.size(), 3u);
  EXPECT_EQ(drawer.Fills[0].Rect, R(0 + g, up - int(std::nearbyint(0.5 * (up + 1))) + 1, 48 - g, up));
  EXPECT_EQ(drawer.Fills[0].Colour, StringColour(1));
  EXPECT_EQ(drawer.Fills[1].Rect, R(96 + g, down, 144 - g, 99));
  EXPECT_EQ(drawer.Fills[2].Rect, R(144 + g, 0, 192 - g, up));
}

TEST_F(TunerView, RowsStackFromTheBottomAndTheirBarsReachTheRowsEnd) {
  ZPolyTunerView* view = MakeView(R(0, 0, 119, 59), ZPolyTunerView::On);
  for (int s = 0; s < ZPolyTuner::StringCount; ++s) Poly.Notes[s] = s == 2 || s == 6 ? 40 + s : -1;
  SetFound({{2, 0.3}, {6, -0.25}});
  Recorder drawer(&Text);
  view->Paint(drawer);
  const int g = Text.ConvertStandardX(2);
  const int extent = 10;  // "XX"
  ASSERT_EQ(drawer.Texts.size(), 2u);
  EXPECT_EQ(drawer.Texts[0].Rect, R(0, 59 - 30 + g, 119, 59 - g));  // slot 2 at the bottom
  EXPECT_EQ(drawer.Texts[1].Rect, R(0, 29 - 30 + g, 119, 29 - g));
  ASSERT_EQ(drawer.Fills.size(), 2u);
  EXPECT_EQ(drawer.Fills[0].Rect, R((119 + extent) / 2, 59 - 30 + g, 119, 59 - g));  // sharp: right to the end
  EXPECT_EQ(drawer.Fills[1].Rect, R(0, 29 - 30 + g, (119 - extent) / 2, 29 - g));    // flat: left to the start
  EXPECT_EQ(drawer.Fills[1].Colour, StringColour(6));
}

TEST_F(TunerView, TheMonoDisplayShowsNoteCentsAndFrequency) {
  const ZColor green(63, 127, 75, 255), red(127, 64, 64, 255), blue(63, 100, 127, 255);
  const struct {
    double Pitch;
    const char* Note;
    const char* Cents;
    const char* Frequency;
    ZColor Bar;
    ZColor NoteColour;
    int Third;  // -1 left filled, 1 right filled, 0 none
    int ThirdAlpha;
  } cases[] = {
      {445.0, "A4", "+20", "445.0 Hz", ZColor(63, 100, 127, 240), blue, 1, 196},
      {440.0, "A4", "ok", "440.0 Hz", ZColor(0, 0, 0, 0), green, 0, 0},
      {435.0, "A4", "-20", "435.0 Hz", ZColor(127, 64, 64, 240), red, -1, 198},
      // 0.5 % sharp: 0.086 semitone, 176/255 of the way from green to blue.
      {442.2, "A4", "+9", "442.2 Hz", ZColor(63, 100, 127, 240),
       ZColor((63 * 176 + 63 * 79) >> 8, (100 * 176 + 127 * 79) >> 8, (127 * 176 + 75 * 79) >> 8, 254), 1, 86},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Pitch);
    ZPolyTunerView* view = MakeView(R(0, 0, 299, 99), ZPolyTunerView::On | ZPolyTunerView::PolyOff);
    Mono.Set(c.Pitch);
    Recorder drawer(&Text);
    view->Paint(drawer);
    const int l = std::max(Text.ConvertStandardX(5), 1);
    ASSERT_EQ(drawer.Outlines.size(), 1u);
    EXPECT_EQ(drawer.Outlines[0].Rect, R(0, 49, 299, 99));
    EXPECT_EQ(drawer.Outlines[0].Colour, ZColor(0, 0, 0, 100));
    // Bar (unless in tune), needle, then the third behind the cents.
    const double dev = 12 * std::log2(c.Pitch / 440.0);
    const int o = int(std::nearbyint((300 - 2 * l) * dev));
    std::vector<Recorder::Fill> want;
    if (o > 0) want.push_back({R(149 + l, 49, 149 + l + o - 1, 99), c.Bar});
    if (o < 0) want.push_back({R(149 - l + o + 1, 49, 149 - l, 99), c.Bar});
    want.push_back({R(149 - l + 1, 49, 149 + l - 1, 99), ZColor(0, 0, 0, 255)});
    if (c.Third < 0) want.push_back({R(0, 0, 99, 49), ZColor(127, 64, 64, uint8(c.ThirdAlpha))});
    if (c.Third > 0) want.push_back({R(200, 0, 299, 49), ZColor(63, 100, 127, uint8(c.ThirdAlpha))});
    ASSERT_EQ(drawer.Fills.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(drawer.Fills[i].Rect, want[i].Rect) << i;
      EXPECT_EQ(drawer.Fills[i].Colour, want[i].Colour) << i;
    }
    // The wide layout: note over the upper half, cents left, frequency right.
    ASSERT_EQ(drawer.Texts.size(), 3u);
    EXPECT_EQ(drawer.Texts[0].Value, c.Note);
    EXPECT_EQ(drawer.Texts[0].Rect, R(0, 0, 299, 49));
    EXPECT_EQ(drawer.Texts[0].Colour, c.NoteColour);
    EXPECT_EQ(drawer.Texts[0].Font, &Text.Fonts[ZStdFont::Large4].Font);
    EXPECT_EQ(drawer.Texts[1].Value, c.Cents);
    EXPECT_EQ(drawer.Texts[1].Rect, R(0, 0, 99, 49));
    EXPECT_EQ(drawer.Texts[1].Colour, Text.Shape);
    EXPECT_EQ(drawer.Texts[1].Font, &Text.Fonts[ZStdFont::Large3].Font);
    EXPECT_EQ(drawer.Texts[2].Value, c.Frequency);
    EXPECT_EQ(drawer.Texts[2].Rect, R(200, 0, 299, 49));
    EXPECT_EQ(drawer.Texts[2].Flags, 9);
    Window.DestroyControls(0);
  }
}

TEST_F(TunerView, ANarrowMonoDisplayShowsNoteAndCentsOnly) {
  // "445.0 Hz" takes 38 pixels, at least two fifths of 90.
  ZPolyTunerView* view = MakeView(R(0, 0, 89, 59), ZPolyTunerView::On | ZPolyTunerView::PolyOff);
  Mono.Set(445.0);
  Recorder drawer(&Text);
  view->Paint(drawer);
  ASSERT_EQ(drawer.Texts.size(), 2u);
  EXPECT_EQ(drawer.Texts[0].Value, "A4");
  EXPECT_EQ(drawer.Texts[0].Rect, R(0, 0, 44, 29));
  EXPECT_EQ(drawer.Texts[1].Value, "+20");
  EXPECT_EQ(drawer.Texts[1].Rect, R(44, 0, 89, 29));
  EXPECT_EQ(drawer.Texts[1].Font, &Text.Fonts[ZStdFont::Large4].Font);
  EXPECT_EQ(drawer.Texts[1].Colour, drawer.Texts[0].Colour);
  // Without a pitch nothing shows.
  Mono.Set(-1);
  Recorder none(&Text);
  view->Paint(none);
  EXPECT_TRUE(none.Texts.empty());
  EXPECT_TRUE(none.Fills.empty());
  EXPECT_TRUE(none.Outlines.empty());
}

TEST_F(TunerView, ScalableFontsAreRobotoSizedFromTheControl) {
  ZPolyTunerView* view =
      MakeView(R(0, 0, 119, 59), ZPolyTunerView::Columns | ZPolyTunerView::ScalableFonts | ZPolyTunerView::On);
  SetFound({});
  Recorder drawer(&Text);
  view->Paint(drawer);
  if (!view->StringFont.Processor) GTEST_SKIP() << "no Roboto font installed";
  ASSERT_EQ(drawer.Texts.size(), 6u);
  EXPECT_EQ(drawer.Texts[0].Font, &view->StringFont);
  EXPECT_EQ(view->StringFont.Style.Width, -(120 / 6));
  EXPECT_EQ(view->StringFont.VerticalShift, 2);
  // Rows: the height shares the control among the strings.
  view->Flags = ZPolyTunerView::ScalableFonts | ZPolyTunerView::On;
  view->Paint(drawer);
  EXPECT_EQ(view->StringFont.Style.Height, -std::nearbyint((60 / 6) * 0.8));
  // Mono: a quarter and an eighth of the width.
  view->Flags = ZPolyTunerView::ScalableFonts | ZPolyTunerView::On | ZPolyTunerView::PolyOff;
  Mono.Set(440);
  drawer.Texts.clear();
  view->Paint(drawer);
  EXPECT_EQ(view->MonoNoteFont.Style.Width, -30);
  EXPECT_EQ(view->MonoDetailFont.Style.Width, -15);
  ASSERT_FALSE(drawer.Texts.empty());
  EXPECT_EQ(drawer.Texts[0].Font, &view->MonoNoteFont);
}

TEST_F(TunerView, AClickTogglesOnlyWhenAllowed) {
  ZPolyTunerView* view = MakeView(R(0, 0, 99, 49), ZPolyTunerView::On | ZPolyTunerView::ClickToggles);
  EXPECT_EQ(view->Event(Event(ZSystemEventParams::LeftButtonDown, V(5, 5), 1)), 1);
  EXPECT_EQ(view->Flags & ZPolyTunerView::On, 0);
  EXPECT_EQ(view->Event(Event(ZSystemEventParams::LeftDoubleClick, V(5, 5), 1)), 1);
  EXPECT_EQ(view->Flags & ZPolyTunerView::On, ZPolyTunerView::On);
  view->Event(Event(ZSystemEventParams::RightButtonDown, V(5, 5), 4));
  EXPECT_EQ(view->Flags & ZPolyTunerView::On, ZPolyTunerView::On);
  view->Flags = ZPolyTunerView::On;
  view->Event(Event(ZSystemEventParams::LeftButtonDown, V(5, 5), 1));
  EXPECT_EQ(view->Flags, ZPolyTunerView::On);
}

// The plug-in's feed follows the view: off stops both tuners, mono only
// (the definition's "polytuner" 0) stops only the polyphonic one.
TEST_F(TunerView, TheViewsOnAndPolyOffFlagsAreTheFeedsSwitches) {
  ZTunerProcessors feed;
  feed.On = false;
  feed.PolyOff = true;
  auto* view = Place(new ZPolyTunerViewWithProcessors(Window, ZStringT<60>("T"), feed), R(0, 0, 99, 49));
  EXPECT_TRUE(feed.On);  // the view's own flags from the start
  EXPECT_FALSE(feed.PolyOff);
  const struct {
    uint8 Flags;
    bool On, PolyOff;
  } cases[] = {{ZPolyTunerView::On | ZPolyTunerView::PolyOff, true, true},
               {ZPolyTunerView::PolyOff, false, true},
               {ZPolyTunerView::Columns | ZPolyTunerView::On, true, false},
               {0, false, false}};
  for (const auto& c : cases) {
    view->Flags = c.Flags;
    EXPECT_EQ(feed.On.load(), c.On) << int(c.Flags);
    EXPECT_EQ(feed.PolyOff.load(), c.PolyOff) << int(c.Flags);
  }
  view->Flags = ZPolyTunerView::On | ZPolyTunerView::ClickToggles;
  view->Event(Event(ZSystemEventParams::LeftButtonDown, V(5, 5), 1));
  EXPECT_FALSE(feed.On);
  view->Event(Event(ZSystemEventParams::LeftButtonDown, V(5, 5), 1));
  EXPECT_TRUE(feed.On);
}

TEST_F(TunerView, TheViewsReferencePitchTunesTheFeedAtItsNextSetUp) {
  ZTunerProcessors feed;
  auto* view = Place(new ZPolyTunerViewWithProcessors(Window, ZStringT<60>("T"), feed), R(0, 0, 99, 49));
  view->ReferencePitch = 442.0;
  EXPECT_EQ(feed.Mono.ReferencePitch, 440.0);  // not before the set-up
  feed.Initialize(48000);
  EXPECT_EQ(feed.Mono.ReferencePitch, 442.0);
  EXPECT_EQ(feed.Poly.ReferencePitch, 442.0);
  EXPECT_DOUBLE_EQ(feed.Poly.Frequencies[1], 442.0 * std::pow(2.0, -29.0 / 12.0));  // E2
}

TEST_F(TunerView, SwitchingOffRepaintsOnlyTheView) {
  ZPolyTunerView* view = MakeView(R(10, 5, 109, 54), ZPolyTunerView::Columns | ZPolyTunerView::On);
  SetFound({{1, 0.1}, {2, -0.1}});
  const StateCase off{"off", [](ZControl&, ZControl& c) { static_cast<ZPolyTunerView&>(c).Flags = 0; }};
  ExpectStateChangesOnlyInside(*view, off, [&] { view->Flags = ZPolyTunerView::Columns | ZPolyTunerView::On; });
}

}  // namespace
}  // namespace ZPolyTunerViewTests
