// The VST 2 module's entry points.
#include "hosts/vst2/ZVST2Entry.h"

#include "core/ZException.h"
#include "core/ZModule.h"
#include "hosts/ZHostAdapterShared.h"
#include "hosts/vst2/ZAudioPluginVSTAdapter.h"
#include "plugin/ZAudioPlugin.h"

extern "C" {

ZVST2_EXPORT Vst2::AEffect* VSTPluginMain(Vst2::audioMasterCallback audioMaster) {
  if (!audioMaster || audioMaster(nullptr, Vst2::audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
  Vst2::ZAudioPluginVSTAdapter* adapter = ZVST2DispatchCreateInstance("Vandrell", "", ZVST2UniqueID, audioMaster);
  return adapter ? adapter->getAeffect() : nullptr;
}

ZVST2_EXPORT Vst2::ZAudioPluginVSTAdapter* ZVST2DispatchCreateInstance(const char* name, const char* text,
                                                                      Vst2::VstInt32 uniqueID,
                                                                      Vst2::audioMasterCallback audioMaster) {
  Vst2::ZAudioPluginVSTAdapter* answer = nullptr;
  ZGuard("VST Plugin main", [&] {
    ZPluginCreateParams params = ZHostCreateParams(name, text);
    ZAudioPlugin& plugin = ZAudioPlugin::CreatePlugin(params);
    answer = new Vst2::ZAudioPluginVSTAdapter(audioMaster, plugin, uniqueID);
  });
  return answer;
}

}  // extern "C"
