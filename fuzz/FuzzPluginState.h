#pragma once
// Helpers shared by the host-state fuzz targets: a facade that sends
// nothing back, set up with a plug-in at 48 kHz stereo, and one round of
// the bytes loaded, the state saved, and that state loaded again (a trap
// when the plug-in's own state is refused).
#include <cstddef>
#include <cstdint>

#include "appkit/ZMessageBox.h"
#include "data/ZBuffer.h"
#include "data/ZMemoryStream.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZAudioPluginInterface.h"

class FuzzStateHost : public ZAudioPluginInterface {
public:
  // Takes the plug-in over.
  explicit FuzzStateHost(ZAudioPlugin& plugin) {
    SetPlugin(plugin, ZStringT<60>("VST3"));
    SetSampleRate(48000.0);
    SetChannels(2, 2);
    Setup(false);
    InterfaceInitialized();
  }
  void StartAutomation(int) override {}
  void PerformAutomation(int, double) override {}
  void FinishAutomation(int) override {}
  void GenerateMIDIEvent(int, char*) override {}

  void LoadSaveLoad(const uint8_t* data, size_t size) {
    ZMemoryStream input;
    if (size > 0) input.Write(data, int64(size));
    ZBuffer bytes = input.GetZBufferAndDetach();
    LoadSettings(bytes);
    ZMemoryStream saved;
    SaveSettings(saved);
    ZBuffer again = saved.GetZBufferAndDetach();
    if (!LoadSettings(again)) __builtin_trap();
  }
};

// What the state fuzz targets run with: no configuration file, message
// boxes dropped.
inline void FuzzStateQuiet() {
  ZAudioPluginBase::AutomationCompatibilityMode = 0;
  ZSetMessageBoxSinkForTesting([](const char*, std::size_t) {});
}
