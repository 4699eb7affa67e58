// The grid's part of the settings document: which module sits in which
// cell with its settings, and which lanes reach the output.
#include "core/ZMessageBox.h"
#include "core/ZStringFormatter.h"
#include "data/ZXmlStore.h"
#include "product/ZAudioPluginModular.h"

namespace {

const ZStringAndHashT<24> GridEnabledKey("Enabled");
const ZStringAndHashT<24> GridXKey("X");
const ZStringAndHashT<24> GridYKey("Y");
const ZStringAndHashT<24> GridNameKey("Name");

// Builds the per-lane output element name from the lane number, so lane 2 gives "Output2". Saving
// and loading both use this, so their names always match.
ZStringT<60> GridOutputName(int lane) {
  ZStringT<60> digits;
  digits.InitializeInt(lane, 10);
  ZStringT<60> name("Output");
  name << digits;
  return name;
}

}  // namespace

// Only a disabled output leaves a mark in the document. Saving writes Enabled as 0 and writes
// nothing for an enabled output; loading treats a missing attribute as enabled (1).
void ZAudioPluginModular::OutputSettings::Store(ZXmlStore& store) {
  ZXmlItem& item = store.GetItem();
  if (store.IsSaving()) {
    if (Enabled == 0) item.SetAttribute(GridEnabledKey, ZVariant(char(0)));
    return;
  }
  Enabled = item.HasAttribute(GridEnabledKey) ? uint8(item.GetAttribute().GetInt8()) : 1;
}

void ZAudioPluginModular::Store(ZXmlStore& store) {
  StorePrepare(store);
  ZXmlItem& item = store.GetItem();
  if (store.IsSaving()) {
    for (int l = 0; l < mLaneCount; ++l) {
      ZXmlItem& output = item.GetSubItem(GridOutputName(l));
      ZXmlStore child(store, output);
      mOutputSettings[l].Store(child);
      // An output that wrote no attribute is enabled, so its empty element is removed instead of
      // being kept.
      if (output.GetAttributes().GetFirst() == nullptr) output.Delete();
    }
    ZXmlItem& plugins = item.GetSubItem(ZStringT<60>("Plugins"));
    // The module list is rebuilt from scratch on every save. Stages form the outer loop and lanes
    // the inner one, so elements appear stage by stage, and empty cells write nothing.
    plugins.DeleteAllSubItems();
    for (int s = 0; s < StageCount; ++s) {
      for (int l = 0; l < mLaneCount; ++l) {
        ZModularSubPlugin* slot = GetCell(l, s);
        if (!slot) continue;
        auto* plugin = new ZXmlItem(ZStringT<60>("Plugin"));
        plugins.AddChild(plugin);
        plugin->SetAttribute(GridXKey, ZVariant(l));
        plugin->SetAttribute(GridYKey, ZVariant(s));
        ZXmlStore child(store, *plugin);
        slot->Store(child);
      }
    }
    // On save the base-class part is written after the grid elements. On load it also runs last,
    // after renaming and grid processing.
    ZAudioPluginModularBase::Store(store);
    return;
  }

  ZXmlItem* source = &item;
  // When the top element has no Plugins child, a band0 child that holds Plugins is read instead.
  // Otherwise loading continues from the top element, which may lack Plugins too.
  if (!item.HasSubItem(ZStringT<60>("Plugins"))) {
    ZXmlItem* band = item.GetExistingSubItem(ZStringT<60>("band0"));
    if (band && band->HasSubItem(ZStringT<60>("Plugins"))) source = band;
  }
  mLoadMessages.Clear(0, 1);
  ZStringT<60> failure;
  ZGuard(
      "ZAudioPluginModular::Store",
      [&] {
        OnParameterSetChange.ExecuteImmediately(ZOnNotifyParams());
        ClearPluginsUnsafe();
        ZXmlItem* plugins = source->GetExistingSubItem(ZStringT<60>("Plugins"));
        if (plugins) {
          // Every lane gets an output setting. A lane without an Output element is reset to
          // enabled rather than keeping its earlier value.
          for (int l = 0; l < mLaneCount; ++l) {
            ZXmlItem* output = source->GetExistingSubItem(GridOutputName(l));
            if (output) {
              ZXmlStore child(store, *output);
              mOutputSettings[l].Store(child);
            } else {
              mOutputSettings[l].Enabled = 1;
            }
          }
          ZXmlItem::IteratorName it;
          it.Reset(*plugins, ZStringT<60>("Plugin"));
          while (++it) {
            ZXmlItem& plugin = *it;
            const int x = plugin.GetExistingAttribute(GridXKey).GetInt32();
            const int y = plugin.GetExistingAttribute(GridYKey).GetInt32();
            const ZStringT<60> type = plugin.GetExistingAttribute(GridNameKey).GetString();
            // A module whose type is unknown, or whose X/Y lies outside 0..lane count − 1 and
            // 0..StageCount − 1, is skipped with a message. The remaining modules still load.
            ZPluginDescriptor* descriptor = GetPluginDescriptorByID(type);
            if (!descriptor) {
              ZStringT<60> text("Module not found: ");
              text << type;
              mLoadMessages.Add(text);
              continue;
            }
            if (x < 0 || x >= mLaneCount || y < 0 || y >= StageCount) {
              mLoadMessages.Add(
                  ZStringT<60>::Format("Module position ({0}, {1}) lies outside the grid.").arg(x).arg(y).GetString());
              continue;
            }
            ZModularSubPlugin& slot = PutPlugin(ZVector2DT<int>(x, y), *descriptor, false);
            ZXmlStore child(store, plugin);
            slot.Store(child);
          }
          // This return leaves only the guarded lambda. Renaming, grid processing and the
          // base-class store below still run.
          return;
        }
        // Without a Plugins element every output is enabled, and the element's own name is used to
        // pick a single module to place.
        mLoadMessages.Add(ZStringT<60>("Modular with incorrect settings."));
        for (int l = 0; l < mLaneCount; ++l) mOutputSettings[l].Enabled = 1;
        // A stand-alone single-module document becomes a one-module grid.
        ZStringT<60> name = source->Name;
        if (name.IsEmpty()) return;
        if (name.GetLength() > 0 && name[0] == u'Z') name.Delete(0, 1);
        const ZStringT<60>& id = GetPluginID();
        // If the name, without its leading 'Z', equals this plugin's ID minus its first character,
        // the document belongs to the grid itself and nothing is placed.
        if (id.GetLength() > 0 && name.Compare(id.GetSubString(1, id.GetLength() - 1)) == 0) return;
        // Then "MultiBand", "settings" and a trailing "MB" are removed and a legacy alias is
        // applied, e.g. "ZFooMB" → "FooMB" → "Foo".
        name.ReplaceAllT<60, 60>(ZStringT<60>("MultiBand"), ZStringT<60>(""), 1);
        name.ReplaceAllT<60, 60>(ZStringT<60>("settings"), ZStringT<60>(""), 1);
        if (name.GetLength() >= 3 && name.GetSubString(name.GetLength() - 2, 2).CompareCS(ZStringT<60>("MB")) == 0)
          name.Delete(name.GetLength() - 2, 2);
        if (const ZStringT<60>* alias = GetLegacyAlias(name)) name = *alias;
        ZPluginDescriptor* descriptor = GetPluginDescriptorByID(name);
        if (!descriptor) return;
        // The module goes to lane 0, stage 1, and reads the whole source element as its own
        // settings. A two-input module takes its second input from the last lane.
        ZModularSubPlugin& slot = PutPlugin(ZVector2DT<int>(0, 1), *descriptor, false);
        ZXmlStore whole(store, *source);
        slot.GetModule().StorePluginSettings(whole);
        if (descriptor->InputCount == 2) slot.InputLanes[1] = mLaneCount - 1;
      },
      [&](const ZException& e) {
        failure = e.GetMessage();
        mLoadMessages.Add(failure);
        // Modules placed so far may have registered their parameters.
        OnParameterSetChange.ExecuteImmediately(ZOnNotifyParams());
        ClearPluginsUnsafe();
      });

  // Later duplicates of a full name get the next free number.
  for (int j = 1; j < GetSubPluginCount(); ++j) {
    for (int i = 0; i < j; ++i) {
      // Each slot is compared only with earlier ones, and the break renames it once, so the first
      // holder of a name keeps it.
      if (GetSubPlugin(i).GetFullName().Compare(GetSubPlugin(j).GetFullName()) != 0) continue;
      auto& slot = static_cast<ZModularSubPlugin&>(GetSubPlugin(j));
      slot.SetFullName(GetUniqueSubPluginFullName(slot.GetDescriptor().LongName));
      break;
    }
  }
  OnParameterSetChangeAfter.ExecuteImmediately(ZOnNotifyParams());
  ProcessGrid(true);
  // A load failure message is also kept in the shared ParameterReplacementLog.
  if (!failure.IsEmpty()) GetShared().ParameterReplacementLog = failure;
  // The messages are not shown here. The event is handed to the global event processor, and only
  // when at least one message was collected.
  if (mLoadMessages.GetCount() > 0) OnLoadMessages.Execute(ZEventProcessor::Global, ZOnNotifyParams());
  ZAudioPluginModularBase::Store(store);
}

void ZAudioPluginModular::ShowLoadMessages(ZOnNotifyParams&) {
  ZStringList messages;
  // The list is copied and emptied before the first box opens. Messages added while a box is
  // showing wait for a later call instead of joining this run.
  for (int i = 0; i < mLoadMessages.GetCount(); ++i) messages.Add(mLoadMessages[i]);
  mLoadMessages.Clear(0, 1);
  for (int i = 0; i < messages.GetCount(); ++i) ZShowMessageBox(messages[i]);
}
