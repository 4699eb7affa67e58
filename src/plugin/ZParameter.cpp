#include "plugin/ZParameter.h"

#include "core/ZNoWaitScope.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "plugin/ZModulationProcessor.h"

// --- ZOwnerLock -------------------------------------------------------------

ZOwnerLock::ZOwnerLock(const ZParameter* parameter, const ZPlugin* writer) {
  ZPlugin* owner = parameter ? parameter->GetPlugin() : nullptr;
  if (!owner || owner == writer) return;
  mHeld = false;
  const bool wait = !ZIsNoWaitThread();
  if (!owner->GetProcessingLock().Enter(wait, 0, false)) return;
  mOwner = owner;
  mEntered = 1;
  if (!owner->GetStateLock().Enter(wait, 1, false)) return;
  mEntered = 2;
  mHeld = true;
}

ZOwnerLock::~ZOwnerLock() {
  if (mEntered >= 2) mOwner->GetStateLock().Exit(1);
  if (mEntered >= 1) mOwner->GetProcessingLock().Exit(0);
}

// --- ZParameter -------------------------------------------------------------

ZParameter::~ZParameter() = default;

void ZParameter::SetParameterProcessing(double ratio) {
  (void)ratio;
  if (Plugin && GetSetting(NotifyPlugin)) Plugin->SetChangePending();
  OnChangeProcessing.ExecuteImmediately(SenderParams());
}

bool ZParameter::SetParameterEdited(double ratio) {
  (void)ratio;
  PublishEdited();
  QueueChangeGUI();
  return true;
}

void ZParameter::QueueChangeGUI() { OnChangeGUI.ExecuteOnceNoCheck(ZEventProcessor::Global, SenderParams()); }

void ZParameter::NotifyChanged(bool edited, bool processingDone, bool userInterface) {
  if (!processingDone && GetSetting(Automated) && !GetSetting(Stepped))
    OnStartAutomation.ExecuteImmediately(SenderParams());
  else
    SetParameterProcessing(GetParameterEdited());
  if (edited) {
    PublishEdited();
    OnChangeEdited.ExecuteImmediately(SenderParams());
  }
  if (userInterface) QueueChangeGUI();
}

void ZParameter::OnParameterChangeHandler(ZOnNotifyParams&) { NotifyChanged(true, false, true); }

void ZParameter::OnParameterTouchHandler(ZOnSystemEventParams& params) {
  OnTouch.ExecuteImmediately(ZOnSystemEventParams(AsSender(), params.Event));
}

void ZParameter::RegisterEditor(ZControl& control) {
  if (GetSetting(EditorChange)) control.OnChange.Add(this, &ZParameter::OnParameterChangeHandler);
  if (GetSetting(EditorTouch)) control.OnSystemEvent.Add(this, &ZParameter::OnParameterTouchHandler);
  OnChangeGUI.Add(&control, &ZControl::OnPerformActualise);
  // The parameter's entry is looked for from the third slot on.
  control.Tags.SetReferenceFrom(ZControl::ParameterTag, this, 2);
}

ZStringT<60> ZParameter::AppendSectionName(const ZStringT<60>& section, const ZStringT<60>& name) {
  if (section.IsEmpty()) return name;
  if (name.IsEmpty()) return section;
  ZStringT<60> result(section);
  const int n = section.GetLength();
  if (!(n >= 2 && section[n - 2] == u'-' && section[n - 1] == u' ')) result << ZStringT<60>(" - ");
  result << name;
  return result;
}

// --- ZParameterWithGUI ----------------------------------------------------------

ZParameterWithGUI::~ZParameterWithGUI() = default;

ZStringT<60> ZParameterWithGUI::GetParameterName(bool shortForm) const {
  if (shortForm && GetSetting(UseShortName)) return ZStringT<60>(ShortName);
  return ZStringT<60>(Name);
}

bool ZParameterWithGUI::CreateParameterEditorNoLabel(ZControl& parent, ZControl*& created,
                                                     ZParameterControlType* type) {
  (void)parent;
  (void)created;
  (void)type;
  return false;
}

void ZParameterWithGUI::UpdateEditorState() {
  if (!EditorControl) return;
  EditorControl->SetEnabled(GetSetting(Enabled));
  EditorControl->SetVisible(GetInterfaceSetting(Visible));
}

void ZParameterWithGUI::Initialize(ZPlugin* plugin, const ZStringT<4>& name, const ZStringT<4>& identifier,
                                   const ZStringT<60>& help) {
  if (identifier.GetLength() == 1 && identifier[0] == u'~') {
    Name = name;
    SetSetting(Stored, false);
  } else if (!name.IsEmpty()) {
    Name = name;
    Identifier = identifier.IsEmpty() ? name : identifier;
  }
  HelpText = help;
  if (plugin) {
    Plugin = plugin;
    plugin->AddParameterToList(*this);
  }
}

void ZParameterWithGUI::InsertSectionName(const ZStringT<60>& section) {
  if (ShortName.IsEmpty()) ShortName = Name;
  Name = AppendSectionName(section, ZStringT<60>(Name));
}

namespace {
bool IsGenericStripped(ZChar c) { return c < 33 || (c >= u'0' && c <= u'9'); }
}  // namespace

ZStringT<60> ZParameterWithGUI::GetStorageIdentifier(bool newScheme, bool generic) const {
  ZStringT<60> name(newScheme ? "#" : "parameter");
  name << ZStringT<60>(Identifier);
  if (generic && GetInterfaceSetting(GenericStrip)) {
    int start = 0;
    int end = name.GetLength();
    while (start < end && IsGenericStripped(name[start])) ++start;
    while (end > start && IsGenericStripped(name[end - 1])) --end;
    if (start > 0 || end < name.GetLength()) name = name.GetSubString(start, end - start);
  }
  return name;
}

bool ZParameterWithGUI::IsPresetDocument(const ZXmlItem& item) {
  const ZXmlItem* root = &item;
  while (root->GetParent()) root = root->GetParent();
  return (root->GetFlags() & 1) != 0;
}

bool ZParameterWithGUI::GetStoreAttribute(ZXmlStore& store, bool generic, ZStringT<60>& attribute) const {
  if (!GetSetting(Stored)) return false;
  if (!GetSetting(InPresets) && IsPresetDocument(store.GetItem())) return false;
  const bool newScheme = store.IsSaving() || store.HasNewParameterIDs();
  attribute = GetStorageIdentifier(newScheme, generic);
  const int prefix = newScheme ? 1 : 9;
  return attribute.GetLength() > prefix;
}

// --- ZParameterDoubleBase ----------------------------------------------------

ZParameterDoubleBase::ZParameterDoubleBase() = default;
ZParameterDoubleBase::~ZParameterDoubleBase() = default;

int ZParameterDoubleBase::ProcessGainGlide(int count, float* gains, double& constant, double factor) {
  (void)count;
  (void)gains;
  (void)factor;
  constant = 0;
  return 0;
}

bool ZParameterDoubleBase::ProcessGainParameter(int count, double& start, double& step, double factor) {
  (void)count;
  (void)factor;
  start = 0;
  step = 0;
  return false;
}

void ZParameterDoubleBase::EnableModulation(ZModulationManager& manager) {
  if (Modulation) return;
  Modulation = manager.CreateProcessor(*this, dynamic_cast<ZAudioPlugin*>(Plugin));
}

void ZParameterDoubleBase::AddParametersToPlugin(ZAudioPluginBase& plugin, const ZStringT<60>& section) {
  plugin.AddParameter(*this, section);
  if (Modulation) Modulation->AddParametersToPlugin(plugin, section);
}
