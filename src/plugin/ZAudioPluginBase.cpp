/*
 * Wires the plug-in's events to its handlers and keeps the registry, processing values and
 * host-facing names in step with them. The constructor attaches the handlers, so a set-up on one
 * thread only queues OnSetupGUI, and the user-interface tick later runs SetupGUI. Program changes
 * cross from the audio thread in two steps: ProcessProgramChange fills a ring and
 * OnProgramChangeRelay drains it into OnProgramChange. A parameter-set change clears the registry
 * under three locks before the change and rebuilds it under the same locks after it. The meter
 * functions hold no state and take the per-sample coefficients that Setup_Locked derives from the
 * sample rate.
 */
#include "plugin/ZAudioPluginBase.h"

#include <algorithm>
#include <cmath>

#include "corefoundation/CFDate.h"
#include "gui/ZControl.h"
#include "plugin/ZParameter.h"

namespace {
// The plug-in as the sender of its notifications (read back by address only).
ZControl* AsSender(ZPlugin* plugin) { return reinterpret_cast<ZControl*>(plugin); }
}  // namespace

ZAudioPluginBase::ZAudioPluginBase(const ZPluginCreateParams& params) : ZPlugin(params) {
  GetShared().MIDIOut = static_cast<ZMIDIOutBase*>(this);
  // The audio thread's queue never grows after this.
  mMIDIEvents.AllocateSpecific(MIDIQueueWorkingSize);
  // Starting from the present keeps the age of the last block small at first; a start at 0 would
  // make it look enormous.
  mLastProcessedBlock.store(GetTimeMilliseconds(), std::memory_order_relaxed);
  OnSetupGUI.Add(this, &ZAudioPluginBase::OnSetupGUIHandler);
  OnPrepareGUI.Add(this, &ZAudioPluginBase::OnPrepareGUIHandler);
  OnPanic.Add(this, &ZAudioPluginBase::OnPanicHandler);
  OnProgramChange.Add(this, &ZAudioPluginBase::OnProgramChangeHandler);
  mProgramChangeRelay.Add(this, &ZAudioPluginBase::OnProgramChangeRelay);
  OnParameterSetChange.Add(this, &ZAudioPluginBase::OnParameterSetChangeHandler);
  OnParameterSetChangeAfter.Add(this, &ZAudioPluginBase::OnParameterSetChangeAfterHandler);
}

ZAudioPluginBase::~ZAudioPluginBase() {
  // Repeats the clearing done by DestroyPlugin, so a plug-in destroyed without that call still
  // empties its registry while its members exist.
  ClearParameters();
  delete mPublishedNames.exchange(nullptr);
}

int64 ZAudioPluginBase::GetTimeMilliseconds() { return int64(CFAbsoluteTimeGetCurrent() * 1000.0); }

int64 ZAudioPluginBase::GetTimeMillisecondsCoarse() { return int64(ZAbsoluteTimeCoarse() * 1000.0); }

// --- Life cycle --------------------------------------------------------------------

void ZAudioPluginBase::InitializePlugin() {
  InitializeParameters(1);
  // Must follow the build, since the digest is made from the records. It is the baseline for later
  // name changes.
  mLastNamesHash = GetParameterNamesHash();
}

void ZAudioPluginBase::DestroyPlugin() {
  ZPlugin::DestroyPlugin();
  ClearParameters();
}

void ZAudioPluginBase::InitFeedback() {
  ZPluginShared& shared = GetShared();
  if (!shared.Feedback) shared.Feedback = std::make_unique<ZPluginFeedbackState>();
}

// --- Buses ---------------------------------------------------------------------------

ZStringT<60> ZAudioPluginBase::GetInputBusName(int bus) {
  if (mInputBusCount == 1) return ZStringT<60>("In");
  if (mInputBusCount == 2) return bus == 1 ? ZStringT<60>("Sidechain") : ZStringT<60>("In");
  // Reached with three or more buses, and also with a count of 0. The bus index is zero-based, so
  // bus 2 becomes "In 3".
  ZStringT<60> number;
  number.InitializeInt(bus + 1);
  ZStringT<60> name("In ");
  name << number;
  return name;
}

ZStringT<60> ZAudioPluginBase::GetOutputBusName(int bus) {
  if (mOutputBusCount < 2) return ZStringT<60>("Out");
  ZStringT<60> number;
  number.InitializeInt(bus + 1);
  ZStringT<60> name("Out ");
  name << number;
  return name;
}

// --- Set-up --------------------------------------------------------------------------

void ZAudioPluginBase::Setup_Locked() {
  mTransport = ZMIDIState();
  const double rate = mProcessingSampleRate;
  const bool hasRate = std::fabs(rate) >= 1e-10;
  // Decay per sample, to be raised to the number of samples: at 48000 Hz, 48000 samples leave 1/e,
  // about 0.37, of the old value. Without a rate the factor is 0, so a linear meter drops straight
  // to the new level after one or more samples.
  mMeterDecay = hasRate ? std::exp(-1.0 / rate) : 0.0;
  // Without a rate the fall would be infinite (and 0 samples times it NaN):
  // such meters do not fall, as before the first set-up.
  mMeterFall = hasRate ? 40.0 / rate : 0.0;
  // The order matters: processing values take their edited values first, then become the previous
  // values too, so the first block sees no movement to ramp over. Dropping the ramps keeps an
  // older one from overwriting these values.
  for (ZAutomaton& record : mAutomata) record.Parameter->InitializeByEdited();
  for (ZParameterWithGUI* parameter : GetParameterList()) parameter->CopyValueToPrevious();
  InterpolationClear();
  SetChangePending();
  OnSetupGUI.ExecuteOnceNoCheck(ZEventProcessor::Global, ZOnNotifyParams(AsSender(this)));
  OnSetup.ExecuteOnceNoCheck(ZEventProcessor::Global, ZOnNotifyParams(AsSender(this)));
}

void ZAudioPluginBase::SetupGUI() {
  for (ZParameterWithGUI* parameter : GetParameterList()) parameter->SetupGUI();
  PrepareGUI();
  const int position = mUndo.Position;
  const int count = mUndo.Items.GetCount();
  // Position 1 allows undo only while it is the sole step. With two items and position 1, one step
  // has been undone already, so Undo is off and Redo is on.
  if (mUndo.UndoControl) mUndo.UndoControl->SetEnabled(position > 1 || (position == 1 && count == 1));
  if (mUndo.RedoControl) mUndo.RedoControl->SetEnabled(position < count);
  UpdateParameterNames(0);
}

// --- MIDI --------------------------------------------------------------------------------

void ZAudioPluginBase::ProcessProgramChange(int offset, double position, char channel, char program) {
  ZMIDIProcessorBase::ProcessProgramChange(offset, position, channel, program);
  if (!mProgramChangeSwitch) return;
  const uint32 write = mProgramChangeWrite.load(std::memory_order_relaxed);
  // Both counters run freely and wrap; the unsigned difference stays right across the wrap. With
  // write at 3 and read at 4294967295, 4 items are waiting.
  if (write - mProgramChangeRead.load(std::memory_order_acquire) >= uint32(ProgramChangeRingSize)) return;
  // Channel 2 with program 5 is stored as 517, which OnProgramChangeHandler splits into 5 and 2.
  // The slot is filled before the release store below, so a reader that sees the new count also
  // sees the item.
  mProgramChangeRing[write % ProgramChangeRingSize] = int(int8(channel)) * 256 + int(int8(program));
  mProgramChangeWrite.store(write + 1, std::memory_order_release);
  // Never waits: an execution already pending takes this change along.
  mProgramChangeRelay.ExecuteOnceNoCheck(ZEventProcessor::Global, ZOnNotifyParams());
}

void ZAudioPluginBase::OnProgramChangeRelay(ZOnNotifyParams&) {
  for (;;) {
    const uint32 read = mProgramChangeRead.load(std::memory_order_relaxed);
    if (read == mProgramChangeWrite.load(std::memory_order_acquire)) return;
    const int item = mProgramChangeRing[read % ProgramChangeRingSize];
    // The item is copied before its slot is given back, because the audio thread may refill the
    // slot at once. Advancing before the handlers run also means that a nested drain does not
    // deliver the same item twice.
    mProgramChangeRead.store(read + 1, std::memory_order_release);
    OnProgramChange.ExecuteImmediately(ZOnItemParams<int>(item, AsSender(this)));
  }
}

// --- Parameter-set changes ----------------------------------------------------------------
// The parameter lock comes first, as everywhere: ClearParameters and the
// rebuild take it again inside.

void ZAudioPluginBase::OnParameterSetChangeHandler(ZOnNotifyParams&) {
  ZLockerT<1> parameters(mParameterLock, true, 1);
  ZLockerT<1> processing(GetProcessingLock(), true, 1);
  ZLockerT<1> state(GetStateLock(), true, 1);
  ClearParameters();
  DestroyVoices();
}

void ZAudioPluginBase::OnParameterSetChangeAfterHandler(ZOnNotifyParams&) {
  // Leaves the registry empty while a guard is active; the outermost
  // ZAudioPluginAvoidInitializeParameters rebuilds it when it ends.
  if (IsAvoidingInitializeParameters()) return;
  ZLockerT<1> parameters(mParameterLock, true, 1);
  ZLockerT<1> processing(GetProcessingLock(), true, 1);
  ZLockerT<1> state(GetStateLock(), true, 1);
  InitializeParametersAfterChange();
}

void ZAudioPluginBase::OnParameterSetChangeAfterSubPluginHandler(ZOnNotifyParams& params) {
  if (IsAvoidingInitializeParameters()) return;
  OnParameterSetChangeAfter.ExecuteImmediately(params);
}

ZAudioPluginAvoidInitializeParameters::ZAudioPluginAvoidInitializeParameters(ZAudioPluginBase* plugin)
    : mPlugin(plugin), mSaved(plugin && plugin->IsAvoidingInitializeParameters()) {
  // The earlier state was saved before this sets the bit, which is how nested guards tell
  // themselves from the outermost one.
  if (mPlugin) mPlugin->SetStatus(ZAudioPluginBase::StatusAvoidInitializeParameters, true);
}

ZAudioPluginAvoidInitializeParameters::~ZAudioPluginAvoidInitializeParameters() {
  if (!mPlugin) return;
  // An inner guard saved true, so it leaves the bit set and skips the rebuild. The outermost saved
  // false, clears the bit and rebuilds once for all the changes in between.
  mPlugin->SetStatus(ZAudioPluginBase::StatusAvoidInitializeParameters, mSaved);
  if (!mSaved)
    ZGuard("ZAudioPluginAvoidInitializeParameters", [this] { mPlugin->InitializeParameters(1); });
}

// --- Sending ------------------------------------------------------------------------------------

void ZAudioPluginBase::LowerSendSuppression() {
  int32 current = mSendSuppression.load(std::memory_order_acquire);
  // A failed exchange reloads current, so the new value is worked out again from the latest count
  // and a concurrent raise is not lost. At 0 it writes 0 back, so a surplus call changes nothing.
  while (!mSendSuppression.compare_exchange_weak(current, current > 0 ? current - 1 : 0, std::memory_order_acq_rel)) {
  }
}

// --- Meters ----------------------------------------------------------------------------------------

namespace {
// The maximum first, then the minimum: an inverted range gives the minimum.
double ClampMeter(double v, double minimum, double maximum) { return std::max(std::min(v, maximum), minimum); }
}  // namespace

double ZAudioPluginBase::MeterVolume(double old, double level, int n, double d, double minimum, double maximum) {
  // With d^n = 0.5, an old value of 0.8 and a level of 0.3, the meter shows 0.4; a level of 0.6
  // would take over at once.
  return ClampMeter(std::max(std::pow(d, n) * old, level), minimum, maximum);
}

double ZAudioPluginBase::MeterGain(double old, double level, int n, double f, double minimum, double maximum) {
  return ClampMeter(std::max(old - n * f, level), minimum, maximum);
}

double ZAudioPluginBase::MeterGainReduction(double old, double reduction, int n, double d, double minimum,
                                            double maximum) {
  // Turns decibels into a linear gain; the factor is ln(10)/20. Recovery then works on the linear
  // depth 1 - gain, not on decibels.
  const double g0 = std::exp(old * 0.11512925464970228);
  // An old reading of about -6.02 dB is gain 0.5, depth 0.5. With d^n = 0.5 it recovers to 0.25,
  // which outweighs the 0.1 of a new gain of 0.9, so the result is about -2.5 dB.
  const double depth = std::max(1.0 - reduction, std::pow(d, n) * (1.0 - g0));
  // The floor of 1e-10 keeps the logarithm finite when the gain is 0; the reading then stops at
  // -200 dB before clamping.
  return ClampMeter(8.685889638065037 * std::log(std::max(1.0 - depth, 1e-10)), minimum, maximum);
}
