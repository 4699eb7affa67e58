// The macro control's processing: from its value and mode to the values of
// its bound targets, per change and per sub-block.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/ZNoWaitScope.h"
#include "core/ZRand.h"
#include "data/ZXmlItem.h"
#include "gui/controls/ZXYPad.h"
#include "plugin/ZMultiParameter.h"

using ZMultiParameter = ZAudioPlugin::ZMultiParameter;

namespace ZMultiParameterProcessing {

// Round to nearest, ties to even (the rounding of steps and banks).
inline double RoundEven(double x) { return std::nearbyint(x); }

// A result that is no number counts as 0.
inline double Clamp01(double x) { return !(x > 0) ? 0.0 : (x > 1 ? 1.0 : x); }

// 32 random bits as a number in 0 up to, not including, 1.
inline double ToUniform(uint32 r) {
  if (r == 0xFFFFFFFFu) r = 0;
  return r / 4294967295.0;
}

// A uniform number from the global generator.
inline double Uniform() { return ToUniform(ZRandT<ZRandBase, uint32>::Next()); }

// A uniform number that is a pure function of its key.
inline double KeyedUniform(uint64 seed, int64 position, uint32 rank, int32 macro, int32 binding) {
  uint64 h = ZRandMix64(seed);
  h = ZRandMix64(h ^ uint64(position));
  h = ZRandMix64(h ^ (uint64(uint32(macro)) << 32 | uint32(binding)));
  h = ZRandMix64(h ^ rank);
  return ToUniform(uint32(h >> 32));
}

// The value changed, on whichever thread: on the next user-interface tick
// the editor's controls follow it (the value's user-interface event, where
// the live controls' refresh listens) and the host hears it (the edit
// event, where the automation record listens). Never waits, and on the
// audio thread allocates nothing; a request while one is pending joins it.
inline void QueueValueRefresh(ZParameter& value) {
  value.PublishEdited();
  value.QueueChangeGUI();
  value.OnChangeEdited.ExecuteOnceNoCheck(ZEventProcessor::Global, ZOnNotifyParams());
}

// Enters a synchronizer, waiting, or on a thread that must not wait only
// trying (IsHeld tells); a null one counts as held. A waiting entry that
// fails throws "Could not acquire lock.".
class ProcessGuard {
public:
  // With a null synchronizer, nothing is entered or left and IsHeld stays true. A failed try
  // leaves mSynchronizer null, so the destructor exits nothing.
  ProcessGuard(ZSynchronizer* synchronizer, bool wait) {
    if (!synchronizer) return;
    if (!synchronizer->Enter(wait, 1, false)) {
      if (wait) ZPrivate::ThrowCouldNotAcquireLock();
      mHeld = false;
      return;
    }
    // This is set only after a successful Enter, so each entry is paired with exactly one Exit.
    mSynchronizer = synchronizer;
  }
  // Exit passes the same 1 that Enter was given.
  ~ProcessGuard() {
    if (mSynchronizer) mSynchronizer->Exit(1);
  }
  // A copy would exit the synchronizer a second time.
  ProcessGuard(const ProcessGuard&) = delete;
  ProcessGuard& operator=(const ProcessGuard&) = delete;
  bool IsHeld() const { return mHeld; }

private:
  ZSynchronizer* mSynchronizer = nullptr;
  bool mHeld = true;
};

}  // namespace ZMultiParameterProcessing

using namespace ZMultiParameterProcessing;

// The bank value of a position split into an integer bank i, a fraction f and a rounded bank r. A
// gliding binding blends bank i into bank i + 1 by f. Otherwise the binding jumps to bank r. The
// power and the shape follow. For example, with 4 banks in cyclic mode, i 3 and f 0.5 give q[3] +
// (q[0] - q[3]) * 0.5.
double ZMultiParameter::GetValueInBanksMode(const ZMultiParameterItem& binding, int i, double f, int r) {
  const int n = std::clamp(int(BankCount), 1, MaxBankCount);
  const double* q = binding.BankValues;
  // A stepped-continuous control with fewer than 2 steps never glides, even when the binding
  // interpolates.
  const bool glide = binding.Interpolate && !(AllowSteppedContinuous && StepCount.GetInt() < 2);
  double a;
  if (glide) {
    int i0 = i, i1 = i + 1;
    if (CyclicMode) {
      // The double modulo keeps negative positions inside the banks: with n 4, -1 becomes 3.
      i0 = ((i0 % n) + n) % n;
      i1 = ((i1 % n) + n) % n;
    } else {
      i0 = std::clamp(i0, 0, n);
      i1 = std::clamp(i1, 0, n);
    }
    a = q[i0] + (q[i1] - q[i0]) * f;
  } else {
    a = q[CyclicMode ? ((r % n) + n) % n : std::clamp(r, 0, n)];
  }
  if (BankValuePower != 1) a = std::pow(a, BankValuePower);
  // ApplyShape is not const, so the binding is cast.
  if (binding.ShapeEnabled) a = const_cast<ZMultiParameterItem&>(binding).ApplyShape(a);
  return a;
}

double ZMultiParameter::GetValueInBanksMode(const ZMultiParameterItem& binding, double v) {
  const int n = std::clamp(int(BankCount), 1, MaxBankCount);
  // Cyclic mode spreads the value over n segments, so 1 comes back round to bank 0; otherwise it
  // uses n - 1 segments. For example, 4 banks, not cyclic, v 0.5: t 1.5, i 1, f 0.5, r
  // RoundEven(1.5) = 2.
  const double t = v * (CyclicMode ? n : n - 1);
  const int i = int(t);
  return GetValueInBanksMode(binding, i, t - i, int(RoundEven(t)));
}

double ZMultiParameter::StepValue(double v) {
  if (AllowSteppedContinuous && Owner && Owner->HasOption(OptionSteppedContinuousAllowed)) return v;
  const int steps = StepCount.GetInt();
  if (steps > 1) v = RoundEven(v * (steps - 1)) / (steps - 1);
  return v;
}

void ZMultiParameter::WriteTarget(ZMultiParameterItem& binding, double a) {
  ZParameter* target = binding.GetTarget();
  if (!target) return;
  // A hosted plug-in's parameter is written under its owner's locks too;
  // busy on the audio thread, the next sub-block writes it.
  ZOwnerLock owner(target, Owner);
  if (!owner.IsHeld()) {
    SetPending(true);
    return;
  }
  if (target->SetParameterEdited(a)) target->SetParameterProcessing(a);
}

bool ZMultiParameter::Process(bool notify, bool force) {
  if (Mode == ModeMeter || (!Enabled.IsOn() && !FunctionalWhenDisabled)) return false;
  const bool wait = !ZIsNoWaitThread();
  // Beside running blocks (an editor's switch on the main thread): the next
  // sub-block runs it, since a state lock taken here would make a block
  // starting meanwhile pass dry. A caller holding that lock runs it itself.
  if (wait && !force && Owner && Owner->IsBesideRunningBlocks()) {
    const ZLock* plain = Owner->GetStateLockObject().GetPlain();
    if (!plain || !plain->IsHeldBy(ZCurrentThreadID())) {
      SetPending(true);
      return false;
    }
  }
  ProcessGuard state(Owner ? &Owner->GetStateLock() : nullptr, wait);
  ProcessGuard set(state.IsHeld() ? &Lock : nullptr, wait);
  if (!state.IsHeld() || !set.IsHeld()) {
    // Another thread runs or loads: the next sub-block processes instead.
    SetPending(true);
    return false;
  }
  // The state lock (or the set's lock without an owner) serialises runs,
  // so the counter only ever sees re-entry on this thread.
  if (mReentrancy > 0) return false;
  ++mReentrancy;
  struct Leave {
    int32& Count;
    ~Leave() { Count = Count > 0 ? Count - 1 : 0; }
  } leave{mReentrancy};
  SetPending(false);

  if (ZMultiParameter* pad = GetXYPadOwner()) {
    // The Y axis of the previous macro control's pad: that one drives the
    // targets from both values.
    pad->Process(false, force);
    AppliedValue.store(ValueParameter.GetParameterProcessing(), std::memory_order_relaxed);
  } else {
    double v;
    if (Mode == ModeNormal || Mode == ModeBanks) {
      v = ValueParameter.GetParameterProcessing();
      if (force || std::fabs(AppliedValue.load(std::memory_order_relaxed) - v) < 1e-10 || !(Speed.GetEditedValue() > 1e-10))
        AppliedValue.store(v, std::memory_order_relaxed);
      else
        v = AppliedValue.load(std::memory_order_relaxed);
    } else {
      v = Mode == ModeTrigger || SwitchTime.GetEditedValue() > 1e-10 ? TransitionPosition
                                                                    : ValueParameter.GetParameterProcessing();
    }
    v = StepValue(v);
    if (Mode == ModeBanks)
      DriveBanks(v);
    else
      DriveBindings(v);
  }
  if (notify) ValueParameter.NotifyChanged(true, false, true);
  QueueValueRefresh(ValueParameter);
  ProcessDependents();
  return true;
}

void ZMultiParameter::DriveBindings(double v) {
  bool random = false;
  if (Mode == ModeTrigger && Randomizer) {
    const double last = LastTriggerInput;
    LastTriggerInput = v;
    if (!(last <= 0.5 && v > 0.5)) return;
    random = true;
  }
  int64 position = 0;
  uint32 rank = 0;
  if (random) {
    position = mPressPosition.load(std::memory_order_relaxed);
    // A standing transport keeps its position: presses there count apart.
    if (!mPressPlaying.load(std::memory_order_relaxed) && mLastDrawPosition.load(std::memory_order_relaxed) == position)
      rank = mDrawRank.load(std::memory_order_relaxed) + 1;
    mDrawRank.store(rank, std::memory_order_relaxed);
    mLastDrawPosition.store(position, std::memory_order_relaxed);
  }
  const uint64 seed = RandomSeed.load(std::memory_order_relaxed);
  for (int i = 0; i < Bindings.GetCount(); ++i) {
    ZMultiParameterItem& binding = *Bindings[i];
    if (!binding.Enabled) continue;
    const double s = random ? KeyedUniform(seed, position, rank, Index, i) : v;
    WriteTarget(binding, binding.Map(s, Bindings, i));
  }
}

// The neighbour at `offset` in the owner's list, or null without an owner or when either index
// falls outside the list.
ZMultiParameter* ZMultiParameter::GetXYPadPartner(int offset) const {
  if (!Owner) return nullptr;
  ZList<ZMultiParameter, 0>& multis = Owner->GetMultiParameters();
  const int i = Index + offset;
  if (Index < 0 || Index >= multis.GetCount() || i < 0 || i >= multis.GetCount()) return nullptr;
  return multis[i];
}

ZMultiParameter* ZMultiParameter::GetXYPadOwner() const {
  ZMultiParameter* previous = GetXYPadPartner(-1);
  // These are the same conditions under which DriveBanks treats the next control as its Y axis.
  if (!previous || previous->Mode != ModeBanks || !previous->XYPad4Banks || previous->BankCount < 3) return nullptr;
  return previous;
}

void ZMultiParameter::DriveBanks(double v) {
  const int n = std::clamp(int(BankCount), 1, MaxBankCount);
  if (ZMultiParameter* y = n > 2 && XYPad4Banks ? GetXYPadPartner(1) : nullptr) {
    // The pad's point weighs every bank; y grows upwards on the pad.
    double w[MaxBankCount];
    // The partner's value is flipped: a Y value of 0.25 puts the point at 0.75.
    const ZVector2DT<double> point(ValueParameter.GetParameterProcessing(),
                                   1 - y->ValueParameter.GetParameterProcessing());
    ZXYPad::GetCornerWeights(n, point, w, nullptr, XYRatioPower);
    for (ZMultiParameterItem* binding : Bindings) {
      if (!binding->Enabled) continue;
      double a = 0;
      // Each binding's value is its bank values weighted by the pad's corner weights.
      for (int k = 0; k < n; ++k) a += binding->BankValues[k] * w[k];
      if (BankValuePower != 1) a = std::pow(a, BankValuePower);
      if (binding->ShapeEnabled) a = binding->ApplyShape(a);
      WriteTarget(*binding, a);
    }
    return;
  }
  // The split is computed once for all bindings, in the same way as the one-argument
  // GetValueInBanksMode.
  const double t = v * (CyclicMode ? n : n - 1);
  const int i = int(t);
  const double f = t - i;
  const int r = int(RoundEven(t));
  for (ZMultiParameterItem* binding : Bindings) {
    if (!binding->Enabled) continue;
    double a = GetValueInBanksMode(*binding, i, f, r);
    // The bank lookup shaped already; the shape acts twice on this path.
    if (binding->ShapeEnabled) a = binding->ApplyShape(a);
    WriteTarget(*binding, a);
  }
}

void ZMultiParameter::ProcessDependents() {
  if (!Owner) return;
  // Copied out first: a dependent takes the state and set locks, which a
  // load holds while it takes the dependents lock.
  int32 copy[128];
  int n = 0;
  {
    // Only tried, with no wait: while the dependents lock is busy, this pass processes no
    // dependents.
    ZTryLocker lock(DependentsLock, 0);
    if (!lock.IsHeld()) return;
    // At most 128 indices are copied; any beyond that are skipped.
    for (int index : Dependents)
      if (n < 128) copy[n++] = index;
  }
  ZList<ZMultiParameter, 0>& multis = Owner->GetMultiParameters();
  for (int k = 0; k < n; ++k)
    if (copy[k] >= 0 && copy[k] < multis.GetCount()) multis[copy[k]]->Process(false, false);
}

bool ZMultiParameter::RequiresInterpolatedProcessing() {
  // A press's position is noted every block, pending or not.
  if (Mode == ModeTrigger) NotePressPosition();
  if (mPending.load(std::memory_order_relaxed)) return true;
  if (Mode == ModeSwitch || Mode == ModeTrigger) return StartTransitionAtCrossing();
  if (Mode == ModeNormal || Mode == ModeBanks)
    return std::fabs(AppliedValue.load(std::memory_order_relaxed) - ValueParameter.GetParameterProcessing()) >= 1e-10;
  return false;
}

bool ZMultiParameter::StartTransitionAtCrossing() {
  {
    const bool on = TransitionRunning ? TransitionDirection > 0 : TransitionPosition >= 0.5;
    const double value = ValueParameter.GetParameterProcessing();
    if (on == (value < 0.5)) {
      // The edited value is written under the owner's state lock, as host
      // automation writes it (only tried): busy, the next block starts it.
      ZTryLocker state(Owner ? &Owner->GetStateLock() : nullptr, 1);
      if (!state.IsHeld()) return true;
      TransitionRunning = true;
      // A switch follows its processing value, which a host's point sets on
      // its sample (the edited value may be a later point's already).
      const double edited = ValueParameter.GetParameterEdited();
      const bool up = (Mode == ModeTrigger ? edited : value) >= 0.5;
      if (up && Mode == ModeTrigger) {
        // The press: from where the host set the value, if it said so.
        const bool host = mHostPositionAge.load(std::memory_order_relaxed) <= 1;
        mPressPosition.store(host ? mHostPosition.load(std::memory_order_relaxed) : BlockPosition(),
                             std::memory_order_relaxed);
        mPressPlaying.store(Owner && (Owner->GetMIDIState().Flags & ZMIDIState::Playing) != 0,
                            std::memory_order_relaxed);
        mHostPositionAge.store(2, std::memory_order_relaxed);
      }
      TransitionDirection = up ? 1 : -1;
      if ((edited >= 0.5) == up)
        ValueParameter.SetEditedAndProcessing(up ? 1.0 : 0.0);
      else
        ValueParameter.SetParameterProcessing(up ? 1.0 : 0.0);
      return true;
    }
    return TransitionRunning;
  }
}

int64 ZMultiParameter::BlockPosition() const {
  // The road keeps the host's position, or counts from the set-up.
  return Owner ? std::max<int64>(Owner->GetMIDIState().SamplePosition, 0) : 0;
}

void ZMultiParameter::NotePressPosition() {
  // A value the host set before this block lies at its offset in it; it
  // holds for this block and the next, where a ramped value arrives.
  const int32 offset = mHostOffset.load(std::memory_order_relaxed);
  if (offset >= 0) {
    mHostOffset.store(-1, std::memory_order_relaxed);
    const int64 block = BlockPosition();
    mHostPosition.store(block > std::numeric_limits<int64>::max() - offset ? block : block + offset,
                        std::memory_order_relaxed);
    mHostPositionAge.store(0, std::memory_order_relaxed);
  } else {
    const int32 age = mHostPositionAge.load(std::memory_order_relaxed);
    if (age < 2) mHostPositionAge.store(age + 1, std::memory_order_relaxed);
  }
}

void ZMultiParameter::ProcessBeforeAudioProcessing(int n) {
  if (Mode == ModeMeter) return;
  const double rate = Owner ? Owner->GetSampleRate() : 0;
  const bool pending = mPending.load(std::memory_order_relaxed);
  // A host's point within the block crosses on its own sample.
  if (Mode == ModeSwitch || Mode == ModeTrigger) StartTransitionAtCrossing();
  if (TransitionRunning) {
    // The state lock for the trigger's edited value (see above), then the set.
    ZTryLocker state(Owner ? &Owner->GetStateLock() : nullptr, 1);
    ZTryLocker lock(state.IsHeld() ? &Lock : nullptr, 1);
    if (!state.IsHeld() || !lock.IsHeld()) {
      SetPending(true);
      return;
    }
    TransitionPosition += n * TransitionDirection / std::max(rate * SwitchTime.GetEditedValue(), 1e-10);
    if (!(TransitionPosition >= 0)) {
      TransitionPosition = 0;
      TransitionRunning = false;
    } else if (TransitionPosition > 1) {
      TransitionPosition = 1;
      if (Mode == ModeTrigger) {
        TransitionDirection = -1;
        ValueParameter.SetEditedAndProcessing(0.0);
      } else {
        TransitionRunning = false;
      }
    }
  } else if (Mode == ModeNormal || Mode == ModeBanks) {
    const double target = ValueParameter.GetParameterProcessing();
    const double difference = target - AppliedValue.load(std::memory_order_relaxed);
    if (std::fabs(difference) < 1e-10 && !pending) return;
    const double speed = Speed.GetEditedValue();
    if (speed > 1e-10) {
      const double step = n / (speed * rate);
      AppliedValue.store(AppliedValue.load(std::memory_order_relaxed) + std::clamp(difference, -step, step), std::memory_order_relaxed);
    }
  }
  if (!Process(false, false)) QueueValueRefresh(ValueParameter);
}

void ZMultiParameter::ProcessMetersBeforeAudioProcessing(int n) {
  (void)n;
  if (Mode != ModeMeter) return;
  ZMultiParameterItem* first = nullptr;
  for (ZMultiParameterItem* binding : Bindings)
    if (binding->Enabled) {
      first = binding;
      break;
    }
  if (!first) return;
  ZMultiParameterItem& b = *first;
  // The meter's edited value is written under the owner's state lock.
  ZTryLocker state(Owner ? &Owner->GetStateLock() : nullptr, 1);
  if (!state.IsHeld()) return;
  if (!b.ExpressionLock.Enter(false, 0, false)) return;
  const bool active = b.ExpressionEnabled && b.Expression && !b.Expression->Identity;
  if (active) b.FillReferences(Bindings);
  ZParameter* target = b.GetTarget();
  // A hosted plug-in's parameter is read under its owner's locks too.
  ZOwnerLock owner(target, Owner);
  if (!owner.IsHeld()) {
    b.ExpressionLock.Exit(0);
    return;
  }
  double d = target ? target->GetParameterEdited() : 0.0;
  if (!b.ExpressionPostProcess && active) d = Clamp01(b.Expression->Evaluate(d));
  const double low = b.Value.GetParameterProcessing(), high = b.MaxValue.GetParameterProcessing();
  double e = high != low ? (d - low) / (high - low) : 0.0;
  if (!(e == e)) e = 0;
  e = Clamp01(e);
  if (b.ExpressionPostProcess && active) e = Clamp01(b.Expression->Evaluate(e));
  ValueParameter.SetEditedAndProcessing(e);
  b.ExpressionLock.Exit(0);
  QueueValueRefresh(ValueParameter);
}

bool ZMultiParameter::ShowsMeter() const {
  if (Mode != ModeMeter) return false;
  for (const ZMultiParameterItem* binding : Bindings)
    if (binding->Enabled) return true;
  return false;
}

bool ZMultiParameter::NeedsBlockProcessing() const {
  // Without bindings and with nothing pending, no block work is needed. A gliding normal or banks
  // control, a switch with a switch time, and every other mode need per-block work.
  if (Bindings.IsEmpty() && !mPending.load(std::memory_order_relaxed)) return false;
  if (mPending.load(std::memory_order_relaxed)) return true;
  switch (Mode) {
    case ModeNormal:
    case ModeBanks: return const_cast<ZMultiParameter*>(this)->Speed.GetEditedValue() > 1e-10;
    case ModeSwitch: return const_cast<ZMultiParameter*>(this)->SwitchTime.GetEditedValue() > 1e-10;
    default: return true;
  }
}

void ZMultiParameter::OnPerformProcess(ZOnNotifyParams&) { Process(false, false); }

// --- Preset values and randomisation -----------------------------------------------

double ZMultiParameter::GetPresetRatio() {
  if (ValueParameter.Value.Max == ValueParameter.Value.Min) return 0;
  const double ratio = ValueParameter.Value.ValueToRatio(ValueParameter.GetEditedValue());
  const int n = ValueParameter.GetParameterValueCount();
  // Snapped to the parameter's values when there are at least 3 of them: with 5 values, a ratio of
  // 0.3 gives 1.2, which rounds to 1 and yields 0.25. An empty range gives 0.
  return n >= 3 ? RoundEven(ratio * (n - 1)) / (n - 1) : ratio;
}

ZStringAndHashT<24> ZMultiParameter::GetPresetKey(int index) {
  ZStringT<60> key;
  key.InitializeInt(index + 1);
  return ZStringAndHashT<24>(key);
}

void ZMultiParameter::SaveValue(ZXmlItem& item, bool preset) {
  if (!(preset ? StorableInPresets : Storable)) return;
  ZStringT<60> text;
  text.InitializeFloat(GetPresetRatio(), 10);
  item.SetAttribute(GetPresetKey(Index), ZVariant(text));
}

void ZMultiParameter::LoadValue(ZXmlItem& item, ZStaticList<double, 0>* values, bool preset) {
  if (!IsLoadedFromPreset(preset)) return;
  const ZStringAndHashT<24> key = GetPresetKey(Index);
  if (item.HasAttribute(key)) {
    const double ratio = item.GetAttribute().GetString().GetDouble();
    ValueParameter.SetParameterProcessing(ratio);
    ValueParameter.SetParameterEdited(ratio);
  } else {
    ValueParameter.SetEditedAndProcessing(
        std::clamp(ValueParameter.Value.Default, ValueParameter.Value.Min, ValueParameter.Value.Max));
  }
  if (values && Index >= 0 && Index < values->GetCount()) (*values)[Index] = GetPresetRatio();
  if (!(Mode == ModeTrigger && Randomizer)) Process(false, true);
}

void ZMultiParameter::Randomize(bool mild) {
  if (!Randomizable) return;
  const double u = Uniform();
  double v = mild ? Clamp01(ValueParameter.GetParameterProcessing() - 0.1 + 0.2 * u) : u;
  v = std::clamp(v, ValueParameter.Value.Min, ValueParameter.Value.Max);
  ValueParameter.SetEditedAndProcessing(v);
  AppliedValue.store(v, std::memory_order_relaxed);
  TransitionRunning = false;
  TransitionPosition = v >= 0.5 ? 1 : 0;
  LastTriggerInput = TransitionPosition;
  UpdateSteps();
  ValueParameter.NotifyChanged(true, false, true);
  Process(true, true);
}
