// The host settings document: the plug-in's state as one compressed ZBX
// document that every host interface keeps in its project, and the guarded
// store chain that writes and applies it.
#include <optional>

#include "core/ZStringFormatter.h"
#include "data/ZBuffer.h"
#include "data/ZMemoryStream.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZAudioPluginInterface.h"

namespace {
// The root name keeps only the ID's ASCII letters: no whitespace, nothing
// else the strict alphabetic filter rejects, and no digits either ("My
// Plug-in 2" gives "MyPluginsettings").
struct ZNotALetter {
  bool IsMatch(ZChar c) const { return !((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')); }
};

// The message of a failed save or load: the plug-in's ID and the reason.
ZStringT<60> SettingsError(const char* pattern, const ZAudioPlugin& plugin, const ZException& e) {
  return ZStringFormatter(pattern).arg(plugin.GetPluginID()).arg(e.GetMessage()).GetString();
}
}  // namespace

// --- Facade ---------------------------------------------------------------------------------

ZStringT<60> ZAudioPluginInterface::GetSettingsXMLName() const {
  ZStringT<60> name = mPlugin ? mPlugin->GetPluginID() : ZStringT<60>();
  name.CutOffInsideT(ZNotALetter());
  name << ZStringT<60>("settings");
  return name;
}

void ZAudioPluginInterface::SaveSettings(ZStream& out) {
  if (!mPlugin) return;
  try {
    ZXmlStoreSave store(GetSettingsXMLName());
    mPlugin->PerformStoreAndUpdate(store, true, true);
    store.GetItem().SaveZBX(out, 1);
  } catch (const ZException& e) {
    ZShowFatalError(SettingsError("Error saving plugin settings for {0}.\n\n{1}", *mPlugin, e));
  }
}

bool ZAudioPluginInterface::LoadSettings(ZBuffer& data) {
  if (!mPlugin) return false;
  ZMemoryStream stream;
  try {
    stream.Attach(data);
    ZXmlItem item;
    // Bytes in no known form throw here, before anything is applied.
    item.Load(stream);
    ZXmlStore store(item, 0);
    mPlugin->PerformStoreAndUpdate(store, true, true);
  } catch (const ZException& e) {
    stream.Clear();
    ZShowFatalError(SettingsError("Error loading plugin settings for {0}.\n\n{1}", *mPlugin, e));
    return false;
  }
  stream.Clear();
  return true;
}

// --- Plug-in ----------------------------------------------------------------------------------

void ZAudioPlugin::PerformStoreAndUpdate(ZXmlStore& store, bool update, bool locked) {
  (void)update;
  (void)locked;
  const bool loading = store.IsLoading();
  ZAudioPlugin* root = this;
  while (root->mParentPlugin) root = root->mParentPlugin;
  // A plug-in of a modular tree locks through its root. Saving takes no
  // lock, so that the audio thread keeps processing meanwhile.
  ZAudioPlugin* owner = HasFlag(FlagModularGrid) ? root : this;
  ZLockerT<1> parameters(loading && HasFlag(FlagModularGrid) ? &root->GetParameterLock() : nullptr, true, 1);
  ZLockerT<1> processing(loading ? &owner->GetProcessingLock() : nullptr, true, 1);
  ZLockerT<1> state(loading ? &owner->GetStateLock() : nullptr, true, 1);
  {
    // The guard rebuilds the registry at its end when the load changed the
    // parameter sets.
    std::optional<ZAudioPluginAvoidInitializeParameters> avoid;
    if (loading) avoid.emplace(this);
    RaiseSendSuppression();
    ZGuard("StoreLock", [&] {
      StorePluginSettings(store);
      if (!loading) return;
      ClearMIDI();
      mMIDIEvents.Clear(0, 0);
      if (root->HasOption(OptionInitialized)) {
        LoadUpdate();
        LoadUpdateGUI();
      }
    });
    LowerSendSuppression();
  }
}

void ZAudioPlugin::LoadUpdate() {
  Setup();
  OnSetupGUI.ExecutePendingEvent();
  if (ZAudioPluginInterface* facade = GetPluginInterface()) facade->SetLatencyCheckRequest(2);
  SendAllAutomation();
}
