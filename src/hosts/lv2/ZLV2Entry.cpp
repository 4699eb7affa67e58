// The LV2 module's plug-in descriptors (stereo and mono): instantiation
// of a plug-in and its adapter, the functions hosts call, and the
// extension data (the state interface; the build's bundle writer).
#include "hosts/lv2/ZLV2Entry.h"

#include <cstring>

#include "core/ZBuildConstants.h"
#include "core/ZException.h"
#include "hosts/ZHostAdapterShared.h"
#include "hosts/lv2/ZAudioPluginLV2Adapter.h"
#include "plugin/ZAudioPlugin.h"

// The bundle writer (ZLV2Description.cpp).
int ZLV2WriteBundle(const char* folder, const char* binary);

namespace {
// Built on first use, so it is ready whenever another static URI needs it. Hosts know a plug-in by
// its URI, so a changed base makes saved sessions lose it.
const std::string& ZLV2Base() {
  static const std::string base = std::string(ZCompanyWWW) + "/plugins/vandrell/lv2";
  return base;
}

// The handle is the adapter pointer that ZLV2Instantiate returned, so the cast must name exactly
// that type.
ZAudioPluginLV2Adapter* ZLV2Adapter(LV2_Handle handle) { return static_cast<ZAudioPluginLV2Adapter*>(handle); }

// The answer stays null unless the adapter's constructor completes; null tells the host that no
// instance was made.
LV2_Handle ZLV2Instantiate(int channels, double rate, const LV2_Feature* const* features) {
  ZAudioPluginLV2Adapter* answer = nullptr;
  ZGuard("LV2 Plugin main", [&] {
    ZPluginCreateParams params = ZHostCreateParams("Vandrell", "");
    ZAudioPlugin& plugin = ZAudioPlugin::CreatePlugin(params);
    answer = new ZAudioPluginLV2Adapter(plugin, channels, rate, features);
  });
  // An adapter can be built and still be unusable. It is deleted here, since the host will not
  // call cleanup for a null handle.
  if (answer && !answer->Valid()) {
    delete answer;
    return nullptr;
  }
  return answer;
}

// The host passes no channel count, so each descriptor has its own function that fixes it. The
// bundle path is not used.
LV2_Handle ZLV2InstantiateStereo(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* f) {
  return ZLV2Instantiate(2, rate, f);
}

LV2_Handle ZLV2InstantiateMono(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* f) {
  return ZLV2Instantiate(1, rate, f);
}

// The port number follows ZLV2Layout for the instance's channel count, so port 2 is the first
// output in stereo and the atom input in mono.
void ZLV2ConnectPort(LV2_Handle h, uint32_t port, void* data) { ZLV2Adapter(h)->ConnectPort(port, data); }
void ZLV2Activate(LV2_Handle h) { ZLV2Adapter(h)->Activate(); }
void ZLV2Run(LV2_Handle h, uint32_t samples) { ZLV2Adapter(h)->Run(samples); }
void ZLV2Deactivate(LV2_Handle) {}
// An open editor holds a reference to this adapter and uses it in its destructor, so it must be
// cleaned up first.
void ZLV2Cleanup(LV2_Handle h) {
  ZGuard("ZLV2Cleanup", [&] { delete ZLV2Adapter(h); });
}

LV2_State_Status ZLV2Save(LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t flags,
                          const LV2_Feature* const* features) {
  return ZLV2Adapter(h)->Save(store, handle, flags, features);
}

LV2_State_Status ZLV2Restore(LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                             uint32_t flags, const LV2_Feature* const* features) {
  return ZLV2Adapter(h)->Restore(retrieve, handle, flags, features);
}

const LV2_State_Interface ZLV2StateInterface = {&ZLV2Save, &ZLV2Restore};
const ZLV2BundleWriter ZLV2Writer = {&ZLV2WriteBundle};

// URIs are compared by text, not by address. The returned structs are static, so they outlast the
// instance that was asked.
const void* ZLV2ExtensionData(const char* uri) {
  if (!uri) return nullptr;
  if (std::strcmp(uri, LV2_STATE__interface) == 0) return &ZLV2StateInterface;
  if (ZLV2DescribeURI() == uri) return &ZLV2Writer;
  return nullptr;
}
}  // namespace

// Only 1 selects mono; other values give the stereo URI. The strings are static, so the
// descriptors can keep their c_str pointers.
const std::string& ZLV2PluginURI(int channels) {
  static const std::string stereo = ZLV2Base();
  static const std::string mono = ZLV2Base() + "#mono";
  return channels == 1 ? mono : stereo;
}

const std::string& ZLV2UIURI() {
  static const std::string uri = ZLV2Base() + "#editor";
  return uri;
}

const std::string& ZLV2StateURI() {
  static const std::string uri = ZLV2Base() + "#state";
  return uri;
}

// The plug-in descriptions do not list this URI among their extension data.
const std::string& ZLV2DescribeURI() {
  static const std::string uri = ZLV2Base() + "#describe";
  return uri;
}

extern "C" {

// Hosts count up from 0 until they get null, here at 2. ZLV2WriteBundle relies on index 0 being
// the stereo plug-in.
ZLV2_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
  static const LV2_Descriptor descriptors[2] = {
      {ZLV2PluginURI(2).c_str(), &ZLV2InstantiateStereo, &ZLV2ConnectPort, &ZLV2Activate, &ZLV2Run,
       &ZLV2Deactivate, &ZLV2Cleanup, &ZLV2ExtensionData},
      {ZLV2PluginURI(1).c_str(), &ZLV2InstantiateMono, &ZLV2ConnectPort, &ZLV2Activate, &ZLV2Run, &ZLV2Deactivate,
       &ZLV2Cleanup, &ZLV2ExtensionData}};
  return index < 2 ? &descriptors[index] : nullptr;
}

}  // extern "C"
