/*
 * Implements the numeric value template. Every mutating method here ends in EnsureRange, which
 * pulls the stored number into Min..Max, either directly or through ChangeTo, WriteValue or
 * OnRangeChanged. Texts take two roads. Stored texts go through GetString and ParseNumber. Typed
 * texts go through FormatValue and ReadTypedText, which honour Format when it is set. Ratios go
 * through ValueToRatio and RatioToValue, which wrap the linear mapping in the virtual ConvertRatio
 * and ConvertRatioBack so that scale wrappers can bend it. After Min or Max change, OnRangeChanged
 * must run so that Inc and MaxInc follow the new width.
 */
#include "gui/values/ZValueNumber.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

#include "core/ZException.h"
#include "core/ZStringFormatter.h"
#include "core/ZStringScanner.h"
#include "data/ZVariant.h"
#include "data/ZXmlItem.h"
#include "dsp/kernels/ZArrayDouble.h"
#include "dsp/kernels/ZArrayGain.h"

namespace {

// Stored texts of values that were NaN or infinite when saved read back as
// such, so that EnsureRange sends them to the range's end instead of 0.
double ReadStoredDouble(const ZStringT<60>& text) {
  int i = 0;
  const int n = text.GetLength();
  while (i < n && text[i] <= 32) ++i;
  bool negative = false;
  // The sign only matters for infinity, and a NaN ignores it. For "-INF", i moves past the '-' and
  // the text reads as negative infinity.
  if (i < n && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  // OR with 0x20 folds ASCII capitals to lower case. A position past the end gives 0, so a short
  // text fails each letter test without reading beyond its length.
  auto lower = [&](int k) { return k < n ? ZChar(text[k] | 0x20) : ZChar(0); };
  if (lower(i) == u'n' && lower(i + 1) == u'a' && lower(i + 2) == u'n') return std::numeric_limits<double>::quiet_NaN();
  if (lower(i) == u'i' && lower(i + 1) == u'n' && lower(i + 2) == u'f')
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  // Any text that is neither "nan" nor "inf" falls to the plain double reading.
  return text.GetDouble();
}

// An optional '-' and decimal digits, wrapping in the width of I.
template <class I>
I ReadInteger(const ZStringT<60>& text) {
  const int n = text.GetLength();
  int i = 0;
  // Only a '-' in the very first position is taken as a sign. A leading blank or '+' stops the
  // digit loop at once and gives 0.
  const bool negative = n > 0 && text[0] == u'-';
  if (negative) ++i;
  uint64 value = 0;
  // The loop stops at the first non-digit: "12ab" gives 12, and empty text gives 0.
  for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) value = value * 10 + uint64(text[i] - u'0');
  // Negation happens in unsigned arithmetic: "-5" gives 5, then 2^64 - 5, which reads back as -5
  // once cast to signed on the next line.
  if (negative) value = 0 - value;
  return I(std::make_signed_t<uint64>(value));
}

// Clamps a 128-bit result into S's range, so an integer step past a limit stops at that limit: for
// int, INT_MAX + 10 gives INT_MAX.
template <class S>
S Saturate(__int128 value) {
  if (value < __int128(std::numeric_limits<S>::min())) return std::numeric_limits<S>::min();
  if (value > __int128(std::numeric_limits<S>::max())) return std::numeric_limits<S>::max();
  return S(value);
}

// Within 0..1; NaN gives 0.
double Clamp01(double r) {
  // The negated test catches negatives, zero and NaN in one check.
  if (!(r > 0)) return 0;
  return r > 1 ? 1 : r;
}

}  // namespace

template <class S, class C, int I, int R>
ZValueNumber<S, C, I, R>::ZValueNumber()
    : Storage(S(0), 1), Min(0), Max(1), Inc(IsInteger ? S(1) : S(0.00025)), MaxInc(IsInteger ? S(10) : S(0.0025)),
      Default(0) {
  // Discrete is set in the body because it is inherited from ZValue, and a base member cannot
  // appear in this class's initializer list.
  Discrete = IsInteger ? 1 : 0;
}

template <class S, class C, int I, int R>
ZValueNumber<S, C, I, R>::ZValueNumber(const ZTypeStorage<S>& storage, S min, S max)
    : Storage(storage), Min(min), Max(max), Inc(0), MaxInc(0), Default(storage.Get()) {
  // Default was already taken from the storage before this, so a default outside the range stays
  // as given while the value itself is clamped.
  ZValueNumber::EnsureRange();
  ApplyIncRule();
  // For example, 0..32 spans 32 and is discrete, while 0..33 is not.
  if constexpr (IsInteger) Discrete = double(max) - double(min) < 33 ? 1 : 0;
}

template <class S, class C, int I, int R>
S ZValueNumber<S, C, I, R>::ToStored(double value) {
  using L = std::numeric_limits<S>;
  if constexpr (IsInteger) {
    // Only NaN fails a self-comparison, and it maps to 0.
    if (!(value == value)) return 0;
    if (value <= double(L::min())) return L::min();
    // The limits are compared in double: for int, 3e9 gives INT_MAX, and in-range values are
    // truncated toward zero, so 2.9 gives 2.
    if (value >= double(L::max())) return L::max();
    return S(value);
  } else {
    // Values beyond S's largest finite value become infinity of the matching sign. NaN fails both
    // tests and passes through unchanged.
    if (value > double(L::max())) return L::infinity();
    if (value < -double(L::max())) return -L::infinity();
    return S(value);
  }
}

template <class S, class C, int I, int R>
S ZValueNumber<S, C, I, R>::ParseNumber(const ZStringT<60>& text) {
  if constexpr (IsInteger)
    return ReadInteger<S>(text);
  else
    return S(ReadStoredDouble(text));
}

template <class S, class C, int I, int R>
ZStringT<60> ZValueNumber<S, C, I, R>::GetString() const {
  ZStringT<60> text;
  const S value = GetValue();
  if constexpr (IsInteger) {
    text.InitializeInt((long long)value);
  } else if constexpr (std::is_same_v<S, float>) {
    // Fixed notation with 8 decimals. 400 characters hold the widest finite float with its sign,
    // and the "inf" and "nan" this produces read back through ReadStoredDouble.
    char buffer[400];
    const auto end = std::to_chars(buffer, buffer + sizeof(buffer), double(value), std::chars_format::fixed, 8).ptr;
    *end = 0;
    text = static_cast<char*>(buffer);
  } else {
    text.InitializeFloat(value, 10);
  }
  return text;
}

template <class S, class C, int I, int R>
void ZValueNumber<S, C, I, R>::ParseString(const ZStringT<60>& text) {
  // Unlike ChangeTo, this neither sets the changed flag nor compares with the old value.
  Storage.Write(ParseNumber(text));
  EnsureRange();
}

template <class S, class C, int I, int R>
bool ZValueNumber<S, C, I, R>::SetDefault() {
  return WriteValue(Default);
}

template <class S, class C, int I, int R>
bool ZValueNumber<S, C, I, R>::IsDefault() const {
  // A NaN value or default never counts as default, because every comparison with NaN fails.
  if constexpr (IsInteger)
    return GetValue() == Default;
  else
    return std::fabs(double(GetValue()) - double(Default)) < 1e-10;
}

namespace {

template <class S>
S FromVariant(const ZVariant& v) {
  // Each storage type reads the variant at its own width. Any type not listed, double included,
  // reads as double.
  if constexpr (std::is_same_v<S, int>)
    return v.GetInt32();
  else if constexpr (std::is_same_v<S, long long>)
    return v.GetInt64();
  else if constexpr (std::is_same_v<S, short>)
    return v.GetInt16();
  else if constexpr (std::is_same_v<S, char>)
    return char(v.GetInt8());
  else if constexpr (std::is_same_v<S, float>)
    return v.GetFloat();
  else
    return v.GetDouble();
}

}  // namespace

template <class S, class C, int I, int R>
void ZValueNumber<S, C, I, R>::LoadDefinition(ZXmlItem& item) {
  ZValue::LoadDefinition(item);
  if (item.HasAttribute("min")) Min = FromVariant<S>(item.GetAttribute());
  if (item.HasAttribute("max")) Max = FromVariant<S>(item.GetAttribute());
  const bool hasDefault = item.HasAttribute("default");
  if (hasDefault) {
    // A default attribute also becomes the current value, through Set.
    Default = FromVariant<S>(item.GetAttribute());
    Storage.Set(Default);
  }
  // A value attribute overrides the stored default. It becomes the default only when no default
  // attribute was given: default=5 with value=7 stores 7 and keeps 5, while value=7 alone makes
  // both 7.
  if (item.HasAttribute("value")) {
    const S value = FromVariant<S>(item.GetAttribute());
    Storage.Write(value);
    if (!hasDefault) Default = value;
  }
  if (item.HasAttribute("inc")) Inc = FromVariant<S>(item.GetAttribute());
  // Without an explicit maxinc, MaxInc is raised to at least Inc.
  if (item.HasAttribute("maxinc"))
    MaxInc = FromVariant<S>(item.GetAttribute());
  else if (Inc > MaxInc)
    MaxInc = Inc;
  if (item.HasAttribute("format")) Format = item.GetAttribute().GetString();
  // Clamps the loaded value into the loaded range, then reapplies the inc rule, which recomputes
  // Inc and MaxInc from Max - Min.
  OnRangeChanged();
}

template <class S, class C, int I, int R>
ZCharFilter::Interface* ZValueNumber<S, C, I, R>::GetCharFilter() const {
  if constexpr (IsInteger)
    return &ZCharFilter::Integer;
  else
    return &ZCharFilter::Float;
}

template <class S, class C, int I, int R>
ZStringT<60> ZValueNumber<S, C, I, R>::FormatValue(Wide value) const {
  if (!Format.IsEmpty()) {
    try {
      // Any ZException from the formatter falls through to the plain number below.
      return ZStringFormatter(Format).arg(value).GetString();
    } catch (const ZException&) {
      // A damaged format from a definition: the plain number below.
    }
  }
  ZStringT<60> text;
  if constexpr (IsInteger)
    text.InitializeInt(value);
  else
    text.InitializeFloat(value, 4);
  return text;
}

template <class S, class C, int I, int R>
ZStringT<60> ZValueNumber<S, C, I, R>::GetText_() const {
  return FormatValue(GetValue());
}

template <class S, class C, int I, int R>
bool ZValueNumber<S, C, I, R>::ReadTypedText(const ZStringT<60>& text, S& value) const {
  // Without a format, every text is accepted: unreadable integer text gives 0.
  if (Format.IsEmpty()) {
    value = ParseNumber(text);
    return true;
  }
  try {
    ZStringScanner scanner(Format, text);
    S field = 0;
    scanner.arg(field);
    // Text that does not match the format leaves no field, so the method returns false and value
    // is left untouched.
    if (scanner.GetFieldCount() != 1) return false;
    value = field;
    return true;
  } catch (const ZException&) {
    return false;
  }
}

template <class S, class C, int I, int R>
bool ZValueNumber<S, C, I, R>::SetText_(const ZStringT<60>& text) {
  S value;
  if (!ReadTypedText(text, value)) return false;
  return ChangeTo(value);
}

template <class S, class C, int I, int R>
void ZValueNumber<S, C, I, R>::EnsureRange() {
  // Max is applied first and Min last, so with an inverted range Min wins. With min 5, max 3 and
  // value 4, the value is set to 3, then 3 >= 5 fails and it becomes 5.
  if (GetValue() > Max) Storage.Set(Max);
  const S value = GetValue();
  // Written so that a floating NaN fails the test and becomes the minimum.
  if (!(value >= Min)) Storage.Set(Min);
}

template <class S, class C, int I, int R>
bool ZValueNumber<S, C, I, R>::ChangeTo(S value) {
  const S old = GetValue();
  // The changed flag is set even when the value is equal or gets clamped back.
  Storage.SetChanged();
  if (value != old) Storage.Write(value);
  EnsureRange();
  // The result compares after clamping. With old value 10 in 0..10, ChangeTo(15) writes 15, clamps
  // back to 10 and returns false.
  return GetValue() != old;
}

template <class S, class C, int I, int R>
bool ZValueNumber<S, C, I, R>::WriteValue(S value) {
  Storage.SetChanged();
  // The result reports the write, not the outcome. In the same 0..10 case, WriteValue(15) returns
  // true although the value stays 10.
  const bool write = value != GetValue();
  if (write) Storage.Write(value);
  EnsureRange();
  return write;
}

template <class S, class C, int I, int R>
bool ZValueNumber<S, C, I, R>::UpDown(int direction, int acceleration) {
  const S old = GetValue();
  if constexpr (IsInteger) {
    long long step = Inc;
    const long long limit = std::numeric_limits<long long>::max() / 2;
    // The step doubles once per acceleration level while it is below MaxInc and far from overflow.
    // With Inc 1, MaxInc 10 and acceleration 5, it runs 1, 2, 4, 8, 16, stops, and the next line
    // caps it at 10.
    for (int i = 0; i < acceleration && step < MaxInc && step <= limit && step >= -limit; ++i) step *= 2;
    if (step > MaxInc) step = MaxInc;
    // A zero product writes nothing; ChangeTo then only re-asserts.
    return ChangeTo(Saturate<S>(__int128(old) + __int128(direction) * step));
  } else {
    // The step is Inc * 2^acceleration. With Inc 0.00025 and MaxInc 0.0025, acceleration 3 gives
    // 0.002, and acceleration 4 gives 0.004, capped to 0.0025.
    S step = S(std::ldexp(double(Inc), acceleration));
    if (step > MaxInc) step = MaxInc;
    return ChangeTo(S(old + S(direction) * step));
  }
}

template <class S, class C, int I, int R>
bool ZValueNumber<S, C, I, R>::Increase(int steps) {
  const S old = GetValue();
  if constexpr (IsInteger) {
    const long long count = steps < 0 ? -(long long)steps : (long long)steps;
    // The unit count is max(|steps| / 4, 1) with the sign of steps: 3 gives 1, 10 gives 2, -12
    // gives -3, each multiplied by Inc.
    const long long units = count / 4 > 1 ? count / 4 : 1;
    const __int128 delta = steps == 0 ? 0 : __int128(steps < 0 ? -units : units) * Inc;
    return ChangeTo(Saturate<S>(__int128(old) + delta));
  } else if constexpr (IsRatioStep) {
    // From the exact ratio: a snapped visual ratio would round small steps
    // away and never move.
    SetRatio(Clamp01(GetRatio() + steps * 0.00025));
    return GetValue() != old;
  } else {
    return ChangeTo(S(old + S(steps) * Inc));
  }
}

template <class S, class C, int I, int R>
bool ZValueNumber<S, C, I, R>::IncreaseAlongRatio(int steps) {
  // ValueToRatio applies ConvertRatio, and RatioToValue undoes it, so the move happens along the
  // scaled ratio that the knob shows.
  const double ratio = Max == Min ? 0.0 : ValueToRatio(double(GetValue()));
  return WriteValue(ToStored(double(RatioToValue(Clamp01(ratio + steps * 0.00025)))));
}

template <class S, class C, int I, int R>
double ZValueNumber<S, C, I, R>::ValueToRatio(double value) const {
  const double width = double(Max) - double(Min);
  // A zero width returns before the division.
  if (width == 0) return 0;
  // With range 0..10, a value of 2.5 gives linear 0.25 before ConvertRatio, and 12 clamps to 1.
  return ConvertRatio(Clamp01((value - double(Min)) / width));
}

template <class S, class C, int I, int R>
double ZValueNumber<S, C, I, R>::GetRatio() const {
  if (Max == Min) return 0;
  return ValueToRatio(double(GetValue()));
}

template <class S, class C, int I, int R>
double ZValueNumber<S, C, I, R>::GetRatioVisual() const {
  const double ratio = GetRatio();
  if constexpr (!IsInteger) {
    if (VisualSteps >= 2) {
      const double last = double(VisualSteps - 1);
      // With VisualSteps 5, last is 4, so a ratio of 0.3 scales to 1.2, rounds to 1 and paints as
      // 0.25. Integers are never snapped.
      return std::nearbyint(ratio * last) / last;
    }
  }
  return ratio;
}

template <class S, class C, int I, int R>
C ZValueNumber<S, C, I, R>::RatioToValue(double ratio) const {
  const double x = ConvertRatioBack(ratio);
  if constexpr (IsInteger) {
    // Adding 0.5 and truncating rounds to the nearest step. With range 0..10, x 0.34 gives 3.9, so
    // 3, and x 0.36 gives 4.1, so 4.
    const double y = (double(Max) - double(Min)) * x + 0.5;
    // A NaN ratio lands on the minimum.
    if (!(y == y)) return C(Min);
    return C(ToStored(double(Min) + std::trunc(y)));
  } else {
    // Floating results are not clamped to the range here.
    return C(Min) + (C(Max) - C(Min)) * x;
  }
}

template <class S, class C, int I, int R>
void ZValueNumber<S, C, I, R>::RatioToValueArray(float* ratios, int count) const {
  ConvertRatioBackArray(ratios, count);
  // Computes ratio * (Max - Min) + Min in place: with range 20..100, a ratio of 0.5 becomes 60.
  ZArray_MultiplyThenAdd_FloatPtr(ratios, ratios, count, float(C(Max) - C(Min)), float(Min));
}

template <class S, class C, int I, int R>
void ZValueNumber<S, C, I, R>::RatioToValueArray(double* ratios, int count) const {
  ConvertRatioBackArray(ratios, count);
  ZArray_MultiplyThenAdd_DoublePtr(ratios, ratios, count, double(C(Max) - C(Min)), double(Min));
}

template <class S, class C, int I, int R>
bool ZValueNumber<S, C, I, R>::SetRatio(double ratio) {
  return WriteValue(ToStored(double(RatioToValue(ratio))));
}

template <class S, class C, int I, int R>
ZStringT<60> ZValueNumber<S, C, I, R>::GetRatioText(double ratio) const {
  return FormatValue(RatioToValue(ratio));
}

template <class S, class C, int I, int R>
double ZValueNumber<S, C, I, R>::ParseRatioText(const ZStringT<60>& text) const {
  S value;
  // Unreadable text gives ratio 0, which cannot be told apart from the minimum.
  if (!ReadTypedText(text, value)) return 0;
  return ValueToRatio(double(value));
}

template <class S, class C, int I, int R>
double ZValueNumber<S, C, I, R>::GetOrigin() const {
  // Origin is stored as a linear ratio and is bent here, so the fill starts at the same place the
  // scaled knob shows.
  return ConvertRatio(Origin);
}

template <class S, class C, int I, int R>
int ZValueNumber<S, C, I, R>::GetAvailableValueCount() const {
  // Counts the inclusive span in 32-bit arithmetic: -5..5 gives 11. Floating values report 0.
  if constexpr (IsInteger)
    return int(uint32(int64(Max)) - uint32(int64(Min)) + 1u);
  else
    return 0;
}

template <class S, class C, int I, int R>
void ZValueNumber<S, C, I, R>::OnRangeChanged() {
  EnsureRange();
  ApplyIncRule();
}

template <class S, class C, int I, int R>
void ZValueNumber<S, C, I, R>::ApplyIncRule() {
  if constexpr (IsInteger) {
    // For example, a range of 0..100000 gives 25, so Inc is 25 and MaxInc 250. A range of 0..1000
    // gives 0, and any result below 2 makes Inc 1 and MaxInc 10.
    const double steps = std::trunc((double(Max) - double(Min)) * 0.00025);
    Inc = steps >= 2 ? ToStored(steps) : S(1);
    MaxInc = ToStored(10.0 * double(Inc));
  } else {
    // A range of 0..1 gives Inc 0.00025 and MaxInc 0.0025. An empty or inverted range falls back
    // to 1 and 10.
    const C inc = (C(Max) - C(Min)) * 0.00025;
    Inc = inc > 0 ? S(inc) : S(1);
    MaxInc = inc > 0 ? S(10 * inc) : S(10);
  }
}

// These match the extern declarations in the header, so other files link against these instances
// instead of compiling their own.
template class ZValueNumber<int, int, 1, 0>;
template class ZValueNumber<long long, long long, 1, 0>;
template class ZValueNumber<short, int, 1, 0>;
template class ZValueNumber<char, char, 1, 0>;
template class ZValueNumber<float, double, 0, 0>;
template class ZValueNumber<double, double, 0, 0>;
template class ZValueNumber<double, double, 0, 1>;
