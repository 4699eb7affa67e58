// The skinned order editor and the needle: item counts, names and colours,
// the permutation from the value, the boxes' opacity for disabled items,
// image frames, pictures; the needle's keys, end point and line.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "editor/ZCustomOrderEditor.h"
#include "editor/ZEditorControlTest.h"
#include "support/ZSnapshotTest.h"

namespace ZCustomOrderEditorTests {
namespace {

using namespace ZEditorTest;
using Keys = std::vector<std::pair<const char*, const char*>>;

// Gives the colour expected in frame i of the "orderitems" picture: red, green, blue, then red
// again because of the modulo. The index must not be negative.
ZColor Frame(int i) {
  static const ZColor colours[] = {{230, 40, 40}, {40, 200, 60}, {40, 90, 230}};
  return colours[i % 3];
}

// An enabling parameter whose edited value the test sets.
class SwitchParameter : public TestParameter {
public:
  // Starts at 1, so a parameter counts as switched on until the test lowers it.
  double Edited = 1;
  double GetParameterEdited() override { return Edited; }
};

// Builds order editors over one shared Value. The editors read enabling parameters through a
// global hook, which the fixture replaces for the length of each test.
class OrderTest : public EditorControlTest {
protected:
  void SetUp() override {
    EditorControlTest::SetUp();
    SavedHook = ZOrder12EditorHooks::GetEdited;
    // The replacement reads the virtual getter directly, so a change to SwitchParameter::Edited
    // reaches the editor at once. The lambda captures nothing, which is what lets it convert to
    // the plain function pointer.
    ZOrder12EditorHooks::GetEdited = [](ZParameter& p) { return p.GetParameterEdited(); };
  }
  void TearDown() override {
    // The hook is global to the process, so leaving the lambda in place would change later tests.
    ZOrder12EditorHooks::GetEdited = SavedHook;
    EditorControlTest::TearDown();
  }
  // Builds and loads an editor on the fixture's Window. `keys` go on the control's own element and
  // `root` on the definition around it, where keys such as "disabledalpha" are given.
  ZCustomOrderEditor& Order(Keys keys, Keys root = {}) {
    Definitions.push_back(std::make_unique<Definition>(root));
    ZCustomOrderEditor* order = new ZCustomOrderEditor(*Window, ZStringT<60>("O"), &Value);
    order->LoadCustomDefinition(Definitions.back()->Control(keys), &Repository);
    // The rectangle's edges are inclusive, hence the minus one: a size of 200,30 gives 0,0 to
    // 199,29. It has to follow the load, which sets Size.
    order->ClientRect = ZRectT<int>(0, 0, order->Size.x - 1, order->Size.y - 1);
    return *order;
  }
  // Returns the text of the error raised while loading, or an empty string when loading succeeds.
  // The editor is declared after the definition, so it is destroyed first.
  std::string LoadError(Keys keys) {
    Definition d;
    ZCustomOrderEditor order(*Window, ZStringT<60>("O"), &Value);
    return MessageOf([&] { order.LoadCustomDefinition(d.Control(keys), &Repository); });
  }
  static ZBitmap PaintOrder(ZCustomOrderEditor& order, ZColor background = ZColor(0, 0, 0, 255)) {
    ZBitmap bitmap;
    // At least one pixel each way, so that an editor of size 0 still gets a bitmap to draw on.
    bitmap.Create(ZVector2DT<int>(std::max(order.Size.x, 1), std::max(order.Size.y, 1)));
    bitmap.Fill(background);
    ZDrawerToZBitmap drawer(&bitmap);
    // The background is painted before the items, and it must report true on each call.
    EXPECT_TRUE(order.PaintBackground(drawer));
    order.Paint(drawer);
    return bitmap;
  }
  double (*SavedHook)(ZParameter&) = nullptr;
  TestValue Value;
  // Held by pointer, so a definition keeps its address when the vector grows, and it lives as long
  // as the fixture does.
  std::vector<std::unique_ptr<Definition>> Definitions;
};

TEST_F(OrderTest, ItemCountsNamesAndColours) {
  // Each row is a set of attributes and the exact error it must raise; an empty error means that
  // the editor loads.
  const struct {
    const char* Name;
    Keys Attributes;
    const char* Error;
  } cases[] = {
      {"two names", {{"size", "200,30"}, {"items", "a;b"}}, ""},
      {"twelve names", {{"size", "200,30"}, {"items", "a;b;c;d;e;f;g;h;i;j;k;l"}}, ""},
      {"one name", {{"size", "200,30"}, {"items", "a"}}, "Unusable number of items for order control."},
      {"no names", {{"size", "200,30"}}, "Unusable number of items for order control."},
      {"thirteen names",
       {{"size", "200,30"}, {"items", "a;b;c;d;e;f;g;h;i;j;k;l;m"}},
       "Unusable number of items for order control."},
      {"three names, two colours",
       {{"size", "200,30"}, {"items", "a;b;c"}, {"itemcolors", "FF0000FF;00FF00FF"}},
       "Incorrect number of item colors for order control."},
      {"image with three", {{"size", "200,30"}, {"image", "orderitems"}, {"count", "3"}}, ""},
      // The editor shows up to twelve: other counts are refused as names are.
      {"image with one", {{"size", "200,30"}, {"image", "orderitems"}, {"count", "1"}},
       "Unusable number of items for order control."},
      {"image with thirteen", {{"size", "200,30"}, {"image", "orderitems"}, {"count", "13"}},
       "Unusable number of items for order control."},
      {"image with a hundred million", {{"size", "200,30"}, {"image", "orderitems"}, {"count", "100000000"}},
       "Unusable number of items for order control."},
      {"image without count", {{"size", "200,30"}, {"image", "orderitems"}}, "Could not find required attribute (count)."},
      {"no size", {{"items", "a;b"}}, "Could not find required attribute (size)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(LoadError(c.Attributes), c.Error);
  }
  // Spaces and "^" become line breaks; default colours go round the hue.
  ZCustomOrderEditor& split = Order({{"size", "200,30"}, {"items", "one two;three^four"}, {"spaceisnewline", "1"}});
  // An ASSERT, because the lines below index both items and must not run on a shorter list.
  ASSERT_EQ(split.Items.GetCount(), 2);
  EXPECT_EQ(Narrow(split.Items[0]->Content.GetText()), "one\ntwo");
  EXPECT_EQ(Narrow(split.Items[1]->Content.GetText()), "three\nfour");
  // The permutation takes its length from the items that were loaded.
  EXPECT_EQ(split.Order->Count, 2);
  ZColor first(0, 0, 0, 255), second(0, 0, 0, 255);
  // The two expected hues are 255 and 208, with the other two components held at 128.
  first.SetHSV(255, 128, 128);
  second.SetHSV(208, 128, 128);
  EXPECT_EQ(split.Items[0]->Color, first);
  EXPECT_EQ(split.Items[1]->Color, second);
  EXPECT_EQ(split.ItemSpacing, 0);
  // Without "spaceisnewline" the space stays a space.
  EXPECT_EQ(Narrow(Order({{"size", "200,30"}, {"items", "a b;c"}}).Items[0]->Content.GetText()), "a b");
  // Given colours; the layout keys.
  ZCustomOrderEditor& coloured = Order({{"size", "200,30"},
                                        {"items", "a;b"},
                                        {"itemcolors", "FF0000FF;0000FF80"},
                                        {"bgalpha", "200"},
                                        {"bgalphaselected", "100"},
                                        {"round", "5"},
                                        {"vertical", "yes"}});
  // Colours are written as red, green, blue, alpha in hex, so the last byte 80 becomes an alpha of
  // 128.
  EXPECT_EQ(coloured.Items[1]->Color, ZColor(0, 0, 255, 128));
  EXPECT_EQ(coloured.BackgroundAlpha, 200);
  EXPECT_EQ(coloured.SelectedBackgroundAlpha, 100);
  EXPECT_EQ(coloured.Round, 5);
  // The flag is not read as a strict number: "yes" turns it on, while "0x" below leaves it off.
  EXPECT_TRUE(coloured.OrientationFlags & ZOrder12Editor::Vertical);
  EXPECT_FALSE(Order({{"size", "200,30"}, {"items", "a;b"}, {"vertical", "0x"}}).OrientationFlags &
               ZOrder12Editor::Vertical);
  // Images: the items are the frame numbers, transparent, the gap kept.
  ZCustomOrderEditor& framed = Order({{"size", "120,30"}, {"image", "orderitems"}, {"count", "3"}, {"round", "5"}});
  EXPECT_EQ(Narrow(framed.Items[2]->Content.GetText()), "2");
  EXPECT_EQ(framed.Items[2]->Color.A, 0);
  EXPECT_EQ(framed.ItemSpacing, 2);
  // The element asked for a rounding of 5, but with an image the corners stay square.
  EXPECT_EQ(framed.Round, 0);
  // Items the editor already has stay.
  ZCustomOrderEditor kept(*Window, ZStringT<60>("K"), &Value);
  kept.AddItem(ZContent("x"), ZColor(1, 2, 3, 255));
  kept.AddItem(ZContent("y"), ZColor(1, 2, 3, 255));
  Definition d;
  // One name would be refused as too few if the list were read. Because two items are already
  // there, the load neither fails nor adds "a".
  kept.LoadCustomDefinition(d.Control({{"size", "120,30"}, {"items", "a"}}), &Repository);
  EXPECT_EQ(kept.Items.GetCount(), 2);
}

TEST_F(OrderTest, BoxesFramesAndThePermutation) {
  // Code 1 of three items is the order 1, 0, 2.
  Value.Ratio = 1.0 / ZOrder12::MaxCode;
  ZCustomOrderEditor& framed = Order({{"size", "120,30"}, {"image", "orderitems"}, {"count", "3"}});
  // The ratio was set before the editor was built, so the indices must be right after loading,
  // without a paint.
  EXPECT_EQ(framed.Order->Indices[0], 1);
  EXPECT_EQ(framed.Order->Indices[1], 0);
  framed.SetSelected(ZTypeStorage<int, int>(-1, 1), 0);
  ZBitmap drawn = PaintOrder(framed);
  // Boxes of 38 pixels with gaps of 2: positions 0, 1, 2 show the frames
  // of items 1, 0, 2 (stretched from 40 wide, so within a few levels).
  const auto near = [](ZColor a, ZColor b) {
    // Allows 4 levels per channel for the stretching, and leaves alpha out of the comparison.
    return std::abs(a.R - b.R) <= 4 && std::abs(a.G - b.G) <= 4 && std::abs(a.B - b.B) <= 4;
  };
  // A box and its gap take 38 + 2 = 40 pixels, so x = 10, 50 and 90 each lie ten pixels into their
  // own box.
  EXPECT_TRUE(near(drawn.At(10, 15), Frame(1)));
  EXPECT_TRUE(near(drawn.At(50, 15), Frame(0)));
  EXPECT_TRUE(near(drawn.At(90, 15), Frame(2)));

  // A disabled item keeps its colour at about a third of its opacity.
  Value.Ratio = 0;
  SwitchParameter on, off;
  // Not zero, yet low enough to count as off.
  off.Edited = 0.25;
  // Both alphas are 255 so that a selected box and an unselected one would be filled alike,
  // leaving the disabled state as the one difference.
  ZCustomOrderEditor& boxes =
      Order({{"size", "100,30"}, {"items", "a;b"}, {"itemcolors", "FF0000FF;FF0000FF"}, {"bgalpha", "255"},
             {"bgalphaselected", "255"}});
  // Parameters belong to items by position: the first switches "a", the second "b".
  boxes.EnablingParameters.Add(&on);
  boxes.EnablingParameters.Add(&off);
  boxes.SetSelected(ZTypeStorage<int, int>(-1, 1), 0);
  drawn = PaintOrder(boxes);
  EXPECT_EQ(drawn.At(2, 2), ZColor(255, 0, 0, 255));
  // The second box starts at x = 50. Over black, the red channel equals the alpha: 20480 >> 8 =
  // 80, plus 1 is 81, and 81 x 255 = 20655, which >> 8 is 80.
  EXPECT_NEAR(drawn.At(52, 2).R, 80, 1);  // alpha ((255 x 80 + 80) >> 8 + 1) x 255 >> 8 = 80
}

TEST_F(OrderTest, Pictures) {
  // Large enough for the biggest pictures, 240 x 80 for the names at scale 2 and 60 x 120 for the
  // column, with 4 pixels to spare.
  const int cellW = 244, cellH = 124;
  std::vector<ZBitmap> cells;
  std::vector<std::string> names;
  // Paints one editor at a scale and files the picture with its name. Size is put back afterwards,
  // so scales do not build up: 120 x 40 becomes 60 x 20 at 0.5 and then 240 x 80 at 2, not 120 x
  // 40.
  const auto add = [&](ZCustomOrderEditor& order, double scale, const char* name) {
    const ZVector2DT<int> size = order.Size;
    order.GuiScale = ZVector2DT<double>(scale, scale);
    order.Size = ZVector2DT<int>(ZCustomRound(size.x * scale), ZCustomRound(size.y * scale));
    order.ClientRect = ZRectT<int>(0, 0, order.Size.x - 1, order.Size.y - 1);
    cells.push_back(PaintOrder(order));
    order.Size = size;
    names.push_back(name);
  };
  // All the editors below share this Value, so each picture shows the order that code 3 gives for
  // its own number of items.
  Value.Ratio = 3.0 / ZOrder12::MaxCode;
  SwitchParameter on, off;
  off.Edited = 0;
  ZCustomOrderEditor& text = Order({{"size", "120,40"},
                                    {"items", "Delay;Pitch^Shift;Filter"},
                                    {"round", "6"},
                                    {"font", "Roboto"},
                                    {"fontheight", "12"},
                                    {"color", "FFFFFFFF"}});
  add(text, 1, "names");
  add(text, 0.5, "scale 0.5");
  add(text, 2, "scale 2");
  // Added after the three plain pictures, since from here on this editor shows its second item as
  // off.
  text.EnablingParameters.Add(&on);
  text.EnablingParameters.Add(&off);
  add(text, 1, "second item off");
  ZCustomOrderEditor& column = Order({{"size", "60,120"}, {"items", "A;B;C;D"}, {"vertical", "1"}, {"round", "4"},
                                      {"color", "000000FF"}, {"fontheight", "14"}});
  add(column, 1, "vertical");
  ZCustomOrderEditor& framed = Order({{"size", "120,30"}, {"image", "orderitems"}, {"count", "3"}},
                                     {{"disabledalpha", "80"}});
  add(framed, 1, "frames");
  // The same editor as in the picture before, so the two frames differ by the enabled state alone.
  framed.SetEnabled(0);
  add(framed, 1, "frames disabled");
  ZBitmap strip = Strip(cellW, cellH, cells);
  ZExpectSnapshot(strip, SnapshotsDir + "order.png", names, 2);
}

// --- Needle -----------------------------------------------------------------------------

class NeedleTest : public EditorControlTest {
protected:
  // Like the order fixture's helper, except that the needle takes its value by reference and so
  // cannot be built without one.
  ZNeedle& Needle(Keys keys, Keys root = {}) {
    Definitions.push_back(std::make_unique<Definition>(root));
    ZNeedle* needle = new ZNeedle(*Window, ZStringT<60>("N"), Value);
    needle->LoadCustomDefinition(Definitions.back()->Control(keys), &Repository);
    return *needle;
  }
  TestValue Value;
  std::vector<std::unique_ptr<Definition>> Definitions;
};

TEST_F(NeedleTest, KeysEndPointAndLine) {
  Keys base = {{"pos", "100,100"}, {"size", "100,100"}, {"center", "150,150"}, {"min", "110,150"}, {"max", "150;110"}};
  ZNeedle& needle = Needle(base);
  // The points are given in the coordinates of the parent and stored relative to "pos": 150 - 100
  // = 50 here, and 110 - 100 = 10 for the minimum. A comma and a semicolon both separate the two
  // numbers.
  EXPECT_EQ(needle.Center, ZVector2DT<int>(50, 50));
  EXPECT_EQ(needle.Min, ZVector2DT<int>(10, 50));
  EXPECT_EQ(needle.Max, ZVector2DT<int>(50, 10));
  // Neither "linewidth" nor "color" was given, so these are the defaults.
  EXPECT_EQ(needle.LineWidth, 4);
  EXPECT_EQ(needle.Color, ZColor(0, 0, 0, 255));
  EXPECT_TRUE(needle.IgnoresMouse);
  for (const char* missing : {"size", "center", "min", "max"}) {
    Keys keys = base;
    // The keys are C strings, so one side is wrapped in std::string to compare the text and not
    // the addresses.
    std::erase_if(keys, [&](const auto& k) { return std::string(k.first) == missing; });
    Definition d;
    ZNeedle n(*Window, ZStringT<60>("N"), Value);
    EXPECT_EQ(MessageOf([&] { n.LoadCustomDefinition(d.Control(keys), &Repository); }),
              "Could not find required attribute (" + std::string(missing) + ").");
  }
  // The needle is 40 long. Halfway between left and up it points along the diagonal, 40 / sqrt(2)
  // = 28.28 on each axis, and so ends near 21.72, 21.72.
  const struct {
    double Ratio;
    ZVector2DT<double> End;
  } ends[] = {{0, {10, 50}}, {1, {50, 10}}, {0.5, {50 - 40 / std::sqrt(2.0), 50 - 40 / std::sqrt(2.0)}}};
  for (const auto& e : ends) {
    Value.Ratio = e.Ratio;
    ZVector2DT<double> c, end;
    needle.GetNeedle(c, end);
    EXPECT_NEAR(end.x, e.End.x, 1e-9) << e.Ratio;
    EXPECT_NEAR(end.y, e.End.y, 1e-9) << e.Ratio;
  }
  needle.GuiScale = ZVector2DT<double>(2, 2);
  Value.Ratio = 0;
  ZVector2DT<double> c, end;
  needle.GetNeedle(c, end);
  // Both points are scaled: the centre goes from 50 to 100, and the end from 10, 50 to 20, 100.
  EXPECT_EQ(c, ZVector2DT<double>(100, 100));
  EXPECT_EQ(end, ZVector2DT<double>(20, 100));
  // Mirrored directions at 0.5: the end stays at the centre.
  ZNeedle& mirrored = Needle({{"size", "100,100"}, {"center", "50,50"}, {"min", "10,50"}, {"max", "90,50"}});
  Value.Ratio = 0.5;
  mirrored.GetNeedle(c, end);
  // Left (-1, 0) and right (1, 0) cancel to (0, 0), which has no direction to normalise. A NaN
  // from dividing by that zero length would fail this check too.
  EXPECT_NEAR(end.x, 50, 1e-9);
  EXPECT_NEAR(end.y, 50, 1e-9);
  // A minimum at the centre: no length at any value.
  ZNeedle& none = Needle({{"size", "100,100"}, {"center", "50,50"}, {"min", "50,50"}, {"max", "90,50"}});
  for (double r : {0.0, 0.3, 1.0}) {
    Value.Ratio = r;
    none.GetNeedle(c, end);
    EXPECT_NEAR(end.x, 50, 1e-9);
  }
  // The line in its colour; dimmed when disabled.
  ZNeedle& red = Needle({{"size", "100,100"}, {"center", "50,50"}, {"min", "10,50"}, {"max", "50,10"},
                         {"color", "FF0000FF"}, {"linewidth", "3"}},
                        {{"disabledalpha", "127"}});
  Value.Ratio = 0;
  const ZColor background(0, 0, 0, 255);
  ZBitmap drawn = Paint(red, background);
  // At ratio 0 the line runs from 10, 50 to the centre 50, 50. The next two points show that it is
  // thin, with nothing five pixels above, and that it does not continue past the centre.
  EXPECT_EQ(drawn.At(30, 50), ZColor(255, 0, 0, 255));
  EXPECT_EQ(drawn.At(30, 45), background);
  EXPECT_EQ(drawn.At(60, 50), background);
  red.SetEnabled(0);
  drawn = Paint(red, background);
  // An alpha of 127 over black leaves about half of the red's 255.
  EXPECT_NEAR(drawn.At(30, 50).R, 128, 2);
}

}  // namespace
}  // namespace ZCustomOrderEditorTests
