// ZTexturedStyle: what item views paint through the style: row
// backgrounds, check marks, tree lines and openers, tab buttons, menu-bar
// items and splitter bars, each from the skin's painters.
#include <algorithm>

#include "graphics/ZAlphaMask.h"
#include "graphics/ZDrawer.h"
#include "gui/ZControl.h"
#include "gui/style/ZTexturedStyle.h"

namespace {

using ControlPainter = ZTexturedStyle::ControlPainter;

// Black for a light colour, white for a dark one; the alpha stays.
ZColor Contrast(ZColor colour) {
  // Weighted channel sum with weights adding to 65535, divided by 65536, so pure white gives 254
  // and the test is 128 or more: mid grey 128 gives 127, counts as dark and gets white.
  const bool light = (19595 * colour.R + 38469 * colour.G + 7471 * colour.B) / 65536 >= 128;
  return light ? ZColor(0, 0, 0, colour.A) : ZColor(255, 255, 255, colour.A);
}

// Clears the given bit and keeps the others; the state fits in eight bits.
ZControlState::Set WithoutBit(ZControlState::Set state, uint8 bit) {
  return ZControlState::Set(uint8(state.GetBits() & ~bit));
}

}  // namespace

// Sets control.Inverted from the painter that Choose picks for the control's own state, not the
// drawer's.
void ZTexturedStyle::SetupItemInversion(ZControl& control, ControlPainter& painter) {
  uint8 alpha = 255;
  // Choose also hands back a state alpha, which is not needed here.
  const Painter& chosen = painter.Choose(control.GetControlState(), alpha);
  chosen.SetupInversion(control);
  // "By the parent" means the control's own background, as it was painted.
  if (chosen.PainterDefaults.Inversion == ZControlInversionAlgorithm::ByParent) control.Inverted = control.InvertedSaved;
}

void ZTexturedStyle::PaintControlCheck(ZControl&, ZDrawer& drawer, ZListItemState::Set state,
                                       const ZRectT<int>& rect) {
  // Only the check bits matter: 0 picks the unchecked mask, 2 the grayed one and any other value
  // the checked one.
  const int check = state.GetBits() & ZListItemState::CheckMask;
  ZAlphaMask& mask = check == 2 ? ControlCheckBox.Grayed : (check == 0 ? ControlCheckBox.Off : ControlCheckBox.On);
  const uint8 bits = drawer.GetControlState().GetBits();
  // A disabled state starts from StateAlphas[0] instead of 1. Focused, hot and pushed each
  // multiply in their own factor, so a focused hot check with factors 0.8 and 0.5 gets 0.4 of the
  // mask alpha.
  double factor = (bits & ZControlState::Enabled) ? 1.0 : double(StateAlphas[0]);
  if (bits & ZControlState::Focused) factor *= StateAlphas[1];
  if (bits & ZControlState::Hot) factor *= StateAlphas[2];
  if (bits & ZControlState::Pushed) factor *= StateAlphas[3];
  const double scaled = std::clamp(double(ControlCheckBox.Alpha) * factor, 0.0, 255.0);
  // NaN passes through std::clamp, and only NaN compares unequal to itself, so a NaN factor gives
  // alpha 0.
  const int alpha = int(scaled == scaled ? scaled : 0.0);
  ZColor colour = drawer.GetColor(ZStdColor::Shape);
  // Scales the shape colour's alpha by the check alpha: 255 and 255 give 255, and 255 and 128 give
  // 128.
  colour.A = uint8(((colour.A + 1) * alpha) >> 8);
  // The whole mask is the source and tints the shape colour while blending.
  drawer.AlignedBlt(rect, mask, ZRectT<int>(0, 0, mask.GetWidth() - 1, mask.GetHeight() - 1),
                    ZSet<unsigned char>(0), colour, ZColorOp::AlphaBlend, ZVector2DT<int>(-1, -1));
}

void ZTexturedStyle::PaintControlItem(ZControl& control, ZDrawer& drawer, const ZRectT<int>& rect,
                                      ZListItemState::Set state, bool current) {
  const bool menu = control.ControlType == ZControlType::Menu;
  ControlPainter& selector = menu ? MenuSelector : ListSelector;
  ControlPainter& selected = menu ? MenuSelectedItem : ListSelectedItem;
  // A disabled row clears Enabled even inside an enabled control, so the painters pick their
  // disabled look.
  ZControlState::Set s = drawer.GetControlState();
  if (!(state.GetBits() & ZListItemState::Enabled)) s = WithoutBit(s, ZControlState::Enabled);
  bool painted = false;
  // The selected background goes first and the current-row selector is drawn over it, so a row
  // that is both shows both.
  if (state.GetBits() & ZListItemState::Selected) {
    selected.Paint(control, drawer, rect, s, 1);
    painted = true;
  }
  if (current) {
    selector.Paint(control, drawer, rect, s, 1);
    painted = true;
  }
  // Once anything was painted, inversion follows the selected-item painter, also for a current row
  // that is not selected. A plain row goes back to the saved flag.
  if (painted)
    SetupItemInversion(control, selected);
  else
    control.Inverted = control.InvertedSaved;
}

void ZTexturedStyle::PaintTreeControlParentCross(ZControl& control, ZDrawer& drawer, const ZRectT<int>& box, int x,
                                                 int y, bool open) {
  ZColor line = control.GetColor(ZStdColor::Shape);
  if (TreeInvertLineColor) line = Contrast(line);
  const ZColor contrast = Contrast(line);
  // Sums in 64 bits so left plus right cannot overflow int. A box from 0 to 10 gives centre 5 and
  // radius 11/2-2 = 3.
  const ZVector2DT<int> centre(int((int64(box.left) + box.right) / 2), int((int64(box.top) + box.bottom) / 2));
  const int radius = int((int64(box.right) - box.left + 1) / 2 - 2);
  // Open: a disc in the contrast colour and no bars. Closed: a disc in the line colour with a plus
  // in the contrast colour.
  drawer.FillCircle(centre, radius, open ? contrast : line, ZColorOp::AlphaBlend);
  drawer.Circle(centre, radius, line, ZColorOp::AlphaBlend);
  if (open) return;
  const int offset = TreeParentCrossOffset;
  const ZLineParams bar{contrast, 1, ZColorOp::AlphaBlend};
  // The bars run through the given x and y, not the computed centre, inset by
  // TreeParentCrossOffset from the box edges. ZClampToInt keeps the 64-bit sums in int range.
  drawer.Line(ZVector2DT<int>(ZClampToInt(int64(box.left) + offset), y),
              ZVector2DT<int>(ZClampToInt(int64(box.right) - offset), y), bar);
  drawer.Line(ZVector2DT<int>(x, ZClampToInt(int64(box.top) + offset)),
              ZVector2DT<int>(x, ZClampToInt(int64(box.bottom) - offset)), bar);
}

void ZTexturedStyle::PaintTreeControlLine(ZControl& control, ZDrawer& drawer, int x1, int y1, int x2, int y2) {
  // Same colour rule as the openers, so lines and openers match.
  ZColor line = control.GetColor(ZStdColor::Shape);
  if (TreeInvertLineColor) line = Contrast(line);
  drawer.Line(ZVector2DT<int>(x1, y1), ZVector2DT<int>(x2, y2), ZLineParams{line, 1, ZColorOp::AlphaBlend});
}

void ZTexturedStyle::PaintTabSetButton(ZControl& control, ZDrawer& drawer, ZRectT<int> rect, bool selected) {
  ControlPainter& painter = selected ? TabSet.SelectedItem : TabSet.Item;
  painter.Paint(control, drawer, rect, drawer.GetControlState(), 1);
  // Inversion comes from the same painter that drew the tab, chosen for the drawer's state.
  SetupItemInversion(control, painter);
}

void ZTexturedStyle::PaintMenuBarItem(ZControl& control, ZDrawer& drawer, ZRectT<int> rect, bool selected,
                                      bool enabled) {
  ControlPainter& painter = selected ? MenuBar.SelectedItem : MenuBar.Item;
  ZControlState::Set state = drawer.GetControlState();
  // A disabled row looks disabled in an enabled bar too.
  if (!enabled) state = WithoutBit(state, ZControlState::Enabled);
  painter.Paint(control, drawer, rect, state, 1);
  SetupItemInversion(control, painter);
}

void ZTexturedStyle::PaintSplitter(ZControl& control, ZDrawer& drawer, ZRectT<int> rect,
                                   ZOrientation::Enum orientation, bool dragging) {
  ControlPainter& painter = orientation == ZOrientation::Vertical ? SplitterVImage : SplitterHImage;
  // The bar looks clicked while it is dragged, whatever the mouse button.
  ZControlState::Set state = WithoutBit(drawer.GetControlState(), ZControlState::Pushed);
  // Pushed now comes only from dragging, since the drawer's own bit was cleared above.
  if (dragging) state = ZControlState::Set(uint8(state.GetBits() | ZControlState::Pushed));
  painter.Paint(control, drawer, rect, state, 1);
}
