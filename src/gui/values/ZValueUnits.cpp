/*
 * Turns typed text into stored unit values and supplies the constructor defaults, time conversions
 * and special texts of the unit value types. The Parse functions in ZPrivate feed the ZValueUnitT
 * template's SetText_ and ParseRatioText, so each unit's conversion lives in one place. Frequency
 * and time values optionally add panels to their text dialog through ZValueHooks, and the integer
 * variants shift, exponentiate or replace the text of the stored number. The stepped value rounds
 * to its step inside EnsureRange before the base limits the range.
 */
#include "gui/values/ZValueUnits.h"

#include <algorithm>

#include "data/ZXmlItem.h"

namespace {

// ln(10) / 20: decibels to the natural logarithm of a gain.
constexpr double LnPerDecibel = 0.11512925464970228;

// The piano panel goes to frequency ranges that reach into the audible
// 20..20000 Hz.
void AddPianoPanel(ZEditTextDialog& dialog, double lowestHz, double highestHz) {
  // Only a range overlapping 20..20000 Hz gets the panel, and only when the hook is set; for
  // example, a 1..15 Hz range gets none.
  if (highestHz > 20 && lowestHz < 20000 && ZValueHooks::AddPianoPanel)
    ZValueHooks::AddPianoPanel(dialog, lowestHz, highestHz);
}

// The texts of a zero gain ("silence", and "-inf" without the unit) stand
// for the gain 0: read as typed decibels they would give 0 dB, so the text
// of silence would parse back to full level.
bool ZVolumeZeroText(const ZStringT<60>& text) {
  // Surrounding whitespace is cut first, so " silence " still matches; the comparisons are exact
  // otherwise.
  ZStringT<60> trimmed = text;
  trimmed.CutOffFromBeginningT(ZStringT<60>::CutOffClassificators::Whitespace());
  trimmed.CutOffFromEndT(ZStringT<60>::CutOffClassificators::Whitespace());
  return trimmed.Compare(ZStringT<60>("silence")) == 0 || trimmed.Compare(ZStringT<60>("-inf")) == 0 ||
         trimmed.Compare(ZStringT<60>("-inf dB")) == 0;
}

}  // namespace

namespace ZPrivate {

bool ZPercentUnit::Parse(const ZStringT<60>& text, double& fraction) {
  // Typed percent to fraction: "50" gives 0.5; always accepted.
  fraction = text.GetDouble() * 0.01;
  return true;
}

bool ZTimeMSUnit::Parse(const ZStringT<60>& text, double& seconds) {
  // Typed milliseconds to seconds: "250" gives 0.25.
  seconds = text.GetDouble() * 0.001;
  return true;
}

bool ZFrequencyUnit::Parse(const ZStringT<60>& text, double& hertz) {
  hertz = ZSTRINGTOFREQUENCY(text);
  return true;
}

bool ZFrequencyLogUnit::Parse(const ZStringT<60>& text, double& logHertz) {
  const double hertz = ZSTRINGTOFREQUENCY(text);
  // Rejects zero, negative and NaN frequencies, where log10 has no finite real result, so SetText_
  // changes nothing.
  if (!(hertz > 0)) return false;
  logHertz = std::log10(hertz);
  return true;
}

bool ZVolumeUnit::Parse(const ZStringT<60>& text, double& gain) {
  // Decibels to linear gain: -6 dB gives exp(-6 * 0.1151) ≈ 0.501, and 0 dB gives 1.
  gain = ZVolumeZeroText(text) ? 0.0 : std::exp(text.GetDouble() * LnPerDecibel);
  return true;
}

bool ZVolumeSqrUnit::Parse(const ZStringT<60>& text, double& root) {
  // The root of the gain: -6 dB gives sqrt(0.501) ≈ 0.708, which squares back to the gain that
  // Text shows.
  root = ZVolumeZeroText(text) ? 0.0 : std::sqrt(std::exp(text.GetDouble() * LnPerDecibel));
  return true;
}

bool ZPanoramaUnit::Parse(const ZStringT<60>& text, double& pan) {
  pan = text.GetDouble() * 0.01;
  return true;
}

bool ZPhaseUnit::Parse(const ZStringT<60>& text, double& turns) {
  // Degrees to turns: 90 gives 0.25.
  turns = text.GetDouble() / 360;
  return true;
}

}  // namespace ZPrivate

// --- Percentages, times, tempi ---------------------------------------------------------

ZValuePercentsCO::ZValuePercentsCO(const ZTypeStorage<double>& storage, double min, double max)
    : ZValuePercents(storage, min, max) {
  Origin = 0.5;
}

ZValueTimeMS::ZValueTimeMS() : ZValueUnitT(ZTypeStorage<double>(1.0, 1), 0.0, 1.0) {}

bool ZValueTimeMS::SetTime(double seconds) {
  ForceValue(seconds);
  return true;
}

void ZValueTimeMS::CustomizeTextEditor(ZEditTextDialog& dialog) {
  if (ZValueHooks::AddTempoSyncPanel) ZValueHooks::AddTempoSyncPanel(dialog);
}

ZValueTempo::ZValueTempo(const ZTypeStorage<double>& storage, double min, double max)
    : ZValueNumber(storage, min, max) {
  Format = "{0} bpm";
}

bool ZValueTempo::SetTime(double seconds) {
  // The duration is raised to at least 1 s, so the tempo never exceeds 60 bpm and there is no
  // division by zero: 2 s gives 30 bpm, and 0.5 s gives 60.
  ForceValue(60 / std::max(seconds, 1.0));
  return true;
}

// --- Frequencies ------------------------------------------------------------------------------

ZValueFrequencyLinear::ZValueFrequencyLinear() : ZValueUnitT(ZTypeStorage<double>(1000.0, 1), 20.0, 20000.0) {
  Inc = 1;
  MaxInc = 100;
}

bool ZValueFrequencyLinear::SetTime(double seconds) {
  // Durations up to 1e-10 s, and NaN, are refused with false; otherwise 0.002 s becomes 500 Hz.
  if (!(seconds - 1e-10 > 0)) return false;
  ForceValue(1 / seconds);
  return true;
}

void ZValueFrequencyLinear::CustomizeTextEditor(ZEditTextDialog& dialog) { AddPianoPanel(dialog, Min, Max); }

ZValueFrequencyLog::ZValueFrequencyLog()
    : ZValueUnitT(ZTypeStorage<double>(2.6434526764861874, 1), 1.3010299956639813, 4.301029995663981) {}

bool ZValueFrequencyLog::SetTime(double seconds) {
  if (!(seconds - 1e-10 > 0)) return false;
  // The same guard as the linear frequency; 0.01 s stores log10(100) = 2.
  ForceValue(std::log10(1 / seconds));
  return true;
}

void ZValueFrequencyLog::CustomizeTextEditor(ZEditTextDialog& dialog) {
  // Min and Max hold logarithms, so they are raised back to hertz for the panel's range check.
  AddPianoPanel(dialog, std::pow(10.0, Min), std::pow(10.0, Max));
}

// --- Levels and positions ------------------------------------------------------------------------

ZValueVolume::ZValueVolume() : ZValueUnitT(ZTypeStorage<double>(1.0, 1), 0.0, 1.0) {}

ZValueGain::ZValueGain(const ZTypeStorage<double>& storage, double min, double max)
    : ZValueNumber(storage, min, max) {
  Format = "{+0.2} dB";
}

ZValueGainCO::ZValueGainCO(const ZTypeStorage<double>& storage, double min, double max)
    : ZValueGain(storage, min, max) {
  Origin = 0.5;
}

ZValuePanorama::ZValuePanorama() : ZValuePanorama(ZTypeStorage<double>(0.0, 1), -1.0, 1.0) {}

ZValuePanorama::ZValuePanorama(const ZTypeStorage<double>& storage, double min, double max)
    : ZValueUnitT(storage, min, max) {
  Origin = 0.5;
}

ZValuePitch::ZValuePitch(const ZTypeStorage<double>& storage, double min, double max)
    : ZValueNumber(storage, min, max) {
  Format = "{0;+.02}";
  Origin = 0.5;
}

ZStringT<60> ZValuePitch::GetText_() const {
  // A value within 1e-10 of zero reads "0" instead of going through Format.
  if (std::fabs(GetValue()) < 1e-10) return "0";
  return ZValueNumber::GetText_();
}

ZStringT<60> ZValuePitch::GetRatioText(double ratio) const {
  // The same zero rule, applied to the value the ratio maps to.
  if (std::fabs(RatioToValue(ratio)) < 1e-10) return "0";
  return ZValueNumber::GetRatioText(ratio);
}

// --- Plain formats ------------------------------------------------------------------------------------

ZValueDouble2::ZValueDouble2() { Format = "{0.2}"; }

ZValueDouble2::ZValueDouble2(const ZTypeStorage<double>& storage, double min, double max)
    : ZValueNumber(storage, min, max) {
  Format = "{0.2}";
}

ZValueDouble4::ZValueDouble4(const ZTypeStorage<double>& storage, double min, double max)
    : ZValueNumber(storage, min, max) {
  Format = "{0.4}";
}

// --- Stepped values --------------------------------------------------------------------------------------

void ZValueStepDouble::SetStep(double step) {
  // The reciprocal is computed before the check, so steps that are tiny enough for 1 / step to
  // overflow to infinity are refused along with zero, negative and NaN steps.
  const double reciprocal = 1 / step;
  if (!(step > 0) || !std::isfinite(reciprocal)) return;
  Step = step;
  Reciprocal = reciprocal;
}

void ZValueStepDouble::LoadDefinition(ZXmlItem& item) {
  // The step first, so that the closing EnsureRange rounds to it.
  if (item.HasAttribute("step")) SetStep(item.GetAttribute().GetDouble());
  // The base reads the rest of the definition and ends with EnsureRange, which rounds with the new
  // step.
  ZValueNumber::LoadDefinition(item);
}

void ZValueStepDouble::EnsureRange() {
  // Round to the nearest step, halves up: with step 0.25, a value of 0.6 gives floor(2.9) = 2, so
  // 0.5; the range limit afterwards can leave a bound that is not a multiple of the step.
  Storage.Set(std::floor(GetValue() * Reciprocal + 0.5) * Step);
  ZValueNumber::EnsureRange();
}

ZValueSignalGeneratorShape::ZValueSignalGeneratorShape()
    : ZValueSignalGeneratorShape(ZTypeStorage<double>(5.0, 1)) {}

ZValueSignalGeneratorShape::ZValueSignalGeneratorShape(const ZTypeStorage<double>& storage)
    : ZValueStepDouble(storage, 0.0, 15.0) {
  Inc = 0.01;
  MaxInc = 0.1;
}

ZStringT<60> ZValueSignalGeneratorShape::GetText_() const {
  // Without the hook, the stepped number's own text is used.
  if (ZValueHooks::GetShapeText) return ZValueHooks::GetShapeText(GetValue());
  return ZValueStepDouble::GetText_();
}

ZStringT<60> ZValueSignalGeneratorShape::GetRatioText(double ratio) const {
  // The shape position is 15 * ratio regardless of Min and Max; ratio 0.2 gives position 3.
  if (ZValueHooks::GetShapeText) return ZValueHooks::GetShapeText(15 * ratio);
  return ZValueStepDouble::GetRatioText(ratio);
}

// --- Integer variants --------------------------------------------------------------------------------------

ZValueIntSigned::ZValueIntSigned() { Format = "{+0}"; }

ZValueIntSigned::ZValueIntSigned(const ZTypeStorage<int>& storage, int min, int max)
    : ZValueNumber(storage, min, max) {
  Format = "{+0}";
}

namespace {

// Nearest integer of min + (max - min) * ratio, halves to even.
double RoundedPosition(int min, int max, double ratio) {
  // nearbyint follows the current rounding mode, ties to even by default: 0..3 at ratio 0.5 gives
  // 1.5, which rounds to 2.
  return std::nearbyint(double(min) + (double(max) - double(min)) * ratio);
}

// 2^k, the exponent taken modulo 32.
long long PowerOfTwo(int k) { return 1LL << (k & 31); }

// floor(log2 n) by halving; 0 below 2.
int FloorLog2(int n) {
  int k = 0;
  // Each halving adds one: 10 → 5 → 2 → 1 gives 3; zero and negative numbers give 0.
  for (; n >= 2; n /= 2) ++k;
  return k;
}

}  // namespace

// Stored 0 is shown as "1".
ZStringT<60> ZValuePlus1::GetText_() const { return FormatValue((long long)GetValue() + 1); }

// Typed "4" stores 3.
bool ZValuePlus1::SetText_(const ZStringT<60>& text) { return ChangeTo(ToStored(double(ParseNumber(text)) - 1)); }

ZStringT<60> ZValuePlus1::GetRatioText(double ratio) const {
  // The rounded ratio position is stored-shifted and then shown one higher: 0..9 at ratio 1 gives
  // "10".
  return FormatValue((long long)ToStored(RoundedPosition(Min, Max, ratio)) + 1);
}

double ZValuePlus1::ParseRatioText(const ZStringT<60>& text) const {
  return ValueToRatio(double(ParseNumber(text)) - 1);
}

ZStringT<60> ZValuePlus1::GetAvailableValueText(int index) const {
  // Available value i is Min + i, shown one higher; the long long sum avoids int overflow.
  return FormatValue((long long)Min + index + 1);
}

// The inverse of the text above: index i stores Min + i.
bool ZValuePlus1::SetAvailableValue(int index) { return WriteValue(ToStored(double(Min) + index)); }

// Stored 10 shows 1024; the exponent wraps modulo 32, so 33 shows 2.
ZStringT<60> ZValuePow2::GetText_() const { return FormatValue(PowerOfTwo(GetValue())); }

// Typed 1000 stores 9, which shows 512, so a number that is not a power of two is rounded down;
// typed 0 stores 0, which shows 1.
bool ZValuePow2::SetText_(const ZStringT<60>& text) { return ChangeTo(FloorLog2(ParseNumber(text))); }

ZStringT<60> ZValuePow2::GetRatioText(double ratio) const {
  return FormatValue(PowerOfTwo(ToStored(RoundedPosition(Min, Max, ratio))));
}

double ZValuePow2::ParseRatioText(const ZStringT<60>& text) const {
  // Typed numbers map through the same floor log2 before taking the ratio, leaving the value
  // unchanged.
  return ValueToRatio(FloorLog2(ParseNumber(text)));
}

ZValueIntWithSpecialValue0::ZValueIntWithSpecialValue0(const ZTypeStorage<int>& storage, int specialValue,
                                                       const ZStringT<60>& specialText, int min, int max)
    : ZValueNumber(storage, min, max), SpecialValue(specialValue), SpecialText(specialText) {}

ZStringT<60> ZValueIntWithSpecialValue0::GetText_() const {
  // Only the exact special value shows SpecialText; every other value uses the number format.
  if (GetValue() == SpecialValue) return SpecialText;
  return ZValueNumber::GetText_();
}

ZStringT<60> ZValueIntWithSpecialValue0::GetAvailableValueText(int index) const {
  // The list entry at Min + index gets the special text, computed in long long to avoid overflow.
  if ((long long)Min + index == SpecialValue) return SpecialText;
  return ZValueNumber::GetAvailableValueText(index);
}
