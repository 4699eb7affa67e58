#pragma once
// A VST 2 host for the adapter tests, on the kit's recording host: the
// adapter is made directly over a test effect (or a subclass) while the
// host answers its creation calls, then set to 48 kHz, a block size and
// resumed as a host does. Stereo buffers for blocks.
#include <vector>

#include "hosts/vst2/ZAudioPluginVSTAdapter.h"
#include "hosts/vst2/ZVST2Entry.h"
#include "support/ZAudioPluginTest.h"
#include "support/effect/ZTestEffect.h"
#include "vst2/vst2host.h"

inline ZPluginCreateParams ZVST2TestParams() {
  ZPluginCreateParams params;
  params.Name = "Vandrell";
  return params;
}

class ZVST2TestHost {
public:
  struct Options {
    Vst2::VstInt32 Version = 2400;
    const char* Product = "Test Host";
    int Block = 256;
    bool Resume = true;
  };

  explicit ZVST2TestHost(ZTestEffect* plugin = nullptr) : ZVST2TestHost(plugin, Options()) {}
  ZVST2TestHost(ZTestEffect* plugin, const Options& options) : Block(options.Block) {
    Host.Version = options.Version;
    Host.Product = options.Product;
    Plugin = plugin ? plugin : new ZTestEffect(ZVST2TestParams());
    {
      Vst2::RecordingHost::CreationScope scope(Host);
      Adapter = new Vst2::ZAudioPluginVSTAdapter(&Vst2::RecordingHost::Callback, *Plugin, ZVST2UniqueID);
    }
    Host.Attach(Adapter->getAeffect());
    Host.Dispatch(Vst2::effSetSampleRate, 0, 0, nullptr, 48000.0f);
    Host.Dispatch(Vst2::effSetBlockSize, 0, Block);
    if (options.Resume) Host.Dispatch(Vst2::effMainsChanged, 0, 1);
    for (int c = 0; c < 2; ++c) {
      In[c].assign(size_t(Block), 0.0f);
      Out[c].assign(size_t(Block), 0.0f);
      InPointers[c] = In[c].data();
      OutPointers[c] = Out[c].data();
    }
  }
  ~ZVST2TestHost() { Host.Close(); }
  ZVST2TestHost(const ZVST2TestHost&) = delete;
  ZVST2TestHost& operator=(const ZVST2TestHost&) = delete;

  Vst2::AEffect* Effect() { return Host.Effect(); }
  void Process(int samples) { Effect()->processReplacing(Effect(), InPointers, OutPointers, samples); }
  // Delivers note-ons (status 0x90) at the offsets.
  void SendNotes(const std::vector<int>& offsets, int firstKey = 60) {
    std::vector<Vst2::VstMidiEvent> events(offsets.size());
    std::vector<unsigned char> block(32 + 8 * offsets.size());
    auto* list = reinterpret_cast<Vst2::VstEvents*>(block.data());
    list->numEvents = int(offsets.size());
    for (size_t i = 0; i < offsets.size(); ++i) {
      events[i] = Vst2::VstMidiEvent{};
      events[i].type = Vst2::kVstMidiType;
      events[i].byteSize = 32;
      events[i].deltaFrames = offsets[i];
      events[i].midiData[0] = char(0x90);
      events[i].midiData[1] = char(firstKey + int(i) % 64);
      events[i].midiData[2] = 100;
      Vst2::VstEventSlots(list)[i] = reinterpret_cast<Vst2::VstEvent*>(&events[i]);
    }
    Host.Dispatch(Vst2::effProcessEvents, 0, 0, list);
  }

  Vst2::RecordingHost Host;
  int Block;
  std::vector<float> In[2];
  std::vector<float> Out[2];
  float* InPointers[2] = {};
  float* OutPointers[2] = {};
  ZTestEffect* Plugin;
  Vst2::ZAudioPluginVSTAdapter* Adapter;
};
