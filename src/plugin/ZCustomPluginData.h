#pragma once
// ZAudioPlugin::ZCustomPluginData: the product definition data of a
// plug-in, with its custom spectrum analysers and poly tuners. This is the
// least the plug-in core needs to set the analysers up; the definition data
// itself comes with the product and preset subsystems.
//
// The analyser slots are guarded by Lock; the plug-in's set-up takes it
// (main thread).
#include <memory>

#include "core/ZLock.h"
#include "dsp/ZPolyTuner.h"
#include "dsp/ZAnalyzer.h"
#include "plugin/ZAudioPlugin.h"

class ZAudioPlugin::ZCustomPluginData {
public:
  static constexpr int AnalyzerSlotCount = 16;
  using SpectralAnalyzer = ZSpectralAnalyzerAdvancedT<float, 1024>;

  ZCustomPluginData() = default;
  ZCustomPluginData(const ZCustomPluginData&) = delete;
  ZCustomPluginData& operator=(const ZCustomPluginData&) = delete;

  ZLock Lock;
  // The analysers run (the editor shows them).
  bool AnalyzersActive = false;
  // Each slot holds a spectrum analyser, a poly tuner, both or neither.
  std::unique_ptr<SpectralAnalyzer> Analyzers[AnalyzerSlotCount];
  std::unique_ptr<ZPolyTuner> Tuners[AnalyzerSlotCount];
};
