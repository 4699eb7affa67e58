// The skinned unit display and text: loading, the highlight bar, the alpha
// rule, and pictures with text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/ZCustomText.h"
#include "editor/ZCustomUnitDisplay.h"
#include "editor/ZEditorControlTest.h"
#include "support/ZSnapshotTest.h"

namespace ZCustomUnitDisplayTests {
namespace {

using namespace ZEditorTest;
using Keys = std::vector<std::pair<const char*, const char*>>;

// Builds unit displays and text controls from in-memory key lists, then checks the fields they
// load, the bar they compute and the pixels they paint. The two helpers create a control on the
// inherited Window, load it and return it ready for inspection. The displays share one Parameter,
// so a test drives them by changing its ratio, origin or text, and a value left by one step still
// applies to the next. Painted results are checked pixel by pixel or gathered into a strip and
// compared with a stored picture.
class UnitDisplayTest : public EditorControlTest {
protected:
  ZCustomUnitDisplay& Display(Keys keys, Keys root = {}) {
    // Kept in the fixture, so the definition outlives this call and stays valid while the test
    // uses the control.
    Definitions.push_back(std::make_unique<Definition>(root));
    ZCustomUnitDisplay* display = new ZCustomUnitDisplay(*Window, ZStringT<60>("U"), Parameter);
    display->LoadCustomDefinition(Definitions.back()->Control(keys), &Repository);
    return *display;
  }
  ZCustomText& Text(Keys keys) {
    Definitions.push_back(std::make_unique<Definition>());
    ZCustomText* text = new ZCustomText(*Window, ZStringT<60>("T"));
    text->LoadCustomDefinition(Definitions.back()->Control(keys), &Repository);
    return *text;
  }
  TestParameter Parameter;
  std::vector<std::unique_ptr<Definition>> Definitions;
};

TEST_F(UnitDisplayTest, LoadingTheKeys) {
  ZCustomUnitDisplay& white = Display({{"hl", "1"}, {"color", "FFFFFFFF"}, {"size", "80,20"}});
  EXPECT_EQ(white.HighlightColor, ZColor(255, 255, 255, 52));
  EXPECT_EQ(white.Size, ZVector2DT<int>(80, 20));
  EXPECT_EQ(white.ControlType, ZControlType::NoBackground);
  EXPECT_EQ(white.Value, &Parameter.Value);
  // The highlight alpha is "hlalpha" scaled by the text colour's alpha plus one: 100 * 129 / 256 =
  // 50. At alpha 255 the factor is exactly 1, which is why the white display above keeps 52.
  const ZColor quarter = Display({{"hl", "1"}, {"color", "10203080"}, {"hlalpha", "100"}}).HighlightColor;
  EXPECT_EQ(quarter, ZColor(0x10, 0x20, 0x30, uint8(100 * 0x81 / 256)));
  // An explicit "hlcolor" is taken whole, its alpha 0x44 included. With no "hlcorner" given, the
  // bar's corner comes from "corner".
  ZCustomUnitDisplay& own = Display({{"hl", "2"}, {"hlcolor", "11223344"}, {"hlround", "4"}, {"corner", "6,6"}});
  EXPECT_EQ(own.HighlightColor, ZColor(0x11, 0x22, 0x33, 0x44));
  EXPECT_EQ(own.HighlightRound, 4);
  EXPECT_EQ(own.HighlightCorner, ZVector2DT<int>(6, 6));
  // With "hl" at 0 the other highlight keys have no effect, so the bar stays fully transparent.
  ZCustomUnitDisplay& off = Display({{"hl", "0"}, {"hlcolor", "FFFFFFFF"}, {"hlround", "4"}});
  EXPECT_EQ(off.HighlightColor.A, 0);
  EXPECT_EQ(off.HighlightRound, 0);
  // Without "size" the picture's own size counts; with neither, the display is 0 x 0.
  EXPECT_EQ(Display({{"image", "panel"}}).Size, ZVector2DT<int>(60, 24));
  EXPECT_EQ(Display({}).Size, ZVector2DT<int>(0, 0));
}

// On a 101 pixel track the last pixel is 100, so ratio 0.25 with origin 0.5 gives 25 to 50. From
// is the smaller end whichever side the value lies on, and ratios outside 0 to 1 are clamped: 3
// ends at 100, -1 at 0.
TEST_F(UnitDisplayTest, TheHighlightBarRunsFromTheOriginToTheValue) {
  ZCustomUnitDisplay& d = Display({{"hl", "1"}, {"hlcolor", "FFFFFFFF"}, {"size", "101,20"}});
  const struct {
    double Ratio, Origin;
    int From, To;
  } cases[] = {{0.25, 0.5, 25, 50}, {0.5, 0.5, 50, 50}, {1, 0, 0, 100}, {3, 0, 0, 100}, {-1, 0.2, 0, 20}};
  for (const auto& c : cases) {
    Parameter.Value.Ratio = c.Ratio;
    Parameter.Value.Origin = c.Origin;
    const ZCustomUnitDisplay::Bar bar = d.GetHighlightBar(101, 20, 1);
    EXPECT_EQ(bar.From, c.From) << c.Ratio;
    EXPECT_EQ(bar.To, c.To) << c.Ratio;
  }
  // Corners, offset and border narrow the track.
  ZCustomUnitDisplay& framed =
      Display({{"hl", "1"}, {"size", "101,20"}, {"hlcorner", "4,2"}, {"hloffset", "1,0"}, {"hlborder", "2,1"}});
  framed.GuiScale = ZVector2DT<double>(2, 2);
  // The width and height passed in are already scaled; only the keys are multiplied by 2. Corner
  // and border move both sides inwards while the offset shifts them together, giving a track of
  // 14, 6, 90, 13.
  const ZCustomUnitDisplay::Bar bar = framed.GetHighlightBar(101, 20, 2);
  EXPECT_EQ(bar.Track, ZRectT<int>(8 + 2 + 4, 4 + 0 + 2, (100 - 8) + 2 - 4, (19 - 4) + 0 - 2));
}

TEST_F(UnitDisplayTest, PaintingTheBarAndTheText) {
  Parameter.Value.Text = ZStringT<60>("");
  ZCustomUnitDisplay& d = Display({{"hl", "1"}, {"hlcolor", "F0A030A0"}, {"color", "FFFFFFFF"}, {"size", "100,24"},
                                   {"image", "panel"}, {"fontheight", "14"}});
  const ZColor background(20, 20, 20, 255);
  ZBitmap drawn = Paint(d);
  EXPECT_EQ(drawn.At(50, 12), background);  // an empty text paints nothing at all
  Parameter.Value.Text = ZStringT<60>("-3.5 dB");
  Parameter.Value.Ratio = 0.25;
  Parameter.Value.Origin = 0.5;

  std::vector<ZBitmap> cells;
  std::vector<std::string> names;
  const auto add = [&](ZCustomUnitDisplay& display, double scale, const char* name) {
    display.GuiScale = ZVector2DT<double>(scale, scale);
    // Computed from 100 x 24 and not from the current size, so repeated calls on one display do
    // not compound the scale.
    display.Size = ZVector2DT<int>(int(100 * scale), int(24 * scale));
    cells.push_back(Paint(display));
    names.push_back(name);
  };
  for (double r : {0.0, 0.25, 0.5, 1.0}) {
    Parameter.Value.Ratio = r;
    add(d, 1, "ratio");
  }
  Parameter.Value.Ratio = 0.25;
  add(d, 0.5, "scale 0.5");
  add(d, 2, "scale 2");
  ZCustomUnitDisplay& rounded =
      Display({{"hl", "1"}, {"hlcolor", "F0A030FF"}, {"hlround", "8"}, {"size", "100,24"}, {"image", "panel"},
               {"corner", "6,6"}, {"color", "FFFFFFFF"}, {"fontheight", "14"}});
  add(rounded, 1, "rounded");
  // From origin 0 to ratio 1 the bar fills the track and meets both of its ends, unlike the
  // picture before, where it touches neither.
  Parameter.Value.Ratio = 1;
  Parameter.Value.Origin = 0;
  add(rounded, 1, "rounded full");
  // The space in "-3.5 dB" becomes the line break, hence the smaller font.
  ZCustomUnitDisplay& faded = Display({{"hl", "1"}, {"size", "100,24"}, {"image", "panel"}, {"color", "FFFFFFFF"},
                                       {"spaceisnewline", "1"}, {"fontheight", "10"}},
                                      {{"disabledalpha", "90"}});
  faded.SetEnabled(0);
  add(faded, 1, "disabled two lines");
  ZBitmap strip = Strip(200, 48, cells);
  ZExpectSnapshot(strip, SnapshotsDir + "units.png", names, 2);

  // Square ends where the bar meets neither end of the track: the pixel at
  // the bar's start corner is filled.
  Parameter.Value.Ratio = 0.25;
  // Set again because the pictures above left the ratio at 1 and the origin at 0.
  Parameter.Value.Origin = 0.5;
  ZCustomUnitDisplay& square = Display({{"hl", "1"}, {"hlcolor", "FF0000FF"}, {"hlround", "8"}, {"size", "101,24"}});
  // A single space is not an empty text, so the bar is painted, yet no glyph covers the pixels
  // read below.
  Parameter.Value.Text = ZStringT<60>(" ");
  drawn = Paint(square);
  // Opposite corners of the bar, which covers columns 25 to 50; a rounding of 8 would have cut
  // both off. Columns 24 and 51 lie just outside.
  EXPECT_EQ(drawn.At(25, 0), ZColor(255, 0, 0));
  EXPECT_EQ(drawn.At(50, 23), ZColor(255, 0, 0));
  EXPECT_EQ(drawn.At(24, 12), background);
  EXPECT_EQ(drawn.At(51, 12), background);
  // White at alpha 52 over the background.
  ZCustomUnitDisplay& white = Display({{"hl", "1"}, {"color", "FFFFFFFF"}, {"size", "101,24"}});
  drawn = Paint(white);
  // Adding 127 rounds the division to nearest: (4060 + 13260 + 127) / 255 = 68.
  const int expected = (20 * (255 - 52) + 255 * 52 + 127) / 255;
  EXPECT_NEAR(drawn.At(30, 12).R, expected, 1);
}

TEST_F(UnitDisplayTest, TextsShowProcessedLabelsAndPassClicksOn) {
  ZCustomText& empty = Text({{"size", "80,20"}});
  EXPECT_EQ(empty.Size, ZVector2DT<int>(80, 20));
  EXPECT_TRUE(empty.IgnoresMouse);
  const ZColor background(20, 20, 20, 255);
  ZBitmap drawn = Paint(empty);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 80; ++x) ASSERT_EQ(drawn.At(x, y), background);
  Definition d;
  ZCustomText missing(*Window, ZStringT<60>("M"));
  // Unlike the display, which falls back to 0 x 0, a text control must be given its size.
  EXPECT_EQ(MessageOf([&] { missing.LoadCustomDefinition(d.Control({{"text", "x"}}), &Repository); }),
            "Could not find required attribute (size).");

  // The caret becomes a line break and "uppercase" changes the stored text, not just its drawing.
  ZCustomText& label = Text({{"text", "mix^level"}, {"uppercase", "1"}, {"size", "100,48"}, {"color", "F0F0F0FF"}});
  EXPECT_EQ(Narrow(label.Text), "MIX\nLEVEL");
  std::vector<ZBitmap> cells{Paint(label)};
  label.SetEnabled(0);
  cells.push_back(Paint(label));
  // Enabled again because the click test at the end uses this same label.
  label.SetEnabled(1);
  ZCustomText& shifted = Text({{"text", "Left"}, {"fontlayout", "left"}, {"fontshift", "6,-4"}, {"size", "100,48"},
                               {"color", "30C0F0FF"}, {"fontheight", "16"}});
  cells.push_back(Paint(shifted));
  ZBitmap strip = Strip(100, 48, cells);
  ZExpectSnapshot(strip, SnapshotsDir + "text.png", {"label", "disabled", "left shifted"}, 2);

  // Clicks reach the control underneath.
  // Every label made so far lies over the control made now.
  ZControl* below = new ZControl(*Window, ZStringT<60>("below"));
  below->Size = ZVector2DT<int>(100, 100);
  ZCustomText& over = label;
  // No layout pass runs here, so the absolute position and the visible rectangle, whose edges are
  // inclusive, are filled in by hand for the hit test.
  for (ZControl* c : {below, static_cast<ZControl*>(&over)}) {
    c->TotalPos = c->Pos;
    c->VisibleRect = ZRectT<int>(c->Pos.x, c->Pos.y, c->Pos.x + c->Size.x - 1, c->Pos.y + c->Size.y - 1);
  }
  Window->VisibleRect = ZRectT<int>(0, 0, 399, 299);
  EXPECT_EQ(Window->ControlAtPos(ZVector2DT<int>(10, 10), 0), below);
}

}  // namespace
}  // namespace ZCustomUnitDisplayTests
