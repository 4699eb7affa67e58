#pragma once
// The test effect: a small real plug-in behind the host adapters and the
// offline host. Stereo in and out; "Gain" (0 to 200 %, default 100 %),
// "Mode" (Normal, Invert, Mute), "Swap" (exchanges left and right; it has a
// help text) and "Latency" (0 to 4096 samples, reported to the host and
// delayed by); MIDI in with MIDI thru; a headless editor of 1188 x 1292
// pixels with the "Gain" control at (100, 100)-(199, 199).
//
// Processing allocates nothing and takes no lock; the delay line is sized
// at set-up.
#include <memory>
#include <vector>

#include "editor/ZPluginWindow.h"
#include "gui/values/ZValueList.h"
#include "gui/values/ZValueUnits.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZParameterBool.h"
#include "plugin/ZParameterDouble.h"
#include "plugin/ZParameterInt.h"

class ZTestEffect : public ZAudioPlugin {
public:
  enum Mode : int { Normal = 0, Invert = 1, Mute = 2 };
  static constexpr int MaxLatency = 4096;

  explicit ZTestEffect(const ZPluginCreateParams& params);

  int GetLatency() override { return Latency.GetInt(); }
  int GetTailSamples() override { return Latency.GetInt(); }
  void Setup() override;
  void ProcessBasicPlugin(float** inputs, float** outputs, int samples) override;
  ZPluginWindow* CreatePluginWindowObject(ZControl& parent, const ZStringT<60>& name) override;
  bool InitializeZWindows() override { return true; }
  void LoadUpdate() override { ZAudioPlugin::LoadUpdate(); }
  void LoadUpdateGUI() override { ZAudioPlugin::LoadUpdateGUI(); }

  ZParameterDoubleT<ZValuePercents, double> Gain{0.0, 200.0};
  ZParameterEnumBaseT<ZValueStaticStringList> ModeParameter;
  ZParameterBool Swap;
  ZParameterIntT<ZValueNumber<int, int, 1, 0>> Latency;

private:
  // Per channel: a ring of MaxLatency + 1 samples.
  std::vector<float> mDelay[2];
  int mDelayPosition = 0;
  int mDelaySamples = 0;
};

// The module's plug-in factory for the test effect.
ZAudioPlugin* ZCreateTestEffect(const ZPluginCreateParams& params);
