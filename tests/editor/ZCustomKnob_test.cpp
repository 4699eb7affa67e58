// The skinned knob, button and image: loading of their geometry, the frame,
// blend, filler and highlight painting, the alpha rule, input, and PNG
// pictures of each at several ratios, scales and states.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/ZEvent.h"
#include "editor/ZCustomButton.h"
#include "editor/ZCustomImage.h"
#include "editor/ZCustomKnob.h"
#include "editor/ZEditorControlTest.h"
#include "support/ZSnapshotTest.h"

namespace ZCustomKnobTests {
namespace {

using namespace ZEditorTest;
using Keys = std::vector<std::pair<const char*, const char*>>;

// The generator's frame colours, frame i being Frame(i).
ZColor Frame(int i) {
  // The table holds ten colours and the index wraps, so frames ten apart look the same: Frame(19)
  // is the colour of Frame(9), and Frame(10) that of Frame(0). A colour check can therefore tell a
  // frame from its neighbours, but not from one ten places away. The index must not be negative,
  // since the remainder would be negative too.
  static const ZColor colours[] = {{230, 40, 40},  {40, 200, 60},  {40, 90, 230},   {240, 200, 30}, {200, 60, 220},
                                   {30, 200, 210}, {250, 130, 20}, {120, 240, 120}, {140, 80, 30},  {90, 90, 90}};
  return colours[i % 10];
}

// Compares channel by channel and leaves alpha out, so two colours that differ just in alpha count
// as near.
bool Near(ZColor a, ZColor b, int tolerance = 1) {
  return std::abs(a.R - b.R) <= tolerance && std::abs(a.G - b.G) <= tolerance && std::abs(a.B - b.B) <= tolerance;
}

// Fixture for the knob tests and, through ButtonTest, the button tests. Controls are built on the
// inherited Window and tied to the one Value, which a test changes between paints to move the
// knob.
class KnobTest : public EditorControlTest {
protected:
  // The keys go to the control's own element and the root pairs to the definition around it, so a
  // test can place an attribute such as "disabledalpha" at either level. The definition is stored
  // in the fixture and stays alive after loading. Holding it by pointer keeps its address fixed
  // when the vector grows.
  ZCustomKnob& Knob(Keys keys, std::vector<std::pair<const char*, const char*>> root = {}) {
    Definitions.push_back(std::make_unique<Definition>(root));
    ZCustomKnob* knob = new ZCustomKnob(*Window, ZStringT<60>("K"), &Value, 0);
    knob->LoadCustomDefinition(Definitions.back()->Control(keys), &Repository);
    return *knob;
  }
  // For definitions that are expected to fail: returns the message of the failed load. The knob is
  // a local declared after its definition, so it is destroyed first.
  std::string LoadError(Keys keys) {
    Definition d;
    ZCustomKnob knob(*Window, ZStringT<60>("K"), &Value, 0);
    return MessageOf([&] { knob.LoadCustomDefinition(d.Control(keys), &Repository); });
  }
  // Shared by the controls a test creates, so a ratio or step count left by one check is still
  // there for the next control. Tests that count steps reset Steps in between.
  TestValue Value;
  std::vector<std::unique_ptr<Definition>> Definitions;
};

// The "knob" picture is 64 x 1280. Square frames take their height from the width, which gives
// 1280 / 64 = 20 frames; a count of 4 gives 1280 / 4 = 320 rows each, and a count of 0 is treated
// as 1. With "size" alone there are two frames of the given height. With an image, "size" sets the
// width while the height stays that of the frame.
TEST_F(KnobTest, FrameGeometryFromTheElement) {
  const struct {
    const char* Name;
    Keys Attributes;
    int Count, Height;
    ZVector2DT<int> Size;
  } cases[] = {
      {"square frames", {{"image", "knob"}}, 20, 64, {64, 64}},
      {"height 64", {{"image", "knob"}, {"height", "64"}}, 20, 64, {64, 64}},
      {"count 1", {{"image", "knob"}, {"count", "1"}}, 1, 1280, {64, 1280}},
      {"count 0", {{"image", "knob"}, {"count", "0"}}, 1, 1280, {64, 1280}},
      {"count 4", {{"image", "knob"}, {"count", "4"}}, 4, 320, {64, 320}},
      {"arc only", {{"imagearc", "arc"}}, 1, 64, {64, 64}},
      {"highlight only", {{"imagehighlight", "hbar"}}, 1, 20, {100, 20}},
      {"size without image", {{"size", "30,40"}}, 2, 40, {30, 40}},
      {"size with image", {{"image", "knob"}, {"size", "50;70"}}, 20, 64, {50, 64}},
      // A height of 0 divides nothing: "size" gives the frame height.
      {"height 0 and size", {{"image", "knob"}, {"height", "0"}, {"size", "64,30"}}, 2, 30, {64, 30}},
      {"negative height and size", {{"image", "knob"}, {"height", "-5"}, {"size", "64,30"}}, 2, 30, {64, 30}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ZCustomKnob& knob = Knob(c.Attributes);
    EXPECT_EQ(knob.FrameCount, c.Count);
    EXPECT_EQ(knob.FrameHeight, c.Height);
    EXPECT_EQ(knob.Size, c.Size);
  }
  // A strip with SquareFrames clear is two frames by default.
  ZCustomKnob plain(*Window, ZStringT<60>("P"), &Value, 0);
  // Has to be cleared before the definition is loaded, because loading works out the frame
  // geometry. The strip is 200 rows high, so two frames have 100 each.
  plain.SquareFrames = false;
  Definition d;
  plain.LoadCustomDefinition(d.Control({{"image", "strip5"}}), &Repository);
  EXPECT_EQ(plain.FrameCount, 2);
  EXPECT_EQ(plain.FrameHeight, 100);
}

// Each definition here leaves the loader without a usable frame height or frame count, and the
// exact message is part of what is checked. For the first one, 1280 / 60 leaves a remainder of 20.
TEST_F(KnobTest, ImpossibleGeometriesFail) {
  EXPECT_EQ(LoadError({{"image", "knob"}, {"height", "60"}}),
            "Incorrect image size 64,1280 not vertically divisible by ImageHeight 60.");
  EXPECT_EQ(LoadError({}), "Height not available.");
  // An image name that is not found ends the same way as no image at all: nothing supplies a
  // height.
  EXPECT_EQ(LoadError({{"image", "missing"}}), "Height not available.");
  // A height of 0 also turns off the fallback to square frames, so without "size" there is no
  // height left to use.
  EXPECT_EQ(LoadError({{"image", "knob"}, {"height", "0"}}), "Height not available.");
  // The automatic filler list has one entry more than the frame count, so its length comes
  // straight from the attribute and is limited by the loader.
  EXPECT_EQ(LoadError({{"image", "knob"}, {"count", "100000"}, {"size", "64,64"}, {"autofillery", "1"}}),
            "Too many frames for an automatic filler.");
}

TEST_F(KnobTest, FillersFromTheElement) {
  // "tall" is 50 x 200. Four steps give five clip tops, 200 - 200 x i / 4, running from an empty
  // picture to a full one. The picture is then no longer a strip: it becomes one frame of the full
  // 200 rows.
  ZCustomKnob& y = Knob({{"image", "tall"}, {"count", "4"}, {"autofillery", "1"}});
  EXPECT_EQ(y.FillerY, (std::vector<int32>{200, 150, 100, 50, 0}));
  EXPECT_EQ(y.FrameCount, 1);
  EXPECT_EQ(y.FrameHeight, 200);
  ZCustomKnob& x = Knob({{"image", "tall"}, {"count", "4"}, {"autofillerx", "1"}});
  // The entries are 50 x i / 4 with the fraction dropped, so 12.5 becomes 12 and 37.5 becomes 37.
  EXPECT_EQ(x.FillerX, (std::vector<int32>{0, 12, 25, 37, 50}));
  // Mode 2 stores a single entry in place of a table. Painting then moves the edge continuously
  // with the ratio, as FillersClipThePicture shows.
  ZCustomKnob& single = Knob({{"image", "tall"}, {"autofillerx", "2"}});
  EXPECT_EQ(single.FillerX, (std::vector<int32>{0}));
  // No count is given, so the square frames supply it: 200 / 50 = 4 frames and hence five
  // automatic y entries.
  ZCustomKnob& listed = Knob({{"image", "tall"}, {"fillerx", "0,10,40,100"}, {"autofillery", "1"}});
  EXPECT_EQ(listed.FillerX, (std::vector<int32>{0, 10, 40, 100}));
  EXPECT_EQ(listed.FillerY.size(), 5u);  // fillerx does not stop the automatic y filler
  // An entry that is not a number reads as 0 and a negative one is kept as it is, so a listed
  // filler is not limited to the picture when it is loaded.
  ZCustomKnob& vertical = Knob({{"image", "tall"}, {"fillery", "5,x,-3"}, {"autofillerx", "1"}});
  EXPECT_EQ(vertical.FillerY, (std::vector<int32>{5, 0, -3}));
  EXPECT_TRUE(vertical.FillerX.empty());  // fillery skips the automatic fillers
}

// With 20 frames the ratio spans frames 0 to 19: 0.25 x 19 = 4.75 shows frame 5, and 0.5 x 19 =
// 9.5 shows frame 10. Ratios outside 0 to 1 stop at the end frames, and a NaN shows frame 0
// instead of producing a wild index.
TEST_F(KnobTest, TheRatioChoosesTheFrame) {
  ZCustomKnob& knob = Knob({{"image", "knob"}});
  const struct {
    double Ratio;
    int Frame;
  } cases[] = {{0, 0}, {0.25, 5}, {0.5, 10}, {1, 19}, {1.7, 19}, {-0.5, 0}, {std::nan(""), 0}};
  for (const auto& c : cases) {
    Value.Ratio = c.Ratio;
    EXPECT_EQ(Paint(knob).At(32, 32), Frame(c.Frame)) << c.Ratio;
  }
  // At half scale the 32-wide variant draws (its frames are as many).
  knob.Size = ZVector2DT<int>(32, 32);
  // Size is in scaled pixels and does not follow GuiScale by itself, so the test sets both. The
  // centre moves from 32,32 to 16,16 accordingly.
  knob.GuiScale = ZVector2DT<double>(0.5, 0.5);
  Value.Ratio = 1;
  EXPECT_EQ(Paint(knob).At(16, 16), Frame(19));
}

// With blending the ratio gives a position between frames, ratio x (count - 1). The whole part
// picks the lower frame and the fraction becomes the alpha of the next one drawn over it.
TEST_F(KnobTest, BlendingFadesTheNextFrameOver) {
  ZCustomKnob& knob = Knob({{"image", "strip5"}, {"blend", "1"}});
  ASSERT_EQ(knob.FrameCount, 5);
  Value.Ratio = 2.25 / 4;  // pos 2.25: frame 2, then frame 3 at alpha 64
  const ZColor a = Frame(2), b = Frame(3);
  // Alpha 64 is 0.25 x 255 rounded, and adding 127 before the division rounds to the nearest
  // value. For red, 40 and 240 give (40 x 191 + 240 x 64 + 127) / 255 = 90.
  const auto mix = [](int x, int y) { return uint8((x * (255 - 64) + y * 64 + 127) / 255); };
  // The tolerance of 2 leaves room for the painter to round differently from mix.
  EXPECT_TRUE(Near(Paint(knob).At(20, 20), ZColor(mix(a.R, b.R), mix(a.G, b.G), mix(a.B, b.B)), 2))
      << Narrow(Paint(knob).At(20, 20).GetString());
  Value.Ratio = 1;  // the last pair at full weight: frame 4
  EXPECT_EQ(Paint(knob).At(20, 20), Frame(4));

  // A strip of one frame has nothing to blend with: its frame is drawn.
  ZCustomKnob& single = Knob({{"image", "single"}, {"blend", "1"}});
  ASSERT_EQ(single.FrameCount, 1);
  for (double r : {0.0, 0.5, 1.0}) {
    Value.Ratio = r;
    EXPECT_EQ(Paint(single).At(20, 20), Frame(0)) << r;
  }
}

TEST_F(KnobTest, FillersClipThePicture) {
  // The colour Paint leaves where the control draws nothing, so a pixel equal to it was clipped
  // away.
  const ZColor background(20, 20, 20, 255);
  ZCustomKnob& y = Knob({{"image", "tall"}, {"count", "4"}, {"autofillery", "1"}});
  // Index round(4 x 0.5) = 2 picks the entry 100 from 200, 150, 100, 50, 0. Rows above 100 are
  // hidden, and row 100 is the first one drawn.
  Value.Ratio = 0.5;
  ZBitmap drawn = Paint(y);
  EXPECT_EQ(drawn.At(10, 99), background);
  EXPECT_NE(drawn.At(10, 100), background);
  y.GuiScale = ZVector2DT<double>(1, 1.25);  // the clip top scales: round(100 x 1.25)
  drawn = Paint(y);
  EXPECT_EQ(drawn.At(10, 124), background);
  EXPECT_NE(drawn.At(10, 125), background);

  // For x fillers the entry is the right edge, and that column is still drawn: entry 10 shows
  // column 10 and hides column 11.
  ZCustomKnob& x = Knob({{"image", "tall"}, {"fillerx", "0,10,40,100"}});
  Value.Ratio = 0.34;  // index round(3 x 0.34) = 1
  drawn = Paint(x);
  EXPECT_NE(drawn.At(10, 5), background);
  EXPECT_EQ(drawn.At(11, 5), background);
  // The last entry is 100, beyond the 50 columns of the picture, so the last column is still
  // painted.
  Value.Ratio = 5;  // clamped: the last entry, no index past the list
  drawn = Paint(x);
  EXPECT_NE(drawn.At(49, 5), background);

  // The single-entry filler has no table to look up. Its edge follows 1 - ratio, so the picture
  // shrinks from the right as the value grows.
  ZCustomKnob& one = Knob({{"image", "tall"}, {"autofillerx", "2"}});
  Value.Ratio = 0.25;  // right edge at round(49 x 0.75) = 37
  drawn = Paint(one);
  EXPECT_NE(drawn.At(37, 5), background);
  EXPECT_EQ(drawn.At(38, 5), background);
  // Inverting keeps the other side of the same edge. Column 37 belongs to both halves: it is the
  // last one drawn above and the first one drawn here.
  ZCustomKnob& inverted = Knob({{"image", "tall"}, {"autofillerx", "2"}, {"fillerinverted", "1"}});
  drawn = Paint(inverted);
  EXPECT_EQ(drawn.At(36, 5), background);
  EXPECT_NE(drawn.At(37, 5), background);
}

// The highlight covers the stretch between the origin and the value, in either order. Here the
// value lies below the origin, so the value is the left end.
TEST_F(KnobTest, TheHighlightSpansOriginToValue) {
  const ZColor background(20, 20, 20, 255);
  ZCustomKnob& knob = Knob({{"imagehighlight", "hbar"}});
  Value.Origin = 0.5;
  Value.Ratio = 0.5005;  // within 0.001 of the origin: nothing
  ZBitmap drawn = Paint(knob);
  for (int x = 0; x < 100; ++x) EXPECT_EQ(drawn.At(x, 10), background) << x;
  Value.Ratio = 0.25;  // from round(0.25 x 99) = 25 to round(0.5 x 99) = 50
  drawn = Paint(knob);
  EXPECT_EQ(drawn.At(24, 10), background);
  EXPECT_NE(drawn.At(25, 10), background);
  EXPECT_NE(drawn.At(49, 10), background);
  EXPECT_EQ(drawn.At(51, 10), background);

  // A bar higher than wide grows from the bottom.
  ZCustomKnob& vertical = Knob({{"imagehighlight", "vbar"}, {"count", "1"}});
  Value.Origin = 0;
  Value.Ratio = 0.5;
  drawn = Paint(vertical);  // rows from 99 - round(49.5) = 49 down
  EXPECT_EQ(drawn.At(10, 48), background);
  EXPECT_NE(drawn.At(10, 49), background);
}

TEST_F(KnobTest, DisabledKnobsFollowTheAlphaRule) {
  const ZColor background(20, 20, 20, 255);
  // The alpha for disabled controls comes from the root here. Without a disabled picture the
  // normal one is drawn with that alpha, and 0 leaves just the background.
  ZCustomKnob& plain = Knob({{"image", "knob"}}, {{"disabledalpha", "0"}});
  plain.SetEnabled(0);
  EXPECT_EQ(Paint(plain).At(32, 32), background);  // invisible at alpha 0
  // A disabled picture replaces the fading: it is drawn at full strength although the root's alpha
  // is 0.
  ZCustomKnob& withImage = Knob({{"image", "knob"}, {"imagedisabled", "knobdisabled"}}, {{"disabledalpha", "0"}});
  withImage.SetEnabled(0);
  EXPECT_EQ(Paint(withImage).At(32, 32), ZColor(110, 110, 110));
  // This time the knob's own element carries the attribute. Alpha 127 is about half, so the result
  // is near the mean of frame and background: red 230 over 20 gives 125.
  ZCustomKnob& half = Knob({{"image", "knob"}, {"disabledalpha", "127"}});
  half.SetEnabled(0);
  const ZColor c = Paint(half).At(32, 32), f = Frame(0);
  EXPECT_TRUE(Near(c, ZColor(uint8((f.R + 20) / 2), uint8((f.G + 20) / 2), uint8((f.B + 20) / 2)), 2));
}

TEST_F(KnobTest, PicturesAtRatiosScalesAndStates) {
  // Wide enough for the largest picture, 64 pixels at scale 2.
  const int cell = 128;
  std::vector<ZBitmap> cells;
  std::vector<std::string> names;
  // Scale and size are both set from the unscaled 64 each time, so no call depends on the scale of
  // the one before. The names are pushed in step with the cells and must stay in the same order.
  const auto add = [&](ZCustomKnob& knob, double ratio, double scale, const char* name) {
    knob.GuiScale = ZVector2DT<double>(scale, scale);
    knob.Size = ZVector2DT<int>(int(64 * scale), int(64 * scale));
    Value.Ratio = ratio;
    cells.push_back(Paint(knob));
    names.push_back(name);
  };
  ZCustomKnob& knob = Knob({{"image", "knob"}, {"imagedisabled", "knobdisabled"}});
  for (double r : {0.0, 0.25, 0.5, 1.0}) add(knob, r, 1, "ratio");
  add(knob, 0.5, 0.5, "scale 0.5");
  add(knob, 0.5, 2, "scale 2");
  // The knob is not enabled again, so its enabled pictures have to be taken before this line.
  knob.SetEnabled(0);
  add(knob, 0.5, 1, "disabled with image");
  ZCustomKnob& faded = Knob({{"image", "knob"}, {"imagearc", "arc"}, {"imagerotated", "rotated"}}, {{"disabledalpha", "80"}});
  add(faded, 0.75, 1, "arc and rotation");
  faded.SetEnabled(0);
  add(faded, 0.75, 1, "disabled at alpha 80");
  ZCustomKnob& zero = Knob({{"image", "knob"}}, {{"disabledalpha", "0"}});
  zero.SetEnabled(0);
  add(zero, 0.75, 1, "disabled at alpha 0");
  // The control state drives a trigger knob: pushed shows the last frame.
  ZCustomKnob& trigger = Knob({{"image", "knob"}});
  // From here the frame follows the mouse state and not the value: the ratio stays at 0.5 while
  // the pushed knob shows frame 19.
  trigger.ShowControlState = true;
  trigger.MouseInside = true;
  add(trigger, 0.5, 1, "hovered");
  trigger.LeftPressed = true;
  add(trigger, 0.5, 1, "pushed");
  EXPECT_EQ(cells.back().At(32, 32), Frame(19));
  ZBitmap strip = Strip(cell, cell, cells);
  ZExpectSnapshot(strip, SnapshotsDir + "knob.png", names, 0);
}

TEST_F(KnobTest, DragsWheelAndKeysChangeTheValue) {
  ZCustomKnob& knob = Knob({{"image", "knob"}});
  ZSystemEventParams press;
  press.type = ZSystemEventParams::LeftButtonDown;
  press.position = ZVector2DT<int>(30, 30);
  press.flags = ZSystemEventParams::ButtonLeft;
  // Events go straight to the knob, so the test sets the pressed state itself before sending the
  // press.
  knob.LeftPressed = true;
  knob.Event(press);
  EXPECT_TRUE(knob.DragFlags & ZCustomKnob::Dragging);
  // Copied from the press so that the left button flag stays set; the move is then a drag and not
  // a plain hover.
  ZSystemEventParams move = press;
  move.type = ZSystemEventParams::MouseMove;
  move.position = ZVector2DT<int>(40, 20);  // up and to the right
  knob.Event(move);
  EXPECT_GT(Value.Steps, 0);
  Value.Steps = 0;
  ZSystemEventParams release = move;
  release.type = ZSystemEventParams::LeftButtonUp;
  knob.Event(release);
  EXPECT_FALSE(knob.DragFlags & ZCustomKnob::Dragging);

  // "verticaldragging"="0": only horizontal moves count.
  ZCustomKnob& horizontal = Knob({{"image", "knob"}, {"verticaldragging", "0"}});
  horizontal.LeftPressed = true;
  horizontal.Event(press);
  // The x position stays at 30, so this is a move straight up by 20 pixels and must not count.
  move.position = ZVector2DT<int>(30, 10);
  horizontal.Event(move);
  EXPECT_EQ(Value.Steps, 0);
  // Same height as the previous move and 6 pixels further right, so the steps that follow come
  // from the horizontal part alone.
  move.position = ZVector2DT<int>(36, 10);
  horizontal.Event(move);
  EXPECT_GT(Value.Steps, 0);
  // A value of 2 is accepted as well and does not switch to horizontal dragging.
  EXPECT_FALSE(Knob({{"image", "knob"}, {"verticaldragging", "2"}}).DragFlags & ZCustomKnob::HorizontalDrag);

  Value.Steps = 0;
  ZSystemEventParams wheel;
  wheel.type = ZSystemEventParams::MouseWheel;
  // 120 is the standard delta of one wheel notch.
  wheel.wheelDelta = 120;
  knob.Event(wheel);
  EXPECT_GT(Value.Steps, 0);
  Value.Steps = 0;
  ZSystemEventParams key;
  key.type = ZSystemEventParams::KeyDown;
  key.key = ZSystemEventParams::KeyArrowDown;
  knob.Event(key);
  EXPECT_LT(Value.Steps, 0);
}

TEST_F(KnobTest, AStaticKnobPassesClicksToTheControlBelow) {
  // The first child is the one on top.
  ZCustomKnob& knob = Knob({{"image", "knob"}});
  ZControl* below = new ZControl(*Window, ZStringT<60>("below"));
  below->Pos = ZVector2DT<int>(0, 0);
  below->Size = ZVector2DT<int>(100, 100);
  knob.Pos = ZVector2DT<int>(10, 10);
  // No layout pass runs in this test, so absolute positions and visible rectangles are filled in
  // by hand for the hit test. The rectangles include their last pixel, hence the - 1: the 64-pixel
  // knob at 10 covers 10 to 73.
  for (ZControl* c : {below, static_cast<ZControl*>(&knob)}) {
    c->TotalPos = c->Pos;
    c->VisibleRect = ZRectT<int>(c->Pos.x, c->Pos.y, c->Pos.x + c->Size.x - 1, c->Pos.y + c->Size.y - 1);
  }
  Window->VisibleRect = ZRectT<int>(0, 0, 399, 299);
  // The point lies inside both controls, so the answer depends on their order and on IgnoresMouse.
  EXPECT_EQ(Window->ControlAtPos(ZVector2DT<int>(30, 30), 0), &knob);
  knob.IgnoresMouse = true;
  EXPECT_EQ(Window->ControlAtPos(ZVector2DT<int>(30, 30), 0), below);
  Value.Ratio = 1;
  EXPECT_EQ(Paint(knob).At(32, 32), Frame(19));  // still shows its value
}

// --- Button -----------------------------------------------------------------------------

class ButtonTest : public KnobTest {
protected:
  // Counterpart of Knob for buttons, without root attributes; the definition is kept in the same
  // inherited list.
  ZCustomButton& Button(Keys keys) {
    Definitions.push_back(std::make_unique<Definition>());
    ZCustomButton* button = new ZCustomButton(*Window, ZStringT<60>("B"), &Value, 0);
    button->LoadCustomDefinition(Definitions.back()->Control(keys), &Repository);
    return *button;
  }
  // Records where each click was reported, in the order the handlers ran.
  struct Clicks : ZEventTarget {
    void OnClick(ZOnClickParams& p) { Positions.push_back(p.Position); }
    std::vector<ZVector2DT<int>> Positions;
  } Counter;
};

// A button strip is split into two halves, off and on: 88 rows give a frame height of 44. A count
// changes FrameCount but not that height, so "strip5" with a count of 3 still has frames of 200 /
// 2 = 100 rows.
TEST_F(ButtonTest, AStripOfTwoFramesAndItsHeight) {
  ZCustomButton& button = Button({{"image", "button"}});
  EXPECT_EQ(button.FrameHeight, 44);
  EXPECT_EQ(button.Size, ZVector2DT<int>(120, 44));
  ZCustomButton& counted = Button({{"image", "strip5"}, {"count", "3"}});
  EXPECT_EQ(counted.FrameHeight, 100);  // half the strip
  EXPECT_EQ(counted.FrameCount, 3);
  EXPECT_EQ(Button({{"image", "button"}, {"height", "44"}}).FrameHeight, 44);
  Definition d;
  ZCustomButton bad(*Window, ZStringT<60>("X"), &Value, 0);
  EXPECT_EQ(MessageOf([&] { bad.LoadCustomDefinition(d.Control({{"image", "button"}, {"height", "40"}}), &Repository); }),
            "Incorrect image size 120,88 not vertically divisible by ImageHeight 40.");
  ZCursor* cursor = nullptr;
  EXPECT_EQ(button.GetCursor(ZVector2DT<int>(), &cursor), ZStdCursor::Link);
}

TEST_F(ButtonTest, AReleaseClicksOnTheNextTickWherever) {
  ZCustomButton& button = Button({{"image", "button"}});
  // Click positions are reported relative to this point: a release at 110,60 becomes 10,10, and
  // one at 400,10 becomes 300,-40.
  button.TotalPos = ZVector2DT<int>(100, 50);
  ZSystemEventParams e;
  e.type = ZSystemEventParams::LeftButtonUp;
  e.position = ZVector2DT<int>(110, 60);
  button.Event(e);  // no handler: nothing queued
  EXPECT_EQ(button.OnClick.GetPendingCount(), 0);

  button.OnClick.Add(&Counter, &Clicks::OnClick);
  // The press is handled but does not click; the release does.
  e.type = ZSystemEventParams::LeftButtonDown;
  EXPECT_EQ(button.Event(e), 1);
  EXPECT_TRUE(Counter.Positions.empty());
  e.type = ZSystemEventParams::LeftButtonUp;
  EXPECT_EQ(button.Event(e), 1);
  e.position = ZVector2DT<int>(400, 10);  // released outside
  button.Event(e);
  EXPECT_TRUE(Counter.Positions.empty());
  // Releases just queue the click, so the list stays empty until the pending events are run here.
  // Both clicks then arrive in the order of the releases.
  ZEventProcessor::Global.ExecuteEvents();
  EXPECT_EQ(Counter.Positions, (std::vector<ZVector2DT<int>>{{10, 10}, {300, -40}}));

  // The wheel and keys leave the value alone.
  ZSystemEventParams wheel;
  wheel.type = ZSystemEventParams::MouseWheel;
  wheel.wheelDelta = 120;
  button.Event(wheel);
  ZSystemEventParams key;
  key.type = ZSystemEventParams::KeyDown;
  key.key = ZSystemEventParams::KeyArrowUp;
  button.Event(key);
  EXPECT_EQ(Value.Steps, 0);
}

TEST_F(ButtonTest, PicturesOfTheTwoFrames) {
  // Square frames would make the wide strip one frame: its count is given.
  ZCustomButton& button = Button({{"image", "button"}, {"count", "2"}});
  std::vector<ZBitmap> cells;
  for (double r : {0.0, 1.0}) {
    Value.Ratio = r;
    cells.push_back(Paint(button));
  }
  EXPECT_EQ(cells[0].At(60, 20), Frame(0));
  EXPECT_EQ(cells[1].At(60, 20), Frame(1));
  // Half of the 120 x 44 frame, matching the scale set next.
  button.Size = ZVector2DT<int>(60, 22);
  button.GuiScale = ZVector2DT<double>(0.5, 0.5);
  cells.push_back(Paint(button));
  ZBitmap strip = Strip(120, 44, cells);
  ZExpectSnapshot(strip, SnapshotsDir + "button.png", {"off", "on", "half"}, 0);
}

// --- Image ------------------------------------------------------------------------------

TEST_F(KnobTest, ImagesTakeTheirPictureSizeAndNoInput) {
  // One definition serves the images below; its root alpha of 0 makes a disabled image without its
  // own disabled picture vanish.
  Definition d(Definition::Attributes{{"disabledalpha", "0"}});
  ZCustomImage* none = new ZCustomImage(*Window, ZStringT<60>("N"));
  // Without a picture the "size" attribute is not used and the image stays empty.
  none->LoadCustomDefinition(d.Control({{"size", "40,40"}}), &Repository);
  EXPECT_EQ(none->Size, ZVector2DT<int>(0, 0));
  EXPECT_TRUE(none->IgnoresMouse);
  EXPECT_EQ(none->ControlType, ZControlType::Static);

  ZCustomImage* only = new ZCustomImage(*Window, ZStringT<60>("I"));
  // An alpha of 511, beyond the byte range, ends up as 255, fully opaque.
  only->LoadCustomDefinition(d.Control({{"image", "picture"}, {"alpha", "511"}}), &Repository);
  EXPECT_EQ(only->Size, ZVector2DT<int>(48, 32));
  EXPECT_EQ(only->Alpha, 255);
  ZCustomImage* both = new ZCustomImage(*Window, ZStringT<60>("D"));
  both->LoadCustomDefinition(d.Control({{"image", "picture"}, {"imagedisabled", "picturedisabled"}}), &Repository);
  ZCustomImage* disabledOnly = new ZCustomImage(*Window, ZStringT<60>("O"));
  // The disabled picture alone is enough to give the control its size.
  disabledOnly->LoadCustomDefinition(d.Control({{"imagedisabled", "picturedisabled"}}), &Repository);
  EXPECT_EQ(disabledOnly->Size, ZVector2DT<int>(48, 32));

  std::vector<ZBitmap> cells{Paint(*only)};
  EXPECT_EQ(cells[0].At(20, 16), ZColor(40, 200, 60));
  only->SetEnabled(0);
  cells.push_back(Paint(*only));
  EXPECT_EQ(cells[1].At(20, 16), ZColor(20, 20, 20));  // invisible at the root's alpha 0
  both->SetEnabled(0);
  cells.push_back(Paint(*both));
  EXPECT_EQ(cells[2].At(20, 16), ZColor(70, 70, 70));
  // Twice the 48 x 32 picture in both directions. The image is enabled again so that the normal
  // picture is the one stretched.
  both->Size = ZVector2DT<int>(96, 64);
  both->SetEnabled(1);
  cells.push_back(Paint(*both));
  ZBitmap strip = Strip(96, 64, cells);
  ZExpectSnapshot(strip, SnapshotsDir + "image.png", {"enabled", "disabled alone", "disabled image", "stretched"}, 0);
}

}  // namespace
}  // namespace ZCustomKnobTests
