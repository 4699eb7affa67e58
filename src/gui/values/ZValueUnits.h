#pragma once
// Unit value types: numbers with a physical or musical meaning (percentages,
// times, tempi, frequencies, levels, pan and pitch positions, phases,
// ratios, stepped positions, a few integer variants). Each keeps the range,
// default, stepping and ratio road of its ZValueNumber base and replaces the
// display text, the parsing of typed text and, where the unit has one, the
// time conversion.
//
// The common pattern of the unit texts: GetText_ writes the stored value in
// the unit, GetRatioText(r) the value RatioToValue gives for r; SetText_
// reads the leading number of the typed text (',' taken as the point, a
// trailing unit ignored), converts it into the stored unit and changes the
// value by the usual rule; ParseRatioText converts the same way and returns
// ValueToRatio of the result without touching the value. A text without a
// number reads as 0. Only the logarithmic frequency refuses a text: one that
// is not a positive frequency.
//
// Threads, allocation and errors as ZValue.
#include <cmath>

#include "core/ZLocale.h"
#include "core/ZStringFormatter.h"
#include "core/ZStringScanner.h"
#include "gui/values/ZValueNumber.h"

namespace ZPrivate {

// Texts and readings of one unit: Text of a stored value, Parse of a typed
// text into a stored value (false: the text is refused).
struct ZPercentUnit {
  static ZStringT<60> Text(double fraction) { return Locale.PercentsToString(fraction); }
  static bool Parse(const ZStringT<60>& text, double& fraction);
};
struct ZTimeMSUnit {
  static ZStringT<60> Text(double seconds) { return Locale.TimeToStringMS(seconds); }
  static bool Parse(const ZStringT<60>& text, double& seconds);
};
struct ZFrequencyUnit {
  static ZStringT<60> Text(double hertz) { return ZFREQUENCYTOSTRING(hertz); }
  static bool Parse(const ZStringT<60>& text, double& hertz);
};
// Stored as the decimal logarithm of hertz.
struct ZFrequencyLogUnit {
  static ZStringT<60> Text(double logHertz) { return ZFREQUENCYTOSTRING(std::pow(10.0, logHertz)); }
  static bool Parse(const ZStringT<60>& text, double& logHertz);
};
// Linear gain.
struct ZVolumeUnit {
  static ZStringT<60> Text(double gain) { return ZVOLUMETOSTRING(gain); }
  static bool Parse(const ZStringT<60>& text, double& gain);
};
// Square root of the linear gain.
struct ZVolumeSqrUnit {
  static ZStringT<60> Text(double root) { return ZVOLUMETOSTRING(root * root); }
  static bool Parse(const ZStringT<60>& text, double& root);
};
struct ZPanoramaUnit {
  static ZStringT<60> Text(double pan) { return ZPANTOSTRING(pan); }
  static bool Parse(const ZStringT<60>& text, double& pan);
};
// Fraction of a full turn.
struct ZPhaseUnit {
  static ZStringT<60> Text(double turns) { return ZPHASETOSTRING(turns); }
  static bool Parse(const ZStringT<60>& text, double& turns);
};

}  // namespace ZPrivate

// The common pattern of the unit texts over a number base.
template <class Base, class Unit>
class ZValueUnitT : public Base {
public:
  using Base::Base;

  ZStringT<60> GetText_() const override { return Unit::Text(double(this->GetValue())); }
  bool SetText_(const ZStringT<60>& text) override {
    double value;
    return Unit::Parse(text, value) && this->ChangeTo(Base::ToStored(value));
  }
  ZStringT<60> GetRatioText(double ratio) const override { return Unit::Text(double(this->RatioToValue(ratio))); }
  double ParseRatioText(const ZStringT<60>& text) const override {
    double value;
    return Unit::Parse(text, value) ? this->ValueToRatio(value) : 0.0;
  }
};

// --- Percentages ------------------------------------------------------------------

// A fraction shown in percent (1 = 100 %). Default state: 0..1, value 0.
class ZValuePercents : public ZValueUnitT<ZValueNumber<double, double, 0, 0>, ZPrivate::ZPercentUnit> {
public:
  using ZValueUnitT::ZValueUnitT;
};

// Percentages whose fill starts in the middle.
class ZValuePercentsCO : public ZValuePercents {
public:
  ZValuePercentsCO(const ZTypeStorage<double>& storage, double min, double max);
};

// Percentages held in a float.
class ZValuePercentsF : public ZValueUnitT<ZValueNumber<float, double, 0, 0>, ZPrivate::ZPercentUnit> {
public:
  using ZValueUnitT::ZValueUnitT;
};

// --- Times and tempi --------------------------------------------------------------------

// Seconds, shown in milliseconds. Default state: 0..1 s, value and default 1.
class ZValueTimeMS : public ZValueUnitT<ZValueNumber<double, double, 0, 0>, ZPrivate::ZTimeMSUnit> {
public:
  ZValueTimeMS();
  using ZValueUnitT::ZValueUnitT;

  // The value becomes the duration.
  bool SetTime(double seconds) override;
  // Adds the tempo-sync panel.
  void CustomizeTextEditor(ZEditTextDialog& dialog) override;
};

// Beats per minute, format "{0} bpm".
class ZValueTempo : public ZValueNumber<double, double, 0, 0> {
public:
  ZValueTempo(const ZTypeStorage<double>& storage, double min, double max);

  // 60 / max(seconds, 1) beats per minute.
  bool SetTime(double seconds) override;
};

// --- Frequencies -----------------------------------------------------------------------

// Hertz; Increase moves along the ratio. Default state: 20..20000 Hz, value
// and default 1000, inc 1, maxinc 100. Typed "kHz" multiplies by 1000.
class ZValueFrequencyLinear : public ZValueUnitT<ZValueNumber<double, double, 0, 1>, ZPrivate::ZFrequencyUnit> {
public:
  ZValueFrequencyLinear();
  using ZValueUnitT::ZValueUnitT;

  // 1 / seconds; false and no change for durations that are not positive.
  bool SetTime(double seconds) override;
  // The piano panel, when the range reaches into 20..20000 Hz.
  void CustomizeTextEditor(ZEditTextDialog& dialog) override;
};

// The decimal logarithm of hertz. Default state: log10 20 .. log10 20000,
// value and default log10 440. A typed frequency that is not positive is
// refused (SetText_ false, ParseRatioText 0).
class ZValueFrequencyLog : public ZValueUnitT<ZValueNumber<double, double, 0, 0>, ZPrivate::ZFrequencyLogUnit> {
public:
  ZValueFrequencyLog();
  using ZValueUnitT::ZValueUnitT;

  bool SetTime(double seconds) override;
  void CustomizeTextEditor(ZEditTextDialog& dialog) override;
};

// A shift of N * v^3 hertz held as v in -1..1 (the ratio texts assume that
// range).
template <int N>
class ZValueFrequencyShiftT : public ZValueNumber<double, double, 0, 0> {
public:
  using ZValueNumber::ZValueNumber;

  ZStringT<60> GetText_() const override { return ZFREQUENCYTOSTRING(Hertz(GetValue())); }
  bool SetText_(const ZStringT<60>& text) override { return ChangeTo(Parse(text)); }
  ZStringT<60> GetRatioText(double ratio) const override { return ZFREQUENCYTOSTRING(Hertz(2 * ratio - 1)); }
  double ParseRatioText(const ZStringT<60>& text) const override {
    double v = Parse(text);
    if (!(v > -1)) v = -1;
    if (v > 1) v = 1;
    return v * 0.5 + 0.5;
  }

private:
  static double Hertz(double v) { return N * (v * v * v); }
  // sign(f) * cbrt(|f| / N) of the typed number f.
  static double Parse(const ZStringT<60>& text) {
    const double f = text.GetDouble();
    if (f == 0) return 0;
    const double root = std::cbrt(std::fabs(f) / N);
    return f < 0 ? -root : root;
  }
};

// --- Levels --------------------------------------------------------------------------------

// Linear gain shown in decibels ("silence" near 0). Default state: 0..1,
// value and default 1.
class ZValueVolume : public ZValueUnitT<ZValueNumber<double, double, 0, 0>, ZPrivate::ZVolumeUnit> {
public:
  ZValueVolume();
  using ZValueUnitT::ZValueUnitT;
};

// The square root of the linear gain, shown in decibels of its square; the
// ratio is linear in the root.
class ZValueVolumeSqr : public ZValueUnitT<ZValueNumber<double, double, 0, 0>, ZPrivate::ZVolumeSqrUnit> {
public:
  using ZValueUnitT::ZValueUnitT;
};

// Decibels, format "{+0.2} dB".
class ZValueGain : public ZValueNumber<double, double, 0, 0> {
public:
  ZValueGain(const ZTypeStorage<double>& storage, double min, double max);
};

// Decibels whose fill starts in the middle; the gain parameter's range.
class ZValueGainCO : public ZValueGain {
public:
  explicit ZValueGainCO(const ZTypeStorage<double>& storage, double min = -24, double max = 24);
};

// --- Positions -------------------------------------------------------------------------------

// -1 (left) .. 1 (right), fill from the middle. Default state: -1..1, value
// 0.
class ZValuePanorama : public ZValueUnitT<ZValueNumber<double, double, 0, 0>, ZPrivate::ZPanoramaUnit> {
public:
  ZValuePanorama();
  ZValuePanorama(const ZTypeStorage<double>& storage, double min, double max);
};

// Semitones, format "{0;+.02}", fill from the middle; "0" near zero.
class ZValuePitch : public ZValueNumber<double, double, 0, 0> {
public:
  ZValuePitch(const ZTypeStorage<double>& storage, double min, double max);

  ZStringT<60> GetText_() const override;
  ZStringT<60> GetRatioText(double ratio) const override;
};

// A fraction of a full turn, shown in degrees and percent.
class ZValueDegrees01 : public ZValueUnitT<ZValueNumber<double, double, 0, 0>, ZPrivate::ZPhaseUnit> {
public:
  using ZValueUnitT::ZValueUnitT;
};

// --- Texts through the ratio --------------------------------------------------------------------

// A number whose value texts are its ratio texts, so a derived type defines
// only GetRatioText and ParseRatioText.
class ZValueDouble_TextViaRatio : public ZValueNumber<double, double, 0, 0> {
public:
  using ZValueNumber::ZValueNumber;

  ZStringT<60> GetText_() const override { return GetRatioText(GetRatio()); }
  bool SetText_(const ZStringT<60>& text) override { return SetRatio(ParseRatioText(text)); }
};

// A ratio: values from 1 up are "x : 1", N means "Infinity", values below 1
// mirror into inverse ratios ("1 : 2 - x").
template <int N>
class ZValueRatioT : public ZValueDouble_TextViaRatio {
public:
  using ZValueDouble_TextViaRatio::ZValueDouble_TextViaRatio;

  ZStringT<60> GetRatioText(double ratio) const override {
    const double x = RatioToValue(ratio);
    if (std::fabs(x - N) < 1e-10) return "Infinity";
    if (x + 1e-10 >= 1) return ZStringFormatter("{0.2} : 1").arg(x).GetString();
    return ZStringFormatter("1 : {0.2}").arg(2 - x).GetString();
  }
  double ParseRatioText(const ZStringT<60>& text) const override {
    double field = 0;
    ZStringScanner scanner("1 : {0}", text);
    scanner.arg(field);
    return ValueToRatio(scanner.GetFieldCount() == 1 ? 2 - field : text.GetDouble());
  }
};

// --- Plain formats ---------------------------------------------------------------------------------

// Two decimals. Default state: 0..1, value 0.
class ZValueDouble2 : public ZValueNumber<double, double, 0, 0> {
public:
  ZValueDouble2();
  ZValueDouble2(const ZTypeStorage<double>& storage, double min, double max);
};

// Four decimals.
class ZValueDouble4 : public ZValueNumber<double, double, 0, 0> {
public:
  ZValueDouble4(const ZTypeStorage<double>& storage, double min, double max);
};

// --- Stepped values ------------------------------------------------------------------------------------

// Multiples of a step: EnsureRange rounds to the nearest step (halves up),
// always setting the changed flag, then limits to the range. Step 0.01 unless
// set; the definition key "step" sets it.
class ZValueStepDouble : public ZValueNumber<double, double, 0, 0> {
public:
  using ZValueNumber::ZValueNumber;

  // Takes a positive step whose reciprocal is finite; others are ignored.
  void SetStep(double step);
  double GetStep() const { return Step; }

  void LoadDefinition(ZXmlItem& item) override;
  void EnsureRange() override;

private:
  double Step = 0.01;
  double Reciprocal = 100;
};

// An oscillator shape position 0..15, shown as the shape's name. Default
// state: value and default 5.
class ZValueSignalGeneratorShape : public ZValueStepDouble {
public:
  ZValueSignalGeneratorShape();
  // Range 0..15, default the storage's value, inc 0.01, maxinc 0.1.
  explicit ZValueSignalGeneratorShape(const ZTypeStorage<double>& storage);

  ZStringT<60> GetText_() const override;
  // The shape text of 15 * ratio.
  ZStringT<60> GetRatioText(double ratio) const override;
};

// --- Integer variants -------------------------------------------------------------------------------------

// An integer with a forced sign, "{+0}". Default range 0..1.
class ZValueIntSigned : public ZValueNumber<int, int, 1, 0> {
public:
  ZValueIntSigned();
  explicit ZValueIntSigned(const ZTypeStorage<int>& storage, int min = 0, int max = 1);
};

// An integer shown and typed one higher than stored (index 0 reads "1").
class ZValuePlus1 : public ZValueNumber<int, int, 1, 0> {
public:
  using ZValueNumber::ZValueNumber;

  ZStringT<60> GetText_() const override;
  bool SetText_(const ZStringT<60>& text) override;
  ZStringT<60> GetRatioText(double ratio) const override;
  double ParseRatioText(const ZStringT<60>& text) const override;
  ZStringT<60> GetAvailableValueText(int index) const override;
  bool SetAvailableValue(int index) override;
};

// An exponent k shown as 2^k; a typed number n stores floor(log2 n) (0 below
// 2).
class ZValuePow2 : public ZValueNumber<int, int, 1, 0> {
public:
  using ZValueNumber::ZValueNumber;

  ZStringT<60> GetText_() const override;
  bool SetText_(const ZStringT<60>& text) override;
  ZStringT<60> GetRatioText(double ratio) const override;
  double ParseRatioText(const ZStringT<60>& text) const override;
};

// An integer with its own text at one special value ("Off").
class ZValueIntWithSpecialValue0 : public ZValueNumber<int, int, 1, 0> {
public:
  ZValueIntWithSpecialValue0(const ZTypeStorage<int>& storage, int specialValue, const ZStringT<60>& specialText,
                             int min, int max);

  ZStringT<60> GetText_() const override;
  ZStringT<60> GetAvailableValueText(int index) const override;

  int SpecialValue;
  ZStringT<60> SpecialText;
};
