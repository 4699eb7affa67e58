#include "support/effect/ZTestEffect.h"

#include <algorithm>
#include <cmath>

namespace {
const char* const ZTestEffectModes[] = {"Normal", "Invert", "Mute"};

// The editor's one control, bound to "Gain".
struct ZTestEffectKnob final : ZControl {
  using ZControl::ZControl;
};

class ZTestEffectWindow final : public ZAudioPlugin::ZPluginWindow {
public:
  ZTestEffectWindow(ZControl& parent, const ZStringT<60>& name, ZTestEffect& plugin)
      : ZPluginWindow(parent, name, plugin) {
    MinSize = ZVector2DT<int>(400, 300);
    CollapsedSize = ZVector2DT<int>(400, 40);
    Knob.Pos = ZVector2DT<int>(100, 100);
    Knob.Size = ZVector2DT<int>(100, 100);
    // Where a layout would leave it: hit tests read these.
    Knob.TotalPos = Knob.Pos;
    Knob.VisibleRect = Knob.ContentRect = ZRectT<int>(0, 0, 99, 99);
    plugin.Gain.RegisterEditor(Knob);
  }
  // Owned by the window, as every child.
  ZTestEffectKnob& Knob = *new ZTestEffectKnob(*this, ZStringT<60>("Knob"));
};
}  // namespace

ZTestEffect::ZTestEffect(const ZPluginCreateParams& params) : ZAudioPlugin(params) {
  Gain.Value.Default = 100.0;
  Gain.Value.SetDefault();
  Gain.SetD(this, "Gain", "Gain", "");
  ModeParameter.SetNames(ZTestEffectModes, 3);
  ModeParameter.SetE(this, "Mode", "Mode", "", 0);
  Swap.SetB(this, "Swap", "Swap", "Exchanges the left and right channels.", false);
  Latency.Value.Min = 0;
  Latency.Value.Max = MaxLatency;
  Latency.SetI(this, "Latency", "Latency", "", 0);
  SetMaximumChannels(2);
  SetOption(OptionMIDIInput, true);
  SetOption(OptionMIDIOutput, true);
  SetMIDIThru(true);
  SetStoredEditorSize(ZVector2DT<int>(1188, 1292));
  for (std::vector<float>& line : mDelay) line.assign(size_t(MaxLatency + 1), 0.0f);
}

void ZTestEffect::Setup() {
  ZAudioPlugin::Setup();
  ZGuard("ZTestEffect::Setup", [this] {
    ZLockerT<1> processing(GetProcessingLock(), true, 1);
    mDelaySamples = std::clamp(Latency.GetInt(), 0, MaxLatency);
    mDelayPosition = 0;
    for (std::vector<float>& line : mDelay) std::fill(line.begin(), line.end(), 0.0f);
  });
}

void ZTestEffect::ProcessBasicPlugin(float** inputs, float** outputs, int samples) {
  if (!inputs || !outputs || !inputs[0] || !outputs[0]) return;
  const int mode = int(std::lround(ModeParameter.GetParameterProcessing() * 2.0));
  double gain = Gain.GetProcessingValue() / 100.0;
  if (mode == Invert) gain = -gain;
  if (mode == Mute) gain = 0.0;
  const bool swap = Swap.GetParameterProcessing() > 0.5;
  float* inL = inputs[0];
  float* inR = inputs[1] ? inputs[1] : inputs[0];
  if (swap) std::swap(inL, inR);
  float* outs[2] = {outputs[0], outputs[1] ? outputs[1] : outputs[0]};
  const float* ins[2] = {inL, inR};
  const int size = MaxLatency + 1;
  int position = mDelayPosition;
  for (int i = 0; i < samples; ++i) {
    float out[2];
    for (int c = 0; c < 2; ++c) {
      float* line = mDelay[c].data();
      line[position] = ins[c][i];
      int read = position - mDelaySamples;
      if (read < 0) read += size;
      out[c] = float(line[read] * gain);
    }
    outs[0][i] = out[0];
    outs[1][i] = out[1];
    if (++position == size) position = 0;
  }
  mDelayPosition = position;
}

ZAudioPlugin::ZPluginWindow* ZTestEffect::CreatePluginWindowObject(ZControl& parent, const ZStringT<60>& name) {
  return new ZTestEffectWindow(parent, name, *this);
}

ZAudioPlugin* ZCreateTestEffect(const ZPluginCreateParams& params) { return new ZTestEffect(params); }
