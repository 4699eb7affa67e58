/*
 * Tests for the textured style's state painter and control painter. Painters are loaded from XML
 * elements against a test style that supplies bitmaps by id, main colours, Resize, Invert and a
 * resource library. They are then painted into a frame bitmap through a ZDrawerToZBitmap, and the
 * result is compared with what the drawer draws when called directly. The PainterTest fixture owns
 * a window module whose default style fixes the inversion metrics, one control whose colourise
 * value and inversion flag the tests set, and the frame the drawer writes into. Each Paint call
 * here follows a Clear, so the frame's size and background are known.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/ZException.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZColorizationSettings.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "graphics/images/ZBitmapRepository.h"
#include "gui/ZControl.h"
#include "gui/style/ZTexturedStyle.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZBitmapTest.h"
#include "support/ZFlatTestStyle.h"
#include "support/ZTestPainterStyle.h"
#include "support/ZXmlDocumentTest.h"

namespace ZTexturedStylePaintersTests {
namespace {

using Painter = ZTexturedStyle::Painter;
using ControlPainter = ZTexturedStyle::ControlPainter;

// The control's window style: fixed inversion metrics.
class InversionStyle : public ZFlatTestStyle {
public:
  // Returned for metric 27; the automatic inversion test compares fill lightness against it, and
  // 170 equals 0xAA, which is why AAAAAA counts as inverted and A9A9A9 does not.
  int Limit = 170;
  // Returned for metric 28; the automatic inversion test switches it between 0 and 1 and expects
  // pure blue to change sides of the limit.
  int Physical = 0;
  // Answers the two inversion metrics from the fields, so each case can change them, and hands
  // every other metric to ZFlatTestStyle.
  int GetMetrics(ZStyleMetrics::Enum metric) override {
    if (int(metric) == 27) return Limit;
    if (int(metric) == 28) return Physical;
    return ZFlatTestStyle::GetMetrics(metric);
  }
};

// Parses an XML string into an element through LoadBytes; tests pass the result to a painter's
// Load or edit its attributes first.
ZXmlItem Document(const std::string& xml) {
  ZXmlItem item;
  LoadBytes(item, xml);
  return item;
}

// Packs R, G, B and A into one 32-bit word, red in the high byte, so variant keys can be collected
// in a vector and searched with std::find.
uint32_t Word(ZColor c) { return uint32_t(c.R) << 24 | uint32_t(c.G) << 16 | uint32_t(c.B) << 8 | c.A; }

class PainterTest : public ::testing::Test {
protected:
  ZWindowsModule Module;
  InversionStyle WindowStyle;
  // The control passed to every Paint, GetColors and SetupInversion call; tests set its
  // ColorizeValue and Inverted before each call.
  ZControl Control{Module.GetRootControl(), ZStringT<60>("c")};
  // Supplies bitmaps by id, main colours, Resize, Invert and Library to the painters; tests add
  // images to it before loading.
  ZTestPainterStyle Style;
  ZBitmap Frame;
  // Holds the address of Frame, which stays the same when Clear re-creates it, so one drawer
  // serves every case.
  ZDrawerToZBitmap Drawer{&Frame};

  // Makes InversionStyle the module's default style, so the Limit and Physical values the
  // inversion tests set are the ones read.
  void SetUp() override { Module.DefaultStyle = &WindowStyle; }

  // A state painter loaded from the element (rescale mode 0).
  void Load(Painter& painter, const std::string& xml, int mode = 0) {
    ZXmlItem element = Document(xml);
    // A fresh LoadingDefaults on each call, so nothing inherited from an earlier load reaches this
    // painter.
    painter.Load(element, Style, ZTexturedStyle::LoadingDefaults(), mode);
  }
  // Sizes the frame and floods it with one colour; pixels the painter leaves alone keep this
  // colour, which several tests check.
  void Clear(int width, int height, ZColor colour) {
    Frame.Create({width, height});
    Frame.Fill(colour);
  }
};

// --- Strips of frames -------------------------------------------------------------------

TEST_F(PainterTest, ValueStripDrawsTheFrameOfTheValueAndNeverLeavesTheStrip) {
  // A 40-wide, 200-tall strip holds five 40 x 40 frames, numbered 0 to 4.
  Style.AddCoordinates("strip", 40, 200);
  Painter painter;
  Load(painter, R"(<normal><image id="strip"/></normal>)");
  double value = 0;
  // Paint reads the value through this pointer, so changing value between cases needs no reload.
  painter.ValueSource = &value;
  // The frame is the value times four, rounded to nearest: 0.6 gives 2.4 and frame 2, 0.7 gives
  // 2.8 and frame 3, and 0.5 gives exactly 2.
  const struct {
    double Value;
    int Frame;
  } cases[] = {{0.5, 2},
               {0.0, 0},
               {1.0, 4},
               {0.6, 2},
               {0.7, 3},
               // out of range or not a number: the nearest end of the strip
               {1.5, 4},
               {-0.3, 0},
               {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const auto& c : cases) {
    value = c.Value;
    Clear(40, 40, ZColor(0, 0, 0, 255));
    // The area matches one frame in size, so each output pixel maps to one strip pixel.
    painter.Paint(Control, Drawer, ZRectT<int>(0, 0, 39, 39), 255, 1);
    int wrong = 0;
    // Each expected pixel carries its strip row, frame times 40 plus y, in red and its column in
    // green. A pixel from another frame or offset therefore counts as wrong; frame 4, row 39 gives
    // 199, still within a byte.
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) wrong += Frame.At(x, y) != ZColor(uint8(c.Frame * 40 + y), uint8(x), 7, 255);
    EXPECT_EQ(wrong, 0) << "value " << c.Value << " should draw rows " << c.Frame * 40 << " to " << c.Frame * 40 + 39;
  }
}

TEST_F(PainterTest, StripUnderOneFrameDrawsNoImage) {
  Style.AddCoordinates("short", 40, 30);
  Painter painter;
  Load(painter, R"(<normal><image id="short"/></normal>)");
  double value = 0.5;
  painter.ValueSource = &value;
  Clear(40, 40, ZColor(1, 2, 3, 255));
  painter.Paint(Control, Drawer, ZRectT<int>(0, 0, 39, 39), 255, 1);
  // A 30-tall strip cannot hold one 40-tall frame, so nothing is drawn and the corners keep the
  // background.
  EXPECT_EQ(Frame.At(0, 0), ZColor(1, 2, 3, 255));
  EXPECT_EQ(Frame.At(39, 39), ZColor(1, 2, 3, 255));
}

// --- Nine-slice and image choice -------------------------------------------------------

TEST_F(PainterTest, NineSliceImageDrawsAsTheDrawerDoesWithTheImagesCornersAndFills) {
  Style.AddCoordinates("frame", 12, 9);
  Painter painter;
  // hcorner and vcorner keep 4 and 3 pixel corners of the 12 x 9 image, hfill picks HPattern for
  // the horizontal edges, and alpha 200 is combined with the Paint alpha of 255.
  Load(painter, R"(<normal hcorner="4" vcorner="3" hfill="HPattern" alpha="200"><image id="frame"/></normal>)");
  Clear(50, 30, ZColor(20, 40, 60, 255));
  painter.Paint(Control, Drawer, ZRectT<int>(2, 3, 45, 27), 255, 1);

  ZBitmap expected;
  expected.Create({50, 30});
  expected.Fill(ZColor(20, 40, 60, 255));
  ZDrawerToZBitmap direct(&expected);
  // The direct call uses alpha ((200 + 1) * 255) >> 8 = 51255 >> 8 = 200 and the whole image as
  // source rectangle; the painter must draw exactly this.
  direct.StretchBltWithCorners(ZRectT<int>(2, 3, 45, 27), Style.Bitmaps["frame"], ZRectT<int>(0, 0, 11, 8),
                               ZVector2DT<int>(4, 3), ZSet<char>(0), ZSet<char>(ZBitmapFill::HPattern), ZSet<char>(0),
                               uint8(((200 + 1) * 255) >> 8), ZColorOp::AlphaBlend, 1.0);
  // Comparing the two whole frames catches differences anywhere, not only at chosen pixels.
  EXPECT_EQ(Words(Frame), Words(expected));
}

TEST_F(PainterTest, SeveralImagesTakeTheFirstThatFitsAndNoneWhenNothingFits) {
  Style.AddFilled("large", 30, 30, ZColor(200, 0, 0, 255));
  Style.AddFilled("small", 10, 10, ZColor(0, 200, 0, 255));
  Painter painter;
  // Images are tried in document order: large needs a 30 x 30 area, small a 10 x 10 one.
  Load(painter, R"(<normal><image id="large" minw="30" minh="30"/><image id="small" minw="10" minh="10"/></normal>)");
  const struct {
    int Size;
    ZColor Pixel;
  } cases[] = {{40, ZColor(200, 0, 0, 255)}, {20, ZColor(0, 200, 0, 255)}, {5, ZColor(1, 1, 1, 255)}};
  // A 40 area fits large, 20 only fits small, and 5 fits neither, so pixel (0, 0) keeps the
  // background 1, 1, 1.
  for (const auto& c : cases) {
    Clear(40, 40, ZColor(1, 1, 1, 255));
    painter.Paint(Control, Drawer, ZRectT<int>(0, 0, c.Size - 1, c.Size - 1), 255, 1);
    EXPECT_EQ(Frame.At(0, 0), c.Pixel) << "area " << c.Size;
  }
}

// --- Colourised variants ---------------------------------------------------------------

TEST_F(PainterTest, ColorisedVariantsAreReusedAndA34thColourDropsTheLeastRecentlyUsed) {
  Style.AddFilled("swatch", 4, 4, ZColor(90, 140, 180, 255));
  Painter painter;
  // changecolorbycolorize 200 makes the painter recolour the image towards the control's
  // ColorizeValue at that strength.
  Load(painter, R"(<normal changecolorbycolorize="200"><image id="swatch"/></normal>)");
  // Held by reference so the variant list can be inspected after each paint.
  Painter::Image& image = *painter.Images[0];
  // Gives 34 distinct opaque colours for i from 0 to 33, since red is 7 * i and never exceeds 231.
  const auto colour = [](int i) { return ZColor(uint8(7 * i), uint8(255 - 5 * i), uint8(3 * i), 255); };
  const auto paint = [&](ZColor z) {
    Control.ColorizeValue = z;
    Clear(4, 4, ZColor(0, 0, 0, 255));
    painter.Paint(Control, Drawer, ZRectT<int>(0, 0, 3, 3), 255, 1);
  };

  paint(colour(0));
  ZBitmap expected(Style.Bitmaps["swatch"]);
  ZColorizationSettings settings;
  settings.ColorizeEnable = true;
  // The target alpha is ((255 + 1) * 200) >> 8 = 51200 >> 8 = 200, the colour's alpha scaled by
  // the strength.
  settings.Colorize = ZColor(0, 255, 0, uint8(((255 + 1) * 200) >> 8));
  settings.ColorizeSaturation = settings.ColorizeBrightness = true;
  expected.Colorize(settings);
  EXPECT_EQ(Frame.At(1, 1), expected.At(1, 1));
  EXPECT_EQ(Words(image.Bitmap), Words(Style.Bitmaps["swatch"])) << "the image itself stays as loaded";

  // Colours 1 to 32 add 32 variants to the one for colour 0, reaching 33, and a 34th colour must
  // not grow the list further.
  for (int i = 1; i < 33; ++i) paint(colour(i));
  ASSERT_EQ(image.Variants.GetCount(), 33);
  paint(colour(0));  // a hit: moves to the front, nothing made
  ASSERT_EQ(image.Variants.GetCount(), 33);
  EXPECT_EQ(image.Variants[0]->Key, colour(0));
  // A 34th key with the cache full evicts one entry: colour 1, because colour 0 was just refreshed
  // and every other colour was used after colour 1.
  paint(colour(33));
  ASSERT_EQ(image.Variants.GetCount(), 33);
  EXPECT_EQ(image.Variants[0]->Key, colour(33));
  std::vector<uint32_t> keys;
  // Keys are packed with Word so std::find compares plain integers.
  for (const auto* v : image.Variants) keys.push_back(Word(v->Key));
  EXPECT_NE(std::find(keys.begin(), keys.end(), Word(colour(0))), keys.end());
  EXPECT_EQ(std::find(keys.begin(), keys.end(), Word(colour(1))), keys.end()) << "the least recently used";
  EXPECT_NE(std::find(keys.begin(), keys.end(), Word(colour(2))), keys.end());
}

TEST_F(PainterTest, VariantsRecolourByThePaintersSettings) {
  Style.AddFilled("swatch", 4, 4, ZColor(90, 140, 180, 255));
  Painter painter;
  // The image element's own colourisation attributes differ from the painter's. The expected
  // result uses the painter's linear brightness algorithm, so the variant follows the painter and
  // not the image-level values.
  Load(painter, R"(<normal changecolorbycolorize="384" colorizewithsaturation2="1"
                    colorizationalgorithm="Linear brightness">
                    <image id="swatch" colorizewithsaturation2="0" colorizationalgorithm="Full brightness"/></normal>)");
  Control.ColorizeValue = ZColor(200, 60, 10, 240);
  Clear(4, 4, ZColor(0, 0, 0, 255));
  painter.Paint(Control, Drawer, ZRectT<int>(0, 0, 3, 3), 255, 1);
  ZColor expected(90, 140, 180, 255);
  // strength 384: its low 8 bits (128) scale the colour's alpha
  expected.Colorize(ZColor(200, 60, 10, uint8(((240 + 1) * 128) >> 8)), false, true,
                    ZColorizationBrightnessAlgorithm::LinearBrightness);
  EXPECT_EQ(Frame.At(2, 2), expected);
}

TEST_F(PainterTest, NoVariantWithoutColouriseAlphaOrStrength) {
  Style.AddFilled("swatch", 4, 4, ZColor(90, 140, 180, 255));
  const struct {
    const char* Xml;
    ZColor Z;
  } cases[] = {{R"(<normal changecolorbycolorize="200"><image id="swatch"/></normal>)", ZColor(0, 255, 0, 0)},
               {R"(<normal changecolortomain4="255"><image id="swatch"/></normal>)", ZColor(0, 255, 0, 255)}};
  // The first case sets a strength but the control colour has alpha 0; the second sets only
  // changecolortomain4, which the settings test shows leaves ChangeColorByColorize at 0. Either
  // way no variant is made and the loaded pixels are drawn.
  for (const auto& c : cases) {
    Painter painter;
    Load(painter, c.Xml);
    Control.ColorizeValue = c.Z;
    Clear(4, 4, ZColor(0, 0, 0, 255));
    painter.Paint(Control, Drawer, ZRectT<int>(0, 0, 3, 3), 255, 1);
    EXPECT_EQ(painter.Images[0]->Variants.GetCount(), 0) << c.Xml;
    EXPECT_EQ(Frame.At(0, 0), painter.Images[0]->Bitmap.At(0, 0)) << c.Xml;
  }
}

// --- Colourisation settings -------------------------------------------------------------

TEST_F(PainterTest, ColorisationStrengthsAndSaturationFlagsFromTheElement) {
  // In these cases changecolortomain3 sets the by-colorize strength while changecolortomain4
  // leaves it at 0. Main2's 90 is kept over main1's 40, and an explicit changecolorbycolorize
  // overrides main1. A negative rectangle strength ends as 0, and both saturation flags default to
  // 1 and react to the two saturation attributes as the last rows list.
  const struct {
    const char* Attributes;
    int ByColorize, RectByColorize, Saturation, SaturationControl;
  } cases[] = {
      {R"(changecolortomain3="255")", 255, 0, 1, 1},
      {R"(changecolortomain4="200" changerectcolortomain4="9")", 0, 0, 1, 1},
      {R"(changecolortomain1="40" changecolortomain2="90" changerectcolortomain0="12")", 90, 12, 1, 1},
      {R"(changecolortomain1="40" changecolorbycolorize="7" changerectcolorbycolorize="-4")", 7, 0, 1, 1},
      {R"(colorizewithsaturation="0" colorizewithsaturation2="1")", 0, 0, 0, 1},
      {R"(colorizewithsaturation2="1")", 0, 0, 1, 0},
  };
  for (const auto& c : cases) {
    ZXmlItem element = Document(std::string("<e ") + c.Attributes + "/>");
    ZTexturedStyle::ColorizationSettings s;
    // Loaded against a default parent and an empty name, so every value comes from the attributes
    // or built-in defaults.
    s.Load(element, Style, ZTexturedStyle::ColorizationSettings(), ZStringT<60>());
    EXPECT_EQ(s.ChangeColorByColorize, c.ByColorize) << c.Attributes;
    EXPECT_EQ(s.ChangeRectColorByColorize, c.RectByColorize) << c.Attributes;
    EXPECT_EQ(s.ColorizeWithSaturation, c.Saturation) << c.Attributes;
    EXPECT_EQ(s.ColorizeWithSaturationControl, c.SaturationControl) << c.Attributes;
  }
}

TEST_F(PainterTest, PainterColoursArePulledTowardsMainColoursInTurn) {
  Painter painter;
  // color is pulled towards main colour 0 at full strength, then towards main colour 3 at strength
  // 128; rectanglecolor only towards main colour 1 at 64.
  Load(painter, R"(<normal color="808080FF" rectanglecolor="204060FF" changecolortomain0="255"
                    changecolortomain3="128" changerectcolortomain1="64" colorizationalgorithm="Linear brightness"/>)");
  ZColor colour(0x80, 0x80, 0x80, 255), rectangle(0x20, 0x40, 0x60, 255);
  const auto target = [&](int i, int amount) {
    ZColor t = Style.Main[i];
    // The target keeps the main colour's RGB and scales its alpha: for alpha 255 and amount 128,
    // (128 * 256) >> 8 = 128.
    t.A = uint8((amount * (t.A + 1)) >> 8);
    return t;
  };
  // The pulls are applied in order of the main colour index, each on the result of the one before.
  colour.Colorize(target(0, 255), true, true, ZColorizationBrightnessAlgorithm::LinearBrightness);
  colour.Colorize(target(3, 128), true, true, ZColorizationBrightnessAlgorithm::LinearBrightness);
  rectangle.Colorize(target(1, 64), true, true, ZColorizationBrightnessAlgorithm::LinearBrightness);
  EXPECT_EQ(painter.PainterDefaults.Color, colour);
  EXPECT_EQ(painter.PainterDefaults.RectangleColor, rectangle);
}

TEST_F(PainterTest, ControlColourPullsTheRectangleColoursOnlyWithAlpha) {
  Painter painter;
  Load(painter, R"(<normal color="808080FF" rectanglecolor="204060FF" changecolorbycolorize="255"/>)");
  ZColor colour, rectangle;
  // With alpha 0 the control colour has no effect, even at strength 255.
  Control.ColorizeValue = ZColor(200, 0, 0, 0);
  painter.GetColors(Control, colour, rectangle);
  EXPECT_EQ(colour, ZColor(0x80, 0x80, 0x80, 255));
  EXPECT_EQ(rectangle, ZColor(0x20, 0x40, 0x60, 255));

  Control.ColorizeValue = ZColor(200, 0, 0, 255);
  painter.GetColors(Control, colour, rectangle);
  ZColor expected(0x80, 0x80, 0x80, 255);
  // At strength 255 and alpha 255 the target alpha is ((255 + 1) * 255) >> 8 = 255, so the control
  // colour is used as given, with full brightness since no algorithm is named.
  expected.Colorize(ZColor(200, 0, 0, 255), true, true, ZColorizationBrightnessAlgorithm::FullBrightness);
  EXPECT_EQ(colour, expected);
  EXPECT_EQ(rectangle, ZColor(0x20, 0x40, 0x60, 255)) << "no rectangle strength";
}

TEST_F(PainterTest, InvertColorsInvertsWrittenColoursOnce) {
  // Invert makes the loader invert each colour read from an attribute.
  Style.Invert = true;
  ZXmlItem element = Document(R"(<e color="617C8AFF"><normal/><hl color="171717FF"/><clicked/></e>)");
  ControlPainter control;
  control.Load(element, Style, 0);
  // Normal inherits the element's 617C8A and must come out inverted once, not again on inheriting;
  // hl gives its own 171717, whose expected value E8E8E8 is its bitwise complement.
  EXPECT_EQ(control.Painters[ControlPainter::Normal].PainterDefaults.Color, ZColor(0x52, 0x69, 0x75, 255));
  EXPECT_EQ(control.Painters[ControlPainter::HL].PainterDefaults.Color, ZColor(0xE8, 0xE8, 0xE8, 255));
  EXPECT_EQ(control.Painters[ControlPainter::Normal].PainterDefaults.RectangleColor, ZColor(0, 0, 0, 0))
      << "a colour given nowhere stays transparent black";
}

// --- Inversion ------------------------------------------------------------------------------

TEST_F(PainterTest, AutomaticInversionComparesTheFillLightnessWithTheLimit) {
  // AAAAAA sits exactly at the limit of 170 and counts as inverted; A9A9A9 is one below.
  const struct {
    const char* Colour;
    int Physical;
    bool Inverted;
  } cases[] = {{"B0B0B0FF", 0, true}, {"AAAAAAFF", 0, true},  {"A9A9A9FF", 0, false},
               {"AAAAAA00", 0, true},  // alpha does not count
               {"FFFF00FF", 1, true}, {"0000FFFF", 1, false}, {"0000FFFF", 0, true}};
  // Control.Inverted starts opposite to the expected result, so a SetupInversion that changed
  // nothing would fail.
  for (const auto& c : cases) {
    WindowStyle.Physical = c.Physical;
    Painter painter;
    Load(painter, std::string(R"(<normal color=")") + c.Colour + R"("/>)");
    Control.Inverted = !c.Inverted;
    painter.SetupInversion(Control);
    EXPECT_EQ(Control.Inverted, c.Inverted) << c.Colour << " physical " << c.Physical;
  }
}

TEST_F(PainterTest, FixedAndParentInversion) {
  // A child of the test control, so "By the parent" has a parent whose Inverted flag it can
  // follow.
  ZControl child(Control, ZStringT<60>("child"));
  const struct {
    const char* Inversion;
    bool Parent;
    bool Inverted;
  } cases[] = {{"Not inverted", true, false},
               {"Inverted", false, true},
               {"By the parent", true, true},
               {"By the parent", false, false},
               {"nonsense", false, true}};  // unknown: automatic, white
  // Fixed keywords ignore the parent, "By the parent" follows it, and an unknown keyword falls
  // back to automatic, where white is above the limit.
  for (const auto& c : cases) {
    Painter painter;
    Load(painter, std::string(R"(<normal color="FFFFFFFF" inversion=")") + c.Inversion + R"("/>)");
    Control.Inverted = c.Parent;
    child.Inverted = !c.Inverted;
    painter.SetupInversion(child);
    EXPECT_EQ(child.Inverted, c.Inverted) << c.Inversion;
  }
}

// --- Loading and conversion ---------------------------------------------------------------

TEST_F(PainterTest, OversampledElementsConvertBordersAndImagesOversamplingBelowOneCountsAsOne) {
  Style.AddFilled("img", 8, 8, ZColor(9, 9, 9, 255));
  // With oversampling 2, borders and content offsets are scaled by Resize / 2: 10 at 1.5 gives
  // 7.5, kept as 7, and 6 gives 4.5, kept as 4. The layout border is scaled by Resize alone, and
  // the 8-pixel image becomes 8 * 1.5 / 2 = 6. With oversampling 1 or below, only the layout
  // border changes.
  const struct {
    const char* Oversampling;
    double Resize;
    int BorderX, ContentX, LayoutX, ImageWidth;
  } cases[] = {{"2", 1.0, 5, 3, 4, 4},
               {"2", 1.5, 7, 4, 6, 6},
               {"1", 1.5, 10, 6, 6, 8},
               {"0", 1.0, 10, 6, 4, 8},
               {"-3", 1.0, 10, 6, 4, 8}};
  for (const auto& c : cases) {
    // Style.Resize is shared by all cases, so it is set before each load.
    Style.Resize = c.Resize;
    ZXmlItem element = Document(std::string(R"(<e borderx="10" contentoffsetx="6" deflayoutborderx="4">)") +
                                R"(<normal><image id="img" Oversampling=")" + c.Oversampling + R"("/></normal></e>)");
    ControlPainter control;
    control.Load(element, Style, 0);
    EXPECT_EQ(control.BorderX, c.BorderX) << c.Oversampling << " at " << c.Resize;
    EXPECT_EQ(control.ContentOffsetX, c.ContentX) << c.Oversampling << " at " << c.Resize;
    EXPECT_EQ(control.DefLayoutBorderX, c.LayoutX) << c.Oversampling << " at " << c.Resize;
    EXPECT_EQ(control.Painters[ControlPainter::Normal].Images[0]->Bitmap.GetWidth(), c.ImageWidth);
  }
}

TEST_F(PainterTest, ContrastAndBrightnessTakeSaturatedIntegerPartsAndIgnoreNonFiniteValues) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  // Huge finite values saturate: contrast 1e300 pushes dark to 0 and light to 255, and a huge
  // negative contrast reverses them. Huge brightness makes every pixel 255 or 0, while an infinite
  // or NaN value leaves the pixels as loaded.
  const struct {
    double Contrast, Brightness;
    int Out[3];
  } cases[] = {
      {2.0, 0.0, {0, 127, 255}},   {0.5, 0.1, {94, 152, 188}},  // integer parts 127 and 25, quotients truncated
      {1e300, 0.0, {0, 127, 255}}, {-1e300, 0.0, {255, 127, 0}}, {1.0, 1e300, {255, 255, 255}},
      {1.0, -1e300, {0, 0, 0}},    {inf, 0.0, {10, 127, 200}},   {nan, 0.0, {10, 127, 200}},
      {1.0, -inf, {10, 127, 200}},
  };
  // Three grey pixels, dark, middle and light; contrast 2 keeps the middle one at 127 and spreads
  // the others to the ends.
  ZBitmap& grey = Style.Bitmaps["grey"];
  grey.Create({3, 1});
  grey.At(0, 0) = ZColor(10, 10, 10, 255);
  grey.At(1, 0) = ZColor(127, 127, 127, 255);
  grey.At(2, 0) = ZColor(200, 200, 200, 255);
  for (const auto& c : cases) {
    ZXmlItem element = Document(R"(<normal><image id="grey"/></normal>)");
    ZXmlItem& image = element.GetSubItem("image");
    // Set through ZVariant so the loader gets the exact doubles, including huge, infinite and NaN
    // values.
    image.SetAttribute("changecontrast", ZVariant(c.Contrast));
    image.SetAttribute("changebrightness", ZVariant(c.Brightness));
    Painter painter;
    painter.Load(element, Style, ZTexturedStyle::LoadingDefaults(), 0);
    const ZBitmap& b = painter.Images[0]->Bitmap;
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(b.At(x, 0), ZColor(uint8(c.Out[x]), uint8(c.Out[x]), uint8(c.Out[x]), 255))
          << "contrast " << c.Contrast << " brightness " << c.Brightness << " pixel " << x;
  }
}

TEST_F(PainterTest, ImageErrors) {
  Painter painter;
  // Load is expected to throw a ZException; CatchZ returns it so its message text can be compared
  // verbatim.
  EXPECT_EQ(CatchZ([&] { Load(painter, R"(<normal><image/></normal>)"); }).Message,
            "Could not find required attribute (id).");
  EXPECT_EQ(CatchZ([&] { Load(painter, R"(<normal><image id="nothing"/></normal>)"); }).Message,
            "Cannot find requested resource (x).");
}

TEST_F(PainterTest, KeywordsKeepInheritedValuesWhenAbsentOrEmptyAndFallBackWhenUnknown) {
  // Every keyword is set on the parent element, which the normal painter inherits.
  const char* parent =
      R"(op="Screen" fill="Pattern" gradienttype="Horizontal" cornertype="Triangle" inversion="Inverted")";
  const struct {
    const char* Own;
    ZColorOp::Enum Op;
    uint8 Fill;
    ZGradientType::Enum Gradient;
    ZCornerType::Enum Corner;
    ZControlInversionAlgorithm::Enum Inversion;
  } cases[] = {
      {"", ZColorOp::Screen, ZBitmapFill::Pattern, ZGradientType::Horizontal, ZCornerType::Triangle,
       ZControlInversionAlgorithm::Inverted},
      {R"(op="" fill="" gradienttype="" cornertype="" inversion="")", ZColorOp::Screen, ZBitmapFill::Pattern,
       ZGradientType::VerticalDouble, ZCornerType::Round, ZControlInversionAlgorithm::Automatic},
      {R"(op="x" fill="x" gradienttype="x" cornertype="x" inversion="x")", ZColorOp::AlphaBlend, ZBitmapFill::Stretch,
       ZGradientType::VerticalDouble, ZCornerType::Round, ZControlInversionAlgorithm::Automatic},
      {R"(op="darkenbycontrast" fill="vpattern" gradienttype="horizontal double inverted"
          cornertype="round top line" inversion="by the parent")",
       ZColorOp::DarkenByContrast, ZBitmapFill::VPattern, ZGradientType::HorizontalDoubleInverted,
       ZCornerType::RoundTopLine, ZControlInversionAlgorithm::ByParent},
  };
  // Absent keywords keep the parent's values. Empty ones keep the inherited op and fill but set
  // gradient, corner and inversion to VerticalDouble, Round and Automatic. Unknown ones also give
  // AlphaBlend and Stretch, and matching ignores case and accepts the multi-word names in lower
  // case.
  for (const auto& c : cases) {
    ZXmlItem element = Document(std::string("<e ") + parent + "><normal " + c.Own + "/></e>");
    ControlPainter control;
    control.Load(element, Style, 0);
    const Painter& p = control.Painters[ControlPainter::Normal];
    EXPECT_EQ(p.PainterDefaults.Op, c.Op) << c.Own;
    EXPECT_EQ(p.ImageDefaults.Fill, c.Fill) << c.Own;
    EXPECT_EQ(p.PainterDefaults.GradientType, c.Gradient) << c.Own;
    EXPECT_EQ(p.PainterDefaults.CornerType, c.Corner) << c.Own;
    EXPECT_EQ(p.PainterDefaults.Inversion, c.Inversion) << c.Own;
  }
}

// --- Control painter ------------------------------------------------------------------------

TEST_F(PainterTest, StateChoosesThePainterAndAlpha) {
  // full has hl, clicked and disabled painters and all seven alphas; plain has only normal and
  // focused painters and three alphas.
  const char* full = R"(<e normalalpha="1" Focusedalpha="2" HLalpha="3" FocusedHLalpha="4" Clickedalpha="5"
                          ClickedHLalpha="6" Disabledalpha="7"><normal/><hl/><clicked/><disabled/></e>)";
  const char* plain = R"(<e normalalpha="1" Clickedalpha="5" Disabledalpha="7"><normal/><focused/></e>)";
  using S = ZControlState;
  const struct {
    const char* Xml;
    uint8 State;
    int Painter, Alpha;
  } cases[] = {
      {full, 0, ControlPainter::Disabled, 7},
      {full, S::Enabled, ControlPainter::Normal, 1},
      {full, S::Enabled | S::Hot, ControlPainter::HL, 3},
      {full, S::Enabled | S::Focused, ControlPainter::Normal, 2},  // no focused painter: its alpha still
      {full, S::Enabled | S::Focused | S::Hot, ControlPainter::HL, 4},
      {full, S::Enabled | S::Pushed, ControlPainter::Clicked, 5},
      {full, S::Enabled | S::Pushed | S::Hot, ControlPainter::Clicked, 6},
      {plain, 0, ControlPainter::Normal, 7},
      {plain, S::Enabled | S::Pushed | S::Focused, ControlPainter::Focused, 5},
      {plain, S::Enabled | S::Pushed, ControlPainter::Normal, 5},
  };
  // State 0, not enabled, takes the disabled alpha even where Normal is drawn for want of a
  // disabled painter; in plain, a pushed and focused state takes the focused painter but the
  // clicked alpha.
  for (const auto& c : cases) {
    ZXmlItem element = Document(c.Xml);
    ControlPainter control;
    control.Load(element, Style, 0);
    uint8 alpha = 0;
    const Painter& chosen = control.Choose(ZControlState::Set(c.State), alpha);
    // Choose returns a reference into the Painters array, so the pointer difference gives its
    // index.
    EXPECT_EQ(&chosen - control.Painters, c.Painter) << "state " << int(c.State);
    EXPECT_EQ(alpha, c.Alpha) << "state " << int(c.State);
  }
}

TEST_F(PainterTest, RotateTurnsImagesAndSwapsEveryPair) {
  // A 6 x 2 image that rotation turns into 2 x 6.
  Style.AddCoordinates("bar", 6, 2);
  ZXmlItem element = Document(R"(<e borderx="3" bordery="1" contentoffsetx="5" deflayoutbordery="2">
      <normal width="9" rectangleborderx="4" rectangleofsy="2" hfill="Pattern" minw="20">
      <image id="bar" hcorner="2" minh="3"/></normal></e>)");
  ControlPainter control;
  control.Load(element, Style, 0);
  // Rotate swaps every horizontal setting with its vertical partner, on the images, the painter
  // and the control alike.
  control.Rotate();
  const Painter& p = control.Painters[ControlPainter::Normal];
  const Painter::Image& image = *p.Images[0];
  EXPECT_EQ(image.Bitmap.Size, ZVector2DT<int>(2, 6));
  // Clockwise: the source's top-left pixel lands at the rotated image's top-right, (1, 0).
  EXPECT_EQ(image.Bitmap.At(1, 0), Style.Bitmaps["bar"].At(0, 0)) << "clockwise";
  EXPECT_EQ(ZVector2DT<int>(image.HCorner, image.VCorner), ZVector2DT<int>(0, 2));
  // minh 3 becomes MinW; MinH 20 is the minw the image inherits from normal.
  EXPECT_EQ(ZVector2DT<int>(image.MinW, image.MinH), ZVector2DT<int>(3, 20));
  EXPECT_EQ(ZVector2DT<int>(p.PainterDefaults.Width, p.PainterDefaults.Height), ZVector2DT<int>(2, 9));
  // The rectangle border X of 4 moves to Y, and the rectangle offset Y of 2 moves to X.
  EXPECT_EQ(ZVector2DT<int>(p.PainterDefaults.RectangleBorderX, p.PainterDefaults.RectangleBorderY),
            ZVector2DT<int>(0, 4));
  EXPECT_EQ(ZVector2DT<int>(p.PainterDefaults.RectangleOfsX, p.PainterDefaults.RectangleOfsY), ZVector2DT<int>(2, 0));
  EXPECT_EQ(ZVector2DT<int>(p.ImageDefaults.HFill, p.ImageDefaults.VFill), ZVector2DT<int>(0, ZBitmapFill::Pattern));
  EXPECT_EQ(ZVector2DT<int>(control.BorderX, control.BorderY), ZVector2DT<int>(1, 3));
  EXPECT_EQ(ZVector2DT<int>(control.ContentOffsetX, control.ContentOffsetY), ZVector2DT<int>(0, 5));
  EXPECT_EQ(ZVector2DT<int>(control.DefLayoutBorderX, control.DefLayoutBorderY), ZVector2DT<int>(2, 0));
}

TEST_F(PainterTest, RectangleGradientTakesTheSecondColourByBrightness) {
  const struct {
    const char* Colour;
    ZColor Top, Bottom;
  } cases[] = {{"202020FF", ZColor(0x20, 0x20, 0x20, 255), ZColor(0x30, 0x30, 0x30, 255)},
               {"C0C0C0FF", ZColor(0xC0, 0xC0, 0xC0, 255), ZColor(0xB0, 0xB0, 0xB0, 255)}};
  // A dark colour's second gradient colour is 0x10 lighter and a light one's 0x10 darker, as the
  // expected top and bottom rows show.
  for (const auto& c : cases) {
    Painter painter;
    Load(painter, std::string(R"(<normal gradienttype="Vertical" cornertype="Normal" color=")") + c.Colour + R"("/>)");
    Clear(8, 8, ZColor(0, 0, 0, 255));
    painter.Paint(Control, Drawer, ZRectT<int>(0, 0, 7, 7), 255, 1);
    // Column 3 is away from the edges, so rows 0 and 7 show the two gradient colours.
    EXPECT_EQ(Frame.At(3, 0), c.Top) << c.Colour;
    EXPECT_EQ(Frame.At(3, 7), c.Bottom) << c.Colour;
  }
}

TEST_F(PainterTest, UnstretchedRotatedAndArcImagesDrawAsTheDrawerDoes) {
  Style.AddCoordinates("pic", 10, 6);
  Style.AddCoordinates("arcs", 20, 100);  // five frames of 20 x 20
  // The sweep is 2 pi minus twice the base angle of 0.5; arc angles start at the base angle and
  // advance by a fraction of the sweep.
  const double sweep = 2 * 3.14159265358979323846 - 2 * 0.5;
  double value = 0, start = 0;
  const struct {
    const char* Name;
    const char* Image;
    char Stretch;
    uint8 Rotation, Arc;
    double Value, Start;
    // Draws directly what the painter is expected to produce for that case.
    std::function<void(ZDrawer&, ZBitmap&)> Expected;
  } cases[] = {
      {"unstretched", "pic", 0, 0, 0, 0, 0,
       [](ZDrawer& d, ZBitmap& b) {
         // Stretch 0: the image is placed at its own size inside the area rather than stretched.
         d.AlignedBlt(ZRectT<int>(2, 3, 31, 22), b, ZRectT<int>(0, 0, 9, 5), ZSet<unsigned char>(), uint8(255),
                      ZColorOp::AlphaBlend, ZVector2DT<int>(-1, -1));
       }},
      {"rotated", "pic", 1, 1, 0, 0.3, 0,
       [](ZDrawer& d, ZBitmap& b) {
         // Rotation 1 turns the image by (1 - 2 pi) * 0.3, which is minus the sweep times the
         // value.
         d.RotatedBlt(ZRectT<int>(2, 3, 31, 22), b, ZRectT<int>(0, 0, 9, 5),
                      float((2 * 0.5 - 2 * 3.14159265358979323846) * 0.3), 255, ZColorOp::AlphaBlend);
       }},
      {"part of an arc", "arcs", 1, 0, 1, 0.6, 0.2,
       [sweep](ZDrawer& d, ZBitmap& b) {
         // Value 0.6 picks frame 2 of five, rows 40 to 59, and the arc runs from start 0.2 to
         // value 0.6 of the sweep past the base angle.
         d.StretchBltArc(ZRectT<int>(2, 3, 31, 22), b, ZRectT<int>(0, 40, 19, 59), 0.5 + 0.2 * sweep, 0.5 + 0.6 * sweep,
                         255, ZColorOp::AlphaBlend);
       }},
      {"whole arc", "arcs", 1, 0, 1, 1.0, 0.0,
       [](ZDrawer& d, ZBitmap& b) {
         // Start 0 and value 1.0 pick the last frame, rows 80 to 99, and the full arc is drawn as
         // a plain stretch.
         d.StretchBlt(ZRectT<int>(2, 3, 31, 22), b, ZRectT<int>(0, 80, 19, 99), 255, ZColorOp::AlphaBlend);
       }},
  };
  for (const auto& c : cases) {
    Painter painter;
    Load(painter, std::string(R"(<normal><image id=")") + c.Image + R"("/></normal>)");
    // Set after Load, so each case's values are the ones Paint reads.
    painter.Rotation = c.Rotation;
    painter.Arc = c.Arc;
    painter.BaseAngle = 0.5;
    value = c.Value;
    start = c.Start;
    painter.ValueSource = &value;
    painter.StartSource = &start;
    Clear(40, 30, ZColor(9, 9, 9, 255));
    painter.Paint(Control, Drawer, ZRectT<int>(2, 3, 31, 22), 255, c.Stretch);
    ZBitmap expected;
    expected.Create({40, 30});
    expected.Fill(ZColor(9, 9, 9, 255));
    ZDrawerToZBitmap direct(&expected);
    c.Expected(direct, Style.Bitmaps[c.Image]);
    EXPECT_EQ(Words(Frame), Words(expected)) << c.Name;
  }
}

TEST_F(PainterTest, CopyOperatorBlendsTranslucentRectanglesOverImages) {
  Style.AddFilled("clear", 6, 6, ZColor(0, 0, 0, 0));
  // A half-transparent rectangle colour is expected to be blended over the copied image; an opaque
  // one is copied like the image.
  const struct {
    const char* Colour;
    ZColor Fill;
    ZColorOp::Enum FillOp;
  } cases[] = {{"FF000080", ZColor(255, 0, 0, 0x80), ZColorOp::AlphaBlend},
               {"FF0000FF", ZColor(255, 0, 0, 255), ZColorOp::Copy}};
  for (const auto& c : cases) {
    Painter painter;
    Load(painter, std::string(R"(<normal op="Copy" gradient="0" cornertype="Normal" color=")") + c.Colour +
                      R"("><image id="clear"/></normal>)");
    Clear(6, 6, ZColor(0, 0, 255, 255));
    painter.Paint(Control, Drawer, ZRectT<int>(0, 0, 5, 5), 255, 1);

    ZBitmap expected;
    expected.Create({6, 6});
    expected.Fill(ZColor(0, 0, 255, 255));
    ZDrawerToZBitmap direct(&expected);
    // The fully transparent image is copied first, replacing the blue background.
    direct.BitBlt(ZRectT<int>(0, 0, 5, 5), Style.Bitmaps["clear"], ZVector2DT<int>(0, 0), 255, ZColorOp::Copy);
    ZRectangleDrawParams params;
    params.Rect = ZRectT<int>(0, 0, 5, 5);
    params.FillOp = c.FillOp;
    params.BorderOp = ZColorOp::AlphaBlend;
    params.FillColor = params.FillColor2 = c.Fill;
    params.CornerType = ZCornerType::Normal;
    params.GradientType = ZGradientType::VerticalDouble;
    // The rectangle is painted after the image, so it lies on top.
    direct.PaintRectangle(params);
    EXPECT_EQ(Words(Frame), Words(expected)) << c.Colour;
  }
}

TEST_F(PainterTest, InitializeSizesAndNearestSamplingOfLoneStretchedImages) {
  // 12 x 6 and 4 x 8 images; in rescale mode 1 the first image's scaled size becomes the painter's
  // Width and Height.
  Style.AddFilled("a", 12, 6, ZColor(1, 1, 1, 255));
  Style.AddFilled("b", 4, 8, ZColor(2, 2, 2, 255));
  const struct {
    const char* Xml;
    double Resize;
    int Width, Height;
    bool Nearest;
  } cases[] = {
      {R"(<normal width="3"><image id="a"/></normal>)", 1.0, 12, 6, false},
      {R"(<normal width="3"><image id="a"/></normal>)", 1.5, 18, 9, true},
      {R"(<normal><image id="a"/></normal>)", 0.8, 10, 5, true},
      {R"(<normal><image id="a" hcorner="2"/></normal>)", 1.5, 18, 9, false},
      {R"(<normal><image id="a" fill="Pattern"/></normal>)", 1.5, 18, 9, false},
      {R"(<normal minimalsizebycorners="1"><image id="a" minw="30" minh="2"/><image id="b" minw="10" minh="5"/>
          </normal>)",
       1.0, 30, 5, false},
  };
  // At Resize 0.8 the 12 x 6 image gives 9.6 and 4.8, stored as 10 and 5, and width 3 in the
  // element is replaced by the image width. Nearest sampling is expected for a lone image at
  // Resize 1.5 or 0.8, but not at 1.0, with corners or with a pattern fill. With
  // minimalsizebycorners the size is the largest minw and minh, 30 and 5.
  for (const auto& c : cases) {
    Style.Resize = c.Resize;
    Painter painter;
    Load(painter, c.Xml, 1);
    EXPECT_EQ(painter.PainterDefaults.Width, c.Width) << c.Xml << " at " << c.Resize;
    EXPECT_EQ(painter.PainterDefaults.Height, c.Height) << c.Xml << " at " << c.Resize;
    EXPECT_EQ((painter.Images[0]->Bitmap.Flags & ZBaseBitmap::FlagNoSmoothing) != 0, c.Nearest) << c.Xml;
    EXPECT_EQ(painter.FirstImageSize, painter.Images[0]->Bitmap.Size);
  }
}

TEST_F(PainterTest, DownsampleBringsOversampledImagesToOnePixelPerUnit) {
  Style.AddCoordinates("big", 8, 8);
  Painter painter;
  // Mode 2 keeps the oversampled image at its stored size; Downsample later divides by the
  // oversampling of 2.
  Load(painter, R"(<normal><image id="big" Oversampling="2" hcorner="2" vcorner="1" minh="6"/></normal>)", 2);
  ASSERT_EQ(painter.Images[0]->Bitmap.GetWidth(), 8) << "this mode leaves images as they are";
  painter.Downsample();
  const Painter::Image& image = *painter.Images[0];
  EXPECT_EQ(image.Bitmap.Size, ZVector2DT<int>(4, 4));
  // hcorner 2 becomes 1 and vcorner 1 becomes 0, halves rounded down; minh 6 becomes 3.
  EXPECT_EQ(ZVector2DT<int>(image.HCorner, image.VCorner), ZVector2DT<int>(1, 0));
  EXPECT_EQ(ZVector2DT<int>(image.MinW, image.MinH), ZVector2DT<int>(2, 3));
  EXPECT_EQ(image.Oversampling, 1);
  EXPECT_EQ(painter.FirstImageSize, ZVector2DT<int>(4, 4));
  // Painter size and FirstImageSize follow the halved image.
  EXPECT_EQ(ZVector2DT<int>(painter.PainterDefaults.Width, painter.PainterDefaults.Height), ZVector2DT<int>(4, 4));
}

TEST_F(PainterTest, KnobCompressionOneIsUndoneOnLoading) {
  // AddCoordinates returns the stored bitmap, kept here as the source for the expected result.
  ZBitmap& strip = Style.AddCoordinates("knob", 4, 12);
  Painter painter;
  Load(painter, R"(<normal><image id="knob" knobcompression="1"/></normal>)");
  ZBitmap expected(strip);
  // The expected image is the strip decompressed directly with the same width of 4.
  ZBitmapRepository::DecompressKnobImage1(expected, 4);
  EXPECT_EQ(Words(painter.Images[0]->Bitmap), Words(expected));
}

TEST_F(PainterTest, KnobCompressionTwoTakesTheAlphaPlaneFromItsResource) {
  ZBitmap& strip = Style.AddCoordinates("knob", 2, 6);
  std::string plane;
  // Twelve alpha bytes, one per pixel of the 2 x 6 strip.
  for (int i = 0; i < 12; ++i) plane += char(100 + 9 * i);
  const std::string packed = Packed(plane);
  // A resource library whose blob holds the packed plane, described by a resource entry with id,
  // offset and size, so the painter can fetch it as knobalpha.
  ZResourceLibrary library;
  library.GetBlob().Allocate(int64(packed.size()));
  std::memcpy(library.GetBlob().GetData(), packed.data(), packed.size());
  ZXmlItem& resource = library.GetSubItem(ZStringT<60>("resources")).GetSubItem(ZStringT<60>("resource"));
  resource.SetAttribute("id", ZVariant(ZStringT<60>("knobalpha")));
  resource.SetAttribute("offset", ZVariant(0));
  resource.SetAttribute("size", ZVariant(int(packed.size())));
  library.DetectResources();
  // The style reads knob alpha planes through this pointer, so it must be set before loading.
  Style.Library = &library;

  Painter painter;
  Load(painter, R"(<normal><image id="knob" knobcompression="2"/></normal>)");
  ZBitmap expected(strip);
  ZMemoryStream raw;
  // The expected image uses the raw, unpacked plane in a memory stream.
  Fill(raw, plane);
  ZBitmapRepository::DecompressKnobImage2(expected, 2, raw);
  EXPECT_EQ(Words(painter.Images[0]->Bitmap), Words(expected));

  // Without a library, loading a knobcompression 2 image is expected to fail with this message.
  Style.Library = nullptr;
  EXPECT_EQ(CatchZ([&] { Load(painter, R"(<normal><image id="knob" knobcompression="2"/></normal>)"); }).Message,
            "Style resources have not been loaded.");
}

}  // namespace
}  // namespace ZTexturedStylePaintersTests
