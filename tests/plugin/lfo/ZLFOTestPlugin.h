#pragma once
// A plug-in for the modulator tests: two parameters of its own and two
// modulators, set up at 48 kHz.
#include "plugin/lfo/ZLFO.h"
#include "support/ZAudioPluginTest.h"

namespace ZLFOTestSupport {

using Percent = ZParameterDoubleT<ZValuePercents, double>;

class LFOPlugin : public TestAudioPlugin {
public:
  explicit LFOPlugin(int inputs = 1, bool arpeggiator = false) {
    Gain.SetD(this, "Gain", "", "");
    Mix.SetD(this, "Mix", "", "");
    SetLFOCount(2);
    SetInputBusCount(inputs);
    SetOption(OptionArpeggiator, arpeggiator);
    InitializePlugin();
    SetUpAt(48000);
  }
  ~LFOPlugin() override { DestroyPlugin(); }

  ZAudioPlugin::ZLFO& LFO(int i = 0) { return *GetLFOs()[i]; }
  // A binding of modulator i to target with the range rule mode around
  // base value b, range r and maximum m.
  ZAudioPlugin::ZLFOParameter& Bind(ZParameter& target, int mode = 4, double b = 0, double r = 1, double m = 1,
                                    int i = 0) {
    auto* binding = new ZAudioPlugin::ZLFOParameter(*this);
    binding->TargetIndex = GetParameterIndex(target);
    binding->TargetID = ZStringT<60>(target.GetIdentifier());
    binding->RangeMode = mode;
    binding->Value.SetEditedAndProcessing(b);
    binding->Range.SetEditedAndProcessing(r);
    binding->MaxValue.SetEditedAndProcessing(m);
    LFO(i).Bindings.Add(binding);
    LFO(i).PrepareParameters();
    return *binding;
  }

  Percent Gain{0.0, 1.0};
  Percent Mix{0.0, 1.0};
};

}  // namespace ZLFOTestSupport
