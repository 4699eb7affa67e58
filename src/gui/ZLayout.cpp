#include "gui/ZLayout.h"

#include <algorithm>

#include "core/ZException.h"
#include "data/ZVariant.h"
#include "data/ZXmlItem.h"

namespace {
// The style sizing a control; null when there is none (headless trees).
ZStyle* ZLayoutStyleOf(const ZControl& control) { return control.GetWindowStyle(); }

int ZLayoutConvertX(const ZControl& c, int v) {
  ZStyle* s = ZLayoutStyleOf(c);
  return s ? s->ConvertStandardX(v) : v;
}
int ZLayoutConvertY(const ZControl& c, int v) {
  ZStyle* s = ZLayoutStyleOf(c);
  return s ? s->ConvertStandardY(v) : v;
}
int ZLayoutClientFromSize(ZControl& c, char vertical, int extent) {
  ZStyle* s = ZLayoutStyleOf(c);
  return s ? s->GetClientSizeFromSize(c, vertical, extent) : extent;
}
int ZLayoutSizeFromClient(ZControl& c, char vertical, int extent) {
  ZStyle* s = ZLayoutStyleOf(c);
  return s ? s->GetSizeFromClientSize(c, vertical, extent) : extent;
}
// A definition's ratio below 0 counts as 0.
int64 ZLayoutRatio(const ZControl& c, int axis) {
  const int r = axis == 0 ? c.LayoutRatio.x : c.LayoutRatio.y;
  return r > 0 ? r : 0;
}
bool ZLayoutIsCollapsed(const ZControl& c) { return c.Collapsed.Get() != 0; }
int ZLayoutEffectiveW(const ZControl& c) {
  return ZLayoutIsCollapsed(c) && c.CollapsedSize.x > c.Size.x ? c.CollapsedSize.x : c.Size.x;
}
int ZLayoutEffectiveH(const ZControl& c) { return ZLayoutIsCollapsed(c) ? c.CollapsedSize.y : c.Size.y; }
int ZLayoutMax(int a, int b) { return a > b ? a : b; }
}  // namespace

// --- Size computers

// Borders come from definitions, so a size plus both borders is summed wide
// and held to the int range.
int ZLayout::CurrentSizeComputer::GetW(ZControl& c) const {
  const int64 b = 2 * int64(c.EffectiveLayoutBorder.x);
  return ZClampToInt((c.Plastic ? c.MinSize.x : ZLayoutMax(c.MinSize.x, ZLayoutEffectiveW(c))) + b);
}
int ZLayout::CurrentSizeComputer::GetH(ZControl& c) const {
  const int64 b = 2 * int64(c.EffectiveLayoutBorder.y);
  const int m = ZLayoutIsCollapsed(c) ? 0 : c.MinSize.y;
  return ZClampToInt((c.Plastic ? m : ZLayoutMax(m, ZLayoutEffectiveH(c))) + b);
}
int ZLayout::MinimalSizeComputer::GetW(ZControl& c) const {
  const int64 b = 2 * int64(c.EffectiveLayoutBorder.x);
  if (ZLayoutIsCollapsed(c)) return ZClampToInt(c.CollapsedSize.x + b);
  if (c.LayoutRatio.x != 0 || c.Plastic) return ZClampToInt(c.MinSize.x + b);
  return ZClampToInt(ZLayoutMax(c.MinSize.x, c.Size.x) + b);
}
int ZLayout::MinimalSizeComputer::GetH(ZControl& c) const {
  const int64 b = 2 * int64(c.EffectiveLayoutBorder.y);
  if (ZLayoutIsCollapsed(c)) return ZClampToInt(c.CollapsedSize.y + b);
  if (c.LayoutRatio.y != 0 || c.Plastic) return ZClampToInt(c.MinSize.y + b);
  return ZClampToInt(ZLayoutMax(c.MinSize.y, c.Size.y) + b);
}

// --- Base

ZLayout::ZLayout(ZControl& owner) : Owner(&owner) { owner.Layouts.Add(this); }

ZLayout::~ZLayout() {
  while (Controls.GetCount() > 0) ZLayout::UnregisterControl(*Controls[0]);
}

void ZLayout::LoadDefinition(ZXmlItem& item) {
  if (item.HasAttribute("layoutspace")) ExtraSpace = item.GetAttribute().GetInt32();
  if (item.HasAttribute("deflayoutborderx")) DefaultLayoutBorderX = item.GetAttribute().GetInt32();
  if (item.HasAttribute("deflayoutbordery")) DefaultLayoutBorderY = item.GetAttribute().GetInt32();
}

void ZLayout::LoadControlDefinition(ZControl&, ZXmlItem&) {}

void ZLayout::RegisterControl(ZControl& control) {
  // One layout places a control: a second registration moves it.
  if (control.PlacingLayout) control.PlacingLayout->UnregisterControl(control);
  control.IsClientLayoutControl = true;
  if (DefaultLayoutBorderX >= 0) control.LayoutBorder.x = DefaultLayoutBorderX;
  if (DefaultLayoutBorderY >= 0) control.LayoutBorder.y = DefaultLayoutBorderY;
  control.PlacingLayout = this;
  Controls.Add(&control);
}

void ZLayout::UnregisterControl(ZControl& control) {
  Controls.Remove(&control);
  // A copied layout lists controls that another layout places.
  if (control.PlacingLayout != this) return;
  control.IsClientLayoutControl = false;
  control.PlacingLayout = nullptr;
}

void ZLayout::Add(ZControl& control) {
  RegisterControl(control);
  control.LayoutSpace = 0;
}

void ZLayout::Delete(ZControl& control) { UnregisterControl(control); }
void ZLayout::SetHSpan(ZControl&, int, char) {}
ZRectT<int> ZLayout::ExecuteLayout(ZControl&, ZRectT<int> rect) { return rect; }
void ZLayout::GetSizeOrMinSize(ZControl&, int&, int&, int&, int&, int&, int&, int&, int&, const SizeComputer&) {}

void ZLayout::GetMinSize(ZControl& owner, int& usedW, int& usedH, int& freeW, int& freeH, int& gapLeft, int& gapTop,
                         int& gapRight, int& gapBottom) {
  GetSizeOrMinSize(owner, usedW, usedH, freeW, freeH, gapLeft, gapTop, gapRight, gapBottom, MinimalSizeComputer());
}

void ZLayout::GetSize(ZControl& owner, int& usedW, int& usedH, int& freeW, int& freeH, int& gapLeft, int& gapTop,
                      int& gapRight, int& gapBottom) {
  GetSizeOrMinSize(owner, usedW, usedH, freeW, freeH, gapLeft, gapTop, gapRight, gapBottom, CurrentSizeComputer());
}

int ZLayout::GetSpace(ZStyleMetrics::Enum metric) const {
  ZStyle* style = Controls.GetCount() > 0 ? ZLayoutStyleOf(*Controls[0]) : nullptr;
  const int64 space = int64(style ? style->GetMetrics(metric) : 0) + ExtraSpace;
  return space > 0 ? ZClampToInt(space) : 0;
}

int ZLayout::GetPlasticWidth(ZControl& c, int height) {
  return ZLayoutSizeFromClient(c, 0, c.GetPlasticClientSize(1, ZLayoutClientFromSize(c, 1, height)));
}

int ZLayout::GetPlasticHeight(ZControl& c, int width) {
  return ZLayoutSizeFromClient(c, 1, c.GetPlasticClientSize(0, ZLayoutClientFromSize(c, 0, width)));
}

// --- Distribution

void ZLayoutSideBase::LoadControlDefinition(ZControl& control, ZXmlItem& item) {
  if (item.HasAttribute("space")) control.LayoutSpace = item.GetAttribute().GetInt32();
}

template <int Axis>
int ZLayoutSideBase::CalculateLayoutTotalSize(int64& ratioSum, int64& fixedSum, int64& plasticRatioSum,
                                              int64& plasticFixedSum, int extent, const SizeComputer& computer) {
  ratioSum = fixedSum = plasticRatioSum = plasticFixedSum = 0;
  if (Controls.GetCount() == 0) return 0;
  const int space = GetSpace();
  int visible = 0;
  for (int i = 0; i < Controls.GetCount(); ++i) {
    ZControl& c = *Controls[i];
    if (!c.Visible) continue;
    ++visible;
    const int64 ratio = ZLayoutRatio(c, Axis);
    if (c.Plastic) {
      // The extent across the strip decides the extent along it.
      if (Axis == 0) {
        const int h = ZClampToInt(extent - 2 * int64(c.EffectiveLayoutBorder.y));
        const int w = ZLayoutSizeFromClient(c, 0, c.GetPlasticClientSize(1, ZLayoutClientFromSize(c, 1, h)));
        c.Size.x = w;
        (ratio == 0 ? plasticFixedSum : plasticRatioSum) += w;
      } else {
        const int w = ZClampToInt(extent - 2 * int64(c.EffectiveLayoutBorder.x));
        const int h = ZLayoutSizeFromClient(c, 1, c.GetPlasticClientSize(0, ZLayoutClientFromSize(c, 0, w)));
        c.Size.y = h;
        (ratio == 0 ? plasticFixedSum : plasticRatioSum) += h;
      }
      ratioSum += ratio;
    } else if (ratio != 0 && !(Axis == 1 && ZLayoutIsCollapsed(c))) {
      ratioSum += ratio;
    } else {
      fixedSum += Axis == 0 ? computer.GetW(c) : computer.GetH(c);
    }
    fixedSum += int64(space) + c.LayoutSpace;
  }
  return visible;
}

template <int Axis>
void ZLayoutSideBase::AccomplishLayout(ZRectT<int> strip, int64 fixedTotal, int64 ratioSum) {
  int visible = 0;
  ZControl* only = nullptr;
  bool hasAspect = false;
  for (int i = 0; i < Controls.GetCount(); ++i) {
    ZControl& c = *Controls[i];
    if (!c.Visible) continue;
    ++visible;
    only = &c;
    if (c.LayoutSaveRatioX || c.LayoutSaveRatioY) hasAspect = true;
  }
  if (visible == 0) return;
  if (visible == 1) {
    only->LayoutItself(strip);
    return;
  }
  const int space = GetSpace();
  const int64 length = Axis == 0 ? int64(strip.right) - strip.left + 1 : int64(strip.bottom) - strip.top + 1;
  int64 free = length - (hasAspect ? space : fixedTotal - space);
  if (free < 0) free = 0;
  const int count = Controls.GetCount();
  int64 cursor = Reverse ? (Axis == 0 ? strip.right : strip.bottom) : (Axis == 0 ? strip.left : strip.top);
  for (int n = 0; n < count; ++n) {
    const int index = Reverse ? count - 1 - n : n;
    ZControl& c = *Controls[index];
    if (!c.Visible) continue;
    int64 w;
    bool consumes;
    const int64 ratio = ZLayoutRatio(c, Axis);
    const int64 mw = c.MinSize.x, mh = c.MinSize.y;
    if (Axis == 0) {
      if ((c.LayoutSaveRatioX || c.LayoutSaveRatioY) && mw > 0 && mh > 0) {
        int64 after = 0;
        for (int j = index + 1; j < count; ++j) after += Controls[j]->MinSize.x;
        const int64 a = free - after;
        const int64 across = int64(strip.bottom) - strip.top + 1 - 2 * int64(c.EffectiveLayoutBorder.y);
        const __int128 p = std::min(__int128(a) * mh, __int128(mw) * across);
        w = int64(std::clamp<__int128>(p / mh, INT64_MIN, INT64_MAX));
        consumes = true;
      } else if (index == 0 && c.KeepsEnabled) {
        w = cursor - strip.left + 1;
        consumes = ratio != 0;
      } else if (ratio == 0) {
        w = int64(ZLayoutEffectiveW(c)) + 2 * int64(c.EffectiveLayoutBorder.x);
        consumes = false;
      } else {
        w = ratioSum > 0 ? ZMulDivClamped(ratio, free, ratioSum) : 0;
        const int cap = c.ResizableX ? c.MaxSize.x : c.MinSize.x;
        if (cap != ZControl::MaxInt) {
          const int64 limit = ZLayoutConvertX(c, cap);
          if (w > limit) w = limit;
        }
        consumes = true;
      }
    } else {
      if (ratio != 0 && !ZLayoutIsCollapsed(c)) {
        w = ratioSum > 0 ? ZMulDivClamped(ratio, free, ratioSum) : 0;
        const int cap = c.ResizableY ? c.MaxSize.y : c.MinSize.y;
        if (cap != ZControl::MaxInt) {
          const int64 limit = ZLayoutConvertY(c, cap);
          if (w > limit) w = limit;
        }
        consumes = true;
      } else {
        w = int64(ZLayoutEffectiveH(c)) + 2 * int64(c.EffectiveLayoutBorder.y);
        consumes = false;
      }
    }
    const int64 first = Reverse ? cursor - w + 1 : cursor;
    const int64 last = Reverse ? cursor : cursor + w - 1;
    ZRectT<int> cell = strip;
    if (Axis == 0) {
      cell.left = ZClampToInt(first);
      cell.right = ZClampToInt(last);
    } else {
      cell.top = ZClampToInt(first);
      cell.bottom = ZClampToInt(last);
    }
    if (consumes) {
      free -= w;
      ratioSum -= ratio;
    }
    c.LayoutItself(cell);
    const int64 step = w + space + c.LayoutSpace;
    cursor = Reverse ? cursor - step : cursor + step;
  }
}

template <int Axis>
int ZLayoutSideBase::DistributeRatio(int64 fixedTotal, int64 ratioSum, const SizeComputer& computer) {
  int64 m = 0;
  if (ratioSum > 0) {
    for (int i = 0; i < Controls.GetCount(); ++i) {
      ZControl& c = *Controls[i];
      const int64 ratio = ZLayoutRatio(c, Axis);
      if (!c.Visible || ratio <= 0 || c.Plastic || (Axis == 1 && ZLayoutIsCollapsed(c))) continue;
      const int64 extent = Axis == 0 ? computer.GetW(c) : computer.GetH(c);
      const int64 need = ZMulDivClamped(extent, ratioSum, ratio);
      if (need > m) m = need;
    }
  }
  const int space = Controls.GetCount() > 0 ? GetSpace() : 0;
  const int64 answer = fixedTotal - space + m;
  return answer > 0 ? ZClampToInt(answer) : 0;
}

template int ZLayoutSideBase::CalculateLayoutTotalSize<0>(int64&, int64&, int64&, int64&, int, const SizeComputer&);
template int ZLayoutSideBase::CalculateLayoutTotalSize<1>(int64&, int64&, int64&, int64&, int, const SizeComputer&);
template void ZLayoutSideBase::AccomplishLayout<0>(ZRectT<int>, int64, int64);
template void ZLayoutSideBase::AccomplishLayout<1>(ZRectT<int>, int64, int64);
template int ZLayoutSideBase::DistributeRatio<0>(int64, int64, const SizeComputer&);
template int ZLayoutSideBase::DistributeRatio<1>(int64, int64, const SizeComputer&);

// --- Side layouts

namespace {
[[noreturn]] void ZLayoutThrowInvalidSide() {
  throw ZException(ZStringT<60>(), ZStringT<60>("Invalid side-layout direction."), ZException::CodeGeneral);
}
bool ZLayoutValidSide(ZSide::Enum side) { return side >= ZSide::Left && side <= ZSide::Bottom; }
}  // namespace

void ZLayoutSide::AdaptPlastic(int length) {
  if (Controls.GetCount() != 1) return;
  ZControl& c = *Controls[0];
  if (!c.Plastic || !c.Visible) return;
  if (IsVertical()) {
    const int v = c.GetPlasticClientSize(1, ZLayoutClientFromSize(c, 1, length));
    c.MinSize.x = ZLayoutSizeFromClient(c, 0, v);
  } else {
    const int v = c.GetPlasticClientSize(0, ZLayoutClientFromSize(c, 0, length));
    c.MinSize.y = ZLayoutSizeFromClient(c, 1, v);
  }
}

ZRectT<int> ZLayoutSide::ExecuteLayout(ZControl&, ZRectT<int> r) {
  if (Controls.GetCount() == 0) return r;
  const int space = GetSpace();
  AdaptPlastic(ZClampToInt(IsVertical() ? int64(r.bottom) - r.top + 1 : int64(r.right) - r.left + 1));
  if (!ZLayoutValidSide(Side)) ZLayoutThrowInvalidSide();
  const CurrentSizeComputer computer;
  int t = 0;
  bool any = false;
  for (int i = 0; i < Controls.GetCount(); ++i) {
    ZControl& c = *Controls[i];
    if (!c.Visible) continue;
    const int extent = IsVertical() ? computer.GetW(c) : computer.GetH(c);
    if (!any || extent > t) t = extent;
    any = true;
  }
  if (!any) return r;
  int64 ratioSum, fixedSum, plasticRatioSum, plasticFixedSum;
  if (IsVertical())
    CalculateLayoutTotalSize<1>(ratioSum, fixedSum, plasticRatioSum, plasticFixedSum, t, computer);
  else
    CalculateLayoutTotalSize<0>(ratioSum, fixedSum, plasticRatioSum, plasticFixedSum, t, computer);
  if (t <= 0) return r;
  switch (Side) {
    case ZSide::Left:
      AccomplishLayout<1>(ZRectT<int>(r.left, r.top, ZClampToInt(int64(r.left) + t - 1), r.bottom), fixedSum, ratioSum);
      return ZRectT<int>(ZClampToInt(int64(r.left) + t + space), r.top, r.right, r.bottom);
    case ZSide::Right:
      AccomplishLayout<1>(ZRectT<int>(ZClampToInt(int64(r.right) - t + 1), r.top, r.right, r.bottom), fixedSum, ratioSum);
      return ZRectT<int>(r.left, r.top, ZClampToInt(int64(r.right) - t - space), r.bottom);
    case ZSide::Top:
      AccomplishLayout<0>(ZRectT<int>(r.left, r.top, r.right, ZClampToInt(int64(r.top) + t - 1)), fixedSum, ratioSum);
      return ZRectT<int>(r.left, ZClampToInt(int64(r.top) + t + space), r.right, r.bottom);
    case ZSide::Bottom:
      AccomplishLayout<0>(ZRectT<int>(r.left, ZClampToInt(int64(r.bottom) - t + 1), r.right, r.bottom), fixedSum, ratioSum);
      return ZRectT<int>(r.left, r.top, r.right, ZClampToInt(int64(r.bottom) - t - space));
  }
  ZLayoutThrowInvalidSide();
}

void ZLayoutSide::GetSizeOrMinSize(ZControl&, int& usedW, int& usedH, int& freeW, int& freeH, int& gapLeft,
                                   int& gapTop, int& gapRight, int& gapBottom, const SizeComputer& computer) {
  if (Controls.GetCount() == 0) return;
  const int space = GetSpace();
  if (!ZLayoutValidSide(Side)) ZLayoutThrowInvalidSide();
  int t = 0;
  bool any = false;
  for (int i = 0; i < Controls.GetCount(); ++i) {
    ZControl& c = *Controls[i];
    if (!c.Visible) continue;
    const int extent = IsVertical() ? computer.GetW(c) : computer.GetH(c);
    if (!any || extent > t) t = extent;
    any = true;
  }
  if (!any) return;
  int64 ratioSum, fixedSum, plasticRatioSum, plasticFixedSum;
  if (IsVertical())
    CalculateLayoutTotalSize<1>(ratioSum, fixedSum, plasticRatioSum, plasticFixedSum, t, computer);
  else
    CalculateLayoutTotalSize<0>(ratioSum, fixedSum, plasticRatioSum, plasticFixedSum, t, computer);
  if (t <= 0) return;
  const int need = IsVertical() ? DistributeRatio<1>(plasticFixedSum + fixedSum, ratioSum, computer)
                                : DistributeRatio<0>(plasticFixedSum + fixedSum, ratioSum, computer);
  auto ownGap = [&](int free) {
    const int64 g = -int64(free) < space ? -int64(free) : space;
    return g > 0 ? int(g) : 0;
  };
  const int64 band = int64(t) + space;
  if (!IsVertical()) {
    usedH = ZClampToInt(usedH + band);
    freeH = ZClampToInt(freeH - band);
    gapLeft = gapRight = 0;
    (Side == ZSide::Top ? gapTop : gapBottom) = ownGap(freeH);
    if (freeH < 0) freeH = 0;
    freeW = ZLayoutMax(freeW, need);
  } else {
    usedW = ZClampToInt(usedW + band);
    freeW = ZClampToInt(freeW - band);
    (Side == ZSide::Left ? gapLeft : gapRight) = ownGap(freeW);
    gapTop = gapBottom = 0;
    if (freeW < 0) freeW = 0;
    freeH = ZLayoutMax(freeH, need);
  }
}

void ZLayoutSide::GetMinSize(ZControl& owner, int& usedW, int& usedH, int& freeW, int& freeH, int& gapLeft,
                             int& gapTop, int& gapRight, int& gapBottom) {
  if (Controls.GetCount() == 1 && Controls[0]->Plastic && Controls[0]->Visible)
    AdaptPlastic(IsVertical() ? ZLayoutConvertY(owner, owner.MinClientSize.y)
                              : ZLayoutConvertX(owner, owner.MinClientSize.x));
  GetSizeOrMinSize(owner, usedW, usedH, freeW, freeH, gapLeft, gapTop, gapRight, gapBottom, MinimalSizeComputer());
}

ZSet<char> ZLayoutSide::DetectResizability() {
  if (!ZLayoutValidSide(Side)) return ZSet<char>();
  const int axis = IsVertical() ? 1 : 0;
  const char bit = char(IsVertical() ? 2 : 1);
  for (int i = 0; i < Controls.GetCount(); ++i) {
    ZControl& c = *Controls[i];
    if (!c.Visible || ZLayoutRatio(c, axis) <= 0) continue;
    if (c.DetectResizability().GetBits() & bit) return ZSet<char>(bit);
  }
  return ZSet<char>();
}
