// Undo and redo of ZAudioPluginBase: the bounded list of steps, recording
// parameter changes (merged while they come quickly) and whole states, and
// applying a step in either direction.
#include <cmath>

#include "data/ZXmlStore.h"
#include "gui/ZControl.h"
#include "plugin/ZAudioPluginBase.h"
#include "plugin/ZAudioPluginInterface.h"
#include "plugin/ZParameter.h"

namespace {
using Base = ZAudioPluginBase;
using Item = Base::ZUndoItem;

// Changes closer than this join the current step whatever they change;
// changes closer than the longer gap join it when they touch a parameter
// the step already holds.
constexpr int64 MergeAnyMs = 200;
constexpr int64 MergeSameMs = 2000;
// An entry of the previous step is carried into a new one when the
// parameter moved away from it by at least this.
constexpr double CarryThreshold = 1e-6;

bool HasEntry(const Item& item, int index) {
  for (const Item::Entry& entry : item.Entries)
    if (entry.Index == index) return true;
  return false;
}

void ForgetCurrentStep(Base::ZUndoListT<Item>& list) {
  list.CurrentParameterItem = nullptr;
  list.LastParameterChange = 0;
  list.UpdateControls();
}

// The whole stored state as a new step; throws what the store chain throws.
void StoreSettingsStep(Base& plugin, char forRedo) {
  auto item = std::make_unique<Item>(Base::UndoSettings);
  {
    // As a host's save: what the audio thread writes is read through
    // atomics, so no block waits for the snapshot.
    ZLockerT<1> main(plugin.GetMainSynchronizer(), true, 1);
    ZXmlStore store(item->Document, ZXmlStore::Saving);
    plugin.Store(store);
  }
  Base::ZUndoListT<Item>& list = plugin.GetUndoList();
  list.AddUndo(std::move(item), forRedo == 0, list.Limit);
  ForgetCurrentStep(list);
  // Later edits are compared with the state just stored.
  for (int i = 0; i < plugin.GetAutomatonCount(); ++i) {
    Base::ZAutomaton& record = *plugin.GetAutomaton(i);
    record.LastSentValue = record.Parameter->GetParameterEdited();
  }
}
}  // namespace

// --- The list -------------------------------------------------------------------------

template <class T>
void ZAudioPluginBase::ZUndoListT<T>::DeleteFrom(int first) {
  if (first < 0) first = 0;
  for (int i = first; i < Items.GetCount(); ++i)
    if (Items[i] == CurrentParameterItem) CurrentParameterItem = nullptr;
  Items.DeleteAllFrom(first, 0);
}

template <class T>
void ZAudioPluginBase::ZUndoListT<T>::DeleteOldest() {
  if (Items[0] == CurrentParameterItem) CurrentParameterItem = nullptr;
  Items.Delete(0, 0, 0);
}

template <class T>
bool ZAudioPluginBase::ZUndoListT<T>::AddUndo(std::unique_ptr<T> item, char merge, int limit) {
  const int count = Items.GetCount();
  if (RedoSnapshot && Position == count) {
    // The snapshot of the state Redo reached; the new step replaces it.
    if (count > 0) DeleteFrom(count - 1);
  } else if (Position != count) {
    // The undone steps, from the one that holds the present state.
    DeleteFrom(Position - 1);
  }
  RedoSnapshot = false;
  if (merge && !Items.IsEmpty()) {
    const T& newest = *Items[Items.GetCount() - 1];
    if (item->Type == UndoSettings && newest.Type == UndoSettings &&
        item->Document.CompareTheEntireXML(newest.Document) == 0) {
      Position = Items.GetCount();
      return false;
    }
  }
  Items.Add(item.release());
  while (Items.GetCount() > limit && !Items.IsEmpty()) DeleteOldest();
  Position = Items.GetCount();
  return true;
}

template <class T>
T& ZAudioPluginBase::ZUndoListT<T>::Undo() {
  // At position 1 there is no earlier item: the plug-in's Undo stores the
  // present state first, which moves the position up.
  if (!IsUndoAvailable() || Position < 2) throw ZException(ZStringT<60>(), ZStringT<60>("Undo is not available."));
  RedoSnapshot = false;
  --Position;
  return *Items[Position - 1];
}

template <class T>
T& ZAudioPluginBase::ZUndoListT<T>::Redo() {
  if (!IsRedoAvailable()) throw ZException(ZStringT<60>(), ZStringT<60>("Redo is not available."));
  RedoSnapshot = true;
  ++Position;
  return *Items[Position - 1];
}

template <class T>
void ZAudioPluginBase::ZUndoListT<T>::UpdateControls() const {
  if (UndoControl) UndoControl->SetEnabled(IsUndoAvailable());
  if (RedoControl) RedoControl->SetEnabled(IsRedoAvailable());
}

template struct ZAudioPluginBase::ZUndoListT<ZAudioPluginBase::ZUndoItem>;

// --- Recording ---------------------------------------------------------------------------

void ZAudioPluginBase::UndoStore(int index, double oldValue) {
  if (!mUndoEnabled) return;
  ZGuard("ZAudioPluginBase::UndoStore", [&] {
    const int64 now = GetTimeMilliseconds();
    const int64 since = now - mUndo.LastParameterChange;
    if (ZUndoItem* current = mUndo.CurrentParameterItem; current && since < MergeSameMs) {
      const bool present = HasEntry(*current, index);
      // The step keeps the oldest value of each parameter it holds.
      if (since < MergeAnyMs && !present) current->Entries.Add({index, oldValue});
      if (since < MergeAnyMs || present) {
        mUndo.LastParameterChange = now;
        mUndo.UpdateControls();
        return;
      }
    }
    auto item = std::make_unique<ZUndoItem>(UndoParameters);
    const ZUndoItem* previous = mUndo.IsUndoAvailable() ? mUndo.Items[mUndo.Position - 1] : nullptr;
    bool added = false;
    if (previous && previous->Type == UndoParameters) {
      // The previous step's parameters that moved since come along with
      // their present values, so undoing this step restores them too.
      for (const ZUndoItem::Entry& entry : previous->Entries) {
        if (entry.Index == index) {
          item->Entries.Add({index, oldValue});
          added = true;
        } else if (ZParameter* parameter = GetParameter(entry.Index)) {
          const double present = parameter->GetParameterEdited();
          if (std::fabs(present - entry.Value) >= CarryThreshold) item->Entries.Add({entry.Index, present});
        }
      }
    }
    if (!added) item->Entries.Add({index, oldValue});
    mUndo.CurrentParameterItem = item.get();
    mUndo.AddUndo(std::move(item), 0, mUndo.Limit);
    mUndo.LastParameterChange = now;
    mUndo.UpdateControls();
  });
}

void ZAudioPluginBase::UndoStoreSettings(char forRedo) {
  if (!mUndoEnabled) return;
  ZGuard("ZAudioPluginBase::UndoStoreSettings", [&] { StoreSettingsStep(*this, forRedo); });
}

// --- Applying ------------------------------------------------------------------------------

void ZAudioPluginBase::UndoLoad(ZUndoItem& item) {
  if (!mUndoEnabled) return;
  // Loading a step must not record steps of its own.
  struct Disabled {
    explicit Disabled(bool& flag) : Flag(flag) { Flag = false; }
    ~Disabled() { Flag = true; }
    bool& Flag;
  } disabled(mUndoEnabled);

  if (item.Type == UndoParameters) {
    for (const ZUndoItem::Entry& entry : item.Entries) {
      ZAutomaton* record = GetAutomaton(entry.Index);
      if (!record) continue;
      record->LastSentValue = entry.Value;
      ZParameter& parameter = *record->Parameter;
      // Beside running blocks the next block takes it at its start, as a
      // host's step: a state lock held here would make a block starting
      // meanwhile pass dry.
      if (IsBesideRunningBlocks() && KeepHostValue(entry.Index, entry.Value, KeptHow(0, HostPointStep, true))) {
        parameter.SetParameterEdited(entry.Value);
        if (mInterface) mInterface->SendAutomation(entry.Index, entry.Value);
        continue;
      }
      ZPlugin* owner = parameter.GetPlugin();
      ZLockerT<1> state(owner ? &owner->GetStateLock() : nullptr, true, 1);
      if (parameter.SetParameterEdited(entry.Value)) {
        // A ramp of an earlier edit would carry the processing value off
        // again; it is dropped in the plug-in that schedules it.
        if (auto* owner = dynamic_cast<ZAudioPluginBase*>(parameter.GetPlugin()))
          owner->RemoveAutomationEventsForParameter(owner == this ? entry.Index : parameter.GetHostIndex());
        parameter.SetParameterProcessing(entry.Value);
      }
      if (mInterface) mInterface->SendAutomation(entry.Index, entry.Value);
    }
    return;
  }

  // Values alone go to the audio thread whole: its blocks play on meanwhile.
  if (LoadUndoStepAsValues(item.Document)) {
    SendAllAutomation();
    return;
  }
  // The store chain reads the mark as a preset load.
  item.Document.SetFlags(uint8(item.Document.GetFlags() | 1));
  {
    ZLockerT<1> main(GetMainSynchronizer(), true, 1);
    ZLockerT<1> processing(GetProcessingLock(), true, 1);
    ZLockerT<1> state(GetStateLock(), true, 1);
    ZXmlStore store(item.Document, 0);
    Store(store);
    LoadUpdateGUI();
  }
  // The host shows the restored values, not those before the step.
  SendAllAutomation();
}

void ZAudioPluginBase::Undo() {
  ZGuard("ZAudioPluginBase::Undo", [this] {
    if (!mUndoEnabled || !mUndo.IsUndoAvailable()) return;
    const int count = mUndo.Items.GetCount();
    if (mUndo.Position == count) {
      // From the newest step: keep the present state, so Redo can return.
      const ZUndoItem& newest = *mUndo.Items[count - 1];
      if (newest.Type == UndoParameters) {
        auto present = std::make_unique<ZUndoItem>(UndoParameters);
        for (const ZUndoItem::Entry& entry : newest.Entries) {
          ZParameter* parameter = GetParameter(entry.Index);
          present->Entries.Add({entry.Index, parameter ? parameter->GetParameterEdited() : 0.0});
        }
        mUndo.AddUndo(std::move(present), 1, mUndo.Limit);
      } else {
        StoreSettingsStep(*this, 1);
      }
    }
    UndoLoad(mUndo.Undo());
    ForgetCurrentStep(mUndo);
  });
}

void ZAudioPluginBase::Redo() {
  ZGuard("ZAudioPluginBase::Redo", [this] {
    if (!mUndoEnabled || !mUndo.IsRedoAvailable()) return;
    UndoLoad(mUndo.Redo());
    ForgetCurrentStep(mUndo);
  });
}
