// Value loads: a host's state load, a preset load or a settings undo that
// only sets host parameter values goes to the audio thread as one prepared
// object, so that the blocks before it play the old values and never meet
// a load holding their locks.
#include "plugin/ZAudioPlugin.h"

#include "data/ZXmlStore.h"
#include "plugin/ZMultiParameter.h"
#include "plugin/ZParameter.h"

std::unique_ptr<ZAudioPlugin::ZValueLoad> ZAudioPlugin::PrepareValueLoad(ZXmlItem& document, const ZXmlItem& current) {
  (void)document;
  (void)current;
  return nullptr;
}

void ZAudioPlugin::ApplyValueLoad(std::unique_ptr<ZValueLoad> load, ZXmlItem& document) {
  if (!load) return;
  ZLockerT<1> main(GetMainLock(), true, 1);
  CloseEditorPopups();
  DropUndoHistory();
  HandOverValueLoad(std::move(load), true);
  FinishValueLoad(document);
}

namespace {
// Set while this thread sets a value load's edited values: the changes
// they notify come with the load.
thread_local bool tHandingOver = false;
}  // namespace

bool ZAudioPlugin::IsHandingOverValues() const { return tHandingOver || IsValueLoadPending(); }

void ZAudioPlugin::HandOverValueLoad(std::unique_ptr<ZValueLoad> load, bool fromHost) {
  struct Mark {
    Mark() { tHandingOver = true; }
    ~Mark() { tHandingOver = false; }
  } mark;
  // The editor, host reads and the next edit's reports start from the
  // loaded values, as after a load through the store chain. The road reads
  // processing values, which the audio thread sets from the block that
  // takes the load. Set first: a host point after them is newer.
  for (size_t i = 0; i < load->Indices.size(); ++i) {
    ZAutomaton* record = GetAutomaton(load->Indices[i]);
    if (!record || !record->Parameter) continue;
    ZParameter& parameter = *record->Parameter;
    parameter.SetParameterEdited(load->Values[i]);
    parameter.PublishEdited();
    // As the parameter holds it (rounded where it steps): the audio thread
    // tells a later edit by it.
    load->Values[i] = parameter.GetParameterEdited();
    if (fromHost) record->LastSentValue = load->Values[i];
  }
  ZValueLoad* published = load.get();
  // Allocated before the hand-over: nothing below fails half-way.
  mValueLoads.reserve(mValueLoads.size() + 1);
  mValueLoads.push_back(std::move(load));
  ZValueLoad* replaced = mPendingValueLoad.exchange(published, std::memory_order_acq_rel);
  // Taken ones are done with; one replaced before its block never will be.
  std::erase_if(mValueLoads, [replaced](const std::unique_ptr<ZValueLoad>& held) {
    return held.get() == replaced || held->Taken.load(std::memory_order_acquire);
  });
}

bool ZAudioPlugin::LoadUndoStepAsValues(ZXmlItem& document) {
  ZLockerT<1> main(GetMainLock(), true, 1);
  // The step's own form: the undo snapshot's save.
  ZXmlItem current;
  current.Name = document.Name;
  {
    ZXmlStore store(current, ZXmlStore::Saving);
    Store(store);
  }
  std::unique_ptr<ZValueLoad> load = PrepareValueLoad(document, current);
  if (!load) return false;
  HandOverValueLoad(std::move(load), false);
  FinishValueLoad(document);
  return true;
}

void ZAudioPlugin::WithdrawValueLoad() {
  ZValueLoad* withdrawn = mPendingValueLoad.exchange(nullptr, std::memory_order_acq_rel);
  if (!withdrawn) return;
  std::erase_if(mValueLoads, [withdrawn](const std::unique_ptr<ZValueLoad>& held) {
    return held.get() == withdrawn || held->Taken.load(std::memory_order_acquire);
  });
}

void ZAudioPlugin::TakeValueLoad() {
  // All or none in this block: the steps are scheduled as a host's are,
  // under these locks.
  ZTryLocker parameters(GetParameterLock(), 0);
  if (!parameters.IsHeld()) return;
  ZTryLocker processing(GetProcessingLock(), 0);
  if (!processing.IsHeld()) return;
  ZTryLocker state(GetStateLock(), 1);
  if (!state.IsHeld()) return;
  ZValueLoad* load = mPendingValueLoad.exchange(nullptr, std::memory_order_acq_rel);
  if (!load) return;
  for (size_t i = 0; i < load->Indices.size(); ++i) {
    const int index = load->Indices[i];
    ZAutomaton* record = GetAutomaton(index);
    ZParameter* parameter = record ? record->Parameter : nullptr;
    // Edited since the load (an edit, a host point): the newer value stays.
    if (!parameter || parameter->GetParameterEdited() != load->Values[i]) continue;
    // A macro control runs in every sub-block of this one, so that its
    // targets follow from the first sample, as after a host point.
    if (ZMultiParameter* multi = parameter->GetMultiParameter()) multi->SetPending(true);
    ScheduleAutomationEventLocked(0, index, load->Values[i], HostPointStep);
  }
  load->Taken.store(true, std::memory_order_release);
  mValueLoadsTaken.fetch_add(1, std::memory_order_acq_rel);
}
