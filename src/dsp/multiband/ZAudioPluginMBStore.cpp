// The multiband settings section: the crossover, the switches, the band
// parameters and the states of the master and band plug-ins, with the
// older document forms (crossover switches, "Disabled", a single band's
// state at the top level).
#include <algorithm>
#include <string>

#include "core/ZException.h"
#include "core/ZKeywordResolver.h"
#include "data/ZXmlStore.h"
#include "dsp/multiband/ZAudioPluginMB.h"

namespace {

// Appends the decimal number to the prefix, so ("Limit", 2) gives "Limit2" and ("band", 0) gives
// "band0".
ZStringT<60> MBKey(const char* prefix, int number) {
  return ZStringT<60>((std::string(prefix) + std::to_string(number)).c_str());
}

// A switch written only when it differs from its default.
void MBStoreSwitch(ZXmlStore& store, const char* key, bool& value, bool defaultValue) {
  ZXmlItem& item = store.GetItem();
  const ZStringAndHashT<24> name(key);
  if (store.IsSaving()) {
    if (value != defaultValue) item.SetAttribute(name, ZVariant(char(value ? 1 : 0)));
  } else {
    // An absent attribute restores the default, so a switch saved equal to its default loads back
    // as that default; any nonzero byte reads as true.
    value = item.HasAttribute(name) ? item.GetAttribute().GetInt8() != 0 : defaultValue;
  }
}

// Absent or zero reads as false; used only for the older crossover switches, which have no default
// of their own.
bool MBReadSwitch(const ZXmlItem& item, const char* key) {
  const ZStringAndHashT<24> name(key);
  return item.HasAttribute(name) && item.GetAttribute().GetInt8() != 0;
}

}  // namespace

// The resolver is built once, on the first call, from the Names table; Store treats a negative
// result as an unknown name.
int ZAudioPluginMB::ZCrossoverType::ParseString(const ZStringT<60>& text) {
  static ZKeywordResolver<Count, 2, int> resolver(Names);
  return resolver.Get(text);
}

void ZAudioPluginMB::StoreBandSettings(ZXmlStore& store) {
  ZXmlItem& item = store.GetItem();
  const ZStringAndHashT<24> countKey("BandCount");
  // The number of band plug-ins caps the loaded band count: a document with BandCount 5 and four
  // band plug-ins loads 4 bands, and a missing attribute, 0 or a negative value gives 1.
  const int n = mBandPlugins.GetCount();
  if (store.IsSaving()) {
    if (mBandCount != 1) item.SetAttribute(countKey, ZVariant(int32(mBandCount)));
  } else {
    int count = item.HasAttribute(countKey) ? item.GetAttribute().GetInt32() : 1;
    count = std::min(count, n);
    mBandCount = count < 2 ? 1 : count;
  }
  // Limits are the points between neighbouring bands, one fewer than the bands: three bands store
  // Limit0 and Limit1, each skipped on saving when it equals the parameter's default.
  for (int c = 0; c + 1 < mBandCount && c < BandLimits.GetCount(); ++c) BandLimits[c]->StoreValue(store, MBKey("Limit", c), BandLimits[c]->Value.Default);
  // Each active band keeps Gain, Pan, Mute and Bypass under its index, with defaults 0 and false.
  for (int i = 0; i < mBandCount && i < BandGains.GetCount(); ++i) {
    BandGains[i]->StoreValue(store, MBKey("Gain", i), 0.0);
    BandPanoramas[i]->StoreValue(store, MBKey("Pan", i), 0.0);
    BandMutes[i]->StoreValue(store, MBKey("Mute", i), false);
    BandBypasses[i]->StoreValue(store, MBKey("Bypass", i), false);
  }
}

void ZAudioPluginMB::Store(ZXmlStore& store) {
  bool subPluginsFailed = false;
  const bool completed = ZGuard("ZAudioPluginMB::Store", [&] {
    ZXmlItem& item = store.GetItem();
    const bool saving = store.IsSaving();
    // The core's record of the document being stored starts without the
    // lines an earlier document left.
    GetShared().ParameterReplacementLog = ZStringT<60>();

    // The indices are clamped so that the saved names always come from within the name tables.
    const ZStringAndHashT<24> modeKey("CrossoverMode"), typeKey("CrossoverType");
    if (saving) {
      const int mode = std::clamp(CrossoverAnalogMode.GetIndex(), 0, ZCrossoverGeneralizedTypeCount - 1);
      const int type = std::clamp(CrossoverType.GetIndex(), 0, ZCrossoverType::Count - 1);
      item.SetAttribute(modeKey, ZVariant(ZStringT<60>(ZCrossoverGeneralizedTypeNames[mode])));
      item.SetAttribute(typeKey, ZVariant(ZStringT<60>(ZCrossoverType::Names[type])));
    } else {
      // A missing, empty or unknown mode falls back to ZCrossoverGeneralized24.
      const ZStringT<60> mode = item.GetAttribute(modeKey, ZStringT<60>());
      int slope = mode.IsEmpty() ? -1 : ZCrossoverGeneralizedTypeParseString(mode);
      CrossoverAnalogMode.Value.Storage.Set(slope < 0 ? int(ZCrossoverGeneralized24) : slope);
      int type = ZCrossoverType::Analog;
      if (item.HasAttribute(typeKey)) {
        ZStringT<60> name = item.GetAttribute(typeKey, ZStringT<60>());
        // The older name is rewritten as "Parallel" in the item itself, so the item then holds the
        // current name; the comparison is case-sensitive.
        if (name.CompareCS(ZStringT<60>("Disabled")) == 0) {
          name = ZStringT<60>("Parallel");
          item.SetAttribute(typeKey, ZVariant(name));
        }
        // An empty or unknown type name gives Analog.
        const int parsed = name.IsEmpty() ? -1 : ZCrossoverType::ParseString(name);
        type = parsed < 0 ? int(ZCrossoverType::Analog) : parsed;
      } else if (MBReadSwitch(item, "CrossoverDisabled")) {
        type = ZCrossoverType::Parallel;
      } else if (MBReadSwitch(item, "CrossoverLevel")) {
        type = ZCrossoverType::Level;
      } else if (MBReadSwitch(item, "LinearPhaseCrossover")) {
        type = MBReadSwitch(item, "LinearPhaseCrossoverFixedQ") ? ZCrossoverType::Hybrid : ZCrossoverType::LinearPhase;
      }
      CrossoverType.Value.Storage.Set(type);
    }

    MBStoreSwitch(store, "DryWetAffectsInputGain", DryWetAffectsInputGain, false);
    MBStoreSwitch(store, "DryWetAffectsInputPan", DryWetAffectsInputPan, true);
    // These two defaults come from the plug-in's options, so whether the attribute is written, and
    // what a missing one loads as, depends on the options in force.
    MBStoreSwitch(store, "MBDryWetAffectsInputGain", MBDryWetAffectsInputGain,
                  HasMBOption(MBDryWetAffectsInputGainDefault));
    MBStoreSwitch(store, "MBDryWetAffectsOutputGain", MBDryWetAffectsOutputGain,
                  HasMBOption(MBDryWetAffectsOutputGainDefault));
    MBStoreSwitch(store, "CollapsedBandEditor", CollapsedBandEditor, false);
    MBStoreSwitch(store, "CollapsedMultiBandMeters", CollapsedMultiBandMeters, true);

    LevelCrossoverSlope.StoreValue(store);
    LevelCrossoverValue.StoreValue(store);
    CrossoverSpectralResolution.StoreValue(store);
    CrossoverTone.StoreValue(store);
    CrossoverSmoothing.StoreValue(store);
    CrossoverTransientResolution.StoreValue(store);
    CrossoverTransientRelease.StoreValue(store);

    // Saving creates the analyzer's sub-item; loading uses only an existing one and leaves the
    // analyzer as it is when the document has none.
    ZXmlItem* analyzer = saving ? &item.GetSubItem(ZStringT<60>("CrossoverAnalyzer2"))
                                : item.GetExistingSubItem(ZStringT<60>("CrossoverAnalyzer2"));
    if (analyzer) {
      ZXmlStore child(store, *analyzer);
      Analyzer.Store(child);
    }

    // With fixed bands neither Link nor any band setting is stored. Link is always written when
    // saving, and loading keeps the current value when the attribute is missing.
    if (!HasMBOption(MBFixedBands)) {
      const ZStringAndHashT<24> linkKey("Link");
      if (saving)
        item.SetAttribute(linkKey, ZVariant(char(Link ? 1 : 0)));
      else if (item.HasAttribute(linkKey))
        Link = item.GetAttribute().GetInt8() != 0;
      StoreBandSettings(store);
    }

    if (HasMBOption(MBDryWet)) {
      DryWetParameter.StoreValue(store);
      MBStoreSwitch(store, "DryWet0", DryWet0, false);
      MBStoreSwitch(store, "DryWet100", DryWet100, false);
    }
    if (HasMBOption(MBDry)) {
      DryParameter.StoreValue(store);
      MBStoreSwitch(store, "DryWet20", DryWet20, false);
      MBStoreSwitch(store, "DryWet2100", DryWet2100, false);
    }
    if (HasMBOption(MBInputGain)) InputGain.StoreValue(store);
    if (HasMBOption(MBOutputGain)) OutputGain.StoreValue(store);
    if (HasMBOption(MBTemporaryGain)) TemporaryGain.StoreValue(store);
    if (HasMBOption(MBMasterSwitch)) MBStoreSwitch(store, "MasterEnabled", MasterEnabled, true);

    // The hosted plug-ins: a damaged sub-item skips the rest of them, and
    // the plug-in core's part below still runs.
    subPluginsFailed = !ZGuard("ZAudioPluginMB::Store", [&] {
      if (mMaster) {
        ZXmlStore child(store, item.GetSubItem(ZStringT<60>("master")));
        mMaster->StoreAndUpdateSubPlugin(child);
      }
      // On loading, a missing sub-item for a band leaves that band's plug-in as it is.
      if (saving || item.HasSubItem(ZStringT<60>("band0"))) {
        for (int i = 0; i < mBandCount && i < mBandPlugins.GetCount(); ++i) {
          ZXmlItem* sub = saving ? &item.GetSubItem(MBKey("band", i)) : item.GetExistingSubItem(MBKey("band", i));
          if (!sub) continue;
          ZXmlStore child(store, *sub);
          mBandPlugins[i]->StoreAndUpdateSubPlugin(child);
        }
      } else if (mBandPlugins.GetCount() > 0) {
        // A single band's state at the top level of the document.
        mBandCount = 1;
        // The first band's plug-in reads the whole top-level item, since that is where this form
        // keeps its state.
        mBandPlugins[0]->StoreAndUpdateSubPlugin(store);
      }
    });
    // The plug-in core's own settings are stored last, in the same item as the multiband
    // attributes.
    ZAudioPlugin::Store(store);
  });
  (void)completed;
  (void)subPluginsFailed;
}
