// The textured style's value controls: knob and rotator painting and
// geometry, the track range and painting of trackers and progress bars,
// and the scroll-bar queries.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/ZGlobals.h"
#include "data/ZResourceLibrary.h"
#include "data/ZXmlItem.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "graphics/ZDrawerUsingStyle.h"
#include "graphics/ZFont.h"
#include "gui/ZControlValue.h"
#include "gui/controls/ZPanel.h"
#include "gui/controls/ZScrollBar.h"
#include "gui/controls/ZValueControls.h"
#include "gui/style/ZTexturedStyle.h"
#include "gui/style/ZWindowsModule.h"
#include "gui/values/ZValueNumber.h"
#include "support/ZFontTest.h"
#include "support/ZStreamTest.h"
#include "support/ZStyleLibraryTest.h"

namespace ZTexturedStyleValuesTests {
namespace {

using namespace ZStyleLibraryTest;
using V = ZVector2DT<int>;
using R = ZRectT<int>;
using Ev = ZSystemEventParams;
using FloatValue = ZValueNumber<double, double, 0, 0>;
using State = ZControlState;

// Passed as a tracker value to mean there is no value in that place. With only the first value
// absent, the red span runs from the track's start to the second value. With both absent, the
// whole track is painted as span, as the "none" case below expects.
constexpr double None = 1.7e308;
// Opaque colours compared pixel by pixel. Grey equals the 0x404040FF fill of the "grey" and "big"
// pictures and of the track painters, Red the "dot" picture and the selector span, Green the
// "green" picture and the pointer painters.
const ZColor Black(0, 0, 0, 255);
const ZColor Red(255, 0, 0, 255);
const ZColor Green(0, 255, 0, 255);
const ZColor Grey(0x40, 0x40, 0x40, 255);

// Every library built by Use starts with these: the default fonts plus a checkbox element whose
// three icons all name the "mark" picture below.
const std::string Basics =
    std::string(DefaultFonts) + "<controlcheckbox iconon=\"mark\" iconoff=\"mark\" icongrayed=\"mark\"/>";

// The pictures every library is given, by id: an 8 by 8 mask and solid TGAs. "big" is the
// 100-pixel image that the oversampling test halves to 50 units.
Resources Pictures() {
  return {{"mark", MaskStream(8, 8, 255)},    {"grey", Tga(40, 40, 0x404040FF)},
          {"green", Tga(40, 40, 0x00FF00FF)}, {"dot", Tga(4, 4, 0xFF0000FF)},
          {"big", Tga(100, 100, 0x404040FF)}};
}

// A double value over min ... max, set by ratio rather than by value. For example, Ratio(0.3, -1,
// 1) is 0.3 of the way through -1 ... 1.
FloatValue* Ratio(double ratio, double min = 0, double max = 1) {
  auto* v = new FloatValue(ZTypeStorage<double>(min, 1), min, max);
  v->SetRatio(ratio);
  return v;
}

// Builds a system event with only its type and position set; the other fields stay as a default Ev
// leaves them.
Ev Event(int32 type, V position) {
  Ev e;
  e.type = type;
  e.position = position;
  return e;
}

// The smallest rectangle holding every pixel of a colour; empty without.
R Bounds(const ZBitmap& frame, ZColor colour) {
  // Starts inverted, with left and top at 1 << 20 and right and bottom at -1, so the first
  // matching pixel replaces every side. With no match it stays so, and the tests compare against
  // that same rectangle to mean "no pixel of this colour".
  R r(1 << 20, 1 << 20, -1, -1);
  for (int y = 0; y < frame.GetHeight(); ++y)
    for (int x = 0; x < frame.GetWidth(); ++x)
      if (frame.At(x, y) == colour) r = R(std::min(r.left, x), std::min(r.top, y), std::max(r.right, x), std::max(r.bottom, y));
  return r;
}

// The texts drawn, with the upper-case flag of their font and the colour.
struct DrawnText {
  // The text as narrowed from the drawn string.
  std::string Text;
  // The rectangle passed to the aligned text call, before any alignment inside it.
  R Rect;
  // Copied from the font's UpperCase member at the time of drawing, so a test sees which case the
  // style chose for each line.
  char UpperCase;
  ZColor Colour;
};
// A bitmap drawer that logs each aligned text and then draws it as usual. Texts keeps paint order,
// so the knob test reads the name at index 0 and the value at index 1.
class TextRecorder : public ZDrawerToZBitmap {
public:
  void AlignedTextOutCore(ZFont& font, R rect, const ZStringT<60>& text, ZSet<char> flags, ZColor colour,
                          ZColorOp::Enum op) override {
    // Recorded before drawing, so the entry exists even if the base call changes nothing visible.
    Texts.push_back({Narrow(text), rect, font.UpperCase, colour});
    ZDrawerToZBitmap::AlignedTextOutCore(font, rect, text, flags, colour, op);
  }
  std::vector<DrawnText> Texts;
};

// Counts its own paints (run by the style before the pointers).
class CountingTracker : public ZTracker {
public:
  using ZTracker::ZTracker;
  // Counts each paint, then delegates. The pointer test expects exactly one count after one call
  // of the tracker descriptor's Paint.
  void Paint(ZDrawer& drawer) override {
    ++Paints;
    ZTracker::Paint(drawer);
  }
  int Paints = 0;
};

// Each test runs with the standard fonts and a fresh windows module. Use, UseDefaultSkin and Adopt
// replace the style together with the window W that paints with it.
class TexturedValues : public ZFontFolderTest {
protected:
  // The globals are initialised before any style is loaded, because UseDefaultSkin reads its
  // library from ZGlobalsInstance.ResourceLibrary.
  void SetUp() override {
    ZFontFolderTest::SetUp();
    AddStandardFonts();
    ZGlobalsInstance.Initialize();
    Module = std::make_unique<ZWindowsModule>();
  }
  // Tears down in reverse order: the window's controls and the window first, then the module's
  // default style pointer, then the style and the module. Clearing DefaultStyle first keeps the
  // module from holding a pointer to a destroyed style.
  void TearDown() override {
    if (Window) Window->DestroyControls(0);
    Window.reset();
    Module->DefaultStyle = nullptr;
    Style.reset();
    Module.reset();
    ZFontFolderTest::TearDown();
  }
  // The style of the window W from a library of Basics plus body.
  ZTexturedStyle& Use(const std::string& attributes, const std::string& body) {
    // Loads the style from a test library made of the given root attributes, Basics plus the body,
    // and Pictures().
    auto style = std::make_unique<ZTexturedStyle>();
    ZTestSource source(Library(attributes, Basics + body, Pictures()));
    style->Load(source);
    return Adopt(std::move(style));
  }
  // The default skin, the module's embedded library.
  ZTexturedStyle& UseDefaultSkin() {
    // Loads the library stored under "zstyle" in the global resource library and hands it to the
    // style instead of a test library.
    auto style = std::make_unique<ZTexturedStyle>();
    auto* library = new ZResourceLibrary;
    library->Load(ZGlobalsInstance.ResourceLibrary.Get(ZStringT<60>("zstyle")).GetStream());
    style->SetResourceLibrary(*library);
    return Adopt(std::move(style));
  }
  // Drops the old window and its controls before installing the new style, so no control outlives
  // the style it was made with. The style is initialised with the module and becomes its default,
  // and a new 400 by 300 window W under the module's root paints with it.
  ZTexturedStyle& Adopt(std::unique_ptr<ZTexturedStyle> style) {
    if (Window) Window->DestroyControls(0);
    Window.reset();
    style->Initialize(*Module);
    Style = std::move(style);
    Module->DefaultStyle = Style.get();
    Window = std::make_unique<ZControl>(Module->GetRootControl(), ZStringT<60>("W"));
    Window->Style = Style.get();
    Window->Size = V(400, 300);
    return *Style;
  }
  template <class C>
  C& Place(C* control, V size) {
    control->Size = size;
    return *control;
  }
  // A knob under W holding a value at the given ratio, labelled "Cutoff" unless told otherwise.
  ZKnob& NewKnob(double ratio, V size, const char* label = "Cutoff") {
    ZKnob& knob = Place(new ZKnob(*Window, ZStringT<60>("K"), Ratio(ratio), 1), size);
    knob.SetLabelContent(ZContent(label));
    return knob;
  }
  // Paints the knob through drawer into a frame of its size, on black.
  template <class Drawer>
  ZBitmap PaintKnob(ZTexturedStyle::RotatorDescriptor& d, ZKnob& knob, Drawer& drawer) {
    // The frame is filled black first, so every pixel the style does not paint reads Black in the
    // checks.
    ZBitmap frame;
    frame.Create(knob.Size);
    frame.Fill(Black);
    // The drawer targets the local frame only while painting; Target is cleared before the frame
    // is returned by value.
    drawer.Target = &frame;
    d.Paint(*Style, drawer, knob, 0, Normal);
    drawer.Target = nullptr;
    return frame;
  }
  // The plain case: a style-aware bitmap drawer for the knob in the Normal state.
  ZBitmap PaintKnob(ZTexturedStyle::RotatorDescriptor& d, ZKnob& knob) {
    ZDrawerUsingStyle<ZDrawerToZBitmap> drawer(&knob, Normal, Style.get());
    return PaintKnob(d, knob, drawer);
  }

  std::unique_ptr<ZWindowsModule> Module;
  std::unique_ptr<ZTexturedStyle> Style;
  std::unique_ptr<ZControl> Window;
  // The state set holding only Enabled, used wherever a test paints the normal look.
  static inline const State::Set Normal = State::Set(State::Enabled);
};

// --- Knobs -------------------------------------------------------------------------------

const std::string PointerKnob(const std::string& attributes) {
  // A knob element with the pointer enabled, the grey picture as its body and the red dot as its
  // selector. The attributes go into the opening tag.
  return "<knob enablepointer=\"1\" " + attributes +
         "><image><normal><image id=\"grey\"/></normal></image><selector><normal><image id=\"dot\"/></normal>"
         "</selector></knob>";
}

// At ratio 0.5 the dot's box spans columns 27 ... 30 and rows 17 ... 20, centred about ten pixels,
// half the 20-pixel radius, above the centre at 29.
TEST_F(TexturedValues, KnobPointerTravelsClockwiseOverTheTopFromItsBaseAngle) {
  // A 40-pixel image centred in a 60 by 60 knob: centre column 29, centre
  // row 29, half sides 20; the 4 by 4 pointer sits at half the radius.
  const struct {
    const char* Attributes;
    double Ratio;
    V Pointer;
  } cases[] = {
      {"", 0.0, V(20, 34)},                 // lower left
      {"", 0.5, V(27, 17)},                 // straight above
      {"", 1.0, V(34, 34)},                 // lower right
      {"baseangle=\"0\"", 0.0, V(27, 37)},  // a full circle from straight below
      {"baseangle=\"0\"", 1.0, V(27, 37)},
      {"baseangle=\"0\"", 0.25, V(17, 27)},  // left
  };
  // Use is called per case because the base angle is part of the loaded style. Use also replaces
  // W, so each case gets a fresh knob.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Attributes) + " at " + std::to_string(c.Ratio));
    ZTexturedStyle& style = Use("", PointerKnob(c.Attributes));
    ZKnob& knob = NewKnob(c.Ratio, V(60, 60));
    // An empty client rect keeps the label and value texts from being drawn over the pixels
    // checked.
    knob.ClientRect = R(0, 0, -1, -1);  // no text
    const ZBitmap frame = PaintKnob(style.Knob, knob);
    // The dot is 4 by 4, so its bounds are the expected corner plus 3 in each direction.
    EXPECT_EQ(Bounds(frame, Red), R(c.Pointer.x, c.Pointer.y, c.Pointer.x + 3, c.Pointer.y + 3));
    EXPECT_EQ(frame.At(29, 29), Grey);
    EXPECT_EQ(frame.At(9, 29), Black);  // the image is centred: columns 10 to 49
  }
}

// The centre image replaces the normal one only when the value's origin is not at its minimum. The
// 0 ... 1 case, with origin 0, keeps the grey image.
TEST_F(TexturedValues, ABipolarValueShowsTheCentreImage) {
  ZTexturedStyle& style = Use("", "<knob hascenterimage=\"1\"><image><normal><image id=\"grey\"/></normal></image>"
                                  "<imagecenter><normal><image id=\"green\"/></normal></imagecenter></knob>");
  const struct {
    double Min;
    ZColor Shown;
  } cases[] = {{-1, Green}, {0, Grey}};
  for (const auto& c : cases) {
    FloatValue* value = Ratio(0.3, c.Min, 1);
    // Origin 0.5 of -1 ... 1 sits at the value 0, making the value bipolar.
    value->Origin = c.Min < 0 ? 0.5 : 0.0;
    ZKnob& knob = Place(new ZKnob(*Window, ZStringT<60>("K"), value, 1), V(60, 60));
    // Confirms the knob reports the origin that was set, so a wrong colour below points at the
    // style rather than at the value.
    ASSERT_NEAR(knob.Value->GetOrigin(), value->Origin, 1e-9);
    knob.ClientRect = R(0, 0, -1, -1);
    EXPECT_EQ(PaintKnob(style.Knob, knob).At(30, 30), c.Shown);
    // Paint stores the ratio it drew in CurrentRatio, and it is the value's ratio of 0.3 in both
    // cases.
    EXPECT_NEAR(style.Knob.CurrentRatio, 0.3, 1e-9);
  }
}

// The rows give the knob image's bitmap side once loaded. At resize 1.5 without multi-image it is
// resampled to 75. With multi-image it stays at 100 pixels, and at resize 1 with multi-image it is
// downsampled to 50.
TEST_F(TexturedValues, ImageSideFollowsTheOversamplingAndTheResize) {
  // A 100-pixel image at "Oversampling" 2 is 50 units: ConvertStandardY(50).
  const struct {
    const char* Resize;
    const char* MultiImage;
    int Side;
    int Bitmap;  // the knob image's bitmap side once loaded
  } cases[] = {
      {"1", "0", 50, 100},
      {"1.5", "0", 75, 75},     // resampled to its size at the resize
      {"1.5", "1", 75, 100},    // several sizes: kept at 150 %
      {"1", "1", 50, 50},       // and downsampled at 100 %, the same side
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Resize) + " multi " + c.MultiImage);
    ZTexturedStyle& style =
        Use(std::string("Resize=\"") + c.Resize + "\"",
            std::string("<knob enablevaluebutton=\"1\" enablemultiimage=\"") + c.MultiImage +
                "\"><image><normal><image id=\"big\" Oversampling=\"2\"/></normal></image><valuebutton/></knob>");
    // 300 by 120 leaves room for the value text to the right of an image at most 75 pixels high.
    ZKnob& knob = NewKnob(0.5, V(300, 120));
    const V border = style.GetBorderSize(ZControlType::Knob, false);
    // The knob's border from the style, converted to pixels at the current resize.
    const int bx = style.ConvertStandardX(border.x), by = style.ConvertStandardY(border.y);
    const R client = style.Knob.GetClientRect(style, knob);
    // The image is centred vertically. For a side of 50 this gives m = 35, so the text rows run
    // from 35 + by to 84 - by.
    const int m = (120 - c.Side) / 2;
    // The text stands right of the image, over its rows.
    EXPECT_EQ(client, R(c.Side - 1 + bx, m + by, 299 - bx, m + c.Side - 1 - by));
    // Reads the loaded bitmap of the first normal image, which tells resampling apart from keeping
    // the source.
    EXPECT_EQ(style.Knob.Image.Painters[0].Images[0]->Bitmap.GetWidth(), c.Bitmap);
  }
}

TEST_F(TexturedValues, KnobTextLinesTakeTheirFontsCaseAndColours) {
  const struct {
    bool Allowed;
    const char* UpperCaseName;
    char NameUpper;
  } cases[] = {{true, "1", 1}, {true, "0", 0}, {false, "1", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.UpperCaseName) + (c.Allowed ? " allowed" : " not allowed"));
    ZTexturedStyle& style =
        Use("EnableUpperCase=\"1\"", std::string("<knob valuealpha=\"128\" uppercasename=\"") + c.UpperCaseName +
                                         "\"><image><normal><image id=\"grey\"/></normal></image></knob>");
    ZKnob& knob = NewKnob(0.5, V(120, 60));
    knob.UpperCaseAllowed = c.Allowed;
    // A 100 by 40 text area from (10, 10). The name takes rows 10 ... 29 and the value rows 29 ...
    // 49, sharing row 29.
    knob.ClientRect = R(10, 10, 109, 49);
    ZDrawerUsingStyle<TextRecorder> recorder(&knob, Normal, &style);
    PaintKnob(style.Knob, knob, recorder);
    ASSERT_EQ(recorder.Texts.size(), 2u);
    const DrawnText& name = recorder.Texts[0];
    const DrawnText& value = recorder.Texts[1];
    // Both lines are inset horizontally by the label content's border, measured with the recording
    // drawer.
    const int bx = knob.GetLabelContentRef().GetData().GetBorderSizeX(recorder);
    EXPECT_EQ(name.Text, "Cutoff");
    EXPECT_EQ(name.UpperCase, c.NameUpper);
    EXPECT_EQ(name.Rect, R(10 + bx, 10, 109 - bx, 29));
    EXPECT_EQ(value.Text, Narrow(knob.GetContentRef().GetText()));
    // Only the name line follows uppercasename; the value is always drawn in mixed case here.
    EXPECT_EQ(value.UpperCase, 0);
    EXPECT_EQ(value.Rect, R(10 + bx, 29, 109 - bx, 49));
    // The value line: shape alpha scaled by valuealpha, then by 180.
    const ZColor shape = style.GetColor(ZStdColor::Shape, &knob, Normal);
    // For a fully opaque shape colour, ((255 + 1) × 128) >> 8 = 128. Then (128 × 180 + 180) >> 8 =
    // 90 is the value line's alpha.
    const int scaled = ((shape.A + 1) * 128) >> 8;
    EXPECT_EQ(value.Colour.A, (scaled * 180 + 180) >> 8);
    EXPECT_EQ(name.Colour, shape);
    // Painting may change UpperCaseAllowed while it draws, but the flag must hold the case's
    // setting again afterwards.
    EXPECT_EQ(knob.UpperCaseAllowed, c.Allowed);  // given back
  }
}

TEST_F(TexturedValues, MinimalTextSizeMeasuresTheNameInTheLabelFontOfTheKnobsKind) {
  // The knob measures with the small label font and the rotator with large4, so the rotator's
  // minimum must come out larger in both directions.
  ZTexturedStyle& style = Use("", "<knob fontlabel=\"small\"/><rotator fontlabel=\"large4\"/>");
  ZKnob& knob = NewKnob(0.5, V(100, 40), "Resonance");
  auto& rotator = Place(new ZRotator(*Window, ZStringT<60>("R"), Ratio(0.5), 1), V(100, 40));
  rotator.SetLabelContent(ZContent("Resonance"));
  int kw = 0, kh = 0, rw = 0, rh = 0;
  knob.GetMinimalClientAreaSize(kw, kh);
  rotator.GetMinimalClientAreaSize(rw, rh);
  // The rotator's label font, used as the yardstick for the text it must at least fit.
  ZFont* large = style.GetFont(ZStdFont::Large4, &rotator, Normal);
  ASSERT_NE(large, nullptr);
  const V text = large->GetTextSize(ZStringT<60>("Resonance"));
  EXPECT_GE(rw, text.x);
  EXPECT_GE(rh, text.y);
  EXPECT_LT(kh, rh);
  EXPECT_LT(kw, rw);
  // The controls keep their own font.
  EXPECT_EQ(knob.Font, ZStdFont::Normal);
  EXPECT_EQ(rotator.Font, ZStdFont::Large1);
  // Without the value text, sizes only grow to the name's.
  knob.KnobFlags = 0;
  // Starting far above any text size shows that the call only raises the sizes and never shrinks
  // them.
  int w = 5000, h = 3000;
  style.Knob.GetKnobMinimalClientAreaSize(knob, w, h);
  EXPECT_EQ(V(w, h), V(5000, 3000));
}

// --- Trackers ----------------------------------------------------------------------------

struct Range {
  // The track, narrowed in place from the whole rectangle.
  R Track;
  // The pointer size after scaling.
  V Pointer;
  // The value button's rectangle, empty when there is none.
  R Button;
  // The pixel positions of ratio 0 and ratio 1. On a vertical tracker P0 is the larger one,
  // because ratio 0 sits at the bottom.
  int P0, P1;
};

// The track starts as the whole rectangle and the descriptor narrows it. withValueButton defaults
// to asking for the button.
Range RangeOf(ZTexturedStyle::TrackerDescriptor& d, ZControl& control, R rect, char withValueButton = 1) {
  Range r{rect, V(), R(), 0, 0};
  d.GetValuePositionRange(control, r.Track, r.Pointer, r.Button, r.P0, r.P1, withValueButton);
  return r;
}

TEST_F(TexturedValues, ValuePositionRangeLeavesRoomForBordersButtonAndPointer) {
  // The empty rectangle that stands for "no button".
  const R none(0, 0, -1, -1);
  // In "button kept", the 61-pixel button takes columns 39 ... 99 and the track runs 0 ... 38. In
  // "value borders", the track keeps the outer border of 4 while the positions move in by 3 more,
  // to 7 and 92.
  const struct {
    const char* Name;
    std::string Element;
    bool Vertical;
    R Rect;
    Range Expected;
  } cases[] = {
      {"borders", "<tracker bordersize=\"4\"/>", false, R(0, 0, 99, 9), {R(4, 0, 95, 9), V(0, 0), none, 4, 95}},
      {"value borders", "<tracker bordersize=\"4\" valuebordersize=\"3\"/>", false, R(0, 0, 99, 9),
       {R(4, 0, 95, 9), V(0, 0), none, 7, 92}},
      // 60 × 1.3 = 78 fits in 100 pixels, not in 70.
      {"button kept", "<tracker enablevaluebutton=\"1\"><valuebutton/></tracker>", false, R(0, 0, 99, 9),
       {R(0, 0, 38, 9), V(0, 0), R(39, 0, 99, 9), 0, 38}},
      {"button dropped", "<tracker enablevaluebutton=\"1\"><valuebutton/></tracker>", false, R(0, 0, 69, 9),
       {R(0, 0, 69, 9), V(0, 0), none, 0, 69}},
      {"pointer widened", "<tracker enablepointer=\"1\"><pointer width=\"8\" height=\"4\"/></tracker>", false,
       R(0, 0, 99, 9), {R(0, 0, 99, 9), V(22, 10), none, 11, 88}},
      {"vertical button", "<vtracker enablevaluebutton=\"1\"><valuebutton height=\"20\"/></vtracker>", true,
       R(0, 0, 23, 99), {R(0, 0, 23, 78), V(0, 0), R(0, 79, 23, 99), 78, 0}},
      // (8 × 24 + 23) / 16 = 13; the positions move in by half of it.
      {"vertical pointer", "<vtracker enablepointer=\"1\"><pointer width=\"16\" height=\"8\"/></vtracker>", true,
       R(0, 0, 23, 99), {R(0, 0, 23, 99), V(24, 13), none, 93, 6}},
      {"vertical pointer, width only", "<vtracker enablepointer=\"1\" resizepointery=\"0\"><pointer width=\"16\" "
       "height=\"8\"/></vtracker>", true, R(0, 0, 23, 99), {R(0, 0, 23, 99), V(24, 8), none, 95, 4}},
      // A pointer without width or height is not scaled (no division by 0).
      {"pointer without size", "<tracker enablepointer=\"1\"/>", false, R(0, 0, 99, 9),
       {R(0, 0, 99, 9), V(0, 0), none, 0, 99}},
      {"pointer without height", "<vtracker enablepointer=\"1\"><pointer width=\"16\"/></vtracker>", true,
       R(0, 0, 23, 99), {R(0, 0, 23, 99), V(0, 0), none, 99, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ZTexturedStyle& style = Use("", c.Element);
    // The control is sized to the rectangle, so descriptor code that reads the control's size
    // agrees with the rectangle passed.
    ZControl& control = Place(new ZControl(*Window, ZStringT<60>("T")), V(c.Rect.right + 1, c.Rect.bottom + 1));
    const Range r = RangeOf(c.Vertical ? style.VTracker : style.Tracker, control, c.Rect);
    EXPECT_EQ(r.Track, c.Expected.Track);
    EXPECT_EQ(r.Pointer, c.Expected.Pointer);
    EXPECT_EQ(r.Button, c.Expected.Button);
    // Both positions are compared as one pair, so a failure prints them together.
    EXPECT_EQ(V(r.P0, r.P1), V(c.Expected.P0, c.Expected.P1));
    // Asked without value button, there is none.
    EXPECT_EQ(RangeOf(c.Vertical ? style.VTracker : style.Tracker, control, c.Rect, 0).Button, none);
  }
}

// With the button on, the track of the horizontal tracker runs 4 ... 34, a length of 30.
TEST_F(TexturedValues, TrackerRatioAndButtonAreaComeFromTheWholeTracker) {
  ZTexturedStyle& style =
      Use("", "<tracker bordersize=\"4\" enablevaluebutton=\"1\"><valuebutton/></tracker>"
              "<vtracker enablevaluebutton=\"1\"><valuebutton height=\"20\"/></vtracker>");
  auto& tracker = Place(new ZTracker(*Window, ZStringT<60>("T"), Ratio(0.5), 1), V(100, 10));
  // Track 4 ... 34 left of the button 39 ... 99.
  EXPECT_EQ(style.GetTrackerButtonArea(tracker), R(39, 0, 99, 9));
  EXPECT_DOUBLE_EQ(style.GetTrackerRatio(tracker, 4), 0.0);
  EXPECT_DOUBLE_EQ(style.GetTrackerRatio(tracker, 34), 1.0);
  // x = 20 lies 16 pixels into that 30-pixel track: (20 - 4) / 30.
  EXPECT_DOUBLE_EQ(style.GetTrackerRatio(tracker, 20), 16.0 / 30.0);
  // Without the tracker's flag the track runs to the right end.
  tracker.ValueFlags &= uint16(~ZControlValue::StyleDescriptor);
  EXPECT_EQ(style.GetTrackerButtonArea(tracker), R(0, 0, -1, -1));
  EXPECT_DOUBLE_EQ(style.GetTrackerRatio(tracker, 95), 1.0);
  // Too narrow for the button: none.
  tracker.ValueFlags |= ZControlValue::StyleDescriptor;
  // At width 70 the button no longer fits, even with the flag restored.
  tracker.Size = V(70, 10);
  EXPECT_EQ(style.GetTrackerButtonArea(tracker), R(0, 0, -1, -1));

  auto& vertical = Place(new ZVTracker(*Window, ZStringT<60>("VT")), V(24, 100));
  // The vertical button takes the bottom 21 rows, 79 ... 99, of a 100-row tracker.
  EXPECT_EQ(style.GetVTrackerButtonArea(vertical), R(0, 79, 23, 99));

  // The tracker's press sets the ratio under the pointer.
  tracker.Size = V(100, 10);
  // Both flags are cleared so a press sets the value through the slider, over the full track 4 ...
  // 95.
  tracker.ValueFlags &= uint16(~(ZControlValue::StyleDescriptor | ZControlValue::EditAsText));
  tracker.Event(Event(Ev::LeftButtonDown, V(50, 5)));
  // x = 50 on positions 4 ... 95 gives (50 - 4) / 91.
  EXPECT_NEAR(tracker.Value->GetRatio(), 46.0 / 91.0, 1e-9);
}

// Whatever the pixel, even outside the track, a track whose two positions meet or cross reads
// ratio 0.
TEST_F(TexturedValues, ATrackWithoutLengthHasRatioZero) {
  const struct {
    const char* Element;
    int Width;
  } cases[] = {
      {"<tracker bordersize=\"4\"/>", 9},   // positions 4 and 4
      {"<tracker bordersize=\"4\"/>", 6},   // positions 4 and 1
      {"<tracker valuebordersize=\"50\"/>", 101},  // 50 and 50: met in the middle
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Element) + " " + std::to_string(c.Width));
    ZTexturedStyle& style = Use("", c.Element);
    auto& tracker = Place(new ZTracker(*Window, ZStringT<60>("T"), Ratio(0.5), 1), V(c.Width, 10));
    // Covers points before, on, inside and past the degenerate track.
    for (int x : {-10, 0, 3, 4, 50, 200}) EXPECT_EQ(style.GetTrackerRatio(tracker, x), 0.0) << x;
  }
}

// The tracker elements of the painting tests: a grey track, a red span.
const std::string TrackPainters =
    "<image><normal color=\"404040FF\" gradient=\"0\"/></image><selector><normal color=\"FF0000FF\" "
    "gradient=\"0\"/></selector>";

// In the interval case, 26 = 4 + trunc(90 × 0.25) and 71 = 4 + trunc(90 × 0.75).
TEST_F(TexturedValues, TrackerPaintsTheSpanBetweenItsValues) {
  const struct {
    const char* Name;
    bool Vertical;
    double Value1, Value2;
    R Span;  // red; the rest of the track grey
  } cases[] = {
      // Track 4 ... 95, positions 4 and 95: ratio 0.5 is 4 + trunc(90 × 0.5).
      {"one value", false, None, 0.5, R(4, 0, 49, 9)},
      {"interval", false, 0.25, 0.75, R(26, 0, 71, 9)},
      {"none", false, None, None, R(4, 0, 95, 9)},
      // Vertical: track 4 ... 95 from the bottom; ratio 1 fills it all.
      {"vertical full", true, None, 1.0, R(0, 4, 9, 95)},
      {"vertical half", true, None, 0.5, R(0, 49, 9, 95)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The same painters and border for both descriptors, so the horizontal and vertical cases
    // differ only in direction.
    ZTexturedStyle& style = Use("", "<tracker bordersize=\"4\">" + TrackPainters + "</tracker><vtracker bordersize=\"4\">" +
                                        TrackPainters + "</vtracker>");
    const V size = c.Vertical ? V(10, 100) : V(100, 10);
    ZControl& control = Place(new ZControl(*Window, ZStringT<60>("T")), size);
    ZBitmap frame;
    frame.Create(size);
    frame.Fill(Black);
    ZDrawerUsingStyle<ZDrawerToZBitmap> drawer(&control, Normal, &style);
    drawer.Target = &frame;
    // Paint may clip to the track, but the clip is expected back unchanged afterwards.
    const R clip = drawer.GetClipRect();
    ZTexturedStyle::TrackerDescriptor& d = c.Vertical ? style.VTracker : style.Tracker;
    // The call returns 1 for a tracker descriptor here.
    EXPECT_EQ(d.Paint(control, drawer, c.Value1, c.Value2, R(0, 0, size.x - 1, size.y - 1), Normal, 0), 1);
    EXPECT_EQ(drawer.GetClipRect(), clip);
    EXPECT_EQ(Bounds(frame, Red), c.Span);
    const R track = c.Vertical ? R(0, 4, 9, 95) : R(4, 0, 95, 9);
    int wrong = 0;
    for (int y = 0; y < size.y; ++y)
      for (int x = 0; x < size.x; ++x) {
        const bool inTrack = x >= track.left && x <= track.right && y >= track.top && y <= track.bottom;
        const bool inSpan = x >= c.Span.left && x <= c.Span.right && y >= c.Span.top && y <= c.Span.bottom;
        // Outside the track every pixel stays black, inside the span it is red, and the rest of
        // the track is grey. Any other pixel counts as wrong.
        wrong += frame.At(x, y) != (!inTrack ? Black : inSpan ? Red : Grey);
      }
    EXPECT_EQ(wrong, 0);
  }
}

// With resizepointery off, the green 4 by 4 pointer keeps its height while the grey image narrows
// the track to rows 2 ... 7.
TEST_F(TexturedValues, PointersFollowTheValuesButNeverOnAProgressBar) {
  // The track is narrowed to the image's 6 rows, 2 ... 7.
  const std::string pointer =
      " enablepointer=\"1\" resizepointery=\"0\"><image><normal color=\"404040FF\" height=\"6\" gradient=\"0\"/>"
      "</image><selector><normal color=\"FF0000FF\" gradient=\"0\"/></selector><pointer><normal width=\"4\" height=\"4\" color=\"00FF00FF\" gradient=\"0\"/></pointer>";
  ZTexturedStyle& style =
      Use("", "<tracker" + pointer + "</tracker><progressbar" + pointer + "</progressbar>");
  // A tracker with two values, 0.5 and 0.25, so it has two pointers to draw.
  auto& tracker = Place(new CountingTracker(*Window, ZStringT<60>("T"), Ratio(0.5), 1, Ratio(0.25), 1), V(100, 10));
  auto& bar = Place(new ZProgressBar(*Window, ZStringT<60>("P")), V(100, 10));
  const struct {
    ZControl* Control;
    ZTexturedStyle::TrackerDescriptor* Descriptor;
    char Answer;
    int Pointers;
  } cases[] = {{&tracker, &style.Tracker, 0, 2}, {&bar, &style.ProgressBar, 1, 0}};
  for (const auto& c : cases) {
    ZBitmap frame;
    frame.Create(V(100, 10));
    frame.Fill(Black);
    ZDrawerUsingStyle<ZDrawerToZBitmap> drawer(c.Control, Normal, &style);
    drawer.Target = &frame;
    // Paints the values 0.25 and 0.5 into a 100 by 10 rectangle.
    EXPECT_EQ(c.Descriptor->Paint(*c.Control, drawer, 0.25, 0.5, R(0, 0, 99, 9), Normal, 0), c.Answer);
    // Positions 2 and 97: the pointers centre on 2 + trunc(94 × ratio).
    const R green = Bounds(frame, Green);
    if (c.Pointers == 0) {
      EXPECT_EQ(green, R(1 << 20, 1 << 20, -1, -1));
    } else {
      // The pointers centre on 2 + trunc(94 × 0.25) = 25 and 2 + trunc(94 × 0.5) = 49. Being 4
      // wide, they span 23 ... 26 and 47 ... 50 over rows 3 ... 6.
      EXPECT_EQ(green, R(25 - 2, 3, 49 - 2 + 3, 6));
      EXPECT_EQ(frame.At(49, 3), Green);
      EXPECT_EQ(frame.At(25, 3), Green);
      EXPECT_EQ(frame.At(37, 3), Red);  // the span between them
    }
  }
  // Only the tracker case goes through CountingTracker, and one descriptor paint ran its Paint
  // once.
  EXPECT_EQ(tracker.Paints, 1);
}

TEST_F(TexturedValues, ExtremeDocumentSizesPaintWithoutOverflow) {
  // Sizes at the ends of the int range: every sum saturates (the
  // sanitizers stop the test on an overflow).
  const char* big = "2147483647";
  const char* low = "-2147483648";
  ZTexturedStyle& style = Use(
      "", std::string("<tracker enablepointer=\"1\" enablevaluebutton=\"1\" bordersize=\"") + low +
              "\" valuebordersize=\"" + big + "\"><pointer width=\"" + big + "\" height=\"1\"/><valuebutton width=\"" +
              big + "\"/></tracker><vtracker enablepointer=\"1\" resizepointery=\"0\" bordersize=\"" + big +
              "\"><image height=\"" + big + "\" width=\"" + big + "\"/><pointer width=\"1\" height=\"" + big +
              "\"/><valuebutton height=\"" + big + "\"/></vtracker><knob enablevaluebutton=\"1\" enablepointer=\"1\" "
              "selectorratio=\"1e300\" valuebuttonoffsetx=\"" + big + "\" valuebuttonoffsety=\"" + low +
              "\"><image width=\"" + big + "\"><normal><image id=\"grey\"/></normal></image><selector><normal>"
              "<image id=\"dot\"/></normal></selector><valuebutton height=\"" + big + "\"/></knob>");
  // A two-valued tracker, so the interval path is also run with the extreme sizes.
  auto& tracker = Place(new ZTracker(*Window, ZStringT<60>("T"), Ratio(0.5), 1, Ratio(0.7), 1), V(100, 10));
  auto& vertical = Place(new ZVTracker(*Window, ZStringT<60>("VT")), V(10, 100));
  vertical.SetValue(Ratio(0.5), 1);
  ZKnob& knob = NewKnob(1.0, V(60, 60));
  knob.ClientRect = style.Knob.GetClientRect(style, knob);
  ZBitmap frame;
  frame.Create(V(100, 100));
  // Each control gets its own drawer, all onto one shared frame. Only the absence of an overflow
  // matters here, not the pixels.
  for (ZControl* c : std::initializer_list<ZControl*>{&tracker, &vertical, &knob}) {
    ZDrawerUsingStyle<ZDrawerToZBitmap> drawer(c, Normal, &style);
    drawer.Target = &frame;
    if (c == &knob)
      style.Knob.Paint(style, drawer, knob, 0, Normal);
    else
      (c == &tracker ? style.Tracker : style.VTracker).Paint(*c, drawer, 0.2, 0.9, R(0, 0, 99, 99), Normal, 1);
  }
  const double ratio = style.GetTrackerRatio(tracker, 50);
  // Fails only if the ratio came out NaN.
  EXPECT_TRUE(ratio == ratio);
  // Called for the arithmetic alone; the rectangles they return are not checked.
  style.GetTrackerButtonArea(tracker);
  style.GetVTrackerButtonArea(vertical);
}

// --- Scroll bars -------------------------------------------------------------------------

TEST_F(TexturedValues, ScrollBarsUseTheArrowSizeOfTheirOrientation) {
  // Different arrow sizes per orientation show that each bar reads its own element.
  ZTexturedStyle& style = Use("", "<hscrollbar arrowsize=\"30\"/><vscrollbar arrowsize=\"20\"/>");
  const struct {
    ZOrientation::Enum Orientation;
    int Arrow;
  } cases[] = {{ZOrientation::Horizontal, 30}, {ZOrientation::Vertical, 20}};
  for (const auto& c : cases) {
    const bool horizontal = c.Orientation == ZOrientation::Horizontal;
    // A bar over 0 ... 100 at position 50. The 10 feeds the page step that the press beyond the
    // arrow takes, from 49 to 39.
    auto& bar = Place(new ZScrollBar(*Window, ZStringT<60>("S"), c.Orientation, 0, 100, 50, 10, 1),
                      horizontal ? V(200, 12) : V(12, 200));
    // Converts a distance along the bar into a point on its middle line.
    const auto at = [&](int along) { return horizontal ? V(along, 6) : V(6, along); };
    EXPECT_EQ(style.GetScrollBarArrowSize(bar), c.Arrow);
    ZCursor* cursor = nullptr;
    // Inside the arrow zone at either end, not beyond it.
    EXPECT_EQ(style.GetScrollBarCursor(bar, at(c.Arrow - 1), &cursor), ZStdCursor::Link);
    EXPECT_EQ(style.GetScrollBarCursor(bar, at(200 - c.Arrow + 1), &cursor), ZStdCursor::Link);
    EXPECT_EQ(style.GetScrollBarCursor(bar, at(c.Arrow + 1), &cursor), ZStdCursor::Arrow);
    // The locator is placed before the first paint: between the arrows.
    EXPECT_GE(bar.LocatorStart, c.Arrow);
    // LocatorStart is already set even though the bar has never been painted.
    EXPECT_EQ(style.GetScrollBarCursor(bar, at(bar.LocatorStart), &cursor), ZStdCursor::Move);
    // Through the bar: a press in the arrow steps back, beyond it pages.
    EXPECT_EQ(bar.GetCursor(at(c.Arrow - 1), &cursor), ZStdCursor::Link);
    // A press in the first arrow moves the position back by one, from 50 to 49.
    bar.Event(Event(Ev::LeftButtonDown, at(c.Arrow - 1)));
    EXPECT_EQ(bar.Position, 49);
    // Released first, so the next press starts a new click instead of continuing the held one.
    bar.Event(Event(Ev::LeftButtonUp, at(c.Arrow - 1)));
    bar.Event(Event(Ev::LeftButtonDown, at(c.Arrow + 1)));
    EXPECT_EQ(bar.Position, 39);
    bar.Event(Event(Ev::LeftButtonUp, at(c.Arrow + 1)));
  }
}

// --- The default skin, state by state ----------------------------------------------------

TEST_F(TexturedValues, DefaultSkinGivesEveryStateItsOwnLookInsideTheControl) {
  ZTexturedStyle& style = UseDefaultSkin();
  // The frames go to a temporary folder for viewing; they are written, never compared against
  // files.
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "ZTexturedStyleValues";
  std::filesystem::create_directories(folder);
  const struct {
    const char* Name;
    State::Set Bits;
  } states[] = {{"normal", State::Set(State::Enabled)},
                {"highlighted", State::Set(State::Enabled | State::Hot)},
                {"focused", State::Set(State::Enabled | State::Focused)},
                {"clicked", State::Set(State::Enabled | State::Pushed)},
                {"disabled", State::Set(0)}};
  // The frame grows by the margin only to the right and below, since every control is painted at
  // the origin.
  constexpr int Margin = 12;
  auto& knob = NewKnob(0.3, V(140, 50));
  auto& rotator = Place(new ZRotator(*Window, ZStringT<60>("R"), Ratio(0.7), 1), V(160, 60));
  rotator.SetLabelContent(ZContent("Mix"));
  auto& tracker = Place(new ZTracker(*Window, ZStringT<60>("T"), Ratio(0.4), 1), V(140, 16));
  auto& vertical = Place(new ZVTracker(*Window, ZStringT<60>("VT")), V(18, 120));
  vertical.SetValue(Ratio(0.6), 1);
  auto& progress = Place(new ZProgressBar(*Window, ZStringT<60>("P")), V(140, 14));
  // Client rects as the layout would set them, so the texts land where they do in a window.
  for (ZKnob* k : std::initializer_list<ZKnob*>{&knob, &rotator}) {
    ZTexturedStyle::RotatorDescriptor& d = k == &knob ? style.Knob : style.Rotator;
    k->ClientRect = d.GetClientRect(style, *k);
  }
  // Paints a control in a state into a frame a margin larger than it.
  const struct {
    const char* Name;
    ZControl* Control;
    std::function<void(ZDrawer&, State::Set)> Paint;
  } controls[] = {
      {"knob", &knob, [&](ZDrawer& d, State::Set s) { style.Knob.Paint(style, d, knob, 0, s); }},
      {"rotator", &rotator, [&](ZDrawer& d, State::Set s) { style.Rotator.Paint(style, d, rotator, 0, s); }},
      {"tracker", &tracker,
       [&](ZDrawer& d, State::Set s) { style.Tracker.Paint(tracker, d, None, 0.4, R(0, 0, 139, 15), s, 1); }},
      {"vtracker", &vertical,
       [&](ZDrawer& d, State::Set s) { style.VTracker.Paint(vertical, d, None, 0.6, R(0, 0, 17, 119), s, 1); }},
      {"progressbar", &progress,
       [&](ZDrawer& d, State::Set s) { style.ProgressBar.Paint(progress, d, 0, 0.5, R(0, 0, 139, 13), s, 0); }},
  };
  for (const auto& c : controls) {
    std::vector<ZBitmap> frames;
    for (const auto& s : states) {
      ZBitmap& frame = frames.emplace_back();
      frame.Create(V(c.Control->Size.x + Margin, c.Control->Size.y + Margin));
      // An opaque background that the skin's pixels can differ from.
      frame.Fill(ZColor(30, 34, 38, 255));
      ZDrawerUsingStyle<ZDrawerToZBitmap> drawer(c.Control, s.Bits, &style);
      drawer.Target = &frame;
      c.Paint(drawer, s.Bits);
      frame.SavePNG(ZStringT<60>((folder / (std::string(c.Name) + "-" + s.Name + ".png")).string().c_str()));
    }
    for (size_t i = 1; i < frames.size(); ++i) {
      SCOPED_TRACE(std::string(c.Name) + " " + states[i].Name);
      int inside = 0, outside = 0;
      // Counts each pixel that differs from the normal frame, as inside or outside the control's
      // own size.
      for (int y = 0; y < frames[0].GetHeight(); ++y)
        for (int x = 0; x < frames[0].GetWidth(); ++x)
          if (frames[i].At(x, y) != frames[0].At(x, y))
            ++(x < c.Control->Size.x && y < c.Control->Size.y ? inside : outside);
      // Every other state must differ from normal somewhere inside the control, and nowhere in the
      // margin.
      EXPECT_GT(inside, 0);
      EXPECT_EQ(outside, 0);
    }
  }
}

}  // namespace
}  // namespace ZTexturedStyleValuesTests
