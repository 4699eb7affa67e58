#pragma once
// Gain, volume and frequency variants of the continuous parameter:
//  - ZParameterGainT<ZValueGainCO>: a gain in decibels (-24..+24 dB,
//    default 0 dB, the middle of the range as the display's zero point);
//  - ZParameterVolumeSqrT<ZValueVolumeSqr>: a volume whose value is the
//    square root of the linear gain;
//  - ZParameterVolumeT<ZValueVolume>: a volume whose value is the linear
//    gain;
//  - ZParameterFrequency_StoreLogT<P>: a log-scaled frequency (20..20000
//    Hz, "Off" at one end) stored in documents as its decimal logarithm;
//  - ZParameterFrequency_GetSetT<P>: a frequency in hertz with setters.
// The three gain kinds answer SetGain (multiply the gain by a factor) and
// ProcessGainParameter (the block's linear gain ramp from the previous to
// the processing value) and ProcessGainGlide (a glide of a fixed count of
// samples, which the block helpers use). Everything else is the continuous
// parameter's.
//
// Threads: SetGain belongs to the owner's thread and takes no lock;
// ProcessGainParameter and ProcessGainGlide run on the audio thread once
// per block, allocate nothing and throw nothing.
#include <algorithm>

#include "dsp/ZSampleGlide.h"
#include "plugin/ZParameterDouble.h"

namespace ZPrivate {

// How a kind's value maps to a linear gain (Gain) and how multiplying the
// gain by a factor moves the value (Scale).
struct ZDecibelGainForm {
  // 10^(x / 20).
  static double Gain(double x) { return std::exp(x * 0.11512925464970228); }
  // x + 20 log10(factor).
  static double Scale(double x, double factor) { return x + std::log(factor) * 8.685889638065037; }
  static constexpr bool Linear = false;
};
struct ZSquareRootGainForm {
  static double Gain(double x) { return x * x; }
  static double Scale(double x, double factor) { return std::fabs(x) * std::sqrt(factor); }
  static constexpr bool Linear = false;
};
struct ZLinearGainForm {
  static double Gain(double x) { return x; }
  static double Scale(double x, double factor) { return x * factor; }
  static constexpr bool Linear = true;
};

// The ramp over count samples from the previous to the current value,
// times factor. When they are 1e-10 or more apart: start = G(previous) *
// factor, step towards G(current) * factor, previous = current, true.
// Otherwise (and for a block without samples, which keeps the ramp for the
// next block): start at the current gain, step 0, false.
template <class Form>
bool ZGainRamp(double& previous, double current, int count, double& start, double& step, double factor) {
  if (count > 0 && ZDoubleDiffers(current, previous)) {
    start = Form::Gain(previous) * factor;
    if constexpr (Form::Linear)
      step = factor * (current - previous) / count;
    else
      step = (Form::Gain(current) * factor - start) / count;
    previous = current;
    return true;
  }
  start = Form::Gain(count > 0 ? current : previous) * factor;
  step = 0;
  return false;
}

}  // namespace ZPrivate

// The common body of the gain kinds over their value type and gain form.
template <class V, class Form>
class ZParameterGainFormT : public ZParameterDoubleT<V, double> {
public:
  using ZParameterDoubleT<V, double>::ZParameterDoubleT;

  // The value moved by the factor (the form's Scale), limited to max, then
  // to min (a NaN from a factor that is not positive gives min), becomes
  // the edited and processing value. No event runs. True.
  bool SetGain(double factor) override {
    const double value = Form::Scale(double(this->GetEditedValue()), factor);
    this->SetEditedAndProcessing(ZPrivate::ZLimitDoubleToRange(value, this->GetMin(), this->GetMax()));
    return true;
  }
  // The linear gain at the block's first sample (start) and its increment
  // per sample (step), times factor; true when it ramps. Audio thread.
  bool ProcessGainParameter(int count, double& start, double& step, double factor) override {
    return ZPrivate::ZGainRamp<Form>(this->Previous, this->LoadProcessing(), count, start, step, factor);
  }
  // The glide runs over the values, each sample's through the form. A
  // block without samples keeps it for the next block.
  int ProcessGainGlide(int count, float* gains, double& constant, double factor) override {
    if (count <= 0) {
      constant = Form::Gain(double(this->Previous)) * factor;
      return 0;
    }
    double previous = double(this->Previous);
    mGlide.Follow(previous, double(this->LoadProcessing()));
    this->Previous = decltype(this->Previous)(previous);
    const int n = std::min(count, mGlide.Remaining());
    for (int i = 0; i < n; ++i) gains[i] = float(Form::Gain(mGlide.ValueAhead(i)) * factor);
    mGlide.Advance(n);
    constant = Form::Gain(mGlide.Target()) * factor;
    return n;
  }
  // A set-up starts from the edited value with no glide under way.
  void InitializeByEdited() override {
    ZParameterDoubleT<V, double>::InitializeByEdited();
    mGlide.Reset(double(this->Previous));
  }
  void CopyValueToPrevious() override {
    ZParameterDoubleT<V, double>::CopyValueToPrevious();
    mGlide.Reset(double(this->Previous));
  }
  // A glide still under way (the processing value may equal the previous
  // one already). Audio thread.
  bool IsGainGliding() const { return mGlide.Remaining() > 0; }
  // The glide's state, for a caller that runs one block's samples through
  // the gain more than once (each pass from the same start). Audio thread.
  const ZSampleGlide& GetGainGlide() const { return mGlide; }
  void SetGainGlide(const ZSampleGlide& glide) { mGlide = glide; }

private:
  ZSampleGlide mGlide;
};

template <class V>
class ZParameterGainT : public ZParameterGainFormT<V, ZPrivate::ZDecibelGainForm> {
public:
  // -24..+24 dB, default 0 dB, origin in the middle.
  ZParameterGainT() : ZParameterGainFormT<V, ZPrivate::ZDecibelGainForm>(-24.0, 24.0) { this->Value.Origin = 0.5; }
};

template <class V>
class ZParameterVolumeSqrT : public ZParameterGainFormT<V, ZPrivate::ZSquareRootGainForm> {};

template <class V>
class ZParameterVolumeT : public ZParameterGainFormT<V, ZPrivate::ZLinearGainForm> {};

// A continuous parameter that holds a frequency as its decimal logarithm;
// no operation of P changes.
template <class P>
class ZParameterFrequency_GetSetLogT : public P {};

// A frequency parameter over the parameter class P, read and written in
// hertz; it replaces no operation of P.
template <class P>
class ZParameterFrequency_GetSetT : public P {
public:
  double GetFrequency() const { return double(this->GetEditedValue()); }
  double GetProcessingFrequency() const { return double(this->GetProcessingValue()); }
  // Edited and processing value, limited to the range; no change event.
  void SetFrequency(double hertz) {
    if (!(hertz == hertz)) hertz = double(this->Value.Default);
    hertz = hertz < this->GetMin() ? this->GetMin() : (hertz > this->GetMax() ? this->GetMax() : hertz);
    this->SetEditedAndProcessing(hertz);
  }
};

// P is ZParameterDoubleT over ZPrivate::ZValueFrequencyMinOffLog or
// ZPrivate::ZValueFrequencyMaxOffLog.
template <class P>
class ZParameterFrequency_StoreLogT : public P {
public:
  // 20..20000 Hz, "Off" at the value type's end.
  ZParameterFrequency_StoreLogT() : P(20.0, 20000.0) { this->Value.OffText = "Off"; }

  // log10(f): 1000 Hz is stored as 3.
  double TransformToStore(double frequency) override { return std::log10(frequency); }
  // 10^s, snapped to the range's ends within 0.0001 Hz, so the ends (where
  // "Off" shows) survive the logarithm exactly. The power of ten itself
  // (not e^(s ln 10)), so that a loaded value saves back to the same digits.
  double TransformFromStore(double stored) override {
    const double frequency = std::pow(10.0, stored);
    if (frequency < this->GetMin() + 0.0001) return this->GetMin();
    if (frequency > this->GetMax() - 0.0001) return this->GetMax();
    return frequency;
  }
};

using ZParameterFrequencyMinOff_StoreLog =
    ZParameterFrequency_StoreLogT<ZParameterDoubleT<ZPrivate::ZValueFrequencyMinOffLog, double> >;
using ZParameterFrequencyMaxOff_StoreLog =
    ZParameterFrequency_StoreLogT<ZParameterDoubleT<ZPrivate::ZValueFrequencyMaxOffLog, double> >;

extern template class ZParameterGainFormT<ZValueGainCO, ZPrivate::ZDecibelGainForm>;
extern template class ZParameterGainFormT<ZValueVolumeSqr, ZPrivate::ZSquareRootGainForm>;
extern template class ZParameterGainFormT<ZValueVolume, ZPrivate::ZLinearGainForm>;
extern template class ZParameterGainT<ZValueGainCO>;
extern template class ZParameterVolumeSqrT<ZValueVolumeSqr>;
extern template class ZParameterVolumeT<ZValueVolume>;
extern template class ZParameterFrequency_StoreLogT<ZParameterDoubleT<ZPrivate::ZValueFrequencyMinOffLog, double> >;
extern template class ZParameterFrequency_StoreLogT<ZParameterDoubleT<ZPrivate::ZValueFrequencyMaxOffLog, double> >;
