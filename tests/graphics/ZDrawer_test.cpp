/*
 * Tests the drawing logic that ZDrawer builds on top of its primitive calls, using Recorder, a
 * ZDrawer whose primitives append a text line per call to Log instead of drawing. Each test runs
 * the shared logic, such as origin translation in sub-drawers, clip guards, text shadows, aligned
 * and stretched blits, nine-slice scaling, gradients and rectangle shapes, and then compares the
 * recorded calls with the expected list. Rectangles are logged as (left,top,right,bottom) with
 * inclusive edges and colours as eight lowercase hex digits R, G, B, A. A sub-drawer built on a
 * Recorder forwards each call with its origin added, so the log always shows painter coordinates.
 */
#include "graphics/ZDrawer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ZException.h"
#include "graphics/ZAlphaMask.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerUsingStyle.h"
#include "graphics/ZFont.h"
#include "gui/ZControl.h"
#include "support/ZStreamTest.h"

namespace ZDrawerTests {
namespace {

using P = ZVector2DT<int>;
using R = ZRectT<int>;

std::string Text(const R& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}
std::string Text(const P& p) { return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")"; }
// Eight lowercase hex digits, red first and alpha last; the buffer holds the eight digits plus the
// terminator.
std::string Text(const ZColor& c) {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x", c.R, c.G, c.B, c.A);
  return hex;
}

// A painter that writes down what it is asked to draw.
class Recorder : public ZDrawer {
public:
  // A fixed 200 x 100 size, so sub-drawer sizes can be checked by subtraction: origin x 10 gives
  // width 190.
  int GetWidth() override { return 200; }
  int GetHeight() override { return 100; }
  ZRectT<int> GetClipRect() const override { return Clip; }
  // Only SetClipRect logs, so the log shows every clip change a helper makes, while reads through
  // GetClipRect leave no trace.
  void SetClipRect(const R& r) override {
    Clip = r;
    Log.push_back("clip" + Text(r));
  }
  void PatBltFromRect(R d, ZBitmap&, R s, uint8 a, ZColorOp::Enum) override {
    Log.push_back("pat" + Text(d) + Text(s) + std::to_string(a));
  }
  void BitBlt(R d, ZBitmap&, P s, uint8 a, ZColorOp::Enum) override {
    Log.push_back("blt" + Text(d) + Text(s) + std::to_string(a));
  }
  void AlphaMask(R d, ZAlphaMask&, P s, ZColor c, ZColorOp::Enum) override {
    Log.push_back("mask" + Text(d) + Text(s) + Text(c));
  }
  void StretchBlt(R d, ZBitmap&, R s, uint8 a, ZColorOp::Enum) override {
    Log.push_back("stretch" + Text(d) + Text(s) + std::to_string(a));
  }
  void StretchBltH(R d, ZBitmap&, R s, uint8, ZColorOp::Enum) override { Log.push_back("stretchH" + Text(d) + Text(s)); }
  void StretchBltV(R d, ZBitmap&, R s, uint8, ZColorOp::Enum) override { Log.push_back("stretchV" + Text(d) + Text(s)); }
  void AlignedTextOutCore(ZFont&, R r, const ZStringT<60>&, ZSet<char>, ZColor c, ZColorOp::Enum) override {
    Log.push_back("text" + Text(r) + Text(c));
  }
  void Line(const P& a, const P& b, const ZLineParams&) override { Log.push_back("line" + Text(a) + Text(b)); }
  void Rectangle(R r, ZColor c, ZColorOp::Enum) override { Log.push_back("rect" + Text(r) + Text(c)); }
  void FillRectangle(R r, ZColor c, ZColorOp::Enum) override { Log.push_back("fill" + Text(r) + Text(c)); }
  // The orientation is logged as a number; with Expand set, the base gradient code also runs and
  // its strips appear as fill entries after this one.
  void FillRectangleGradient(R r, ZColor a, ZColor b, ZOrientation::Enum o, ZColorOp::Enum op) override {
    Log.push_back("gradient" + Text(r) + Text(a) + Text(b) + std::to_string(o));
    if (Expand) FillRectangleGradientDefault(r, a, b, o, op);
  }
  void RoundRectangle(R r, int radius, ZColor, ZColorOp::Enum) override {
    Log.push_back("round" + Text(r) + std::to_string(radius));
  }
  void FillRoundRectangle(R r, int radius, ZColor, ZColorOp::Enum) override {
    Log.push_back("fillround" + Text(r) + std::to_string(radius));
  }
  void FillCircle(P c, int radius, ZColor, ZColorOp::Enum) override {
    // The clip in force is logged with the disc, since rounded corners are drawn as discs cut by a
    // clip.
    Log.push_back("disc" + Text(c) + std::to_string(radius) + "in" + Text(Clip));
  }
  void PolyLine(ZPolygonT<P>& polygon, const ZLineParams&, const P& offset) override {
    std::string s = "polyline" + Text(offset);
    for (int i = 0; i < polygon.GetCount(); ++i) s += Text(polygon[i]);
    Log.push_back(s);
  }
  void FillPolygon(ZPolygonT<P>& polygon, ZColor, ZColorOp::Enum, const P&) override {
    std::string s = "polygon";
    for (int i = 0; i < polygon.GetCount(); ++i) s += Text(polygon[i]);
    Log.push_back(s);
  }

  // The inclusive whole-surface clip for the 200 x 100 size.
  R Clip = R(0, 0, 199, 99);
  bool Expand = false;
  std::vector<std::string> Log;
};

using Log = std::vector<std::string>;

TEST(ZDrawerTest, SubDrawersForwardWithTheirOrigin) {
  Recorder painter;
  painter.Clip = R(10, 20, 99, 99);
  // Calls on sub are forwarded to painter with (10, 20) added.
  ZDrawer sub(&painter, P(10, 20));
  sub.FillRectangle(R(0, 0, 4, 4), ZColor(1, 2, 3, 4), ZColorOp::AlphaBlend);
  // The clip reads back in the sub-drawer's own coordinates: (10, 20, 99, 99) minus the origin
  // gives (0, 0, 89, 79).
  EXPECT_EQ(sub.GetClipRect(), R(0, 0, 89, 79));
  EXPECT_EQ(sub.GetWidth(), 190);
  EXPECT_EQ(ZDrawer(&painter, P(30, 0)).GetWidth(), 170);
  // An explicit width and height of 12 and 7 replace the size derived from the parent.
  EXPECT_EQ(ZDrawer(&painter, P(30, 0), 12, 7).GetHeight(), 7);
  sub.SetClipRect(R(1, 1, 2, 2));
  ZPolygonT<P> polygon;
  polygon.Add(P(1, 2));
  sub.PolyLine(polygon, ZLineParams{}, P(3, 3));
  // The origin is added to the offset passed along, (3, 3) + (10, 20) = (13, 23), and the caller's
  // polygon keeps its points.
  EXPECT_EQ(polygon[0], P(1, 2));
  sub.Line(P(0, 0), P(1, 1), ZLineParams{});
  ZBitmap bitmap({2, 2});
  // BitBltImage arrives as a BitBlt with the destination moved and the source position (1, 0)
  // unchanged.
  sub.BitBltImage(R(0, 0, 1, 1), bitmap, P(1, 0), 9, ZColorOp::AlphaBlend);
  EXPECT_EQ(painter.Log, (Log{"fill(10,20,14,24)01020304", "clip(11,21,12,22)", "polyline(13,23)(1,2)",
                              "line(10,20)(11,21)", "blt(10,20,11,21)(1,0)9"}));
}

// A control may be as large as the int range (a list box of 2^31 - 1
// columns asks for that width): its rectangles stay at the range's ends.
TEST(ZDrawerTest, SubDrawersHoldMovedRectanglesToTheIntRange) {
  Recorder painter;
  ZDrawer sub(&painter, P(4, -4));
  // INT_MIN + 2 moved by -4 and INT_MAX - 2 moved by 4 would overflow; the log shows them held at
  // INT_MIN and INT_MAX, while the bottom 9 becomes 5.
  sub.FillRoundRectangle(R(0, INT_MIN + 2, INT_MAX - 2, 9), 3, ZColor(), ZColorOp::Copy);
  sub.Rectangle(R(-8, 0, 1, 2), ZColor(1, 2, 3, 4), ZColorOp::Copy);
  EXPECT_EQ(painter.Log, (Log{"fillround(4," + std::to_string(INT_MIN) + "," + std::to_string(INT_MAX) + ",5)3",
                              "rect(-4,-4,5,-2)01020304"}));
}

TEST(ZDrawerTest, ClipGuardsNarrowAndRestore) {
  Recorder painter;
  painter.Clip = R(10, 10, 50, 50);
  {
    // With the flag 1 the guard saves the current clip and sets its overlap with the given
    // rectangle.
    ZClipRect guard(painter, R(0, 0, 20, 20), 1);
    EXPECT_FALSE(guard.Empty);
    EXPECT_EQ(painter.Clip, R(10, 10, 20, 20));
    // Set intersects with the clip saved at construction, not with the narrowed one, so (40, 40,
    // 90, 90) gives (40, 40, 50, 50).
    guard.Set(R(40, 40, 90, 90), 1);  // against the saved rectangle
    EXPECT_EQ(painter.Clip, R(40, 40, 50, 50));
    guard.Set(R(60, 60, 70, 70), 1);  // empty: flag only
    EXPECT_TRUE(guard.Empty);
    EXPECT_EQ(painter.Clip, R(40, 40, 50, 50));
  }
  // Leaving scope restores the saved clip.
  EXPECT_EQ(painter.Clip, R(10, 10, 50, 50));
  painter.Log.clear();
  {
    // No overlap: Empty is set, and the log shows this guard sets no clip and restores none.
    ZClipRect miss(painter, R(60, 0, 70, 5), 1);
    EXPECT_TRUE(miss.Empty);
    // With the flag 0 the rectangle is set as given, even outside the current clip, and is
    // restored when the guard ends.
    ZClipRect plain(painter, R(60, 0, 70, 5), 0);
    EXPECT_FALSE(plain.Empty);
  }
  EXPECT_EQ(painter.Log, (Log{"clip(60,0,70,5)", "clip(10,10,50,50)"}));
}

struct ShadowCase {
  // The shadow alpha given to both sub-drawers in the chain.
  uint8 ShadowAlpha;
  uint8 ColourAlpha;
  int LineHeight;
  Log Expected;
};

// The text lands with every origin of the chain; the shadow comes first.
TEST(ZDrawerTest, TextShadowRule) {
  // In the first case the shadow is drawn one pixel right and down in the inverted colour (255 -
  // 245 = 0x0a, 255 - 235 = 0x14, 255 - 215 = 0x28); a shadow alpha of 1, a line height of 10 or a
  // colour alpha of 0 leave it out, and alpha 0 draws nothing at all.
  const ShadowCase cases[] = {
      {255, 255, 11, {"text(16,27,26,37)0a1428ff", "text(15,26,25,36)f5ebd7ff"}},
      {1, 254, 12, {"text(15,26,25,36)f5ebd7fe"}},
      {255, 255, 10, {"text(15,26,25,36)f5ebd7ff"}},
      {255, 0, 20, {}},
  };
  for (const ShadowCase& c : cases) {
    Recorder painter;
    ZDrawer control(&painter, P(10, 20), 0, 0, c.ShadowAlpha);
    ZDrawer overlay(&control, P(5, 6), 0, 0, c.ShadowAlpha);
    ZFont font;
    font.Processor = new ZFontProcessor;  // private: the font deletes it
    font.Processor->LineHeight = c.LineHeight;
    // The rectangle passes through both origins: (0, 0, 10, 10) + (5, 6) + (10, 20) gives (15, 26,
    // 25, 36).
    overlay.AlignedTextOut(font, R(0, 0, 10, 10), "x", 0, ZColor(245, 235, 215, c.ColourAlpha), ZColorOp::AlphaBlend);
    EXPECT_EQ(painter.Log, c.Expected);
  }
  Recorder painter;
  ZDrawer sub(&painter, P(10, 20));
  ZFont none;
  // A font with no processor draws nothing.
  sub.AlignedTextOut(none, R(0, 0, 1, 1), "x", 0, ZColor(1, 1, 1, 255), ZColorOp::AlphaBlend);
  ZFont font;
  font.Processor = new ZFontProcessor;
  // Calling the core directly skips the forwarding, so the log holds the rectangle untranslated.
  sub.AlignedTextOutCore(font, R(0, 0, 1, 1), "x", 0, ZColor(1, 1, 1, 255), ZColorOp::AlphaBlend);
  EXPECT_EQ(painter.Log, (Log{"text(0,0,1,1)010101ff"}));
}

std::vector<std::string> FatalReports;
// Stands in for the fatal-exception hook and keeps each report as narrow text for comparison.
void RecordFatal(const ZStringT<60>& text) { FatalReports.push_back(Narrow(text)); }

// Text never lets an exception out; only other exceptions are reported.
TEST(ZDrawerTest, TextGuard) {
  // Throws either a ZException or a std::runtime_error from the core text call, chosen by
  // Framework.
  struct Throwing : Recorder {
    bool Framework = false;
    void AlignedTextOutCore(ZFont&, R, const ZStringT<60>&, ZSet<char>, ZColor, ZColorOp::Enum) override {
      if (Framework) throw ZException("", "Expected.", 0);
      throw std::runtime_error("unexpected");
    }
  } painter;
  ZFont font;
  font.Processor = new ZFontProcessor;
  FatalReports.clear();
  ZSetFatalExceptionHookForTesting(RecordFatal);
  painter.AlignedTextOut(font, R(0, 0, 9, 9), "x", 0, ZColor(1, 1, 1, 255), ZColorOp::AlphaBlend);
  painter.Framework = true;
  painter.AlignedTextOut(font, R(0, 0, 9, 9), "x", 0, ZColor(1, 1, 1, 255), ZColorOp::AlphaBlend);
  ZSetFatalExceptionHookForTesting(nullptr);
  // Only the std::runtime_error is reported; the ZException is swallowed silently.
  EXPECT_EQ(FatalReports, (std::vector<std::string>{"SYSTEM EXCEPTION! ZDrawer::AlignedTextOut"}));
}

TEST(ZDrawerTest, AlignedBltShrinksOnlyAndPlaces) {
  Recorder painter;
  ZBitmap bitmap({100, 50});
  // The 100 x 50 source is scaled down to 50 x 25 to fit the 50 x 50 destination and centred
  // vertically: top 13, bottom 37.
  painter.AlignedBlt<ZBitmap, unsigned char>(R(0, 0, 49, 49), bitmap, R(0, 0, 99, 49), 0, 200, ZColorOp::AlphaBlend,
                                             P(100, 50));
  // A 10 x 5 source is not enlarged; these flags put it in the bottom right corner: 49 - 9 = 40
  // and 49 - 4 = 45.
  painter.AlignedBlt<ZBitmap, unsigned char>(R(0, 0, 49, 49), bitmap, R(0, 0, 9, 4), 0x10 | 2, 200,
                                             ZColorOp::AlphaBlend, P(-1, -1));
  painter.AlignedBlt<ZBitmap, unsigned char>(R(0, 0, 49, 49), bitmap, R(0, 0, 9, 4), 4 | 8, 200,
                                             ZColorOp::AlphaBlend, P(-1, -1));
  // A destination one pixel wide records nothing.
  painter.AlignedBlt<ZBitmap, unsigned char>(R(0, 0, 0, 49), bitmap, R(0, 0, 9, 4), 0, 200, ZColorOp::AlphaBlend,
                                             P(-1, -1));
  ZAlphaMask mask;
  mask.Create({10, 5});
  // The mask variant passes its colour where bitmaps pass alpha, and logs it with the mask call.
  painter.AlignedBlt<ZAlphaMask, ZColor>(R(0, 0, 49, 49), mask, R(0, 0, 9, 4), 1 | 8, ZColor(1, 2, 3, 4),
                                         ZColorOp::AlphaBlend, P(-1, -1));
  EXPECT_EQ(painter.Log, (Log{"stretch(0,13,49,37)(0,0,99,49)200", "blt(40,45,49,49)(0,0)200",
                              "stretch(0,0,49,4)(0,0,9,4)200", "mask(0,0,9,4)(0,0)01020304"}));
}

TEST(ZDrawerTest, FillBltAndStretches) {
  Recorder painter;
  ZBitmap bitmap({10, 20}), empty;
  // Mode 4 becomes a pattern blit and mode 3 a vertical stretch; mode 1 records nothing here.
  painter.FillBlt(R(0, 0, 9, 9), bitmap, R(0, 0, 4, 4), 4, 255, ZColorOp::AlphaBlend);
  painter.FillBlt(R(0, 0, 9, 9), bitmap, R(0, 0, 4, 4), 3, 255, ZColorOp::AlphaBlend);
  painter.FillBlt(R(0, 0, 9, 9), bitmap, R(0, 0, 4, 4), 1, 255, ZColorOp::AlphaBlend);
  // An empty bitmap returns before the mode is checked, while mode 8 and the other unhandled value
  // throw ZException for a real bitmap.
  painter.FillBlt(R(0, 0, 9, 9), empty, R(0, 0, 4, 4), 8, 255, ZColorOp::AlphaBlend);
  EXPECT_THROW(painter.FillBlt(R(0, 0, 9, 9), bitmap, R(0, 0, 4, 4), 8, 255, ZColorOp::AlphaBlend), ZException);
  EXPECT_THROW(painter.FillBlt(R(0, 0, 9, 9), bitmap, R(0, 0, 4, 4), char(-1) & ~4, 255, ZColorOp::AlphaBlend),
               ZException);
  // Centred at (10, 10) with size 5 x 4: left 10 - 2 = 8, right 12; top 10 - 2 = 8, bottom 11; the
  // whole 10 x 20 source is used.
  painter.StretchBltCenter(P(10, 10), bitmap, P(5, 4), 7, ZColorOp::AlphaBlend);
  // The bitmap is scaled by 20 / 10 = 2 to width 20, so its 20 rows fill rows 0 to 39; clear
  // colour leaves the rest unfilled.
  painter.StretchBltBottomStretch(R(0, 0, 19, 99), bitmap, 0, ZColor(0, 0, 0, 0), 255, ZColorOp::AlphaBlend);
  // With 5 the top 15 source rows scale to 0..29 and the last 5 rows stretch over the remaining
  // 30..99.
  painter.StretchBltBottomStretch(R(0, 0, 19, 99), bitmap, 5, ZColor(0, 0, 0, 0), 255, ZColorOp::AlphaBlend);
  // With an opaque colour and alpha 128 the rows below the picture, 40..99, are filled with the
  // colour at alpha 0x80.
  painter.StretchBltBottomStretch(R(0, 0, 19, 99), bitmap, 0, ZColor(9, 9, 9, 255), 128, ZColorOp::AlphaBlend);
  painter.StretchBltBottomStretch(R(0, 0, 19, 99), empty, 0, ZColor(9, 9, 9, 255), 128, ZColorOp::AlphaBlend);
  EXPECT_EQ(painter.Log, (Log{"pat(0,0,9,9)(0,0,4,4)255", "stretchV(0,0,9,9)(0,0,4,4)",
                              "stretch(8,8,12,11)(0,0,9,19)7", "stretch(0,0,19,39)(0,0,9,19)255",
                              "stretch(0,0,19,29)(0,0,9,14)255", "stretch(0,30,19,99)(0,15,9,19)255",
                              "stretch(0,0,19,39)(0,0,9,19)128", "fill(0,40,19,99)09090980"}));
}

TEST(ZDrawerTest, NineSliceCases) {
  ZBitmap big({20, 20}), nine({9, 9}), empty;
  Recorder painter;
  // The source's own size at scale 1: one blit.
  EXPECT_EQ(painter.StretchBltWithCorners(R(5, 5, 24, 24), big, R(0, 0, 19, 19), P(6, 6), 0, 0, 0, 255,
                                          ZColorOp::AlphaBlend, 1.0),
            1.0);
  EXPECT_EQ(painter.Log, (Log{"blt(5,5,24,24)(0,0)255"}));
  // Scale 2: nine pieces, corners of 12 stretched from 6.
  painter.Log.clear();
  // At scale 2 the corners of 6 become 12, edges stretch between them, and the centre stretches
  // 6..13 to 12..27.
  EXPECT_EQ(painter.StretchBltWithCorners(R(0, 0, 39, 39), big, R(0, 0, 19, 19), P(6, 6), 0, 0, 0, 255,
                                          ZColorOp::AlphaBlend, 2.0),
            2.0);
  EXPECT_EQ(painter.Log,
            (Log{"stretch(12,0,27,11)(6,0,13,5)255", "stretch(12,28,27,39)(6,14,13,19)255",
                 "stretch(0,0,11,11)(0,0,5,5)255", "stretch(0,28,11,39)(0,14,5,19)255",
                 "stretch(28,0,39,11)(14,0,19,5)255", "stretch(28,28,39,39)(14,14,19,19)255",
                 "stretch(0,12,11,27)(0,6,5,13)255", "stretch(28,12,39,27)(14,6,19,13)255",
                 "stretch(12,12,27,27)(6,6,13,13)255"}));
  // Corners larger than half the bitmap shrink to 4; corner (0, 5) draws no
  // corners and no side edges.
  painter.Log.clear();
  // Corners of 8 on a 9 x 9 bitmap are cut to 4, so the top left corner is blitted as (0, 0, 3,
  // 3).
  painter.StretchBltWithCorners(R(0, 0, 29, 29), nine, R(0, 0, 8, 8), P(8, 8), 0, 0, 0, 255, ZColorOp::AlphaBlend,
                                1.0);
  EXPECT_EQ(painter.Log.size(), 9u);
  EXPECT_EQ(painter.Log[2], "blt(0,0,3,3)(0,0)255");
  painter.Log.clear();
  painter.StretchBltWithCorners(R(0, 0, 29, 29), nine, R(0, 0, 8, 8), P(0, 5), 3, 3, 3, 255, ZColorOp::AlphaBlend,
                                1.0);
  EXPECT_EQ(painter.Log, (Log{"pat(0,0,29,3)(0,0,8,3)255", "pat(0,26,29,29)(0,5,8,8)255",
                              "pat(0,4,29,25)(0,4,8,4)255"}));
  // Too small a destination shrinks the corners uniformly.
  painter.Log.clear();
  // A 10-pixel width cannot hold two corners of 8, so all corners shrink by the returned factor
  // 0.5625 and the 8-pixel corner lands in 4 pixels.
  EXPECT_DOUBLE_EQ(painter.StretchBltWithCorners(R(0, 0, 9, 99), big, R(0, 0, 19, 19), P(8, 8), 0, 0, 0, 255,
                                                 ZColorOp::AlphaBlend, 1.0),
                   0.5625);
  EXPECT_EQ(painter.Log[2], "stretch(0,0,3,3)(0,0,7,7)255");
  // An empty bitmap returns 1.0 whatever the scale asked for.
  EXPECT_EQ(painter.StretchBltWithCorners(R(0, 0, 9, 9), empty, R(0, 0, 9, 9), P(2, 2), 0, 0, 0, 255,
                                          ZColorOp::AlphaBlend, 3.0),
            1.0);
  // A design size below 1 counts as 1.
  painter.Log.clear();
  EXPECT_NO_THROW(painter.StretchBltWithCornersSubSampled(R(0, 0, 39, 39), big, P(0, -3), P(4, 4), 255,
                                                          ZColorOp::AlphaBlend, 1.0));
  EXPECT_FALSE(painter.Log.empty());
}

TEST(ZDrawerTest, GradientsAsStrips) {
  Recorder painter;
  painter.Expand = true;
  painter.Clip = R(1, 0, 199, 99);
  // A three-pixel horizontal black-to-white gradient is split into one fill per column.
  painter.FillRectangleGradient(R(0, 0, 2, 0), ZColor(0, 0, 0, 255), ZColor(255, 255, 255, 255),
                                ZOrientation::Horizontal, ZColorOp::AlphaBlend);
  // Column 0 lies outside the clip.
  EXPECT_EQ(painter.Log, (Log{"gradient(0,0,2,0)000000ffffffffff1", "fill(1,0,1,0)7e7e7efe", "fill(2,0,2,0)ffffffff"}));
  painter.Log.clear();
  painter.Expand = false;
  const ZColor a(1, 1, 1, 1), b(2, 2, 2, 2);
  // VerticalDouble gives two halves, a to b above and b to a below, both with orientation 2;
  // HorizontalInverted gives one gradient with the colours swapped and orientation 1; type 8
  // records nothing.
  painter.FillRectangleGradientFull(R(0, 0, 9, 9), a, b, ZGradientType::VerticalDouble, ZColorOp::AlphaBlend);
  painter.FillRectangleGradientFull(R(0, 0, 9, 9), a, b, ZGradientType::HorizontalInverted, ZColorOp::AlphaBlend);
  painter.FillRectangleGradientFull(R(0, 0, 9, 9), a, b, ZGradientType::Enum(8), ZColorOp::AlphaBlend);
  EXPECT_EQ(painter.Log, (Log{"gradient(0,0,9,4)01010101020202022", "gradient(0,5,9,9)02020202010101012",
                              "gradient(0,0,9,9)02020202010101011"}));
}

TEST(ZDrawerTest, PaintRectangleShapes) {
  // Paints a 20 x 10 rectangle with the given corner type, border width, radius and colours, and
  // returns the recorded calls.
  const auto paint = [](ZCornerType::Enum corner, int w, int radius, ZColor border, ZColor fill) {
    Recorder painter;
    ZRectangleDrawParams p;
    p.Rect = R(0, 0, 19, 9);
    p.BorderWidth = w;
    p.Radius = radius;
    p.BorderColor = border;
    p.FillColor = p.FillColor2 = fill;
    p.CornerType = corner;
    painter.PaintRectangle(p);
    return painter.Log;
  };
  const ZColor red(255, 0, 0, 255), clear(0, 0, 0, 0), blue(0, 0, 255, 255);
  // The fill is inset by the border width, then the border is drawn as an outline.
  EXPECT_EQ(paint(ZCornerType::RoundExterior, 1, 0, red, blue), (Log{"fill(1,1,18,8)0000ffff", "rect(0,0,19,9)ff0000ff"}));
  // Transparent border and fill record nothing.
  EXPECT_EQ(paint(ZCornerType::RoundExterior, 1, 0, clear, clear), Log{});
  EXPECT_EQ(paint(ZCornerType::Triangle, 5, 4, red, blue), (Log{"fill(5,5,14,4)0000ffff"}));
  EXPECT_EQ(paint(ZCornerType::Round, 2, 3, red, blue), (Log{"fillround(0,0,19,9)3", "round(0,0,19,9)3"}));
  // A square border of width 2 is four fills: full-height left and right strips, then top and
  // bottom strips between them.
  EXPECT_EQ(paint(ZCornerType::Normal, 2, 0, red, clear),
            (Log{"fill(0,0,1,9)ff0000ff", "fill(18,0,19,9)ff0000ff", "fill(2,0,17,1)ff0000ff",
                 "fill(2,8,17,9)ff0000ff"}));
  const Log exterior = paint(ZCornerType::RoundExterior, 2, 0, red, clear);
  // Rounded exterior corners clip to each corner square and draw a disc there, before the straight
  // strips.
  ASSERT_EQ(exterior.size(), 16u);
  EXPECT_EQ(exterior[0], "clip(0,0,1,1)");
  EXPECT_EQ(exterior[1], "disc(2,2)2in(0,0,1,1)");
  EXPECT_EQ(exterior[15], "fill(2,8,17,9)ff0000ff");
  const Log octagon = paint(ZCornerType::Triangle, 1, 3, red, blue);
  // Corners are cut 3 pixels deep, giving eight points; the outline repeats the first point to
  // close the shape.
  EXPECT_EQ(octagon, (Log{"polygon(0,3)(0,6)(3,9)(16,9)(19,6)(19,3)(16,0)(3,0)",
                          "polyline(0,0)(0,3)(0,6)(3,9)(16,9)(19,6)(19,3)(16,0)(3,0)(0,3)"}));
  EXPECT_EQ(paint(ZCornerType::TriangleExterior, 2, 0, red, clear)[0], "fill(1,0,17,0)ff0000ff");
}

TEST(ZDrawerTest, SelectionInStyleColour) {
  // A style stub returning one fixed colour and recording the font and state it is asked for.
  struct Style : ZStyle {
    ZAlphaMask* GetIcon(ZStdIcon::Enum, ZControl*, ZControlState::Set) override { return nullptr; }
    ZBitmap* GetBitmap(ZStdBitmap::Enum, ZControl*, ZControlState::Set) override { return nullptr; }
    ZFont* GetFont(ZStdFont::Enum f, ZControl*, ZControlState::Set s) override {
      Asked = f;
      State = s.GetBits();
      return nullptr;
    }
    ZColor GetColor(ZStdColor::Enum, ZControl*, ZControlState::Set) override { return ZColor(10, 20, 30, 200); }
    ZColor AdjustColor(ZColor c, ZControl*, ZControlState::Set) override { return c; }
    int GetMetrics(ZStyleMetrics::Enum) override { return 0; }
    uint8 GetTextShadowAlpha(ZControl&) override { return 0; }
    int Asked = -2;
    int State = -1;
  } style;
  Recorder painter;
  ZDrawerUsingStyle<ZDrawer> drawer(nullptr, ZControlState::Enabled, &style);
  drawer.Parent = &painter;
  // The reversed rectangle (30, 40, 10, 20) is put in order; the fill uses the style colour at a
  // lower alpha and the outline the same colour fully opaque.
  drawer.DrawSelection(R(30, 40, 10, 20), ZStdColor::Shape);
  EXPECT_EQ(painter.Log, (Log{"fill(10,20,30,40)0a141e27", "rect(10,20,30,40)0a141eff"}));
  // Font -1 resolves to Normal when there is no control, and the drawer's state is passed to the
  // style.
  drawer.GetFont(ZStdFont::Enum(-1));
  EXPECT_EQ(style.Asked, ZStdFont::Normal);
  EXPECT_EQ(style.State, ZControlState::Enabled);
  drawer.SetControlState(ZControlState::Hot);
  EXPECT_EQ(drawer.GetControlState().GetBits(), ZControlState::Hot);
  struct Control : ZControl {} control;
  control.SetFont(ZStdFont::Large2);
  drawer.Control = &control;
  // With a control attached, font -1 resolves to the control's own font, Large2.
  drawer.GetFont(ZStdFont::Enum(-1));
  EXPECT_EQ(style.Asked, ZStdFont::Large2);
}

}  // namespace
}  // namespace ZDrawerTests
