#pragma once
// A VST 3 host for the adapter tests, built on the kit's host half: the
// application, a recording handler, stereo buffers and one block driven as
// a host drives it. The adapter is made directly over a test effect (or a
// subclass) and initialised, set up at 48 kHz, activated and processing.
#include <memory>
#include <vector>

#include "hosts/vst3/ZAudioPluginVST3Adapter.h"
#include "support/ZAudioPluginTest.h"
#include "support/effect/ZTestEffect.h"
#include "vst3/vst3host.h"

inline ZPluginCreateParams ZVST3TestParams() {
  ZPluginCreateParams params;
  params.Name = "Vandrell";
  return params;
}

class ZVST3TestHost {
public:
  explicit ZVST3TestHost(ZTestEffect* plugin = nullptr, const char* hostName = "Test Host", int block = 256)
      : Application(hostName), Block(block) {
    Plugin = plugin ? plugin : new ZTestEffect(ZVST3TestParams());
    Adapter = new ZAudioPluginVST3Adapter(*Plugin);
    Adapter->initialize(&Application);
    Adapter->setComponentHandler(&Handler);
    Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, block, 48000.0};
    Adapter->setupProcessing(setup);
    Adapter->setActive(true);
    Adapter->setProcessing(true);
    for (int c = 0; c < 2; ++c) {
      In[c].assign(size_t(block), 0.0f);
      Out[c].assign(size_t(block), 0.0f);
      InPointers[c] = In[c].data();
      OutPointers[c] = Out[c].data();
    }
  }
  ~ZVST3TestHost() {
    Adapter->setProcessing(false);
    Adapter->setActive(false);
    Adapter->terminate();
    Adapter->release();
  }
  ZVST3TestHost(const ZVST3TestHost&) = delete;
  ZVST3TestHost& operator=(const ZVST3TestHost&) = delete;

  // One block of samples with the host's changes, events and context.
  Steinberg::tresult Process(int samples, Steinberg::Vst::ProcessContext* context = nullptr, int buses = 1) {
    InBus.numChannels = 2;
    InBus.channelBuffers32 = InPointers;
    OutBus.numChannels = 2;
    OutBus.channelBuffers32 = OutPointers;
    Steinberg::Vst::ProcessData data;
    data.numSamples = samples;
    data.numInputs = buses;
    data.numOutputs = buses;
    data.inputs = &InBus;
    data.outputs = &OutBus;
    data.inputParameterChanges = &Changes;
    data.inputEvents = &Events;
    data.outputEvents = WithOutput ? &Outgoing : nullptr;
    data.processContext = context;
    return Adapter->process(data);
  }

  Steinberg::Vst::HostApplication Application;
  Steinberg::Vst::RecordingHandler Handler;
  Steinberg::Vst::ParameterChanges Changes{256, 64};
  Steinberg::Vst::EventList Events{1024};
  Steinberg::Vst::EventList Outgoing{2048};
  bool WithOutput = true;
  int Block;
  std::vector<float> In[2];
  std::vector<float> Out[2];
  float* InPointers[2] = {};
  float* OutPointers[2] = {};
  Steinberg::Vst::AudioBusBuffers InBus;
  Steinberg::Vst::AudioBusBuffers OutBus;
  ZTestEffect* Plugin;
  ZAudioPluginVST3Adapter* Adapter;
};
