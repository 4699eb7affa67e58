#pragma once
// An AAX host for the adapter tests, on the kit's host half: the module
// registers into a recording collection (the test effect as the module's
// plug-in), an adapter is made over a test effect (or a subclass),
// initialised with a settable controller and a recording automation
// delegate, and one instance's context memory is laid out from the
// described stereo component and prepared (ResetFieldData).
#include <memory>
#include <vector>

#include "aax/aaxhost.h"
#include "hosts/aax/ZAAXEntry.h"
#include "hosts/aax/ZAudioPluginAAXAdapter.h"
#include "support/ZAudioPluginTest.h"
#include "support/effect/ZTestEffect.h"

inline ZPluginCreateParams ZAAXTestParams() {
  ZPluginCreateParams params;
  params.Name = "Vandrell";
  return params;
}

// The described component with the given stems, or null.
inline const AAXHost::Component* ZAAXFindComponent(const AAXHost::Collection& collection, int inputs, int outputs) {
  if (collection.Effects.empty()) return nullptr;
  for (const AAXHost::Component* c : collection.Effects[0].Descriptor->Components)
    if (c->Properties && c->Properties->Get(AAX_eProperty_InputStemFormat) == int32_t(ZAAXStemFormat(inputs, false)) &&
        c->Properties->Get(AAX_eProperty_OutputStemFormat) == int32_t(ZAAXStemFormat(outputs, false)))
      return c;
  return nullptr;
}

class ZAAXTestHost {
public:
  explicit ZAAXTestHost(ZTestEffect* plugin = nullptr, int block = 256, int extraInputs = 1) : Block(block) {
    ZSetPluginFactory(&ZCreateTestEffect);
    AAXRegisterPlugIn(&Collection);
    Stereo = ZAAXFindComponent(Collection, 2, 2);
    Plugin = plugin ? plugin : new ZTestEffect(ZAAXTestParams());
    Adapter = new ZAudioPluginAAXAdapter(*Plugin);
    Adapter->Initialize(&Host, &Delegate);
    Instance = std::make_unique<AAXHost::Instance>(*Stereo, 2 + extraInputs, block);
    Instance->Prepare(*Adapter);
  }
  ~ZAAXTestHost() {
    Instance.reset();
    Adapter->Uninitialize();
    delete Adapter;
    ZSetPluginFactory(nullptr);
  }
  ZAAXTestHost(const ZAAXTestHost&) = delete;
  ZAAXTestHost& operator=(const ZAAXTestHost&) = delete;

  void Process(int samples) {
    Instance->SetLength(samples);
    AAXHost::Instance* one = Instance.get();
    AAXHost::ProcessBatch(Stereo->Process, &one, 1);
  }

  AAXHost::Collection Collection;
  const AAXHost::Component* Stereo = nullptr;
  AAXHost::Controller Host;
  AAXHost::AutomationDelegate Delegate;
  int Block;
  ZTestEffect* Plugin;
  ZAudioPluginAAXAdapter* Adapter;
  std::unique_ptr<AAXHost::Instance> Instance;
};
