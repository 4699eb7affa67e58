#include "product/ZCustomPlugin.h"

#include <cmath>
#include <memory>

#include "core/ZException.h"
#include "core/ZMessageBox.h"
#include "core/ZModule.h"
#include "core/ZStringFormatter.h"
#include "data/ZFile.h"
#include "data/ZMemoryStream.h"
#include "data/ZPathFormat.h"
#include "data/ZXmlStore.h"
#include "editor/ZCustomEditor.h"
#include "gui/style/ZWindowsModule.h"
#include "plugin/ZCustomPluginData.h"
#include "plugin/ZMultiParameter.h"
#include "plugin/ZParameterBool.h"
#include "product/ZAudioPluginModule.h"

namespace {

// Loads an embedded document in any stored form (not copied).
void ZLoadEmbeddedDocument(const unsigned char* data, int size, ZXmlItem& item) {
  ZMemoryStream stream;
  stream.Attach(const_cast<unsigned char*>(data), size);
  item.Load(stream);
}

}  // namespace

ZCustomPlugin::ZCustomPlugin(ZPluginCreateParams& params) : ZTessel1Plugin(params) {
  InitializePluginID(ZStringT<60>("Vandrell"), ZStringT<60>());
  SetCustomPluginData(std::make_unique<ZCustomPluginData>());
  CustomUpdateSelectedBValues();
  ZCustomPluginData& data = *GetCustomPluginData();
  int size = 0;
  const unsigned char* document = GetDefinitionDocument(size);
  if (DefinitionForTesting) {
    document = reinterpret_cast<const unsigned char*>(DefinitionForTesting);
    size = DefinitionForTestingSize;
  }
  ZLoadEmbeddedDocument(document, size, data.Definition);
  GetShared().LoadDefinitionSwitches(data.Definition);
}

ZCustomPlugin::~ZCustomPlugin() = default;

void ZCustomPlugin::InstallFactoryPresets(const ZStringT<60>& path) {
  const ZStringT<60> folder = ZPathFormat<0>::AppendPath(path, ZStringT<60>(FactoryPresetFolder));
  if (ZFile::IsDirectory(folder)) return;
  int size = 0;
  const unsigned char* document = GetFactoryPresetsDocument(size);
  ZXmlItem presets;
  ZLoadEmbeddedDocument(document, size, presets);
  ZFile::CreatePath(folder);
  const ZStringAndHashT<24> nameKey{ZStringT<60>("name")};
  for (const ZXmlItem* entry = presets.GetChildren().GetFirst(); entry; entry = entry->GetNext()) {
    ZXmlItem preset(*entry);
    const ZStringT<60> name = preset.GetAttribute(nameKey, ZStringT<60>());
    preset.DeleteAttribute(nameKey);
    ZStringT<60> file = ZPathFormat<0>::AppendPath(folder, name);
    file << ZStringT<60>(".preset");
    preset.SaveXML(file, 0);
  }
}

ZStringT<60> ZCustomPlugin::GetCurrentPresetName() {
  const ZStringT<60> main;
  try {
    ZStringT<60> name = GetCustomPresetFolder(main);
    if (!name.IsEmpty()) name << ZStringT<60>("~");
    name << GetCustomPresetName(main);
    return name;
  } catch (const ZException&) {
    return ZStringT<60>();
  }
}

void ZCustomPlugin::InitializePluginFeatures() {
  // A hosted instance's counts from the shared switches, then the grid's step.
  ZTessel1Plugin::InitializePluginFeatures();
  SetMinimumChannels(1);
  SetMaximumChannels(2);
  for (int bit : {28, 33, 35, 41}) SetFeatureBit(0, bit, true);
  SetFeatureBit(1, 27, true);
  if (ZModule* module = GetCreateParams().Module) module->SetName(GetPluginName());

  const ZCustomPluginData& data = *GetCustomPluginData();
  data.CheckDefinitionCounts();
  SetMultiParameterCount(data.GetDefinitionInt("multi", 0));
  SetLFOCount(data.GetDefinitionInt("mod", 0));
  SetControllerCount(data.GetDefinitionInt("midi", 0));
  SetFeatureBit(1, FeatureResetOnPreset, (data.GetDefinitionInt("resetonpreset", 0) & 1) != 0);
  SetInputBusCount(data.GetDefinitionInt("sidechain", 0) != 0 ? 2 : 1);
  InitializeCustomPlugin();
  const int smart = data.GetDefinitionInt("smartinterpolation", 32);
  GetShared().SmartInterpolationLength = smart;
  GetShared().SmartInterpolationLength2 = smart;
}

void ZCustomPlugin::FinalizePluginFeatures() {
  ZTessel1Plugin::FinalizePluginFeatures();
  ZXmlItem* ignore = GetCustomPluginData()->Definition.GetExistingSubItem(ZStringT<60>("ignoremultiparameters"));
  if (!ignore) return;
  ZList<ZMultiParameter, 0>& multis = GetMultiParameters();
  for (ZMultiParameter* multi : multis) multi->Ignored = true;
  ZStringList entries;
  ignore->Value.GetString().Split(u',', entries);
  for (const ZStringT<60>& entry : entries) {
    const int number = ZCustomPluginData::GetLeadingInteger(entry);
    if (number < 1 || number > multis.GetCount())
      throw ZException("CustomPlugin", "Incorrect ignore multiparameters settings.");
    multis[number - 1]->Ignored = false;
    multis[number - 1]->IgnoredStored = false;
  }
}

void ZCustomPlugin::PostProcessParameters() {
  ZTessel1Plugin::PostProcessParameters();
  const int publicCount = GetCustomPluginData()->GetPublicMulti();
  ZList<ZMultiParameter, 0>& multis = GetMultiParameters();
  for (int i = 0; i < multis.GetCount(); ++i) multis[i]->Public = i < publicCount;
}

void ZCustomPlugin::InitializePlugin() {
  ZTessel1Plugin::InitializePlugin();
  ZCustomPluginData& data = *GetCustomPluginData();
  {
    ZAudioPluginAvoidInitializeParameters avoid(this);
    ZXmlItem settings;
    int size = 0;
    const unsigned char* document = GetSettingsDocument(size);
    ZLoadEmbeddedDocument(document, size, settings);
    ZXmlStore store(settings, 0);
    ZAudioPluginModular::Store(store);
    SetBypass(false);

    const ZXmlItem& definition = data.Definition;
    static const ZStringAndHashT<24> latencyKey("latencyreporting");
    if (definition.HasAttribute(latencyKey))
      Settings.EnableLatencyReporting = uint8(definition.GetAttribute().GetInt32() != 0 ? 1 : 0);

    data.ModulesToStore.Clear(0, 1);
    ZXmlItem::IteratorName it;
    it.Reset(const_cast<ZXmlItem&>(definition), ZStringT<60>("storemodule"));
    while (++it) {
      ZXmlItem& entry = *it;
      const ZStringT<60> id = entry.GetAttribute(ZStringAndHashT<24>("id"), ZStringT<60>());
      ZAudioPlugin& module = GetPluginByID(id).GetModule();
      const int presets = ZCustomPluginData::GetInt(entry, "presets", 1);
      data.ModulesToStore.Add(new ZModuleToStore{id, &module, char(presets != 0 ? 1 : 0)});
    }

    static const ZStringAndHashT<24> ceilingKey("CeilingParam");
    if (definition.HasAttribute(ceilingKey)) {
      const int index = GetParameterByIDIfExists(definition.GetAttribute().GetString());
      if (index < 0) throw ZException("CustomPlugin", "Ceiling parameter has not been found.");
      mCeilingParameter = dynamic_cast<ZParameterDoubleBase*>(GetParameter(index));
    }
    FinalizeCustomPlugin();
  }
  // The macro controls drive their targets from the start, as after any
  // state load: otherwise a state saved at once would load into a
  // different sound (the factory grid's own values are not what the
  // macro controls give, the limiter's switch among them).
  CustomApplyMultiToTargets();
}

ZAudioPlugin& ZCustomPlugin::GetStoredModuleByID(const ZStringT<60>& id) { return GetPluginByID(id).GetModule(); }

void ZCustomPlugin::StoreCustomPluginBaseSettings(ZXmlStore& store) { ZAudioPluginModular::Store(store); }

double ZCustomPlugin::GetCeiling() {
  if (!mCeilingParameter) {
    const double own = ZTessel1Plugin::GetCeiling();
    if (own >= 0.0) return own;
    // A running module that ends the plan with a ceiling of its own (the
    // limiter) keeps the product's output within it: oversampled, the
    // decimation after the grid overshoots the module's hard limit.
    const int steps = GetProcessorCount();
    if (steps <= 0) return own;
    ZAudioPlugin& last = GetStep(steps - 1).Slot.GetModule();
    const ZParameterBool* bypass = last.GetBypassParameter();
    if (bypass && bypass->IsOn()) return own;
    return last.GetCeiling();
  }
  double start = 1.0;
  double step = 0.0;
  mCeilingParameter->ProcessGainParameter(1, start, step, 1.0);
  return start;
}

// --- The product's host state -----------------------------------------------------------

void ZCustomPlugin::Store(ZXmlStore& store) {
  ZGuard("CustomPlugin::Store", [&] {
    ZCustomPluginData& data = *GetCustomPluginData();
    ZXmlItem& item = store.GetItem();
    const bool saving = store.IsSaving();
    static const ZStringAndHashT<24> bypassKey("Bypass"), oversamplingKey("Oversampling");

    ZParameterBool* bypass = GetBypassParameter();
    if (saving) {
      if (bypass && bypass->IsOn()) item.SetAttribute(bypassKey, ZVariant(char(1)));
    } else {
      SetBypass(item.HasAttribute(bypassKey) && item.GetAttribute().GetInt8() != 0);
    }

    if (saving) {
      const int exponent = data.Oversampling.GetValue();
      if (exponent != 0) item.SetAttribute(oversamplingKey, ZVariant(int32(exponent)));
    } else {
      // Clamped to the setting's range, as parameters clamp what they load.
      data.Oversampling.Storage.Set(item.HasAttribute(oversamplingKey) ? item.GetAttribute().GetInt32() : 0);
      data.Oversampling.EnsureRange();
    }
    CustomUpdateOversampling(0);

    StoreSlotKeys(store);

    // The randomizers' seeds: the product's own settings come from its
    // document, which the host's state does not carry.
    for (ZMultiParameter* multi : GetMultiParameters()) {
      ZStringT<60> name("RandomSeed");
      name << ZStringFormatter("{0}").arg(multi->Index + 1).GetString();
      multi->StoreRandomSeed(item, ZStringAndHashT<24>(name), saving);
    }

    CustomStoreModules(store, data.ModulesToStore);
    if (saving) CustomCopyMultiToAB();
    LoadArray(store, ZStringT<60>("a"), 0);
    LoadArray(store, ZStringT<60>("b"), 1);
    if (!saving) CustomCopyABToMulti(0);
    data.Copied = 1;
  }, [&](const ZException& e) {
    // The rest of the steps are skipped; a load notes why.
    if (store.IsLoading()) ZLoadFailures::Note(e);
  });
}

namespace {
const ZStringAndHashT<24> SlotKey("AB"), EditorSizeKey("EditorSize2");

// A preset ID's folder or name key: the prefix and the ID (none for the main one).
ZStringAndHashT<24> PresetKey(const char* prefix, const ZStringT<60>& suffix) {
  ZStringT<60> name(prefix);
  name << suffix;
  return ZStringAndHashT<24>(name);
}

ZStringT<60> PresetSuffix(const ZAudioPlugin::ZCustomPluginData& data, int i) {
  return i == 0 ? ZStringT<60>() : data.PresetIDs[i];
}
}  // namespace

template <class Key>
void ZCustomPlugin::ForSlotKeys(Key key) {
  const ZCustomPluginData& data = *GetCustomPluginData();
  key(SlotKey);
  key(EditorSizeKey);
  for (int i = 0; i < data.PresetIDs.GetCount(); ++i)
    for (const char* prefix : {"PresetFolderA", "PresetFolderB", "PresetNameA", "PresetNameB"})
      key(PresetKey(prefix, PresetSuffix(data, i)));
}

void ZCustomPlugin::StoreSlotKeys(ZXmlStore& store) {
  ZCustomPluginData& data = *GetCustomPluginData();
  ZXmlItem& item = store.GetItem();
  const bool saving = store.IsSaving();
  const ZStringAndHashT<24>& abKey = SlotKey;
  const ZStringAndHashT<24>& sizeKey = EditorSizeKey;
    if (saving) {
      if (data.CurrentSlot != 0) item.SetAttribute(abKey, ZVariant(char(data.CurrentSlot)));
    } else {
      // Only 1 selects B: any other value would leave neither slot current.
      data.CurrentSlot = uint8(item.HasAttribute(abKey) && item.GetAttribute().GetInt8() == 1 ? 1 : 0);
    }
    CustomUpdateSelectedBValues();

    if (IsEditorResizable()) {
      if (saving) {
        const ZVector2DT<int> size = GetStoredEditorSize();
        item.SetAttribute(sizeKey, ZVariant(ZStringFormatter("{0},{1}").arg(size.x).arg(size.y).GetString()));
      } else if (item.HasAttribute(sizeKey)) {
        const ZStringT<60> text = item.GetAttribute().GetString();
        ZStringList numbers;
        text.Split(u',', numbers);
        if (numbers.GetCount() < 2) {
          numbers.Clear(0, 1);
          text.Split(u';', numbers);
        }
        const int width = numbers.GetCount() > 0 ? numbers[0].GetInt32(10) : 0;
        const int height = numbers.GetCount() > 1 ? numbers[1].GetInt32(10) : 0;
        SetStoredEditorSize(ZVector2DT<int>(width, height));
      }
    }

    const bool folders = data.IsEnablePresetFolders() != 0;
    for (int i = 0; i < data.PresetIDs.GetCount(); ++i) {
      const ZStringT<60> suffix = PresetSuffix(data, i);
      auto storeText = [&](const char* prefix, ZStringT<60>& value) {
        const ZStringAndHashT<24> key = PresetKey(prefix, suffix);
        if (saving) {
          if (!value.IsEmpty()) item.SetAttribute(key, ZVariant(value));
        } else {
          value = item.HasAttribute(key) ? item.GetAttribute().GetString() : ZStringT<60>();
        }
      };
      if (folders) {
        storeText("PresetFolderA", data.PresetFolders[0][i]);
        storeText("PresetFolderB", data.PresetFolders[1][i]);
      }
      storeText("PresetNameA", data.PresetNames[0][i]);
      storeText("PresetNameB", data.PresetNames[1][i]);
      // A state saved without a name (an empty one is never written) means
      // the initial settings, which show as such.
      if (!saving)
        for (int slot = 0; slot < 2; ++slot)
          if (data.PresetNames[slot][i].IsEmpty()) data.PresetNames[slot][i] = ZStringT<60>("INIT");
      // A project must not point the presets outside their folders.
      if (!saving)
        for (int slot = 0; slot < 2; ++slot)
          if (!IsStoredPresetPathSafe(data.PresetFolders[slot][i]) || !IsStoredPresetPathSafe(data.PresetNames[slot][i])) {
            data.PresetFolders[slot][i] = ZStringT<60>();
            data.PresetNames[slot][i] = ZStringT<60>("INIT");
          }
    }
}

std::unique_ptr<ZAudioPlugin::ZValueLoad> ZCustomPlugin::PrepareValueLoad(ZXmlItem& document, const ZXmlItem& current) {
  ZCustomPluginData& data = *GetCustomPluginData();
  // Everything FinishValueLoad does not apply must be as the plug-in holds it.
  const auto rest = [this](const ZXmlItem& from) {
    ZXmlItem copy(from);
    ForSlotKeys([&](const ZStringAndHashT<24>& key) { copy.DeleteAttribute(key); });
    for (const char* slot : {"a", "b"})
      if (ZXmlItem* sub = copy.GetExistingSubItem(ZStringT<60>(slot))) sub->Delete();
    return copy;
  };
  if (rest(document).CompareTheEntireXML(rest(current)) != 0) return nullptr;
  // Both slots whole: one stored short takes current values and warns.
  ZStaticList<double, 0> values[2] = {data.Values[0], data.Values[1]};
  for (int slot = 0; slot < 2; ++slot) {
    const ZXmlItem* sub = document.GetExistingSubItem(ZStringT<60>(slot == 0 ? "a" : "b"));
    const int count = values[slot].GetCount();
    if (!sub || count <= 0 || sub->GetValue(values[slot].GetData(), count * 8, 1, 1) / 8 != count) return nullptr;
    for (int i = 0; i < count; ++i)
      if (!std::isfinite(values[slot][i])) return nullptr;
  }
  const int slot = document.HasAttribute(SlotKey) && document.GetAttribute().GetInt8() == 1 ? 1 : 0;
  return CustomSlotValueLoad(values[slot]);
}

void ZCustomPlugin::FinishValueLoad(ZXmlItem& document) {
  ZXmlStore store(document, 0);
  StoreSlotKeys(store);
  LoadArray(store, ZStringT<60>("a"), 0);
  LoadArray(store, ZStringT<60>("b"), 1);
  GetCustomPluginData()->Copied = 1;
}

void ZCustomPlugin::LoadArray(ZXmlStore& store, const ZStringT<60>& name, int slot) {
  ZCustomPluginData& data = *GetCustomPluginData();
  ZStaticList<double, 0>& values = data.Values[slot & 1];
  ZXmlItem& sub = store.GetItem().GetSubItem(name);
  const int count = values.GetCount();
  if (store.IsSaving()) {
    sub.SetValue(values.GetData(), int64(count) * 8, 1);
    return;
  }
  int loaded = 0;
  if (count > 0) loaded = sub.GetValue(values.GetData(), count * 8, 1, 1) / 8;
  ZList<ZMultiParameter, 0>& multis = GetMultiParameters();
  int publicCount = data.GetPublicMulti();
  if (publicCount > count) publicCount = count;
  if (publicCount > multis.GetCount()) publicCount = multis.GetCount();
  int unread = 0;
  for (int i = 0; i < publicCount; ++i)
    if (i >= loaded || !std::isfinite(values[i])) {
      values[i] = multis[i]->GetEditedValue();
      ++unread;
    }
  // A slot stored with fewer values (or with some that are no number) is
  // read as it stands, and the load says so; one not stored at all is not.
  if (unread > 0 && !sub.Value.IsEmpty())
    ZLoadFailures::Warn(ZStringFormatter("Slot {0} holds {1} of its {2} macro control values; the others keep the "
                                         "values they had.")
                            .arg(ZStringT<60>(slot == 0 ? "A" : "B"))
                            .arg(publicCount - unread)
                            .arg(publicCount)
                            .GetString());
}

// --- Editor -------------------------------------------------------------------------------

bool ZCustomPlugin::InitializeZWindows() {
  try {
    ZXmlItem configuration(ZStringT<60>("D"));
    const ZXmlItem& definition = GetCustomPluginData()->Definition;
    for (int i = 0; i < 4; ++i) {
      ZStringT<60> colorName("color");
      colorName << ZStringFormatter("{0}").arg(i).GetString();
      const ZStringAndHashT<24> colorKey(colorName);
      if (!definition.HasAttribute(colorKey)) continue;
      ZStringT<60> mainName("MainColor");
      mainName << ZStringFormatter("{0}").arg(i).GetString();
      configuration.SetAttribute(ZStringAndHashT<24>(mainName), ZVariant(definition.GetAttribute().GetString()));
    }
    ZModule* module = GetCreateParams().Module;
    if (auto* windows = dynamic_cast<ZWindowsModule*>(module)) windows->InitZWindows(&configuration, nullptr, nullptr);
    return true;
  } catch (const ZException&) {
    ZShowMessageBox(ZStringT<60>(
        "Could not load the required resources. The software hasn't been installed correctly. Please reinstall the "
        "software and contact our support if that doesn't help."));
    return false;
  }
}

ZAudioPlugin::ZPluginWindow* ZCustomPlugin::CreatePluginWindowObject(ZControl& parent, const ZStringT<60>& name) {
  LoadCustomPluginBitmaps();
  auto editor = std::make_unique<ZCustomEditor>(parent, name, *this, false);
  editor->Load();
  return editor.release();
}
