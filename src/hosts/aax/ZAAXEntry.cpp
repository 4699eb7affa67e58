// The AAX module's entry points and the description of the effect.
#include "hosts/aax/ZAAXEntry.h"

#include <cstdio>
#include <memory>

#include "core/ZException.h"
#include "core/ZModule.h"
#include "data/ZFile.h"
#include "hosts/ZHostAdapterShared.h"
#include "hosts/aax/ZAudioPluginAAXAdapter.h"
#include "plugin/ZAudioPlugin.h"

namespace {

// Destroys a temporary plug-in on every path.
struct ZAAXTemporaryPlugin {
  ZAudioPlugin* Plugin;
  ~ZAAXTemporaryPlugin() {
    if (!Plugin) return;
    ZGuard("ZAAXDispatchGetPluginInformation", [&] { Plugin->DestroyPlugin(); });
    delete Plugin;
  }
};
}  // namespace

uint32_t ZAAXStemFormat(int channels, bool ambisonic) {
  if (ambisonic) {
    switch (channels) {
      case 4: return 0x000E0004;
      case 9: return 0x00120009;
      case 16: return 0x00130010;
      default: return AAX_eStemFormat_None;
    }
  }
  switch (channels) {
    case 1: return 0x00000001;
    case 2: return 0x00010002;
    case 3: return 0x00020003;
    case 4: return 0x00040004;
    case 5: return 0x00050005;
    case 6: return 0x00060006;
    case 7: return 0x000B0007;
    case 8: return 0x000C0008;
    default: return AAX_eStemFormat_None;
  }
}

AAX_Result GetEffectDescriptions(AAX_ICollection* collection) {
  AAX_Result result = AAX_ERROR_NULL_OBJECT;
  ZGuard("GetEffectDescriptions", [&] {
    if (!collection) return;
    AAX_IEffectDescriptor* descriptor = collection->NewDescriptor();
    if (!descriptor) return;
    GetPlugInDescription(*descriptor);
    collection->AddEffect("Vandrell", descriptor);
    collection->SetManufacturerName(ZCompany);
    collection->AddPackageName("Vandrell");
    collection->SetPackageVersion(0x10000);
    result = AAX_SUCCESS;
  });
  return result;
}

void GetPlugInDescription(AAX_IEffectDescriptor& descriptor) {
  ZAAXPluginInformation information;
  ZAAXDispatchGetPluginInformationImplementation("Vandrell", "", information);
  descriptor.AddName("Vandrell");
  descriptor.AddProcPtr(reinterpret_cast<void*>(&ZAAXCreateInstance), kAAX_ProcPtrID_Create_EffectParameters);
  descriptor.AddProcPtr(reinterpret_cast<void*>(&ZAAXCreateGUI), kAAX_ProcPtrID_Create_EffectGUI);
  struct Layout {
    int In, Out, Code;
    bool Ambisonic;
  };
  struct Row {
    Layout Layouts[3];
    int Count;
    int Requires;
  };
  static const Row rows[] = {
      {{{1, 1, 0, false}}, 1, 1},
      {{{1, 2, 1, false}, {2, 2, 2, false}}, 2, 2},
      {{{3, 3, 5, false}}, 1, 3},
      {{{4, 4, 9, false}}, 1, 4},
      {{{5, 5, 14, false}}, 1, 5},
      {{{6, 6, 20, false}}, 1, 6},
      {{{7, 7, 27, false}}, 1, 7},
      {{{8, 8, 35, false}}, 1, 8},
      {{{4, 4, 36, true}, {9, 9, 36, true}, {16, 16, 36, true}}, 3, 9},
  };
  const int lo = information.MinimumChannels;
  const int hi = information.MaximumChannels;
  // The walk enters at the row lo selects and stops at the first row hi
  // does not reach.
  const int entry = lo <= 1 ? 0 : lo > 8 ? 8 : lo - 1;
  for (int r = entry; r < int(sizeof(rows) / sizeof(rows[0])); ++r) {
    if (hi < rows[r].Requires) break;
    for (int i = 0; i < rows[r].Count; ++i) {
      const Layout& l = rows[r].Layouts[i];
      DescribeAlgorithmComponent(descriptor, information, l.In, l.Out, l.Code, l.Ambisonic);
    }
  }
}

void DescribeAlgorithmComponent(AAX_IEffectDescriptor& descriptor, const ZAAXPluginInformation& information,
                                int inputs, int outputs, int code, bool ambisonic) {
  AAX_IComponentDescriptor* component = descriptor.NewComponentDescriptor();
  if (!component) return;
  component->AddAudioIn(ZAAXContext::AudioInputs);
  if (information.InputBusCount >= 2) component->AddSideChainIn(ZAAXContext::SideChainIndex);
  component->AddAudioOut(ZAAXContext::AudioOutputs);
  for (int i = 2; i <= information.OutputBusCount; ++i) {
    char name[32];
    std::snprintf(name, sizeof(name), "Output %d", i);
    component->AddAuxOutputStem(0, int32_t(AAX_eStemFormat_Stereo), name);
  }
  component->AddAudioBufferLength(ZAAXContext::BufferLength);
  component->AddDataInPort(ZAAXContext::MasterBypass, 4, 1);
  component->AddPrivateData(ZAAXContext::PrivateData, 8, 0);
  if (information.MIDIInput) component->AddMIDINode(ZAAXContext::MIDIInput, 0, "Vandrell", 0xFFFF);
  if (information.MIDIOutput) component->AddMIDINode(ZAAXContext::MIDIOutput, 1, "Vandrell Out", 0xFFFF);
  AAX_IPropertyMap* properties = component->NewPropertyMap();
  if (properties) {
    properties->AddProperty(AAX_eProperty_ManufacturerID, AAX_CPropertyValue(ZAAXManufacturerID));
    properties->AddProperty(AAX_eProperty_ProductID, AAX_CPropertyValue(ZAAXProductID));
    properties->AddProperty(AAX_eProperty_CanBypass, 1);
    properties->AddProperty(AAX_eProperty_InputStemFormat, AAX_CPropertyValue(ZAAXStemFormat(inputs, ambisonic)));
    properties->AddProperty(AAX_eProperty_OutputStemFormat, AAX_CPropertyValue(ZAAXStemFormat(outputs, ambisonic)));
    // Codes wrap at 32 bits.
    properties->AddProperty(AAX_eProperty_PlugInID_Native,
                            AAX_CPropertyValue(uint32_t(ZAAXManufacturerID) + uint32_t(code)));
    properties->AddProperty(AAX_eProperty_PlugInID_AudioSuite,
                            AAX_CPropertyValue(uint32_t(ZAAXAudioSuiteID) + uint32_t(code)));
    properties->AddProperty(AAX_eProperty_SupportsSaveRestore, 1);
    properties->AddProperty(AAX_eProperty_UsesClientGUI, 1);
  }
  component->AddProcessProc_Native(&ZAAXProcessCallback, properties, nullptr, nullptr, nullptr);
  descriptor.AddComponent(component);
}

void ZAAXDispatchGetPluginInformationImplementation(const char* name, const char* text,
                                                    ZAAXPluginInformation& information) {
  ZPluginCreateParams params = ZHostCreateParams(name, text);
  ZAAXTemporaryPlugin temporary{&ZAudioPlugin::CreatePlugin(params)};
  ZAudioPlugin& plugin = *temporary.Plugin;
  plugin.InitializePlugin();
  information.InputBusCount = plugin.GetInputBusCount();
  information.OutputBusCount = plugin.GetOutputBusCount();
  information.MinimumChannels = plugin.GetMinimumChannels();
  information.MaximumChannels = plugin.GetMaximumChannels();
  information.MIDIInput = plugin.HasOption(ZAudioPlugin::OptionMIDIInput) ? 1 : 0;
  information.MIDIOutput = plugin.HasOption(ZAudioPlugin::OptionMIDIOutput) ? 1 : 0;
}

AAX_IEffectParameters* ZAAXDispatchCreateImplementation(const char* name, const char* text) {
  AAX_IEffectParameters* answer = nullptr;
  ZGuard("AAX Plugin main", [&] {
    ZPluginCreateParams params = ZHostCreateParams(name, text);
    ZAudioPlugin& plugin = ZAudioPlugin::CreatePlugin(params);
    answer = new ZAudioPluginAAXAdapter(plugin);
  });
  return answer;
}

AAX_IEffectParameters* ZAAXCreateInstance() { return ZAAXDispatchCreateImplementation("Vandrell", ""); }
AAX_IEffectGUI* ZAAXCreateGUI() { return ZAAXDispatchCreateGUI("Vandrell"); }

extern "C" {

ZAAX_EXPORT AAX_Result AAXRegisterPlugIn(AAX_ICollection* collection) {
  return AAX_RegisterEffects(collection, &GetEffectDescriptions);
}

ZAAX_EXPORT AAX_IEffectParameters* ZAAXDispatchCreateInstance(const char* name, const char* text) {
  return ZAAXDispatchCreateImplementation(name, text);
}

ZAAX_EXPORT AAX_IEffectGUI* ZAAXDispatchCreateGUI(const char* name) {
  AAX_IEffectGUI* answer = nullptr;
  ZGuard("ZAAXGUI::Create", [&] {
    ZDLLEXPORTENTER(ZStringT<60>(name ? name : ""));
    answer = new ZAAXGUI();
  });
  return answer;
}

ZAAX_EXPORT void ZAAXDispatchGetPluginInformation(const char* name, const char* text,
                                                  ZAAXPluginInformation& information) {
  ZAAXDispatchGetPluginInformationImplementation(name, text, information);
}

}  // extern "C"
