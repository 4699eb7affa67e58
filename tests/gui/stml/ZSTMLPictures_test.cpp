// Styled text painted through the software drawer with Roboto, against
// committed pictures: help texts, menu rows and a table, each on a normal
// and an inverted background.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/ZAlphaMask.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "graphics/ZFont.h"
#include "gui/ZControl.h"
#include "gui/stml/ZSTML.h"
#include "support/ZFontTest.h"
#include "support/ZSnapshotTest.h"

namespace ZSTMLPictureTests {
namespace {

using R = ZRectT<int>;

// A dark scheme: light text on a dark ground; an inverted background is
// the text colour itself, as highlights paint it.
const ZColor Paper(34, 38, 46, 255);
const ZColor Ink(226, 229, 234, 255);

// Roboto at 13 pixels (bold, italic, small 10, large1 17, large2 15); a
// diamond icon; a metric for the menu rows' icon cell.
class PictureDrawer : public ZDrawerToZBitmap {
public:
  // Keeps only the pointer to the caller's fonts: the array must hold six entries and outlive the
  // drawer.
  PictureDrawer(ZBitmap* target, ZFont* fonts) : ZDrawerToZBitmap(target), Fonts(fonts) {
    Icon.Create({12, 12});
    // Doubling the coordinates puts the centre between pixels 5 and 6, so the diamond is
    // symmetric. Row 0 stays empty (11 + 1 > 11), row 1 covers columns 5 and 6 (9 + 1), and row 5
    // covers columns 1 to 10.
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x) Icon.GetCoverage()[y * 12 + x] = std::abs(2 * x - 11) + std::abs(2 * y - 11) <= 11 ? 255 : 0;
    Picture.Create({14, 10});
    // Red grows with x (60 to 216) and green with y (90 to 180), so a flipped or shifted picture
    // shows. Both stay below 256, so the casts cut nothing.
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 14; ++x) Picture.At(x, y) = ZColor(uint8(60 + 12 * x), uint8(90 + 10 * y), 200, 255);
  }
  ZFont* GetFont(ZStdFont::Enum font) override {
    const int f = int(font);
    // Fonts past the first six, such as those of l3 and l4, fall back to the normal one instead of
    // reading beyond the array.
    return &Fonts[f >= 0 && f < 6 ? f : 0];
  }
  // Every icon is the same diamond, so the pictures show where an icon stands and its colour, not
  // which one was asked for.
  ZAlphaMask* GetIcon(ZStdIcon::Enum) override { return &Icon; }
  ZBitmap* GetBitmap(ZStdBitmap::Enum) override { return &Picture; }
  ZColor GetColor(ZStdColor::Enum colour) override {
    switch (colour) {
      case ZStdColor::Text: return Ink;
      case ZStdColor::Shape: return ZColor(150, 158, 172, 255);
      case ZStdColor::Red: return ZColor(240, 96, 90, 255);
      case ZStdColor::Green: return ZColor(110, 210, 130, 255);
      // Colours without a case of their own share this blue and can't be told apart in a picture.
      default: return ZColor(110, 160, 255, 255);
    }
  }
  int GetMetrics(ZStyleMetrics::Enum metric) override { return metric == ZStyleMetrics::MaxStdIconSizeX ? 18 : 0; }

  ZFont* Fonts;
  ZAlphaMask Icon;
  ZBitmap Picture;
};

class STMLPictures : public ZFontFolderTest {
protected:
  void SetUp() override {
    ZFontFolderTest::SetUp();
    AddStandardFonts();
    // The order is that of the ZStdFont values, because GetFont uses the value as an index:
    // normal, bold, italic, small, large1, large2. Reordering entries would swap fonts without any
    // error.
    const struct {
      char Bold, Italic;
      double Size;
    } styles[6] = {{0, 0, -13}, {1, 0, -13}, {0, 1, -13}, {0, 0, -10}, {0, 0, -17}, {1, 0, -15}};
    for (int i = 0; i < 6; ++i) {
      ZFontStyle s;
      s.Family = ZStringT<60>("Roboto");
      s.Bold = styles[i].Bold;
      s.Italic = styles[i].Italic;
      s.Height = styles[i].Size;
      Fonts[i].Load(s);
    }
  }
  // Undoes SetUp in reverse: the loaded fonts are cleared before the base fixture takes down its
  // folder.
  void TearDown() override {
    for (ZFont& f : Fonts) f.Clear();
    ZFontFolderTest::TearDown();
  }

  // The mark-up painted into a cell of the strip, on paper or, inverted, on
  // ink.
  void PaintCell(ZBitmap& strip, int index, ZVector2DT<int> cell, const std::string& markup, char inverted) {
    PictureDrawer drawer(&strip, Fonts);
    // Right and bottom are inclusive, hence the - 1: with cells 230 wide, index 1 spans 230 to 459
    // and touches neither neighbour.
    const R rect(index * cell.x, 0, index * cell.x + cell.x - 1, cell.y - 1);
    drawer.FillRectangle(rect, inverted ? Ink : Paper, ZColorOp::Copy);
    ZSTML document;
    document.Load(ZStringT<60>(markup.c_str()));
    // The margin of 4 on each side leaves 222 x 142 pixels of a 230 x 150 cell for layout, which
    // decides where lines wrap.
    document.Paint(drawer, R(rect.left + 4, rect.top + 4, rect.right - 4, rect.bottom - 4), inverted, ZStdFont::Normal,
                   ZColor(0, 0, 0, 0));
  }

  void Expect(const char* name, ZVector2DT<int> cell, const std::vector<std::string>& markups) {
    ZBitmap strip;
    // Two cells for each mark-up, normal and inverted: the two help texts make a strip of 4 x 230
    // = 920 pixels.
    strip.Create({cell.x * 2 * int(markups.size()), cell.y});
    std::vector<std::string> names;
    for (size_t i = 0; i < markups.size(); ++i)
      for (char inverted : {0, 1}) {
        // Mark-up 1 inverted goes to cell 2 x 1 + 1 = 3. The names are pushed in the same order,
        // so names[3] is "1 inverted".
        PaintCell(strip, int(2 * i + inverted), cell, markups[i], inverted);
        names.push_back(std::to_string(i) + (inverted ? " inverted" : " normal"));
      }
    ZExpectSnapshot(strip, std::filesystem::path(VANDRELL_TESTS_DIR) / "data/fixtures/stml" / (std::string(name) + ".png"),
                    names, 2);
  }

  ZFont Fonts[6];
};

TEST_F(STMLPictures, HelpTexts) {
  std::string prologue;
  // The template goes before both help texts because each cell loads a document of its own, and
  // tag sets don't carry over from one load to another.
  for (int i = 0; i < ZControl::HelpInfoTemplate.GetLength(); ++i) prologue += char(ZControl::HelpInfoTemplate[i]);
  Expect("help", ZVector2DT<int>(230, 150),
         {prologue + "<p><s/><name>Gain</name> sets the output level. <shortcut>Ctrl+drag</shortcut> adjusts it finely, "
                     "a <control>double click</control> resets it to <value>0 dB</value>.<p>See "
                     "<reference>Levels</reference> in <module>Dynamics</module>.",
          prologue + "<header1>Oversampling</header1>Runs the effect at <range>1x to 8x</range> the rate."
                     "<hline><li>Lower aliasing</li><li>More <b>processing</b> time</li>"
                     "<p><ci>inverse</ci> <c color=FF0000>custom</c> <alpha value=100>faint</alpha>"});
}

TEST_F(STMLPictures, MenuRows) {
  std::string rows;
  // An icon of -1 stands for a row without one. The angle brackets in the third text are passed as
  // they are, so the picture shows what GetMenuSTML makes of them.
  const struct {
    const char* Text;
    ZStdIcon::Enum Icon;
    char Bold;
  } items[] = {{"Open preset...", ZStdIcon::load, 0},
               {"Save & close", ZStdIcon::save, 1},
               {"No icon <plain>", ZStdIcon::Enum(-1), 0},
               {"Bold, no icon", ZStdIcon::Enum(-1), 1}};
  std::vector<std::string> markups;
  for (const auto& item : items) {
    const ZStringT<60> m = ZSTML::GetMenuSTML(ZStringT<60>(item.Text), item.Icon, item.Bold);
    std::string s;
    for (int i = 0; i < m.GetLength(); ++i) s += char(m[i]);
    markups.push_back(s);
  }
  // The overload with a description gives the fifth mark-up, painted in cells 8 and 9.
  const ZStringT<60> d = ZSTML::GetMenuSTML(ZStringT<60>("Randomize"), ZStringT<60>("Sets every value by chance."),
                                            ZStdIcon::randomize, 0);
  std::string described;
  for (int i = 0; i < d.GetLength(); ++i) described += char(d[i]);
  markups.push_back(described);
  Expect("menu", ZVector2DT<int>(220, 44), markups);
}

TEST_F(STMLPictures, Tables) {
  // One mark-up, so the strip has two cells. The indicator's bar runs from the middle, 0.2, to the
  // value, 0.7, not from the minimum.
  Expect("table", ZVector2DT<int>(260, 150),
         {"<tr border=1 padding=2 cellspaces=4><td width=30% fill=3060C0 valign=center><center>Fill</center></td>"
          "<td fillalpha=60 valign=bottom>Fill alpha<p>bottom</td><td invert=1 border=1><right>Inverted</right></td></tr>"
          "<tr padding=0 cellspaces=0><td autosize=1 valign=center><img bitmap=notice></td>"
          "<td><indicator width=100% height=10 value=0.7 min=0 max=1 middle=0.2 color=30A050>"
          "<rectangle width=40 height=8 color=E08020 bordercolor=000000></td></tr>"
          "<hline size=2 color=blue><justify>Justified text spreads its words over the whole width of the cell "
          "it stands in, but not its last line."});
}

}  // namespace
}  // namespace ZSTMLPictureTests
