#pragma once
// ZValueNumber: the value of one number, behind every numeric value of the
// system and, as a base, behind all unit types and scale wrappers.
//
// Template arguments:
//   S  storage type: the stored value and the range fields (int, long long,
//      short, char, float or double).
//   C  compute type: range differences and results of RatioToValue (int for
//      short, double for float, otherwise S).
//   I  1: integer behaviour (decimal texts, rounding, integer steps, counted
//      available values, exact default test).
//   R  1: Increase moves along the ratio instead of adding increments.
// Instances compiled in the library: <int, int, 1, 0>, <long long, long long,
// 1, 0>, <short, int, 1, 0>, <char, char, 1, 0>, <float, double, 0, 0>,
// <double, double, 0, 0>, <double, double, 0, 1>.
//
// The ratio road: value -> linear ratio clamp((v - min) / (max - min), 0, 1)
// -> ConvertRatio; back: ConvertRatioBack -> min + (max - min) * x (integers
// rounded). A range of zero width gives ratio 0. Floating values that are
// NaN become the minimum in EnsureRange.
//
// Threads, allocation and errors as ZValue.
#include <type_traits>

#include "gui/values/ZTypeStorage.h"
#include "gui/values/ZValue.h"

template <class S, class C, int I, int R>
class ZValueNumber : public ZValue {
public:
  using Stored = S;
  using Compute = C;
  static constexpr bool IsInteger = I != 0;
  static constexpr bool IsRatioStep = R != 0;
  // The type values are formatted in.
  using Wide = std::conditional_t<IsInteger, long long, double>;

  // The definition loader's start state: own slot holding 0 (changed flag
  // set), range 0..1, default 0; integers inc 1, maxinc 10 and discrete;
  // floating values inc 0.00025 and maxinc 0.0025.
  ZValueNumber();
  // Takes over the storage; its current value becomes the default and is
  // then limited into the range; inc and maxinc by the inc rule; no format,
  // origin 0. Integers are discrete when max - min < 33.
  ZValueNumber(const ZTypeStorage<S>& storage, S min, S max);

  S GetValue() const { return Storage.Get(); }

  ZStringT<60> GetString() const override;
  void ParseString(const ZStringT<60>& text) override;
  bool SetDefault() override;
  bool IsDefault() const override;
  // "id", "min", "max", "default", "value", "inc", "maxinc", "format", then
  // OnRangeChanged.
  void LoadDefinition(ZXmlItem& item) override;
  ZCharFilter::Interface* GetCharFilter() const override;
  ZStringT<60> GetText_() const override;
  bool SetText_(const ZStringT<60>& text) override;
  void EnsureRange() override;
  bool UpDown(int direction, int acceleration) override;
  bool Increase(int steps) override;
  double ValueToRatio(double value) const override;
  double GetRatio() const override;
  double GetRatioVisual() const override;
  bool SetRatio(double ratio) override;
  ZStringT<60> GetRatioText(double ratio) const override;
  double ParseRatioText(const ZStringT<60>& text) const override;
  double GetOrigin() const override;
  int GetAvailableValueCount() const override;

  // Call after changing Min or Max: EnsureRange, then the inc rule.
  virtual void OnRangeChanged();
  virtual C RatioToValue(double ratio) const;
  // Control ratios to values in place; integers are not rounded here.
  virtual void RatioToValueArray(float* ratios, int count) const;
  virtual void RatioToValueArray(double* ratios, int count) const;

  ZTypeStorage<S> Storage;
  S Min;
  S Max;
  // One UpDown or Increase unit.
  S Inc;
  // The largest step UpDown takes.
  S MaxInc;
  S Default;
  // 2 or more: floating values paint their ratio snapped to that many
  // positions.
  int VisualSteps = 0;
  // Linear ratio where a fill starts.
  double Origin = 0;
  // ZStringFormatter pattern with one placeholder; empty: plain number.
  ZStringT<4> Format;

protected:
  // Inc rule: inc = (max - min) * 0.00025 (integers: truncated, at least 1;
  // floating: 1 when not above 0), maxinc = 10 * inc.
  void ApplyIncRule();
  // The display text of a value: the format, or decimal digits (integers) or
  // 4 decimals (floating).
  ZStringT<60> FormatValue(Wide value) const;
  // The stored-text reading: integers an optional '-' and decimal digits,
  // floating values the leading number ("nan" and "inf" included).
  static S ParseNumber(const ZStringT<60>& text);
  // The typed-text reading: with a format exactly one matched field, else
  // false; without, ParseNumber.
  bool ReadTypedText(const ZStringT<60>& text, S& value) const;
  // The common mutation: changed flag, write when different, EnsureRange;
  // true when the value after EnsureRange differs from the one before.
  bool ChangeTo(S value);
  // Changed flag, write when different, EnsureRange; true when it wrote.
  bool WriteValue(S value);
  // Writes without comparing, sets the changed flag, runs EnsureRange.
  void ForceValue(S value) {
    Storage.Set(value);
    EnsureRange();
  }
  // value converted into S, saturated to S's limits (NaN stays NaN for
  // floating types, gives 0 for integers).
  static S ToStored(double value);
  // The shared wheel rule of the scale wrappers: the ratio of the value
  // (0 for a range of zero width) moved by steps * 0.00025 within 0..1, back
  // to a value through RatioToValue; true when it wrote.
  bool IncreaseAlongRatio(int steps);
};

extern template class ZValueNumber<int, int, 1, 0>;
extern template class ZValueNumber<long long, long long, 1, 0>;
extern template class ZValueNumber<short, int, 1, 0>;
extern template class ZValueNumber<char, char, 1, 0>;
extern template class ZValueNumber<float, double, 0, 0>;
extern template class ZValueNumber<double, double, 0, 0>;
extern template class ZValueNumber<double, double, 0, 1>;
