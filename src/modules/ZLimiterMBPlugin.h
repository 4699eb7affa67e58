#pragma once
// The multiband limiter module ("FaldrenMB", also known as "Sorvik"): six
// band limiters in band mode under the multiband base, summed into a
// saturator as the final stage (its "Ceiling" is the module's ceiling,
// under the section "Saturation"). Each band's limit
// level gets an offset from the band count and a tilt over log frequency
// ("Slope"); an optional compensation keeps the sum of the band ceilings
// at unity, through the output gain or through every band's threshold.
//
// Construction, feature set-up and Store on the main thread;
// PreProcessAudioInitial on the audio thread, allocating nothing.
#include "dsp/multiband/ZAudioPluginMB.h"
#include "modules/ZLimiterPlugin.h"

struct ZLimiterMBMode {
  enum Enum : int32 { Manual, AutomaticOutputGain, AutomaticThreshold, Count };
  static constexpr const char* Names[Count + 1] = {"Manual", "Automatic output gain compensation",
                                                   "Automatic threshold compensation", nullptr};
};

class ZLimiterMBPlugin : public ZAudioPluginMB {
public:
  static constexpr int BandCount = 6;
  // Threshold offsets in dB by band count - 1.
  static constexpr double ThresholdRanges[BandCount] = {0.0, -3.0, -5.0, -6.0, -6.7, -7.2};

  explicit ZLimiterMBPlugin(const ZPluginCreateParams& params);
  ~ZLimiterMBPlugin() override;

  void Store(ZXmlStore& store) override;
  // Creates the band limiters and the final saturation stage ("Saturation").
  void InitializePluginFeatures() override;
  // "Threshold" of older states and hosts is the final stage's
  // "Saturation - Threshold".
  bool GetBCParameterID(ZStringT<60>& identifier) override;
  // The final stage's ceiling while it runs, else -1 (none).
  double GetCeiling() override;
  // Band offsets and compensation for the block; band limiters whose limit
  // level moved are marked changed.
  int PreProcessAudioInitial(int samples) override;

  ZLimiterPlugin& GetBandLimiter(int band) const { return static_cast<ZLimiterPlugin&>(GetBandPlugin(band)); }

  ZParameterGainT<ZValueGainCO> Slope;
  int32 Mode = ZLimiterMBMode::Manual;
  // Shared by every band limiter: its limit level is multiplied by it.
  double CompensationFactor = 1.0;
};
