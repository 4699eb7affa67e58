// The equalizer's areas graph painted through a recording drawer: the
// boxes of its rows (plain, inverted, fitted to the field, from the top),
// their colours and outlines, and the labels kept or wrapped.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "dsp/ZEqualizer.h"
#include "support/ZFontTest.h"
#include "support/ZGraphEditorTest.h"
#include "support/ZStreamTest.h"

namespace ZEqualizerAreasGraphTests {
namespace {

using R = ZRectT<int>;
using Areas = ZAreasGraphT<ZValueFrequencyLog>;

struct Recorder : ZDrawer {
  ZSyntheticFont Synthetic;  // 5 pixels a letter
  R Clip{0, 0, 199, 99};
  std::vector<R> Fills, Outlines, TextBoxes;
  std::vector<ZColor> FillColours, OutlineColours;
  std::vector<std::string> Texts;
  ZFont* GetFont(ZStdFont::Enum) override { return &Synthetic.Font; }
  ZColor GetColor(ZStdColor::Enum) override { return ZColor(200, 200, 200, 255); }
  ZRectT<int> GetClipRect() const override { return Clip; }
  void SetClipRect(const ZRectT<int>& r) override { Clip = r; }
  void FillRectangle(ZRectT<int> r, ZColor c, ZColorOp::Enum) override {
    Fills.push_back(r);
    FillColours.push_back(c);
  }
  void Rectangle(ZRectT<int> r, ZColor c, ZColorOp::Enum) override {
    Outlines.push_back(r);
    OutlineColours.push_back(c);
  }
  void AlignedTextOutCore(ZFont&, ZRectT<int> r, const ZStringT<60>& text, ZSet<char>, ZColor, ZColorOp::Enum) override {
    TextBoxes.push_back(r);
    Texts.push_back(Narrow(text));
  }
};

class AreasGraph : public ::testing::Test {
public:
  AreasGraph() {
    E.AddGraph(Graph, 0);
    E.ActualiseState();
  }
  // An item from lo to hi hertz on row, height rows high.
  Areas::Item& Add(double lo, double hi, int row, int height, const char* name = "A") {
    auto* item = new Areas::Item;
    item->Min.Storage.Set(std::log10(lo));
    item->Max.Storage.Set(std::log10(hi));
    item->Row = row;
    item->Height = height;
    item->Name = ZStringT<60>(name);
    Graph.Items.Add(item);
    return *item;
  }
  // The column of a frequency, as painting truncates it.
  int Column(double hz) { return int((std::log10(hz) - 1.3010299956639813) / 3.0 * (E.Field.right - E.Field.left)); }
  const Recorder& Paint() {
    Drawn = std::make_unique<Recorder>();
    Graph.Paint(E, *Drawn);
    return *Drawn;
  }

  ZGraphEditorTestWindow W;
  ZControl Window{W.Module.GetRootControl(), ZStringT<60>("W")};
  ZGraphEditor& E = W.Attach(Window);
  Areas Graph;
  std::unique_ptr<Recorder> Drawn;
};

TEST_F(AreasGraph, RowsInvertedFittedAndFromTheTop) {
  ASSERT_EQ(E.Field, R(0, 0, 199, 99));
  struct Case {
    const char* name;
    bool invert, maximize, fromTop;
    R first, second;
  };
  // Rows 2 and 5 of height 1, or rows 0 (height 2) and 2 for the inversion.
  const Case cases[] = {
      {"plain", false, false, false, R(0, 39, 0, 59), R(0, -21, 0, -1)},
      {"fitted: rows 0 and 3 of four filling the field", false, true, false, R(0, 74, 0, 99), R(0, 0, 0, 25)},
      {"from the top", false, false, true, R(0, 40, 0, 60), R(0, 100, 0, 120)},
      {"inverted: the two swap to rows 1 and 0", true, false, false, R(0, 39, 0, 79), R(0, 79, 0, 99)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Graph.Items.DeleteAllFrom(0, 0);
    Graph.InvertRows = c.invert;
    Graph.MaximizeRows = c.maximize;
    Graph.FromTop = c.fromTop;
    if (c.invert) {
      Add(100, 1000, 0, 2);
      Add(2000, 200, 2, 1);  // Min above Max: the same box as swapped
    } else {
      Add(100, 1000, 2, 1);
      Add(200, 2000, 5, 1);
    }
    const Recorder& d = Paint();
    ASSERT_EQ(d.Fills.size(), 2u);
    EXPECT_EQ(d.Fills[0], R(Column(100), c.first.top, Column(1000), c.first.bottom));
    EXPECT_EQ(d.Fills[1], R(Column(200), c.second.top, Column(2000), c.second.bottom));
    EXPECT_EQ(d.Outlines, d.Fills);
  }
  // Disabled items are neither drawn nor counted; with none enabled an
  // inverted or fitted graph draws nothing.
  Graph.Items[0]->Enabled = Graph.Items[1]->Enabled = false;
  EXPECT_TRUE(Paint().Fills.empty());
}

TEST_F(AreasGraph, ColoursByFillAlpha) {
  Graph.MaximizeRows = false;
  Add(100, 1000, 0, 1);  // red, alpha 100: a faint fill, outlined in the shape colour
  Add(1000, 10000, 1, 1).Color = ZColor(255, 0, 0, 255);
  Add(50, 80, 2, 1).Color = ZColor(250, 250, 0, 255);
  Graph.Alpha = 0.5;
  const Recorder* d = &Paint();
  EXPECT_EQ(d->FillColours[0], ZColor(255, 0, 0, ((100 + 1) * 127) >> 8));
  EXPECT_EQ(d->OutlineColours[0], ZColor(200, 200, 200, 255));
  EXPECT_EQ(d->OutlineColours[1], ZColor(200, 200, 200, 255));  // a fill of 127 is still faint
  Graph.Alpha = 1.0;
  Graph.BorderAlpha = 0.5;
  d = &Paint();
  EXPECT_EQ(d->FillColours[1], ZColor(255, 0, 0, 255));
  // On a strong fill: white over a dark colour, black over a light one.
  EXPECT_EQ(d->OutlineColours[1], ZColor(255, 255, 255, ((255 + 1) * 127) >> 8));
  EXPECT_EQ(d->OutlineColours[2], ZColor(0, 0, 0, ((255 + 1) * 127) >> 8));
  // An opacity past 1 wraps around (modulo 256).
  Graph.Alpha = 2.0;
  d = &Paint();
  EXPECT_EQ(d->FillColours[1].A, ((255 + 1) * (510 % 256)) >> 8);
}

TEST_F(AreasGraph, LabelsKeepTheirSpacesOrWrap) {
  Graph.MaximizeRows = false;
  Add(100, 1000, 0, 1, "Low mids");  // "Low" fits
  Add(20, 25, 1, 1, "Presence");     // one word, too wide
  Add(30, 40, 2, 1, "Air band");     // "Air" does not fit
  const Recorder& d = Paint();
  ASSERT_EQ(d.Texts.size(), 3u);
  EXPECT_EQ(d.Texts[0], "Low mids");
  const R box = d.Fills[0];
  EXPECT_EQ(d.TextBoxes[0], R(box.left + 1, box.top + 1, box.right - 1, box.bottom - 1));
  EXPECT_EQ(d.Texts[1], "Presence");
  EXPECT_EQ(d.TextBoxes[1], R(d.Fills[1].left - 999, d.Fills[1].top + 1, d.Fills[1].right + 999, d.Fills[1].bottom - 1));
  EXPECT_EQ(d.Texts[2], "Air\nband");
}

}  // namespace
}  // namespace ZEqualizerAreasGraphTests
