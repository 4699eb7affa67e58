#pragma once
// ZAudioPlugin::ZCustomPluginData: the product definition data of a
// plug-in: the loaded definition document and the product state kept
// beside it (A/B slots, oversampling setting, preset IDs with their current
// folders and names per slot, the modules stored with the state), and the
// custom spectrum analysers and tuners.
//
// Main thread, under the plug-in's state lock, except the analyser slots,
// which are guarded by Lock (the plug-in's set-up takes it).
#include <memory>

#include "core/ZList.h"
#include "core/ZLock.h"
#include "core/ZStringList.h"
#include "data/ZXmlItem.h"
#include "dsp/ZAnalyzer.h"
#include "dsp/ZPolyTuner.h"
#include "gui/values/ZValueUnits.h"
#include "plugin/ZAudioPlugin.h"

// One module whose settings the product stores with its state and presets.
struct ZAudioPlugin::ZModuleToStore {
  ZStringT<60> ID;
  // Borrowed: a module of the plug-in's grid.
  ZAudioPlugin* Module = nullptr;
  // 0 leaves the module out of documents carrying the preset mark.
  char StoreInPresets = 1;
};

class ZAudioPlugin::ZCustomPluginData {
public:
  static constexpr int AnalyzerSlotCount = 16;
  using SpectralAnalyzer = ZSpectralAnalyzerAdvancedT<float, 1024>;
  using ZSelector = ZValueNumber<char, char, 1, 0>;

  // The main preset ID (empty) registered; slot A current.
  ZCustomPluginData();
  ZCustomPluginData(const ZCustomPluginData&) = delete;
  ZCustomPluginData& operator=(const ZCustomPluginData&) = delete;

  // --- The definition document
  ZXmlItem Definition;
  // "presetfolders" (1 when absent), "publicmulti" (0), "presetfoldersshow" (0).
  int IsEnablePresetFolders() const;
  int GetPublicMulti() const;
  int IsShowPresetFolders() const;
  // The integer value of a definition attribute, or fallback.
  int GetDefinitionInt(const char* name, int fallback) const { return GetInt(Definition, name, fallback); }
  // The most macro controls, modulators or MIDI controllers a definition
  // may ask for: each needs its row in the editor's lists, and the counts
  // size whole parameter sets at start-up.
  static constexpr int MaxDefinitionCount = 128;
  // Throws ZException naming the attribute when "multi", "publicmulti",
  // "mod" or "midi" is negative or above MaxDefinitionCount.
  void CheckDefinitionCounts() const;
  // The integer value of an attribute of item, or fallback.
  static int GetInt(const ZXmlItem& item, const char* name, int fallback);
  // The decimal number at the start of a definition text: an optional
  // "-", then digits up to the first other character (0 without digits;
  // held to the int range).
  static int GetLeadingInteger(const ZStringT<60>& text);

  // --- A/B slots
  // 0: A, 1: B.
  uint8 CurrentSlot = 0;
  // The other slot received a copy of the current one.
  uint8 Copied = 0;
  // One value (0..1) per public macro control in each slot.
  ZStaticList<double, 0> Values[2];
  // The editor's "a" and "b" switches: 1 exactly when their slot is current.
  ZSelector SelectorA{ZTypeStorage<char>(char(1), 0), char(0), char(1)};
  ZSelector SelectorB{ZTypeStorage<char>(char(0), 0), char(0), char(1)};

  // --- Oversampling setting: an exponent, the factor being 2 to its power.
  ZValuePow2 Oversampling{ZTypeStorage<int>(0, 0), 0, 3};

  // --- Preset IDs (index 0 the main ID, the empty text)
  // Appends the ID with an empty folder and "INIT" in both slots.
  void AddPresetID(const ZStringT<60>& id);
  // The first index of the ID (case and diacritics ignored); throws
  // ZException "Unknown preset ID." when there is none.
  int GetPresetIDIndex(const ZStringT<60>& id) const;
  // The letters of the ID at index: its child's name in the "Presets"
  // sub-item of a main preset.
  ZStringT<60> GetPresetsChildName(int index) const;
  ZStringList PresetIDs;
  // Per ID from index 1: the macro controls it covers (0-based) and its
  // modules.
  ZList<ZStaticList<int32, 0>, 0> PresetGroups;
  ZList<ZList<ZModuleToStore, 0>, 0> PresetModules;
  // Per ID, parallel to PresetIDs: folders and names of slots A and B.
  ZStringList PresetFolders[2];
  ZStringList PresetNames[2];
  // The modules the main ID covers ("storemodule").
  ZList<ZModuleToStore, 0> ModulesToStore;

  // --- Editor: the selected layout ("GUI" of the global configuration,
  // reduced by the editor's Load).
  int32 LayoutNumber = 0;

  // --- Analysers
  ZLock Lock;
  // The analysers run (the editor shows them).
  bool AnalyzersActive = false;
  // Each slot holds a spectrum analyser, a tuner pair, both or neither.
  std::unique_ptr<SpectralAnalyzer> Analyzers[AnalyzerSlotCount];
  std::unique_ptr<ZTunerProcessors> Tuners[AnalyzerSlotCount];
};
