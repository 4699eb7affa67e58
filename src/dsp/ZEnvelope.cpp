#include "dsp/ZEnvelope.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <limits>
#include <new>
#include <type_traits>

#include "accelerate/vDSP.h"
#include "core/ZException.h"
#include "core/ZKeywordResolver.h"
#include "core/ZRand.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "dsp/kernels/ZEnvelopeSegments.h"
#include "dsp/kernels/ZInterpolationExponential.h"
#include "dsp/kernels/ZInterpolationPolynomial.h"

namespace {

constexpr double Huge = 1.7e308;
constexpr double SmoothEpsilon = 1e-10;
constexpr double HalfPi = 1.5707963267948966;
constexpr double Pi = 3.141592653589793;

[[noreturn]] void ThrowInvalidType() { throw ZException("", "Invalid control point type.", 0); }

// v kept in lo .. hi; NaN becomes lo.
double Keep(double v, double lo, double hi) {
  if (!(v >= lo)) return lo;
  return v > hi ? hi : v;
}

// Truncation toward zero into 32 bits without leaving the type's range.
int32 Trunc32(double v) {
  if (!(v > -2147483648.0)) return v != v ? 0 : INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return int32(v);
}

// Repetition count of the multi-shape curves.
double Repetitions(const ZEnvelopeItem& point) {
  const double m = point.c * point.c * 64.0;
  if (point.flags & ZEnvelopeItem::IntegralCurvature) return std::max(std::floor(m + 0.5), 1.0);
  return std::max(m, 0.5);
}

ZInterpolation::FourthOrder FourthOrderRecord(double x0, double y0, double x1, double y1, double c) {
  // The curve over the unit square, then moved onto the segment.
  ZInterpolation::FourthOrder r;
  r.C4 = c;
  if (c > 0) {
    r.C1 = 1 - c;
  } else {
    r.C3 = -4 * c;
    r.C2 = 6 * c;
    r.C1 = 1 - 3 * c;
  }
  r.MoveToRect({x0, y0}, {x1, y1});
  return r;
}

ZInterpolation::Exponential ExponentialRecord(double x0, double y0, double x1, double y1, double e) {
  ZInterpolation::Exponential r;
  r.Offset = -x0;
  r.Scale = 1.0 / (x1 - x0);
  r.Base = y0;
  r.Height = y1 - y0;
  r.Power = e;
  r.Power2 = 1.0 / e;
  return r;
}

double HalfExponent(double v) { return std::log(2.0) / std::max(std::log(1.0 / std::max(v, 1e-10)), 1e-10); }

double FourthOrderValue(const ZInterpolation::FourthOrder& r, double x) {
  const double u = x + r.Offset;
  return (((r.C4 * u + r.C3) * u + r.C2) * u + r.C1) * u + r.C0;
}

double ExponentialValue(const ZInterpolation::Exponential& r, double x) {
  const double t = (x + r.Offset) * r.Scale;
  return r.Base + r.Height * (1.0 - std::pow(std::max(0.0, 1.0 - std::pow(t, r.Power)), r.Power2));
}

// Quadratic Bezier from (x0, y0) over the control point (xC, yC) to (x1, y1).
ZInterpolation::BezierQuadratic BezierRecord(double x0, double y0, double xC, double yC, double x1, double y1) {
  ZInterpolation::BezierQuadratic r;
  r.Initialize({x0, y0}, {xC, yC}, {x1, y1});
  return r;
}

// Cubic Hermite from (xa, ya) with slope sa to (xb, yb) with slope sb,
// expanded in powers of x.
ZInterpolation::Cubic CubicRecord(double xa, double ya, double sa, double xb, double yb, double sb) {
  ZInterpolation::Cubic r;
  r.InitializeByDerivatives({xa, ya}, sa, {xb, yb}, sb);
  return r;
}

// Counts of the run [x, x + i dx) below split.
int CountBelow(double x, double dx, int count, double split) {
  const double r = std::ceil((split - x) / dx);
  if (!(r > 0)) return 0;
  return r >= count ? count : int(r);
}

}  // namespace

// --- Names --------------------------------------------------------------------------

int ZEnvelopeItemType::Resolve(const ZStringT<60>& name) {
  static ZKeywordResolver<13, 2, int> resolver(Names);
  return resolver.Get(name);
}

int ZEnvelopeSmoothingType::Resolve(const ZStringT<60>& name) {
  static ZKeywordResolver<2, 2, int> resolver(Names);
  return resolver.Get(name);
}

// --- Points -------------------------------------------------------------------------

bool ZEnvelopeItem::IsDefault() const {
  return std::fabs(cx) < SmoothEpsilon && std::fabs(c) < SmoothEpsilon && std::fabs(SmoothX1) < SmoothEpsilon &&
         std::fabs(SmoothX2) < SmoothEpsilon && type == ZEnvelopeItemType::FourthOrder && smoothingType == 0 &&
         (flags & IntegralCurvature) && (flags & Proportional);
}

void ZEnvelopeItem::CopySettings(const ZEnvelopeItem& other) {
  constexpr uint8 copied = LockSides | Proportional | IntegralCurvature;
  type = other.type;
  smoothingType = other.smoothingType;
  flags = uint8((flags & ~copied) | (other.flags & copied));
}

ZStringT<60> ZEnvelopeItem::GetCurvatureString() const {
  auto percent = [](double v) {
    ZStringT<60> text;
    text.InitializeInt((long long)std::nearbyint(Keep(v * 100, -1e15, 1e15)));
    return text;
  };
  ZStringT<60> text;
  switch (type) {
    case ZEnvelopeItemType::Quadratic:
    case ZEnvelopeItemType::FourthOrder:
    case ZEnvelopeItemType::Exponential:
    case ZEnvelopeItemType::DoubleFourthOrder:
    case ZEnvelopeItemType::DoubleExponential:
      text = percent(c);
      text << ZStringT<60>("%");
      return text;
    case ZEnvelopeItemType::Free:
      text = percent(cx);
      text << ZStringT<60>("% x ") << percent(c) << ZStringT<60>("%");
      return text;
    case ZEnvelopeItemType::Stairs:
    case ZEnvelopeItemType::Pulses:
    case ZEnvelopeItemType::Saw:
    case ZEnvelopeItemType::Triangles:
    case ZEnvelopeItemType::Sines: {
      static const char* const one[] = {"1 stair", "1 pulse", "1 tooth", "1 triangle", "1 wave"};
      static const char* const many[] = {" stairs", " pulses", " teeth", " triangles", " waves"};
      const int k = int(type - ZEnvelopeItemType::Stairs);
      const double m = c * c * 64.0;
      const double n = (flags & IntegralCurvature) ? std::max(std::floor(m + 0.5), 1.0)
                                                    : std::nearbyint(std::max(m, 0.5));
      if (n < 2) return ZStringT<60>(one[k]);
      text.InitializeInt((long long)n);
      text << ZStringT<60>(many[k]);
      return text;
    }
    default:
      return text;
  }
}

int ZEnvelopeItemOrder::operator()(const ZEnvelopeItem& a, const ZEnvelopeItem& b) const {
  const double d = a.x - b.x;
  if (d < -SmoothEpsilon) return -1;
  if (d > SmoothEpsilon) return 1;
  constexpr uint8 fixed = ZEnvelopeItem::FixedX | ZEnvelopeItem::FixedY;
  const bool aFixed = (a.flags & fixed) == fixed;
  const bool bFixed = (b.flags & fixed) == fixed;
  if (bFixed && !aFixed) return 1;
  return 0;
}

template <class L>
void ZEnvelopeT<L>::GetSmoothWidthExtremes(int index, double& left, double& right) const {
  const int count = GetCount();
  const ZEnvelopeItem& p = GetPoint(index);
  const double x = p.x;
  const bool hasPrevious = index > 0;
  const bool hasNext = index < count - 1;
  if (p.flags & ZEnvelopeItem::Proportional) {
    double a = Huge;
    if (hasPrevious) a = std::min(a, (x - GetPoint(index - 1).x) / 2);
    if (hasNext) a = std::min(a, (GetPoint(index + 1).x - x) / 2);
    left = x - a;
    right = x + a;
    return;
  }
  left = hasPrevious ? (GetPoint(index - 1).x + x) / 2 : x;
  right = hasNext ? (x + GetPoint(index + 1).x) / 2 : x;
  if (!hasPrevious) left = 2 * x - right;
  if (!hasNext) right = 2 * x - left;
}

template struct ZEnvelopeT<ZList<ZEnvelopeItem, 8> >;
template struct ZEnvelopeT<ZStaticList<ZEnvelopeItem, 8> >;

// --- Envelope -----------------------------------------------------------------------

int32 ZEnvelope::DrawCounter() {
  const int32 v = int32(ZRandT<ZRandBase, unsigned int>::Next());
  return v == -1 ? 0 : v;
}

ZEnvelope::ZEnvelope() : ChangeCounter(DrawCounter()) {
  for (ZEnvelopeItem& slot : FastCopy) slot = ZEnvelopeItem(0, 0, 0);
}

ZEnvelope::ZEnvelope(const ZEnvelope& other)
    : ZEnvelopeT<ZList<ZEnvelopeItem, 8> >(), ChangeCounter(other.ChangeCounter), Synchronizer(other.Synchronizer) {
  ReplacePoints(other);
  CopyFields(other);
  Assignable = other.Assignable;
  Settings = other.Settings;
}

ZEnvelope& ZEnvelope::operator=(const ZEnvelope& other) {
  if (this == &other) return *this;
  ReplacePoints(other);
  CopyFields(other);
  Settings = uint8((other.Settings & 0x0E) | (Settings & 0xF0));
  Assignable = 1;
  ChangeCounter = DrawCounter();
  return *this;
}

ZEnvelope::~ZEnvelope() = default;

void ZEnvelope::ReplacePoints(const ZEnvelope& other) {
  Points.Clear(0, 0);
  Points.AllocateUp(other.GetCount());
  for (int i = 0; i < other.GetCount(); ++i) Points.Add(new ZEnvelopeItem(other.GetItem(i)));
}

void ZEnvelope::CopyFields(const ZEnvelope& other) {
  std::copy(std::begin(other.FastCopy), std::end(other.FastCopy), std::begin(FastCopy));
  MinX = other.MinX;
  MaxX = other.MaxX;
  MinY = other.MinY;
  MaxY = other.MaxY;
  DefaultY = other.DefaultY;
  OverrideUnitsX = other.OverrideUnitsX;
  OverrideUnitsY = other.OverrideUnitsY;
  SnapToGridX = other.SnapToGridX;
  SnapToGridY = other.SnapToGridY;
  DrawingMode = other.DrawingMode;
}

void ZEnvelope::AddEnvelopePoints(double yStart, double yEnd) {
  DeleteAll();
  BumpChangeCounter();
  for (const ZVector2DT<double>& p : {ZVector2DT<double>(MinX, yStart), ZVector2DT<double>(MaxX, yEnd)}) {
    ZEnvelopeItem* item = new ZEnvelopeItem(p.x, p.y, 0);
    item->flags = ZEnvelopeItem::DefaultFlags | ZEnvelopeItem::FixedX;
    Points.Add(item);
  }
  RefreshFastCopy();
  BumpChangeCounter();
}

void ZEnvelope::Sort() {
  ZEnvelopeItemOrder order;
  Points.MergeSort(order);
}

namespace {

uint64 XSignature(const ZEnvelope& envelope) {
  uint64 h = 0;
  for (int i = 0; i < envelope.GetCount(); ++i) {
    uint64 bits;
    std::memcpy(&bits, &envelope.GetItem(i).x, sizeof bits);
    h = (h - 4886718345ull) ^ bits;
  }
  return h;
}

bool FixedInX(const ZEnvelopeItem& p) { return (p.flags & (ZEnvelopeItem::FixedX | ZEnvelopeItem::Locked)) != 0; }

}  // namespace

void ZEnvelope::Repair() {
  const bool exposed = (Settings & ParametersExposed) != 0;
  const uint64 before = exposed ? XSignature(*this) : 0;
  const int n = GetCount();
  double last = MinX;
  for (int i = 0; i < n; ++i) {
    ZEnvelopeItem& p = GetItem(i);
    p.x = std::max(MinX, std::min(p.x, MaxX));
    p.y = std::max(MinY, std::min(MaxY, p.y));
    if (p.x < last)
      last = MaxX + 1;
    else if (last <= MaxX)
      last = p.x;
  }
  if (n >= 2) {
    for (int i = 1; i < n; ++i) {
      ZEnvelopeItem& p = GetItem(i);
      const ZEnvelopeItem& prev = GetItem(i - 1);
      if (FixedInX(p)) continue;
      p.x = std::max(p.x, FixedInX(prev) ? prev.x + SmoothEpsilon : prev.x);
    }
    for (int i = n - 2; i >= 0; --i) {
      ZEnvelopeItem& p = GetItem(i);
      const ZEnvelopeItem& next = GetItem(i + 1);
      if (FixedInX(p)) continue;
      p.x = std::min(p.x, FixedInX(next) ? next.x - SmoothEpsilon : next.x);
    }
  }
  if (n == 0 ? MinX > MaxX : last > MaxX) Sort();
  if (exposed && XSignature(*this) != before) RefreshFastCopy();
}

void ZEnvelope::RepairFull() {
  Repair();
  RefreshFastCopy();
  BumpChangeCounter();
}

void ZEnvelope::NormalizeY(char keepFirst) {
  const int n = GetCount();
  if (n < 2) return;
  double lo = GetItem(0).y, hi = lo;
  for (int i = 1; i < n; ++i) {
    lo = std::min(lo, GetItem(i).y);
    hi = std::max(hi, GetItem(i).y);
  }
  if (!(lo < hi - SmoothEpsilon)) return;
  const double e = (MaxY - MinY) / (hi - lo);
  for (int i = keepFirst ? 1 : 0; i < n; ++i) {
    double& y = GetItem(i).y;
    y = keepFirst ? (y + (MinY - lo)) * e : (y - lo) * e + MinY;
  }
}

int ZEnvelope::DeleteDuplicities() {
  for (int i = 1; i < GetCount();) {
    const ZEnvelopeItem& a = GetItem(i - 1);
    const ZEnvelopeItem& b = GetItem(i);
    if (std::fabs(b.x - a.x) <= SmoothEpsilon && std::fabs(b.y - a.y) <= SmoothEpsilon)
      Points.Delete(i, 0, 0);
    else
      ++i;
  }
  return GetCount();
}

double ZEnvelope::Get(double x) {
  ZEnvelopeComputer computer(*this);
  return computer.Get(x);
}

int ZEnvelope::GetSegmentIndex(double x) const {
  const int n = GetCount();
  if (n <= 0) return n;
  int i = 0;
  while (i < n && x >= GetItem(i).x) ++i;
  return i == n ? n : i - 1;
}

void ZEnvelope::MultiplyX(double factor, char alsoRange) {
  for (int i = 0; i < GetCount(); ++i) GetItem(i).x *= factor;
  if (alsoRange) {
    MinX *= factor;
    MaxX *= factor;
  }
  if (GetCount() > 0) RefreshFastCopy();
  BumpChangeCounter();
}

void ZEnvelope::MultiplyY(double factor, char alsoRange) {
  for (int i = 0; i < GetCount(); ++i) GetItem(i).y *= factor;
  if (alsoRange) {
    MinY *= factor;
    MaxY *= factor;
  }
  if (GetCount() > 0) RefreshFastCopy();
  BumpChangeCounter();
}

void ZEnvelope::Move(const ZVector2DT<double>& offset, char alsoRange) {
  for (int i = 0; i < GetCount(); ++i) {
    GetItem(i).x += offset.x;
    GetItem(i).y += offset.y;
  }
  if (alsoRange) {
    MinX += offset.x;
    MaxX += offset.x;
    MinY += offset.y;
    MaxY += offset.y;
  }
  if (GetCount() > 0) RefreshFastCopy();
  BumpChangeCounter();
}

int ZEnvelope::GetSelectedCount() const {
  int n = 0;
  for (int i = 0; i < GetCount(); ++i) n += (GetItem(i).flags & ZEnvelopeItem::Selected) ? 1 : 0;
  return n;
}

void ZEnvelope::SelectAll() {
  for (int i = 0; i < GetCount(); ++i) GetItem(i).flags |= ZEnvelopeItem::Selected;
}

void ZEnvelope::ClearSelection() {
  for (int i = 0; i < GetCount(); ++i) GetItem(i).flags &= uint8(~ZEnvelopeItem::Selected);
}

void ZEnvelope::DeleteSelection() {
  for (int i = GetCount() - 1; i >= 0; --i)
    if ((GetItem(i).flags & 0x13) == 0x10) Points.Delete(i, 0, 0);
}

bool ZEnvelope::IsUndefined(double y) const {
  for (int i = 0; i < GetCount(); ++i)
    if (!(std::fabs(GetItem(i).y - y) < SmoothEpsilon)) return false;
  return true;
}

// --- Document form ---------------------------------------------------------------------

namespace {

// A stored number; absent or not finite: the default, as parameters load.
double LoadDouble(const ZXmlItem& item, const ZStringAndHashT<24>& name, double defaultValue) {
  if (!item.HasAttribute(name)) return defaultValue;
  const double v = item.GetAttribute().GetDouble();
  return std::isfinite(v) ? v : defaultValue;
}

void SaveDouble(ZXmlItem& item, const ZStringAndHashT<24>& name, double value, double defaultValue) {
  if (std::fabs(value - defaultValue) >= SmoothEpsilon) item.SetAttribute(name, ZVariant(value));
}

bool IsPresetDocument(const ZXmlItem& item) {
  const ZXmlItem* root = &item;
  while (root->GetParent()) root = root->GetParent();
  return (root->GetFlags() & 1) != 0;
}

}  // namespace

void ZEnvelopeItem::Store(ZXmlStore& store) {
  ZXmlItem& item = store.GetItem();
  const uint32 implied = [](double curvature) {
    return std::fabs(curvature) >= SmoothEpsilon ? uint32(ZEnvelopeItemType::Exponential)
                                           : uint32(ZEnvelopeItemType::FourthOrder);
  }(c);
  if (store.IsSaving()) {
    SaveDouble(item, "x", x, 0);
    SaveDouble(item, "y", y, 0);
    SaveDouble(item, "c", c, 0);
    SaveDouble(item, "cx", cx, 0);
    if (type != implied)
      item.SetAttribute("Type", ZVariant(type < ZEnvelopeItemType::Count ? ZEnvelopeItemType::Names[type] : ""));
    item.SetAttribute("FlagsB", ZVariant(char(flags)));
    if (smoothingType != 0)
      item.SetAttribute("SmoothingType", ZVariant(smoothingType > 0 && smoothingType < ZEnvelopeSmoothingType::Count
                                                      ? ZEnvelopeSmoothingType::Names[smoothingType]
                                                      : ""));
    if (flags & LockSides) SmoothX2 = SmoothX1;
    SaveDouble(item, "SmoothX1", SmoothX1, 0);
    if (!(flags & LockSides)) SaveDouble(item, "SmoothX2", SmoothX2, 0);
    return;
  }
  x = LoadDouble(item, "x", 0);
  y = LoadDouble(item, "y", 0);
  c = std::max(LoadDouble(item, "c", 0), -1.0);
  cx = std::max(LoadDouble(item, "cx", 0), -1.0);
  const uint32 impliedLoaded = std::fabs(c) >= SmoothEpsilon ? uint32(ZEnvelopeItemType::Exponential)
                                                       : uint32(ZEnvelopeItemType::FourthOrder);
  if (item.HasAttribute("Type")) {
    const int t = ZEnvelopeItemType::Resolve(item.GetAttribute().GetString());
    type = t < 0 ? uint32(ZEnvelopeItemType::FourthOrder) : uint32(t);
  } else {
    type = impliedLoaded;
  }
  if (item.HasAttribute("FlagsB"))
    flags = uint8(item.GetAttribute().GetInt8());
  else if (item.HasAttribute("Flags"))
    flags = uint8(item.GetAttribute().GetInt8() | IntegralCurvature);
  else
    flags = uint8((item.HasAttribute("fixed") ? item.GetAttribute().GetInt8() : 0) | LockSides | Proportional);
  if (item.HasAttribute("SmoothingType")) {
    const int t = ZEnvelopeSmoothingType::Resolve(item.GetAttribute().GetString());
    smoothingType = t < 1 ? 0 : t;
  } else {
    smoothingType = 0;
  }
  SmoothX1 = LoadDouble(item, "SmoothX1", 0);
  SmoothX2 = (flags & LockSides) ? SmoothX1 : LoadDouble(item, "SmoothX2", 0);
}

void ZEnvelope::Store(ZXmlStore& store, char repairAfterLoad) {
  ZXmlItem& item = store.GetItem();
  if (store.IsSaving()) {
    ZLockerT<0> lock(Synchronizer, true, 0);
    if (!Assignable) item.SetAttribute("Assignable", ZVariant(char(0)));
    if (!(Settings & StoreRanges) && GetCount() == 2 && !DrawingMode && !SnapToGridX && !SnapToGridY &&
        !OverrideUnitsX && !OverrideUnitsY && std::fabs(GetItem(0).x - MinX) < 1e-8 &&
        std::fabs(GetItem(1).x - MaxX) < 1e-8 && GetItem(0).IsDefault()) {
      auto code = [&](double y, int unit) {
        if (std::fabs(y - MinY) < 1e-8) return 0;
        if (std::fabs(y - MaxY) < 1e-8) return 2 * unit;
        if (std::fabs(y - (MinY + MaxY) / 2) < 1e-8) return unit;
        return -1;
      };
      const int start = code(GetItem(0).y, 1);
      const int end = code(GetItem(1).y, 4);
      if (start >= 0 && end >= 0) {
        item.SetAttribute("ENVPRESET", ZVariant(int(start + end)));
        return;
      }
    }
    if (DrawingMode) item.SetAttribute("DrawingMode", ZVariant(char(DrawingMode)));
    if (SnapToGridX) item.SetAttribute("SnapToGridX", ZVariant(char(SnapToGridX)));
    if (SnapToGridY) item.SetAttribute("SnapToGridY", ZVariant(char(SnapToGridY)));
    if (OverrideUnitsX) item.SetAttribute("OverrideUnitsX", ZVariant(int(OverrideUnitsX)));
    if (OverrideUnitsY) item.SetAttribute("OverrideUnitsY", ZVariant(int(OverrideUnitsY)));
    if (Settings & StoreRanges) {
      SaveDouble(item, "MinX", MinX, 0);
      SaveDouble(item, "MinY", MinY, 0);
      SaveDouble(item, "MaxX", MaxX, 1);
      SaveDouble(item, "MaxY", MaxY, 1);
    }
    store.StoreList(Points, "Point", 1);
    return;
  }

  ZLockerT<1> lock(Synchronizer, true, 1);
  Assignable = item.HasAttribute("Assignable") ? uint8(item.GetAttribute().GetInt8() != 0) : 1;
  if (item.HasAttribute("ENVPRESET")) {
    const int code = item.GetAttribute().GetInt32();
    auto level = [&](int field) {
      if (field == 0) return MinY;
      if (field == 2) return MaxY;
      return (MinY + MaxY) / 2;
    };
    DeleteAll();
    BumpChangeCounter();
    AddEnvelopePoints(level(code & 3), level((code >> 2) & 3));
    SnapToGridX = SnapToGridY = DrawingMode = 0;
    OverrideUnitsX = OverrideUnitsY = 0;
  } else {
    DrawingMode = item.HasAttribute("DrawingMode") ? uint8(item.GetAttribute().GetInt8()) : 0;
    SnapToGridX = item.HasAttribute("SnapToGridX") ? uint8(item.GetAttribute().GetInt8()) : 0;
    SnapToGridY = item.HasAttribute("SnapToGridY") ? uint8(item.GetAttribute().GetInt8()) : 0;
    OverrideUnitsX = item.HasAttribute("OverrideUnitsX") ? item.GetAttribute().GetInt32() : 0;
    OverrideUnitsY = item.HasAttribute("OverrideUnitsY") ? item.GetAttribute().GetInt32() : 0;
    if (Settings & StoreRanges) {
      MinX = LoadDouble(item, "MinX", 0);
      MinY = LoadDouble(item, "MinY", 0);
      MaxX = LoadDouble(item, "MaxX", 1);
      MaxY = LoadDouble(item, "MaxY", 1);
    }
    store.StoreList(Points, "Point", 1);
    if (!(Settings & StoreRanges) && IsPresetDocument(item)) {
      // Envelope presets keep the ranges they were drawn in; map them onto
      // ours. An axis stored with no width is left as it is.
      const double minX = LoadDouble(item, "MinX", MinX), maxX = LoadDouble(item, "MaxX", MaxX);
      const double minY = LoadDouble(item, "MinY", MinY), maxY = LoadDouble(item, "MaxY", MaxY);
      const bool scaleX = std::fabs(maxX - minX) > 0, scaleY = std::fabs(maxY - minY) > 0;
      for (int i = 0; i < GetCount(); ++i) {
        ZEnvelopeItem& p = GetItem(i);
        if (scaleX) p.x = (p.x - minX) * (MaxX - MinX) / (maxX - minX) + MinX;
        if (scaleY) p.y = (p.y - minY) * (MaxY - MinY) / (maxY - minY) + MinY;
      }
    }
  }
  if (repairAfterLoad) {
    Repair();
    RefreshFastCopy();
    BumpChangeCounter();
  }
  if (!(Settings & ParametersExposed)) {
    constexpr uint8 fixed = ZEnvelopeItem::FixedX | ZEnvelopeItem::FixedY;
    for (int i = 1; i < GetCount();) {
      const ZEnvelopeItem& a = GetItem(i - 1);
      const ZEnvelopeItem& b = GetItem(i);
      if (std::fabs(b.x - a.x) <= SmoothEpsilon && std::fabs(b.y - a.y) <= SmoothEpsilon && (a.flags & fixed) == (b.flags & fixed))
        Points.Delete(i, 0, 0);
      else
        ++i;
    }
  }
  BumpChangeCounter();
}

// --- Segment items ------------------------------------------------------------------------

double ZEnvelopeComputer::Item::Get(double x) const {
  const ZEnvelopeComputerItemData& d = Segment();
  switch (Kind) {
    case ItemConstant:
      return d.Param1;
    case ItemLinear:
      return d.Param2 * x + d.Param1;
    case ItemQuadratic: {
      const auto& r = Record<ZInterpolation::Quadratic>();
      return (r.C2 * x + r.C1) * x + r.C0;
    }
    case ItemFourthOrder:
      return FourthOrderValue(Record<ZInterpolation::FourthOrder>(), x);
    case ItemExponencial:
      return ExponentialValue(Record<ZInterpolation::Exponential>(), x);
    case ItemDoubleFourthOrder: {
      const auto& r = Record<ZInterpolation::DoubleFourthOrder>();
      return FourthOrderValue(x < r.Split ? r.Left : r.Right, x);
    }
    case ItemDoubleExponential: {
      const auto& r = Record<ZInterpolation::DoubleExponential>();
      return ExponentialValue(x < r.Split ? r.Left : r.Right, x);
    }
    case ItemBezier: {
      const auto& r = Record<ZInterpolation::BezierQuadratic>();
      if (r.Linear) return (r.C2 * x + r.C1) * x + r.C0;
      const double s = std::sqrt(std::max(0.0, r.RootSlope * x + r.RootConstant)) * r.TScale + r.TOffset;
      return (r.C2 * s + r.C1) * s + r.C0;
    }
    case ItemCubic: {
      const auto& r = Record<ZInterpolation::Cubic>();
      return ((r.C3 * x + r.C2) * x + r.C1) * x + r.C0;
    }
    case ItemStairs:
      return d.Param2 + Trunc32((x - d.Param1) * d.Param4) * d.Param5;
    case ItemPulses:
      return (Trunc32((x - d.Param1) * d.Param5) & 1) ? d.Param3 : d.Param2;
    case ItemSaw: {
      const double t = (x - d.Param1) * d.Param4;
      return (t - std::floor(t)) * d.Param3 + d.Param2;
    }
    case ItemTriangles: {
      const double t = (x - d.Param1) * d.Param5;
      return (1 - std::fabs(2 * (t - std::floor(t)) - 1)) * d.Param3 + d.Param2;
    }
    case ItemSines:
      return std::sin((x - d.Param1) * d.Param5 - HalfPi) * d.Param3 + d.Param2;
    default:
      return 0;
  }
}

void ZEnvelopeComputer::Item::GetInPlace(double* xs, int count) const {
  const ZEnvelopeComputerItemData& d = Segment();
  // The kinds of the default graphs in loops of their own (the operations
  // of Get); the others value by value.
  switch (Kind) {
    case ItemConstant:
      std::fill_n(xs, std::max(count, 0), d.Param1);
      return;
    case ItemLinear: {
      const double slope = d.Param2, offset = d.Param1;
      for (int i = 0; i < count; ++i) xs[i] = slope * xs[i] + offset;
      return;
    }
    default:
      for (int i = 0; i < count; ++i) xs[i] = Get(xs[i]);
      return;
  }
}

double ZEnvelopeComputer::Item::GetDerivativeLeft(double x) const {
  switch (Kind) {
    case ItemConstant:
    case ItemStairs:
    case ItemPulses:
      return 0;
    case ItemLinear:
      return Segment().Param2;
    case ItemQuadratic: {
      const auto& r = Record<ZInterpolation::Quadratic>();
      return 2 * r.C2 * x + r.C1;
    }
    case ItemFourthOrder: {
      const auto& r = Record<ZInterpolation::FourthOrder>();
      const double u = x + r.Offset;
      return ((4 * r.C4 * u + 3 * r.C3) * u + 2 * r.C2) * u + r.C1;
    }
    case ItemCubic: {
      const auto& r = Record<ZInterpolation::Cubic>();
      return (3 * r.C3 * x + 2 * r.C2) * x + r.C1;
    }
    default:
      return (Get(x) - Get(x - 1e-10)) * 1e10;
  }
}

double ZEnvelopeComputer::Item::GetDerivativeRight(double x) const {
  switch (Kind) {
    case ItemConstant:
    case ItemStairs:
    case ItemPulses:
    case ItemLinear:
    case ItemQuadratic:
    case ItemFourthOrder:
    case ItemCubic:
      return GetDerivativeLeft(x);
    default:
      return (Get(x + 1e-10) - Get(x)) * 1e10;
  }
}

static void Fill(float* out, double value, int count) {
  const float v = float(value);
  vDSP_vfill(&v, out, 1, vDSP_Length(count));
}
static void Fill(double* out, double value, int count) { vDSP_vfillD(&value, out, 1, vDSP_Length(count)); }

template <class T>
static void ItemIncreasing(const ZEnvelopeComputer::Item& item, T* out, double x, double dx, int count) {
  constexpr bool f = std::is_same_v<T, float>;
  using Q = ZInterpolation::Quadratic;
  const ZEnvelopeComputerItemData& d = item.Segment();
  if (count <= 0) return;
  switch (item.Kind) {
    case ZEnvelopeComputer::ItemConstant:
      Fill(out, d.Param1, count);
      return;
#define ZENV_SEGMENT(K, Name)                                                                        \
  case ZEnvelopeComputer::K:                                                                         \
    if constexpr (f)                                                                                 \
      ZEnvelope_##Name##_GetIncreasing_FloatPtr(d, out, x, dx, count);                               \
    else                                                                                             \
      ZEnvelope_##Name##_GetIncreasing_DoublePtr(d, out, x, dx, count);                              \
    return;
      ZENV_SEGMENT(ItemLinear, ItemLinear)
      ZENV_SEGMENT(ItemStairs, ItemStairs)
      ZENV_SEGMENT(ItemPulses, ItemPulses)
      ZENV_SEGMENT(ItemSaw, ItemSaw)
      ZENV_SEGMENT(ItemTriangles, ItemTriangles)
      ZENV_SEGMENT(ItemSines, ItemSines)
#undef ZENV_SEGMENT
#define ZENV_CURVE(K, Name, R)                                                                        \
  case ZEnvelopeComputer::K:                                                                          \
    if constexpr (f)                                                                                  \
      ZInterpolation_##Name##_GetIncreasing_FloatPtr(item.Record<R>(), out, x, dx, count);            \
    else                                                                                              \
      ZInterpolation_##Name##_GetIncreasing_DoublePtr(item.Record<R>(), out, x, dx, count);           \
    return;
      ZENV_CURVE(ItemQuadratic, Quadratic, Q)
      ZENV_CURVE(ItemFourthOrder, FourthOrder, ZInterpolation::FourthOrder)
      ZENV_CURVE(ItemExponencial, Exponential, ZInterpolation::Exponential)
      ZENV_CURVE(ItemCubic, Cubic, ZInterpolation::Cubic)
#undef ZENV_CURVE
    case ZEnvelopeComputer::ItemBezier: {
      const auto& r = item.Record<ZInterpolation::BezierQuadratic>();
      if (r.Linear) {
        if constexpr (f)
          ZInterpolation_Quadratic_GetIncreasing_FloatPtr(r, out, x, dx, count);
        else
          ZInterpolation_Quadratic_GetIncreasing_DoublePtr(r, out, x, dx, count);
      } else if constexpr (f) {
        ZInterpolation_BezierQuadratic_GetIncreasing_FloatPtr(r, out, x, dx, count);
      } else {
        ZInterpolation_BezierQuadratic_GetIncreasing_DoublePtr(r, out, x, dx, count);
      }
      return;
    }
    case ZEnvelopeComputer::ItemDoubleFourthOrder: {
      const auto& r = item.Record<ZInterpolation::DoubleFourthOrder>();
      const int n = CountBelow(x, dx, count, r.Split);
      if constexpr (f) {
        ZInterpolation_FourthOrder_GetIncreasing_FloatPtr(r.Left, out, x, dx, n);
        ZInterpolation_FourthOrder_GetIncreasing_FloatPtr(r.Right, out + n, x + n * dx, dx, count - n);
      } else {
        ZInterpolation_FourthOrder_GetIncreasing_DoublePtr(r.Left, out, x, dx, n);
        ZInterpolation_FourthOrder_GetIncreasing_DoublePtr(r.Right, out + n, x + n * dx, dx, count - n);
      }
      return;
    }
    case ZEnvelopeComputer::ItemDoubleExponential: {
      const auto& r = item.Record<ZInterpolation::DoubleExponential>();
      const int n = CountBelow(x, dx, count, r.Split);
      if constexpr (f) {
        ZInterpolation_Exponential_GetIncreasing_FloatPtr(r.Left, out, x, dx, n);
        ZInterpolation_Exponential_GetIncreasing_FloatPtr(r.Right, out + n, x + n * dx, dx, count - n);
      } else {
        ZInterpolation_Exponential_GetIncreasing_DoublePtr(r.Left, out, x, dx, n);
        ZInterpolation_Exponential_GetIncreasing_DoublePtr(r.Right, out + n, x + n * dx, dx, count - n);
      }
      return;
    }
    default:
      return;
  }
}

template <class T>
static void ItemByIndices(const ZEnvelopeComputer::Item& item, T* out, const T* positions, int count) {
  constexpr bool f = std::is_same_v<T, float>;
  using Q = ZInterpolation::Quadratic;
  const ZEnvelopeComputerItemData& d = item.Segment();
  if (count <= 0) return;
  switch (item.Kind) {
    case ZEnvelopeComputer::ItemConstant:
      Fill(out, d.Param1, count);
      return;
#define ZENV_SEGMENT(K, Name)                                                                        \
  case ZEnvelopeComputer::K:                                                                         \
    if constexpr (f)                                                                                 \
      ZEnvelope_##Name##_GetByIndices_FloatPtr(d, out, positions, count);                            \
    else                                                                                             \
      ZEnvelope_##Name##_GetByIndices_DoublePtr(d, out, positions, count);                           \
    return;
      ZENV_SEGMENT(ItemLinear, ItemLinear)
      ZENV_SEGMENT(ItemStairs, ItemStairs)
      ZENV_SEGMENT(ItemPulses, ItemPulses)
      ZENV_SEGMENT(ItemSaw, ItemSaw)
      ZENV_SEGMENT(ItemTriangles, ItemTriangles)
      ZENV_SEGMENT(ItemSines, ItemSines)
#undef ZENV_SEGMENT
#define ZENV_CURVE(K, Name, R)                                                                       \
  case ZEnvelopeComputer::K:                                                                         \
    if constexpr (f)                                                                                 \
      ZInterpolation_##Name##_GetByIndices_FloatPtr(item.Record<R>(), out, positions, count);        \
    else                                                                                             \
      ZInterpolation_##Name##_GetByIndices_DoublePtr(item.Record<R>(), out, positions, count);       \
    return;
      ZENV_CURVE(ItemQuadratic, Quadratic, Q)
      ZENV_CURVE(ItemFourthOrder, FourthOrder, ZInterpolation::FourthOrder)
      ZENV_CURVE(ItemExponencial, Exponential, ZInterpolation::Exponential)
      ZENV_CURVE(ItemCubic, Cubic, ZInterpolation::Cubic)
      ZENV_CURVE(ItemDoubleFourthOrder, DoubleFourthOrder, ZInterpolation::DoubleFourthOrder)
      ZENV_CURVE(ItemDoubleExponential, DoubleExponential, ZInterpolation::DoubleExponential)
#undef ZENV_CURVE
    case ZEnvelopeComputer::ItemBezier: {
      const auto& r = item.Record<ZInterpolation::BezierQuadratic>();
      if (r.Linear) {
        if constexpr (f)
          ZInterpolation_Quadratic_GetByIndices_FloatPtr(r, out, positions, count);
        else
          ZInterpolation_Quadratic_GetByIndices_DoublePtr(r, out, positions, count);
      } else if constexpr (f) {
        ZInterpolation_BezierQuadratic_GetByIndices_FloatPtr(r, out, positions, count);
      } else {
        ZInterpolation_BezierQuadratic_GetByIndices_DoublePtr(r, out, positions, count);
      }
      return;
    }
    default:
      return;
  }
}

void ZEnvelopeComputer::Item::GetIncreasing(double* out, double x, double dx, int count) const {
  ItemIncreasing(*this, out, x, dx, count);
}
void ZEnvelopeComputer::Item::GetIncreasing(float* out, double x, double dx, int count) const {
  ItemIncreasing(*this, out, x, dx, count);
}
void ZEnvelopeComputer::Item::GetByIndices(double* out, const double* positions, int count) const {
  ItemByIndices(*this, out, positions, count);
}
void ZEnvelopeComputer::Item::GetByIndices(float* out, const float* positions, int count) const {
  ItemByIndices(*this, out, positions, count);
}

// --- Computer --------------------------------------------------------------------------------

ZEnvelopeComputer::ZEnvelopeComputer(ZEnvelope& envelope) { Initialize(envelope, 0, 0); }

ZEnvelopeComputer& ZEnvelopeComputer::operator=(const ZEnvelopeComputer& other) {
  if (this == &other) return *this;
  CurrentX = other.CurrentX;
  SegmentIndex = other.SegmentIndex;
  RangeX[0] = other.RangeX[0];
  RangeX[1] = other.RangeX[1];
  ZeroTailX = other.ZeroTailX;
  Items.Clear(0, 0);
  Items.AllocateUp(other.Items.GetCount());
  for (const Item& item : other.Items) Items.Add(item);
  CachedCounter = -1;
  CachedEnvelope = nullptr;
  return *this;
}

void ZEnvelopeComputer::Reserve(int points) {
  if (points < 2) points = 2;
  Points.Points.AllocateUp(points);
  PendingCubics.AllocateUp(points);
  Items.AllocateUp(2 * points + 2);
}

bool ZEnvelopeComputer::Initialize(ZEnvelope& envelope, char ignoreFastCopy, char force) {
  ZLockerT<0> lock(envelope.Synchronizer, true, 0);
  return InitializeLocked(envelope, ignoreFastCopy, force);
}

bool ZEnvelopeComputer::TryInitialize(ZEnvelope& envelope, char ignoreFastCopy) noexcept {
  ZTryLocker lock(envelope.Synchronizer, 0);
  if (!lock.IsHeld()) return false;
  const int n = envelope.GetCount();
  if (n > Points.Points.GetCapacity() || n > PendingCubics.GetCapacity() || 2 * n + 2 > Items.GetCapacity())
    return false;
  try {
    return InitializeLocked(envelope, ignoreFastCopy, 0);
  } catch (...) {
    // A point type the evaluator does not know: the middle level, as
    // Initialize leaves it.
    return false;
  }
}

bool ZEnvelopeComputer::InitializeLocked(ZEnvelope& envelope, char ignoreFastCopy, char force) {
  SegmentIndex = 0;
  CurrentX = envelope.MinX;
  RangeX[0] = envelope.MinX;
  RangeX[1] = envelope.MaxX;
  if (!force && envelope.ChangeCounter != 0 && envelope.ChangeCounter == CachedCounter &&
      &envelope == CachedEnvelope)
    return false;
  CachedCounter = envelope.ChangeCounter;
  CachedEnvelope = &envelope;
  Items.Clear(0, 0);
  PendingCubics.Clear(0, 0);
  try {
    Build(envelope, ignoreFastCopy);
  } catch (...) {
    // Nothing half-built is evaluated: the middle level until a build
    // succeeds.
    CachedCounter = -1;
    Items.Clear(0, 0);
    PendingCubics.Clear(0, 0);
    AddConstant(Huge, (envelope.MinY + envelope.MaxY) / 2);
    throw;
  }
  return true;
}

void ZEnvelopeComputer::AddConstant(double endX, double value) {
  Item item;
  item.Kind = ItemConstant;
  ZEnvelopeComputerItemData& d = *new (item.Bytes) ZEnvelopeComputerItemData{};
  d.EndX = endX;
  d.Param1 = value;
  Items.Add(item);
}

namespace {

template <class R>
ZEnvelopeComputer::Item CurveItem(int32 kind, double endX, const R& record) {
  ZEnvelopeComputer::Item item;
  item.Kind = kind;
  new (item.Bytes) double(endX);
  new (item.Bytes + sizeof(double)) R(record);
  return item;
}

ZEnvelopeComputer::Item SegmentItem(int32 kind, double endX, double p1, double p2, double p3, double p4, double p5) {
  ZEnvelopeComputer::Item item;
  item.Kind = kind;
  new (item.Bytes) ZEnvelopeComputerItemData{endX, p1, p2, p3, p4, p5};
  return item;
}

}  // namespace

void ZEnvelopeComputer::Build(ZEnvelope& envelope, char ignoreFastCopy) {
  const int n = envelope.GetCount();
  const double minY = envelope.MinY, maxY = envelope.MaxY;
  if (n == 0) {
    AddConstant(Huge, (minY + maxY) / 2);
    return;
  }
  // Values typed into a point's parameters or loaded from a document are
  // only clamped here, into the ranges each field has.
  auto keep = [&](ZEnvelopeItem& p) {
    p.x = Keep(p.x, envelope.MinX, envelope.MaxX);
    p.y = Keep(p.y, minY, maxY);
    p.c = Keep(p.c, -1, 1);
    p.cx = Keep(p.cx, -1, 1);
    p.SmoothX1 = Keep(p.SmoothX1, 0, 1);
    p.SmoothX2 = Keep(p.SmoothX2, 0, 1);
  };
  if (n == 1) {
    ZEnvelopeItem p = envelope.GetItem(0);
    keep(p);
    AddConstant(Huge, p.y);
    return;
  }
  auto& points = Points.Points;
  points.Clear(0, 0);
  points.AllocateUp(n);
  for (int i = 0; i < n; ++i) points.Add(envelope.GetItem(i));
  if (!ignoreFastCopy && (envelope.Settings & ZEnvelope::ParametersExposed)) {
    const int m = std::min(n, ZEnvelope::FastCopySize);
    bool sorted = true;
    for (int i = 0; i < m; ++i) {
      const ZEnvelopeItem& f = envelope.FastCopy[i];
      ZEnvelopeItem& p = points[i];
      p.x = f.x;
      p.y = f.y;
      p.c = f.c;
      p.SmoothX1 = f.SmoothX1;
      p.SmoothX2 = f.SmoothX2;
      if (i > 0 && p.x < points[i - 1].x) sorted = false;
    }
    if (n > ZEnvelope::FastCopySize && points[32].x < points[31].x) sorted = false;
    if (!sorted) {
      ZEnvelopeItemOrder order;
      points.MergeSort(order);
    }
  }
  for (ZEnvelopeItem& p : points) keep(p);

  AddConstant(points[0].x, points[0].y);
  for (int k = 1; k < n; ++k) AddSegment(points[k - 1], points[k], std::max(k - 2, 0), std::min(k + 1, n - 1));
  AddConstant(Huge, points[n - 1].y);

  for (const ZEnvelopeComputerItemToInitialize& r : PendingCubics) {
    const double xa = r.Pa.x, ya = r.Pa.y, xb = r.Pb.x, yb = r.Pb.y;
    double sa = 0, sb = 0;
    if (r.Type == ZEnvelopeItemType::SmoothNeighbours) {
      sa = Items[r.Index - 1].GetDerivativeLeft(xa);
      const Item& after = Items[r.Index + 1];
      sb = after.EndX() == -Huge ? 0 : after.GetDerivativeRight(xb);
    } else if (r.Type == ZEnvelopeItemType::SmoothDifferences) {
      const double xm = r.Pm.x, ym = r.Pm.y, xn = r.Pn.x, yn = r.Pn.y;
      if (!(std::fabs(xm - xa) < 1e-6 || std::fabs(xa - xb) < 1e-6 || ya - SmoothEpsilon <= std::min(ym, yb)))
        sa = ((yb - ya) / (xb - xa) + (ya - ym) / (xa - xm)) / 2;
      if (!(std::fabs(xa - xb) < 1e-6 || std::fabs(xb - xn) < 1e-6 || yb - SmoothEpsilon <= std::min(ya, yn)))
        sb = ((yn - yb) / (xn - xb) + (yb - ya) / (xb - xa)) / 2;
    } else {
      ThrowInvalidType();
    }
    Items[r.Index] = CurveItem(ItemCubic, xb, CubicRecord(xa, ya, sa, xb, yb, sb));
  }
  PendingCubics.Clear(0, 0);
  Smooth();
}

void ZEnvelopeComputer::AddSegment(const ZEnvelopeItem& a, const ZEnvelopeItem& b, int pm, int pn) {
  const double x0 = a.x, y0 = a.y, x1 = b.x, y1 = b.y;
  const double d = x1 - x0, g = y1 - y0, c = a.c;
  if (std::fabs(d) <= 1e-8) {
    AddConstant(x1, y0);
    return;
  }
  switch (a.type) {
    case ZEnvelopeItemType::Stairs: {
      const double n = Repetitions(a);
      if (n <= 1) {
        AddConstant(x1, y0);
      } else {
        const double w = d / n;
        Items.Add(SegmentItem(ItemStairs, x1, x0, y0, w, 1 / w, g / n));
      }
      return;
    }
    case ZEnvelopeItemType::Pulses: {
      const double p = d / (2 * Repetitions(a));
      const bool flip = c > SmoothEpsilon;
      Items.Add(SegmentItem(ItemPulses, x1, x0, flip ? y1 : y0, flip ? y0 : y1, p, 1 / p));
      return;
    }
    case ZEnvelopeItemType::Saw: {
      const bool up = c >= -SmoothEpsilon;
      Items.Add(SegmentItem(ItemSaw, x1, x0, up ? y0 : y1, up ? g : -g, Repetitions(a) / d, 0));
      return;
    }
    case ZEnvelopeItemType::Triangles: {
      const bool up = c >= -SmoothEpsilon;
      Items.Add(SegmentItem(ItemTriangles, x1, x0, up ? y0 : y1, up ? g : -g, 0, (Repetitions(a) - 0.5) / d));
      return;
    }
    case ZEnvelopeItemType::Sines: {
      const bool up = c >= -SmoothEpsilon;
      Items.Add(SegmentItem(ItemSines, x1, x0, (y0 + y1) / 2, up ? g / 2 : -g / 2, 0,
                            (2 * Pi * Repetitions(a) - Pi) / d));
      return;
    }
    case ZEnvelopeItemType::SmoothNeighbours:
    case ZEnvelopeItemType::SmoothDifferences: {
      const auto& points = Points.Points;
      ZEnvelopeComputerItemToInitialize r;
      r.Index = Items.GetCount();
      r.Type = int32(a.type);
      r.Pm = ZVector2DT<double>(points[pm].x, points[pm].y);
      r.Pa = ZVector2DT<double>(x0, y0);
      r.Pb = ZVector2DT<double>(x1, y1);
      r.Pn = ZVector2DT<double>(points[pn].x, points[pn].y);
      PendingCubics.Add(r);
      AddConstant(-Huge, y0);
      return;
    }
    default:
      break;
  }
  if (std::fabs(g) < SmoothEpsilon) {
    AddConstant(x1, y0);
    return;
  }
  if (a.type == ZEnvelopeItemType::Free && std::fabs(a.cx) >= SmoothEpsilon) {
    Items.Add(CurveItem(ItemBezier, x1,
                        BezierRecord(x0, y0, x0 + (0.5 * a.cx + 0.5) * d, y0 + 0.5 * (c + 1) * g, x1, y1)));
    return;
  }
  if (std::fabs(c) < SmoothEpsilon) {
    const double slope = g / d;
    Items.Add(SegmentItem(ItemLinear, x1, y0 - slope * x0, slope, 0, 0, 0));
    return;
  }
  switch (a.type) {
    case ZEnvelopeItemType::Quadratic: {
      const double s = (1 - c) * g / d;
      const double q = (g - s * d) / (d * d);
      ZInterpolation::Quadratic r;
      r.C2 = q;
      r.C1 = s - 2 * q * x0;
      r.C0 = y0 + q * x0 * x0 - s * x0;
      Items.Add(CurveItem(ItemQuadratic, x1, r));
      return;
    }
    case ZEnvelopeItemType::FourthOrder:
      Items.Add(CurveItem(ItemFourthOrder, x1, FourthOrderRecord(x0, y0, x1, y1, c)));
      return;
    case ZEnvelopeItemType::Exponential:
      Items.Add(CurveItem(ItemExponencial, x1, ExponentialRecord(x0, y0, x1, y1, std::exp(3 * c))));
      return;
    case ZEnvelopeItemType::Free:
      Items.Add(CurveItem(ItemBezier, x1,
                          BezierRecord(x0, y0, x0 + (0.5 * a.cx + 0.5) * d, y0 + 0.5 * (c + 1) * g, x1, y1)));
      return;
    case ZEnvelopeItemType::DoubleFourthOrder: {
      const double xm = (x0 + x1) / 2, ym = (y0 + y1) / 2;
      ZInterpolation::DoubleFourthOrder r;
      r.Left = FourthOrderRecord(x0, y0, xm, ym, c);
      r.Right = FourthOrderRecord(xm, ym, x1, y1, -c);
      r.Split = xm;
      Items.Add(CurveItem(ItemDoubleFourthOrder, x1, r));
      return;
    }
    case ZEnvelopeItemType::DoubleExponential: {
      const double xm = (x0 + x1) / 2, ym = (y0 + y1) / 2;
      ZInterpolation::DoubleExponential r;
      r.Left = ExponentialRecord(x0, y0, xm, ym, HalfExponent(0.5 + 0.5 * c));
      r.Right = ExponentialRecord(xm, ym, x1, y1, HalfExponent(0.5 - 0.5 * c));
      r.Split = xm;
      Items.Add(CurveItem(ItemDoubleExponential, x1, r));
      return;
    }
    default:
      ThrowInvalidType();
  }
}

void ZEnvelopeComputer::Smooth() {
  const auto& points = Points.Points;
  const int n = points.GetCount();
  ZeroTailX = Huge;
  bool zeroRun = true;
  for (int p = n - 1; p >= 0; --p) {
    const ZEnvelopeItem& P = points[p];
    if ((p + 1 < n && std::fabs(points[p + 1].x - P.x) <= 1e-8) || (p > 0 && std::fabs(points[p - 1].x - P.x) <= 1e-8))
      continue;
    if (zeroRun && std::fabs(P.y) < SmoothEpsilon)
      ZeroTailX = P.x;
    else
      zeroRun = false;
    if (!(std::fabs(P.SmoothX2) >= 1e-5 || std::fabs(P.SmoothX1) >= 1e-5)) continue;
    double left, right;
    Points.GetSmoothWidthExtremes(p, left, right);
    const double w1 = P.SmoothX1;
    const double w2 = (P.flags & ZEnvelopeItem::LockSides) ? P.SmoothX1 : P.SmoothX2;
    const double xL = P.x + (left - P.x) * w1;
    const double xR = P.x + (right - P.x) * w2;
    const double vL = Items[p].Get(xL);
    const double vR = Items[p + 1].Get(xR);
    if (std::fabs(vL - vR) < SmoothEpsilon && std::fabs(vL - P.y) < SmoothEpsilon) continue;
    const double width = xR - xL;
    // A corner narrower than this has nothing to smooth over.
    if (!(width >= SmoothEpsilon)) continue;
    const double sL = Items[p].GetDerivativeLeft(xL);
    const double sR = Items[p + 1].GetDerivativeRight(xR);
    Item smoothed;
    bool bezier = false;
    if (P.smoothingType == ZEnvelopeSmoothingType::Bezier && std::fabs(sL - sR) >= SmoothEpsilon) {
      const double t = (sR * width + vL - vR) / (sR - sL);
      if (t >= SmoothEpsilon && t <= width - SmoothEpsilon) {
        smoothed = CurveItem(ItemBezier, xR, BezierRecord(xL, vL, xL + t, vL + sL * t, xR, vR));
        bezier = true;
      }
    }
    if (!bezier) smoothed = CurveItem(ItemCubic, xR, CubicRecord(xL, vL, sL, xR, vR, sR));
    Items.Insert(p + 1, smoothed);
    Items[p].EndX() = xL;
    if (zeroRun && std::fabs(P.y) < SmoothEpsilon && std::fabs(vR) < SmoothEpsilon)
      ZeroTailX = xR;
    else
      zeroRun = false;
  }
}

double ZEnvelopeComputer::Get(double x) const {
  const int last = Items.GetCount() - 1;
  if (last < 0) return 0;
  int s = 0;
  while (s < last && x >= Items[s].EndX()) ++s;
  return Items[s].Get(x);
}

double ZEnvelopeComputer::GetCachedSearch(double x) {
  const int last = Items.GetCount() - 1;
  if (last < 0) return 0;
  int s = std::clamp(int(SegmentIndex), 0, last);
  while (s > 0 && x < Items[s - 1].EndX()) --s;
  while (s < last && x >= Items[s].EndX()) ++s;
  SegmentIndex = s;
  CurrentX = x;
  return Items[s].Get(x);
}

void ZEnvelopeComputer::GetCachedInPlace(double* xs, int count) {
  const int last = Items.GetCount() - 1;
  int i = 0;
  while (i < count) {
    // The values from i on that stay in the current segment, by the
    // comparisons GetCached makes; the first that leaves it searches.
    const int s = SegmentIndex;
    int j = i;
    if (s >= 0 && s <= last) {
      const bool first = s == 0, final = s == last;
      const double low = first ? 0.0 : Items[s - 1].EndX();
      const double high = final ? 0.0 : Items[s].EndX();
      while (j < count && (first || !(xs[j] < low)) && (final || !(xs[j] >= high))) ++j;
    }
    if (j == i) {
      xs[i] = GetCachedSearch(xs[i]);
      ++i;
      continue;
    }
    CurrentX = xs[j - 1];
    Items[s].GetInPlace(xs + i, j - i);
    i = j;
  }
}

template <class T>
void ZEnvelopeComputer::GetIncreasing(T* out, double x, double dx, int count) {
  const int last = Items.GetCount() - 1;
  if (count <= 0 || last < 0) return;
  int s = 0;
  while (s < last && x >= Items[s].EndX()) ++s;
  const double inverse = 1.0 / dx;
  int done = 0;
  while (done < count) {
    const int remaining = count - done;
    const double at = x + done * dx;
    int run = remaining;
    bool next = false;
    if (s < last) {
      const double r = std::ceil((Items[s].EndX() - at) * inverse);
      if (r < remaining) {
        run = r > 0 ? int(r) : 0;
        next = true;
      }
    }
    Items[s].GetIncreasing(out + done, at, dx, run);
    done += run;
    if (next) ++s;
  }
  CurrentX = x + count * dx;
}

namespace {

// The smallest float not below v: for a float p, p < v exactly when
// p < RoundUp(v), and p >= v exactly when p >= RoundUp(v).
float RoundUp(double v) {
  float f = float(v);
  if (double(f) < v) f = std::nextafter(f, std::numeric_limits<float>::infinity());
  return f;
}

// The first index from j on whose position leaves [start, end).
int RunEnd(const double* positions, int j, int count, double start, double end) {
  while (j < count && positions[j] < end && positions[j] >= start) ++j;
  return j;
}
int RunEnd(const float* positions, int j, int count, double start, double end) {
  const float lo = RoundUp(start), hi = RoundUp(end);
  // Sixteen at a time while all stay inside: the common case of a long run.
  const __m128 vlo = _mm_set1_ps(lo), vhi = _mm_set1_ps(hi);
  while (j + 16 <= count) {
    __m128 inside = _mm_setzero_ps();
    inside = _mm_cmpeq_ps(inside, inside);
    for (int k = 0; k < 16; k += 4) {
      const __m128 p = _mm_loadu_ps(positions + j + k);
      inside = _mm_and_ps(inside, _mm_and_ps(_mm_cmplt_ps(p, vhi), _mm_cmpge_ps(p, vlo)));
    }
    if (_mm_movemask_ps(inside) != 15) break;
    j += 16;
  }
  while (j < count && positions[j] < hi && positions[j] >= lo) ++j;
  return j;
}

}  // namespace

template <class T>
void ZEnvelopeComputer::GetByIndices(T* out, const T* positions, int count) const {
  const int last = Items.GetCount() - 1;
  if (count <= 0 || last < 0) return;
  int s = 0;
  int i = 0;
  while (i < count) {
    const double v = positions[i];
    while (s > 0 && v < Items[s - 1].EndX()) --s;
    while (s < last && v >= Items[s].EndX()) ++s;
    const int j = RunEnd(positions, i + 1, count, s > 0 ? Items[s - 1].EndX() : -Huge, Items[s].EndX());
    Items[s].GetByIndices(out + i, positions + i, j - i);
    i = j;
  }
}

template void ZEnvelopeComputer::GetIncreasing<float>(float*, double, double, int);
template void ZEnvelopeComputer::GetIncreasing<double>(double*, double, double, int);
template void ZEnvelopeComputer::GetByIndices<float>(float*, const float*, int) const;
template void ZEnvelopeComputer::GetByIndices<double>(double*, const double*, int) const;
