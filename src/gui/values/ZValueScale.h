#pragma once
// Scale and off wrappers: class templates over a floating number value type
// (or a unit type built on one) that change only how the ratio spreads over
// the range, or only the text of one end of the range. They nest
// (ZValueMinOffT<ZValueScalePowerT<ZValueTimeMS, 4> >) and pass every other
// operation to their base.
//
// Scales bend the linear ratio through ConvertRatio / ConvertRatioBack (the
// logarithmic scale replaces the ratio road itself). All scales step the
// wheel the same way: Increase moves the scaled ratio by steps * 0.00025, so
// one wheel unit is 1/4000 of the knob travel whatever the scale; UpDown
// keeps the base's increments.
//
// Off texts show a word at an end of the range; the word itself is not
// parsed (a typed number that lands on that end shows it).
//
// Threads, allocation and errors as ZValue; the block forms allocate nothing.
#include <cmath>

#include "gui/values/ZValueUnits.h"

namespace ZPrivate {

// In place over a block; a count of 0 or less touches nothing.
void ZSquareArray(float* data, int count);
void ZSquareArray(double* data, int count);
void ZFourthPowerArray(float* data, int count);
void ZFourthPowerArray(double* data, int count);
void ZExpArray(float* data, int count);
void ZExpArray(double* data, int count);

}  // namespace ZPrivate

// ratio = linear^(1/N), linear = ratio^N; N is 2 or 4.
template <class Base, int N>
class ZValueScalePowerT : public Base {
  static_assert(N == 2 || N == 4, "power scales of 2 or 4");

public:
  using Base::Base;

  double ConvertRatio(double linear) const override {
    if constexpr (N == 4)
      return std::sqrt(std::sqrt(linear));
    else
      return std::sqrt(linear);
  }
  double ConvertRatioBack(double ratio) const override {
    if constexpr (N == 4)
      return (ratio * ratio) * (ratio * ratio);
    else
      return ratio * ratio;
  }
  void ConvertRatioBackArray(float* ratios, int count) const override { Power(ratios, count); }
  void ConvertRatioBackArray(double* ratios, int count) const override { Power(ratios, count); }
  bool Increase(int steps) override { return this->IncreaseAlongRatio(steps); }

private:
  template <class T>
  static void Power(T* ratios, int count) {
    if constexpr (N == 4)
      ZPrivate::ZFourthPowerArray(ratios, count);
    else
      ZPrivate::ZSquareArray(ratios, count);
  }
};

// A square law symmetric about the middle: with x = 2r - 1, ratio =
// 0.5 * sign(x) * sqrt|x| + 0.5 and linear = 0.5 * x * |x| + 0.5. N is 2.
template <class Base, int N>
class ZValueScalePower11T : public Base {
  static_assert(N == 2, "the centred power scale is a square law");

public:
  using Base::Base;

  double ConvertRatio(double linear) const override {
    const double x = 2 * linear - 1;
    const double sign = x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0);
    return 0.5 * sign * std::sqrt(std::fabs(x)) + 0.5;
  }
  double ConvertRatioBack(double ratio) const override { return Back(ratio); }
  void ConvertRatioBackArray(float* ratios, int count) const override { BackArray(ratios, count); }
  void ConvertRatioBackArray(double* ratios, int count) const override { BackArray(ratios, count); }
  bool Increase(int steps) override { return this->IncreaseAlongRatio(steps); }

private:
  static double Back(double ratio) {
    const double x = 2 * ratio - 1;
    return 0.5 * x * std::fabs(x) + 0.5;
  }
  template <class T>
  static void BackArray(T* ratios, int count) {
    for (int i = 0; i < count; ++i) ratios[i] = T(Back(ratios[i]));
  }
};

// ratio = sqrt(max(0, linear)), linear = ratio^2.
template <class Base>
class ZValueScaleSqrT : public Base {
public:
  using Base::Base;

  double ConvertRatio(double linear) const override { return std::sqrt(linear > 0 ? linear : 0.0); }
  double ConvertRatioBack(double ratio) const override { return ratio * ratio; }
  void ConvertRatioBackArray(float* ratios, int count) const override { ZPrivate::ZSquareArray(ratios, count); }
  void ConvertRatioBackArray(double* ratios, int count) const override { ZPrivate::ZSquareArray(ratios, count); }
  bool Increase(int steps) override { return this->IncreaseAlongRatio(steps); }
};

// Logarithmic: ratio = (ln v - ln min) / (ln max - ln min), not limited to
// 0..1 and without ConvertRatio; value = exp(ln min + r * (ln max - ln min)).
// Values at or below 0 (a typed "0 Hz") stand for the minimum, a range of
// zero width gives ratio 0. A range that is not positive at both ends has
// no logarithm: the base's linear road serves it instead.
template <class Base>
class ZValueScaleLogT : public Base {
public:
  using Stored = typename Base::Stored;
  using Compute = typename Base::Compute;

  // The base with its range, then the steps of OnRangeChanged.
  ZValueScaleLogT(const ZTypeStorage<Stored>& storage, Stored min, Stored max) : Base(storage, min, max) {
    ZValueScaleLogT::OnRangeChanged();
  }

  // EnsureRange, the inc rule, the logarithms of the ends.
  void OnRangeChanged() override {
    Base::OnRangeChanged();
    IsLogarithmic = this->Min > 0 && this->Max > 0 && std::isfinite(double(this->Min)) &&
                    std::isfinite(double(this->Max));
    LogMin = IsLogarithmic ? std::log(double(this->Min)) : 0.0;
    LogMax = IsLogarithmic ? std::log(double(this->Max)) : 0.0;
  }
  double ValueToRatio(double value) const override {
    if (!IsLogarithmic) return Base::ValueToRatio(value);
    const double span = LogMax - LogMin;
    if (span == 0 || !(value > 0)) return 0;
    return (std::log(value) - LogMin) / span;
  }
  Compute RatioToValue(double ratio) const override {
    if (!IsLogarithmic) return Base::RatioToValue(ratio);
    return Compute(std::exp(LogMin + ratio * (LogMax - LogMin)));
  }
  void RatioToValueArray(float* ratios, int count) const override { ToValues(ratios, count); }
  void RatioToValueArray(double* ratios, int count) const override { ToValues(ratios, count); }
  bool Increase(int steps) override { return this->IncreaseAlongRatio(steps); }

private:
  template <class T>
  void ToValues(T* ratios, int count) const {
    if (!IsLogarithmic) {
      Base::RatioToValueArray(ratios, count);
      return;
    }
    this->ConvertRatioBackArray(ratios, count);
    const double span = LogMax - LogMin;
    for (int i = 0; i < count; ++i) ratios[i] = T(LogMin + ratios[i] * span);
    ZPrivate::ZExpArray(ratios, count);
  }

  double LogMin = 0;
  double LogMax = 0;
  bool IsLogarithmic = false;
};

// "Off" (or another text) at the minimum: the value at or below min + 1e-10
// (integer bases: not above min), the ratio at or below 1e-10.
template <class Base>
class ZValueMinOffT : public Base {
public:
  using Base::Base;

  ZStringT<60> GetText_() const override {
    bool off;
    if constexpr (Base::IsInteger)
      off = !(this->Min < this->GetValue());
    else
      off = double(this->GetValue()) <= double(this->Min) + 1e-10;
    return off ? OffText : Base::GetText_();
  }
  ZStringT<60> GetRatioText(double ratio) const override {
    return ratio > 1e-10 ? Base::GetRatioText(ratio) : OffText;
  }

  ZStringT<60> OffText{"Off"};
};

// "Off" at the maximum: the value within 1e-10 of max or above it, the ratio
// within 1e-10 of 1 or above it.
template <class Base>
class ZValueMaxOffT : public Base {
public:
  using Base::Base;

  ZStringT<60> GetText_() const override {
    return double(this->Max) <= double(this->GetValue()) + 1e-10 ? OffText : Base::GetText_();
  }
  ZStringT<60> GetRatioText(double ratio) const override {
    return ratio + 1e-10 >= 1 ? OffText : Base::GetRatioText(ratio);
  }

  ZStringT<60> OffText{"Off"};
};

// "Auto" at the minimum; the range 0..1 until the owner sets its own.
template <class Base>
class ZValueMinAutoT : public ZValueMinOffT<Base> {
public:
  explicit ZValueMinAutoT(const ZTypeStorage<typename Base::Stored>& storage) : ZValueMinOffT<Base>(storage, 0, 1) {
    this->OffText = "Auto";
  }
};

// Stereo widening in percent, "Mono" at the minimum; the fill starts at the
// value 0.
class ZValueWidening : public ZValueMinOffT<ZValuePercents> {
public:
  ZValueWidening(const ZTypeStorage<double>& storage, double min, double max);
};
