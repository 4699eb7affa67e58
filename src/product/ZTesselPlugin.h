#pragma once
// The modular product chain between the module grid and the product class:
// ZTesselPluginBaseT fills the catalogue of module types and the alias
// tables; ZTesselPlugin sets the lanes, the side-chain name and a first set
// of counts; ZTessel1Plugin (through the empty categorizer base) sets the
// chain's final counts and feature bits. The product class replaces the
// counts from its definition before anything is created from them.
//
// Construction and the feature steps run on the main thread and allocate.
#include "product/ZAudioPluginModular.h"

template <class B>
class ZTesselPluginBaseT : public B {
public:
  // The two flags have no effect here.
  ZTesselPluginBaseT(ZPluginCreateParams& params, bool flag1, bool flag2);
};

// The aliases and the catalogue of the product's eleven module types.
void ZAddProductModuleTypes(ZAudioPluginModularBase& modular);

class ZTesselPlugin : public ZTesselPluginBaseT<ZAudioPluginModular> {
public:
  ZTesselPlugin(ZPluginCreateParams& params, bool flag, int lanes);

  // A hosted instance takes its modulator and macro-control counts from
  // the shared switches; then the grid's feature step.
  void InitializePluginFeatures() override;
  // "Input", and "Sidechain" with two or more input buses, as the host
  // input names; then the plug-in core's step.
  void FinalizePluginFeatures() override;

  ZStringT<60> SideChainName;
};

template <class T>
class ZTesselPluginWithCategorizerBase : public T {
public:
  using T::T;
};

class ZTessel1Plugin : public ZTesselPluginWithCategorizerBase<ZTesselPlugin> {
public:
  explicit ZTessel1Plugin(ZPluginCreateParams& params);
};

template <class B>
ZTesselPluginBaseT<B>::ZTesselPluginBaseT(ZPluginCreateParams& params, bool flag1, bool flag2) : B(params) {
  (void)flag1;
  (void)flag2;
  ZAddProductModuleTypes(*this);
}
