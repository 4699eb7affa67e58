// Automation between host and plug-in: sample-positioned ramps of processing
// values with their interpolation per sub-block, host automation requests,
// reports of edited values to the host with touch gestures, and the
// event-split road that drives the ramps and the queued MIDI per block.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "accelerate/vDSP.h"
#include "core/ZNoWaitScope.h"
#include "dsp/kernels/ZArrayGain.h"
#include "dsp/kernels/ZArrayStereo.h"
#include "gui/ZControl.h"
#include "gui/style/ZWindowsModule.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZAudioPluginInterface.h"
#include "plugin/ZMultiParameter.h"
#include "plugin/ZParameter.h"

namespace {
using State = ZAudioPluginBase::InterpolationState;
using Chain = ZChainListT<State, 1>;

// Kept host values cross threads without a lock.
static_assert(std::atomic<uint64>::is_always_lock_free);

// Values closer than this count as unchanged.
constexpr double ChangeThreshold = 1e-8;
// A scheduled value is due this long after the last processed block at most
// for the audio thread to count as running.
constexpr int64 RunningWindowMs = 1024;

// The ramp position of a host offset; one that applies at once never gets
// here. The end-of-block mark stays free for EndOfBlock events.
int32 ToPosition(int offset, int factor, int eventOffset) {
  const int64 position = int64(offset) * factor + eventOffset;
  return int32(std::clamp<int64>(position, 1, ZAudioPluginBase::EndOfBlock - 1));
}

// The ramp's value at position 0 from its first two points: point 0's value
// until point 0 is reached, then along the segment to point 1, limited to
// 0..1. Two points at one position end on the earlier point's value. A
// step's value is the last reached point's.
double ValueAtZero(const State& s) {
  if (s.Step) {
    // A step holds the value of the last point reached.
    int i = 0;
    while (i + 1 < s.Count && s.PositionOf(i + 1) <= 0) ++i;
    return s.Points[i].Value;
  }
  const int64 p0 = s.PositionOf(0);
  const int64 p1 = s.PositionOf(1);
  if (p0 > 0 || p1 <= p0) return s.Points[0].Value;
  const double v0 = s.Points[0].Value;
  const double v = v0 + double(std::min(-p0, p1 - p0)) * (s.Points[1].Value - v0) / double(p1 - p0);
  return std::clamp(v, 0.0, 1.0);
}

// Whether a host offset applies at once rather than as a point. A point at
// the block's start still lands the oversampler's latency into the
// processing stream (eventOffset), where the host's sample plays, as a point
// later in a block does.
bool AppliesAtOnce(int offset, int eventOffset) { return offset < 0 || (offset == 0 && eventOffset < 1); }

int64 NextBreakpoint(const State& s) { return s.PositionOf(0) > 0 ? s.PositionOf(0) : s.PositionOf(1); }

// Whether the next count samples pass a point the value jumps at: a step's,
// or one a segment of a sample or less leads to (a host's line through a
// step).
bool JumpsWithin(const State& s, int count) {
  for (int i = 1; i < s.Count; ++i) {
    const int64 p = s.PositionOf(i);
    if (p <= 0) continue;
    if (p > count) return false;
    // A point that moves the value by less than the change threshold (a
    // hold point: a line to the value it holds) is no jump.
    if ((s.Step || p - s.PositionOf(i - 1) <= 1) && std::fabs(s.Points[i].Value - s.Points[i - 1].Value) >= ChangeThreshold)
      return true;
  }
  return false;
}

// value % divisor (divisor at least 1). The limit and the grid are almost
// always powers of two: a mask then, as the division runs for every
// sub-block of a block with a jump.
int32 RemainderOf(int32 value, int divisor) {
  if (value >= 0 && (divisor & (divisor - 1)) == 0) return value & (divisor - 1);
  return value % divisor;
}

// A try of a lock without waiting, held while the guard lives: inline for
// a plain lock, the mode's Enter otherwise. A host's points come in dozens
// a block, with three tries each. Never waits, allocates or throws.
class InlineTry {
public:
  InlineTry(ZLock& lock, uint32 self) {
    if (lock.TryEnterInline(self)) mPlain = &lock;
  }
  InlineTry(const ZPluginLockObject& object, int mode, uint32 self) : mMode(mode) {
    if (ZLock* plain = object.GetPlain()) {
      if (plain->TryEnterInline(self)) mPlain = plain;
    } else if (object.Get().Enter(false, mode, false)) {
      mOther = &object.Get();
    }
  }
  ~InlineTry() {
    if (mPlain)
      mPlain->ExitInline();
    else if (mOther)
      mOther->Exit(mMode);
  }
  InlineTry(const InlineTry&) = delete;
  InlineTry& operator=(const InlineTry&) = delete;
  bool IsHeld() const { return mPlain || mOther; }

private:
  ZLock* mPlain = nullptr;
  ZSynchronizer* mOther = nullptr;
  int mMode = 0;
};

// Drops passed segments while another one follows.
void DropPassedPoints(State& s) {
  int passed = 0;
  while (s.Count - passed >= 3 && s.PositionOf(passed + 1) <= 0) ++passed;
  if (passed == 0) return;
  std::copy(s.Points + passed, s.Points + s.Count, s.Points);
  s.Count = int8(s.Count - passed);
}

// Takes the elapsed samples off the positions.
void Normalise(State& s) {
  if (s.Elapsed == 0) return;
  for (int i = 0; i < s.Count; ++i)
    s.Points[i].Position = int32(std::max<int64>(s.PositionOf(i), std::numeric_limits<int32>::min()));
  s.Elapsed = 0;
}

// States move between the chains without allocating. The free chain is used
// from its end: the state freed last is reused first.
void Recycle(Chain& active, Chain& free, State& s) {
  active.Delete(s, 1);
  free.AddLast(&s);
}

void RecycleAll(Chain& active, Chain& free) {
  while (State* s = active.GetFirst()) Recycle(active, free, *s);
}

}  // namespace

// --- Scheduling ----------------------------------------------------------------------------

void ZAudioPluginBase::ScheduleAutomationEvent(int offset, int index, double value) {
  ZGuard("ScheduleAutomationEvent", [&] {
    ZLockerT<1> state(GetStateLock(), true, 1);
    ScheduleAutomationEventLocked(offset, index, value);
  });
}

void ZAudioPluginBase::ScheduleAutomationEventLocked(int offset, int index, double value, HostPointShape shape,
                                                     bool hold) {
  ZGuard("ScheduleAutomationEvent", [&] {
    ZParameter* parameter = GetParameter(index);
    if (!parameter) return;
    // Read only where it is used: a point added to a ramp, the usual case,
    // needs no value (a virtual call and a conversion each).
    auto setAtOnce = [&] {
      const double current = parameter->GetParameterProcessing();
      ZGuard("ZAudioPluginBase::SetParameterEdited", [&] {
        if (std::fabs(current - value) >= ChangeThreshold) parameter->SetParameterProcessing(value);
      });
    };
    if (AppliesAtOnce(offset, mEventOffset.load(std::memory_order_relaxed)) || !mSampleAccurateEvents) {
      // A pending ramp would carry the value off again in the next block.
      for (State* s = mActiveInterpolations.GetFirst(); s; s = s->GetNext())
        if (s->Index == index) {
          Recycle(mActiveInterpolations, mFreeInterpolations, *s);
          break;
        }
      setAtOnce();
      return;
    }
    int32 position = EndOfBlock;
    if (offset == EndOfBlock)
      mEndOfBlockEventPending = true;
    else
      position = ToPosition(offset, mEventTimingFactor, mEventOffset);

    State* found = mActiveInterpolations.GetFirst();
    while (found && found->Index != index) found = found->GetNext();
    if (found) {
      State& s = *found;
      // Scheduled from inside a block (a MIDI mapping): true positions first.
      Normalise(s);
      s.Step = shape == HostPointStep ? 1 : 0;
      if (position == EndOfBlock) {
        // The whole coming block ramps to it: later points go.
        s.Points[1] = {EndOfBlock, value};
        s.Count = 2;
        return;
      }
      // Point 0 lies at or before 0, so the new point goes after it; it
      // discards every later point, and with all slots used it takes the
      // last one.
      int e = 1;
      while (e < s.Count && s.Points[e].Position < position) ++e;
      if (e + 1 < s.Count && s.Points[e].Position == position) ++e;
      e = std::min(e, State::MaxPoints - 1);
      s.Points[e] = {position, value};
      s.Count = int8(e + 1);
      return;
    }
    const double current = parameter->GetParameterProcessing();
    if (!hold && std::fabs(current - value) < ChangeThreshold) return;
    State* s = mFreeInterpolations.GetLast();
    if (!s) {
      // No pooled state (the registry was built without InterpolationClear):
      // never allocate here, the value applies at once instead.
      setAtOnce();
      return;
    }
    mFreeInterpolations.Delete(*s, 1);
    s->Index = index;
    // A step needs no finer sub-blocks: only its points cut the block.
    s->Step = shape == HostPointStep ? 1 : 0;
    s->Fine = !s->Step && parameter->GetSetting(ZParameter::FineAutomation) ? 1 : 0;
    s->Elapsed = 0;
    s->Count = 2;
    // A line starts where the block's first sample plays (the event offset
    // on), so that a point at the block's start is a step there, as the
    // same point given on a later sample of a longer block.
    const int32 start = mEventOffset.load(std::memory_order_relaxed);
    s->Points[0] = {s->Step || position == EndOfBlock ? 0 : std::clamp(start, 0, position - 1), current};
    s->Points[1] = {position, value};
    mActiveInterpolations.AddLast(s);
    mActiveInterpolations.MoveItem(mActiveInterpolations.GetCount() - 1, 0);
  });
}

void ZAudioPluginBase::ScheduleAutomationEventEdited(int index, double value) {
  if (std::llabs(GetTimeMilliseconds() - GetLastProcessedBlockTime()) <= RunningWindowMs) {
    ScheduleAutomationEvent(mAutomationOffset, index, value);
    return;
  }
  // Under the state lock, so that a block starting meanwhile reads the value
  // whole and after its ramp is gone.
  ZLockerT<1> state(GetStateLock(), true, 1);
  RemoveAutomationEventsForParameter(index);
  if (ZParameter* parameter = GetParameter(index))
    ZGuard("ZAudioPluginBase::SetParameterEdited", [&] { parameter->SetParameterProcessing(value); });
}

void ZAudioPluginBase::RemoveAutomationEventsForParameter(int index) {
  ZLockerT<1> state(GetStateLock(), true, 1);
  for (State* s = mActiveInterpolations.GetFirst(); s; s = s->GetNext())
    if (s->Index == index) {
      Recycle(mActiveInterpolations, mFreeInterpolations, *s);
      return;
    }
}

void ZAudioPluginBase::InterpolationClear() {
  ZLockerT<1> state(GetStateLock(), true, 1);
  RecycleAll(mActiveInterpolations, mFreeInterpolations);
  mEndOfBlockEventPending = false;
  // One state per record: a ramp per parameter at most, so scheduling never
  // runs out and never allocates.
  while (GetPooledInterpolationCount() < GetAutomatonCount()) mFreeInterpolations.AddLast(new State);
  // Kept host values stay: a request that met this set-up's locks applies
  // after it. A bigger set takes over the values of the one before.
  KeptHostValues* kept = mKeptHostValues.load(std::memory_order_acquire);
  const int32 count = GetAutomatonCount();
  if (kept && kept->Count >= count) return;
  auto grown = std::make_unique<KeptHostValues>();
  grown->Count = count;
  grown->Values = std::make_unique<std::atomic<uint64>[]>(size_t(count));
  grown->How = std::make_unique<std::atomic<uint32>[]>(size_t(count));
  for (int32 i = 0; i < count; ++i) {
    grown->Values[i].store(NoKeptValue, std::memory_order_relaxed);
    grown->How[i].store(KeptHow(0, HostPointStep, false), std::memory_order_relaxed);
  }
  // Published first, then the old values moved over: a request that kept
  // its value in the old set meanwhile is moved with them, and one that
  // comes to the new set first wins, as the newer.
  if (kept) grown->BlockThread.store(kept->BlockThread.load(std::memory_order_relaxed), std::memory_order_relaxed);
  KeptHostValues& fresh = *grown;
  mKeptHostValues.store(grown.get(), std::memory_order_release);
  mKeptHostValueSets.push_back(std::move(grown));
  if (!kept) return;
  for (int32 i = 0; i < kept->Count; ++i) {
    const uint64 bits = kept->Values[i].exchange(NoKeptValue, std::memory_order_acq_rel);
    if (bits == NoKeptValue) continue;
    const uint32 how = kept->How[i].load(std::memory_order_relaxed);
    uint64 none = NoKeptValue;
    if (fresh.Values[i].load(std::memory_order_relaxed) != NoKeptValue) continue;
    fresh.How[i].store(how, std::memory_order_relaxed);
    if (fresh.Values[i].compare_exchange_strong(none, bits, std::memory_order_acq_rel))
      mAnyKeptHostValue.store(true, std::memory_order_release);
  }
}

void ZAudioPluginBase::EndRampsOnFinalValues() {
  for (State* s = mActiveInterpolations.GetFirst(); s; s = s->GetNext())
    if (ZParameter* parameter = GetParameter(s->Index)) parameter->SetParameterProcessing(s->Points[s->Count - 1].Value);
  RecycleAll(mActiveInterpolations, mFreeInterpolations);
  mEndOfBlockEventPending = false;
}

void ZAudioPluginBase::InterpolationFinalValues() {
  ZLockerT<1> state(GetStateLock(), true, 1);
  ZGuard("ZAudioPluginBase::InterpolationFinalValues", [&] { EndRampsOnFinalValues(); });
}

const ZAudioPluginBase::InterpolationState* ZAudioPluginBase::FindInterpolation(int index) const {
  for (const State* s = mActiveInterpolations.GetFirst(); s; s = s->GetNext())
    if (s->Index == index) return s;
  return nullptr;
}

// --- Interpolation (the processing road, state lock held) --------------------------------

int ZAudioPluginBase::InterpolationPrepare(int blockLength, int& maxSubBlock, int fineSubBlock) {
  int result = std::min(blockLength, maxSubBlock);
  mBlockElapsed = mRoadStartInBlock;
  mAlignSubBlocks = false;
  const bool ok = ZGuard("ZAudioPluginBase::InterpolationPrepare", [&] {
    const bool request = (GetStatus() & StatusFinalValuesRequest) != 0;
    if (request || mActiveInterpolations.IsEmpty()) {
      // Cleared only when it was seen: the clear is a locked operation.
      if (request) SetStatus(StatusFinalValuesRequest, false);
      EndRampsOnFinalValues();
      return;
    }
    // An empty block has no end to ramp to: such events wait for the next.
    // (A block that ended by an exception may have left samples untaken.)
    for (State* s = mActiveInterpolations.GetFirst(); s; s = s->GetNext()) Normalise(*s);
    if (mEndOfBlockEventPending && blockLength > 0) {
      mEndOfBlockEventPending = false;
      for (State* s = mActiveInterpolations.GetFirst(); s; s = s->GetNext())
        if (s->Points[1].Position == EndOfBlock) s->Points[1].Position = blockLength;
    }
    bool fine = false;
    for (State* s = mActiveInterpolations.GetFirst(); s; s = s->GetNext()) {
      const int64 breakpoint = NextBreakpoint(*s);
      if (breakpoint > 0) result = int(std::min<int64>(result, breakpoint));
      fine = fine || s->Fine != 0;
    }
    if (fine) {
      maxSubBlock = fineSubBlock;
      result = std::min(result, fineSubBlock);
    }
    for (State* s = mActiveInterpolations.GetFirst(); s; s = s->GetNext())
      if (ZParameter* parameter = GetParameter(s->Index)) parameter->SetParameterProcessing(ValueAtZero(*s));
  });
  return ok ? result : EndOfBlock;
}

int ZAudioPluginBase::InterpolationProcess(int processed, int limit) {
  int result = limit;
  ZGuard("ZAudioPluginBase::InterpolationProcess", [&] {
    mBlockElapsed = int32(std::min<int64>(int64(mBlockElapsed) + processed, std::numeric_limits<int32>::max()));
    bool jumped = false;
    State* next = nullptr;
    for (State* s = mActiveInterpolations.GetFirst(); s; s = next) {
      next = s->GetNext();
      jumped = jumped || JumpsWithin(*s, processed);
      s->Elapsed = int32(std::min<int64>(int64(s->Elapsed) + processed, std::numeric_limits<int32>::max()));
      ZParameter* parameter = GetParameter(s->Index);
      const double value = ValueAtZero(*s);
      if (parameter) parameter->SetParameterProcessing(value);
      if (s->PositionOf(1) <= 0) DropPassedPoints(*s);
      if (s->PositionOf(1) > 0) {
        result = int(std::min<int64>(result, NextBreakpoint(*s)));
        continue;
      }
      // The last segment has passed: the ramp ends on its value.
      if (parameter) parameter->SetParameterProcessing(value);
      Recycle(mActiveInterpolations, mFreeInterpolations, *s);
    }
    // A module may glide to a new value over the sub-block it meets it in,
    // and a switch's fade runs sub-block by sub-block: after a jump the
    // sub-block ends on the change grid and the longest ones on multiples of
    // the limit from the block's start, as a host's shorter blocks (of whole
    // grid steps) cut them.
    mAlignSubBlocks = mAlignSubBlocks || jumped;
    if (mAlignSubBlocks) {
      if (limit > 0) result = std::min(result, limit - int(RemainderOf(mBlockElapsed, limit)));
      const int grid = ChangeGrid * std::max<int32>(mEventTimingFactor.load(std::memory_order_relaxed), 1);
      const int rest = grid - int(RemainderOf(mBlockElapsed, grid));
      if (jumped && rest < grid) result = std::min(result, rest);
    }
  });
  return result;
}

void ZAudioPluginBase::InterpolationSkip(int samples) {
  if (samples <= 0 || mActiveInterpolations.IsEmpty()) return;
  ZGuard("ZAudioPluginBase::InterpolationSkip", [&] {
    for (State* s = mActiveInterpolations.GetFirst(); s; s = s->GetNext()) Normalise(*s);
  });
  InterpolationProcess(samples, samples);
  InterpolationFinish();
}

void ZAudioPluginBase::InterpolationFinish() {
  ZGuard("ZAudioPluginBase::InterpolationFinish", [&] {
    State* next = nullptr;
    for (State* s = mActiveInterpolations.GetFirst(); s; s = next) {
      next = s->GetNext();
      if (ZParameter* parameter = GetParameter(s->Index)) parameter->SetParameterProcessing(ValueAtZero(*s));
      // The next block starts from a passed point at most.
      Normalise(*s);
      DropPassedPoints(*s);
      if (s->Count <= 2 && s->Points[1].Position <= 0) Recycle(mActiveInterpolations, mFreeInterpolations, *s);
    }
  });
}

// --- Host automation --------------------------------------------------------------------

bool ZAudioPluginBase::IsBesideRunningBlocks() const {
  if (ZIsNoWaitThread()) return false;
  // No block yet: nothing runs beside.
  const KeptHostValues* kept = mKeptHostValues.load(std::memory_order_acquire);
  const uint32 blocks = kept ? kept->BlockThread.load(std::memory_order_relaxed) : 0;
  return blocks != 0 && blocks != ZCurrentThreadID() &&
         std::llabs(GetTimeMilliseconds() - GetLastProcessedBlockTime()) <= RunningWindowMs;
}

bool ZAudioPluginBase::KeepHostValue(int index, double value, uint32 how) {
  KeptHostValues* kept = mKeptHostValues.load(std::memory_order_acquire);
  if (!kept || index < 0 || index >= kept->Count) return false;
  kept->How[index].store(how, std::memory_order_relaxed);
  kept->Values[index].store(std::bit_cast<uint64>(value), std::memory_order_release);
  mAnyKeptHostValue.store(true, std::memory_order_release);
  return true;
}

bool ZAudioPluginBase::ReadKeptHostValue(int index, double& value) const {
  KeptHostValues* kept = mKeptHostValues.load(std::memory_order_acquire);
  if (!kept || index < 0 || index >= kept->Count) return false;
  const uint64 bits = kept->Values[index].load(std::memory_order_acquire);
  if (bits == NoKeptValue) return false;
  value = std::bit_cast<double>(bits);
  return true;
}

void ZAudioPluginBase::ProcessHostAutomationRequestAnyThread(int offset, int index, double value,
                                                             HostPointShape shape) {
  if (std::isnan(value)) return;
  // Beside running blocks: no lock, the next block takes it.
  if (IsBesideRunningBlocks() && KeepHostValue(index, value, KeptHow(offset, shape, false))) return;
  ProcessHostAutomationRequest(offset, index, value, shape);
}

void ZAudioPluginBase::ProcessHostAutomationRequest(int offset, int index, double value, HostPointShape shape) {
  if (std::isnan(value)) return;
  KeptHostValues* kept = mKeptHostValues.load(std::memory_order_acquire);
  std::atomic<uint64>* slot = kept && index >= 0 && index < kept->Count ? &kept->Values[index] : nullptr;
  // Cleared before the tries: a value kept while this request holds the
  // locks came after it and stays.
  if (slot) slot->store(NoKeptValue, std::memory_order_release);
  // During a state load the value is kept even when it applied: the load
  // may set its own afterwards, and the host's is the newer.
  if ((TryHostAutomationRequest(offset, index, value, shape) && !IsStateLoading()) || !slot) return;
  KeepHostValue(index, value, KeptHow(0, HostPointStep, false));
}

bool ZAudioPluginBase::KeepEditorAutomation(int index, double value) {
  if (std::isnan(value) || !IsBesideRunningBlocks()) return false;
  // Inside a load that holds the state lock the change applies with the
  // load, as before: handed over, it would follow it a block later.
  const ZLock* state = GetStateLockObject().GetPlain();
  if ((state && state->IsHeldBy(ZCurrentThreadID())) || IsHandingOverValues()) return false;
  return KeepHostValue(index, value, KeptHow(mAutomationOffset, HostPointRamp, true));
}

bool ZAudioPluginBase::IsStateLoading() const { return mInterface && mInterface->IsLoadingState(); }

void ZAudioPluginBase::ApplyKeptHostAutomation() {
  if (!mAnyKeptHostValue.load(std::memory_order_relaxed)) [[likely]]
    return;
  // Held until the load ends, which would set its own values over them.
  if (IsStateLoading()) return;
  // Cleared first: a value kept during the pass sets the mark again.
  if (!mAnyKeptHostValue.exchange(false, std::memory_order_acq_rel)) return;
  KeptHostValues* kept = mKeptHostValues.load(std::memory_order_acquire);
  if (!kept) return;
  for (int32 i = 0; i < kept->Count; ++i) {
    std::atomic<uint64>& slot = kept->Values[i];
    const uint64 bits = slot.load(std::memory_order_acquire);
    if (bits == NoKeptValue) continue;
    const uint32 how = kept->How[i].load(std::memory_order_relaxed);
    const int offset = int(how & 0xFFFFFF);
    const auto shape = HostPointShape((how >> 24) & 0xF);
    const bool edited = (how >> 28) & 1;
    const double value = std::bit_cast<double>(bits);
    if (edited ? TryHostAutomationRequest<true>(offset, i, value, shape)
               : TryHostAutomationRequest(offset, i, value, shape)) {
      // Cleared once applied, so that a host read meanwhile answers it;
      // a newer value kept meanwhile stays for the next block.
      uint64 taken = bits;
      slot.compare_exchange_strong(taken, NoKeptValue, std::memory_order_acq_rel);
      continue;
    }
    // Still busy: it and the rest wait as they are.
    mAnyKeptHostValue.store(true, std::memory_order_release);
    return;
  }
}

template <bool Edited>
bool ZAudioPluginBase::TryHostAutomationRequest(int offset, int index, double value, HostPointShape shape) {
  constexpr bool edited = Edited;
  // Everything on this path only tries its locks, parameter proxies too.
  ZNoWaitScope noWait;
  const uint32 self = ZCurrentThreadID();
  InlineTry parameters(mParameterLock, self);
  if (!parameters.IsHeld()) return false;
  InlineTry processing(GetProcessingLockObject(), 0, self);
  if (!processing.IsHeld()) return false;
  // Scheduling needs the state lock as well: tried here, so that the audio
  // thread never waits for it.
  InlineTry state(GetStateLockObject(), 1, self);
  if (!state.IsHeld()) return false;
  bool taken = true;
  ZGuard("ZAudioPluginBase::ProcessHostAutomationRequest", [&] {
    // Through a facade only the host-visible records; a hosted plug-in
    // takes any record.
    const int limit = mInterface ? GetParameterCount() : GetAutomatonCount();
    if (index < 0 || index >= limit) return;
    ZParameter& parameter = *mAutomata[index].Parameter;
    // What a host sees read-only it cannot set either.
    if (mInterface && parameter.IsHostReadOnly() && !edited) return;
    ZPlugin* plugin = parameter.GetPlugin();
    auto* owner = plugin && plugin != static_cast<ZPlugin*>(this) ? dynamic_cast<ZAudioPluginBase*>(plugin) : nullptr;
    if (owner) {
      // Kept here when the hosted plug-in is busy: its own blocks may not
      // run through its entry.
      taken = owner->TryHostAutomationRequest<Edited>(offset, parameter.GetHostIndex(), value, shape);
      return;
    }
    const bool changed = parameter.SetParameterEdited(value) || edited;
    const bool stepped = parameter.GetSetting(ZParameter::Stepped);
    if (!changed) {
      // A ramp's point at the value it holds still starts the next
      // segment: a later point ramps from here, not from the block's start.
      if (!stepped && shape == HostPointRamp && !AppliesAtOnce(offset, mEventOffset.load(std::memory_order_relaxed)))
        ScheduleAutomationEventLocked(offset, index, value, shape, true);
      return;
    }
    // A randomizing macro control draws by where on the timeline it was pressed.
    if (ZAudioPlugin::ZMultiParameter* multi = parameter.GetMultiParameter()) {
      multi->NoteHostOffset(offset);
      // Run in every sub-block of the coming block, so that its targets
      // follow the value from the point's own sample.
      multi->SetPending(true);
    }
    // A switch changes on its sample, never part way (a ramp would pass
    // values between its steps).
    if (stepped) {
      ScheduleAutomationEventLocked(offset, index, parameter.GetParameterEdited(), HostPointStep);
      parameter.QueueChangeGUI();
      return;
    }
    ScheduleAutomationEventLocked(offset, index, value, shape);
  });
  return taken;
}

// --- Reports to the host -------------------------------------------------------------------

void ZAudioPluginBase::SendAutomation(int index, double value) {
  ZAutomaton* record = GetAutomaton(index);
  if (!record || !mInterface || GetSendSuppression() > 0) return;
  if (std::fabs(value - record->LastSentValue) < ChangeThreshold) return;
  if (index < GetParameterCount() && !mInterface->IsLoadingState()) mInterface->SendAutomation(index, value);
  UndoStore(index, record->LastSentValue);
  record->LastSentValue = value;
}

void ZAudioPlugin::SendAutomation(int index, double value) {
  ZAudioPluginBase::SendAutomation(index, value);
  ProcessParameterTouch(index, value);
}

void ZAudioPlugin::ProcessParameterTouch(int index, double value) {
  OnParameterTouch.ExecuteImmediately(ZOnItemParams<double>(value, nullptr, index));
}

void ZAudioPluginBase::ProcessParameterUnTouch(int index, double value) {
  (void)index;
  (void)value;
  // The next change after a release starts a new undo step.
  mUndo.CurrentParameterItem = nullptr;
}

void ZAudioPluginBase::SendAllAutomation() {
  RaiseSendSuppression();
  ZGuard("ZAudioPluginInterface::SendAllAutomation", [&] {
    if (!mInterface) {
      for (ZAutomaton& record : mAutomata)
        record.Parameter->OnSendAutomation.ExecuteImmediately(ZOnNotifyParams(record.Parameter->AsSender()));
      return;
    }
    // A host's own state load is no automation: the host hears of it once
    // the load ends (NotifyStateLoaded).
    const bool loading = mInterface->IsLoadingState();
    const int count = std::min(GetParameterCount(), mAutomata.GetCount());
    for (int i = 0; i < count; ++i) {
      ZAutomaton& record = mAutomata[i];
      if (!record.Parameter->GetSetting(ZParameter::SendWithAll)) continue;
      const double value = record.Parameter->GetParameterEdited();
      if (std::fabs(value - record.LastSentValue) < ChangeThreshold) continue;
      if (!loading) mInterface->ChangeParameterValue(i, value);
      record.LastSentValue = value;
    }
    mInterface->FinishAllAutomation();
  });
  LowerSendSuppression();
}

void ZAudioPluginInterface::FinishAllAutomation() {
  ZLockerT<1> lock(mLock, true, 1);
  for (const ParameterAutomation& record : mAutomationList) FinishAutomation(record.Parameter);
  mAutomationList.Clear(0, 0);
}

void ZAudioPluginBase::TouchAutomation(int index, ZSystemEventParams& event) {
  ZGuard("ZAudioPluginBase::Parameter::TouchAutomation", [&] {
    if (mInterface) mInterface->TouchAutomation(index, event);
    ZParameter* parameter = GetParameter(index);
    const double value = parameter ? parameter->GetParameterEdited() : 0.0;
    switch (event.type) {
      case ZSystemEventParams::LeftButtonDown:
        ProcessParameterTouch(index, value);
        break;
      case ZSystemEventParams::LeftButtonUp:
        ProcessParameterUnTouch(index, value);
        break;
      case ZSystemEventParams::RightButtonDown:
      case ZSystemEventParams::RightButtonUp: {
        constexpr int32 Modifiers = ZSystemEventParams::ModifierCommand | ZSystemEventParams::ModifierOption |
                                    ZSystemEventParams::ModifierShift;
        const bool plain = (event.flags & Modifiers) == 0;
        // The setting gives one kind of click to the control itself.
        if (ZWindows::RightClickDefault == plain || !event.control) break;
        if (event.type == ZSystemEventParams::RightButtonDown) {
          // The release opens the menu: a control answering the press
          // (its default menu) would open another before it.
          if (OffersParameterRClickMenu(index)) event.type = ZSystemEventParams::Consumed;
          break;
        }
        if (ProcessParameterRClick(index, *event.control)) event.type = ZSystemEventParams::Consumed;
        break;
      }
      default:
        break;
    }
  });
}

// --- The event-split road ------------------------------------------------------------------

int64 ZAudioPluginBase::GetNextAutomationPosition() const {
  int64 nearest = EndOfBlock;
  for (const State* s = mActiveInterpolations.GetFirst(); s; s = s->GetNext()) {
    const int64 p = s->PositionOf(0) > 0 ? s->PositionOf(0) : s->PositionOf(s->Count - 1);
    if (p > 0) nearest = std::min(nearest, p);
  }
  return nearest;
}
