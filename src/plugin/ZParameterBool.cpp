#include "plugin/ZParameterBool.h"

#include "core/ZThreadReentry.h"

#include "core/ZLocale.h"
#include "data/ZVariant.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "gui/ZControl.h"
#include "gui/presets/ZPresetManager.h"
#include "plugin/ZParameterExt.h"

namespace {

// A NaN ratio fails the comparison and so counts as off.
bool IsOnRatio(double ratio) { return ratio >= 0.5; }

ZStringT<60> SwitchText(bool on) { return on ? ZStringT<60>("On") : ZStringT<60>("Off"); }

// A switch's own texts parse back to its state.
double ParseSwitchText(const ZStringT<60>& text) {
  // The whole text has to match: "0.0" or "no" equals none of the three and parses as on.
  for (const ZStringT<60>& off : {ZStringT<60>("Off"), ZStringT<60>("false"), ZStringT<60>("0")})
    if (text.Compare(off) == 0) return 0.0;
  return 1.0;
}

// The switch stored under name, or fallback without it (or for NaN).
bool LoadSwitch(const ZXmlItem& item, const ZStringT<60>& name, bool fallback) {
  double number = 0;
  // GetAttribute takes no name and reads the attribute HasAttribute has just found, so the two
  // calls must stay in this order.
  if (!item.HasAttribute(name) || !ZPrivate::ReadStoredNumber(item.GetAttribute(), number)) return fallback;
  // Rounds before testing: 0.4 loads as off, 0.6 and -1 as on. In the default rounding mode 0.5
  // goes to the even 0, hence off, although a ratio of 0.5 is on.
  return std::nearbyint(number) != 0;
}

void SaveSwitch(ZXmlItem& item, const ZStringT<60>& name, bool on) { item.SetAttribute(name, ZVariant(char(on))); }

// Writes the state of a switch byte; false when it stays. The byte is
// written by the host's threads and read by the editor, so whole.
bool WriteSwitch(char* byte, char& changed, double ratio) {
  const char on = IsOnRatio(ratio) ? 1 : 0;
  // Compares states, not bytes. A bound byte holding 5 is already on, so a ratio of 0.7 leaves the
  // 5 in place and reports no change.
  if ((ZPrivate::ZLoadStored(*byte) != 0) == (on != 0)) return false;
  ZPrivate::ZStoreStored(*byte, on);
  // Value first, mark second: in the reverse order the owner could take and clear the mark before
  // the new state is written.
  ZPrivate::ZStoreStored(changed, 1);
  return true;
}

}  // namespace

// --- ZParameterBool ---------------------------------------------------------------

ZParameterBool::~ZParameterBool() = default;

bool ZParameterBool::SetParameterEdited(double ratio) {
  if (!WriteSwitch(ValueRef, Changed, ratio)) return false;
  PublishEdited();
  QueueChangeGUI();
  // The byte already serves as the processing value, so only the base steps remain to be run. They
  // come last so that OnChangeProcessing finds the new state.
  ZParameter::SetParameterProcessing(ratio);
  return true;
}

ZStringT<60> ZParameterBool::GetParameterValueText() { return SwitchText(IsOn()); }
ZStringT<60> ZParameterBool::GetParameterValueTextFrom01(double ratio) { return SwitchText(IsOnRatio(ratio)); }
double ZParameterBool::ParseParameterValueText(const ZStringT<60>& text) { return ParseSwitchText(text); }

void ZParameterBool::Store(ZXmlStore& store, bool generic) {
  ZStringT<60> name;
  // When no name is given, nothing is saved, and on loading the switch keeps its state and mark.
  if (!GetStoreAttribute(store, generic, name)) return;
  ZXmlItem& item = store.GetItem();
  if (store.IsSaving()) {
    // A switch saved at its default leaves no attribute and later loads as the default then in
    // force. Changing a default therefore changes what such documents load; generic saving avoids
    // this by writing the state regardless.
    if (generic || IsOn() != GetDefault()) SaveSwitch(item, name, IsOn());
    return;
  }
  SetOn(LoadSwitch(item, name, GetDefault()));
}

void ZParameterBool::SetB(ZPlugin* plugin, const ZStringT<4>& name, const ZStringT<4>& identifier,
                          const ZStringT<4>& help, bool defaultValue, ZParameterButtonType buttonType,
                          bool presentation) {
  Initialize(plugin, name, identifier, ZStringT<60>(help));
  SetSetting(Stepped, true);
  Default = defaultValue ? 1 : 0;
  // Writes through ValueRef: a byte bound before set-up receives the default, while one bound
  // afterwards keeps its own content.
  SetOn(defaultValue);
  ButtonType = buttonType;
  Presentation = presentation ? 1 : 0;
}

void ZParameterBool::StoreValue(ZXmlStore& store, const ZStringT<60>& name, bool defaultValue) {
  ZXmlItem& item = store.GetItem();
  if (store.IsSaving()) {
    if (IsOn() != defaultValue) SaveSwitch(item, name, IsOn());
    return;
  }
  // Writes the byte directly instead of calling SetOn, so PublishEdited is not called either;
  // announcing the loaded state is left to the caller.
  ZPrivate::ZStoreStored(*ValueRef, LoadSwitch(item, name, defaultValue) ? 1 : 0);
}

// --- ZParameterGroup -----------------------------------------------------------------

ZParameterGroup::~ZParameterGroup() { SetPresetManager(nullptr); }

bool ZParameterGroup::SetParameterEdited(double ratio) {
  if (!WriteSwitch(ValueRef, Changed, ratio)) return false;
  PublishEdited();
  QueueChangeGUI();
  return true;
}

ZStringT<60> ZParameterGroup::GetParameterValueText() { return SwitchText(IsOn()); }
ZStringT<60> ZParameterGroup::GetParameterValueTextFrom01(double ratio) { return SwitchText(IsOnRatio(ratio)); }
double ZParameterGroup::ParseParameterValueText(const ZStringT<60>& text) { return ParseSwitchText(text); }

void ZParameterGroup::GenerateRandomSettingsSmart() {
  if (PresetManager) PresetManager->Randomize();
}

void ZParameterGroup::SetPresetManager(ZPresetManager* manager) {
  // Setting the same manager again must do nothing; otherwise it would be deleted and its dangling
  // pointer kept.
  if (manager == PresetManager) return;
  delete PresetManager;
  PresetManager = manager;
}

void ZParameterGroup::UpdateEditorState() {
  // The control is null after RemoveEditorReferences. The Visible setting is kept meanwhile and
  // applied by the next SetupGUI that finds a control.
  if (EditorControl) EditorControl->SetVisible(GetInterfaceSetting(Visible));
}

void ZParameterGroup::SetupGUI() {
  UpdateEditorState();
  if (PresetManager) PresetManager->UpdatePresetName();
}

void ZParameterGroup::SetupGroup(ZPlugin* plugin, const ZStringT<4>& name, const ZStringT<4>& identifier,
                                 const ZStringT<4>& help, bool presentation) {
  // Assigns the whole set, dropping every earlier group setting. Collapsible and
  // CollapsedByDefault therefore have to be set after SetG.
  GroupSettings = presentation ? Presentation : 0;
  SetSetting(EditorTouch, false);
  Collapsed = 0;
  Columns = 2;
  Initialize(plugin, name, identifier, ZStringT<60>(help));
  SetSetting(Stepped, true);
}

void ZParameterGroup::SetG(ZPlugin* plugin, const ZStringT<4>& name, const ZStringT<4>& identifier,
                           const ZStringT<4>& help, bool presentation, bool defaultValue) {
  SetupGroup(plugin, name, identifier, help, presentation);
  // Has to follow SetupGroup, which overwrites the group settings; without this bit Store passes
  // the switch over.
  SetGroupSetting(HasSwitch, true);
  Default = defaultValue ? 1 : 0;
  SetOn(defaultValue);
}

void ZParameterGroup::SetG(ZPlugin* plugin, const ZStringT<4>& name, const ZStringT<4>& identifier,
                           const ZStringT<4>& help, bool presentation) {
  SetupGroup(plugin, name, identifier, help, presentation);
  Default = 0;
  SetOn(false);
  SetSetting(HostExcluded, true);
}

void ZParameterGroup::Store(ZXmlStore& store, bool generic) {
  if (!GetGroupSetting(HasSwitch) && !GetGroupSetting(Collapsible) && !PresetManager) return;
  ZStringT<60> identifier;
  if (!GetStoreAttribute(store, generic, identifier)) return;
  ZXmlItem& item = store.GetItem();
  // An identifier "Filter" gives "FilterCollapsed" here and "FilterPresetManager" for the
  // manager's sub-item.
  ZStringT<60> collapsedName(identifier);
  collapsedName << ZStringT<60>("Collapsed");
  if (store.IsSaving()) {
    if (GetGroupSetting(HasSwitch) && (generic || IsOn() != GetDefault())) SaveSwitch(item, identifier, IsOn());
    // With CollapsedByDefault an expanded group must be written too: a missing attribute would
    // load as -1 and collapse it again.
    if (GetGroupSetting(Collapsible) && (Collapsed != 0 || GetGroupSetting(CollapsedByDefault)))
      item.SetAttribute(collapsedName, ZVariant(char(Collapsed)));
  } else {
    if (GetGroupSetting(HasSwitch)) SetOn(LoadSwitch(item, identifier, GetDefault()));
    // Loading a preset leaves the section open or collapsed as the user has it.
    if (GetGroupSetting(Collapsible) && !IsPresetDocument(item)) {
      const int8 absent = GetGroupSetting(CollapsedByDefault) ? -1 : 0;
      double number = 0;
      // The clamp keeps the conversion to int8 in range: a stored 300 becomes 127, still
      // collapsed. An unreadable number is treated like a missing attribute.
      if (item.HasAttribute(collapsedName) && ZPrivate::ReadStoredNumber(item.GetAttribute(), number))
        Collapsed = int8(ZPrivate::ClampStoredNumber(number, -128, 127));
      else
        Collapsed = absent;
    }
  }
  if (PresetManager) StorePresetManager(store, identifier);
}

void ZParameterGroup::StorePresetManager(ZXmlStore& store, const ZStringT<60>& identifier) {
  ZStringT<60> name(identifier);
  name << ZStringT<60>("PresetManager");
  ZXmlItem& child = store.GetItem().GetSubItem(name);
  ZXmlStore childStore(store, child);
  PresetManager->State->Store(childStore);
  // Tested after the manager's Store, since only then is it known whether the sub-item has
  // content. This also runs on loading, so looking for a missing state leaves no empty item
  // behind.
  if (child.GetAttributes().IsEmpty() && child.GetChildren().IsEmpty()) child.Delete();
}

// --- ZParameterMulti -----------------------------------------------------------------

ZParameterMulti::~ZParameterMulti() = default;

int ZParameterMulti::GetParameterType() const {
  return Host ? Host->GetParameterType(Index) : ZParameter::GetParameterType();
}

void ZParameterMulti::SetParameterProcessing(double ratio) {
  // The host takes the ratio first, so the base's OnChangeProcessing runs when the host has
  // already been given it.
  if (Host) Host->SetParameterProcessing(Index, ratio);
  ZParameter::SetParameterProcessing(ratio);
}

bool ZParameterMulti::SetParameterEdited(double ratio) {
  // The result is only handed back: unlike the switches, publishing and the GUI event follow even
  // when the host reports no change.
  const bool result = Host ? Host->SetParameterEdited(Index, ratio) : false;
  PublishEdited();
  QueueChangeGUI();
  return result;
}

double ZParameterMulti::GetParameterProcessing() {
  return Host ? Host->GetParameterProcessing(Index) : ZParameter::GetParameterProcessing();
}

double ZParameterMulti::GetParameterEdited() {
  return Host ? Host->GetParameterEdited(Index) : ZParameter::GetParameterEdited();
}

void ZParameterMulti::InitializeByEdited() {
  // An entry without a host does nothing here, and the same holds for CopyValueToPrevious.
  if (Host) Host->InitializeByEdited(Index);
}

void ZParameterMulti::CopyValueToPrevious() {
  if (Host) Host->CopyValueToPrevious(Index);
}

ZStringT<60> ZParameterMulti::GetParameterName(bool shortForm) const {
  // The requested form matters only without a host.
  return Host ? Host->GetParameterName(Index) : ZParameter::GetParameterName(shortForm);
}

ZStringT<60> ZParameterMulti::GetParameterValueText() {
  return Host ? Host->GetParameterValueText(Index) : ZParameter::GetParameterValueText();
}

ZStringT<60> ZParameterMulti::GetParameterValueTextFrom01(double ratio) {
  return Host ? Host->GetParameterValueTextFrom01(Index, ratio) : ZParameter::GetParameterValueTextFrom01(ratio);
}

double ZParameterMulti::ParseParameterValueText(const ZStringT<60>& text) {
  return Host ? Host->ParseParameterValueText(Index, text) : ZParameter::ParseParameterValueText(text);
}

// --- ZParameterStringList ------------------------------------------------------------

ZParameterStringList::~ZParameterStringList() = default;

// --- Text proxies ------------------------------------------------------------------------

// A linked-text value asked again through its proxy on the same thread gets
// nothing; other threads wait for the proxy lock.
struct ZLinkedTextCalls;
using ReentryGuard = ZThreadReentryGuard<ZLinkedTextCalls>;

bool ZValueTextByParameter::SetText_(const ZStringT<60>& text) {
  // The lock taken inside ParseRatioText is released on its return, so WriteValue does not run
  // under it.
  return WriteValue(RatioToValue(ParseRatioText(text)));
}

ZStringT<60> ZValueTextByParameter::GetRatioText(double ratio) const {
  // Must precede the lock: an inner call on this thread returns here instead of waiting for a lock
  // its own outer call may hold. ParseRatioText uses the same guard type and key, so a parse that
  // comes back asking for a text is stopped as well.
  ReentryGuard guard(this);
  if (!guard.Entered()) return ZStringT<60>();
  // Taken before GetProxy and held until the text is built, so an owner changing the proxied
  // parameter under this lock cannot do so between lookup and use.
  ZLockerT<0> lock(GetCurrentProxyLock(), true, 0);
  if (ZParameter* proxy = GetProxy()) return proxy->GetParameterValueTextFrom01(ratio);
  return Locale.PercentsToString(RatioToValue(ratio));
}

double ZValueTextByParameter::ParseRatioText(const ZStringT<60>& text) const {
  ReentryGuard guard(this);
  if (!guard.Entered()) return 0;
  ZLockerT<0> lock(GetCurrentProxyLock(), true, 0);
  if (ZParameter* proxy = GetProxy()) return proxy->ParseParameterValueText(text);
  // Percents are of the value, not of the ratio: "50" gives the value 0.5, which ValueToRatio then
  // places in the range. GetRatioText converts the opposite way, so shown texts can be typed back.
  return ValueToRatio(text.GetDouble() * 0.01);
}

// A provider that proxies itself shows its own texts.
ZParameter* ZValueParameterTextProxy::GetProxy() const {
  ZParameter* proxy = Provider ? Provider->GetProxy() : nullptr;
  // Asking the provider for its own text would come back into this value, where the guard answers
  // with an empty text. Returning null selects the percentage instead.
  return proxy == Provider ? nullptr : proxy;
}

ZSynchronizer* ZValueParameterTextProxy::GetCurrentProxyLock() const {
  return Provider ? Provider->GetCurrentProxyLock() : nullptr;
}

// Counterpart of the extern template declaration in the header, which keeps other sources from
// instantiating the class implicitly; without this line its members could be missing at link time.
template class ZParameterDoubleT<ZValueParameterTextProxy, double>;

ZParameterTextProxy::~ZParameterTextProxy() = default;

