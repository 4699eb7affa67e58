#include "gui/stml/ZSTML.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/ZException.h"
#include "graphics/ZAlphaMask.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawer.h"
#include "gui/ZContent.h"
#include "support/ZDrawerLogText.h"
#include "support/ZFontTest.h"
#include "support/ZSTMLDump.h"

namespace ZSTMLTests {
namespace {

using R = ZRectT<int>;

// Letters 5 pixels wide (bold 6) with 4 x 7 masks, blanks 3, lines 10 high
// (large1 fonts 14); one 8 x 6 icon; MaxStdIconSizeX is 20; standard units
// convert one to one unless XScale says otherwise. Writes down every fill,
// gradient, outline and mask.
class Recorder : public ZDrawer {
public:
  Recorder() : Bold(6, 3) {
    for (ZSyntheticFont* f : {&Normal, &Bold, &Large})
      for (int c = 33; c < 128; ++c) f->SetMask(c, 4, 7, 0, 7);
    Large.Font.Processor->LineHeight = 14;
    Icon.Create({8, 6});
    Icon.Fill(255);
  }
  int GetWidth() override { return 400; }
  int GetHeight() override { return 200; }
  ZFont* GetFont(ZStdFont::Enum font) override {
    return font == ZStdFont::Bold ? &Bold.Font : font == ZStdFont::Large1 ? &Large.Font : &Normal.Font;
  }
  ZAlphaMask* GetIcon(ZStdIcon::Enum) override { return &Icon; }
  ZColor GetColor(ZStdColor::Enum colour) override {
    switch (colour) {
      case ZStdColor::Text: return TextColor;
      case ZStdColor::Shape: return ZColor(200, 100, 0, 255);
      default: return ZColor(0, 128, 0, 255);
    }
  }
  int GetMetrics(ZStyleMetrics::Enum metric) override { return metric == ZStyleMetrics::MaxStdIconSizeX ? 20 : 0; }
  int ConvertStandardX(int v) override { return v * XScale; }
  int ConvertStandardY(int v) override { return v; }
  R GetClipRect() const override { return R(0, 0, 399, 199); }
  void FillRectangle(R r, ZColor c, ZColorOp::Enum) override { Log.push_back("fill" + ZLogText(r) + ZLogText(c)); }
  void FillRectangleGradient(R r, ZColor a, ZColor b, ZOrientation::Enum, ZColorOp::Enum) override {
    Log.push_back("grad" + ZLogText(r) + ZLogText(a) + ">" + ZLogText(b));
  }
  void Rectangle(R r, ZColor c, ZColorOp::Enum) override { Log.push_back("rect" + ZLogText(r) + ZLogText(c)); }
  void AlphaMask(R d, ZAlphaMask&, ZVector2DT<int>, ZColor c, ZColorOp::Enum) override {
    Log.push_back("mask" + ZLogText(d) + ZLogText(c));
  }
  void BitBltImage(R d, ZAlphaMask&, ZVector2DT<int>, ZColor c, ZColorOp::Enum) override {
    Log.push_back("icon" + ZLogText(d) + ZLogText(c));
  }

  ZSyntheticFont Normal;
  ZSyntheticFont Bold;
  ZSyntheticFont Large;
  ZAlphaMask Icon;
  ZColor TextColor = ZColor(10, 20, 30, 255);
  int XScale = 1;
  std::vector<std::string> Log;
};

std::string Dump(const char* markup) {
  ZSTML document;
  document.Load(ZStringT<60>(markup));
  return ZSTMLItemsDump(document);
}

ZSTMLState StateOf(ZSTML& document, ZDrawer& drawer) {
  ZSTMLState state;
  state.Document = &document;
  state.Drawer = &drawer;
  state.Color = drawer.GetColor(ZStdColor::Text);
  return state;
}

void Paint(ZSTML& document, Recorder& d, R rect, char inverted = 0) {
  d.Log.clear();
  document.Paint(d, rect, inverted, ZStdFont::Normal, ZColor(0, 0, 0, 0));
}

TEST(ZSTMLSize, DigitsPercentagesAndMetrics) {
  const struct {
    const char* Text;
    int Kind, Value, Metric;
  } cases[] = {
      {"", 0, 0, 7},  {"12", 0, 12, 7}, {"12%", 1, 12, 7},         {"1%2", 1, 1, 7},
      {"12px", 0, 12, 7}, {"-5", 2, 9, 0},  {"maxstdiconsizex", 2, 9, 18}, {"MaxStdIconSizeX", 2, 9, 18},
      {"nosuchmetric", 2, 9, 0}, {"99999999999999", 0, 2147483647, 7},
  };
  for (const auto& c : cases) {
    ZSTMLSize size;
    size.Value = 9;
    size.Metric = 7;
    size.ParseString(ZStringT<60>(c.Text));
    EXPECT_EQ(size.Kind, c.Kind) << c.Text;
    EXPECT_EQ(size.Value, c.Value) << c.Text;
    EXPECT_EQ(size.Metric, c.Metric) << c.Text;
  }
}

TEST(ZSTML, MarkupBuildsItemTrees) {
  const struct {
    const char* Markup;
    const char* Tree;
  } cases[] = {
      // Style changes start a new word only after text; stacks keep their
      // first entry against stray closings.
      {"<b>ab</b>cd", "P0['ab'f1 'cd']"},
      {"<b><i>a", "P0['a'f2]"},
      {"</b></cred></alpha></ci>a", "P0['a']"},
      {"<c color=FF0000><cgreen>x</cgreen>y</c>z", "P0['x's3 'y's0cff0000ff 'z']"},
      {"<c color=FF0000/>a", "P0['a']"},
      {"<c color=FF0000 color=00FF0080>a</c>b</c>c", "P0['a's0c00ff0080 'b's0cff0000ff 'c']"},
      {"<cd>a<cblue>b", "P0['a's0 'b's4]"},
      {"<ci>a</ci><ci></ci></ci></ci>b<ci>c", "P0['a'! 'b' 'c']"},
      {"<alpha value=128>a<alpha value=300>b<alpha value=1 value=2>c<alpha>d", "P0['a'a128 'b'a44 'c'a1 'd']"},
      {"<l1>a<l2>b<l3>c<l4>d<normal>e<s>f", "P0['a'f4 'b'f5 'c'f6 'd'f7 'e'f0 'f'f3]"},
      // Paragraphs and alignment: closing keeps the alignment.
      {"<center>a</center>b", "P1['a'] P1['b']"},
      {"<right>a<justify>b<left>c", "P2['a'] P3['b'] P0['c']"},
      {"a<p>b</p>c", "P0['a'] P0['b'] P0['c']"},
      {"<p singleline=1 fillalpha=50 invert=1 fill=00FF00>a", "P16~^80#00ff00ff['a']"},
      {"<p fillalpha=-1>a<p fillalpha=100 singleline=1 singleline=0>b", "P0^255['a'] P0['b']"},
      {"x<header1>T</header1>y", "P0['x'] P0[''] P0['T'f4 ''] P0[''] P0['y']"},
      {"<header2>T</header2>", "P0['T'f5 ''] P0[''] P0['']"},
      // Objects: images inline, lines end the paragraph, rectangles and
      // indicators leave it open.
      {"<img icon=presets />x", "P0[{I1:111} 'x']"},
      {"<img>", "P0[{I0:0} '']"},
      {"<img id=ab><img number=7><img bitmap=question><img icon=nosuch>",
       "P0[{I0:25185} {I0:7} {I2:3} {I1:0} '']"},
      {"a<hline>b", "P0['a'] L P0['b']"},
      {"a<rectangle>b<indicator>c", "P0['abc'] Rect Ind"},
      {"a<spacer/>b<p><spacer/>c", "P0['a  b'] P0['c']"},
      {"  a", "P0['a']"},
      // Rows and cells: text outside cells is dropped.
      {"<tr>lost<td>a</td>lost<td>b</td></tr>c", "R[C[P0['a']] C[P0['b']]] P0['c']"},
      {"<tr><td><tr><td>a</td></tr>b</td></tr>", "R[C[R[C[P0['a']]] P0['b']]]"},
      {"<td>a</td></tr>b", "P0['ab']"},
      {"<li>{0}</li>x", "R[Cav1[I1:90] C[P0['{0}']]] P0['x']"},
      {"<li size=1>a</li><li size=3>b</li>", "R[Cav1[I1:89] C[P0['a']]] R[Cav1[I1:91] C[P0['b']]]"},
      {"<tr><td valign=bottom autosize=1 fillalpha=50>a", "R[Cav2^80[P0['a']]]"},
      {"<tr><td valign=nosuch>a", "R[Cv1[P0['a']]]"},
      // Tag sets: recorded tags, not text; both sets of a name replay.
      {"<tagset name=n><b></tagset><tagset name=n><cred></tagset><n>x</n>y", "P0['x'f1s2 'y']"},
      {"<tagset name=n>t<b></tagset>u", "P0['tu']"},
      {"<tagset name=\"name\"><l1><cred></tagset><name><img icon=graph> Edit</name>",
       "P0[{I1:126}f4s2 ' Edit'f4s2 '']"},
      {"<foo>a</foo><tagset>b", "P0['ab']"},
  };
  for (const auto& c : cases) EXPECT_EQ(Dump(c.Markup), c.Tree) << c.Markup;
}

TEST(ZSTML, AttributesOfRowsCellsAndObjects) {
  ZSTML doc;
  doc.Load(ZStringT<60>(
      "<tr height=MaxStdIconSizeY padding=70000 cellspaces=-3 border=2 borderalpha=50>"
      "<td width=25% padding=4 border=1 borderalpha=fF autosize=300 fill=102030>a</td></tr>"
      "<hline width=10 height=50% align=right valign=top size=3 color=red alpha=300 hspace=-2 vspace=4>"
      "<rectangle color=11223344 bordercolor=556677><indicator value=0,5 min=-1 max=2e1 middle=x color=1 align=x>"));
  ASSERT_EQ(doc.GetItemCount(), 4);
  auto& row = dynamic_cast<ZSTMLTableRow&>(doc.GetItem(0));
  EXPECT_EQ(row.HeightSize.Kind, 2);
  EXPECT_EQ(row.HeightSize.Metric, int(ZStyleMetrics::MaxStdIconSizeY));
  EXPECT_EQ(row.Padding, int16(70000));
  EXPECT_EQ(row.CellSpaces, -3);
  EXPECT_EQ(row.Border, 2);
  EXPECT_EQ(row.BorderAlpha, 0x50);
  const ZSTMLTableCell& cell = *row.Cells[0];
  EXPECT_EQ(cell.Width.Kind, 1);
  EXPECT_EQ(cell.Width.Value, 25);
  EXPECT_EQ(cell.Padding, 4);
  EXPECT_EQ(cell.Border, 1);
  EXPECT_EQ(cell.BorderAlpha, 255);
  EXPECT_TRUE(cell.AutoSize);  // 300 cut to 8 bits is 44
  EXPECT_EQ(cell.Fill, ZColor(0x10, 0x20, 0x30, 255));
  EXPECT_EQ(cell.VerticalAlignment, ZVerticalObjectLayout::Top);

  auto& line = dynamic_cast<ZSTMLLine&>(doc.GetItem(1));
  EXPECT_EQ(line.Width.Kind, 0);
  EXPECT_EQ(line.Width.Value, 10);
  EXPECT_EQ(line.HeightSize.Kind, 1);
  EXPECT_EQ(line.HorizontalLayout, ZHorizontalObjectLayout::Right);
  EXPECT_EQ(line.VerticalLayout, ZVerticalObjectLayout::Top);
  EXPECT_EQ(line.Thickness, 3);
  EXPECT_EQ(line.Color, int(ZStdColor::Red));
  EXPECT_EQ(line.Alpha, 44);
  EXPECT_EQ(line.HorizontalSpace, -2);
  EXPECT_EQ(line.VerticalSpace, 4);
  EXPECT_FALSE(line.Invert);

  auto& rectangle = dynamic_cast<ZSTMLRectangle&>(doc.GetItem(2));
  EXPECT_EQ(rectangle.Color, ZColor(0x11, 0x22, 0x33, 0x44));
  EXPECT_EQ(rectangle.BorderColor, ZColor(0x55, 0x66, 0x77, 255));
  auto& indicator = dynamic_cast<ZSTMLIndicator&>(doc.GetItem(3));
  EXPECT_DOUBLE_EQ(indicator.Value, 0.5);
  EXPECT_DOUBLE_EQ(indicator.Min, -1);
  EXPECT_DOUBLE_EQ(indicator.Max, 20);
  EXPECT_DOUBLE_EQ(indicator.Middle, 0);
  EXPECT_EQ(indicator.BarColor, ZColor(0, 0, 1, 255));
  EXPECT_EQ(indicator.HorizontalLayout, ZHorizontalObjectLayout::Center);
  EXPECT_EQ(indicator.BorderColor, ZColor(0, 0, 0, 255));

  // Defaults of new objects and cells.
  ZSTMLRectangle plain;
  EXPECT_EQ(plain.HorizontalLayout, ZHorizontalObjectLayout::Left);
  EXPECT_EQ(plain.VerticalLayout, ZVerticalObjectLayout::Center);
  EXPECT_EQ(plain.Color, ZColor(255, 0, 0, 255));
  EXPECT_EQ(plain.BorderColor, ZColor(255, 255, 255, 0));
  ZSTMLLine rule;
  EXPECT_EQ(rule.Width.Kind, 1);
  EXPECT_EQ(rule.Width.Value, 100);
  EXPECT_EQ(rule.Alpha, 200);
}

TEST(ZSTML, ALoadAppendsAndStartsAFreshState) {
  ZSTML doc;
  doc.Load(ZStringT<60>("<tagset name=n><b></tagset><center><n>a"));
  doc.Load(ZStringT<60>("<n>b"));
  EXPECT_EQ(ZSTMLItemsDump(doc), "P1['a'f1] P0['b']");
  // A single-line default reaches every new paragraph.
  ZSTML one;
  one.SingleLineDefault = 1;
  one.Load(ZStringT<60>("a<p>b<p singleline=0>c"));
  EXPECT_EQ(ZSTMLItemsDump(one), "P16['a'] P16['b'] P0['c']");
}

TEST(ZSTML, CopiesDuplicateItemsAndShareImages) {
  ZSTML doc;
  doc.Load(ZStringT<60>("<tr><td fill=ff0000>a<img icon=add></td></tr><hline><p invert=1>b<rectangle><indicator>"));
  ZBitmap picture;
  ASSERT_TRUE(doc.Images.Add(ZSTML::Image{7, &picture, nullptr}));
  doc.SingleLineDefault = 1;
  doc.Invert = true;

  ZSTML copy(doc);
  EXPECT_EQ(ZSTMLItemsDump(copy), ZSTMLItemsDump(doc));
  EXPECT_NE(&copy.GetItem(0), &doc.GetItem(0));
  ASSERT_NE(copy.Images.Find(7), nullptr);
  EXPECT_EQ(copy.Images.Find(7)->Bitmap, &picture);
  EXPECT_EQ(copy.SingleLineDefault, 1);
  EXPECT_TRUE(copy.Invert);
  EXPECT_TRUE(copy.FontStack.empty());
  EXPECT_EQ(copy.CurrentContainer, nullptr);

  std::unique_ptr<ZSTMLItem> duplicate(doc.Duplicate());
  EXPECT_EQ(dynamic_cast<ZSTML*>(duplicate.get()), nullptr);
  auto* container = dynamic_cast<ZSTMLContainer*>(duplicate.get());
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(ZSTMLItemsDump(*container), ZSTMLItemsDump(doc));
  EXPECT_TRUE(container->Invert);
  // The base item has no copy.
  EXPECT_EQ(ZSTMLItem().Duplicate(), nullptr);
}

TEST(ZSTML, TheImageTableProbesFromTheKeysBytes) {
  ZHashSet<ZSTML::Image, 64> table;
  EXPECT_EQ(table.Find(0), nullptr);
  EXPECT_EQ((ZHashSet<ZSTML::Image, 64>::StartSlot(0x01020304)), (1 ^ 2 ^ 3 ^ 4));
  // Colliding keys take the following slots; a free slot ends no search.
  ZBitmap a, b;
  ASSERT_TRUE(table.Add({0x0100, &a, nullptr}));  // start slot 1
  ASSERT_TRUE(table.Add({0x0001, &b, nullptr}));  // start slot 1, goes to 2
  EXPECT_EQ(table.GetSlot(1).Key, 0x0100u);
  EXPECT_EQ(table.GetSlot(2).Key, 0x0001u);
  table.GetSlot(1).Key = 0xFFFFFFFFu;
  ASSERT_NE(table.Find(0x0001), nullptr);
  EXPECT_EQ(table.Find(0x0001)->Bitmap, &b);
  // A full table answers a missing key after all 64 slots.
  for (uint32 k = 1000; table.Add({k, nullptr, nullptr}); ++k) {
  }
  EXPECT_EQ(table.Find(5), nullptr);
}

TEST(ZSTML, TagSetReplayEndsOnRecursionAndGrowth) {
  // A set naming itself is not replayed inside itself.
  EXPECT_EQ(Dump("<tagset name=a><a><b></tagset><a>x</a>y"), "P0['x'f1 'y']");
  // Sets naming each other in a circle stop where a set comes round again.
  EXPECT_EQ(Dump("<tagset name=a><b><bb></tagset><tagset name=bb><i><a></tagset><a>x"), "P0['x'f2]");

  // Sets that name the next one four times would replay 4^20 tags.
  std::string markup;
  for (int i = 0; i < 20; ++i) {
    markup += "<tagset name=s" + std::to_string(i) + ">";
    for (int k = 0; k < 4; ++k) markup += "<s" + std::to_string(i + 1) + ">";
    markup += "</tagset>";
  }
  markup += "<tagset name=s20><b></tagset><s0>x";
  ZSTML doc;
  doc.Load(ZStringT<60>(markup.c_str()));
  ASSERT_EQ(doc.GetItemCount(), 1);
  // Replays nest 16 deep, so the sets past s15 are not reached.
  EXPECT_EQ(ZSTMLItemsDump(doc), "P0['x']");
  EXPECT_EQ(doc.FontStack.size(), 1u);

  // Within the depth, one Load replays at most 65536 tags.
  std::string wide = "<tagset name=t0><b></tagset>";
  for (int i = 1; i < 10; ++i) {
    wide += "<tagset name=t" + std::to_string(i) + ">";
    for (int k = 0; k < 4; ++k) wide += "<t" + std::to_string(i - 1) + ">";
    wide += "</tagset>";
  }
  wide += "<t9><t9>x";
  ZSTML many;
  many.Load(ZStringT<60>(wide.c_str()));
  // The first replay would take 349524 tags; the bound stops it after the
  // 28085th bold one, and the second replay adds nothing.
  EXPECT_EQ(many.FontStack.size(), 1u + 28085u);

  // Sets of one name replay in the order they were defined; a closing
  // replay closes their opening tags, last first, and sets that do nothing
  // (empty, or closing tags only) change nothing.
  EXPECT_EQ(Dump("<tagset name=n><cred></b><i></tagset><tagset name=n></tagset><tagset name=n></i></tagset>"
                 "<tagset name=n><b></tagset><n>x</n>y<b>z"),
            "P0['x'f1s2 'y' 'z'f1]");
  // Seventeen sets "a" of two "a" tags each, each used: the expansion runs
  // into the bound and builds nothing but the texts.
  std::string selfReferencing;
  for (int i = 0; i < 17; ++i) selfReferencing += "<tagset name=a><a><a></tagset><a>x</a>";
  EXPECT_EQ(Dump(selfReferencing.c_str()), "P0['xxxxxxxxxxxxxxxxx']");
}

TEST(ZSTML, RowsNestSixteenDeep) {
  std::string markup;
  for (int i = 0; i < 20; ++i) markup += "<tr><td>";
  markup += "x";
  ZSTML doc;
  doc.Load(ZStringT<60>(markup.c_str()));
  int depth = 0;
  const ZSTMLContainer* c = &doc;
  while (!c->Items.empty()) {
    auto* row = dynamic_cast<const ZSTMLTableRow*>(c->Items[0].get());
    if (!row) break;
    ++depth;
    c = row->Cells.back().get();
  }
  EXPECT_EQ(depth, ZSTML::MaxRowDepth);
  // Deeper rows are refused, their cells join the deepest row, and the text
  // lands in its last cell.
  EXPECT_EQ(ZSTMLItemsDump(*c), "P0['x']");
  Recorder d;
  EXPECT_GT(doc.GetWidth(d, 100, ZStdFont::Normal), 0);
}

// Every measure of a row asks its autosized cells at their natural width
// and again at the width it gives them; nested rows must not repeat that
// for every level above (each cell's frame is asked once per measure, so
// the frames counted follow the work).
TEST(ZSTMLLayout, NestedAutosizedCellsLayOutInLinearTime) {
  class Counting : public Recorder {
  public:
    int ConvertStandardX(int v) override {
      ++Calls;
      return Recorder::ConvertStandardX(v);
    }
    long long Calls = 0;
  };
  auto work = [](int depth) {
    std::string markup;
    // Each autosized cell holds the next row beside a plain cell.
    for (int i = 0; i < depth; ++i) markup += "<tr><td>b</td><td autosize=1>a ";
    markup += "words to wrap";
    ZSTML doc;
    doc.Load(ZStringT<60>(markup.c_str()));
    Counting d;
    for (int width : {60, 200, 1000}) doc.GetMinimalHeight(d, width, nullptr, ZStdFont::Normal);
    doc.GetTotallyMinimalWidth(d, ZStdFont::Normal);
    doc.Paint(d, R(0, 0, 399, 199), 0, ZStdFont::Normal, ZColor());
    return d.Calls;
  };
  const long long eight = work(8), sixteen = work(16);
  EXPECT_GT(eight, 0);
  // Linear: about twice the work for twice the depth.
  EXPECT_LE(sixteen, 3 * eight) << eight << " at 8 levels, " << sixteen << " at 16";
}

TEST(ZSTML, MarkupFromFilesKeepsItsTagsWithinTheBudget) {
  auto nested = [](int depth, size_t length) {
    std::string markup;
    for (int i = 0; i < depth; ++i) markup += "<tr><td>";
    while (markup.size() < length) markup += "word ";
    markup.resize(length);
    return markup;
  };
  auto repeated = [](const char* part, size_t length) {
    std::string markup;
    while (markup.size() + std::strlen(part) <= length) markup += part;
    return markup;
  };
  std::string selfReferencing, icons;
  for (int i = 0; i < 17; ++i) selfReferencing += "<tagset name=a><a><a></tagset><a>x</a>";
  for (int i = 0; i < 40; ++i) icons += "<tagset name=a><img icon=save></tagset>";
  const struct {
    const char* Name;
    std::string Markup;
    const char* Logged;  // null: kept as it is
  } cases[] = {
      {"a styled name", "<b>Pads</b> <cred>warm</cred>", nullptr},
      {"rows four deep", nested(4, 200), nullptr},
      {"rows five deep", nested(5, 200), "rows nested deeper than 4"},
      {"at the length", nested(1, 4096), nullptr},
      {"beyond the length", nested(1, 4097), "longer than 4096 characters"},
      {"a damaged name", "ab<img icon=\"save", nullptr},
      {"damaged after deep rows", nested(6, 40) + "<img icon=\"save", "rows nested deeper than 4"},
      {"self-referencing tag sets", selfReferencing, nullptr},
      // The most items mark-up of that length builds without tag sets.
      {"paragraphs up to the length", repeated("<p>", 4096), nullptr},
      {"tag sets of thousands of icons", icons + repeated("<a>", 4096 - icons.size()),
       "it builds more than 8192 items"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const ZStringT<60> markup(c.Markup.c_str());
    testing::internal::CaptureStderr();
    const ZStringT<60> bounded = ZSTML::BoundedMarkup(markup, "preset folder name");
    const std::string logged = testing::internal::GetCapturedStderr();
    if (!c.Logged) {
      EXPECT_EQ(bounded.CompareCS(markup), 0);
      EXPECT_EQ(logged, "");
      continue;
    }
    EXPECT_EQ(logged, std::string("Styled text of the preset folder name shown as plain text: ") + c.Logged + ".\n");
    // Shown as the characters it holds: no rows, the tags as text.
    ZSTML doc;
    doc.Load(bounded);
    EXPECT_EQ(doc.GetDeepestRows(), 0);
    ASSERT_EQ(doc.Items.size(), 1u);
    EXPECT_NE(ZSTMLItemsDump(doc).find(c.Markup.substr(0, 8)), std::string::npos);
  }
}

TEST(ZSTML, DamagedMarkupThrowsAndKeepsWhatWasBuilt) {
  ZSTML doc;
  EXPECT_THROW(doc.Load(ZStringT<60>("ab<p>cd<img icon=\"save")), ZException);
  EXPECT_EQ(ZSTMLItemsDump(doc), "P0['ab'] P0['cd']");
}

// --- Layout -----------------------------------------------------------------------------

TEST(ZSTMLLayout, ParagraphsMeasureThroughTheLayoutEngine) {
  Recorder d;
  ZSTML doc;
  doc.Load(ZStringT<60>("ab cd"));
  EXPECT_EQ(doc.GetTotallyMinimalWidth(d, ZStdFont::Normal), 10);
  EXPECT_EQ(doc.GetTotallyMinimalHeight(d, ZStdFont::Normal), 10);
  int used = -1;
  EXPECT_EQ(doc.GetMinimalHeight(d, 23, &used, ZStdFont::Normal), 10);
  EXPECT_EQ(used, 23);
  EXPECT_EQ(doc.GetMinimalHeight(d, 22, &used, ZStdFont::Normal), 20);
  EXPECT_EQ(used, 10);
  EXPECT_EQ(doc.GetWidth(d, 10, ZStdFont::Normal), 23);
  EXPECT_EQ(doc.GetWidth(d, 20, ZStdFont::Normal), 11);

  // An empty paragraph is one line of its first word's font; the tallest
  // font decides the least height.
  ZSTML empty;
  empty.Load(ZStringT<60>("<p><l1><p></l1>a<l1>b"));
  ZSTMLState state = StateOf(empty, d);
  EXPECT_EQ(empty.GetItem(0).Prepare(state, ZVector2DT<int>(100, 100)), 14);
  EXPECT_EQ(empty.GetItem(1).ComputeTotallyMinimalHeight(state), 14);
  EXPECT_EQ(empty.GetItem(1).Prepare(state, ZVector2DT<int>(100, 100)), 14);

  // A single-line paragraph is as wide as its whole text; an inline object
  // counts toward its word.
  ZSTML one;
  one.Load(ZStringT<60>("<p singleline=1>ab cd<p>x<img icon=add>y z"));
  state = StateOf(one, d);
  EXPECT_EQ(one.GetItem(0).ComputeTotallyMinimalWidth(state), 23);
  EXPECT_FALSE(one.GetItem(0).IsPlastic());
  EXPECT_EQ(one.GetItem(1).ComputeTotallyMinimalWidth(state), 5 + 8 + 5);
  EXPECT_TRUE(one.IsPlastic());
  EXPECT_EQ(ZSTML().GetWidth(d, 10, ZStdFont::Normal), 0);
}

TEST(ZSTMLLayout, ObjectsTakeTheirNaturalSizesAndPlaces) {
  Recorder d;
  ZSTML doc;
  doc.Load(ZStringT<60>("<img width=50% align=center><img icon=add height=30><img height=40%>"
                        "<img icon=add width=MaxStdIconSizeX align=right valign=bottom><hline>"));
  ZSTMLState state = StateOf(doc, d);
  auto& words = dynamic_cast<ZSTMLParagraph&>(doc.GetItem(0)).Words;
  auto* half = words[0].Object.get();
  // 50 percent of 201 pixels, centred.
  half->Width.Value = 50;
  auto* icon = words[1].Object.get();
  EXPECT_EQ(icon->GetObjectSize(state), ZVector2DT<int>(8, 6));
  const R box = [&] {
    ZSTMLImage image;
    image.SourceKind = ZSTMLImage::FromIcon;
    image.Width.Kind = ZSTMLSize::Percent;
    image.Width.Value = 50;
    image.HorizontalLayout = ZHorizontalObjectLayout::Center;
    return image.GetBox(state, R(0, 0, 200, 9));
  }();
  EXPECT_EQ(box, R(50, 2, 149, 7));
  // A fixed height raises the prepared height, a percentage does not.
  EXPECT_EQ(icon->Prepare(state, ZVector2DT<int>(1, 1)), 30);
  EXPECT_EQ(words[2].Object->Prepare(state, ZVector2DT<int>(1, 1)), 0);
  EXPECT_EQ(icon->ComputeTotallyMinimalHeight(state), 6);
  // A metric's width, right and bottom.
  EXPECT_EQ(words[3].Object->GetBox(state, R(0, 0, 99, 19)), R(80, 14, 99, 19));
  // A missing table key measures and paints nothing.
  EXPECT_EQ(half->GetObjectSize(state), ZVector2DT<int>(0, 0));
  d.Log.clear();
  words[2].Object->Paint(state, R(0, 0, 99, 99), 0);
  EXPECT_TRUE(d.Log.empty());

  // The default line: 13 pixels high, a one-pixel bar inset by 6 in the
  // shape colour at alpha 200.
  auto& line = dynamic_cast<ZSTMLLine&>(doc.GetItem(1));
  EXPECT_EQ(line.Prepare(state, ZVector2DT<int>(300, 100)), 13);
  d.Log.clear();
  line.Paint(state, R(0, 0, 299, 12), 0);
  line.Paint(state, R(0, 20, 299, 32), 1);
  EXPECT_EQ(d.Log, (std::vector<std::string>{"fill(6,6,293,6)c86400c8", "fill(6,26,293,26)379bffc8"}));
}

TEST(ZSTMLLayout, RowsShareTheirWidthAmongCells) {
  Recorder d;
  ZSTML doc;
  doc.Load(ZStringT<60>("<tr cellspaces=4><td padding=0>a</td><td padding=0>b</td><td padding=0>c</td></tr>"
                        "<tr><td width=100% padding=0>a</td><td>b</td></tr>"
                        "<tr padding=0 cellspaces=0><td width=MaxStdIconSizeX padding=3>a</td>"
                        "<td autosize=1>abc</td><td>z</td></tr>"));
  ZSTMLState state = StateOf(doc, d);
  auto& three = dynamic_cast<ZSTMLTableRow&>(doc.GetItem(0));
  three.Prepare(state, ZVector2DT<int>(100, 50));
  std::vector<int> shares, widths;
  for (auto& cell : three.Cells) shares.push_back(cell->Width.Value), widths.push_back(cell->ComputedWidth);
  EXPECT_EQ(shares, (std::vector<int>{33, 33, 34}));
  EXPECT_EQ(widths, (std::vector<int>{30, 30, 31}));  // of 100 - 2 x 4
  three.Prepare(state, ZVector2DT<int>(100, 50));
  EXPECT_EQ(three.Cells[2]->Width.Value, 34);

  // A second cell without a share gets nothing and needs nothing.
  auto& full = dynamic_cast<ZSTMLTableRow&>(doc.GetItem(1));
  full.Prepare(state, ZVector2DT<int>(60, 50));
  EXPECT_EQ(full.Cells[0]->ComputedWidth, 60);
  EXPECT_EQ(full.Cells[1]->Width.Value, 0);
  EXPECT_EQ(full.Cells[1]->ComputedWidth, 0);
  int used = 0;
  full.ComputeMinimalHeight(state, 60, used);
  EXPECT_EQ(used, 5);

  // A metric cell with its padding; an autosized cell counts its frame
  // twice.
  auto& menu = dynamic_cast<ZSTMLTableRow&>(doc.GetItem(2));
  EXPECT_EQ(menu.GetConstantWidthCellSum(state), (20 + 6) + (15 + 8));
  EXPECT_EQ(menu.Cells[0]->ComputedWidth, 26);
  EXPECT_EQ(menu.Cells[1]->ComputedWidth, 23);
  menu.Prepare(state, ZVector2DT<int>(100, 50));
  EXPECT_EQ(menu.Cells[2]->ComputedWidth, 100 - 49);
  EXPECT_EQ(menu.ComputeTotallyMinimalWidth(state), 26 + 23 + (5 + 4) * 100 / 100);

  // Shares above 100 leave the other cells at width 0, inside the row.
  ZSTML over;
  over.Load(ZStringT<60>("<tr><td width=150%>a</td><td>b</td><td>c</td></tr>"));
  auto& row = dynamic_cast<ZSTMLTableRow&>(over.GetItem(0));
  state = StateOf(over, d);
  row.Prepare(state, ZVector2DT<int>(100, 50));
  EXPECT_EQ(row.Cells[1]->ComputedWidth, 0);
  EXPECT_EQ(row.Cells[2]->ComputedWidth, 0);
  Paint(over, d, R(0, 0, 99, 19));
  for (const std::string& entry : d.Log) EXPECT_EQ(entry.find("(10"), std::string::npos) << entry;
}

TEST(ZSTMLLayout, RowHeightsAndVerticalAlignment) {
  Recorder d;
  ZSTML doc;
  doc.Load(ZStringT<60>("<tr height=100%><td>a</td></tr><tr height=20 padding=0><td padding=0>a</td></tr>"
                        "<tr padding=0><td valign=center padding=0>a</td></tr><tr height=MaxStdIconSizeX><td>a"));
  ZSTMLState state = StateOf(doc, d);
  EXPECT_EQ(doc.GetItem(0).Prepare(state, ZVector2DT<int>(100, 30)), 30);
  EXPECT_EQ(doc.GetItem(1).Prepare(state, ZVector2DT<int>(100, 10)), 10);
  EXPECT_EQ(doc.GetItem(1).Prepare(state, ZVector2DT<int>(100, 40)), 20);
  int used = 0;
  EXPECT_EQ(doc.GetItem(1).ComputeMinimalHeight(state, 100, used), 20);
  EXPECT_EQ(doc.GetItem(0).ComputeMinimalHeight(state, 100, used), 14);  // a percentage is ignored
  EXPECT_EQ(doc.GetItem(3).ComputeTotallyMinimalHeight(state), 20);

  // Content 10 high centred in a 30-pixel band starts at row 10.
  auto& centred = dynamic_cast<ZSTMLTableRow&>(doc.GetItem(2));
  centred.HeightSize.ParseString(ZStringT<60>("100%"));
  centred.Prepare(state, ZVector2DT<int>(100, 30));
  d.Log.clear();
  centred.Paint(state, R(0, 0, 99, 29), 0);
  ASSERT_EQ(d.Log.size(), 1u);
  EXPECT_EQ(d.Log[0], "mask(0,11,3,17)0a141eff");  // glyph top = line top + 8 - 7
}

TEST(ZSTMLLayout, MenuRowsMeasureTheirWidth) {
  Recorder d;
  ZContent content;
  content.GetData().SetSTML(ZSTML::GetMenuSTML(ZStringT<60>("Save as"), ZStdIcon::save, 0));
  content.GetData().SetBorderSize(ZVector2DT<int>(0, 0));
  // The search never answers its lower bound, the icon cell (26) and the
  // widest word with its cell's padding (20 + 4).
  EXPECT_EQ(content.GetWidth(d, 100), 26 + 24 + 1);
  // The icon cell's line and padding.
  EXPECT_EQ(content.GetMinimalHeight(d), 10 + 6);
  // Bold: one line of "Save as" (39) is its own upper bound; two lines need
  // no more than the widest word.
  ZSTML wrapped;
  wrapped.Load(ZSTML::GetMenuSTML(ZStringT<60>("Save as"), ZStdIcon::Enum(-1), 1));
  EXPECT_EQ(wrapped.GetWidth(d, 14, ZStdFont::Normal), 26 + 39 + 4);
  EXPECT_EQ(wrapped.GetWidth(d, 24, ZStdFont::Normal), 26 + 24 + 4 + 1);
  EXPECT_EQ(wrapped.GetWidth(d, 16, ZStdFont::Normal), 26 + 39 + 4);
}

// --- Painting -----------------------------------------------------------------------------

TEST(ZSTMLPaint, HighlightsPassTheirInversionDown) {
  Recorder d;
  ZSTML doc;
  doc.Load(ZStringT<60>("<tr padding=0><td invert=1 padding=0>a</td><td fill=F0F0F0 padding=0>b</td>"
                        "<td fillalpha=80 padding=0>c</td><td border=1 borderalpha=80 padding=0>d</td></tr>"));
  Paint(doc, d, R(0, 0, 79, 9), 1);
  EXPECT_EQ(d.Log, (std::vector<std::string>{
                       // invert: the inverted text colour, bevelled; contents not inverted
                       "grad(0,0,19,4)f5ebe1ff>e5dbd2ff", "grad(0,5,19,9)e5dbd2ff>f5ebe1ff",
                       "mask(0,1,3,7)0a141eff",
                       // a fill colour, contrast-flipped; contents not inverted
                       "grad(20,0,39,4)000000ff>101010ff", "grad(20,5,39,9)101010ff>000000ff",
                       "mask(20,1,23,7)0a141eff",
                       // a fill alpha keeps the inversion
                       "grad(40,0,59,4)f5ebe180>e5dbd280", "grad(40,5,59,9)e5dbd280>f5ebe180",
                       "mask(40,1,43,7)55aaffff",
                       // a border of the inverted text colour
                       "rect(60,0,79,9)f5ebe180", "mask(61,2,64,8)55aaffff",
                   }));
}

TEST(ZSTMLPaint, InverseAndCustomColouredText) {
  Recorder d;
  ZSTML doc;
  doc.Load(ZStringT<60>("<ci>a b</ci>"));
  Paint(doc, d, R(0, 0, 99, 9));
  // Boxes behind every cell, blanks too; the glyphs contrast-flipped (a
  // dark colour to its hue at full brightness).
  EXPECT_EQ(d.Log, (std::vector<std::string>{"fill(0,0,4,9)0a141eff", "mask(0,1,3,7)55aaffff", "fill(5,0,7,9)0a141eff",
                                             "fill(8,0,12,9)0a141eff", "mask(8,1,11,7)55aaffff"}));
  // Inside an inverted area the box takes the inverted colour, the glyph
  // stays.
  Paint(doc, d, R(0, 0, 99, 9), 1);
  EXPECT_EQ(d.Log[0], "fill(0,0,4,9)f5ebe1ff");
  EXPECT_EQ(d.Log[1], "mask(0,1,3,7)0a141eff");

  // A custom colour keeps its hue at the brightness of the colour it
  // replaces; black becomes grey.
  d.TextColor = ZColor(128, 64, 0, 255);
  ZSTML custom;
  custom.Load(ZStringT<60>("<c color=FF0000>a</c><c color=000000>b</c><cgreen><c color=00FF0080>c"));
  Paint(custom, d, R(0, 0, 99, 9));
  EXPECT_EQ(d.Log, (std::vector<std::string>{"mask(0,1,3,7)800000ff", "mask(5,1,8,7)808080ff",
                                             "mask(10,1,13,7)00800080"}));
}

TEST(ZSTMLPaint, RectanglesAndIndicators) {
  Recorder d;
  ZSTML doc;
  doc.Load(ZStringT<60>("<rectangle width=10 height=4 bordercolor=00000080 color=ff000040>"
                        "<indicator width=11 height=6 value=9 min=0 max=5 middle=1>"
                        "<indicator width=11 height=6 value=2 min=0 max=10 middle=2 bordercolor=00000000>"
                        "<indicator width=11 height=6 min=3 max=3>"));
  ZSTMLState state = StateOf(doc, d);
  d.Log.clear();
  doc.GetItem(0).Paint(state, R(0, 0, 9, 3), 0);
  doc.GetItem(1).Paint(state, R(0, 0, 10, 5), 0);
  doc.GetItem(2).Paint(state, R(0, 0, 10, 5), 0);
  doc.GetItem(3).Paint(state, R(0, 0, 10, 5), 0);
  EXPECT_EQ(d.Log, (std::vector<std::string>{
                       "rect(0,0,9,3)00000080", "fill(1,1,8,2)ff000040",
                       // bar from the middle (2) to the top end (10), then frame and marker
                       "grad(2,1,10,2)ff0000ff>ef0000ff", "grad(2,3,10,4)ef0000ff>ff0000ff",
                       "rect(1,1,9,4)000000ff", "fill(1,2,3,3)000000ff",
                       // a middle equal to the value: one pixel
                       "grad(2,1,2,2)ff0000ff>ef0000ff", "grad(2,3,2,4)ef0000ff>ff0000ff",
                       // no range: the frame only
                       "rect(1,1,9,4)000000ff",
                   }));
}

}  // namespace
}  // namespace ZSTMLTests
