// The Audio Unit module's entry points.
#include "hosts/au/ZAUEntry.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <new>
#include <string>

#include "audiotoolbox/AudioToolbox.h"
#include "core/ZException.h"
#include "core/ZModule.h"
#include "hosts/ZHostAdapterShared.h"
#include "plugin/ZAudioPlugin.h"

namespace {
struct ZAUDeviceFactory {
  static ComponentBase* Construct(void* memory, AudioComponentInstance instance) {
    return ZAUDispatchCreateInstance(memory, instance, "Vandrell", "", false, ZAUSubtype,
                                     ZCreateAudioUnitCocoaViewInfo);
  }
  static void Destruct(void* memory) { ZAUDispatchDestroyInstance(static_cast<ZAudioPluginAUAdapter*>(memory)); }
};

// Restores the previous instance mark when the open ends.
struct ZAUInstanceMark {
  ComponentBase::EInstanceType Previous = ComponentBase::sNewInstanceType;
  ZAUInstanceMark() { ComponentBase::sNewInstanceType = ComponentBase::kComponentMgrInstance; }
  ~ZAUInstanceMark() { ComponentBase::sNewInstanceType = Previous; }
};
}  // namespace

extern "C" {

ZAU_EXPORT OSStatus ZAudioPluginAUAdapterEntry(ComponentParameters* params, void* storage) {
  return ZAUDispatchComponentDispatch(params, storage, "Vandrell", "", false, ZAUSubtype,
                                      ZCreateAudioUnitCocoaViewInfo);
}

ZAU_EXPORT OSStatus ZAUDispatchComponentDispatch(ComponentParameters* params, void* storage, const char* name,
                                                 const char* text, bool instrument, OSType subtype,
                                                 ZAudioPluginAUAdapter::ViewInfoFunction viewInfo) {
  if (!params) return kAudio_ParamError;
  auto* adapter = static_cast<ZAudioPluginAUAdapter*>(storage);
  if (params->what == kComponentCloseSelect) {
    if (adapter) {
      adapter->PreDestructor();
      delete adapter;
    }
    return noErr;
  }
  if (params->what != kComponentOpenSelect) return MusicDeviceBase::ComponentEntryDispatch(params, adapter);
  try {
    ZPluginCreateParams create = ZHostCreateParams(name, text);
    std::lock_guard<std::recursive_mutex> lock(ComponentBase::OpenLock());
    ZAUInstanceMark mark;
    auto instance = reinterpret_cast<AudioComponentInstance>(params->params[0]);
    // Without a plug-in the instance still opens and answers every call
    // as after a caught exception.
    auto* made = new ZAudioPluginAUAdapter(create, instrument, subtype, viewInfo, instance);
    made->PostConstructor();
    SetComponentInstanceStorage(instance, made);
    return noErr;
  } catch (...) {
    return ComponentBase::StatusOf(std::current_exception());
  }
}

ZAU_EXPORT AudioComponentPlugInInterface* ZAudioPluginAUAdapterFactory(const AudioComponentDescription*) {
  return &ComponentBase::NewPlugInInstance(sizeof(ZAudioPluginAUAdapter), AUMusicLookup::Lookup,
                                           ZAUDeviceFactory::Construct, ZAUDeviceFactory::Destruct)
              ->mPlugInInterface;
}

ZAU_EXPORT AudioComponentPlugInInterface* ZAUDispatchGetFactory() {
  return &ComponentBase::NewPlugInInstance(sizeof(ZAudioPluginAUAdapter), AUMusicLookup::Lookup, nullptr, nullptr)
              ->mPlugInInterface;
}

ZAU_EXPORT ZAudioPluginAUAdapter* ZAUDispatchCreateInstance(void* memory, AudioComponentInstance instance,
                                                            const char* name, const char* text, bool instrument,
                                                            OSType subtype,
                                                            ZAudioPluginAUAdapter::ViewInfoFunction viewInfo) {
  ZAudioPluginAUAdapter* answer = nullptr;
  ZGuard("AU Plugin main", [&] {
    ZPluginCreateParams create = ZHostCreateParams(name, text);
    auto* made = new (memory) ZAudioPluginAUAdapter(create, instrument, subtype, viewInfo, instance);
    // Without a plug-in the open fails (the caller frees the memory).
    if (!made->GetPlugin()) {
      made->~ZAudioPluginAUAdapter();
      return;
    }
    made->PostConstructor();
    answer = made;
  });
  return answer;
}

ZAU_EXPORT void ZAUDispatchDestroyInstance(ZAudioPluginAUAdapter* adapter) {
  if (adapter) adapter->~ZAudioPluginAUAdapter();
}

ZAU_EXPORT void module_term_routine() {}

}  // extern "C"

CFBundleRef GetCurrentBundle() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&GetCurrentBundle), &info) == 0 || !info.dli_fname || !*info.dli_fname)
    return nullptr;
  // The loader reports the name the file was loaded by, which is relative
  // when the program was started by a relative path.
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(info.dli_fname, error);
  if (error) return nullptr;
  std::string path = absolute.lexically_normal().string();
  // The executable's name, its folder and the bundle's contents folder.
  for (int i = 0; i < 3; ++i) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return nullptr;
    path.erase(slash);
  }
  if (path.empty()) return nullptr;
  CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const uint8_t*>(path.data()),
                                                         CFIndex(path.size()), true);
  CFBundleRef bundle = CFBundleCreate(nullptr, url);
  CFRelease(url);
  return bundle;
}

void ZCreateAudioUnitCocoaViewInfo(AudioUnitCocoaViewInfo* info) {
  if (!info) return;
  CFBundleRef bundle = GetCurrentBundle();
  info->mCocoaAUViewBundleLocation = bundle ? CFBundleCopyBundleURL(bundle) : nullptr;
  CFRelease(bundle);
  info->mCocoaAUViewClass[0] = CFStringCreateWithCString(nullptr, "VandrellCocoaView", kCFStringEncodingUTF8);
}
