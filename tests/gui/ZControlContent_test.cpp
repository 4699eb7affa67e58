#include "gui/ZControlContent.h"

#include "gui/controls/ZPanel.h"

#include <gtest/gtest.h>

#include <utility>

#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "graphics/ZDrawerUsingStyle.h"
#include "gui/ZRenderer.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZFlatTestStyle.h"
#include "support/ZFontTest.h"
#include "support/ZStringTest.h"

namespace ZControlContentTests {
namespace {

using V = ZVector2DT<int>;
using R = ZRectT<int>;

// The flat style with a synthetic font (letters 5, blanks 3, lines 10), a
// settable "shape" colour and text-shadow alpha.
class TextStyle : public ZFlatTestStyle {
public:
  uint8 GetTextShadowAlpha(ZControl&) override { return ShadowAlpha; }
  ZFont* GetFont(ZStdFont::Enum, ZControl*, ZControlState::Set) override { return &Font.Font; }
  ZColor GetColor(ZStdColor::Enum colour, ZControl* control, ZControlState::Set state) override {
    return colour == ZStdColor::Shape ? Shape : ZFlatTestStyle::GetColor(colour, control, state);
  }
  ZSyntheticFont Font;
  ZColor Shape = ZColor(0, 0, 0, 255);
  uint8 ShadowAlpha = 0;
};

ZColor Pixel(ZBitmap& bitmap, int x, int y) { return bitmap.GetPixels()[y * bitmap.GetWidth() + x]; }

class ContentControls : public ::testing::Test {
protected:
  void SetUp() override { Module.DefaultStyle = &Style; }

  ZWindowsModule Module;
  TextStyle Style;
  ZControl Window{Module.GetRootControl(), ZStringT<60>("Window")};
};

TEST_F(ContentControls, MeasuringDrawersAnswerForTheControlTheyWereLentFor) {
  using Measuring = ZDrawerUsingStyle<ZDrawer>;
  ZRenderer_ToWindow renderer;
  Style.ShadowAlpha = 90;
  auto* shadowed = new ZStatic(Window, ZStringT<60>("a"), ZContent("a"), 0);
  shadowed->TextShadow = true;
  auto* plain = new ZStatic(Window, ZStringT<60>("b"), ZContent("b"), 0);
  plain->Enabled = false;
  plain->TextShadow = false;
  // A second request while the first drawer is out gets a drawer of its own.
  ZDrawer* first = renderer.GetControlDrawer(*shadowed);
  ZDrawer* second = renderer.GetControlDrawer(*plain);
  ASSERT_NE(first, second);
  EXPECT_EQ(static_cast<Measuring*>(first)->Control, shadowed);
  EXPECT_EQ(first->TextShadowAlpha, 90);
  EXPECT_EQ(static_cast<Measuring*>(second)->Control, plain);
  renderer.ReleaseControlDrawer(*plain, *second);
  renderer.ReleaseControlDrawer(*shadowed, *first);
  // A drawer lent again holds nothing of its last control.
  ZDrawer* again = renderer.GetControlDrawer(*plain);
  auto* measuring = static_cast<Measuring*>(again);
  EXPECT_EQ(measuring->Control, plain);
  EXPECT_EQ(measuring->Style, &Style);
  EXPECT_EQ(measuring->GetControlState().GetBits(), plain->GetControlState().GetBits());
  EXPECT_FALSE(measuring->GetControlState().Contains(ZControlState::Enabled));
  EXPECT_EQ(again->TextShadowAlpha, 0);
  renderer.ReleaseControlDrawer(*plain, *again);
}

TEST_F(ContentControls, ConstructorsSetTheirLook) {
  ZStatic fill(Window, "a", ZContent("x"), 1);
  ZStatic fixed(Window, "b", ZContent("x"), 0);
  ZLabel label(Window, "c", ZContent("x"));
  ZStaticMultiLine lines(Window, "d", ZStringT<60>("x"), ZSet<char>(char(24)));
  ZColorBox box(Window, "e");
  const struct {
    ZControlContent* Control;
    ZControlType::Enum Type;
    uint8 Alpha;
    V Ratio;
  } cases[] = {
      {&fill, ZControlType::Static, 180, V(100, 100)},   {&fixed, ZControlType::Static, 180, V(0, 100)},
      {&label, ZControlType::Static, 180, V(0, 0)},      {&lines, ZControlType::Static, 180, V(100, 100)},
      {&box, ZControlType::NoBackground, 255, V(100, 100)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.Control->ControlType, c.Type) << c.Alpha;
    EXPECT_EQ(c.Control->ContentAlpha, c.Alpha) << c.Alpha;
    EXPECT_EQ(c.Control->LayoutRatio, c.Ratio) << c.Alpha;
    EXPECT_FALSE(c.Control->TabStop);
    EXPECT_TRUE(c.Control->DefersToParent);
  }
  EXPECT_EQ(label.LayoutPlacement, ZAlignment::Left);
  EXPECT_EQ(lines.Content.GetData().TextFlags, 8);  // the one-line flag taken off
  EXPECT_EQ(box.Content.GetData().TextFlags, 24);

  box.Options = ZColorBox::LinkCursor;
  EXPECT_EQ(box.GetCursor(V(1, 1), nullptr), ZStdCursor::Link);
}

TEST_F(ContentControls, MeasuringFromTheContent) {
  Style.LabelSpace = 6;
  ZLabel label(Window, "l", ZContent("abc de"));
  int x = -1, y = -1;
  label.GetMinimalClientAreaSize(x, y);
  EXPECT_EQ(V(x, y), V(28 + 6, 10));  // natural width plus the label space

  ZStatic words(Window, "s", ZContent("abc de"), 1);
  words.Plastic = true;
  words.GetMinimalClientAreaSize(x, y);
  EXPECT_EQ(V(x, y), V(15, 10));  // the longer word
  EXPECT_EQ(words.GetPlasticClientSize(0, 20), 20);  // two lines at 20 wide
  EXPECT_EQ(words.GetPlasticClientSize(1, 10), 28);

  words.MeasureFlags = 2;
  x = y = -1;
  words.GetMinimalClientAreaSize(x, y);
  EXPECT_EQ(V(x, y), V(-1, 10));
}

TEST_F(ContentControls, CenteredLabelLeavesSharedContentAlone) {
  const ZContent shared("Gain");
  ZStatic a(Window, "a", shared);
  ZStatic b(Window, "b", shared);
  a.SetCenteredLabel();
  EXPECT_EQ(a.Content.GetData().TextFlags, 25);
  EXPECT_EQ(std::as_const(b.Content).GetData().TextFlags, 8);
  EXPECT_EQ(a.LayoutRatio.x, 100);
  EXPECT_EQ(a.LayoutPlacement, 0);
}

TEST_F(ContentControls, LabelsJoinATwoColumnGrid) {
  ZControl panel(Window, ZStringT<60>("Panel"));
  auto* gain = new ZControl(panel, ZStringT<60>("Gain"));
  auto* mix = new ZControl(panel, ZStringT<60>("Mix"));
  ZLabel* first = panel.CreateLabelForControl<ZLabel>(ZContent("Gain"), *gain);
  ZLabel* second = panel.CreateLabelForControl<ZLabel>(ZContent("Mix"), *mix);
  ASSERT_EQ(panel.Layouts.GetCount(), 1);
  auto* grid = dynamic_cast<ZLayoutGrid*>(panel.Layouts[0]);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->GetColumnCount(), 2);
  EXPECT_EQ(grid->GetCell(0, 0), first);
  EXPECT_EQ(grid->GetCell(0, 1), gain);
  EXPECT_EQ(grid->GetCell(1, 0), second);
  EXPECT_EQ(grid->GetCell(1, 1), mix);
  EXPECT_EQ(U16(first->ID), u"GainLabel");
  EXPECT_EQ(gain->Label, first);
  EXPECT_EQ(gain->LayoutRatio.x, 100);
  EXPECT_EQ(first->LayoutRatio, V(0, 0));
}

// Painted through the software drawer.
TEST_F(ContentControls, PaintsIntoABitmap) {
  ZBitmap target;
  target.Create(V(10, 6));
  target.Fill(ZColor(9, 9, 9, 255));
  ZDrawerUsingStyle<ZDrawerToZBitmap> drawer(nullptr, ZControlState::Set(), &Style);
  drawer.Target = &target;

  ZColorBox box(Window, "box");
  box.ClientRect = box.ContentRect = R(0, 0, 9, 5);
  box.Margin = 2;
  box.Color = ZColor(200, 10, 20, 255);
  box.Paint(drawer);
  EXPECT_EQ(Pixel(target, 1, 1), ZColor(9, 9, 9, 255));
  EXPECT_EQ(Pixel(target, 2, 2), ZColor(200, 10, 20, 255));
  EXPECT_EQ(Pixel(target, 7, 3), ZColor(200, 10, 20, 255));
  EXPECT_EQ(Pixel(target, 8, 3), ZColor(9, 9, 9, 255));

  // Highlighted without a background: the contrast of "shape" fills it.
  const struct {
    ZColor Shape, Fill;
  } cases[] = {{ZColor(0, 0, 0, 255), ZColor(255, 255, 255, 255)}, {ZColor(200, 200, 200, 255), ZColor(0, 0, 0, 255)}};
  for (const auto& c : cases) {
    Style.Shape = c.Shape;
    ZColorBox lit(Window, "lit");
    lit.Size = V(10, 6);
    lit.Highlighted = true;
    EXPECT_TRUE(lit.PaintBackground(drawer));
    EXPECT_EQ(Pixel(target, 0, 0), c.Fill);
    EXPECT_EQ(Pixel(target, 9, 5), c.Fill);
  }
}

}  // namespace
}  // namespace ZControlContentTests
