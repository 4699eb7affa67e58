// The skinned slider: loading of its size and keys, the handle rectangle on
// straight tracks and paths, the value span and highlight clip, the alpha
// rule, dragging, and pictures at ratios, scales and states.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "editor/ZCustomSlider.h"
#include "editor/ZEditorControlTest.h"
#include "support/ZSnapshotTest.h"

namespace ZCustomSliderTests {
namespace {

using namespace ZEditorTest;
using Keys = std::vector<std::pair<const char*, const char*>>;

// Builds sliders that share one Value, so a ratio set for one slider also applies to those made
// before it.
class SliderTest : public EditorControlTest {
protected:
  // A null `value` means the fixture's own Value, so this helper cannot make a slider without a
  // value.
  ZCustomSlider& Slider(Keys keys, Keys root = {}, ZValue* value = nullptr) {
    Definitions.push_back(std::make_unique<Definition>(root));
    ZCustomSlider* slider = new ZCustomSlider(*Window, ZStringT<60>("S"), value ? value : &Value, 0);
    slider->LoadCustomDefinition(Definitions.back()->Control(keys), &Repository);
    return *slider;
  }
  // Loads a temporary slider and returns the error text, so a failed load leaves nothing on the
  // fixture.
  std::string LoadError(Keys keys) {
    Definition d;
    ZCustomSlider slider(*Window, ZStringT<60>("S"), &Value, 0);
    return MessageOf([&] { slider.LoadCustomDefinition(d.Control(keys), &Repository); });
  }
  TestValue Value;
  std::vector<std::unique_ptr<Definition>> Definitions;
};

TEST_F(SliderTest, SizeAndKeysFromTheElement) {
  // Pairs attributes with the size and direction they must lead to. A square counts as vertical,
  // an explicit "vertical" beats the shape, and without a size the handle supplies the missing
  // dimension: 20 wide when vertical, 12 high when horizontal. The width "-3x" is read up to the
  // first character that is not part of a number.
  const struct {
    const char* Name;
    Keys Attributes;
    ZVector2DT<int> Size;
    bool Vertical;
  } cases[] = {
      {"size taller than wide", {{"size", "20,100"}}, {20, 100}, true},
      {"size wider than tall", {{"size", "100;20"}}, {100, 20}, false},
      {"square size", {{"size", "30,30"}}, {30, 30}, true},
      {"vertical forced", {{"size", "100,20"}, {"vertical", "1"}}, {100, 20}, true},
      {"background decides", {{"image", "handle"}, {"imagebg", "track"}}, {20, 100}, true},
      {"vertical with height", {{"image", "handle"}, {"height", "80"}}, {20, 80}, true},
      {"horizontal with width", {{"image", "handle"}, {"vertical", "0"}, {"width", "150"}}, {150, 12}, false},
      {"horizontal with a signed width", {{"image", "handle"}, {"vertical", "0"}, {"width", "-3x"}}, {-3, 12}, false},
      {"horizontal without width", {{"image", "handle"}, {"vertical", "0"}}, {0, 12}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ZCustomSlider& slider = Slider(c.Attributes);
    EXPECT_EQ(slider.Size, c.Size);
    EXPECT_EQ(slider.Vertical, c.Vertical);
  }
  // Horizontal without size, background or width: 0 wide, nothing painted.
  ZCustomSlider& narrow = Slider({{"image", "handle"}, {"vertical", "0"}, {"colorbg", "FF0000FF"}});
  EXPECT_EQ(narrow.Size.x, 0);
  EXPECT_EQ(Paint(narrow).At(0, 5), ZColor(20, 20, 20, 255));
  // A background alone is not enough; with neither a size nor a handle the slider refuses to load.
  EXPECT_EQ(LoadError({{"imagebg", "track"}}), "Slider requires size if there are no images.");
  EXPECT_EQ(LoadError({}), "Slider requires size if there are no images.");
  // Without other hints the slider is vertical, so the handle gives its width and the height has
  // to be stated.
  EXPECT_EQ(LoadError({{"image", "handle"}}), "Could not find required attribute (height).");

  // Background keys only with a background or highlight; alpha bytes.
  ZCustomSlider& plain = Slider({{"size", "20,100"}, {"border", "4"}, {"start", "3"}, {"bgshift", "2,2"}});
  EXPECT_EQ(plain.Border, 0);
  EXPECT_EQ(plain.Start, 0);
  EXPECT_EQ(plain.BgShift, ZVector2DT<int>(0, 0));
  // A highlight without a background is enough for "border", "start" and "bgcorner" to be read.
  ZCustomSlider& keyed = Slider({{"size", "20,100"},
                                 {"imagehighlight", "trackhl"},
                                 {"border", "4"},
                                 {"start", "3"},
                                 {"bgcorner", "3,3"},
                                 {"highlightalpha", "90"},
                                 {"shadowalpha", "60"},
                                 {"subpixel", "0"},
                                 {"color", "FF000080"},
                                 {"verticaldragging", "0"}},
                                {{"disabledalpha", "7"}});
  EXPECT_EQ(keyed.Border, 4);
  EXPECT_EQ(keyed.Start, 3);
  EXPECT_EQ(keyed.BgCorner, ZVector2DT<int>(3, 3));
  EXPECT_EQ(keyed.HighlightAlpha, 90);
  EXPECT_EQ(keyed.ShadowAlpha, 60);
  EXPECT_FALSE(keyed.Subpixel);
  EXPECT_EQ(keyed.SpanColor, ZColor(255, 0, 0, 128));
  // Taken from the root of the definition, not from the slider's own element.
  EXPECT_EQ(keyed.DisabledAlpha, 7);
  // "verticaldragging" set to 0 selects horizontal dragging even though this slider is upright.
  EXPECT_TRUE(keyed.DragFlags & ZCustomSlider::HorizontalDrag);
  EXPECT_TRUE(keyed.DragFlags & ZCustomSlider::HalfCoarse);
  EXPECT_FALSE(Slider({{"size", "20,100"}, {"verticaldragging", "1"}}).DragFlags & ZCustomSlider::HorizontalDrag);
}

TEST_F(SliderTest, TheHandleRectangleOnTracksAndPaths) {
  // On straight tracks the edges are inclusive and the travel is the length less the handle:
  // upright 100 - 12 = 88, so ratio 0 covers 88 to 99, and a border of 5 moves that to 83 to 94.
  // On paths the right and bottom edges are the point plus half the handle, so a 20 wide handle
  // spans 0 to 20. At 0.75 the point lies midway between 100, 50 and 190, 190, at 145, 120. A
  // missing "pos2" acts as 0, 0.
  const struct {
    const char* Name;
    Keys Attributes;
    double Ratio;
    ZRectT<double> Rect;
  } cases[] = {
      // Vertical: hh = 20 x 12 / 20 = 12; value 0 at the bottom.
      {"vertical at 0", {{"image", "handle"}, {"size", "20,100"}}, 0, {0, 88, 19, 99}},
      {"vertical at 1", {{"image", "handle"}, {"size", "20,100"}}, 1, {0, 0, 19, 11}},
      {"vertical with border", {{"image", "handle"}, {"imagebg", "track"}, {"border", "5"}}, 0, {0, 83, 19, 94}},
      {"vertical with border at 1", {{"image", "handle"}, {"imagebg", "track"}, {"border", "5"}}, 1, {0, 5, 19, 16}},
      // Horizontal: hw = 12 x 20 / 12 = 20.
      {"horizontal at 0.5", {{"image", "handle"}, {"size", "100,12"}}, 0.5, {40, 0, 59, 11}},
      // Path: the handle's top-left corner is the point less half the handle.
      {"path at 0", {{"image", "handle"}, {"size", "200,200"}, {"pos0", "10,10"}, {"pos1", "100;50"}, {"pos2", "190,190"}},
       0, {0, 4, 20, 16}},
      {"path at 0.5", {{"image", "handle"}, {"size", "200,200"}, {"pos0", "10,10"}, {"pos1", "100;50"}, {"pos2", "190,190"}},
       0.5, {90, 44, 110, 56}},
      {"path at 0.75", {{"image", "handle"}, {"size", "200,200"}, {"pos0", "10,10"}, {"pos1", "100;50"}, {"pos2", "190,190"}},
       0.75, {135, 114, 155, 126}},
      {"path without pos2", {{"image", "handle"}, {"size", "200,200"}, {"pos0", "10,10"}, {"pos1", "100,50"}}, 1,
       {-10, -6, 10, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ZCustomSlider& slider = Slider(c.Attributes);
    // Set after the slider is loaded and right before the rectangle is asked for, so the rectangle
    // must follow the current value.
    Value.Ratio = c.Ratio;
    const ZRectT<double> r = slider.GetSliderRect();
    EXPECT_DOUBLE_EQ(r.left, c.Rect.left);
    EXPECT_DOUBLE_EQ(r.top, c.Rect.top);
    EXPECT_DOUBLE_EQ(r.right, c.Rect.right);
    EXPECT_DOUBLE_EQ(r.bottom, c.Rect.bottom);
  }
  // Scaled path: the points and the handle's half follow GuiScale.
  ZCustomSlider& scaled =
      Slider({{"image", "handle"}, {"size", "200,200"}, {"pos0", "10,10"}, {"pos1", "100,50"}, {"pos2", "190,190"}});
  // Different factors per axis, to catch a mix-up of the two: the point 100, 50 becomes 50, 100
  // and the half handle 10, 6 becomes 5, 12.
  scaled.GuiScale = ZVector2DT<double>(0.5, 2);
  Value.Ratio = 0.5;
  const ZRectT<double> r = scaled.GetSliderRect();
  EXPECT_DOUBLE_EQ(r.left, 45);
  EXPECT_DOUBLE_EQ(r.top, 88);
  EXPECT_DOUBLE_EQ(r.right, 55);
  EXPECT_DOUBLE_EQ(r.bottom, 112);
  // Without a value the handle sits at the value-0 position.
  ZCustomSlider unbound(*Window, ZStringT<60>("U"), nullptr, 0);
  Definition d;
  unbound.LoadCustomDefinition(d.Control({{"image", "handle"}, {"size", "20,100"}}), &Repository);
  EXPECT_DOUBLE_EQ(unbound.GetSliderRect().bottom, 99);
}

TEST_F(SliderTest, AHandleOfNoWidthOrHeightDrawsNothing) {
  // One side is zero at a time, since the handle's height is found by dividing by its image's
  // width on upright tracks, and the other way round on level ones.
  for (const ZVector2DT<int> size : {ZVector2DT<int>(0, 12), ZVector2DT<int>(20, 0)}) {
    ZCustomSlider& slider = Slider({{"size", "20,100"}, {"imageshadow", "shadow"}});
    auto* empty = new ZBitmapOnDemand;
    empty->Loaded = 1;
    // Only the size is set; the image gets no pixels, so it must not be drawn from.
    empty->Bitmap.Size = size;
    slider.Image.Insert(0, *empty, 1);
    EXPECT_FALSE(slider.HasHandle());
    Value.Ratio = 0.5;
    const ZRectT<double> r = slider.GetSliderRect();
    // A division by the zero side would show up here as an infinity or a NaN.
    EXPECT_TRUE(std::isfinite(r.left) && std::isfinite(r.bottom));
    const ZColor background(20, 20, 20, 255);
    const ZBitmap drawn = Paint(slider, background);
    // Checks the middle column over the full height, so a mark anywhere along the track would be
    // found.
    for (int y = 0; y < 100; ++y) EXPECT_EQ(drawn.At(10, y), background) << y;  // no shadow either
  }
}

TEST_F(SliderTest, ScaledDefinitionSizesSaturate) {
  // The largest int times a scale of 1e9 is about 2e18, far outside int. Converting such a double
  // to int is undefined in C++, so the results have to be clamped first.
  ZCustomSlider& slider = Slider({{"image", "handle"},
                                  {"imagebg", "track"},
                                  {"size", "2147483647,2147483647"},
                                  {"border", "2147483647"},
                                  {"bgsmaller", "2147483647,-2147483648"},
                                  {"bgshift", "2147483647,2147483647"},
                                  {"start", "2147483647"}});
  slider.GuiScale = ZVector2DT<double>(1e9, 1e9);
  Value.Ratio = 0.5;
  const ZRectT<double> r = slider.GetSliderRect();
  EXPECT_TRUE(std::isfinite(r.top) && std::isfinite(r.bottom));
  const ZRectT<int> R = slider.GetBackgroundRect();
  // The shift is positive, so a clamped left edge stays positive, while one that wrapped round
  // could turn negative.
  EXPECT_GT(R.left, 0);
  const ZRectT<int> span = slider.GetSpan(R, 0, 1, 1e9);
  (void)span;
  // The size is cut down so that a bitmap can be made, while the border, shift and start keep
  // their huge values for the painting.
  slider.Size = ZVector2DT<int>(40, 40);
  Paint(slider);  // the sanitizers watch the arithmetic
}

TEST_F(SliderTest, TheSpanRunsFromTheOriginAndTheHighlightIsClippedToIt) {
  const ZColor background(20, 20, 20, 255);
  // There is no handle or image here, so the only thing drawn is the span itself.
  ZCustomSlider& bar = Slider({{"size", "20,100"}, {"color", "FF0000FF"}});
  Value.Ratio = 0.25;
  ZBitmap drawn = Paint(bar, background);
  // L = 99: the span is rows 99 - round(24.75) = 74 to 99.
  EXPECT_EQ(drawn.At(10, 73), background);
  EXPECT_EQ(drawn.At(10, 74), ZColor(255, 0, 0, 255));
  EXPECT_EQ(drawn.At(10, 99), ZColor(255, 0, 0, 255));
  // Bipolar: from the origin 0.5 down to 0.25.
  Value.Origin = 0.5;
  // The origin is at row 99 - 50 = 49 and the value at row 74, so the fill now ends at the value
  // and no longer reaches the bottom.
  drawn = Paint(bar, background);
  EXPECT_EQ(drawn.At(10, 48), background);
  EXPECT_EQ(drawn.At(10, 49), ZColor(255, 0, 0, 255));  // 99 - round(49.5), halves to even
  EXPECT_EQ(drawn.At(10, 74), ZColor(255, 0, 0, 255));
  EXPECT_EQ(drawn.At(10, 75), background);
  // Put back because the sliders below read the same Value.
  Value.Origin = 0;
  // Horizontal with "start": s = 10, L = 99 - 20 = 79; span 10 .. 10 + round(0.5 x 79) = 50.
  ZCustomSlider& wide = Slider({{"size", "100,20"}, {"imagehighlight", "htrackhl"}, {"start", "10"}, {"color", "0000FFFF"}});
  Value.Ratio = 0.5;
  // Across the track the span takes the full height, 0 to 19. Along it, 0.5 x 79 = 39.5 rounds to
  // the even 40, which gives the right edge 50.
  EXPECT_EQ(wide.GetSpan(wide.GetBackgroundRect(), 0, 0.5, 1), ZRectT<int>(10, 0, 50, 19));
  drawn = Paint(wide, background);
  EXPECT_EQ(drawn.At(9, 10), background);
  // Compared with "not equal", because the highlight's own colour does not matter here, only that
  // it is drawn.
  EXPECT_NE(drawn.At(10, 10), background);
  EXPECT_NE(drawn.At(50, 10), ZColor(0, 0, 255, 255));  // the highlight covers the fill
  EXPECT_EQ(drawn.At(51, 10), background);
  // r = o: no highlight, the fill is one pixel wide.
  Value.Ratio = 0;
  // The origin is 0 as well, so the span has no length. The plain blue at x = 10 shows that the
  // highlight is left out, and x = 11 that the fill goes no further.
  drawn = Paint(wide, background);
  EXPECT_EQ(drawn.At(10, 10), ZColor(0, 0, 255, 255));
  EXPECT_EQ(drawn.At(11, 10), background);
  // Without a background or highlight, "bgsmaller" and "bgshift" are not read.
  ZCustomSlider& full = Slider({{"size", "20,100"}, {"bgsmaller", "5,5"}, {"bgshift", "3,3"}, {"colorbg", "00FF00FF"}});
  // The whole control, 20 x 100 with inclusive edges; the 5,5 and 3,3 have no effect.
  EXPECT_EQ(full.GetBackgroundRect(), ZRectT<int>(0, 0, 19, 99));
  EXPECT_EQ(Paint(full, background).At(0, 0), ZColor(0, 255, 0, 255));
}

TEST_F(SliderTest, DisabledSlidersFollowTheAlphaRule) {
  const ZColor background(20, 20, 20, 255);
  // With no images of its own for the disabled state, the slider is faded by "disabledalpha", and
  // 0 makes it vanish.
  ZCustomSlider& faded = Slider({{"image", "handle"}, {"imagebg", "track"}, {"subpixel", "0"}}, {{"disabledalpha", "0"}});
  faded.SetEnabled(0);
  Value.Ratio = 0.5;
  ZBitmap drawn = Paint(faded, background);
  EXPECT_EQ(drawn.At(10, 10), background);
  // At ratio 0.5 the handle covers rows 44 to 55, so row 50 checks the handle while row 10 checks
  // the bare track.
  EXPECT_EQ(drawn.At(10, 50), background);
  // The same alpha of 0, but with disabled images for both parts. These already show the state, so
  // the alpha is not applied to them.
  ZCustomSlider& twin = Slider({{"image", "handle"},
                                {"imagedisabled", "handledisabled"},
                                {"imagebg", "track"},
                                {"imagebgdisabled", "trackdisabled"},
                                {"subpixel", "0"}},
                               {{"disabledalpha", "0"}});
  twin.SetEnabled(0);
  drawn = Paint(twin, background);
  EXPECT_EQ(drawn.At(10, 10), ZColor(60, 60, 60, 255));  // the disabled track, fully opaque
  const ZRectT<double> h = twin.GetSliderRect();
  // The handle's top is 44 here, so this samples row 49, inside the 12 rows of the handle.
  EXPECT_EQ(drawn.At(10, int(h.top) + 5), ZColor(90, 90, 90, 255));
}

TEST_F(SliderTest, PicturesAtRatiosScalesAndStates) {
  // Holds the largest picture, 40 x 200 at scale 2, with some room left.
  const int cellW = 60, cellH = 210;
  std::vector<ZBitmap> cells;
  std::vector<std::string> names;
  // Works out the size from the unscaled 20 x 100 each time, so the order of the scales does not
  // matter. Pictures and names are pushed together to keep the labels in step.
  const auto add = [&](ZCustomSlider& slider, double ratio, double scale, const char* name) {
    slider.GuiScale = ZVector2DT<double>(scale, scale);
    slider.Size = ZVector2DT<int>(ZCustomRound(20 * scale), ZCustomRound(100 * scale));
    Value.Ratio = ratio;
    cells.push_back(Paint(slider));
    names.push_back(name);
  };
  Keys full = {{"image", "handle"},         {"imagedisabled", "handledisabled"},
               {"imageshadow", "shadow"},   {"imagebg", "track"},
               {"imagehighlight", "trackhl"}, {"bgcorner", "3,3"},
               {"bgshift", "0,0"},          {"start", "6"}};
  ZCustomSlider& slider = Slider(full);
  for (double r : {0.0, 0.5, 1.0}) add(slider, r, 1, "ratio");
  add(slider, 0.5, 0.5, "scale 0.5");
  add(slider, 0.5, 2, "scale 2");
  // The states build up on one slider: it is still hovered when pushed, and still both when it is
  // disabled.
  slider.MouseInside = true;
  add(slider, 0.5, 1, "hovered");
  slider.LeftPressed = true;
  add(slider, 0.5, 1, "pushed");
  slider.SetEnabled(0);
  add(slider, 0.5, 1, "disabled with image");
  // A new slider without "imagedisabled", so that this time the alpha of 80 is what marks it as
  // disabled.
  ZCustomSlider& faded = Slider({{"image", "handle"}, {"imagebg", "track"}, {"imagehighlight", "trackhl"}},
                                {{"disabledalpha", "80"}});
  faded.SetEnabled(0);
  add(faded, 0.75, 1, "disabled at alpha 80");
  ZBitmap strip = Strip(cellW, cellH, cells);
  ZExpectSnapshot(strip, SnapshotsDir + "slider.png", names, 0);
}

TEST_F(SliderTest, DragsMoveTheValue) {
  ZCustomSlider& slider = Slider({{"image", "handle"}, {"size", "20,100"}});
  ZSystemEventParams press;
  press.type = ZSystemEventParams::LeftButtonDown;
  press.position = ZVector2DT<int>(10, 50);
  press.flags = ZSystemEventParams::ButtonLeft;
  // Set by hand, because the events go straight to the slider and not through the window.
  slider.LeftPressed = true;
  slider.Event(press);
  // Copied from the press, so the move still carries the left button flag.
  ZSystemEventParams move = press;
  move.type = ZSystemEventParams::MouseMove;
  move.position = ZVector2DT<int>(10, 40);
  slider.Event(move);
  // Half speed: ten pixels up are 40 units counted twice, not four times.
  EXPECT_EQ(Value.Steps, 80);
  // Cleared so that the check below sees the wheel's steps alone.
  Value.Steps = 0;
  ZSystemEventParams wheel;
  wheel.type = ZSystemEventParams::MouseWheel;
  // Less than a full notch of 120: an integer division by the notch would give 0 and lose the
  // movement.
  wheel.wheelDelta = 30;  // a trackpad's part of a notch still steps
  slider.Event(wheel);
  EXPECT_GT(Value.Steps, 0);
}

}  // namespace
}  // namespace ZCustomSliderTests
