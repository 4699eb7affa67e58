// The textured style's item painting: row backgrounds of lists and menus,
// row check marks, tree lines and openers, tab buttons, menu-bar items and
// splitter bars, each from the skin's painters.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "graphics/ZDrawerToZBitmap.h"
#include "graphics/ZDrawerUsingStyle.h"
#include "support/ZSkinnedStyleTest.h"

namespace ZTexturedStyleItemsTests {
namespace {

using R = ZRectT<int>;
using V = ZVector2DT<int>;

// None is fully transparent black, the colour every frame is cleared to; a pixel left None was not
// painted.
const ZColor Red(255, 0, 0, 255), Green(0, 255, 0, 255), Blue(0, 0, 255, 255), Yellow(255, 255, 0, 255),
    Cyan(0, 255, 255, 255), Magenta(255, 0, 255, 255), None(0, 0, 0, 0), Black(0, 0, 0, 255), White(255, 255, 255, 255);

// A painter element whose states fill with flat colours.
std::string States(const char* element, const std::string& states) {
  // Wraps state elements in a painter element, e.g. States("menu", x) gives "<menu>x</menu>".
  return std::string("<") + element + ">" + states + "</" + element + ">";
}
// One flat state with gradient off plus any extra attributes: Fill("normal", "ff0000ff") gives
// <normal color="ff0000ff" gradient="0" />.
std::string Fill(const char* state, const char* colour, const char* extra = "") {
  return std::string("<") + state + " color=\"" + colour + "\" gradient=\"0\" " + extra + "/>";
}

class TexturedItems : public ZSkinnedStyleTest {
protected:
  // A control of type in the window, and the drawer reporting state for it.
  ZControl* Control(ZControlType::Enum type) {
    // The control covers the whole frame, its rectangle inclusive to Width - 1 and Height - 1.
    auto* c = Place(new ZControl(*Window, ZStringT<60>("C")), R(0, 0, Width - 1, Height - 1));
    c->ControlType = type;
    return c;
  }
  // A cleared frame and a drawer over it answering for control in state.
  ZDrawerUsingStyle<ZDrawerToZBitmap>& DrawerFor(ZControl& control, uint8 state) {
    // One drawer is kept and rebound on each call: the frame is cleared to None and target,
    // control, state and style are set anew, so a reference from an earlier call now answers for
    // the new control and state.
    Frame.Fill(None);
    Bound.Target = &Frame;
    Bound.Control = &control;
    Bound.ControlState = ZControlState::Set(state);
    Bound.Style = Style.get();
    return Bound;
  }
  // The single drawer DrawerFor hands out.
  ZDrawerUsingStyle<ZDrawerToZBitmap> Bound;
};

// --- Rows

TEST_F(TexturedItems, RowsPaintSelectedThenCurrentWithTheListOrMenuPainters) {
  // The list has red selected and green disabled-selected rows and a blue selector with
  // rectangleborderx 3; the menu has yellow and cyan.
  const std::string list = std::string("<listcontrol>") + States("selecteditem", Fill("normal", "ff0000ff") + Fill("disabled", "00ff00ff")) +
                           States("selector", Fill("normal", "0000ffff", "rectangleborderx=\"3\"")) + "</listcontrol>";
  const std::string menu = std::string("<menu>") + States("selecteditem", Fill("normal", "ffff00ff")) +
                           States("selector", Fill("normal", "00ffffff", "rectangleborderx=\"3\"")) + "</menu>";
  UseLibrary(list + menu);
  // Rows cover x 10..49: x 10 is the edge column, x 30 the middle and x 50 just past the row; the
  // current item's selector covers the middle but leaves the edge column its selected colour, or
  // None when unselected.
  const struct {
    ZControlType::Enum Type;
    uint8 Item;
    bool Current;
    ZColor Edge, Middle;
  } cases[] = {
      {ZControlType::Control, ZListItemState::Enabled | ZListItemState::Selected, false, Red, Red},
      {ZControlType::Control, ZListItemState::Enabled | ZListItemState::Selected, true, Red, Blue},
      {ZControlType::Control, ZListItemState::Enabled, true, None, Blue},
      // a disabled item: the selected painter's disabled state
      {ZControlType::Control, ZListItemState::Selected, false, Green, Green},
      {ZControlType::Menu, ZListItemState::Enabled | ZListItemState::Selected, false, Yellow, Yellow},
      {ZControlType::Menu, ZListItemState::Enabled | ZListItemState::Selected, true, Yellow, Cyan},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.Type)) + " item " + std::to_string(c.Item) + (c.Current ? " current" : ""));
    ZControl* control = Control(c.Type);
    // The drawer's control state is Enabled in every case; only the item state chooses between the
    // normal and disabled painter states.
    Style->PaintControlItem(*control, DrawerFor(*control, ZControlState::Enabled), R(10, 10, 49, 19),
                            ZListItemState::Set(c.Item), c.Current);
    EXPECT_EQ(Frame.At(10, 15), c.Edge);
    EXPECT_EQ(Frame.At(30, 15), c.Middle);
    EXPECT_EQ(Frame.At(50, 15), None);
    delete control;
  }
}

TEST_F(TexturedItems, RowInversionComesFromTheSelectedPainterOrGoesBackToTheSavedFlag) {
  const struct {
    const char* Inversion;
    uint8 Item;
    bool Saved;
    bool Expected;
  } cases[] = {
      // nothing painted: the flag saved with the background
      {"Inverted", ZListItemState::Enabled, true, true},
      {"Inverted", ZListItemState::Enabled, false, false},
      {"Inverted", ZListItemState::Enabled | ZListItemState::Selected, false, true},
      {"Not inverted", ZListItemState::Enabled | ZListItemState::Selected, true, false},
      {"By the parent", ZListItemState::Enabled | ZListItemState::Selected, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Inversion) + " item " + std::to_string(c.Item));
    // Each case sets the selected painter's inversion attribute.
    UseLibrary(std::string("<listcontrol><selecteditem><normal color=\"ff0000ff\" inversion=\"") + c.Inversion +
               "\"/></selecteditem></listcontrol>");
    ZControl* control = Control(ZControlType::Control);
    control->InvertedSaved = c.Saved;
    // Inverted starts at the opposite of the expected value, so the check shows the paint call set
    // it; the window's flag is the opposite of the saved one.
    control->Inverted = !c.Expected;
    Window->Inverted = !c.Saved;
    Style->PaintControlItem(*control, DrawerFor(*control, ZControlState::Enabled), R(0, 0, 39, 9),
                            ZListItemState::Set(c.Item), false);
    EXPECT_EQ(control->Inverted, c.Expected);
    if (!(c.Item & ZListItemState::Selected)) {
      // Without Selected the whole frame must stay cleared.
      std::vector<ZColor> nothing(size_t(Width) * Height, None);
      EXPECT_EQ(Pixels(), nothing);
    }
    Window.reset();
  }
}

// --- Check marks

TEST_F(TexturedItems, CheckMarksAreTheSkinsMasksCentredInTheShapeColour) {
  UseLibrary("");
  // The default skin's marks are 8 and 4 pixels wide.
  ASSERT_EQ(Style->ControlCheckBox.On.GetWidth(), 8);
  ASSERT_EQ(Style->ControlCheckBox.Off.GetWidth(), 4);
  ZControl* control = Control(ZControlType::Control);
  // White at alpha 200 over black shows the alpha as the grey level.
  Style->Colors[ZStdColor::Shape] = Style->InvertedColors[ZStdColor::Shape] = ZColor(255, 255, 255, 200);
  const struct {
    int Check;
    int Side;
  } cases[] = {{0, 4}, {1, 8}, {2, 6}, {3, 8}};
  // The box is 20 pixels wide (10..29) and each mark starts at 10 + (20 - side + 1) / 2: side 4
  // gives 18, side 6 gives 17, side 8 gives 16.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Check);
    ZDrawer& drawer = DrawerFor(*control, ZControlState::Enabled);
    Frame.Fill(Black);
    Style->PaintControlCheck(*control, drawer, ZListItemState::Set(uint8(c.Check | ZListItemState::HasCheckBox)),
                             R(10, 10, 29, 29));
    int covered = 0, left = Width, top = Height;
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x)
        if (Frame.At(x, y) != Black) {
          ++covered;
          left = std::min(left, x);
          top = std::min(top, y);
          // alpha 255 keeps the shape colour's own alpha: ((200 + 1) * 255) >> 8
          EXPECT_NEAR(Frame.At(x, y).R, ((200 + 1) * 255) >> 8, 1);
        }
    // Coverage of side squared means every pixel of each mask is set; the grey level checked above
    // is 201 x 255 = 51255, shifted right by 8 to 200.
    EXPECT_EQ(covered, c.Side * c.Side);
    EXPECT_EQ(left, 10 + (20 - c.Side + 1) / 2);
    EXPECT_EQ(top, 10 + (20 - c.Side + 1) / 2);
  }
  // Too narrow a box takes nothing.
  ZDrawer& drawer = DrawerFor(*control, ZControlState::Enabled);
  Frame.Fill(Black);
  Style->PaintControlCheck(*control, drawer, ZListItemState::Set(1), R(5, 5, 5, 30));
  EXPECT_EQ(Frame.At(5, 10), Black);
}

// --- Trees

TEST_F(TexturedItems, InvertedTreeLinesOnAWhiteShapeAreBlackAndClosedCrossesBlackDiscsWithWhiteBars) {
  const ZColor grey(128, 128, 128, 255);
  UseLibrary("<treecontrol invertlinecolor=\"1\" parentcrossoffset=\"2\"/>");
  ZControl* control = Control(ZControlType::Control);
  Style->Colors[ZStdColor::Shape] = Style->InvertedColors[ZStdColor::Shape] = White;
  ZDrawer& drawer = DrawerFor(*control, ZControlState::Enabled);
  Frame.Fill(grey);
  Style->PaintTreeControlLine(*control, drawer, 5, 50, 60, 50);
  // With invertlinecolor the line is black on the white shape, checked at (30, 50) between its
  // given ends.
  EXPECT_EQ(Frame.At(30, 50), Black);
  // A 10-pixel box: radius 3 around (14, 14); the bars stop 2 pixels inside
  // the box.
  const R box(10, 10, 19, 19);
  // The bars run from 10 + 2 = 12 to 19 - 2 = 17, the parentcrossoffset inside the box; the black
  // disc shows off the bars at (13, 13), (15, 16) and (11, 14), while x 10 and 18 keep the grey.
  Style->PaintTreeControlParentCross(*control, drawer, box, 14, 14, false);
  EXPECT_EQ(Frame.At(14, 14), White);
  EXPECT_EQ(Frame.At(12, 14), White);
  EXPECT_EQ(Frame.At(17, 14), White);
  EXPECT_EQ(Frame.At(13, 13), Black);
  EXPECT_EQ(Frame.At(15, 16), Black);
  EXPECT_EQ(Frame.At(11, 14), Black);
  EXPECT_EQ(Frame.At(10, 14), grey);
  EXPECT_EQ(Frame.At(18, 14), grey);
  // Open: a white disc inside a black ring, no bars.
  Frame.Fill(grey);
  // Opened, the centre and (13, 13) are white and (14, 11), 3 above the centre, lies in the black
  // ring.
  Style->PaintTreeControlParentCross(*control, drawer, box, 14, 14, true);
  EXPECT_EQ(Frame.At(14, 14), White);
  EXPECT_EQ(Frame.At(13, 13), White);
  EXPECT_EQ(Frame.At(14, 11), Black);

  // Without inversion the lines take the shape colour itself.
  UseLibrary("<treecontrol/>");
  // A new control is made under the plain library.
  control = Control(ZControlType::Control);
  Style->Colors[ZStdColor::Shape] = Style->InvertedColors[ZStdColor::Shape] = White;
  ZDrawer& plain = DrawerFor(*control, ZControlState::Enabled);
  Frame.Fill(grey);
  Style->PaintTreeControlLine(*control, plain, 5, 50, 60, 50);
  EXPECT_EQ(Frame.At(30, 50), White);
}

// --- Tabs, menu bars, splitters

TEST_F(TexturedItems, TabsMenuBarItemsAndSplittersChooseTheirStatePainter) {
  UseLibrary(States("tabset", States("item", Fill("normal", "ff0000ff")) + States("selecteditem", Fill("normal", "00ff00ff"))) +
             States("menubar", States("item", Fill("normal", "0000ffff") + Fill("disabled", "ff00ffff")) +
                                   States("selecteditem", Fill("normal", "ffff00ff"))) +
             States("splitter", States("vimage", Fill("normal", "ff0000ff") + Fill("hl", "00ffffff") +
                                                     Fill("clicked", "00ff00ff") + Fill("clickedhl", "ffff00ff")) +
                                    States("himage", Fill("normal", "0000ffff"))));
  // The splitter's vertical image has all four states, its horizontal one only normal, so the
  // dragged horizontal case falls to the normal blue.
  ZControl* control = Control(ZControlType::Control);
  const uint8 enabled = ZControlState::Enabled, hot = ZControlState::Enabled | ZControlState::Hot;
  // Each case paints 0..9 and checks (5, 5) inside and (10, 5) just past it; a disabled menu-bar
  // item takes magenta although the drawer is enabled, and for the splitter the dragged argument,
  // not the Pushed state, picks the clicked image.
  const struct {
    const char* Name;
    uint8 State;
    // Generic lambdas taking auto& convert to this std::function with its concrete types.
    std::function<void(ZTexturedStyle&, ZControl&, ZDrawer&)> Paint;
    ZColor Expected;
  } cases[] = {
      {"tab", enabled, [](auto& s, auto& c, auto& d) { s.PaintTabSetButton(c, d, R(0, 0, 9, 9), false); }, Red},
      {"selected tab", enabled, [](auto& s, auto& c, auto& d) { s.PaintTabSetButton(c, d, R(0, 0, 9, 9), true); }, Green},
      {"menu-bar item", enabled, [](auto& s, auto& c, auto& d) { s.PaintMenuBarItem(c, d, R(0, 0, 9, 9), false, true); }, Blue},
      {"disabled item in an enabled bar", enabled,
       [](auto& s, auto& c, auto& d) { s.PaintMenuBarItem(c, d, R(0, 0, 9, 9), false, false); }, Magenta},
      {"selected menu-bar item", enabled,
       [](auto& s, auto& c, auto& d) { s.PaintMenuBarItem(c, d, R(0, 0, 9, 9), true, true); }, Yellow},
      {"vertical splitter", enabled,
       [](auto& s, auto& c, auto& d) { s.PaintSplitter(c, d, R(0, 0, 9, 9), ZOrientation::Vertical, false); }, Red},
      {"highlighted splitter", hot,
       [](auto& s, auto& c, auto& d) { s.PaintSplitter(c, d, R(0, 0, 9, 9), ZOrientation::Vertical, false); }, Cyan},
      {"dragged splitter", enabled,
       [](auto& s, auto& c, auto& d) { s.PaintSplitter(c, d, R(0, 0, 9, 9), ZOrientation::Vertical, true); }, Green},
      {"dragged highlighted splitter", hot,
       [](auto& s, auto& c, auto& d) { s.PaintSplitter(c, d, R(0, 0, 9, 9), ZOrientation::Vertical, true); }, Yellow},
      {"pressed but not dragged", uint8(hot | ZControlState::Pushed),
       [](auto& s, auto& c, auto& d) { s.PaintSplitter(c, d, R(0, 0, 9, 9), ZOrientation::Vertical, false); }, Cyan},
      {"horizontal splitter", enabled,
       [](auto& s, auto& c, auto& d) { s.PaintSplitter(c, d, R(0, 0, 9, 9), ZOrientation::Horizontal, true); }, Blue},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // DrawerFor clears the frame before each case.
    ZDrawer& drawer = DrawerFor(*control, c.State);
    c.Paint(*Style, *control, drawer);
    EXPECT_EQ(Frame.At(5, 5), c.Expected);
    EXPECT_EQ(Frame.At(10, 5), None);
  }
}

}  // namespace
}  // namespace ZTexturedStyleItemsTests
