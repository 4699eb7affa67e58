// libFuzzer target of a grid document: any bytes that load as a document
// must load into the grid (damage is reported, never a crash), leave every
// placed module inside the grid and every plan step pointing into the
// current buffers, process a block, and save a document that loads again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/ZXmlStore.h"
#include "FuzzDocument.h"
#include "product/ZAudioPluginModular.h"

namespace {

ZAudioPlugin& MakeGridFuzzModule(ZPluginCreateParams& params) { return *new ZAudioPlugin(params); }

class FuzzGridHost : public ZAudioPluginModular {
public:
  FuzzGridHost() : ZAudioPluginModular(Params()) {
    SetLaneCount(6);
    AddPluginDescriptor(new ZPluginDescriptor("One", "", "", "Fuzz", MakeGridFuzzModule, "", 1, 1, false));
    AddPluginDescriptor(new ZPluginDescriptor("Two", "", "", "Fuzz", MakeGridFuzzModule, "", 2, 1, false));
    AddPluginDescriptor(new ZPluginDescriptor("Free", "", "", "Fuzz", MakeGridFuzzModule, "", -2, -2, false));
    AddPluginDescriptor(new ZPluginDescriptor("Source", "", "", "Fuzz", MakeGridFuzzModule, "", 0, 1, false));
    SetSampleRate(48000.0);
    SetCurrentChannels(2);
    Setup();
  }
  static ZPluginCreateParams Params() {
    ZPluginCreateParams params;
    params.Name = "FuzzGrid";
    return params;
  }
};

void CheckGrid(FuzzGridHost& host) {
  int cells = 0;
  for (int l = 0; l < host.GetLaneCount(); ++l)
    for (int s = 0; s < ZAudioPluginModular::StageCount; ++s) cells += host.GetCell(l, s) ? 1 : 0;
  if (cells != host.GetSubPluginCount()) __builtin_trap();
  auto& buffers = host.GetTempBuffers();
  const int entries = buffers.GetEntryCount();
  for (const auto& mix : host.GetMixList())
    if (mix.Slot < 0 || mix.Slot + host.GetChannelCount() > entries) __builtin_trap();
  for (int i = 0; i < host.GetProcessorCount(); ++i) {
    auto& step = host.GetStep(i);
    for (int k = 0; k < step.InputCount; ++k)
      if (step.InputSlots[k] >= entries) __builtin_trap();
    for (int j = 0; j < step.OutputCount; ++j)
      if (step.OutputSlots[j] < 0 || step.OutputSlots[j] >= entries) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzGridHost host;
  ZXmlItem item;
  if (!FuzzLoadBytes(item, data, size)) return 0;
  {
    ZXmlStore load(item, 0);
    try {
      host.Store(load);
    } catch (const ZException&) {
    }
  }
  CheckGrid(host);
  std::vector<float> a(64, 0.5f), b(64, -0.5f), c(64), d(64);
  float* inputs[2] = {a.data(), b.data()};
  float* outputs[2] = {c.data(), d.data()};
  host.ProcessBasicPlugin(inputs, outputs, 64);
  ZXmlStoreSave save("Grid");
  host.Store(save);
  ZXmlStore again(save.GetItem(), 0);
  try {
    host.Store(again);
  } catch (const ZException&) {
    __builtin_trap();
  }
  CheckGrid(host);
  return 0;
}
