#pragma once
// ZCustomPlugin: the product's plug-in class, the end of the modular chain.
// It takes its identity and switches from the embedded definition, fills
// the grid from the embedded factory settings, keeps the product's host
// state (bypass, oversampling, A/B slots, editor size, preset selections)
// and builds the skinned editor.
//
// Everything but GetCeiling runs on the main thread under the state lock
// its callers hold (life cycle, settings document); GetCeiling is read on
// the processing path and only reads a parameter.
#include "product/ZTesselPlugin.h"

class ZParameterDoubleBase;

class ZCustomPlugin : public ZTessel1Plugin {
public:
  // Identity "Vandrell", fresh definition data loaded from the embedded
  // definition, the shared switches read from it. Throws what loading the
  // definition throws.
  explicit ZCustomPlugin(ZPluginCreateParams& params);
  ~ZCustomPlugin() override;

  // The base life cycle, then the factory grid (parameter initialisation
  // held back meanwhile), bypass off, "latencyreporting", the stored
  // modules ("Module with id {0} has not been found."), the ceiling
  // parameter ("Ceiling parameter has not been found.") and the preset IDs.
  void InitializePlugin() override;
  // The product's own keys and slots; a ZException ends it silently,
  // others are reported.
  void Store(ZXmlStore& store) override;
  // The whole grid.
  void StoreCustomPluginBaseSettings(ZXmlStore& store) override;
  // The first "publicmulti" macro controls become public.
  void PostProcessParameters() override;
  void InitializePluginFeatures() override;
  // The chain's step, then "ignoremultiparameters" ("Incorrect ignore
  // multiparameters settings." for a number outside 1 .. macro controls).
  void FinalizePluginFeatures() override;
  double GetCeiling() override;
  // The user interface started with the definition's colours; a failure is
  // shown and gives false.
  bool InitializeZWindows() override;
  // Registers the product images, then a skinned editor loaded from the
  // definition.
  ZPluginWindow* CreatePluginWindowObject(ZControl& parent, const ZStringT<60>& name) override;
  // The grid's module whose full name is id.
  ZAudioPlugin& GetStoredModuleByID(const ZStringT<60>& id) override;

  // One A/B slot's values in the sub-item name of the store's item: saved
  // as a compressed buffer of doubles; loaded up to the slot's size, the
  // entries that are missing or not finite taking the macro controls'
  // current values.
  void LoadArray(ZXmlStore& store, const ZStringT<60>& name, int slot);

  // A host state that changes no more than the slots' values, the current
  // slot, the preset names and the editor size (both slots stored whole)
  // loads as the current slot's values handed to the audio thread.
  std::unique_ptr<ZValueLoad> PrepareValueLoad(ZXmlItem& document, const ZXmlItem& current) override;

  ZParameterDoubleBase* GetCeilingParameter() const { return mCeilingParameter; }

  // The embedded documents (compressed ZBX), made from their XML sources
  // when the product is built.
  static const unsigned char* GetDefinitionDocument(int& size);
  static const unsigned char* GetSettingsDocument(int& size);
  static const unsigned char* GetFactoryPresetsDocument(int& size);
  // The folder of the user's presets the factory presets are written to.
  static constexpr const char* FactoryPresetFolder = "Factory";
  // The embedded factory presets, each a file in the "Factory" folder of
  // path, written when that folder is missing (a removed preset stays
  // removed; a removed folder comes back). Throws the file layer's
  // ZException.
  void InstallFactoryPresets(const ZStringT<60>& path) override;
  // The main preset ID's current preset: its folder and name joined by "~"
  // (the name alone in the top folder).
  ZStringT<60> GetCurrentPresetName() override;
  // For tests: a definition document (any stored form) used in place of
  // the embedded one by the instances constructed while it is set.
  static inline const char* DefinitionForTesting = nullptr;
  static inline int DefinitionForTestingSize = 0;

protected:
  // The slots, the current slot, the preset names and the editor size.
  void FinishValueLoad(ZXmlItem& document) override;

private:
  // The current slot ("AB"), the editor size and the preset folders and
  // names: the keys no block reads, in either direction.
  void StoreSlotKeys(ZXmlStore& store);
  // Calls key(name) for each of those keys of the current definition.
  template <class Key>
  void ForSlotKeys(Key key);

  ZParameterDoubleBase* mCeilingParameter = nullptr;
};
