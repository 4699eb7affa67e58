#pragma once
// What the host-adapter fuzz targets share: a small stereo plug-in with two
// parameters and MIDI in and out (MIDI thru), and a reader that takes
// values from the input bytes (zeros once they run out).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "plugin/ZAudioPlugin.h"
#include "plugin/ZParameterBool.h"
#include "plugin/ZParameterDouble.h"

namespace ZFuzzHost {

// Stereo, two parameters, MIDI in and out with MIDI thru.
class ZFuzzHostPlugin : public ZAudioPlugin {
public:
  explicit ZFuzzHostPlugin(const ZPluginCreateParams& params) : ZAudioPlugin(params) {
    Mix.SetD(this, "Mix", "Mix", "");
    Mode.SetB(this, "Mode", "Mode", "", false);
    SetMaximumChannels(2);
    SetOption(OptionMIDIInput, true);
    SetOption(OptionMIDIOutput, true);
    SetMIDIThru(true);
  }
  void LoadUpdate() override { ZAudioPlugin::LoadUpdate(); }
  void LoadUpdateGUI() override { ZAudioPlugin::LoadUpdateGUI(); }
  void ProcessBasicPlugin(float** inputs, float** outputs, int samples) override {
    const float gain = float(Mix.GetProcessingValue());
    for (int c = 0; c < 2; ++c)
      if (inputs[c] && outputs[c])
        for (int i = 0; i < samples; ++i) outputs[c][i] = inputs[c][i] * gain;
  }
  ZParameterDoubleT<ZValuePercents, double> Mix{0.0, 1.0};
  ZParameterBool Mode;
};

class ZFuzzReader {
public:
  ZFuzzReader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
  template <class T>
  T Take() {
    T value{};
    const size_t n = sizeof(T) < mSize - mPosition ? sizeof(T) : mSize - mPosition;
    std::memcpy(&value, mData + mPosition, n);
    mPosition += n;
    return value;
  }
  bool Done() const { return mPosition >= mSize; }

private:
  const uint8_t* mData;
  size_t mSize;
  size_t mPosition = 0;
};

}  // namespace ZFuzzHost
