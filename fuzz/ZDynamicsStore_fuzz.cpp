// libFuzzer target of the dynamics and equalizer document forms: any
// document loads into the follower settings, the advanced dynamics stage
// with its side-chain preprocessor and equalizer (or gives a ZException),
// and what loaded initialises, processes a block and computes a response
// without a crash, a hang or an unbounded allocation.
#include <cmath>
#include <vector>

#include "FuzzDocument.h"
#include "data/ZXmlStore.h"
#include "dsp/equalizer/ZDynamicsProcessorAdvanced.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZXmlItem root;
  if (!FuzzLoadBytes(root, data, size)) return 0;
  for (ZXmlItem* child = root.GetChildren().GetFirst(); child; child = child->GetNext()) {
    ZDynamicsProcessorAdvanced dyn;
    dyn.preprocessor.SideChainEq.Create(nullptr, 6, 0);
    ZDynamicsProcessor::Settings settings;
    settings.SampleRate = 48000.0;
    try {
      ZXmlStore store(*child, 0);
      settings.Store(store);
      dyn.Store(store, 1);
    } catch (const ZException&) {
      continue;
    }
    settings.Shape.AddEnvelopePoints(0.0, 1.0);
    dyn.Reset(48000.0);
    dyn.Initialize(settings);
    ZDynamicsProcessorAdvanced::State state;
    dyn.ResetState(state);
    dyn.InitializeState(state);
    state.Reserve(256);
    std::vector<float> audio(256);
    for (int i = 0; i < 256; ++i) audio[i] = float(std::sin(0.05 * i));
    float* io[1] = {audio.data()};
    ZDynamicsProcessorAdvanced::State* states[1] = {&state};
    dyn.ProcessChannels(io, io, nullptr, 256, 1, states, 0);
    dyn.ProcessChannelsSilence(64, 1, states);
    ZEqualizerShapeGraph& response = dyn.preprocessor.SideChainEq.ResponseGraphs[0];
    try {
      response.Prepare();
      for (double x = 1.0; x < 5.0; x += 0.25) response.GetValue(x);
    } catch (const ZException&) {
    }
  }
  return 0;
}
