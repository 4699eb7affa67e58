// libFuzzer target of the MIDI decoder: any bytes, taken as four-byte
// events with a sample offset, go through the plug-in's queue and
// processing road into a tree of child processors with pedals (one ignoring
// the sustain pedal, one below another). The bookkeeping must never let a
// count go negative or a channel's count differ from the sum of its keys'.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "plugin/ZAudioPlugin.h"
#include "plugin/ZAudioPluginInterface.h"
#include "plugin/midi/ZMIDIProcessor.h"

namespace {

class FuzzMIDIPlugin : public ZAudioPlugin {
public:
  FuzzMIDIPlugin() : ZAudioPlugin(Params()) {}
  static ZPluginCreateParams Params() {
    ZPluginCreateParams params;
    params.Name = "FuzzMIDI";
    return params;
  }
};

class FuzzMIDIHost : public ZAudioPluginInterface {
public:
  void StartAutomation(int) override {}
  void PerformAutomation(int, double) override {}
  void FinishAutomation(int) override {}
  void GenerateMIDIEvent(int, char*) override {}
};

class FuzzChild : public ZMIDIProcessorBase {
public:
  FuzzChild() { ClearMIDI(); }
};

void CheckCounts(const ZMIDIProcessorBase& p) {
  int total = 0;
  for (int c = 0; c < 16; ++c) {
    int sum = 0;
    for (int k = 0; k < 128; ++k) {
      const int sounding = p.GetSoundingCount(c, k);
      if (sounding < 0 || p.GetDeferredReleases(c, k) < 0 || p.GetSostenutoHolds(c, k) < 0) std::abort();
      sum += sounding;
    }
    if (sum != p.GetChannelNoteCount(c)) std::abort();
    total += sum;
  }
  if (total != p.GetTotalNoteCount()) std::abort();
  for (int k = 0; k < 128; ++k) {
    int sounding = 0;
    for (int c = 0; c < 16; ++c) sounding += p.GetSoundingCount(c, k);
    if (sounding != p.GetAllSounding(k)) std::abort();
  }
}

struct FuzzMIDISetup {
  FuzzMIDISetup() {
    Host.SetPlugin(*new FuzzMIDIPlugin, ZStringT<60>("VST3"));
    Host.SetSampleRate(48000.0);
    Host.SetChannels(2, 2);
    Host.Setup(false);
    Host.InterfaceInitialized();
    ZAudioPlugin& plugin = *Host.GetPlugin();
    NoSustain.SetSustainHonoured(false);
    Masked.SetChannelMask(0x00FF);
    Masked.SetKeyRange(36, 96);
    plugin.AddChildProcessor(Plain);
    plugin.AddChildProcessor(NoSustain);
    plugin.AddChildProcessor(Masked);
    Masked.AddChildProcessor(Nested);
    for (float*& c : In) c = nullptr;
    In[0] = Left.data();
    In[1] = Right.data();
    Out[0] = OutLeft.data();
    Out[1] = OutRight.data();
  }
  FuzzMIDIHost Host;
  FuzzChild Plain, NoSustain, Masked, Nested;
  std::vector<float> Left = std::vector<float>(512), Right = std::vector<float>(512);
  std::vector<float> OutLeft = std::vector<float>(512), OutRight = std::vector<float>(512);
  float* In[2];
  float* Out[2];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzMIDISetup setup;
  ZAudioPlugin& plugin = *setup.Host.GetPlugin();
  // Each event: offset byte, then the message; a block after every 16.
  for (size_t i = 0; i + 4 <= size; i += 4) {
    char bytes[4] = {char(data[i + 1]), char(data[i + 2]), char(data[i + 3]), 0};
    plugin.ScheduleMIDIEvent(int(data[i]) * 2, bytes);
    if ((i / 4) % 16 == 15) setup.Host.ProcessAudio(setup.In, setup.Out, 512);
  }
  setup.Host.ProcessAudio(setup.In, setup.Out, 512);
  for (const ZMIDIProcessorBase* p : {static_cast<const ZMIDIProcessorBase*>(&plugin),
                                      static_cast<const ZMIDIProcessorBase*>(&setup.Plain),
                                      static_cast<const ZMIDIProcessorBase*>(&setup.NoSustain),
                                      static_cast<const ZMIDIProcessorBase*>(&setup.Masked),
                                      static_cast<const ZMIDIProcessorBase*>(&setup.Nested)})
    CheckCounts(*p);
  return 0;
}
