// The VST 3 module's entry points: the factory with its one class, and the
// creation of an instance (module object, plug-in, adapter).
#include <cstring>

#include "core/ZBuildConstants.h"
#include "core/ZException.h"
#include "core/ZModule.h"
#include "data/ZFile.h"
#include "hosts/ZHostAdapterShared.h"
#include "hosts/vst3/ZAudioPluginVST3Adapter.h"
#include "hosts/vst3/ZVST3Entry.h"
#include "plugin/ZAudioPlugin.h"

using namespace Steinberg;

namespace {
FUnknown* ZVST3CreateInstance(void*) { return ZVST3DispatchCreateInstance(nullptr, "Vandrell", ""); }

const PFactoryInfo& ZVST3FactoryInfo() {
  static const PFactoryInfo info = [] {
    PFactoryInfo i{};
    CopyString8(i.vendor, ZCompany, sizeof(i.vendor));
    CopyString8(i.url, ZCompanyWWW, sizeof(i.url));
    CopyString8(i.email, ZCompanyEmail, sizeof(i.email));
    i.flags = PFactoryInfo::kUnicode;
    return i;
  }();
  return info;
}

const PClassInfo2& ZVST3ClassInfo() {
  static const PClassInfo2 info = [] {
    PClassInfo2 c{};
    std::memcpy(c.cid, ZVST3ClassID, sizeof(TUID));
    c.cardinality = PClassInfo::kManyInstances;
    CopyString8(c.category, "Audio Module Class", sizeof(c.category));
    CopyString8(c.name, "Vandrell", sizeof(c.name));
    c.classFlags = 0;
    CopyString8(c.subCategories, "Fx", sizeof(c.subCategories));
    CopyString8(c.vendor, "", sizeof(c.vendor));
    CopyString8(c.version, ZVersion, sizeof(c.version));
    CopyString8(c.sdkVersion, "VST 3.6.5", sizeof(c.sdkVersion));
    return c;
  }();
  return info;
}
}  // namespace

const char ZVST3ClassID[16] = {'P', 'w', 'c', 'k', 'p', 'e', 'l', 'l', 'V', 'n', 'd', 'r', 'V', 'n', 'd', 'r'};

extern "C" {

ZVST3_EXPORT bool ModuleEntry(void*) { return true; }
ZVST3_EXPORT bool ModuleExit() { return true; }
ZVST3_EXPORT bool bundleEntry(void*) { return true; }
ZVST3_EXPORT bool bundleExit() { return true; }

ZVST3_EXPORT IPluginFactory* GetPluginFactory() {
  if (gPluginFactory) {
    gPluginFactory->addRef();
    return gPluginFactory;
  }
  CPluginFactory* factory = new CPluginFactory(ZVST3FactoryInfo());
  gPluginFactory = factory;
  factory->registerClass(ZVST3ClassInfo(), &ZVST3CreateInstance, nullptr);
  return factory;
}

ZVST3_EXPORT FUnknown* ZVST3DispatchCreateInstance(void* context, const char* name, const char* text) {
  (void)context;
  FUnknown* answer = nullptr;
  ZGuard("VST3 Plugin main", [&] {
    ZPluginCreateParams params = ZHostCreateParams(name, text);
    ZAudioPlugin& plugin = ZAudioPlugin::CreatePlugin(params);
    ZAudioPluginVST3Adapter* adapter = new ZAudioPluginVST3Adapter(plugin);
    answer = static_cast<Vst::IAudioProcessor*>(adapter);
  });
  return answer;
}

}  // extern "C"
