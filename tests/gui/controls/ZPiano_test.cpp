/*
 * Tests ZPiano: what each scroll mode builds, minimal size, the per-key hit rectangles written by
 * painting, key and label colours, clicks in select and marks mode, bound selection storage, and
 * scrolling and zooming by scroll bar, buttons, wheel and zoomer. Heard counts change and key
 * events and keeps the key event's sender; TextRecordingDrawer notes each text's string and flags
 * before drawing it as usual; FontStyle supplies the synthetic font so octave labels are drawn at
 * all. Pianos places each piano over the whole window, so local and window coordinates coincide.
 * Hit rectangles come from painting, so tests that click or read them paint first.
 */
#include "gui/controls/ZPiano.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "data/ZXmlItem.h"
#include "gui/controls/ZButton.h"
#include "gui/controls/ZZoomer.h"
#include "support/ZControlPixelsTest.h"
#include "support/ZFontTest.h"
#include "support/ZStreamTest.h"

namespace ZPianoTests {
namespace {

using V = ZVector2DT<int>;
using R = ZRectT<int>;
using Ev = ZSystemEventParams;

struct Heard : ZEventTarget {
  int Changes = 0;
  int Keys = 0;
  void OnChange(ZOnNotifyParams&) { ++Changes; }
  void OnKey(ZOnNotifyParams& p) {
    ++Keys;
    // The last sender is kept so a test can check the key event came from the piano itself.
    Sender = p.GetControl();
  }
  ZControl* Sender = nullptr;
};

// Keeps every text a paint hands to the drawer.
class TextRecordingDrawer : public ZDrawerToZBitmap {
public:
  using ZDrawerToZBitmap::ZDrawerToZBitmap;
  void AlignedTextOutCore(ZFont& font, ZRectT<int> rect, const ZStringT<60>& text, ZSet<char> flags, ZColor colour,
                          ZColorOp::Enum op) override {
    Texts.push_back(Narrow(text));
    Flags.push_back(int(flags.GetBits()));
    // The text is still drawn, so pixels are the same as with the plain drawer.
    ZDrawerToZBitmap::AlignedTextOutCore(font, rect, text, flags, colour, op);
  }
  std::vector<std::string> Texts;
  std::vector<int> Flags;
};

// The flat test style with a font, so labels are drawn.
class FontStyle : public ZFlatTestStyle {
public:
  ZFont* GetFont(ZStdFont::Enum, ZControl*, ZControlState::Set) override { return &Synthetic.Font; }
  ZSyntheticFont Synthetic;
};

// A piano over the whole 120 x 60 window: keys from y 0 to 45 (the upper
// parts to the two-thirds line 30), the label strip below.
class Pianos : public ZControlPixelsTest {
protected:
  Heard Events;

  // keyCount 128 gives keys 0 to 127; both events go to the fixture's Events, and the piano covers
  // the whole window from (0, 0).
  ZPiano* NewPiano(ZPianoScrollMode mode, int keyCount = 128) {
    auto* piano = new ZPiano(Window, ZStringT<60>("P"), mode);
    piano->KeyCount = keyCount;
    piano->OnChange.Add(&Events, &Heard::OnChange);
    piano->OnClick.Add(&Events, &Heard::OnKey);
    return Place(piano, R(0, 0, Width - 1, Height - 1));
  }
  // wheelDelta is set after Event builds the parameters; every event sent this way must be
  // handled, Event returning 1.
  void Send(ZPiano& piano, int32 type, V at = V(), uint8 flags = 0, int32 wheel = 0) {
    ZSystemEventParams e = Event(type, at, flags);
    e.wheelDelta = wheel;
    EXPECT_EQ(piano.Event(e), 1);
  }
  void ClickAt(ZPiano& piano, V at) {
    Send(piano, Ev::LeftButtonDown, at);
    // Draining lets queued notifications reach Events before the test checks its counts.
    ZTestDrainUi();
  }
  static ZColor Rgb(int v) { return ZColor(uint8(v), uint8(v), uint8(v), 255); }
};

TEST_F(Pianos, ConstructionMakesTheScrollingAidOfItsMode) {
  ZPiano* fit = NewPiano(ZPianoScrollMode::Fit);
  EXPECT_EQ(fit->ControlType, ZControlType::NoBackground);
  EXPECT_TRUE(fit->TabStop);
  // Fit mode adds the Fit flag and creates no children; the selection starts at key 0 and the zoom
  // at 1.
  EXPECT_EQ(fit->PianoFlags, ZPiano::Fit | ZPiano::OctaveLabels);
  EXPECT_EQ(fit->GetChildCount(), 0);
  EXPECT_EQ(fit->DetectResizability().GetBits(), 1);
  EXPECT_EQ(fit->GetSelected(), 0);
  EXPECT_EQ(fit->GetZoom(), 1);

  ZPiano* buttons = NewPiano(ZPianoScrollMode::Buttons);
  EXPECT_EQ(buttons->PianoFlags, ZPiano::OctaveLabels);
  ASSERT_NE(buttons->LeftButton, nullptr);
  ASSERT_NE(buttons->RightButton, nullptr);
  EXPECT_EQ(buttons->Zoomer, nullptr);
  EXPECT_EQ(buttons->Layouts.GetCount(), 2);
  // Buttons mode makes two repeat buttons without ID that take their help from the piano, repeat
  // after a first delay of 500 with a minimal interval of 40, and carry left and right triangle
  // icons; two layouts are made for this mode.
  for (ZRepeaterButton* b : {buttons->LeftButton, buttons->RightButton}) {
    EXPECT_TRUE(b->ID.IsEmpty());
    EXPECT_EQ(b->FirstDelay, 500);
    EXPECT_EQ(b->MinimalInterval, 40);
    EXPECT_TRUE(b->UseParentHelp);
  }
  for (const auto& [button, icon] : {std::pair{buttons->LeftButton, ZStdIcon::lefttriangle},
                                     std::pair{buttons->RightButton, ZStdIcon::righttriangle}}) {
    const ZContentData& data = button->GetContentRef().GetData();
    EXPECT_EQ(data.ImageKind, ZContentData::KindStdIcon);
    EXPECT_EQ(data.Image.Icon, icon);
  }

  for (const ZPianoScrollMode mode : {ZPianoScrollMode::Zoomer, ZPianoScrollMode::ZoomerWithButtons}) {
    ZPiano* zoomed = NewPiano(mode);
    SCOPED_TRACE(int(mode));
    // Both zoomer modes make a zoomer named 'Zoomer' with custom zoom and a 1e-8 minimal page but
    // no default-zoom or lock button; only ZoomerWithButtons adds zoom-in and zoom-out buttons,
    // and one layout is made.
    EXPECT_EQ(zoomed->PianoFlags, ZPiano::OctaveLabels | ZPiano::HasZoomer);
    ASSERT_NE(zoomed->Zoomer, nullptr);
    EXPECT_EQ(Narrow(zoomed->Zoomer->ID), "Zoomer");
    EXPECT_TRUE(zoomed->Zoomer->Options & ZZoomer::CustomZoom);
    EXPECT_DOUBLE_EQ(zoomed->Zoomer->MinimalPage, 1e-8);
    EXPECT_EQ(zoomed->Zoomer->ZoomDefaultButton, nullptr);
    EXPECT_EQ(zoomed->Zoomer->LockButton, nullptr);
    EXPECT_EQ(zoomed->Zoomer->ZoomInButton != nullptr, mode == ZPianoScrollMode::ZoomerWithButtons);
    EXPECT_EQ(zoomed->Zoomer->ZoomOutButton != nullptr, mode == ZPianoScrollMode::ZoomerWithButtons);
    EXPECT_EQ(zoomed->Layouts.GetCount(), 1);
  }
}

TEST_F(Pianos, MinimalSizeFollowsZoomKeysAndHeight) {
  ZPiano* piano = NewPiano(ZPianoScrollMode::Buttons);
  int x = 0, y = 0;
  piano->GetMinimalClientAreaSize(x, y);
  // An octave is 112 pixels wide at zoom 1, so 128 keys need 112 * 128 / 12 = 1194 in integer
  // division.
  EXPECT_EQ(x, 112 * 128 / 12);
  EXPECT_EQ(y, 56);
  piano->Zoom.Set(3);
  piano->KeyCount = 24;
  piano->KeyHeight = 10;
  piano->GetMinimalClientAreaSize(x, y);
  // Zoom 3 and 24 keys give 3 * 112 * 2 = 672, and KeyHeight 10 raises the height from 56 to 66.
  EXPECT_EQ(x, 3 * 112 * 2);
  EXPECT_EQ(y, 66);
  // With a zoomer any width will do.
  NewPiano(ZPianoScrollMode::Zoomer)->GetMinimalClientAreaSize(x, y);
  EXPECT_EQ(x, 1);
}

TEST_F(Pianos, PaintWritesTheKeysHitAreas) {
  ZPiano* piano = NewPiano(ZPianoScrollMode::Buttons);
  EXPECT_EQ(piano->KeyAt(V(5, 5)), -1);  // nothing before the first paint
  PaintWhole();
  // Each of the 128 keys gets an upper and a lower rectangle; black keys get an empty lower one.
  ASSERT_EQ(piano->UpperRects.size(), 128u);
  ASSERT_EQ(piano->LowerRects.size(), 128u);
  struct Case {
    int key;
    R upper, lower;
  };
  const R none = R::Empty();
  // Scrolled by 0, then by 50 unzoomed pixels, then at zoom 2.
  for (const Case c : {Case{0, R(0, 0, 9, 30), R(0, 31, 14, 45)}, Case{1, R(10, 0, 19, 30), none},
                       Case{2, R(20, 0, 27, 30), R(16, 31, 30, 45)}, Case{4, R(38, 0, 45, 30), R(32, 31, 45, 45)},
                       Case{5, R(47, 0, 55, 30), R(47, 31, 61, 45)}, Case{11, R(102, 0, 109, 30), R(95, 31, 109, 45)},
                       Case{12, R(112, 0, 121, 30), R(112, 31, 126, 45)}}) {
    SCOPED_TRACE(c.key);
    // At zoom 1 the white keys' lower parts are 15 wide with a pixel between (C 0-14, D 16-30, E
    // 32-45), the upper parts are narrowed by the black keys (C 0-9, C# 10-19, D 20-27), and the
    // next C starts at 112.
    EXPECT_EQ(piano->UpperRects[c.key], c.upper);
    EXPECT_EQ(piano->LowerRects[c.key], c.lower);
  }
  // Scroll position 50 moves every rectangle 50 left: the next C's upper part from 112 to 62 and
  // F's lower part from 47 to -3, so rectangles may start left of the client area.
  piano->SetScrollBarPosition(50);
  PaintWhole();
  EXPECT_EQ(piano->UpperRects[12], R(62, 0, 71, 30));
  EXPECT_EQ(piano->LowerRects[5], R(-3, 31, 11, 45));
  piano->SetScrollBarPosition(0);
  piano->Zoom.Set(2);
  PaintWhole();
  // Zoom 2 doubles the widths, C#'s upper part becoming 19-38 and the next C starting at 224.
  EXPECT_EQ(piano->UpperRects[1], R(19, 0, 38, 30));
  EXPECT_EQ(piano->LowerRects[2], R(31, 31, 61, 45));
  EXPECT_EQ(piano->UpperRects[12].left, 224);

  // Without labels the keys reach the bottom; a key height keeps them low.
  piano->Zoom.Set(1);
  piano->PianoFlags &= uint8(~ZPiano::OctaveLabels);
  piano->KeyHeight = 30;
  PaintWhole();
  // Without the label strip and with KeyHeight 30, the keys span y 29 to 59, the upper parts to 49
  // and the lower ones from 50.
  EXPECT_EQ(piano->UpperRects[0], R(0, 29, 9, 49));
  EXPECT_EQ(piano->LowerRects[0], R(0, 50, 14, 59));
}

TEST_F(Pianos, FitModeSqueezesEveryKeyIntoTheWidth) {
  ZPiano* piano = NewPiano(ZPianoScrollMode::Fit);
  PaintWhole();
  EXPECT_EQ(piano->UpperRects[0].left, 0);
  EXPECT_EQ(piano->LowerRects[127].right, 119);  // G9: rint(1198 x 120 / 1194.67) - 1
  EXPECT_EQ(piano->UpperRects[12].left, 11);  // rint(112 x 0.1004)
  // Scrolling means nothing here.
  Send(*piano, Ev::MouseWheel, V(5, 5), 0, 240);
  piano->EnsureVisible(100);
  piano->SetScrollBarPosition(300);
  // Neither the wheel, EnsureVisible nor the scroll bar moves the position away from 0.
  EXPECT_EQ(piano->GetScrollPosition(), 0);
  EXPECT_EQ(piano->ScrollPosition.Get(), 0);
  PaintWhole();
  EXPECT_EQ(piano->UpperRects[0].left, 0);
}

TEST_F(Pianos, PaintsGreyCKeysAndLabelsEveryOctave) {
  FontStyle style;
  TextRecordingDrawer drawer(&Frame);
  // Window, module and system take the font style and the recording drawer so every paint goes
  // through them; the last lines restore the fixture's own.
  Window.Style = &style;
  Module.DefaultStyle = &style;
  System.Drawer = &drawer;
  ZPiano* piano = NewPiano(ZPianoScrollMode::Buttons);
  piano->SetSelected(ZTypeStorage<int, int>(5, 1), 0);
  PaintWhole();
  // The lower parts start in the key's colour under the two-thirds line and
  // darken by 40 towards the bottom.
  EXPECT_EQ(Pixel(5, 31), Rgb(180));    // C
  EXPECT_EQ(Pixel(5, 45), Rgb(140));
  EXPECT_EQ(Pixel(20, 31), Rgb(240));   // D
  EXPECT_EQ(Pixel(115, 31), Rgb(180));  // the next C
  EXPECT_EQ(Pixel(15, 30), Rgb(20));    // C# at the line; brightened above it
  EXPECT_EQ(Pixel(15, 0), Rgb(40));
  EXPECT_EQ(Pixel(15, 35), Pixel(15, 45));  // the gap between white keys
  EXPECT_EQ(Pixel(50, 50), Rgb(20));        // the label strip
  std::vector<std::string> expected;
  // Key 0 is C-1, so the 128 keys hold eleven Cs, labelled C-1 to C9, each drawn once.
  for (int octave = -1; octave <= 9; ++octave) expected.push_back("C" + std::to_string(octave));
  EXPECT_EQ(drawer.Texts, expected);
  EXPECT_EQ(drawer.Flags, std::vector<int>(11, 8));

  // Texts of the owner replace them, centred; a short keyboard has white C.
  static const char* const names[] = {"low", "high"};
  piano->LabelTexts = names;
  // With 15 keys there are two Cs, at keys 0 and 12, and the two owner texts take their places.
  piano->KeyCount = 12 + 3;
  drawer.Texts.clear();
  drawer.Flags.clear();
  PaintWhole();
  EXPECT_EQ(drawer.Texts, (std::vector<std::string>{"low", "high"}));
  EXPECT_EQ(drawer.Flags, (std::vector<int>{9, 9}));
  piano->KeyCount = 12;
  PaintWhole();
  // A single octave of 12 keys paints its C white (240) instead of grey (180).
  EXPECT_EQ(Pixel(5, 31), Rgb(240));

  System.Drawer = &Drawer;
  Window.Style = &Style;
  Module.DefaultStyle = &Style;
}

TEST_F(Pianos, MarkedHighlightedAndHoveredKeysTakeTheirColours) {
  ZPiano* piano = NewPiano(ZPianoScrollMode::Buttons);
  piano->MarkedColor = ZColor(200, 100, 0, 255);
  piano->HighlightedColor = ZColor(0, 100, 200, 255);
  piano->MarkedHighlightedColor = ZColor(0, 200, 0, 255);
  auto* highlights = new uint8[128]();
  // Keys 2 (D), 3 (D#) and 5 (F) are highlighted, and D is also selected.
  highlights[2] = highlights[3] = highlights[5] = 1;
  piano->SetHighlights(highlights, 1);
  piano->SetSelected(ZTypeStorage<int, int>(2, 1), 0);
  PaintWhole();
  struct Case {
    V at;
    ZColor colour;
  };
  // A key both selected and highlighted takes MarkedHighlightedColor, so outside marks mode the
  // selection shows as marked; a highlighted black key shows 0.6 of HighlightedColor, (0, 100,
  // 200) becoming (0, 60, 120).
  for (const Case c : {Case{V(5, 31), Rgb(180)},                        // C, neither
                       Case{V(20, 31), ZColor(0, 200, 0, 255)},         // D, selected and highlighted
                       Case{V(33, 30), ZColor(0, 60, 120, 255)},        // D#, highlighted black: 0.6 of it
                       Case{V(50, 31), ZColor(0, 100, 200, 255)}}) {    // F, highlighted
    SCOPED_TRACE(std::to_string(c.at.x));
    EXPECT_EQ(Pixel(c.at.x, c.at.y), c.colour);
  }
  // Hovering brightens the key by 20 at most, and only the key.
  const std::vector<ZColor> before = Pixels();
  Send(*piano, Ev::MouseMove, V(5, 40));
  // The point (5, 40) lies in C's lower part, key 0; repainted, it brightens from 180 to 200 and
  // nothing outside C's rectangle (0, 0)-(14, 45) changes.
  EXPECT_EQ(piano->HoverKey, 0);
  PaintWhole();
  EXPECT_EQ(Pixel(5, 31), Rgb(200));
  const auto [outside, changed] = ChangedOutsideAndAll(before, Pixels(), R(0, 0, 14, 45));
  EXPECT_GT(changed, 0);
  EXPECT_EQ(outside, 0);
  Send(*piano, Ev::MouseMove, V(111, 40));  // between B and C
  EXPECT_EQ(piano->HoverKey, -1);
  Send(*piano, Ev::MouseMove, V(15, 5));
  // Leaving the control clears the hover, even after a move onto C#.
  Send(*piano, Ev::MouseLeave);
  EXPECT_EQ(piano->HoverKey, -1);
}

TEST_F(Pianos, ClickingSelectsAKeyAndAlwaysQueuesTheKeyEvent) {
  ZPiano* piano = NewPiano(ZPianoScrollMode::Buttons);
  ClickAt(*piano, V(20, 40));  // before any paint: beside the keys
  EXPECT_EQ(Events.Keys, 1);
  EXPECT_EQ(Events.Sender, piano);
  PaintWhole();
  struct Case {
    V at;
    int selected, changes, keys;
  };
  for (const Case c : {Case{V(20, 40), 2, 1, 2},    // D's lower part
                       Case{V(25, 5), 2, 1, 3},     // D again: only the key event
                       Case{V(15, 5), 1, 2, 4},     // C#
                       Case{V(15, 40), 1, 2, 5},    // the gap between C and D
                       Case{V(50, 55), 1, 2, 6}}) { // the label strip
    SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y));
    ClickAt(*piano, c.at);
    // Clicking another key selects it and notifies one change; clicking the selected key, a gap or
    // the label strip changes nothing, yet every click queues a key event, so Keys grows by one
    // each time.
    EXPECT_EQ(piano->GetSelected(), c.selected);
    EXPECT_EQ(Events.Changes, c.changes);
    EXPECT_EQ(Events.Keys, c.keys);
  }
  // SelectedKey stays marked as changed after the clicks.
  EXPECT_TRUE(piano->SelectedKey.IsChanged());
}

TEST_F(Pianos, MarksModeTogglesKeysAndLeavesTheSelection) {
  ZPiano* piano = NewPiano(ZPianoScrollMode::Buttons);
  auto* marks = new uint8[128]();
  // A non-null array switches to marks mode; the 1 makes the piano own it, as the OwnsMarks check
  // below shows, which is why it comes from new[].
  piano->SetMarks(marks, 1);
  EXPECT_TRUE(piano->IsMarksMode());
  piano->MarkedColor = ZColor(200, 0, 0, 255);
  PaintWhole();
  EXPECT_EQ(Pixel(5, 31), Rgb(180));  // key 0 is selected but not marked
  ClickAt(*piano, V(20, 40));
  ClickAt(*piano, V(50, 40));
  // The clicks toggle D on, F on and D off again, each one change and one key event, while the
  // selection stays at key 0.
  ClickAt(*piano, V(20, 40));
  EXPECT_EQ(marks[2], 0);
  EXPECT_EQ(marks[5], 1);
  EXPECT_EQ(Events.Changes, 3);
  EXPECT_EQ(Events.Keys, 3);
  EXPECT_EQ(piano->GetSelected(), 0);
  PaintWhole();
  EXPECT_EQ(Pixel(50, 31), ZColor(200, 0, 0, 255));
  // A borrowed array replaces the owned one (which goes).
  uint8 borrowed[128] = {};
  piano->SetMarks(borrowed, 0);
  EXPECT_FALSE(piano->PianoFlags & ZPiano::OwnsMarks);
  piano->SetMarks(nullptr, 0);
  // A null array ends marks mode.
  EXPECT_FALSE(piano->IsMarksMode());
}

TEST_F(Pianos, SetSelectedCopiesBindsOrReturnsToItsOwnStorage) {
  ZPiano* piano = NewPiano(ZPianoScrollMode::Buttons);
  int outside = 40;
  // Bind makes the piano read the selection through to outside, so changing outside changes the
  // selected key without any call.
  piano->SetSelected(ZTypeStorage<int, int>::Bind(outside, 0), 0);
  EXPECT_EQ(piano->GetSelected(), 40);
  EXPECT_TRUE(piano->SelectedKey.IsChanged());
  outside = 41;
  EXPECT_EQ(piano->GetSelected(), 41);
  // A changed standalone value writes through the binding.
  piano->SetSelected(ZTypeStorage<int, int>(45, 1), 0);
  EXPECT_EQ(outside, 45);
  // An unchanged one returns to the own storage, which kept its key.
  piano->SetSelected(ZTypeStorage<int, int>(99, 0), 0);
  EXPECT_EQ(piano->GetSelected(), 0);
  EXPECT_EQ(outside, 45);
  // With ensureVisible the key scrolls into view; an equal key changes
  // nothing, so nothing scrolls.
  piano->SetSelected(ZTypeStorage<int, int>(69, 1), 1);
  // Key 69 starts at 112 * 69 / 12 = 644, and ensureVisible centres it in the 120-pixel area: 644
  // - 60 = 584.
  EXPECT_EQ(piano->ScrollPosition.Get(), (644 - 60));
  piano->SetScrollBarPosition(0);
  piano->SetSelected(ZTypeStorage<int, int>(69, 1), 1);
  EXPECT_EQ(piano->ScrollPosition.Get(), 0);
}

TEST_F(Pianos, ScrollingWithoutAZoomerStaysWithinTheKeyboard) {
  ZPiano* piano = NewPiano(ZPianoScrollMode::Buttons);
  const int full = 112 * 128 / 12;  // 1194
  struct Case {
    int asked, kept;
  };
  // Asked positions are clamped to 0..1194 - 120 = 1074, the keyboard width less the client width.
  for (const Case c : {Case{300, 300}, Case{-10, 0}, Case{5000, full - 120}, Case{full - 120, full - 120}}) {
    SCOPED_TRACE(c.asked);
    piano->SetScrollBarPosition(c.asked);
    EXPECT_EQ(piano->ScrollPosition.Get(), c.kept);
  }
  // A keyboard narrower than the client area stays at 0.
  piano->KeyCount = 12;
  // 12 keys are 112 wide, narrower than 120, so any position becomes 0.
  piano->SetScrollBarPosition(50);
  EXPECT_EQ(piano->ScrollPosition.Get(), 0);

  // The border buttons step by 55.
  piano->KeyCount = 128;
  piano->RightButton->Click(V(1, 1));
  ZTestDrainUi();
  EXPECT_EQ(piano->ScrollPosition.Get(), 55);
  piano->LeftButton->Click(V(1, 1));
  // Two steps back from 55 would reach -55 and are held at 0.
  piano->LeftButton->Click(V(1, 1));
  ZTestDrainUi();
  EXPECT_EQ(piano->ScrollPosition.Get(), 0);
}

TEST_F(Pianos, TheWheelScrollsByTwentyPixelsAStep) {
  ZPiano* piano = NewPiano(ZPianoScrollMode::Buttons);
  struct Case {
    int delta, position;
  };
  // A wheel step scrolls 20 pixels, positive deltas to the right: a delta of 30 moves a full 20,
  // 240 adds 40, -120 goes back 20, and -360 stops at 0.
  for (const Case c : {Case{30, 20}, Case{240, 60}, Case{-120, 40}, Case{-360, 0}, Case{0, 0}}) {
    SCOPED_TRACE(c.delta);
    Send(*piano, Ev::MouseWheel, V(5, 5), 0, c.delta);
    EXPECT_EQ(piano->ScrollPosition.Get(), c.position);
  }
  // With Option the wheel is not the piano's.
  ZSystemEventParams e = Event(Ev::MouseWheel, V(5, 5), Ev::ModifierOption);
  e.wheelDelta = 120;
  piano->Event(e);
  EXPECT_EQ(piano->ScrollPosition.Get(), 0);

  // Through a zoomer the position is the zoomer's.
  ZPiano* zoomed = NewPiano(ZPianoScrollMode::Zoomer);
  // InitializeControl sets the zoomer's range to the keyboard width 1194 with a page of 120, the
  // client width; the wheel then moves it to 40 as without a zoomer.
  zoomed->InitializeControl();
  Send(*zoomed, Ev::MouseWheel, V(5, 5), 0, 240);
  EXPECT_DOUBLE_EQ(zoomed->Zoomer->GetPosition(), 40);
  EXPECT_EQ(zoomed->GetScrollPosition(), 40);
  EXPECT_DOUBLE_EQ(zoomed->Zoomer->Maximum, 1194);
  EXPECT_DOUBLE_EQ(zoomed->Zoomer->GetPageSize(), 120);
}

TEST_F(Pianos, ZoomStaysBetweenOneAndSixteen) {
  ZPiano* piano = NewPiano(ZPianoScrollMode::ZoomerWithButtons);
  piano->InitializeControl();
  // Twenty zoom-ins stop at 16, the page shrinking to 120 / 16 = 7.5; twenty zoom-outs stop at 1.
  for (int i = 0; i < 20; ++i) piano->Zoomer->ZoomIn(1, 0);
  EXPECT_EQ(piano->GetZoom(), 16);
  EXPECT_DOUBLE_EQ(piano->Zoomer->GetPageSize(), 120.0 / 16);
  for (int i = 0; i < 20; ++i) piano->Zoomer->ZoomOut(1, 0);
  EXPECT_EQ(piano->GetZoom(), 1);
  EXPECT_DOUBLE_EQ(piano->Zoomer->GetPageSize(), 120);

  // The wheel zooms while Command is held in the window system.
  System.Buttons = Ev::ModifierCommand;
  Send(*piano, Ev::MouseWheel, V(5, 5), 0, 120);
  Send(*piano, Ev::MouseWheel, V(5, 5), 0, 120);
  // Two wheel steps up take zoom 1 to 3 and one step down back to 2, one zoom level a step.
  EXPECT_EQ(piano->GetZoom(), 3);
  Send(*piano, Ev::MouseWheel, V(5, 5), 0, -120);
  EXPECT_EQ(piano->GetZoom(), 2);
  // Reset so later wheel events scroll again.
  System.Buttons = 0;
  // The zoom buttons zoom too.
  piano->Zoomer->ZoomInButton->Click(V(1, 1));
  ZTestDrainUi();
  EXPECT_EQ(piano->GetZoom(), 3);
}

TEST_F(Pianos, InitialisationScrollsTheSelectedKeyIntoView) {
  ZPiano* piano = NewPiano(ZPianoScrollMode::Zoomer);
  piano->SetSelected(ZTypeStorage<int, int>(100, 1), 0);
  piano->InitializeControl();
  EXPECT_DOUBLE_EQ(piano->Zoomer->GetPosition(), 0);  // not asked to
  piano->PianoFlags |= ZPiano::ScrollToSelected;
  piano->InitializeControl();
  // x = 112 x 100 / 12 = 933, centred in 120 pixels.
  EXPECT_DOUBLE_EQ(piano->Zoomer->GetPosition(), 933 - 60);
  // A visible key does not move the view; marks mode does not scroll.
  piano->EnsureVisible(101);
  // Key 101 starts at 112 * 101 / 12 = 942, still inside 873..993, so the position stays.
  EXPECT_DOUBLE_EQ(piano->Zoomer->GetPosition(), 873);
  piano->SetSelected(ZTypeStorage<int, int>(10, 1), 0);
  piano->SetMarks(new uint8[128](), 1);
  piano->InitializeControl();
  EXPECT_DOUBLE_EQ(piano->Zoomer->GetPosition(), 873);
}

TEST_F(Pianos, HelpNamesThePianoAndItsGestures) {
  ZPiano* piano = NewPiano(ZPianoScrollMode::Buttons);
  EXPECT_TRUE(piano->HasHelpInfo());
  ZXmlItem help;
  piano->GetHelpInfo(help);
  EXPECT_EQ(Narrow(help.GetAttribute("controlname", ZStringT<60>())), "Piano");
  EXPECT_EQ(Narrow(help.GetAttribute("control", ZStringT<60>())),
            "Piano provides an easy way to mark a set of keys for some purpose.");
  std::vector<std::string> items;
  for (const ZXmlItem* child = help.GetChildren().GetFirst(); child; child = child->GetNext()) {
    // Each help child is a 'controlitem' whose value names one gesture.
    EXPECT_EQ(Narrow(child->Name), "controlitem");
    items.push_back(Narrow(child->Value.GetString()));
  }
  EXPECT_EQ(items, (std::vector<std::string>{
                       "<control>Left mouse button</control> marks or unmarks a particular key.",
                       "<control>Mouse-wheel</control> or <control>border buttons</control> scroll the piano if the "
                       "display does not fit in the available space."}));
}

}  // namespace
}  // namespace ZPianoTests
