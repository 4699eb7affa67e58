/*
 * Frames the rectangle with four strip layouts that it runs itself and four corner cells.
 * GetBorderSizes measures each strip from zero and widens the bands for shown corners.
 * ExecuteLayout cuts those bands off the rectangle, moves strip ends one corner space away from
 * shown corners and answers the inner rectangle. Corner controls register with this layout and
 * strip controls with their strip, so spacing and resizability each see only one of the two sets.
 */
#include "gui/ZLayoutCorner.h"

#include <algorithm>
#include <climits>

#include "core/ZException.h"
#include "core/ZKeywordResolver.h"
#include "data/ZVariant.h"
#include "data/ZXmlItem.h"

namespace {
struct ZLayoutCornerTargets {
  static constexpr int Count = 8;
  // Indices 0 to 3 are the corners; 4 to 7 index the strips array in LoadControlDefinition, in the
  // same left, top, right, bottom order.
  static constexpr const char* Names[Count] = {"corner0", "corner1", "corner2", "corner3",
                                               "left",    "top",     "right",   "bottom"};
};
}  // namespace

// The base constructor has just appended this strip to the owner's Layouts, so the last entry is
// removed again.
ZLayoutCorner::Strip::Strip(ZControl& owner, int vertical) : ZLayoutClient(owner, vertical) {
  // Only the corner layout runs its strips.
  owner.Layouts.Delete(owner.Layouts.GetCount() - 1, 1, 0);
}

// The corner layout joins Layouts first; each strip, built in declaration order, joins and leaves
// again, so only the corner layout stays.
ZLayoutCorner::ZLayoutCorner(ZControl& owner)
    : ZLayout(owner), LeftStrip(owner, 1), RightStrip(owner, 1), TopStrip(owner, 0), BottomStrip(owner, 0) {}

ZLayoutCorner::~ZLayoutCorner() = default;

void ZLayoutCorner::LoadControlDefinition(ZControl& control, ZXmlItem& item) {
  static ZKeywordResolver<ZLayoutCornerTargets::Count> targets(ZLayoutCornerTargets::Names);
  const int target = targets.Get(item.GetExistingAttribute("target").GetString());
  if (target < 0)
    throw ZException(ZStringT<60>(), ZStringT<60>("Invalid target for corner layout."), ZException::CodeGeneral);
  if (target < 4) {
    // The previous occupant is unregistered first, which also empties the slot.
    if (Corners[target]) UnregisterControl(*Corners[target]);
    RegisterControl(control);
    control.LayoutPlacement = 0;
    Corners[target] = &control;
    return;
  }
  Strip* strips[4] = {&LeftStrip, &TopStrip, &RightStrip, &BottomStrip};
  Strip& strip = *strips[target - 4];
  // Strip controls register with the strip, not here, and the strip reads its own keys from the
  // same item.
  strip.RegisterControl(control);
  control.LayoutSpace = 0;
  strip.LoadControlDefinition(control, item);
}

void ZLayoutCorner::UnregisterControl(ZControl& control) {
  ZLayout::UnregisterControl(control);
  for (ZControl*& corner : Corners)
    if (corner == &control) corner = nullptr;
}

int ZLayoutCorner::GetCornerSpace() const {
  // Without registered corner controls only the extra space counts, at least 0.
  return Controls.GetCount() > 0 ? GetSpace() : std::max(0, int(ExtraSpace));
}

void ZLayoutCorner::GetBorderSizes(ZControl& owner, int& left, int& top, int& right, int& bottom, int& needW,
                                   int& needH) {
  auto measure = [&owner](Strip& strip, int& usedW, int& usedH, int& freeW, int& freeH) {
    int gl = 0, gt = 0, gr = 0, gb = 0;
    usedW = usedH = freeW = freeH = 0;
    strip.GetMinSize(owner, usedW, usedH, freeW, freeH, gl, gt, gr, gb);
  };
  int uw, uh, fw, fh, lh, rh, tw, bw;
  // The left and right strips give their widths through usedW and their needed lengths through
  // freeH. The top and bottom strips give their heights through usedH and their lengths through
  // freeW. The other outputs are discarded.
  measure(LeftStrip, left, uh, fw, lh);
  measure(RightStrip, right, uh, fw, rh);
  measure(TopStrip, uw, top, tw, fh);
  measure(BottomStrip, uw, bottom, bw, fh);
  needH = std::max(lh, rh);
  needW = std::max(tw, bw);
  const struct {
    int* X;
    int* Y;
  } touches[4] = {{&left, &top}, {&right, &top}, {&left, &bottom}, {&right, &bottom}};
  for (int i = 0; i < 4; ++i) {
    // A shown corner widens both adjoining bands to its minimal size: top-left raises left and
    // top.
    if (!Shown(i)) continue;
    *touches[i].X = std::max(*touches[i].X, Corners[i]->MinSize.x);
    *touches[i].Y = std::max(*touches[i].Y, Corners[i]->MinSize.y);
  }
}

ZRectT<int> ZLayoutCorner::ExecuteLayout(ZControl& owner, ZRectT<int> r) {
  const int64 s = GetCornerSpace();
  int bl, bt, br, bb, needW, needH;
  GetBorderSizes(owner, bl, bt, br, bb, needW, needH);
  const int64 L = r.left, T = r.top, R = r.right, B = r.bottom;
  int64 ls[4] = {L, T + bt, L + bl - 1, B - bb}, rs[4] = {R - br + 1, T + bt, R, B - bb};
  int64 ts[4] = {L + bl, T, R - br, T + bt - 1}, bs[4] = {L + bl, B - bb + 1, R - br, B};
  auto rect = [](int64 l, int64 t, int64 rr, int64 b) {
    return ZRectT<int>(ZClampToInt(l), ZClampToInt(t), ZClampToInt(rr), ZClampToInt(b));
  };
  // E.g. r (0,0,99,99), bl and bt 10, br and bb 0, s 4, only corner 0 shown: it gets (0,0,9,9),
  // the top and left strips start at 14, and the answer is (14,14,99,99).
  if (Shown(0)) {
    Corners[0]->LayoutItself(rect(L, T, L + bl - 1, T + bt - 1));
    ts[0] += s;
    ls[1] += s;
  }
  if (Shown(1)) {
    Corners[1]->LayoutItself(rect(R - br + 1, T, R, T + bt - 1));
    ts[2] -= s;
    rs[1] += s;
  }
  if (Shown(2)) {
    Corners[2]->LayoutItself(rect(L, B - bb + 1, L + bl - 1, B));
    bs[0] += s;
    ls[3] -= s;
  }
  if (Shown(3)) {
    Corners[3]->LayoutItself(rect(R - br + 1, B - bb + 1, R, B));
    bs[2] -= s;
    rs[3] -= s;
  }
  LeftStrip.ExecuteLayout(owner, rect(ls[0], ls[1], ls[2], ls[3]));
  TopStrip.ExecuteLayout(owner, rect(ts[0], ts[1], ts[2], ts[3]));
  RightStrip.ExecuteLayout(owner, rect(rs[0], rs[1], rs[2], rs[3]));
  BottomStrip.ExecuteLayout(owner, rect(bs[0], bs[1], bs[2], bs[3]));
  return rect(L + bl + (bl > 0 ? s : 0), T + bt + (bt > 0 ? s : 0), R - br - (br > 0 ? s : 0),
              B - bb - (bb > 0 ? s : 0));
}

void ZLayoutCorner::GetSizeOrMinSize(ZControl& owner, int& usedW, int& usedH, int& freeW, int& freeH, int& gapLeft,
                                     int& gapTop, int& gapRight, int& gapBottom, const SizeComputer&) {
  int bl, bt, br, bb, needW, needH;
  GetBorderSizes(owner, bl, bt, br, bb, needW, needH);
  const int64 s = Controls.GetCount() > 0 ? GetSpace() : 0;
  const int tl = Shown(0), tr = Shown(1), bl2 = Shown(2), brr = Shown(3);
  // The space counts once per shown corner on the busier side: bl 10, br 0 and s 4 with corners 0
  // and 2 shown give w = 10+4*2 = 18.
  const int64 w = int64(bl) + br + s * std::max(tl + bl2, tr + brr);
  const int64 h = int64(bt) + bb + s * std::max(tl + tr, bl2 + brr);
  usedW = ZClampToInt(usedW + w);
  usedH = ZClampToInt(usedH + h);
  freeW = ZClampToInt(std::max<int64>(std::max<int64>(0, freeW - w), needW));
  freeH = ZClampToInt(std::max<int64>(std::max<int64>(0, freeH - h), needH));
  gapLeft = gapTop = gapRight = gapBottom = 0;
}

ZSet<char> ZLayoutCorner::DetectResizability() {
  // Corner controls never make the owner resizable; only the strips decide.
  return ZSet<char>(char(LeftStrip.DetectResizability().GetBits() | TopStrip.DetectResizability().GetBits() |
                         RightStrip.DetectResizability().GetBits() | BottomStrip.DetectResizability().GetBits()));
}
