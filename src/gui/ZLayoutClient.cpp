/*
 * Carries out the layouts that take the whole rectangle they receive. The stack and row layouts
 * sum their visible controls through ZLayoutSideBase, line them up and answer the empty rectangle
 * (0,0,-1,-1), so later layouts get nothing. The switch gives its first visible control the whole
 * rectangle. The border layout places nothing and answers the rectangle shrunk by its four
 * distances. The measuring methods fold their needs into running sizes that the caller passes in.
 */
#include "gui/ZLayoutClient.h"

#include <algorithm>
#include <climits>

#include "data/ZVariant.h"
#include "data/ZXmlItem.h"

namespace {
// Negative ratios read as 0, so a control stretches along an axis only when its ratio there is
// positive.
int64 ZLayoutClientRatio(const ZControl& c, int axis) {
  const int r = axis == 0 ? c.LayoutRatio.x : c.LayoutRatio.y;
  return r > 0 ? r : 0;
}
// The style of the owner's window, or null.
ZStyle* ZLayoutClientStyle(const ZControl& owner) { return owner.GetWindowStyle(); }
}  // namespace

// --- Client layouts

ZRectT<int> ZLayoutClient::ExecuteLayout(ZControl&, ZRectT<int> r) {
  const ZRectT<int> none(0, 0, -1, -1);
  if (Controls.GetCount() == 0) return none;
  const CurrentSizeComputer computer;
  int64 ratioSum, fixedSum, plasticRatioSum, plasticFixedSum;
  if (Vertical) {
    // A stack's cross extent is the rect's width, taken in 64 bits and clamped. Controls are
    // placed only when at least one is visible, with the plastic fixed sum folded into the fixed
    // total.
    if (CalculateLayoutTotalSize<1>(ratioSum, fixedSum, plasticRatioSum, plasticFixedSum,
                                    ZClampToInt(int64(r.right) - r.left + 1), computer) > 0)
      AccomplishLayout<1>(r, fixedSum + plasticFixedSum, ratioSum);
  } else {
    if (CalculateLayoutTotalSize<0>(ratioSum, fixedSum, plasticRatioSum, plasticFixedSum,
                                    ZClampToInt(int64(r.bottom) - r.top + 1), computer) > 0)
      AccomplishLayout<0>(r, fixedSum + plasticFixedSum, ratioSum);
  }
  return none;
}

void ZLayoutClient::GetSizeOrMinSize(ZControl&, int& usedW, int& usedH, int& freeW, int& freeH, int& gapLeft,
                                     int& gapTop, int& gapRight, int& gapBottom, const SizeComputer& computer) {
  if (Controls.GetCount() == 0) return;
  int t = 0;
  bool any = false;
  for (int i = 0; i < Controls.GetCount(); ++i) {
    ZControl& c = *Controls[i];
    if (!c.Visible) continue;
    t = std::max(t, Vertical ? computer.GetW(c) : computer.GetH(c));
    any = true;
  }
  gapLeft = gapTop = gapRight = gapBottom = 0;
  if (!any) return;
  const int space = GetSpace();
  int64 ratioSum, fixedSum, plasticRatioSum, plasticFixedSum;
  int need;
  if (Vertical) {
    CalculateLayoutTotalSize<1>(ratioSum, fixedSum, plasticRatioSum, plasticFixedSum, t, computer);
    // The strip length comes from DistributeRatio, with the plastic ratio sum counted in the fixed
    // part.
    need = DistributeRatio<1>(plasticRatioSum + fixedSum + plasticFixedSum, ratioSum, computer);
    // E.g. a stack with usedW 10, freeW 50, t 30 and space 4 ends with usedW 44 and freeW 16;
    // freeH only grows, up to need.
    usedW = ZClampToInt(int64(usedW) + t + space);
    freeW = ZClampToInt(std::max<int64>(0, int64(freeW) - t - space));
    freeH = std::max(freeH, need);
  } else {
    CalculateLayoutTotalSize<0>(ratioSum, fixedSum, plasticRatioSum, plasticFixedSum, t, computer);
    need = DistributeRatio<0>(plasticRatioSum + fixedSum + plasticFixedSum, ratioSum, computer);
    usedH = ZClampToInt(int64(usedH) + t + space);
    freeH = ZClampToInt(std::max<int64>(0, int64(freeH) - t - space));
    freeW = std::max(freeW, need);
  }
}

ZSet<char> ZLayoutClient::DetectResizability() {
  char bits = 0;
  for (int i = 0; i < Controls.GetCount(); ++i) {
    ZControl& c = *Controls[i];
    if (!c.Visible) continue;
    const char own = char(c.DetectResizability().GetBits());
    // A control's own bit counts only along an axis where its ratio is positive: own bits 3 with
    // ratios (1,0) give bit 0 alone.
    if (ZLayoutClientRatio(c, 0) > 0) bits |= char(own & 1);
    if (ZLayoutClientRatio(c, 1) > 0) bits |= char(own & 2);
  }
  return ZSet<char>(bits);
}

// --- Switch

void ZLayoutSwitch::ShowControl(ZControl* control, char reinitialise) {
  if (Controls.GetCount() == 0) return;
  // Without a control, the first registered one's parent is used, so null hides every control.
  ZControl* parent = control ? control->Parent : Controls[0]->Parent;
  ZControl* window = parent ? parent->Window : nullptr;
  const bool saved = window && window->Initialized;
  // The visibility changes run with the window's Initialized cleared.
  if (window) window->Initialized = false;
  try {
    for (int i = 0; i < Controls.GetCount(); ++i) Controls[i]->SetVisible(Controls[i] == control);
  } catch (...) {
    if (window) window->Initialized = saved;
    throw;
  }
  if (window) window->Initialized = saved;
  // A window exists only when parent does, so parent is non-null past this line.
  if (!reinitialise || !window || !window->Initialized) return;
  if (parent == window) {
    parent->FirstInitialize();
  } else if (parent->Visible) {
    parent->Invalidate();
    parent->InitializeAllControls();
  }
}

ZRectT<int> ZLayoutSwitch::ExecuteLayout(ZControl&, ZRectT<int> r) {
  for (int i = 0; i < Controls.GetCount(); ++i) {
    if (!Controls[i]->Visible) continue;
    Controls[i]->LayoutItself(r);
    return ZRectT<int>(0, 0, -1, -1);
  }
  return r;
}

void ZLayoutSwitch::GetSizeOrMinSize(ZControl&, int&, int&, int& freeW, int& freeH, int& gapLeft, int& gapTop,
                                     int& gapRight, int& gapBottom, const SizeComputer& computer) {
  int w = 0, h = 0;
  // Heights are gathered first because a plastic control's width is derived from the tallest
  // height h.
  for (int i = 0; i < Controls.GetCount(); ++i)
    if (MeasureAll || Controls[i]->Visible) h = std::max(h, computer.GetH(*Controls[i]));
  for (int i = 0; i < Controls.GetCount(); ++i) {
    ZControl& c = *Controls[i];
    if (MeasureAll || c.Visible) w = std::max(w, c.Plastic ? GetPlasticWidth(c, h) : computer.GetW(c));
  }
  freeW = std::max(freeW, w);
  freeH = std::max(freeH, h);
  gapLeft = gapTop = gapRight = gapBottom = 0;
}

ZSet<char> ZLayoutSwitch::DetectResizability() {
  char bits = 0;
  for (int i = 0; i < Controls.GetCount(); ++i) bits |= char(Controls[i]->DetectResizability().GetBits());
  return ZSet<char>(bits);
}

// --- Occupy border

void ZLayoutOccupyBorder::LoadDefinition(ZXmlItem& item) {
  ZLayout::LoadDefinition(item);
  if (item.HasAttribute("x1")) Left = item.GetAttribute().GetInt32();
  if (item.HasAttribute("y1")) Top = item.GetAttribute().GetInt32();
  if (item.HasAttribute("x2")) Right = item.GetAttribute().GetInt32();
  if (item.HasAttribute("y2")) Bottom = item.GetAttribute().GetInt32();
}

ZRectT<int> ZLayoutOccupyBorder::ExecuteLayout(ZControl& owner, ZRectT<int> r) {
  ZStyle* style = ZLayoutClientStyle(owner);
  // Distances are converted through the owner's window style when there is one, else taken as
  // pixels.
  const int64 l = style ? style->ConvertStandardX(Left) : Left, t = style ? style->ConvertStandardY(Top) : Top;
  const int64 rr = style ? style->ConvertStandardX(Right) : Right;
  const int64 b = style ? style->ConvertStandardY(Bottom) : Bottom;
  const int64 left = r.left + l, top = r.top + t;
  // Right and bottom never pass left and top: unstyled, r (0,0,99,49) with Left 10 and Right 95
  // gives x from 10 to max(10,4)=10.
  return ZRectT<int>(ZClampToInt(left), ZClampToInt(top),
                     ZClampToInt(std::max(left, int64(r.right) - rr)),
                     ZClampToInt(std::max(top, int64(r.bottom) - b)));
}

void ZLayoutOccupyBorder::GetSizeOrMinSize(ZControl& owner, int& usedW, int& usedH, int& freeW, int& freeH,
                                           int& gapLeft, int& gapTop, int& gapRight, int& gapBottom,
                                           const SizeComputer&) {
  ZStyle* style = ZLayoutClientStyle(owner);
  // GetSpace draws its style from the first registered control, so without one no space is added.
  const int space = Controls.GetCount() > 0 ? GetSpace() : 0;
  const int64 sx = int64(Left) + Right, sy = int64(Top) + Bottom;
  const int cx = ZClampToInt(sx), cy = ZClampToInt(sy);
  const int64 x = style ? style->ConvertStandardX(cx) : cx, y = style ? style->ConvertStandardY(cy) : cy;
  // usedH and usedW grow by y+space and x+space. freeW is raised to x before losing x+space, so
  // freeW 0 with x 20 and space 0 ends at 0. freeH ends at the larger of its reduced value and y.
  usedH = ZClampToInt(usedH + y + space);
  freeH = ZClampToInt(std::max<int64>(0, freeH - y - space));
  freeW = ZClampToInt(std::max<int64>(freeW, x));
  usedW = ZClampToInt(usedW + x + space);
  freeW = ZClampToInt(std::max<int64>(0, freeW - x - space));
  freeH = ZClampToInt(std::max<int64>(freeH, y));
  gapLeft = gapTop = gapRight = gapBottom = 0;
}
