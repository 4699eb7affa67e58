// Definition numbers that become pixel sizes are scaled by GuiScale and
// rounded in doubles, held within the int range: huge numbers at huge
// scales paint (clipped to the target) without overflowing arithmetic, which
// the sanitizers would report.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "editor/ZCustomMenu.h"
#include "editor/ZCustomOrderEditor.h"
#include "editor/ZCustomSwitch.h"
#include "editor/ZCustomXYPad.h"
#include "editor/ZEditorControlTest.h"

namespace ZEditorScaledSizesTests {
namespace {

using namespace ZEditorTest;
using Keys = std::vector<std::pair<const char*, const char*>>;

// Window is reset in TearDown, before the members of this class are destroyed, so the values and
// definitions outlive the controls' window.
class ScaledSizesTest : public EditorControlTest {
protected:
  template <class Control, class... Args>
  Control& Make(Keys keys, Args&&... args) {
    // Each definition sits behind a pointer of its own, so growth of the vector does not move an
    // element that an earlier control may still refer to.
    Definitions.push_back(std::make_unique<Definition>());
    Control* control = new Control(*Window, ZStringT<60>("C"), args...);
    control->LoadCustomDefinition(Definitions.back()->Control(keys), &Repository);
    return *control;
  }
  // With paint false only the background is drawn; with true Paint follows, provided
  // PaintBackground returned true.
  template <class Control>
  void PaintHuge(Control& control, bool paint) {
    // The largest int times 1e9 is about 2.1e18, far past the int range, the negative scale does
    // the same below zero, and 1e-9 shrinks it to about 2.
    for (double scale : {1e9, -1e9, 1e-9}) {
      control.GuiScale = ZVector2DT<double>(scale, scale);
      // Size and client rectangle are set by hand to 60 by 40, so the bitmap stays small and only
      // the scaled definition numbers are huge.
      control.Size = ZVector2DT<int>(60, 40);
      control.ClientRect = ZRectT<int>(0, 0, 59, 39);
      ZBitmap bitmap;
      bitmap.Create(control.Size);
      ZDrawerToZBitmap drawer(&bitmap);
      const auto start = std::chrono::steady_clock::now();
      // A font of that height cannot be loaded: the one exception allowed.
      try {
        if (control.PaintBackground(drawer) && paint) control.Paint(drawer);
      } catch (const ZException&) {
      }
      // The time limit catches loops that run over the scaled extent instead of the clipped one.
      // It is checked after an exception as well.
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << scale;
    }
  }
  TestValue Value, Second;
  std::vector<std::unique_ptr<Definition>> Definitions;
};

TEST_F(ScaledSizesTest, HugeNumbersAtHugeScalesStayWithinInt) {
  const char* huge = "2147483647";
  PaintHuge(Make<ZCustomSwitch>({{"size", "2147483647,2147483647"}, {"count", "8"}, {"rectenable", "1"},
                                 {"spacing", huge}, {"rectround", huge}, {"rectfilled0", "60"}},
                                &Value, char(0)),
            false);
  // The lowest int is a case of its own, because its negation does not fit in an int.
  PaintHuge(Make<ZCustomSwitch>({{"size", "60,40"}, {"count", "8"}, {"rectenable", "1"}, {"spacing", "-2147483648"}},
                                &Value, char(0)),
            false);
  PaintHuge(Make<ZCustomMenu>({{"size", "2147483647,2147483647"}, {"arrowwidth", huge}, {"showarrows", "1"},
                               {"arrowx", huge}, {"arroww", huge}, {"arrowh", huge}, {"arrowcolor", "FFFFFFFF"},
                               {"contentcorner", "2147483647,0"}, {"fontshift", "2147483647,2147483647"}},
                              &Value, char(0)),
            false);
  // A resize of 1e300 times 1e9 would exceed the largest double, about 1.8e308, so infinity has to
  // be survived too.
  PaintHuge(Make<ZCustomXYPad>({{"image", "node"}, {"imagebg", "padbg"}, {"corner", "8,8"}, {"size", "60,40"},
                                {"handlesize", huge}, {"border", "2147483647,-2147483648"}, {"resize", "1e300"}},
                               &Value, &Second),
            true);
  PaintHuge(Make<ZCustomOrderEditor>({{"size", "60,40"}, {"items", "a;b"}, {"round", huge},
                                      {"fontshift", "2147483647,2147483647"}},
                                     &Value),
            true);
  Definition d;
  ZNeedle needle(*Window, ZStringT<60>("N"), Value);
  // The end points are chosen for their difference: from -2147483648 to 0 is 2147483648, one more
  // than an int holds, even at scale 1.
  needle.LoadCustomDefinition(d.Control({{"size", "60,40"}, {"center", "2147483647,2147483647"},
                                         {"min", "-2147483648,0"}, {"max", "0,2147483647"}, {"linewidth", huge}}),
                              &Repository);
  for (double scale : {1e9, 1.0}) {
    needle.GuiScale = ZVector2DT<double>(scale, scale);
    needle.Size = ZVector2DT<int>(60, 40);
    Paint(needle);
  }
}

}  // namespace
}  // namespace ZEditorScaledSizesTests
