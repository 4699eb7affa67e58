// The host settings document: the plug-in's state as one compressed ZBX
// document that every host interface keeps in its project, and the guarded
// store chain that writes and applies it.
#include <cmath>
#include <optional>

#include "core/ZMessageBox.h"
#include "core/ZStringFormatter.h"
#include "data/ZBuffer.h"
#include "data/ZMemoryStream.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "editor/ZPluginWindow.h"
#include "graphics/cocoa/ZWindowSystemCocoa.h"
#include "gui/style/ZStyle.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZAudioPluginInterface.h"
#include "plugin/arp/ZArp.h"
#include "plugin/ZController.h"
#include "plugin/lfo/ZLFO.h"
#include "plugin/ZMultiParameter.h"
#include "plugin/ZParamLock.h"
#include "plugin/ZParameter.h"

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
    // A section that failed leaves the rest of the document: better than
    // no state at all.
    mPlugin->PerformStoreAndUpdate(store, true, true);
    store.GetItem().SaveZBX(out, 1);
  } catch (const ZException& e) {
    ZShowFatalError(SettingsError("Error saving plugin settings for {0}.\n\n{1}", *mPlugin, e));
  }
}

bool ZAudioPluginInterface::LoadSettings(ZBuffer& data) {
  if (!mPlugin) return false;
  mNamesChangedWhileLoading = false;
  bool applied = false;
  {
    mStateLoads.fetch_add(1, std::memory_order_acq_rel);
    struct Loading {
      std::atomic<int32>& Count;
      ~Loading() { Count.fetch_sub(1, std::memory_order_acq_rel); }
    } loading{mStateLoads};
    applied = ApplySettings(data);
  }
  if (!applied) return false;
  // Hosts read the latency right after a load (a project reopened, a
  // preset chosen): it is reported now, not at the next timer tick.
  ZGuard("ZAudioPluginInterface::LoadSettings", [this] {
    SetLatencyCheckRequest(2);
    CheckLatency();
    NotifyStateLoaded(mNamesChangedWhileLoading);
  });
  return true;
}

bool ZAudioPluginInterface::ApplySettings(ZBuffer& data) {
  ZMemoryStream stream;
  ZStringT<60> warnings;
  try {
    stream.Attach(data);
    ZXmlItem item;
    int open = 0;
    {
      ZXmlLoadNotes notes;
      // Bytes in no known form throw here, before anything is applied.
      item.Load(stream);
      open = notes.GetOpenElementsAtEnd();
    }
    // A document that ends inside its elements was cut short: what is
    // missing would fall back to defaults, so none of it applies.
    if (open > 0)
      throw ZException("", ZStringFormatter(open == 1 ? "The document ends with {0} element still open: it was cut short."
                                                       : "The document ends with {0} elements still open: it was cut short.")
                               .arg(open)
                               .GetString());
    // What the plug-in holds now, put back when the document fails part-way
    // (a value that cannot be read), so that no half of it stays.
    ZXmlStoreSave current(GetSettingsXMLName());
    if (!mPlugin->PerformStoreAndUpdate(current, true, true))
      throw ZException("", ZStringT<60>("The plug-in's own state could not be kept aside, so the document is not applied."));
    ZStringT<60> error;
    bool applied = true;
    // Values alone go to the audio thread whole: its blocks play on meanwhile.
    if (std::unique_ptr<ZAudioPlugin::ZValueLoad> values = mPlugin->PrepareValueLoad(item, current.GetItem())) {
      mPlugin->ApplyValueLoad(std::move(values), item);
    } else {
      ZAudioPlugin::ZLoadFailures failures;
      ZXmlStore store(item, 0);
      applied = mPlugin->PerformStoreAndUpdate(store, true, true, &error);
      if (applied && !failures.IsEmpty()) {
        applied = false;
        error = failures.GetFirst();
      }
      warnings = failures.GetWarnings();
    }
    if (!applied) {
      ZXmlStore back(current.GetItem(), 0);
      mPlugin->PerformStoreAndUpdate(back, true, true);
      throw ZException(ZStringT<60>(), error);
    }
  } catch (const ZException& e) {
    stream.Clear();
    mStateLoadError = e.GetMessage();
    mStateLoadWarnings = ZStringT<60>();
    ZShowFatalError(SettingsError("Error loading plugin settings for {0}.\n\n{1}", *mPlugin, e));
    return false;
  }
  stream.Clear();
  mStateLoadError = ZStringT<60>();
  mStateLoadWarnings = warnings;
  if (!warnings.IsEmpty())
    ZShowMessageBox(ZStringFormatter("Plugin settings for {0} loaded with warnings.\n\n{1}")
                        .arg(mPlugin->GetPluginID())
                        .arg(warnings)
                        .GetString());
  return true;
}

// --- Plug-in ----------------------------------------------------------------------------------

namespace {
constinit thread_local ZAudioPlugin::ZLoadFailures* CurrentLoadFailures = nullptr;
}  // namespace

ZAudioPlugin::ZLoadFailures::ZLoadFailures() noexcept : Outer(CurrentLoadFailures) { CurrentLoadFailures = this; }

ZAudioPlugin::ZLoadFailures::~ZLoadFailures() { CurrentLoadFailures = Outer; }

void ZAudioPlugin::ZLoadFailures::Warn(const ZStringT<60>& text) {
  if (!CurrentLoadFailures) return;
  ZStringT<60>& warnings = CurrentLoadFailures->Warnings;
  if (!warnings.IsEmpty()) warnings << ZStringT<60>("\n");
  warnings << text;
}

void ZAudioPlugin::ZLoadFailures::Note(const ZException& e) {
  if (CurrentLoadFailures && CurrentLoadFailures->First.IsEmpty()) {
    CurrentLoadFailures->First = e.GetMessage();
    // A failure without words still counts.
    if (CurrentLoadFailures->First.IsEmpty()) CurrentLoadFailures->First = ZStringT<60>("A value could not be read.");
  }
}

namespace {
const ZStringAndHashT<24> VersionKey("Version");
const ZStringAndHashT<24> EnabledKey("Enabled");

// The preset mark of the document that holds item.
bool IsPreset(const ZXmlItem& item) { return ZParameterWithGUI::IsPresetDocument(item); }

// Removes a section item that ended up with nothing in it.
void RemoveIfEmpty(ZXmlItem& item) {
  if (item.GetAttributes().IsEmpty() && item.GetChildren().IsEmpty()) item.Delete();
}

// A numbered child's store: saving with the saving flag alone, loading with
// the parent's flags.
ZXmlStore ChildStore(const ZXmlStore& parent, ZXmlItem& child) {
  return parent.IsSaving() ? ZXmlStore(child, ZXmlStore::Saving) : ZXmlStore(parent, child);
}

// One pass over the numbered children prefix + i of section for the
// objects of list: saving stores the objects that define (defined(object))
// into a found-or-created child, loading stores those whose child exists
// and undefines the others.
template <class L, class Defined, class StorePart>
void StoreNumbered(ZXmlStore& store, ZXmlItem& section, L& list, const char* prefix, Defined defined,
                   StorePart storePart) {
  for (int i = 0; i < list.GetCount(); ++i) {
    auto& object = *list[i];
    ZStringT<60> digits;
    digits.InitializeInt(i, 10);
    ZStringT<60> name(prefix);
    name << digits;
    if (store.IsSaving()) {
      if (!defined(object)) continue;
      ZXmlItem& child = section.GetSubItem(name);
      ZXmlStore sub = ChildStore(store, child);
      storePart(object, sub);
    } else if (ZXmlItem* child = section.GetExistingSubItem(name)) {
      ZXmlStore sub = ChildStore(store, *child);
      storePart(object, sub);
    } else {
      object.SetUndefined();
    }
  }
}
}  // namespace

void ZAudioPlugin::Store(ZXmlStore& store) {
  ZXmlItem& item = store.GetItem();
  const bool saving = store.IsSaving();
  const bool preset = IsPreset(item);
  const bool basic = HasOption(OptionBasic);
  ZPlugin::Store(store);
  // Host reads of names and texts read the settings and bindings of the
  // macro controls, modulators and controllers: a load holds them off from
  // clearing those bindings to the last one loaded, the registry's rebuild
  // between included, so that each read answers the old state or the new
  // one. The innermost lock: nothing in here waits for a block.
  ZAudioPlugin* top = this;
  while (top->mParentPlugin) top = top->mParentPlugin;
  std::optional<ZLockerT<1>> hostReads, ownReads;
  if (!saving) {
    hostReads.emplace(top->GetParameterSetLock(), true, 1);
    if (top != this) ownReads.emplace(GetParameterSetLock(), true, 1);
  }
  StorePrepare(store);
  if (!basic) {
    if (saving)
      item.SetAttribute(VersionKey, ZVariant(int(ZVersionInt)));
    else
      GetShared().LoadedVersion = item.HasAttribute(VersionKey) ? item.GetAttribute().GetInt32() : 0;
  }
  if (!preset) StoreGlobal(store);
  // A section's failure ends that section only; a load notes it.
  const auto noteFailure = [saving](const ZException& e) {
    if (!saving) ZLoadFailures::Note(e);
  };
  if (!basic) {
    auto multiDefined = [](ZMultiParameter& multi) { return multi.IsDefined(); };
    auto lfoDefined = [](ZLFO& lfo) { return lfo.IsDefined(); };
    // The "LFOs" section and its switch, with one pass over the modulators.
    auto storeLFOs = [&](auto storePart) {
      if (mLFOs.IsEmpty()) return;
      ZXmlItem& section = item.GetSubItem(ZStringT<60>("LFOs"));
      StoreNumbered(store, section, mLFOs, "LFO", lfoDefined, storePart);
      if (saving) {
        if (!LFOsEnabled) section.SetAttribute(EnabledKey, ZVariant(char(0)));
      } else {
        LFOsEnabled = !section.HasAttribute(EnabledKey) || section.GetAttribute().GetInt8() != 0;
      }
      RemoveIfEmpty(section);
    };
    auto storeMultiParameters = [&](auto storePart) {
      if (mMultiParameters.IsEmpty()) return;
      ZXmlItem& section = item.GetSubItem(ZStringT<60>("MultiParameters"));
      StoreNumbered(store, section, mMultiParameters, "MultiParameter", multiDefined, storePart);
      RemoveIfEmpty(section);
    };
    ZGuard("ZAudioPlugin::StoreMultiParameters settings", [&] {
      storeMultiParameters([](ZMultiParameter& multi, ZXmlStore& sub) { multi.StoreSettings(sub); });
    }, noteFailure);
    ZGuard("ZAudioPlugin::StoreLFO settings",
           [&] { storeLFOs([](ZLFO& lfo, ZXmlStore& sub) { lfo.StoreSettings(sub); }); }, noteFailure);
    if (saving) {
      InitializeParameters(0);
    } else {
      UpdateSubsystemsAfterLoadingBeforeUpdateParameterSet();
      // The rebuilt registry would take the loaded values as already
      // reported, and the post-load update would tell the host nothing:
      // each parameter keeps the value the host last heard.
      struct Reported {
        ZParameter* Parameter;
        double Value;
      };
      ZStaticList<Reported, 0> reported;
      for (int i = 0; i < GetAutomatonCount(); ++i) {
        const ZAutomaton& record = *GetAutomaton(i);
        reported.Add(Reported{record.Parameter, record.LastSentValue});
      }
      const ZOnNotifyParams params(reinterpret_cast<ZControl*>(static_cast<ZPlugin*>(this)));
      if (UpdateParameterSet()) OnParameterSetChange.ExecuteImmediately(params);
      InitializeParameters(0);
      OnParameterSetChangeAfter.ExecuteImmediately(params);
      for (int i = 0, j = 0; i < GetAutomatonCount(); ++i) {
        ZAutomaton& record = *GetAutomaton(i);
        // Records keep their order, so the search goes on where it stopped.
        for (int k = 0; k < reported.GetCount(); ++k, j = (j + 1) % reported.GetCount()) {
          if (reported[j].Parameter != record.Parameter) continue;
          record.LastSentValue = reported[j].Value;
          break;
        }
      }
    }
    ZGuard("ZAudioPlugin::StoreMultiParameters parameters", [&] {
      storeMultiParameters([](ZMultiParameter& multi, ZXmlStore& sub) { multi.StoreParameters(sub); });
      for (ZMultiParameter* multi : mMultiParameters) multi->ClearDependents();
      for (int i = 0; i < mMultiParameters.GetCount(); ++i)
        for (ZMultiParameterItem* binding : mMultiParameters[i]->Bindings)
          if (binding->IsExpressionEnabled()) binding->ManageDependency(i, true);
    }, noteFailure);
    ZGuard("ZAudioPlugin::StoreLFO parameters",
           [&] { storeLFOs([](ZLFO& lfo, ZXmlStore& sub) { lfo.StoreParameters(sub); }); }, noteFailure);
    StoreControllers(store);
    if (mArp) {
      ZGuard("ZAudioPlugin::StoreArp", [&] {
        ZXmlItem& section = item.GetSubItem(ZStringT<60>("Arp"));
        ZXmlStore sub(store, section);
        mArp->Store(sub, true);
        RemoveIfEmpty(section);
      }, noteFailure);
    }
    if (mParamLock) {
      ZGuard("ZAudioPlugin::StoreParamLock", [&] {
        if (saving || !preset) {
          ZXmlItem& section = item.GetSubItem(ZStringT<60>("ParamLock"));
          ZXmlStore sub(store, section);
          mParamLock->Store(sub);
          RemoveIfEmpty(section);
        } else {
          mParamLock->UpdateParameterAssociation();
        }
      }, noteFailure);
    }
  }
  ownReads.reset();
  hostReads.reset();
  StoreAdvancedSettings(store);
  if (saving) return;
  // The ramps of before the load end now, not at the next block: points the
  // host sends after the load keep their samples.
  InterpolationFinalValues();
  Setup();
}

void ZAudioPlugin::StorePrepare(ZXmlStore& store) {
  if (store.IsSaving()) return;
  // Only the bindings: the dependents are rebuilt from the loaded ones.
  for (ZMultiParameter* multi : mMultiParameters) multi->ZParameterAccessSetT<ZMultiParameterItem>::SetUndefined();
  for (ZLFO* lfo : mLFOs) lfo->ClearParameters();
  if (!(IsPreset(store.GetItem()) && ControllerSettings.DoNotLoadFromPresets))
    for (ZController* controller : mControllers) controller->SetUndefined();
  for (ZNoteController* controller : mNoteControllers) controller->SetUndefined();
}

void ZAudioPlugin::StoreControllers(ZXmlStore& store) {
  ZGuard("ZAudioPlugin::StoreControllers", [&] {
    static const ZStringAndHashT<24> notesKey("NoteControllersEnabled");
    static const ZStringAndHashT<24> controllersKey("ControllersEnabled");
    static const ZStringAndHashT<24> keepKey("DoNotLoadFromPresets");
    static const ZStringAndHashT<24> channelKey("SingleChannel");
    ZXmlItem& item = store.GetItem();
    ZControllerSettings& c = ControllerSettings;
    const bool saving = store.IsSaving();
    auto flag = [&](ZXmlItem& on, const ZStringAndHashT<24>& key, bool& value, bool defaultValue, bool absent) {
      if (saving) {
        if (value != defaultValue) on.SetAttribute(key, ZVariant(char(value ? 1 : 0)));
      } else {
        value = on.HasAttribute(key) ? on.GetAttribute().GetInt8() != 0 : absent;
      }
    };
    flag(item, notesKey, c.NoteControllersEnabled, false, false);
    const bool keep = !saving && IsPreset(item) && c.DoNotLoadFromPresets;
    if (keep) {
      for (ZController* controller : mControllers)
        controller->TargetIndex = controller->IsDefined() ? GetParameterByID(controller->TargetID) : -1;
    } else {
      // A document without the key is an old one whose bindings were on.
      flag(item, controllersKey, c.ControllersEnabled, true, true);
      if (!mControllers.IsEmpty()) {
        ZXmlItem& section = item.GetSubItem(ZStringT<60>("Controllers"));
        ZXmlStore sub(store, section);
        sub.StoreArrayIfDefined(mControllers, ZStringT<60>("Controller"), 0);
        flag(section, keepKey, c.DoNotLoadFromPresets, false, false);
        flag(section, channelKey, c.SingleChannel, true, true);
        RemoveIfEmpty(section);
      }
    }
    if (!mNoteControllers.IsEmpty()) {
      ZXmlItem& section = item.GetSubItem(ZStringT<60>("NoteControllers"));
      ZXmlStore sub(store, section);
      sub.StoreArrayIfDefined(mNoteControllers, ZStringT<60>("NoteController"), 0);
      RemoveIfEmpty(section);
    }
  });
}

bool ZAudioPlugin::PerformStoreAndUpdate(ZXmlStore& store, bool update, bool locked, ZStringT<60>* error) {
  (void)update;
  (void)locked;
  const bool loading = store.IsLoading();
  ZAudioPlugin* root = this;
  while (root->mParentPlugin) root = root->mParentPlugin;
  // Every structural change holds this too: the save reads a state no
  // other main-side change moves meanwhile.
  ZLockerT<1> main(root->GetMainLock(), true, 1);
  bool ok = true;
  auto failed = [&](const ZException& e) {
    ok = false;
    if (error) *error = e.GetMessage();
  };
  if (!loading) {
    // No lock the road holds: what the audio thread writes meanwhile is
    // read through atomics, and nothing the road reads is written here.
    ZGuard("StoreLock", [&] { StorePluginSettings(store); }, failed);
    return ok;
  }
  GetShared().ParameterReplacementLog = ZStringT<60>();
  if (loading) CloseEditorPopups();
  // Restored to what it was, whatever else the flag word went through.
  struct StoreFlag {
    ZAudioPlugin* Plugin;
    bool Saved;
    ~StoreFlag() { Plugin->SetFlag(FlagStoreInProgress, Saved); }
  };
  {
    StoreFlag storeFlag{this, HasFlag(FlagStoreInProgress)};
    SetFlag(FlagStoreInProgress, true);
    // A load replaces what the road reads: it waits for the block.
    ZAudioPlugin* owner = HasFlag(FlagModularGrid) ? root : this;
    ZLockerT<1> parameters(HasFlag(FlagModularGrid) ? &root->GetParameterLock() : nullptr, true, 1);
    ZLockerT<1> processing(owner->GetProcessingLock(), true, 1);
    ZLockerT<1> state(owner->GetStateLock(), true, 1);
    {
      // The guard rebuilds the registry at its end when the load changed
      // the parameter sets.
      std::optional<ZAudioPluginAvoidInitializeParameters> avoid;
      if (loading) avoid.emplace(this);
      RaiseSendSuppression();
      struct Lower {
        ZAudioPlugin* Plugin;
        ~Lower() { Plugin->LowerSendSuppression(); }
      } lower{this};
      ZGuard("StoreLock", [&] {
        ZParamLockProcess lockProcess(*this, *root);
        SetChangePending();
        ZGuard(
            "StoreLock",
            [&] {
              StorePluginSettings(store);
              if (!loading) return;
              ClearMIDI();
              RequestMIDIQueueEmptying();
              DropUndoHistory();
            },
            failed);
        // A load that stopped part-way still brings the plug-in up to date.
        if (!loading || !root->HasOption(OptionInitialized)) return;
        for (ZAudioPlugin* ancestor = mParentPlugin; ancestor; ancestor = ancestor->mParentPlugin)
          if (ancestor->HasFlag(FlagStoreInProgress)) return;
        LoadUpdate();
        LoadUpdateGUI();
      }, failed);
    }
    // The loaded values for host reads, which take none of these locks, and
    // the names for no-wait ones; a hosted plug-in's names reach them with
    // its top's (whose records its load may have replaced).
    if (loading) PublishHostValues();
    if (loading && root == this) PublishHostNames();
  }
  DisplayMappingChanges(0, nullptr);
  return ok;
}

void ZAudioPlugin::DropUndoHistory() {
  ZUndoListT<ZUndoItem>& undo = GetUndoList();
  undo.Items.Clear(0, 1);
  undo.Position = 0;
  undo.CurrentParameterItem = nullptr;
  undo.RedoSnapshot = false;
  undo.UpdateControls();
}

void ZAudioPlugin::StoreAndUpdateSubPlugin(ZXmlStore& store) {
  ZXmlItem* root = &store.GetItem();
  while (root->GetParent()) root = root->GetParent();
  const uint8 flags = root->GetFlags();
  root->SetFlags(uint8(flags & ~1u));
  struct Restore {
    ZXmlItem* Root;
    uint8 Flags;
    ~Restore() { Root->SetFlags(uint8((Root->GetFlags() & ~1u) | (Flags & 1u))); }
  } restore{root, flags};
  PerformStoreAndUpdate(store, true, true);
}

void ZAudioPlugin::LoadUpdate() {
  ZAudioPlugin* root = this;
  while (root->mParentPlugin) root = root->mParentPlugin;
  if (!root->HasOption(OptionInitialized)) return;
  Setup();
  OnSetupGUI.ExecutePendingEvent();
  if (ZAudioPluginInterface* facade = GetPluginInterface()) facade->SetLatencyCheckRequest(2);
  SendAllAutomation();
  for (int i = 0; i < GetAutomatonCount(); ++i) {
    ZAutomaton& record = *GetAutomaton(i);
    record.LastSentValue = record.Parameter->GetParameterEdited();
  }
}

// --- Editor size --------------------------------------------------------------------------

namespace {

// The stored size is in the style's units: the same factor the editor
// divided by when it stored it.
double ZEditorResizeFactor(ZControl& window) {
  if (ZWindowSystemCocoa::ResizeFactor) return ZWindowSystemCocoa::ResizeFactor(window);
  ZStyle* style = window.GetWindowStyle();
  if (style) style = style->GetStyleForWindow(window);
  const double r = style ? style->GetResizeFactor() : 1.0;
  return std::isfinite(r) && r > 0 ? r : 1.0;
}

// The screen in the window's pixels, as the window system reports it.
ZRectT<int> ZEditorScreen(ZControl& window) {
  ZWindowSystem* system = window.GetWindowSystem();
  const ZRectT<int> screen = system ? system->GetScreenRect(nullptr) : ZWindowSystemCocoa::Screen;
  return screen.right >= screen.left && screen.bottom >= screen.top ? screen : ZWindowSystemCocoa::Screen;
}

}  // namespace

void ZAudioPlugin::ActualisePluginWindowSize(char keepMinimum) {
  ZPluginWindow* window = GetEditorWindow();
  if (!window || mStoredEditorSize.x <= 0 || mStoredEditorSize.y <= 0) return;
  const double factor = ZEditorResizeFactor(*window);
  // Sizes far beyond any screen saturate before the screen limits them.
  auto scaled = [factor](int size) {
    const double value = std::round(double(size) * factor);
    return value >= 2147483647.0 ? 2147483647 : value <= 0.0 ? 0 : int(value);
  };
  int width = scaled(mStoredEditorSize.x);
  int height = scaled(mStoredEditorSize.y);
  if (keepMinimum) {
    if (width < window->MinSize.x) width = window->MinSize.x;
    if (height < window->MinSize.y) height = window->MinSize.y;
  }
  // Beyond the screen the editor shrinks with its shape kept: one side
  // clamped alone would cut the rest of it off.
  const ZRectT<int> screen = ZEditorScreen(*window);
  window->RequestedSize = ZPluginWindow::FitToScreen(ZVector2DT<int>(width, height),
                                                     ZVector2DT<int>(screen.GetWidth(), screen.GetHeight()));
  window->FirstInitialized = false;
}
