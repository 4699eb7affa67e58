// Meter parameters: peak and gain-reduction values written from the audio
// thread with the decay coefficients of the last set-up.
#include "plugin/ZAudioPluginBase.h"
#include "plugin/ZParameterGain.h"

namespace {

template <class P>
void WriteMeter(P& meter, double value) {
  meter.SetEditedAndProcessing(value);
  // Queues nothing when no editor listens; never allocates.
  meter.QueueChangeGUI();
}

template <class P>
double Minimum(const P& meter) {
  return double(meter.Value.Min);
}
template <class P>
double Maximum(const P& meter) {
  return double(meter.Value.Max);
}

}  // namespace

void ZAudioPluginBase::UpdateMeterParameter(ZParameterVolumeSqrT<ZValueVolumeSqr>& meter, double level,
                                            int samples) {
  WriteMeter(meter, MeterVolume(meter.GetEditedValue(), level, samples, mMeterDecay, Minimum(meter), Maximum(meter)));
}

void ZAudioPluginBase::UpdateMeterParameter(ZParameterGainT<ZValueGainCO>& meter, double level, int samples) {
  WriteMeter(meter, MeterGain(meter.GetEditedValue(), level, samples, mMeterFall, Minimum(meter), Maximum(meter)));
}

void ZAudioPluginBase::UpdateMeterGRParameter(ZParameterGainT<ZValueGainCO>& meter, double reduction, int samples) {
  WriteMeter(meter, MeterGainReduction(meter.GetEditedValue(), reduction, samples, mMeterDecay, Minimum(meter),
                                       Maximum(meter)));
}
