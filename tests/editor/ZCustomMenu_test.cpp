// The skinned menu and set: loading, arrow zones, click switching, the
// value list, wheel and keys, cursors at the zone edges, the shown text,
// painting with arrows and skins, and the set's press.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/ZCustomMenu.h"
#include "editor/ZEditorControlTest.h"
#include "gui/ZCursor.h"
#include "gui/views/ZMenu.h"
#include "support/ZSnapshotTest.h"

namespace ZCustomMenuTests {
namespace {

using namespace ZEditorTest;
using Keys = std::vector<std::pair<const char*, const char*>>;
using Ev = ZSystemEventParams;

// Five named choices; steps and settings are counted.
class ChoiceValue : public TestValue {
public:
  // Index runs from 0 to Count - 1. UpDowns and Sets count the calls, so a test can tell that a
  // press did nothing from a step that ended at the same index.
  int Index = 0, Count = 5, UpDowns = 0, Sets = 0;
  // " # " in the texts would make the grouped list, which waits.
  ZStringT<60> Category;
  // The letter follows the index, so index 2 reads "Mode C". Category goes in front and is empty
  // by default.
  ZStringT<60> GetText_() const override {
    ZStringT<60> t = Category;
    t << ZStringT<60>("Mode ");
    const ZChar letter[2] = {ZChar(u'A' + Index), 0};
    t << ZStringT<60>(letter);
    return t;
  }
  // Works on a copy, so asking for the text of another ratio does not move the value. With five
  // choices 0.5 gives round(0.5 x 4) = 2, "Mode C".
  ZStringT<60> GetRatioText(double ratio) const override {
    ChoiceValue other = *this;
    other.Index = ZCustomRound(ratio * (Count - 1));
    return other.GetText_();
  }
  // Index 2 of 5 is 2 / 4 = 0.5. Fewer than two choices would divide by zero or by a negative
  // number, so they give 0.
  double GetRatio() const override { return Count < 2 ? 0 : double(Index) / (Count - 1); }
  bool SetRatio(double ratio) override {
    ++Sets;
    Index = ZCustomRound(ratio * (Count - 1));
    return true;
  }
  // Stops at both ends without wrapping: a step down from 0 is counted in UpDowns but returns
  // false.
  bool UpDown(int d, int) override {
    ++UpDowns;
    const int before = Index;
    Index = std::clamp(Index + d, 0, Count - 1);
    return Index != before;
  }
  // Also goes through UpDown, so these steps are in the same count.
  bool Increase(int steps) override { return UpDown(steps, 0); }
  int GetAvailableValueCount() const override { return Count; }
};

// Fixture for the menu and set tests. The menus of a test share one Value, so the index left by
// one menu is where the next one starts unless the test sets it.
class MenuTest : public EditorControlTest {
protected:
  // Places the menu at 100,50 after loading, the same offset that Mouse adds to its coordinates.
  // The two must be changed together.
  ZCustomMenu& Menu(Keys keys, Keys root = {}) {
    Definitions.push_back(std::make_unique<Definition>(root));
    ZCustomMenu* menu = new ZCustomMenu(*Window, ZStringT<60>("M"), &Value, 0);
    menu->LoadCustomDefinition(Definitions.back()->Control(keys), &Repository);
    menu->Pos = menu->TotalPos = ZVector2DT<int>(100, 50);
    return *menu;
  }
  // Takes coordinates relative to the menu's top left corner and turns them into the window
  // position the event carries.
  static Ev Mouse(int32 type, int x, int y, uint8 flags = 0) {
    Ev e;
    e.type = type;
    e.position = ZVector2DT<int>(100 + x, 50 + y);
    e.flags = flags;
    return e;
  }
  static Ev Key(int32 type, int32 key) {
    Ev e;
    e.type = type;
    e.key = key;
    return e;
  }
  // Whether the last press opened the list (and closes it again).
  bool ListOpened(ZCustomMenu& menu) {
    const bool open = menu.ValueSetMenu != nullptr;
    delete menu.ValueSetMenu;
    menu.ValueSetMenu = nullptr;
    return open;
  }
  ChoiceValue Value;
  std::vector<std::unique_ptr<Definition>> Definitions;
};

TEST_F(MenuTest, LoadingTheKeys) {
  ZCustomMenu& plain = Menu({{"size", "120,44"}});
  EXPECT_EQ(plain.Size, ZVector2DT<int>(120, 44));
  EXPECT_FALSE(plain.ShowArrows);
  // An image gives the size; "size" is ignored.
  EXPECT_EQ(Menu({{"image", "panel"}, {"size", "120,44"}}).Size, ZVector2DT<int>(60, 24));
  Definition d;
  ZCustomMenu bare(*Window, ZStringT<60>("M"), &Value, 0);
  EXPECT_EQ(MessageOf([&] { bare.LoadCustomDefinition(d.Control({}), &Repository); }),
            "Could not find required attribute (size).");
  // Arrow keys are read only with "showarrows".
  ZCustomMenu& hidden = Menu({{"size", "120,44"}, {"arrowx", "5"}, {"arrowcolor", "FFFFFFFF"}});
  // Both attributes are present in the element, yet the fields keep their defaults: position 0 and
  // a colour with alpha 0.
  EXPECT_EQ(hidden.ArrowX, 0);
  EXPECT_EQ(hidden.ArrowColor.A, 0);
  ZCustomMenu& arrows = Menu({{"size", "120,44"},
                              {"showarrows", "1"},
                              {"arrowx", "5"},
                              {"arroww", "8"},
                              {"arrowh", "6"},
                              {"arrowcolor", "FFFFFFFF"},
                              {"clickswitch", "1"},
                              {"hidecategory", "1"},
                              {"resize", "1.5"},
                              {"contentcorner", "4,0"},
                              {"font", "Boxed"}});
  EXPECT_EQ(arrows.ArrowX, 5);
  EXPECT_EQ(arrows.ArrowW, 8);
  EXPECT_EQ(arrows.ArrowH, 6);
  EXPECT_EQ(arrows.ArrowColor, ZColor(255, 255, 255, 255));
  EXPECT_TRUE(arrows.ClickSwitch);
  EXPECT_TRUE(arrows.HideCategory);
  EXPECT_DOUBLE_EQ(arrows.Resize, 1.5);
  EXPECT_EQ(arrows.ContentCorner.x, 4);
  EXPECT_EQ(Narrow(arrows.FontFamily), "Boxed");
}

TEST_F(MenuTest, ArrowZonesStepAndTheMiddleOpensTheList) {
  // With a width of 120 and zones of 20, columns 0 to 19 step down, 20 to 100 open the list and
  // 101 to 119 step up. Column 100 still belongs to the middle, so the right zone is one column
  // narrower than the left.
  ZCustomMenu& menu = Menu({{"size", "120,44"}, {"arrowwidth", "20"}});
  Value.Index = 2;
  menu.Event(Mouse(Ev::LeftButtonDown, 19, 10));
  EXPECT_EQ(Value.Index, 1);
  EXPECT_FALSE(ListOpened(menu));
  menu.Event(Mouse(Ev::LeftButtonDown, 20, 10));
  EXPECT_EQ(Value.Index, 1);
  EXPECT_TRUE(ListOpened(menu));
  menu.Event(Mouse(Ev::LeftButtonDown, 100, 10));
  EXPECT_TRUE(ListOpened(menu));
  menu.Event(Mouse(Ev::LeftButtonDown, 101, 10));
  EXPECT_EQ(Value.Index, 2);
  // A double click steps like a single press, so fast clicking on an arrow loses no step.
  menu.Event(Mouse(Ev::LeftDoubleClick, 110, 10));
  EXPECT_EQ(Value.Index, 3);
  // Zones scale with the editor.
  menu.GuiScale = ZVector2DT<double>(2, 2);
  // The zone is now 20 x 2 = 40 pixels wide and column 39 is its last one. At scale 1 the same
  // press would have opened the list.
  menu.Event(Mouse(Ev::LeftButtonDown, 39, 10));
  EXPECT_EQ(Value.Index, 2);
  // A modifier leaves the press to the control.
  const int steps = Value.UpDowns;
  // Column 5 lies in the left zone, so without Shift this press would step the value.
  menu.Event(Mouse(Ev::LeftButtonDown, 5, 10, Ev::ModifierShift));
  EXPECT_EQ(Value.UpDowns, steps);
  EXPECT_FALSE(ListOpened(menu));
  // Cursors at the zone edges.
  ZCursor* cursor = nullptr;
  // Back to scale 1, because the cursor checks below use the unscaled zone edges.
  menu.GuiScale = ZVector2DT<double>(1, 1);
  // The cursor uses the same edges as the presses: a link over the arrow zones and an arrow over
  // the middle.
  EXPECT_EQ(menu.GetCursor(ZVector2DT<int>(19, 10), &cursor), ZStdCursor::Link);
  EXPECT_EQ(menu.GetCursor(ZVector2DT<int>(20, 10), &cursor), ZStdCursor::Arrow);
  EXPECT_EQ(menu.GetCursor(ZVector2DT<int>(100, 10), &cursor), ZStdCursor::Arrow);
  EXPECT_EQ(menu.GetCursor(ZVector2DT<int>(101, 10), &cursor), ZStdCursor::Link);

  // Vertical zones count from the bottom edge.
  ZCustomMenu& column = Menu({{"size", "40,100"}, {"arrowheight", "10"}});
  Value.Index = 2;
  // The lower zone steps down and the upper one steps up, as left and right do in a wide menu.
  column.Event(Mouse(Ev::LeftButtonDown, 5, 95));  // 5 from the bottom
  EXPECT_EQ(Value.Index, 1);
  column.Event(Mouse(Ev::LeftButtonDown, 5, 5));  // 95 from the bottom
  EXPECT_EQ(Value.Index, 2);
  column.Event(Mouse(Ev::LeftButtonDown, 5, 50));
  EXPECT_TRUE(ListOpened(column));
  EXPECT_EQ(column.GetCursor(ZVector2DT<int>(5, 95), &cursor), ZStdCursor::Link);
  EXPECT_EQ(column.GetCursor(ZVector2DT<int>(5, 50), &cursor), ZStdCursor::Arrow);

  // No zones: every plain press opens the list.
  ZCustomMenu& plain = Menu({{"size", "120,44"}});
  for (int x : {0, 60, 119}) {
    plain.Event(Mouse(Ev::LeftButtonDown, x, 10));
    EXPECT_TRUE(ListOpened(plain)) << x;
  }
  EXPECT_EQ(plain.GetCursor(ZVector2DT<int>(0, 10), &cursor), ZStdCursor::Arrow);
}

TEST_F(MenuTest, ClickSwitchWheelAndKeys) {
  // The arrow zone is set as well to show that click switching takes precedence: column 5 would
  // step down, but the press moves forward from the last choice to the first.
  ZCustomMenu& cycle = Menu({{"size", "120,44"}, {"clickswitch", "1"}, {"arrowwidth", "20"}});
  Value.Index = 4;
  cycle.Event(Mouse(Ev::LeftButtonDown, 5, 10));
  EXPECT_EQ(Value.Index, 0);  // wraps, whatever the zone
  // The right button goes the other way and wraps too, from 0 back to 4. Its release is also
  // reported as handled.
  EXPECT_EQ(cycle.Event(Mouse(Ev::RightButtonDown, 60, 10)), 1);
  EXPECT_EQ(Value.Index, 4);
  EXPECT_EQ(cycle.Event(Mouse(Ev::RightButtonUp, 60, 10)), 1);

  ZCustomMenu& menu = Menu({{"size", "120,44"}});
  Value.Index = 2;
  // The index carries over from one row to the next: 2, 3, 1, 2, 1, 1. A delta of -240 is two
  // notches and gives two steps. A delta smaller than a notch still gives one step in its
  // direction, and 0 is handled without moving.
  for (const auto& [delta, index] : std::vector<std::pair<int, int>>{{120, 3}, {-240, 1}, {30, 2}, {-5, 1}, {0, 1}}) {
    Ev wheel;
    wheel.type = Ev::MouseWheel;
    wheel.wheelDelta = delta;
    EXPECT_EQ(menu.Event(wheel), 1);
    EXPECT_EQ(Value.Index, index) << delta;
  }
  EXPECT_EQ(menu.Event(Key(Ev::KeyDown, Ev::KeyArrowUp)), 1);
  EXPECT_EQ(Value.Index, 2);
  EXPECT_EQ(menu.Event(Key(Ev::KeyDown, Ev::KeyArrowDown)), 1);
  EXPECT_EQ(Value.Index, 1);
  // Releases of the arrow and Return keys are reported as handled, like their presses.
  EXPECT_EQ(menu.Event(Key(Ev::KeyUp, Ev::KeyArrowDown)), 1);
  EXPECT_EQ(menu.Event(Key(Ev::KeyDown, Ev::KeyReturn)), 1);
  EXPECT_TRUE(ListOpened(menu));
  EXPECT_EQ(menu.Event(Key(Ev::KeyUp, Ev::KeyReturn)), 1);
  // A value without choices leaves Return to the control.
  Value.Count = 0;
  menu.Event(Key(Ev::KeyDown, Ev::KeyReturn));
  EXPECT_FALSE(ListOpened(menu));
}

TEST_F(MenuTest, TheShownTextAndThePictures) {
  ZCustomMenu& hide = Menu({{"size", "120,44"}, {"hidecategory", "1"}});
  // The category ends at the first " # ", so a text with two separators keeps the second one. A
  // text without a separator is shown whole.
  EXPECT_EQ(Narrow(hide.GetShownText(ZStringT<60>("Delay # Mode A"))), "Mode A");
  EXPECT_EQ(Narrow(hide.GetShownText(ZStringT<60>("Mode # A # B"))), "A # B");
  EXPECT_EQ(Narrow(hide.GetShownText(ZStringT<60>("Mode A"))), "Mode A");
  EXPECT_EQ(Narrow(Menu({{"size", "120,44"}}).GetShownText(ZStringT<60>("Delay # Mode A"))), "Delay # Mode A");

  // Arrow triangles.
  ZCustomMenu& arrows = Menu({{"size", "120,44"},
                              {"showarrows", "1"},
                              {"arrowx", "4"},
                              {"arroww", "8"},
                              {"arrowh", "6"},
                              {"arrowfillcolor", "FF0000FF"}});
  // Point 0 is the tip, the other two are the base corners. The tip is at arrowx, 4, and the base
  // 8 further in, at 12. The middle row is 21 and the corners lie 6 above and below it, so
  // "arrowh" is half the arrow's height. The right arrow mirrors this from the last column: 119 -
  // 4 = 115 and 119 - 12 = 107.
  ZVector2DT<int> left[3], right[3];
  arrows.GetArrows(120, 44, left, right);
  EXPECT_EQ(left[0], ZVector2DT<int>(4, 21));
  EXPECT_EQ(left[1], ZVector2DT<int>(12, 15));
  EXPECT_EQ(left[2], ZVector2DT<int>(12, 27));
  EXPECT_EQ(right[0], ZVector2DT<int>(115, 21));
  EXPECT_EQ(right[1], ZVector2DT<int>(107, 15));
  const ZColor background(20, 20, 20, 255);
  ZBitmap drawn = Paint(arrows, background);
  // Column 10 is inside the left arrow, and 109 is its mirror image, 119 - 10. Column 13 is just
  // past the base at 12 and stays background.
  EXPECT_EQ(drawn.At(10, 21), ZColor(255, 0, 0, 255));
  EXPECT_EQ(drawn.At(109, 21), ZColor(255, 0, 0, 255));
  EXPECT_EQ(drawn.At(13, 21), background);
  // Without colours no arrows are drawn; without text nothing after the skin.
  ZCustomMenu& colourless = Menu({{"size", "120,44"}, {"showarrows", "1"}, {"arrowx", "4"}, {"arroww", "8"}, {"arrowh", "6"}});
  EXPECT_EQ(Paint(colourless, background).At(10, 21), background);

  // Room for the largest picture, the 120 x 44 menu at scale 2, which is 240 x 88.
  const int cellW = 244, cellH = 90;
  std::vector<ZBitmap> cells;
  std::vector<std::string> names;
  // The menu's own size is saved and put back, so each call scales from the unscaled size.
  // GuiScale is left as set and is overwritten by the next call.
  const auto add = [&](ZCustomMenu& menu, double scale, const char* name) {
    const ZVector2DT<int> size = menu.Size;
    menu.GuiScale = ZVector2DT<double>(scale, scale);
    menu.Size = ZVector2DT<int>(ZCustomRound(size.x * scale), ZCustomRound(size.y * scale));
    cells.push_back(Paint(menu));
    menu.Size = size;
    names.push_back(name);
  };
  Keys keys = {{"size", "120,44"},        {"colorbg", "30304080"},   {"showarrows", "1"},
               {"arrowx", "6"},           {"arroww", "8"},           {"arrowh", "7"},
               {"arrowcolor", "FFFFFFFF"}, {"arrowfillcolor", "4080FFFF"}, {"arrowwidth", "20"},
               {"font", "Boxed"},         {"fontheight", "18"},      {"color", "FFFFFFFF"}};
  ZCustomMenu& menu = Menu(keys, {{"disabledalpha", "80"}});
  for (int i : {0, 2}) {
    Value.Index = i;
    add(menu, 1, "choice");
  }
  add(menu, 0.5, "scale 0.5");
  add(menu, 2, "scale 2");
  // Taken last for this menu because it is not enabled again. The alpha comes from the root
  // attribute given above.
  menu.SetEnabled(0);
  add(menu, 1, "disabled");
  // This menu takes its 60 x 24 size from the picture, so its two cells are smaller than those of
  // the coloured menu.
  ZCustomMenu& skinned = Menu({{"image", "panel"}, {"corner", "6,6"}, {"font", "Boxed"}, {"fontheight", "12"}, {"color", "FFFFFFFF"}});
  add(skinned, 1, "skin");
  add(skinned, 2, "skin at 2");
  ZBitmap picture = Strip(cellW, cellH, cells);
  ZExpectSnapshot(picture, SnapshotsDir + "menu.png", names, 2);
}

// --- Set --------------------------------------------------------------------------------

class SetParameter : public TestParameter {
public:
  // Starts outside the range 0 to 1, so a press that sets nothing is not mistaken for one that
  // sets ratio 0.
  double Edited = -1;
  int Parsed = 0, Initialized = 0;
  // Reads the text as a percentage, so "25" becomes 0.25, and counts the call so the test can see
  // whether the text was needed.
  double ParseParameterValueText(const ZStringT<60>& text) override {
    ++Parsed;
    return text.GetDouble() / 100;
  }
  bool SetParameterEdited(double ratio) override {
    Edited = ratio;
    return true;
  }
  void InitializeByEdited() override { ++Initialized; }
};

// A ratio of 0 or more is used directly and the value text is not parsed at all. A negative ratio
// counts as absent, and the parameter then converts the text: "75" becomes 0.75.
TEST_F(MenuTest, ASetPressSetsItsValue) {
  const struct {
    const char* Name;
    Keys Attributes;
    double Edited;
    int Parsed;
  } cases[] = {
      {"value text", {{"value", "25"}, {"size", "30,30"}}, 0.25, 1},
      {"ratio 0 wins", {{"value", "25"}, {"ratio", "0"}, {"size", "30,30"}}, 0, 0},
      {"negative ratio is absent", {{"value", "75"}, {"ratio", "-0.5"}, {"size", "30,30"}}, 0.75, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Declared before the set that points to it, so it is still alive when the set is destroyed.
    SetParameter parameter;
    Definition d;
    ZCustomSet set(*Window, ZStringT<60>("set"));
    set.Parameter = &parameter;
    set.LoadCustomDefinition(d.Control(c.Attributes), &Repository);
    EXPECT_EQ(set.Size, ZVector2DT<int>(30, 30));
    Ev press;
    press.type = Ev::LeftButtonDown;
    EXPECT_EQ(set.Event(press), 1);
    EXPECT_DOUBLE_EQ(parameter.Edited, c.Edited);
    // Checked after both loading and pressing, so the count covers the two together: the text is
    // parsed at most once.
    EXPECT_EQ(parameter.Parsed, c.Parsed);
    EXPECT_EQ(parameter.Initialized, 1);
    ZCursor* cursor = nullptr;
    EXPECT_EQ(set.GetCursor(ZVector2DT<int>(0, 0), &cursor), ZStdCursor::Link);
    // The set draws nothing of its own here, so the background shows through.
    EXPECT_EQ(Paint(set).At(0, 0), ZColor(20, 20, 20, 255));
  }
  // Both attributes are required. Each round removes one from a complete list, so the message must
  // name exactly the one that is gone.
  for (const char* missing : {"value", "size"}) {
    Definition d;
    ZCustomSet set(*Window, ZStringT<60>("set"));
    Keys keys = {{"value", "1"}, {"size", "3,3"}};
    // The key is turned into a string first, because comparing two character pointers would
    // compare addresses and not the text.
    std::erase_if(keys, [&](const auto& k) { return std::string(k.first) == missing; });
    EXPECT_EQ(MessageOf([&] { set.LoadCustomDefinition(d.Control(keys), &Repository); }),
              "Could not find required attribute (" + std::string(missing) + ").");
  }
}

}  // namespace
}  // namespace ZCustomMenuTests
