// The parameter registry of ZAudioPluginBase: records, identifiers, host
// numbering, host names, the names digest and the look-ups.
#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>
#include <utility>

#include "core/ZLock.h"
#include "core/ZNoWaitScope.h"
#include "data/ZBuffer.h"
#include "data/ZHashStream.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZAudioPluginInterface.h"
#include "plugin/ZParameter.h"
#include "plugin/ZParameterExt.h"

namespace {
// The text that GetParameterIDForHost searches for from the end, to split an identifier into the
// part before its last name and the last name itself.
const ZStringT<60> Separator(" - ");

// An interned identifier as text: each byte widened as a signed 8-bit value.
ZStringT<60> Widen(const char* identifier) { return ZStringT<60>(identifier); }
}  // namespace

// --- Building -----------------------------------------------------------------------

ZAudioPluginBase::ZAutomaton* ZAudioPluginBase::AddParameter(ZParameter& parameter, const ZStringT<60>& section) {
  // The identifier is the section-qualified name, interned so that the record keeps only a char
  // pointer; FillIdentifierMap later keys its map on that pointer's text.
  const char* identifier = Intern(ZParameter::AppendSectionName(section, parameter.GetParameterName(true)));
  // The final false marks a record for a parameter of this plug-in's own; AddSubPluginParameter
  // passes true for records that re-export a hosted plug-in's parameter.
  ZAutomaton& record = mAutomata.Add(ZAutomaton(&parameter, this, identifier, false));
  // A parameter that already has an owner keeps it; InitializeParameters gives host indices only
  // to parameters whose plug-in is this one.
  if (!parameter.GetPlugin()) parameter.SetPlugin(this);
  return &record;
}

ZAudioPluginBase::ZAutomaton* ZAudioPluginBase::AddParameter(ZParameter& parameter, const ZStringT<60>& section,
                                                             int version, int hostVisible, char keepHigher) {
  // With keepHigher set, a parameter already at version 5 stays at 5 when version is 3; without
  // it, the version becomes 3 either way.
  parameter.SetVersion(keepHigher && parameter.GetVersion() > version ? parameter.GetVersion() : version);
  // A negative hostVisible leaves the HostVisible setting as it is; 0 clears it and any other
  // value sets it.
  if (hostVisible >= 0) parameter.SetSetting(ZParameter::HostVisible, hostVisible != 0);
  return AddParameter(parameter, section);
}

// The new record shares the sub-plug-in record's parameter object; its identifier gets this
// section as a prefix, and the true flag keeps InitializeParameters from attaching
// OnStartAutomation and lets GetParameterIDForHost shorten its name.
ZAudioPluginBase::ZAutomaton* ZAudioPluginBase::AddSubPluginParameter(ZAutomaton& subRecord,
                                                                      const ZStringT<60>& section) {
  const char* identifier = Intern(ZParameter::AppendSectionName(section, Widen(subRecord.Identifier)));
  return &mAutomata.Add(ZAutomaton(subRecord.Parameter, this, identifier, true));
}

void ZAudioPluginBase::AddParameters(ZPointerList<ZParameterWithGUI, 0>& list, const ZStringT<60>& section) {
  ZStringT<60> group, outerGroup, current(section);
  for (int i = 0; i < list.GetCount(); ++i) {
    ZParameterWithGUI& parameter = *list[i];
    // Parameters of type 7 act as group headers: a header with SectionStart opens a new outer
    // group, and any other header nests under the last outer group, so a start header "Filter"
    // followed by a header "Env" gives the group "Filter" joined with "Env". Every later
    // parameter, and the header itself, uses that group under the given section until the next
    // header.
    if (parameter.GetParameterType() == 7) {
      const ZStringT<60> name(parameter.GetName());
      if (parameter.GetInterfaceSetting(ZParameterWithGUI::SectionStart)) {
        group = name;
        outerGroup = name;
      } else {
        group = ZParameter::AppendSectionName(outerGroup, name);
      }
      current = ZParameter::AppendSectionName(section, group);
    }
    // Only parameters listed for the host and not excluded get a record; unlisted headers still
    // change the current group.
    if (parameter.GetSetting(ZParameter::HostListed) && !parameter.GetSetting(ZParameter::HostExcluded))
      AddParameter(parameter, current);
  }
}

// Each set registers its own parameters through AddParametersToPlugin; the records it appended,
// from index first on, then get the section prefixed to their identifiers, which is skipped for an
// empty section.
void ZAudioPluginBase::AddParametersExt(ZPointerList<ZParameterExt, 0>& sets, const ZStringT<60>& section) {
  for (int i = 0; i < sets.GetCount(); ++i) {
    const int first = mAutomata.GetCount();
    sets[i]->AddParametersToPlugin(*this);
    if (section.IsEmpty()) continue;
    for (int j = first; j < mAutomata.GetCount(); ++j)
      mAutomata[j].Identifier = Intern(ZParameter::AppendSectionName(section, Widen(mAutomata[j].Identifier)));
  }
}

// The order of addition, own list first, then additional sets, then registered sets, is the order
// the records have before InitializeParameters moves visible records to the front.
void ZAudioPluginBase::AddParameters() {
  AddParameters(GetParameterList(), ZStringT<60>());
  AddParametersExt(mAdditionalSets, ZStringT<60>());
  AddParametersExt(mRegisteredSets, ZStringT<60>());
}

// Exchanges the contents of two records while the record objects stay at their addresses.
void ZAudioPluginBase::SwapRecords(int a, int b) {
  ZAutomaton& x = mAutomata[a];
  ZAutomaton& y = mAutomata[b];
  std::swap(x.Parameter, y.Parameter);
  std::swap(x.Plugin, y.Plugin);
  std::swap(x.Identifier, y.Identifier);
  std::swap(x.LastSentValue, y.LastSentValue);
  std::swap(x.HostIndex, y.HostIndex);
  std::swap(x.SubPlugin, y.SubPlugin);
}

void ZAudioPluginBase::InitializeParameters(char updateAssociations) {
  if (!IsParameterListEnabled() || !mAutomata.IsEmpty()) return;
  GetShared().ParameterReplacementLog = ZStringT<60>();
  ZLockerT<1> lock(mParameterLock, true, 1);
  ZLockerT<1> set(mParameterSetLock, true, 1);
  try {
    AddParameters();
    PostProcessParameters();
    // Host-visible records to the front, keeping their order; a hosted
    // plug-in keeps the order of addition (its parent decides).
    if (!HasFlag(FlagSubPlugin)) {
      int write = 0;
      for (int k = 0; k < mAutomata.GetCount(); ++k) {
        if (!mAutomata[k].Parameter->GetSetting(ZParameter::HostVisible)) continue;
        if (write < k) SwapRecords(write, k);
        ++write;
      }
    }
    InterpolationClear();
    // From here on records are event targets and must not move.
    int visible = 0;
    for (int j = 0; j < mAutomata.GetCount(); ++j) {
      ZAutomaton& record = mAutomata[j];
      ZParameter& parameter = *record.Parameter;
      record.HostIndex = j;
      if (parameter.GetPlugin() == static_cast<ZPlugin*>(this)) parameter.SetHostIndex(j);
      parameter.SetSetting(ZParameter::Automated, true);
      parameter.OnChangeEdited.Add(&record, &ZAutomaton::OnChangeEditedHandler);
      parameter.OnTouch.Add(&record, &ZAutomaton::OnTouchHandler);
      if (mInterface) parameter.OnSendAutomation.Add(&record, &ZAutomaton::OnSendAutomationHandler);
      // A hosted plug-in's own record already schedules its parameter.
      if (!record.SubPlugin) parameter.OnStartAutomation.Add(&record, &ZAutomaton::OnStartAutomationHandler);
      if (parameter.GetSetting(ZParameter::HostVisible)) ++visible;
    }
    mHostParameterCount.store(visible, std::memory_order_release);
    for (ZAutomaton& record : mAutomata) record.LastSentValue = record.Parameter->GetParameterEdited();
    if (updateAssociations) UpdatePluginParameterAssociations();
    for (ZAutomaton& record : mAutomata) record.Parameter->InitializeByEdited();
    PublishHostValues();
    PublishHostNames();
  } catch (...) {
    // A half-built registry would never be rebuilt: leave it empty.
    ClearParameters();
    throw;
  }
}

void ZAudioPluginBase::ClearParameters() {
  ZGuard("ZAudioPluginBase::ClearParameters", [this] {
    ZLockerT<1> lock(mParameterLock, true, 1);
    ZLockerT<1> set(mParameterSetLock, true, 1);
    mHostParameterCount.store(0, std::memory_order_release);
    InterpolationClear();
    mIdentifierMap.Clear();
    mParameterMap.Clear();
    mParameterWordLists.Clear(0, 1);
    for (ZAutomaton& record : mAutomata) record.Clear();
    mAutomata.Clear(0, 1);
    mIdentifierPool.Clear();
  });
}

// --- Identifiers and host names ------------------------------------------------------

ZStringT<60> ZAudioPluginBase::GetParameterID(int index) {
  // An index out of range gives an empty string.
  if (index < 0 || index >= mAutomata.GetCount()) return ZStringT<60>();
  return Widen(mAutomata[index].Identifier);
}

ZStringT<60> ZAudioPluginBase::GetParameterIDForHost(int index, bool full) {
  if (index < 0 || index >= mAutomata.GetCount()) return ZStringT<60>();
  const ZAutomaton& record = mAutomata[index];
  const ZStringT<60> text = Widen(record.Identifier);
  // last is the position of the last separator, negative when the identifier has none.
  const int last = text.SearchFromEndCST(Separator, text.GetLength());
  if (record.Parameter->HasParameterIDForHost()) {
    const ZStringT<60> own = record.Parameter->GetParameterIDForHost(full);
    if (!record.SubPlugin || full) return own;
    // "Band 2 - Macro 3" with its own name "Drive" gives "Band 2 Drive".
    if (last < 0) return text;
    ZStringT<60> result = text.GetSubString(0, last + Separator.GetLength());
    result << own;
    result.ReplaceAllT(Separator, ZStringT<60>(" "), 1);
    return result;
  }
  // Without its own host ID, the last name comes first with the rest in brackets: "Band 2 - Gain"
  // becomes "Gain (Band 2)", while full or an identifier without a separator gives the identifier
  // unchanged.
  if (full || last < 0) return text;
  ZStringT<60> result = text.GetSubString(last + Separator.GetLength(), text.GetLength());
  result << ZStringT<60>(" (") << text.GetSubString(0, last) << ZStringT<60>(")");
  return result;
}

ZStringT<60> ZAudioPluginBase::GetParameterNamesHash() {
  if (HasFlag(FlagSubPlugin) || !mInterface) return ZStringT<60>();
  // A host thread may ask too: the names as one state has them.
  const ZHostReadLock lock(*this);
  if (!lock.IsHeld()) return ZStringT<60>();
  ZMD5Stream md5;
  const int count = std::min(GetParameterCount(), mAutomata.GetCount());
  for (int i = 0; i < count; ++i) {
    const ZBuffer ascii = GetParameterIDForHost(i, true).GetASCII(0);
    if (ascii.GetSize() > 0) md5.Write(ascii.GetData(), ascii.GetSize());
  }
  md5.Finalize();
  uint8 digest[ZMD5Stream::HashSize];
  md5.GetHash(digest);
  static const char Digits[] = "0123456789ABCDEF";
  ZChar hex[2 * ZMD5Stream::HashSize];
  for (int i = 0; i < ZMD5Stream::HashSize; ++i) {
    hex[2 * i] = ZChar(Digits[digest[i] >> 4]);
    hex[2 * i + 1] = ZChar(Digits[digest[i] & 15]);
  }
  return ZStringT<60>(hex, 2 * ZMD5Stream::HashSize);
}

void ZAudioPluginBase::UpdateParameterNames(char force) {
  if (!mInterface) return;
  const ZStringT<60> digest = GetParameterNamesHash();
  if (!force && digest.Compare(mLastNamesHash) == 0) return;
  // A host state load tells its host once, at its end.
  if (mInterface->IsLoadingState())
    mInterface->MarkNamesChangedWhileLoading();
  else
    mInterface->UpdateParameterNames();
  mLastNamesHash = digest;
}

// --- Host reads ----------------------------------------------------------------------

ZAudioPluginBase::ZHostReadLock::ZHostReadLock(ZAudioPluginBase& plugin)
    : mLock(plugin.mParameterSetLock), mHeld(mLock.Enter(!ZIsNoWaitThread(), 0, false)) {}

bool ZAudioPluginBase::ReadHostValue(int index, double& value) {
  bool published = false;
  // A value handed over for the next block is the parameter's newest.
  ReadHostParameter(index, [&](ZParameter& p) {
    published = ReadKeptHostValue(index, value) || p.ReadPublishedEdited(value);
  });
  return published;
}

ZStringT<60> ZAudioPluginBase::ReadHostValueText(int index) {
  ZStringT<60> text;
  ReadHostParameter(index, [&](ZParameter& p) {
    double value;
    if (ReadKeptHostValue(index, value) || p.ReadPublishedEdited(value)) text = p.GetParameterValueTextFrom01(value);
  });
  return text;
}

ZStringT<60> ZAudioPluginBase::ReadHostName(int index, bool full) {
  ZStringT<60> name;
  const ZHostReadLock lock(*this);
  if (lock.IsHeld()) {
    if (index >= 0 && index < GetParameterCount() && index < mAutomata.GetCount() && mAutomata[index].Parameter)
      name = GetParameterIDForHost(index, full);
    return name;
  }
  // Counted in before the table is looked at: the publisher frees a
  // replaced table only when no reader is counted.
  mPublishedNameReaders.fetch_add(1);
  if (const ZHostNames* names = mPublishedNames.load())
    if (index >= 0 && size_t(index) < names->Short.size())
      name = full ? names->Full[size_t(index)] : names->Short[size_t(index)];
  mPublishedNameReaders.fetch_sub(1);
  return name;
}

void ZAudioPluginBase::PublishHostNames() {
  auto names = std::make_unique<ZHostNames>();
  const int count = std::min(GetParameterCount(), mAutomata.GetCount());
  names->Short.reserve(size_t(count));
  names->Full.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    names->Short.push_back(GetParameterIDForHost(i, false));
    names->Full.push_back(GetParameterIDForHost(i, true));
  }
  const ZHostNames* old = mPublishedNames.exchange(names.release());
  while (mPublishedNameReaders.load() != 0) std::this_thread::yield();
  delete old;
}

void ZAudioPluginBase::PublishHostValues() {
  for (ZAutomaton& record : mAutomata)
    if (record.Parameter) record.Parameter->PublishEdited();
}

// --- Look-ups --------------------------------------------------------------------------

int ZAudioPluginBase::GetParameterIndex(ZParameter& parameter) {
  // The pointer-to-index map is built on the first look-up after the registry changed; a parameter
  // without a record gives -1.
  if (mParameterMap.GetCount() == 0 && !mAutomata.IsEmpty()) {
    mParameterMap.Initialize(mAutomata.GetCount());
    for (int i = 0; i < mAutomata.GetCount(); ++i) mParameterMap.Add(mAutomata[i].Parameter, i);
  }
  const int32* index = mParameterMap.Get(&parameter);
  return index ? *index : -1;
}

void ZAudioPluginBase::FillIdentifierMap() {
  // As with the parameter map, it is built once and rebuilt only after ClearParameters empties it.
  if (mIdentifierMap.GetCount() != 0 || mAutomata.IsEmpty()) return;
  mIdentifierMap.Initialize(mAutomata.GetCount());
  for (int i = 0; i < mAutomata.GetCount(); ++i) mIdentifierMap.Add(ZConstString(mAutomata[i].Identifier), i);
}

int* ZAudioPluginBase::SearchParameterIDHashMap(const ZStringT<60>& identifier) {
  FillIdentifierMap();
  // The identifier is looked up as ASCII text; the result is null when no record has it.
  const ZBuffer ascii = identifier.GetASCII(1);
  return mIdentifierMap.Get(ZConstString(reinterpret_cast<const char*>(ascii.GetData())));
}

int ZAudioPluginBase::GetParameterByIDIfExists(const ZStringT<60>& identifier) {
  // An empty identifier would match nothing sensible (later searches would
  // find it in every identifier).
  if (identifier.IsEmpty()) return -1;
  // Look-up order: the exact identifier, then the rewrite from GetBCParameterID when it reports
  // one, then a report of the miss, then the same name with "Band 1 " in front.
  if (const int* index = SearchParameterIDHashMap(identifier)) return *index;
  ZStringT<60> compatible(identifier);
  if (GetBCParameterID(compatible))
    if (const int* index = SearchParameterIDHashMap(compatible)) return *index;
  // The misses of a whole load (also of hosted plug-ins) go into one
  // message, shown on the next user-interface tick.
  ZAudioPluginBase* root = this;
  ZStringT<60> module = GetPluginID();
  // For a ZAudioPlugin the module text is its ID path up to the root, and the report goes to the
  // topmost parent, so misses of hosted plug-ins are collected in one place.
  if (auto* plugin = dynamic_cast<ZAudioPlugin*>(this)) {
    module = plugin->GetIDUpToRootPlugin();
    while (plugin->GetParentPlugin()) plugin = plugin->GetParentPlugin();
    root = plugin;
  }
  // The miss is reported even when the "Band 1 " fallback below then finds a record.
  root->mMissReport.Add(module, identifier);
  // An identifier "Gain" is retried as "Band 1 Gain".
  ZStringT<60> band("Band 1 ");
  band << identifier;
  const int* index = SearchParameterIDHashMap(band);
  return index ? *index : -1;
}

// --- Record handlers -------------------------------------------------------------------

bool ZAudioPluginBase::ZAutomaton::ReadEdited(double& value) const {
  ZPlugin* owner = Parameter->GetPlugin();
  ZSynchronizer& state = (owner ? *owner : static_cast<ZPlugin&>(*Plugin)).GetStateLock();
  // Exclusively: a reader/writer state lock lets the owner's blocks in
  // beside shared holders.
  if (!state.Enter(!ZIsNoWaitThread(), 1, false)) return false;
  value = Parameter->GetParameterEdited();
  state.Exit(1);
  return true;
}

void ZAudioPluginBase::ZAutomaton::OnChangeEditedHandler(ZOnNotifyParams&) {
  // Reported without the lock: the host may call back at once. The value
  // the change's notification published, without the state lock (a tick
  // that took it would make a block starting meanwhile pass dry).
  double value;
  if (Parameter->ReadPublishedEdited(value) || ReadEdited(value)) Plugin->SendAutomation(HostIndex, value);
}

void ZAudioPluginBase::ZAutomaton::OnTouchHandler(ZOnSystemEventParams& params) {
  // Touch events without an event object are ignored.
  if (params.Event) Plugin->TouchAutomation(HostIndex, *params.Event);
}

void ZAudioPluginBase::ZAutomaton::OnSendAutomationHandler(ZOnNotifyParams&) {
  // The base report, without the touch hook of derived plug-ins.
  double value;
  if (ReadEdited(value)) Plugin->ZAudioPluginBase::SendAutomation(HostIndex, value);
}

void ZAudioPluginBase::ZAutomaton::OnStartAutomationHandler(ZOnNotifyParams&) {
  // Blocks run: the change ramps in over the automation offset from the
  // next one, handed over without a lock (one held here would make a block
  // starting meanwhile pass dry). The edited value is read as it stands
  // (its storage is atomic).
  if (Plugin->KeepEditorAutomation(HostIndex, Parameter->GetParameterEdited())) return;
  double value;
  if (!ReadEdited(value)) return;
  // On the blocks' own thread, blocks within the last second: the change
  // ramps in over the automation offset all the same.
  if (std::llabs(GetTimeMilliseconds() - Plugin->GetLastProcessedBlockTime()) < 1025) {
    Plugin->ScheduleAutomationEvent(Plugin->GetAutomationOffset(), HostIndex, value);
    return;
  }
  // Under the state lock, so that a block starting meanwhile reads the value
  // whole and after its ramp is gone.
  ZLockerT<1> state(Plugin->GetStateLock(), true, 1);
  Plugin->RemoveAutomationEventsForParameter(HostIndex);
  if (HostIndex >= 0 && HostIndex < Plugin->GetAutomatonCount()) Parameter->SetParameterProcessing(value);
}
