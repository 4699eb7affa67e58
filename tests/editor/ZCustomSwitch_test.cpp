// The skinned switch: its frame geometry and keys, click areas, arrows,
// click switching and position selection, the click test with
// "minclickalpha", right-button resets, cursors, rectangle mode, and
// pictures of its states.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ZEvent.h"
#include "editor/ZCustomSwitch.h"
#include "editor/ZEditorControlTest.h"
#include "gui/ZCursor.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZSnapshotTest.h"

namespace ZCustomSwitchTests {
namespace {

using namespace ZEditorTest;
using Keys = std::vector<std::pair<const char*, const char*>>;
using Ev = ZSystemEventParams;

// A value whose reset goes to a ratio of its own and is counted.
class ResettableValue : public TestValue {
public:
  double DefaultRatio = 0;
  int Defaults = 0;
  bool SetDefault() override {
    ++Defaults;
    Ratio = DefaultRatio;
    return true;
  }
};

// A control that records the events it is given.
struct Recorder : ZControl {
  using ZControl::ZControl;
  int Event(const ZSystemEventParams& event) override {
    Types.push_back(event.type);
    return 1;
  }
  std::vector<int32> Types;
};

struct Changes : ZEventTarget {
  void OnChange(ZOnNotifyParams&) { ++Count; }
  int Count = 0;
};

class SwitchTest : public EditorControlTest {
protected:
  ZCustomSwitch& Switch(Keys keys, Keys root = {}, std::vector<Keys> items = {}) {
    Definitions.push_back(std::make_unique<Definition>(root));
    ZCustomSwitch* control = new ZCustomSwitch(*Window, ZStringT<60>("S"), &Value, 0);
    ZXmlItem& element = Definitions.back()->Control(keys);
    for (const Keys& item : items) {
      ZXmlItem* child = new ZXmlItem(ZStringT<60>("item"));
      for (const auto& [k, v] : item) child->SetAttribute(ZStringAndHashT<24>(k), ZVariant(ZStringT<60>(v)));
      element.AddChild(child);
    }
    control->LoadCustomDefinition(element, &Repository);
    control->OnChange.Add(&Changed, &Changes::OnChange);
    Place(*control, ZVector2DT<int>(100, 50));
    return *control;
  }
  static void Place(ZControl& control, ZVector2DT<int> at) {
    control.Pos = control.TotalPos = at;
    control.VisibleRect = ZRectT<int>(at.x, at.y, at.x + control.Size.x - 1, at.y + control.Size.y - 1);
  }
  // A mouse event at a point of the switch placed at (100, 50).
  static Ev Mouse(int32 type, int x, int y, uint8 flags = 0) {
    Ev e;
    e.type = type;
    e.position = ZVector2DT<int>(100 + x, 50 + y);
    e.flags = flags;
    return e;
  }
  // The state index the value shows for n states.
  int State(int n) const { return ZCustomRound((n - 1) * Value.Ratio); }

  ResettableValue Value;
  Changes Changed;
  std::vector<std::unique_ptr<Definition>> Definitions;
};

TEST_F(SwitchTest, FramesSizeAndKeys) {
  const struct {
    const char* Name;
    Keys Attributes;
    int Count, Height;
    ZVector2DT<int> Size;
  } cases[] = {
      {"strip of four", {{"image", "switch4"}, {"count", "4"}}, 4, 20, {40, 20}},
      {"two frames by default", {{"image", "single"}}, 2, 20, {40, 20}},
      {"one frame", {{"image", "single"}, {"count", "1"}}, 1, 40, {40, 40}},
      {"height given", {{"image", "switch4"}, {"height", "20"}}, 4, 20, {40, 20}},
      {"size overrides", {{"image", "switch4"}, {"count", "4"}, {"size", "80,30"}}, 4, 20, {80, 30}},
      {"command switch without image", {{"size", "92,77"}}, 2, 0, {92, 77}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ZCustomSwitch& s = Switch(c.Attributes);
    EXPECT_EQ(s.FrameCount, c.Count);
    EXPECT_EQ(s.FrameHeight, c.Height);
    EXPECT_EQ(s.Size, c.Size);
    EXPECT_FALSE(s.SquareFrames);
  }
  ZCustomSwitch& rect = Switch({{"size", "100,20"}, {"rectenable", "1"}});
  EXPECT_TRUE(rect.RectMode);
  EXPECT_EQ(rect.RectColor[0], ZColor(0, 0, 0, 255));
  EXPECT_EQ(rect.RectColor[1], ZColor(0, 0, 0, 255));
  EXPECT_EQ(rect.RectFilled[0], 255);
  EXPECT_EQ(rect.RectFilled[1], 255);
  ZCustomSwitch& plain = Switch({{"size", "100,20"}, {"rectcolor0", "FF0000FF"}});
  EXPECT_FALSE(plain.RectMode);
  EXPECT_EQ(plain.RectColor[0], ZColor(255, 255, 255, 255));  // not read without rectangle mode

  ZCustomSwitch& areas = Switch({{"image", "switch4"}, {"count", "4"}}, {},
                                {{{"value", "1"}, {"pos", "0,0"}, {"size", "10,10"}},
                                 {{"value", "3"}, {"pos", "20;0"}, {"size", "10,10"}}});
  ASSERT_EQ(areas.ClickAreas.size(), 2u);
  EXPECT_EQ(areas.ClickAreas[1].Area, ZRectT<int>(20, 0, 29, 9));
  EXPECT_DOUBLE_EQ(areas.ClickAreas[1].Value, 3);
  for (const char* missing : {"value", "pos", "size"}) {
    Keys item = {{"value", "1"}, {"pos", "0,0"}, {"size", "10,10"}};
    std::erase_if(item, [&](const auto& k) { return std::string(k.first) == missing; });
    Definition d;
    ZXmlItem& element = d.Control({{"image", "switch4"}});
    ZXmlItem* child = new ZXmlItem(ZStringT<60>("item"));
    for (const auto& [k, v] : item) child->SetAttribute(ZStringAndHashT<24>(k), ZVariant(ZStringT<60>(v)));
    element.AddChild(child);
    ZCustomSwitch s(*Window, ZStringT<60>("S"), &Value, 0);
    EXPECT_EQ(MessageOf([&] { s.LoadCustomDefinition(element, &Repository); }),
              "Could not find required attribute (" + std::string(missing) + ").");
  }
}

TEST_F(SwitchTest, PressesStepSelectOrToggle) {
  // Position selection on four states: the right edge is state 3, never 4.
  ZCustomSwitch& select = Switch({{"image", "switch4"}, {"count", "4"}, {"clickswitch", "0"}});
  for (const auto& [x, state] : std::vector<std::pair<int, int>>{{0, 0}, {9, 0}, {10, 1}, {25, 2}, {39, 3}, {40, 3}, {55, 3}}) {
    EXPECT_EQ(select.Event(Mouse(Ev::LeftButtonDown, x, 5)), 1);
    EXPECT_EQ(State(4), state) << x;
  }
  EXPECT_EQ(Changed.Count, 7);
  // Vertically by the height.
  ZCustomSwitch& column = Switch({{"image", "switch4"}, {"count", "4"}, {"clickswitch", "0"}, {"vertical", "1"}});
  column.Event(Mouse(Ev::LeftButtonDown, 0, 11));
  EXPECT_EQ(State(4), 2);

  // Arrows on three states at state 0: the left half goes back to 2.
  ZCustomSwitch& arrows = Switch({{"image", "switch4"}, {"count", "3"}, {"arrows", "1"}});
  Value.Ratio = 0;
  arrows.Event(Mouse(Ev::LeftButtonDown, 5, 5));
  EXPECT_EQ(State(3), 2);
  arrows.Event(Mouse(Ev::LeftButtonDown, 20, 5));
  EXPECT_EQ(State(3), 0);

  // Click switching steps on and wraps.
  ZCustomSwitch& cycle = Switch({{"image", "switch4"}, {"count", "4"}});
  Value.Ratio = 2 / 3.0;
  cycle.Event(Mouse(Ev::LeftButtonDown, 5, 5));
  EXPECT_EQ(State(4), 3);
  cycle.Event(Mouse(Ev::LeftButtonDown, 5, 5));
  EXPECT_EQ(State(4), 0);
  // A right release steps back.
  EXPECT_EQ(cycle.Event(Mouse(Ev::RightButtonUp, 5, 5)), 1);
  EXPECT_EQ(State(4), 3);

  // One frame toggles on every press and ignores the release.
  ZCustomSwitch& toggle = Switch({{"image", "single"}, {"count", "1"}});
  Value.Ratio = 0;
  Changed.Count = 0;
  toggle.Event(Mouse(Ev::LeftButtonDown, 5, 5));
  EXPECT_EQ(Value.Ratio, 1);
  EXPECT_EQ(toggle.Event(Mouse(Ev::LeftButtonUp, 5, 5)), 1);
  EXPECT_EQ(Value.Ratio, 1);
  toggle.Event(Mouse(Ev::LeftButtonDown, 5, 5));
  EXPECT_EQ(Value.Ratio, 0);
  EXPECT_EQ(Changed.Count, 2);
  // A right press resets only with Ctrl/Cmd alone, and is consumed either way.
  Value.DefaultRatio = 0.75;
  EXPECT_EQ(toggle.Event(Mouse(Ev::RightButtonDown, 5, 5, Ev::ModifierCommand | Ev::ModifierShift)), 1);
  EXPECT_EQ(Value.Defaults, 0);
  EXPECT_EQ(toggle.Event(Mouse(Ev::RightButtonDown, 5, 5, Ev::ModifierCommand)), 1);
  EXPECT_EQ(Value.Defaults, 1);
  EXPECT_EQ(Value.Ratio, 0.75);

  // Without a value presses are consumed and change nothing.
  ZCustomSwitch command(*Window, ZStringT<60>("www"), nullptr, 0);
  Definition d;
  command.LoadCustomDefinition(d.Control({{"size", "92,77"}}), &Repository);
  Place(command, ZVector2DT<int>(100, 50));
  EXPECT_EQ(command.Event(Mouse(Ev::LeftButtonDown, 5, 5)), 1);
  EXPECT_EQ(command.Event(Mouse(Ev::RightButtonDown, 5, 5)), 1);
}

TEST_F(SwitchTest, ClickAreasSelectTheirStateAndNothingBetween) {
  ZCustomSwitch& s = Switch({{"image", "switch4"}, {"count", "4"}}, {},
                            {{{"value", "1"}, {"pos", "0,0"}, {"size", "10,10"}},
                             {{"value", "3"}, {"pos", "20,0"}, {"size", "10,10"}}});
  Recorder* below = new Recorder(*Window, ZStringT<60>("below"));
  below->Size = ZVector2DT<int>(400, 300);
  Place(*below, ZVector2DT<int>(0, 0));
  Window->VisibleRect = ZRectT<int>(0, 0, 399, 299);
  s.Event(Mouse(Ev::LeftButtonDown, 25, 5));
  EXPECT_EQ(State(4), 3);
  s.Event(Mouse(Ev::LeftButtonDown, 9, 9));  // the inclusive corner
  EXPECT_EQ(State(4), 1);
  EXPECT_EQ(s.Event(Mouse(Ev::LeftButtonDown, 15, 5)), 1);  // between: consumed, unchanged
  EXPECT_EQ(State(4), 1);
  EXPECT_TRUE(below->Types.empty());
  // Areas are in definition pixels: at scale 2 the press is halved first.
  s.GuiScale = ZVector2DT<double>(2, 2);
  s.Event(Mouse(Ev::LeftButtonDown, 50, 10));
  EXPECT_EQ(State(4), 3);
  // Cursors: the link inside an area, the control's own between.
  ZCursor* cursor = nullptr;
  EXPECT_EQ(s.GetCursor(ZVector2DT<int>(50, 10), &cursor), ZStdCursor::Link);
  EXPECT_EQ(s.GetCursor(ZVector2DT<int>(30, 10), &cursor), s.ZControl::GetCursor(ZVector2DT<int>(30, 10), &cursor));
  // With areas a right release resets by the global setting.
  Value.DefaultRatio = 0;
  s.Event(Mouse(Ev::RightButtonUp, 5, 5));
  EXPECT_EQ(Value.Defaults, 0);  // setting off, no Ctrl: the control's own handling
  s.Event(Mouse(Ev::RightButtonUp, 5, 5, Ev::ModifierCommand));
  EXPECT_EQ(Value.Defaults, 1);
  ZWindows::RightClickDefault = true;
  s.Event(Mouse(Ev::RightButtonUp, 5, 5));
  EXPECT_EQ(Value.Defaults, 2);
  s.Event(Mouse(Ev::RightButtonUp, 5, 5, Ev::ModifierCommand));
  EXPECT_EQ(Value.Defaults, 2);
  ZWindows::RightClickDefault = false;
}

TEST_F(SwitchTest, TransparentPixelsPassThePressToTheControlUnderneath) {
  // "holes": frame 1's left half has alpha 127; the test reads frame 1
  // whatever state is shown.
  ZCustomSwitch& s = Switch({{"image", "holes"}, {"count", "2"}, {"minclickalpha", "128"}});
  Recorder* below = new Recorder(*Window, ZStringT<60>("below"));
  below->Size = ZVector2DT<int>(400, 300);
  Place(*below, ZVector2DT<int>(0, 0));
  Window->VisibleRect = ZRectT<int>(0, 0, 399, 299);
  ASSERT_EQ(s.Size, ZVector2DT<int>(40, 40));
  EXPECT_FALSE(s.IsClickable(ZVector2DT<int>(5, 5)));
  EXPECT_TRUE(s.IsClickable(ZVector2DT<int>(30, 5)));
  for (double shown : {0.0, 1.0}) {
    Value.Ratio = shown;
    below->Types.clear();
    s.Event(Mouse(Ev::LeftButtonDown, 5, 20));
    ASSERT_FALSE(below->Types.empty());  // focus may come first
    EXPECT_EQ(below->Types.back(), Ev::LeftButtonDown);
    EXPECT_EQ(Value.Ratio, shown);
  }
  s.Event(Mouse(Ev::LeftButtonDown, 30, 20));
  EXPECT_EQ(Value.Ratio, 0);  // stepped from 1 to 0
  ZCursor* cursor = nullptr;
  EXPECT_EQ(s.GetCursor(ZVector2DT<int>(5, 5), &cursor), -1);
  EXPECT_EQ(s.GetCursor(ZVector2DT<int>(30, 5), &cursor), ZStdCursor::Link);
  // "minclickalpha" 127 lets the half-clear pixels count.
  EXPECT_TRUE(Switch({{"image", "holes"}, {"count", "2"}, {"minclickalpha", "127"}}).IsClickable(ZVector2DT<int>(5, 5)));
  // A switch of no width takes no click where the picture is tested.
  s.Size = ZVector2DT<int>(0, 40);
  EXPECT_FALSE(s.IsClickable(ZVector2DT<int>(0, 5)));
  s.Size = ZVector2DT<int>(40, 0);
  EXPECT_FALSE(s.IsClickable(ZVector2DT<int>(5, 0)));
  below->Types.clear();
  Value.Ratio = 1;
  s.Event(Mouse(Ev::LeftButtonDown, 0, 0));
  ASSERT_FALSE(below->Types.empty());  // focus may come first
  EXPECT_EQ(below->Types.back(), Ev::LeftButtonDown);
  EXPECT_EQ(Value.Ratio, 1);
}

TEST_F(SwitchTest, RectangleModeSegmentsAndFills) {
  const ZColor background(20, 20, 20, 255);
  ZCustomSwitch& s = Switch({{"size", "100,20"}, {"count", "4"}, {"rectenable", "1"}, {"spacing", "4"}});
  // L = 104: segments 0-21, 26-47, 52-73, 78-99.
  const ZRectT<int> expected[] = {{0, 0, 21, 19}, {26, 0, 47, 19}, {52, 0, 73, 19}, {78, 0, 99, 19}};
  for (int j = 0; j < 4; ++j) EXPECT_EQ(s.GetSegment(j, 4), expected[j]) << j;
  // No colours: black rectangles, filled (255) without outline.
  ZBitmap drawn = Paint(s, background);
  EXPECT_EQ(drawn.At(10, 10), ZColor(0, 0, 0, 255));
  EXPECT_EQ(drawn.At(23, 10), background);
  EXPECT_EQ(drawn.At(99, 19), ZColor(0, 0, 0, 255));

  ZCustomSwitch& coloured = Switch({{"size", "100,20"},
                                    {"count", "4"},
                                    {"rectenable", "1"},
                                    {"rectcolor0", "0000FFFF"},
                                    {"rectcolor1", "FF0000FF"},
                                    {"rectfilled0", "0"},
                                    {"rectfilled1", "255"}});
  Value.Ratio = 1 / 3.0;
  drawn = Paint(coloured, background);
  EXPECT_EQ(drawn.At(10, 10), background);          // off: outline only
  EXPECT_EQ(drawn.At(0, 10), ZColor(0, 0, 255, 255));
  EXPECT_EQ(drawn.At(35, 10), ZColor(255, 0, 0, 255));  // on: filled
  EXPECT_EQ(drawn.At(25, 0), ZColor(255, 0, 0, 255));
  // Vertical: segments along y.
  ZCustomSwitch& vertical = Switch({{"size", "20,100"}, {"count", "2"}, {"rectenable", "1"}, {"vertical", "1"}});
  EXPECT_EQ(vertical.GetSegment(1, 2), ZRectT<int>(0, 50, 19, 99));
  // A trigger shows the pushed state.
  ZCustomSwitch& trigger = Switch({{"size", "40,20"}, {"count", "1"}, {"rectenable", "1"}, {"rectcolor0", "0000FFFF"},
                                   {"rectcolor1", "00FF00FF"}});
  trigger.ShowControlState = true;
  EXPECT_EQ(Paint(trigger, background).At(10, 10), ZColor(0, 0, 255, 255));
  trigger.LeftPressed = true;
  EXPECT_EQ(Paint(trigger, background).At(10, 10), ZColor(0, 255, 0, 255));
  // A count beyond the pixels still paints in bounded time.
  ZCustomSwitch& many = Switch({{"size", "100,20"}, {"count", "100000000"}, {"rectenable", "1"}});
  Paint(many, background);
}

TEST_F(SwitchTest, PicturesOfTheStates) {
  const int cellW = 204, cellH = 44;
  std::vector<ZBitmap> cells;
  std::vector<std::string> names;
  const auto add = [&](ZCustomSwitch& s, double ratio, double scale, const char* name) {
    s.GuiScale = ZVector2DT<double>(scale, scale);
    Value.Ratio = ratio;
    const ZVector2DT<int> size = s.Size;
    s.Size = ZVector2DT<int>(ZCustomRound(size.x * scale), ZCustomRound(size.y * scale));
    cells.push_back(Paint(s));
    s.Size = size;
    names.push_back(name);
  };
  ZCustomSwitch& strip = Switch({{"image", "switch4"}, {"count", "4"}});
  for (double r : {0.0, 1 / 3.0, 1.0}) add(strip, r, 1, "strip state");
  ZCustomSwitch& rect = Switch({{"size", "100,20"},
                                {"count", "4"},
                                {"rectenable", "1"},
                                {"rectcolor0", "4080FFFF"},
                                {"rectcolor1", "FFC020FF"},
                                {"rectfilled0", "60"},
                                {"rectround", "4"},
                                {"spacing", "4"}},
                               {{"disabledalpha", "60"}});
  for (double r : {0.0, 0.5, 1.0}) add(rect, r, 1, "rectangles");
  add(rect, 1 / 3.0, 0.5, "scale 0.5");
  add(rect, 1 / 3.0, 2, "scale 2");
  strip.SetEnabled(0);
  add(strip, 1.0, 1, "disabled");
  ZCustomSwitch& twin = Switch({{"image", "switch4"}, {"imagedisabled", "holes"}, {"count", "4"}});
  twin.SetEnabled(0);
  add(twin, 1.0, 1, "disabled with image");
  // A trigger shows its control state: hovered, then pushed.
  ZCustomSwitch& trigger = Switch({{"image", "switch4"}, {"count", "4"}});
  trigger.ShowControlState = true;
  trigger.MouseInside = true;
  add(trigger, 0, 1, "hovered");
  trigger.LeftPressed = true;
  add(trigger, 0, 1, "pushed");
  ZBitmap picture = Strip(cellW, cellH, cells);
  ZExpectSnapshot(picture, SnapshotsDir + "switch.png", names, 0);
}

}  // namespace
}  // namespace ZCustomSwitchTests
