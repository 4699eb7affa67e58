// The skinned XY pad: loading, the handle margin and field rectangle, the
// handle's place, circular pads, the alpha rule, dragging over the shrunk
// field, and pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/ZCustomXYPad.h"
#include "editor/ZEditorControlTest.h"
#include "support/ZSnapshotTest.h"

namespace ZCustomXYPadTests {
namespace {

using namespace ZEditorTest;
using Keys = std::vector<std::pair<const char*, const char*>>;
using Ev = ZSystemEventParams;

// Loads XY pads from key lists and checks their fields, the rectangle the handle may travel in,
// dragging and painted pixels. The pads share the fixture's X and Y values, so setting a ratio
// moves the handle of each pad in the test, and a drag on one pad writes back to the same values.
// Pad loads a pad and gives it a client rectangle, LoadError returns the message of a load that
// fails, and PaintPad draws background and foreground into a bitmap. Tests that change a pad's
// size must renew its client rectangle as well.
class XYPadTest : public EditorControlTest {
protected:
  ZCustomXYPad& Pad(Keys keys, Keys root = {}) {
    Definitions.push_back(std::make_unique<Definition>(root));
    ZCustomXYPad* pad = new ZCustomXYPad(*Window, ZStringT<60>("P"), &X, &Y);
    pad->LoadCustomDefinition(Definitions.back()->Control(keys), &Repository);
    // Follows the load because that is what sets Size. The rectangle's edges are inclusive, hence
    // the -1.
    pad->ClientRect = ZRectT<int>(0, 0, pad->Size.x - 1, pad->Size.y - 1);
    return *pad;
  }
  std::string LoadError(Keys keys) {
    // Declared before the pad, so it is destroyed after it.
    Definition d;
    ZCustomXYPad pad(*Window, ZStringT<60>("P"), &X, &Y);
    return MessageOf([&] { pad.LoadCustomDefinition(d.Control(keys), &Repository); });
  }
  static ZBitmap PaintPad(ZCustomXYPad& pad, ZColor background = ZColor(20, 20, 20, 255)) {
    ZBitmap bitmap;
    // At least one pixel each way, so a pad of zero size still gets a bitmap.
    bitmap.Create(ZVector2DT<int>(std::max(pad.Size.x, 1), std::max(pad.Size.y, 1)));
    bitmap.Fill(background);
    ZDrawerToZBitmap drawer(&bitmap);
    // The background goes first so that the handle lands on top. It has to report success even for
    // pads without an "imagebg".
    EXPECT_TRUE(pad.PaintBackground(drawer));
    pad.Paint(drawer);
    return bitmap;
  }
  TestValue X, Y;
  std::vector<std::unique_ptr<Definition>> Definitions;
};

TEST_F(XYPadTest, LoadingTheKeys) {
  EXPECT_EQ(LoadError({{"size", "440,440"}}), "No images are available for an XY pad.");
  // A picture name that cannot be found gives the same message as no "image" key at all.
  EXPECT_EQ(LoadError({{"image", "missing"}, {"size", "440,440"}}), "No images are available for an XY pad.");
  EXPECT_EQ(LoadError({{"image", "node"}}), "Could not find required attribute (size).");
  // Sizes accept a semicolon as well as a comma. With no "handlesize", the handle size is that of
  // the picture, 32 x 32.
  ZCustomXYPad& plain = Pad({{"image", "node"}, {"size", "440;440"}});
  EXPECT_EQ(plain.Size, ZVector2DT<int>(440, 440));
  EXPECT_EQ(plain.HandleSize, ZVector2DT<int>(32, 32));
  EXPECT_EQ(plain.LineColor, ZColor(0, 0, 0, 255));
  EXPECT_TRUE(plain.ColoredLines);
  EXPECT_FALSE(plain.PaintLines);
  EXPECT_FALSE(plain.PadFlags & ZXYPad::Circular);
  EXPECT_EQ(plain.ControlType, ZControlType::NoBackground);
  // The single number in "handlesize" sets both axes.
  ZCustomXYPad& keyed = Pad({{"image", "node"},
                             {"size", "200,100"},
                             {"handlesize", "64"},
                             {"border", "3,4"},
                             {"resize", "1.5"},
                             {"resizebg", "0.5"},
                             {"circle", "1"},
                             {"coloredlines", "0"},
                             {"paintlines", "1"},
                             {"colorlines", "FF0000FF"},
                             {"bitmapalpha", "100"}});
  EXPECT_EQ(keyed.HandleSize, ZVector2DT<int>(64, 64));
  EXPECT_EQ(keyed.Border, ZVector2DT<int>(3, 4));
  EXPECT_DOUBLE_EQ(keyed.Resize, 1.5);
  EXPECT_DOUBLE_EQ(keyed.ResizeBg, 0.5);
  EXPECT_TRUE(keyed.PadFlags & ZXYPad::Circular);
  EXPECT_EQ(keyed.GetCornerCount(), 4);  // "circle" leaves the corners
  EXPECT_FALSE(keyed.ColoredLines);
  EXPECT_TRUE(keyed.PaintLines);
  EXPECT_EQ(keyed.LineColor, ZColor(255, 0, 0, 255));
  EXPECT_EQ(keyed.BitmapAlpha, 100);
  // Sets the flag explicitly, so the check after the reload proves that "circle" at 0 clears it
  // and does not depend on the first load.
  keyed.PadFlags |= ZXYPad::Circular;
  Definition d;
  keyed.LoadCustomDefinition(d.Control({{"image", "node"}, {"size", "10,10"}, {"circle", "0"}}), &Repository);
  EXPECT_FALSE(keyed.PadFlags & ZXYPad::Circular);
}

TEST_F(XYPadTest, TheHandleMarginShrinksTheFieldAtTheCurrentScale) {
  // Before any paint too: the field is the one the handle is drawn in.
  ZCustomXYPad& pad = Pad({{"image", "node"}, {"size", "440,440"}, {"handlesize", "64"}});
  // Half the handle size, 32, is kept free on each side: 439 - 32 = 407, which leaves a field 376
  // pixels wide.
  EXPECT_EQ(pad.GetFieldRect(), ZRectT<int>(32, 32, 407, 407));
  X.Ratio = Y.Ratio = 0.5;
  const ZColor background(20, 20, 20, 255);
  ZBitmap drawn = PaintPad(pad, background);
  EXPECT_EQ(pad.GetFieldRect(), ZRectT<int>(32, 32, 407, 407));
  // The handle keeps the picture's 32 x 32 around 32 + int(376 x 0.5).
  EXPECT_EQ(pad.GetPointPos().x, 220);
  // A 32 pixel picture centred on 220 covers 204 to 235, so 203 and 236 below are the first pixels
  // outside it.
  EXPECT_EQ(drawn.At(220, 220), ZColor(250, 250, 250, 255));
  EXPECT_EQ(drawn.At(206, 220), ZColor(250, 250, 250, 255));
  EXPECT_EQ(drawn.At(203, 220), background);
  EXPECT_EQ(drawn.At(236, 220), background);
  // Scaled, with a border and the handle's resize factor.
  pad.GuiScale = ZVector2DT<double>(0.5, 0.5);
  pad.Border = ZVector2DT<int>(10, 20);
  pad.Resize = 1.5;
  PaintPad(pad);
  // ax = round(32 x 1.5) = 48: margin 24 + 5, 24 + 10.
  EXPECT_EQ(pad.HandleMargin, ZVector2DT<int>(29, 34));
  EXPECT_EQ(pad.ScaleX(10), 5);

  // A new scale counts at once, before the pad is painted at it.
  pad.GuiScale = ZVector2DT<double>(1, 1);
  // The margin is now 64 x 1.5 / 2 = 48 plus the unscaled border: 58 across and 68 down. The pad's
  // own Size is still 440, so the far edges are 439 - 58 = 381 and 439 - 68 = 371.
  EXPECT_EQ(pad.GetFieldRect(), ZRectT<int>(58, 68, 381, 371));

  // A drag moves the values by the shrunk field's width, whether or not
  // the pad has been painted (a host may deliver the drag first).
  for (const bool painted : {true, false}) {
    ZCustomXYPad& drag = Pad({{"image", "node"}, {"size", "440,440"}, {"handlesize", "64"}});
    if (painted) PaintPad(drag);
    // Reset on each pass, since the drag of the previous one left the value at 0.5.
    X.Ratio = 0.25;
    Ev press;
    press.type = Ev::LeftButtonDown;
    // The handle is drawn around x = 126 at this ratio, so the press is away from it; the drag
    // must add the distance moved and not jump to the pointer.
    press.position = ZVector2DT<int>(200, 200);
    press.flags = Ev::ButtonLeft;
    drag.Event(press);
    // The copy keeps the left button flag, so the move arrives with the button held.
    Ev move = press;
    move.type = Ev::MouseMove;
    // 94 pixels over the field's 376 is 0.25, taking X from 0.25 to 0.5. Over the full 440 it
    // would only reach about 0.46.
    move.position = ZVector2DT<int>(294, 200);
    drag.Event(move);
    EXPECT_NEAR(X.Ratio, 0.5, 1e-9) << (painted ? "painted" : "not yet painted");
  }
}

TEST_F(XYPadTest, CircularPadsAndLines) {
  ZCustomXYPad& pad = Pad({{"image", "node"}, {"size", "200,200"}});
  // Four corners mean an ordinary square pad and leave the flag clear; five set it. The "circle"
  // key differs, setting the flag while the corner count stays 4.
  pad.ConfigureCircularPad(4);
  EXPECT_FALSE(pad.PadFlags & ZXYPad::Circular);
  EXPECT_EQ(pad.GetCornerCount(), 4);
  pad.ConfigureCircularPad(5);
  EXPECT_TRUE(pad.PadFlags & ZXYPad::Circular);
  EXPECT_EQ(pad.GetCornerCount(), 5);
  // "paintlines" on a square pad changes nothing.
  X.Ratio = 0.3;
  Y.Ratio = 0.6;
  ZCustomXYPad& square = Pad({{"image", "node"}, {"size", "200,200"}, {"imagebg", "padbg"}});
  ZCustomXYPad& lined = Pad({{"image", "node"}, {"size", "200,200"}, {"imagebg", "padbg"}, {"paintlines", "1"}});
  // Both pads read the same X and Y, so "paintlines" is the only difference between the pictures.
  // Sampling each seventh pixel keeps the comparison short.
  const ZBitmap a = PaintPad(square), b = PaintPad(lined);
  for (int y = 0; y < 200; y += 7)
    for (int x = 0; x < 200; x += 7) ASSERT_EQ(a.At(x, y), b.At(x, y)) << x << "," << y;
}

TEST_F(XYPadTest, DisabledPadsFollowTheAlphaRule) {
  const ZColor background(20, 20, 20, 255);
  X.Ratio = Y.Ratio = 0.5;
  // "disabledalpha" belongs to the root keys, not the pad's own. At 0 it would hide the pad
  // entirely, but a pad with a disabled picture ignores it and shows that picture at full
  // strength.
  ZCustomXYPad& twin = Pad({{"image", "node"}, {"imagedisabled", "nodedisabled"}, {"size", "100,100"}},
                           {{"disabledalpha", "0"}});
  twin.SetEnabled(0);
  EXPECT_EQ(PaintPad(twin, background).At(50, 50), ZColor(120, 120, 120, 255));
  // Without a disabled picture the alpha applies, and 0 leaves just the background where the
  // handle would be.
  ZCustomXYPad& faded = Pad({{"image", "node"}, {"size", "100,100"}}, {{"disabledalpha", "0"}});
  faded.SetEnabled(0);
  EXPECT_EQ(PaintPad(faded, background).At(50, 50), background);
}

// With "unitsinside" the pad shows both values, named, over the field's
// top edge, drawn over the handle; without it nothing is written there.
TEST_F(XYPadTest, UnitsInsideShowBothValuesByName) {
  X.Text = ZStringT<60>("12.5%");
  Y.Text = ZStringT<60>("60.0%");
  const Keys keys = {{"image", "node"}, {"size", "200,200"}, {"unitsinside", "1"}, {"unitsinsidecolor", "FFFFFFFF"},
                     {"unitsinsidebgcolor", "151312FF"}, {"unitsinsideborder", "6,6"}, {"fontheight", "20"}};
  ZCustomXYPad& named = Pad(keys);
  named.UnitsNames[0] = ZStringT<60>("FREQ");
  named.UnitsNames[1] = ZStringT<60>("HYPE");
  EXPECT_EQ(named.UnitsInside, 1);
  EXPECT_EQ(Narrow(named.GetUnitsText(0)), "FREQ 12.5%");
  EXPECT_EQ(Narrow(named.GetUnitsText(1)), "HYPE 60.0%");
  // The handle at the top left lies under the X box.
  X.Ratio = 0.0;
  Y.Ratio = 1.0;
  const ZBitmap shown = PaintPad(named);
  Keys plainKeys = keys;
  // Index 2 is the "unitsinside" pair, so the order of the keys above matters. The other unit keys
  // stay and must have no effect on their own.
  plainKeys[2].second = "0";
  ZCustomXYPad& plain = Pad(plainKeys);
  const ZBitmap bare = PaintPad(plain);
  // The boxes fill the top rows from the border down; the field below
  // stays as it was.
  int boxPixels = 0, whiteInBoxes = 0, below = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) {
      const bool differs = shown.At(x, y) != bare.At(x, y);
      // Rows above the border of 6 go into the same counter as those below the boxes, so a box
      // starting too high fails too.
      if (y < 6) {
        below += differs;
      } else if (y < 70) {
        boxPixels += differs;
        whiteInBoxes += shown.At(x, y).R > 200 && shown.At(x, y).G > 200 && shown.At(x, y).B > 200;
      } else {
        below += differs;
      }
    }
  // Out of the 200 x 64 = 12800 pixels in rows 6 to 69.
  EXPECT_GT(boxPixels, 2000);
  EXPECT_GT(whiteInBoxes, 20);
  EXPECT_EQ(below, 0);
}

TEST_F(XYPadTest, Pictures) {
  const int cell = 204;
  std::vector<ZBitmap> cells;
  std::vector<std::string> names;
  // Sets scale, size, client rectangle and both ratios before painting, so no picture depends on
  // those of the one before. Hover and enabled state are not reset.
  const auto add = [&](ZCustomXYPad& pad, double x, double y, double scale, const char* name) {
    pad.GuiScale = ZVector2DT<double>(scale, scale);
    pad.Size = ZVector2DT<int>(ZCustomRound(100 * scale), ZCustomRound(100 * scale));
    pad.ClientRect = ZRectT<int>(0, 0, pad.Size.x - 1, pad.Size.y - 1);
    X.Ratio = x;
    Y.Ratio = y;
    cells.push_back(PaintPad(pad));
    names.push_back(name);
  };
  ZCustomXYPad& pad = Pad({{"image", "node"},
                           {"imagedisabled", "nodedisabled"},
                           {"imagebg", "padbg"},
                           {"corner", "8,8"},
                           {"size", "100,100"},
                           {"handlesize", "32"}});
  add(pad, 0, 0, 1, "ratio 0");
  add(pad, 0.5, 0.5, 1, "ratio 0.5");
  add(pad, 1, 1, 1, "ratio 1");
  // Unequal ratios, so swapped or mirrored axes would show in the picture.
  add(pad, 0.25, 0.75, 0.5, "scale 0.5");
  add(pad, 0.25, 0.75, 2, "scale 2");
  pad.MouseInside = true;
  add(pad, 0.5, 0.5, 1, "hovered");
  pad.SetEnabled(0);
  add(pad, 0.5, 0.5, 1, "disabled with image");
  // The lines appear here because the pad is made circular after loading; on a square pad the same
  // key draws nothing.
  ZCustomXYPad& circle = Pad({{"image", "node"}, {"imagebg", "padbg"}, {"size", "100,100"}, {"paintlines", "1"},
                              {"resize", "0.75"}, {"colorbg", "20406080"}});
  circle.ConfigureCircularPad(5);
  add(circle, 0.9, 0.1, 1, "circular with lines");
  // The largest picture is 200 x 200, at scale 2, and fits a cell of 204.
  ZBitmap strip = Strip(cell, cell, cells);
  ZExpectSnapshot(strip, SnapshotsDir + "xypad.png", names, 0);
}

}  // namespace
}  // namespace ZCustomXYPadTests
