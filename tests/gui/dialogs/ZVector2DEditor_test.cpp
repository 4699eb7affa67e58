// The vector editor: where it keeps its vector, "value" in definitions,
// "x" and "y" in states, dragging from the centre, painting, and damaged
// numbers that must not reach the painting. Its picture is committed as
// tests/data/fixtures/skin/coloreditor/vector.png (see the colour editor's
// tests for regenerating it).
#include "gui/dialogs/ZVector2DEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "data/ZXmlItem.h"
#include "gui/ZControl.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZControlPixelsTest.h"
#include "support/ZFlatTestStyle.h"
#include "support/ZSkinnedStyleTest.h"
#include "support/ZSnapshotTest.h"
#include "support/ZStreamTest.h"

namespace ZVector2DEditorTests {
namespace {

using V = ZVector2DT<double>;
using P = ZVector2DT<int>;
using Ev = ZSystemEventParams;

// Walks the storage cases through the constructor: a bound variable is read as it is, an own
// vector counts when its second argument is 1, and with 0 the stored (0, 2) is dropped and reads
// as (0, 0).
TEST(ZVector2DEditor, TakesABoundVariableOrASetVectorAsGivenElseZero) {
  ZWindowsModule module;
  ZFlatTestStyle style;
  module.DefaultStyle = &style;
  {
    ZControl window(module.GetRootControl(), ZStringT<60>("W"));
    V outside(3, 4);
    struct Case {
      const char* name;
      // The second constructor argument comes back as IsChanged(), which is why the bound case and
      // the set case expect true.
      ZVector2DStorage given;
      bool bound;
      bool changed;
      V vector;
    };
    // A given vector is not normalised.
    const Case cases[] = {{"bound", ZVector2DStorage::Bind(outside, 1), true, true, V(3, 4)},
                          {"own, set", ZVector2DStorage(V(0, 2), 1), false, true, V(0, 2)},
                          {"own, not set", ZVector2DStorage(V(0, 2), 0), false, false, V(0, 0)}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      ZVector2DEditor editor(window, ZStringT<60>("V"), c.given);
      EXPECT_EQ(editor.Vector.IsBound(), c.bound);
      EXPECT_EQ(editor.Vector.IsChanged(), c.changed);
      EXPECT_EQ(editor.Vector.Get(), c.vector);
      EXPECT_EQ(editor.ControlType, ZControlType::Display);
      EXPECT_EQ(editor.LayoutPlacement, ZAlignment::Center);
      EXPECT_TRUE(editor.HasHelpInfo());
    }
    ZVector2DEditor editor(window, ZStringT<60>("V"), ZVector2DStorage());
    int x = 0, y = 0;
    editor.GetMinimalClientAreaSize(x, y);
    EXPECT_EQ(P(x, y), P(64, 64));
    ZXmlItem help;
    editor.GetHelpInfo(help);
    EXPECT_EQ(Narrow(help.GetAttribute(ZStringAndHashT<24>("controlname"), ZStringT<60>())), "Vector editor");
    ASSERT_NE(help.GetExistingSubItem(ZStringT<60>("controlitem")), nullptr);
  }
  // The style is declared after the module, so it is destroyed first. Clearing the pointer keeps
  // the module from holding the address of a dead style while it is torn down itself.
  module.DefaultStyle = nullptr;
}

class VectorEditing : public ZControlPixelsTest {
protected:
  // The base SetUp has to run first, because the editor is built on the fixture's Window. The
  // rectangle's corners are inclusive: 10 to 50 and 5 to 45 are 41 pixels each way, which gives a
  // true middle pixel.
  void SetUp() override {
    ZControlPixelsTest::SetUp();
    // 41 x 41: centre (20, 20), radius 20.
    Editor = Place(new ZVector2DEditor(Window, ZStringT<60>("vec"), ZVector2DStorage()), ZRectT<int>(10, 5, 50, 45));
    Editor->OnChange.Add(&Changes, &Counter::OnChange);
  }
  struct Counter : ZEventTarget {
    int Count = 0;
    void OnChange(ZOnNotifyParams&) { ++Count; }
  };
  // Drains the UI before reading, so that notifications still waiting are counted, then resets the
  // counter. Each call therefore reports what happened since the previous one, and a test can
  // check several phases in turn.
  int Drained() {
    ZTestDrainUi();
    const int n = Changes.Count;
    Changes.Count = 0;
    return n;
  }
  // Tells whether body asks for a repaint of the window. Pending flags and rectangles of both the
  // window and the editor are cleared first, since a request left over from an earlier step would
  // otherwise make the answer true.
  template <class F>
  bool Repaints(F body) {
    Window.WindowRepaintPending = false;
    Window.WindowRepaintRect = ZControl::EmptyRect();
    Editor->RepaintRect = ZControl::EmptyRect();
    Editor->RepaintPending = false;
    body();
    return Window.WindowRepaintPending;
  }
  // Takes the point in the editor's own coordinates and shifts it by TotalPos, then sends the
  // event through the window's dispatcher instead of calling the editor. The flags carry the
  // buttons held during the event, so a release or a plain move passes 0.
  void Mouse(int32 type, P at, int flags) {
    ZSystemEventParams e;
    e.control = &Window;
    e.type = type;
    e.position = Editor->TotalPos + at;
    e.flags = flags;
    Window.EventDispatcher(e);
  }
  void Define(const char* value) {
    ZXmlItem item(ZStringT<60>("vector2deditor"));
    item.SetAttribute("value", ZVariant(ZStringT<60>(value)));
    Editor->LoadDefinition(item);
  }
  ZVector2DEditor* Editor = nullptr;
  Counter Changes;
};

TEST_F(VectorEditing, ValuesReadEitherPatternAndAreNormalised) {
  const struct {
    const char* Text;
    V Want;
  } cases[] = {{"3,4", V(0.6, 0.8)}, {"3;4", V(0.6, 0.8)}, {"0,0", V(0, 0)}, {"north", V(0, 0)},
               {"-5;0", V(-1, 0)},  {"inf,1", V(0, 1)},   {"nan;-2", V(0, -1)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    // Starts from a vector that no case expects. A result of (0, 0) for "north" thus proves that
    // the value was written, and "inf,1" giving (0, 1) shows that a component that is not finite
    // becomes 0 here instead of keeping the old 0.5.
    Editor->Vector.Write(V(0.5, 0.5));
    Define(c.Text);
    EXPECT_NEAR(Editor->Vector.Get().x, c.Want.x, 1e-12);
    EXPECT_NEAR(Editor->Vector.Get().y, c.Want.y, 1e-12);
    EXPECT_TRUE(Editor->Vector.IsChanged());
  }
  // Neither Write nor loading a definition notifies the listeners; the change event is left to the
  // user's own input.
  EXPECT_EQ(Drained(), 0);
}

TEST_F(VectorEditing, TheStateAfter34HoldsTheUnitVectorAndTinyDifferencesDoNotRepaint) {
  Define("3,4");
  ZXmlItem state(ZStringT<60>("state"));
  EXPECT_TRUE(Editor->SaveState(state));
  EXPECT_NEAR(state.GetAttribute(ZStringAndHashT<24>("x"), ZStringT<60>()).GetDouble(), 0.6, 1e-15);
  EXPECT_NEAR(state.GetAttribute(ZStringAndHashT<24>("y"), ZStringT<60>()).GetDouble(), 0.8, 1e-15);
  ZXmlItem near(ZStringT<60>("state"));
  near.SetAttribute("x", ZVariant(0.6 + 5e-11));
  near.SetAttribute("y", ZVariant(0.8 - 5e-11));
  const V before = Editor->Vector.Get();
  EXPECT_FALSE(Repaints([&] { Editor->LoadState(near); }));
  // Compared exactly: a state this close must leave the stored numbers untouched, not replace them
  // with nearly equal ones.
  EXPECT_EQ(Editor->Vector.Get(), before);
  ZXmlItem far(ZStringT<60>("state"));
  far.SetAttribute("y", ZVariant(-3.0));
  EXPECT_TRUE(Repaints([&] { Editor->LoadState(far); }));
  // x stays 0.6 when absent; the pair is normalised.
  EXPECT_NEAR(Editor->Vector.Get().x, 0.6 / std::hypot(0.6, 3.0), 1e-12);
  EXPECT_EQ(Drained(), 0);
}

// Damaged numbers: a component that is not finite counts as absent, and
// every finite vector becomes a finite unit vector.
TEST_F(VectorEditing, NonFiniteComponentsAreIgnoredAndHugeOrTinyVectorsStayFinite) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const double r = std::sqrt(0.5);
  // The large and small cases defeat a plain sqrt(x*x + y*y): 1e200 squared overflows to infinity
  // and 1e-300 squared underflows to 0. For "infinite x" the old 0.6 stays, the length is
  // hypot(0.6, 0.25) = 0.65, and the result is about (0.923, 0.385).
  const struct {
    const char* Name;
    V Given;
    V Want;
  } cases[] = {{"infinite x", V(inf, 0.25), V(0.6 / std::hypot(0.6, 0.25), 0.25 / std::hypot(0.6, 0.25))},
               {"NaN y", V(1.0, nan), V(1 / std::hypot(1, 0.8), 0.8 / std::hypot(1, 0.8))},
               {"both huge", V(1e200, 1e200), V(r, r)},
               {"huge negative", V(-1e300, 1e299), V(-1 / std::hypot(1, 0.1), 0.1 / std::hypot(1, 0.1))},
               {"both tiny", V(1e-300, -1e-300), V(r, -r)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Every case needs the same start, because a component that is ignored keeps the value from
    // here.
    Editor->Vector.Write(V(0.6, 0.8));
    ZXmlItem state(ZStringT<60>("state"));
    state.SetAttribute("x", ZVariant(c.Given.x));
    state.SetAttribute("y", ZVariant(c.Given.y));
    Editor->LoadState(state);
    const V v = Editor->Vector.Get();
    // ASSERT leaves the test at once, so the painting at the end is never reached with a vector
    // that is not finite.
    ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
    EXPECT_NEAR(v.x, c.Want.x, 1e-12);
    EXPECT_NEAR(v.y, c.Want.y, 1e-12);
  }
  // The zero vector has no direction and is returned as it is, without a division by its length.
  EXPECT_EQ(ZVector2DEditor::Normalise(V(0, 0)), V(0, 0));
  EXPECT_NEAR(ZVector2DEditor::Normalise(V(3, 4)).x, 0.6, 1e-15);
  // The line of a state's vector stays inside the control.
  PaintWhole();
}

TEST_F(VectorEditing, DraggingPointsFromTheCentreAndMovingWithoutAButtonOnlyRepaints) {
  // Below the centre: positive y.
  Mouse(Ev::LeftButtonDown, P(20, 30), Ev::ButtonLeft);
  EXPECT_EQ(Editor->Vector.Get(), V(0, 1));
  Mouse(Ev::MouseMove, P(20, 2), Ev::ButtonLeft);  // straight up
  EXPECT_EQ(Editor->Vector.Get(), V(0, -1));
  // Offset (3, 4) from the centre (20, 20), length 5, hence (0.6, 0.8). The distance of the mouse
  // does not matter, just its direction.
  Mouse(Ev::MouseMove, P(23, 24), Ev::ButtonLeft);
  EXPECT_NEAR(Editor->Vector.Get().x, 0.6, 1e-12);
  EXPECT_NEAR(Editor->Vector.Get().y, 0.8, 1e-12);
  Mouse(Ev::MouseMove, P(20, 20), Ev::ButtonLeft);  // on the centre
  EXPECT_EQ(Editor->Vector.Get(), V(0, 0));
  Mouse(Ev::LeftButtonUp, P(20, 20), 0);
  // One change for the press and one for each of the three moves; the release adds none.
  EXPECT_EQ(Drained(), 4);
  Editor->Vector.Write(V(1, 0));
  EXPECT_TRUE(Repaints([&] { Mouse(Ev::MouseMove, P(5, 5), 0); }));
  EXPECT_EQ(Editor->Vector.Get(), V(1, 0));
  EXPECT_EQ(Drained(), 0);
}

TEST_F(VectorEditing, TheLineEndsOnTheCircleOrWhereAnUnnormalisedVectorReaches) {
  // A shape colour apart from the background.
  struct Magenta : ZFlatTestStyle {
    // Returns one colour for whatever is asked, so a shape pixel can be told from the grey
    // background by a plain comparison.
    ZColor GetColor(ZStdColor::Enum, ZControl*, ZControlState::Set) override { return ZColor(255, 0, 255, 255); }
  } magenta;
  Window.Style = &magenta;
  Module.DefaultStyle = &magenta;
  const ZColor shape(255, 0, 255, 255);
  Editor->Vector.Write(V(1, 0));
  // The frame is wiped before each painting, or the longer line of one picture could still be
  // found when the next is checked.
  Frame.Fill(ZColor(0, 0, 0, 0));
  PaintWhole();
  const P centre = Editor->TotalPos + P(20, 20);
  // One pixel short of the radius of 20, so the test does not depend on how the very end of the
  // line is drawn.
  EXPECT_EQ(Pixel(centre.x + 19, centre.y), shape);
  // Half a unit long, as given: the line stops halfway.
  Editor->Vector.Write(V(0.5, 0));
  Frame.Fill(ZColor(0, 0, 0, 0));
  PaintWhole();
  EXPECT_EQ(Pixel(centre.x + 9, centre.y), shape);
  EXPECT_NE(Pixel(centre.x + 15, centre.y), shape);
  // The faint circle: the shape colour at alpha 120 over the background.
  const ZColor faint = Pixel(centre.x, centre.y - 20);
  // Worked out from a background of 40: red is 40 + 25800 / 255 = 141, green is 40 - 4800 / 255 =
  // 22 in integer division. The tolerance of 3 leaves room for other rounding in the blending.
  EXPECT_NEAR(faint.R, 40 + (215 * 120) / 255, 3);
  EXPECT_NEAR(faint.G, 40 - (40 * 120) / 255, 3);
  // The magenta style is local to this test, while the window and the module belong to the fixture
  // and live on, so both pointers must go back before it ends.
  Window.Style = &Style;
  Module.DefaultStyle = &Style;
}

class VectorPicture : public ZSkinnedStyleTest {};

TEST_F(VectorPicture, TheEditorMatchesItsPicture) {
  UseDefaultSkin();
  Frame.Create(P(Width, Height));
  auto* editor = new ZVector2DEditor(*Window, ZStringT<60>("vec"), ZVector2DStorage(V(0.6, -0.8), 1));
  Window->SetClientLayout(editor);
  Window->Size = P(96, 96);
  // Cleared after the layout and the size are set, so that FirstInitialize treats the window as
  // new and works with both.
  Window->Initialized = false;
  Window->FirstInitialize();
  PaintWhole();
  // The frame is larger than the window, so its top left 96 x 96 pixels are copied out and
  // compared alone.
  ZBitmap cut;
  cut.Create(Window->Size);
  for (int y = 0; y < Window->Size.y; ++y)
    for (int x = 0; x < Window->Size.x; ++x) cut.At(x, y) = Frame.At(x, y);
  ZExpectSnapshot(cut, std::filesystem::path(VANDRELL_TESTS_DIR) / "data/fixtures/skin/coloreditor/vector.png",
                  {"vector"}, 2);
}

}  // namespace
}  // namespace ZVector2DEditorTests
