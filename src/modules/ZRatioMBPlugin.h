#pragma once
// The multiband ratio module ("GavrunMB"): the ratio module of each band
// (six Basic ratio modules, each with all its controls) under the
// multiband base, which splits, aligns and sums the bands. Not a Basic
// module itself: its factory makes the full class.
//
// Construction on the main thread; everything else is the multiband
// base's (see dsp/multiband/ZAudioPluginMB.h for the threads).
#include "dsp/multiband/ZAudioPluginMB.h"
#include "modules/ZRatioPlugin.h"

class ZRatioMBPlugin : public ZAudioPluginMB {
public:
  static constexpr int BandCount = 6;

  explicit ZRatioMBPlugin(const ZPluginCreateParams& params);
  ~ZRatioMBPlugin() override;
};
