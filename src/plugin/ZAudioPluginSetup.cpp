// ZAudioPlugin: set-up for a sample rate, a channel count and a channel
// mode; oversampling; latency and tail arithmetic and their reports.
#include <algorithm>
#include <cmath>

#include "core/ZNoWaitScope.h"
#include "gui/style/ZWindowsModule.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZAudioPluginInterface.h"
#include "plugin/arp/ZArp.h"
#include "plugin/ZCustomPluginData.h"
#include "plugin/lfo/ZLFO.h"
#include "plugin/ZMultiParameter.h"
#include "plugin/ZParameterBool.h"
#include "plugin/ZParameterInt.h"

namespace {
// A set-up treats the plug-in as silent until a block says otherwise.
constexpr int32 SilentCountdown = -100000000;
// Seconds a continuous latency change waits before it is reported.
constexpr double ContinuousLatencyDelay = 0.25;
// Per-block set-up of the plug-in's own transport copy.
constexpr double SetupTempo = 120.0;
// Automation is scheduled this many seconds ahead.
constexpr double AutomationOffsetSeconds = 0.02;

// Samples from a time at a rate: the nearest integer, or truncated; limited
// to the int range (a non-finite value gives 0).
int ToSamples(double value, bool nearest) {
  if (!(value == value)) return 0;
  if (nearest) value = std::round(value);
  if (value >= 2147483647.0) return 2147483647;
  if (value <= -2147483648.0) return -2147483647 - 1;
  return int(value);
}
}  // namespace

// --- Arithmetic ----------------------------------------------------------------------------

int ZAudioPlugin::ComputeFullLatency(int latency, int factor, int oversamplerLatency) {
  if (factor < 1) factor = 1;
  // Rounded up: the road delays the rest to the next whole host sample.
  const int whole = latency > 0 ? latency / factor + (latency % factor ? 1 : 0) : latency / factor;
  return whole + (factor >= 2 ? oversamplerLatency : 0);
}

// A negative tail returns -1 whatever the factor. Without oversampling the tail passes unchanged;
// otherwise tail 1000, factor 2, oversampler tail 8 gives 500 + 8 = 508.
int ZAudioPlugin::ComputeFullTail(int tail, int factor, int oversamplerTail) {
  if (tail < 0) return -1;
  if (factor < 2) return tail;
  return tail / factor + oversamplerTail;
}

// A request below 1 becomes 1. The cap depends on the channel count: 32 or more allow 128, 16 to
// 31 allow 256, 8 to 15 allow 512, and fewer channels have no cap. Example: a request of 1024 with
// 16 channels gives 256.
int ZAudioPlugin::ComputeMaxBlockSize(int requested, int channels) {
  int size = requested < 1 ? 1 : requested;
  const int cap = channels >= 32 ? 128 : channels >= 16 ? 256 : channels >= 8 ? 512 : size;
  return size < cap ? size : cap;
}

// --- Set-up -----------------------------------------------------------------------------------

void ZAudioPlugin::Setup() {
  // A rate that was never set (or a non-finite one) leaves the plug-in
  // unprocessable.
  if (!(mSampleRate >= 1.0) || !std::isfinite(mSampleRate)) return;
  ZGuard("ZAudioPlugin::Setup", [this] {
    ZLockerT<1> main(GetMainLock(), true, 1);
    ZLockerT<1> processing(GetProcessingLock(), true, 1);
    ZLockerT<1> state(GetStateLock(), true, 1);
    Setup_Locked();
  });
}

void ZAudioPlugin::Setup_Locked() {
  ZGuard("ZAudioPlugin::Setup_Locked", [this] {
    // The general road until the set-up has decided again (also when it
    // throws on the way).
    mPlainRoad.store(false, std::memory_order_relaxed);
    // Rate and transport.
    UpdateOversamplingFactor();
    mSetUpOversampling = GetOversamplingKey();
    const double rate = mOversamplingFactor * mSampleRate;
    SetProcessingSampleRate(rate);
    mMIDIState = ZPluginMIDIState();
    mMIDIState.Tempo = SetupTempo;
    mMIDIState.SongPosition = 0.0;
    mMIDIState.BarStart = 0.0;
    mMIDIState.SamplePosition = 0;
    mMIDIState.Numerator = 4;
    mMIDIState.Denominator = 4;
    mMIDIState.CycleStart = -1.0;
    mMIDIState.CycleEnd = -1.0;
    mMIDIState.Flags = 0;
    mMIDIState.SampleRate = rate;
    mMIDIState.Lock = &GetStateLock();
    mProcessingFlags |= ProcessingFirstBlock;
    // A set-up clears every tail: where the plug-in sleeps on silence, it
    // sleeps now, as a new one does, and wakes at its first sounding
    // sample, so that it renders as a new one would.
    if (SleepsOnSilence() && !mSleeping) {
      mSleeping = true;
      SetFlag(FlagSleepChange, true);
    }
    SetAutomationOffset(ToSamples(rate * AutomationOffsetSeconds, false));
    mPreviousBlockLength = 0;
    mPreviousSongPosition = -1.0;

    // Channel layout of the channel mode. A mode outside the table (a
    // damaged state) and multichannel modes on a product without the
    // channels fall back to "Left + Right".
    int mode = Settings.ChannelMode;
    if (!ZChannelMode::IsValid(mode) || (ZChannelMode::IsMultichannel(mode) && mMaximumChannels < 3))
      mode = ZChannelMode::LeftRight;
    mEffectiveChannelMode = mode;
    int limit = ZChannelMode::MaxChannels(mode);
    int processing = std::min(ZChannelMode::MaxProcessingChannels(mode), mCurrentChannels);
    if (!mParentPlugin) {
      if (mode == ZChannelMode::Ambisonics || mode == ZChannelMode::Surround) {
        limit = mode == ZChannelMode::Ambisonics ? ZChannelMode::AmbisonicsChannels(mSurroundSettings.AmbisonicsOrder) : 8;
        processing = std::min(limit, mCurrentChannels);
      }
      SetBusStride(mCurrentChannels < 3 ? 2 : mCurrentChannels);
    } else if (ZChannelMode::IsMultichannel(mode)) {
      processing = limit = mCurrentChannels;
    }
    if (ZChannelMode::IsMultichannel(mode)) {
      mSurroundChannels = mSurroundSettings.Channels;
      int enabled = 0;
      const int considered = std::min(processing, mSurroundChannels.GetCount());
      for (int i = 0; i < considered; ++i)
        if (mSurroundChannels[i] != 0) ++enabled;
      if (enabled == 0) {
        if (mSurroundChannels.IsEmpty()) mSurroundChannels.Add(uint8(0));
        mSurroundChannels[0] = 1;
        enabled = 1;
      }
      mSurroundEnabledCount = enabled;
      limit = std::min(limit, enabled);
    }
    mProcessingChannels = processing;
    mModeChannelLimit = limit;
    SetChannelCount(std::min(processing, limit));
    if (!mParentPlugin) GetShared().MidSide = ZChannelMode::IsMS(mode);

    CreateOversamplingProcessor(true);

    // Built-in subsystems.
    UpdateAnyMultiParameterProcessing();
    UpdateAnyLFOProcessing();
    for (ZMultiParameter* multi : mMultiParameters) multi->Initialize();
    for (ZLFO* lfo : mLFOs) lfo->Initialize();
    if (mArp) mArp->Initialize();
    // Valid LFO outputs before the first block.
    for (ZLFO* lfo : mLFOs)
      if (lfo->IsEnabled()) lfo->Process(nullptr, 0, GetChannelCount());

    // The "Limiter" output stage.
    mLimiter.Active = Settings.Limiter != 0;
    if (mLimiter.Active) {
      mLimiter.Gain = 1.0;
      mLimiter.State1 = 0.0;
      mLimiter.State2 = 0.0;
      mLimiter.Release = std::fabs(0.01 * mSampleRate) < 1e-10 ? 0.0 : std::exp(-100.0 / mSampleRate);
      mLimiter.PowerWeight = 1.0;
      mLimiter.PreviousWeight = 0.0;
      mLimiter.Hold = 0.0;
      mLimiter.Attack = 0.0;
      mLimiter.Channels.Clear(0, 0);
      mLimiter.Channels.AddMultiple(mProcessingChannels, ZLimiterState::Channel());
    }

    // MIDI runs under the state lock, which the processing road holds.
    SetMIDILock(&GetStateLock());
    ClearMIDI();
    RequestMIDIQueueEmptying();

    SetupBasicPlugin();
    AnyChangeNotify();
    ClearChangePending();

    InitLatencyDependentSubSystems();
    if (!mParentPlugin || HasOption(OptionSleepOnSilenceInsidePlugin)) PerformDetectSleepOnSilenceAvailable();
    mSilenceCountdown = SilentCountdown;
    mSilenceSecondStage = true;

    InitializeCustomAnalyzers(false);
    mHeldNotes = 0;
    mLastNote = -1;

    UpdateMaxBlockSize();
    // The road's scratch for the largest block expected, so that blocks
    // allocate nothing.
    EnsureRoadScratch(std::max({mRequestedMaxBlockSize, mMaxBlockSize, mHostMaxBlockSize}));
    ZAudioPluginBase::Setup_Locked();
    // Every set-up ends with a change notification after the base set-up.
    ClearChangePending();
    AnyChangeNotify();
  });
}

void ZAudioPlugin::SetupSubPlugin(ZAudioPlugin& sub, bool runSetup) {
  sub.mMaximumChannels = std::min(sub.mMaximumChannels, mMaximumChannels);
  sub.SetBusStride(GetBusStride());
  const int channels = std::max(sub.mMinimumChannels, GetChannelCount());
  sub.mCurrentChannels = channels;
  sub.mProcessingChannels = channels;
  sub.SetChannelCount(channels);
  sub.SetProcessingSampleRate(GetProcessingSampleRate());
  sub.mSampleRate = GetProcessingSampleRate();
  sub.mOffline = mOffline;
  // The longest block the host plug-in hands its modules, at the
  // processing rate: their room is made for it at their set-up.
  const int64 block = int64(std::max({mRequestedMaxBlockSize, mMaxBlockSize, mHostMaxBlockSize})) *
                      std::max(mOversamplingFactor, 1);
  sub.mHostMaxBlockSize = int32(std::min<int64>(block, ZAudioPluginInterface::MaxAnnouncedBlock));
  if (runSetup) sub.Setup();
}

void ZAudioPlugin::PostProcessFullChannels(int& count) {
  // This only raises the count to the minimum; it never lowers it.
  if (count < mMinimumChannels) count = mMinimumChannels;
}

void ZAudioPlugin::UpdateMaxBlockSize() {
  mMaxBlockSize = ComputeMaxBlockSize(mRequestedMaxBlockSize, GetChannelCount());
}

// When sleep-on-silence is not supported, sleeping is cleared and the countdown is set to two
// seconds of samples, for example 88200 at 44100.
void ZAudioPlugin::PerformDetectSleepOnSilenceAvailable() {
  const bool available = HasOption(OptionSleepOnSilenceSupported);
  SetOption(OptionSleepOnSilenceAvailable, available);
  if (available) return;
  mSleeping = false;
  mSilenceCountdown = ToSamples(2.0 * mSampleRate, true);
  mSilenceSecondStage = false;
}

void ZAudioPlugin::UpdateAnyMultiParameterProcessing() {
  bool meter = false, processing = false;
  for (ZMultiParameter* multi : mMultiParameters) {
    meter = meter || multi->ShowsMeter();
    processing = processing || multi->NeedsBlockProcessing();
  }
  mAnyMultiParameterMeter = meter;
  mAnyMultiParameterProcessing = processing;
}

void ZAudioPlugin::UpdateAnyLFOProcessing() {
  bool any = false;
  for (ZLFO* lfo : mLFOs) any = any || lfo->NeedsBlockProcessing();
  mAnyLFOProcessing = any;
}

// With force set, the AnalyzersActive check is skipped; without custom data nothing happens.
// Analysers and tuners are initialised at the processing rate, not the host rate.
void ZAudioPlugin::InitializeCustomAnalyzers(bool force) {
  if (!mCustomData || (!force && !mCustomData->AnalyzersActive)) return;
  ZLockerT<1> lock(mCustomData->Lock, true, 1);
  const double rate = GetProcessingSampleRate();
  for (int i = 0; i < ZCustomPluginData::AnalyzerSlotCount; ++i) {
    if (auto& analyzer = mCustomData->Analyzers[i]) {
      analyzer->SetStateLock(&GetStateLock());
      analyzer->Initialize(rate, 0);
    }
    if (auto& tuner = mCustomData->Tuners[i]) tuner->Initialize(rate);
  }
}

// --- Oversampling -------------------------------------------------------------------------

void ZAudioPlugin::UpdateOversamplingFactor() {
  int index = mOversampling ? mOversampling->GetIndex() : 0;
  if (mOffline && mOversamplingOffline) index = std::max(index, mOversamplingOffline->GetIndex());
  index = std::clamp(index, 0, ZOversamplingFactor::Count - 1);
  mOversamplingFactor = ZOversamplingFactor::Values[index];
  mSharedOversamplingFactor = mOversamplingFactor;
}

void ZAudioPlugin::SetOversamplingFactor(int factor) {
  if (!mOversampling) return;
  const int index = ZOversamplingFactor::IndexOf(factor);
  // If the factor is already selected, only EnsureRange runs. Otherwise the index is written as a
  // normalised edit, index / (Count - 1).
  if (index == mOversampling->GetIndex()) {
    mOversampling->EnsureRange();
    return;
  }
  mOversampling->SetParameterEdited(double(index) / (ZOversamplingFactor::Count - 1));
}

ZAudioOversampling& ZAudioPlugin::EnsureOversampler() {
  if (!mOversampler) mOversampler = std::make_unique<ZAudioOversampling>();
  return *mOversampler;
}

void ZAudioPlugin::CreateOversamplingProcessor(bool initialize) {
  if (mOversamplingFactor <= 1) {
    mEventTimingFactor = 1;
    mEventOffset = 0;
    return;
  }
  if (mOversampler && !initialize) return;
  ZAudioOversampling& oversampler = EnsureOversampler();
  if (!initialize) return;
  ZLockerT<1> state(GetStateLock(), true, 1);
  oversampler.Initialize(mSampleRate, mOversamplingFactor, mHQOversampling && mHQOversampling->IsOn());
  mEventTimingFactor = mOversamplingFactor;
  mEventOffset = oversampler.GetLatency() * mOversamplingFactor / 2;
  mOversamplerLatency = oversampler.GetLatency();
  mOversamplerTail = oversampler.GetTailSize();
  const int count = std::max(mInputBusCount, mOutputBusCount) * mProcessingChannels;
  mOversamplingStates.SetCount(count, 1);
  const int block = std::max({mRequestedMaxBlockSize, mMaxBlockSize, mHostMaxBlockSize});
  for (ZAudioOversampling::State* s : mOversamplingStates) oversampler.PrepareState(*s, block);
}

// --- Latency and tail ---------------------------------------------------------------------

// Host threads ask these beside set-ups: the published copies only, and
// never the oversampler itself.
int ZAudioPlugin::GetFull_Latency() {
  const int factor = mSharedOversamplingFactor;
  return ComputeFullLatency(GetLatency(), factor, factor >= 2 ? int(mOversamplerLatency) : 0);
}

int ZAudioPlugin::GetLatencyToReportToDAW() { return Settings.EnableLatencyReporting ? GetFull_Latency() : 0; }

int ZAudioPlugin::GetFull_TailSamples() {
  const int factor = mSharedOversamplingFactor;
  return ComputeFullTail(GetTailSamples(), factor, factor >= 2 ? int(mOversamplerTail) : 0);
}

void ZAudioPlugin::ReportFullLatency() {
  const int latency = GetFull_Latency();
  // The full latency is stored even when reporting is disabled and 0 is sent to the host.
  mLastReportedLatency = latency;
  if (ZAudioPluginInterface* facade = GetPluginInterface())
    facade->ReportLatency(Settings.EnableLatencyReporting ? latency : 0);
}

void ZAudioPlugin::SetDelays(ZList<ZDelay<float>, 0>& list, int count, int samples) {
  // A count of zero or less empties the list. Otherwise every delay line is set to the given
  // length and cleared.
  if (count <= 0) {
    list.Clear(0, 1);
    return;
  }
  list.SetCount(count, 1);
  for (ZDelay<float>* delay : list) {
    delay->SetCountNoInterpolation(samples);
    delay->Clear();
  }
}

void ZAudioPlugin::InitLatencyDependentSubSystems() {
  const int full = GetFull_Latency();
  mOwnLatency = GetLatency();
  const int own = mOwnLatency;
  const int minBuses = std::min(mInputBusCount, mOutputBusCount);
  const int maxBuses = std::max(mInputBusCount, mOutputBusCount);

  SetDelays(mPassThroughDelays, full != 0 ? (mCurrentChannels - mProcessingChannels) * minBuses : 0, full);

  int modeDelays = 0;
  if (mInputBusCount > 0 && own != 0) {
    if (mModeChannelLimit <= 1)
      modeDelays = 1;
    else if (ZChannelMode::IsMultichannel(mEffectiveChannelMode) && mProcessingChannels != mSurroundEnabledCount)
      modeDelays = maxBuses * mProcessingChannels;
  }
  SetDelays(mChannelModeDelays, modeDelays, own);

  SetDelays(mAuditionDelays, Settings.AuditionDifference && own != 0 ? maxBuses * mProcessingChannels : 0, own);
  const int dryLines = full >= 1 ? mProcessingChannels * minBuses : 0;
  bool keep = mDryDelays.GetCount() == dryLines;
  for (const ZDelay<float>* line : mDryDelays) keep = keep && line->GetCount() == full;
  // A set-up that keeps the latency keeps the lines as they run (they hold
  // the input alone): the blocks it makes busy pass them on without a gap.
  if (!keep) {
    // A busy block reads the lines without the road's locks.
    ZLockerT<1> lines(GetSideLock(this, 1), true, 1);
    SetDelays(mDryDelays, dryLines, full);
  }

  mAGCActive = Settings.AGC != 0;
  mAGC.Active = mAGCActive;
  if (mAGCActive) {
    mAGCLatency = full;
    mAGC.DelaySamples = full;
    mAGC.Initialize(mProcessingChannels, mSampleRate);
  }
  UpdatePlainRoad();
}

void ZAudioPlugin::SetupAndUpdateLatency() {
  // The latency is reported after set-up, because set-up can change the factor and the
  // oversampler.
  Setup();
  ReportFullLatency();
  DisableNeedReportLatency();
  if (ZAudioPluginInterface* facade = GetPluginInterface()) facade->SetLatencyCheckRequest(1);
  // A hosted plug-in passes the change on at once, without a data value, so it is not treated as
  // continuous.
  if (HasFlag(FlagSubPlugin)) OnLatencyChange.ExecuteImmediately(ZOnNotifyParams(nullptr));
}

// --- Handlers --------------------------------------------------------------------------------

void ZAudioPlugin::OnLatencyChangeHandler(ZOnNotifyParams& params) {
  const bool continuous = params.Data == LatencyChangeContinuous;
  // A continuous change waits 0.25 seconds, for example 12000 samples at 48000. Any other change
  // is reported without waiting.
  SetLatencyCountdown(continuous ? ToSamples(mSampleRate * ContinuousLatencyDelay, true) : 0);
}

void ZAudioPlugin::OnNotifyLatencyChange(ZOnNotifyParams&) {
  OnLatencyChange.ExecuteImmediately(ZOnNotifyParams(nullptr));
}

void ZAudioPlugin::OnNotifyLatencyChangeContinuous() {
  OnLatencyChange.ExecuteImmediately(ZOnNotifyParams(nullptr, LatencyChangeContinuous));
}

void ZAudioPlugin::OnMaxBlockSizeChangeHandler(ZOnNotifyParams&) { UpdateMaxBlockSize(); }

int ZAudioPlugin::GetOversamplingKey() const {
  int index = mOversampling ? mOversampling->GetIndex() : 0;
  if (mOffline && mOversamplingOffline) index = std::max(index, mOversamplingOffline->GetIndex());
  const bool hq = mHQOversampling && mHQOversampling->IsOn();
  return std::clamp(index, 0, ZOversamplingFactor::Count - 1) * 2 + (hq ? 1 : 0);
}

// A set-up resets every processor: only for a factor the running set-up
// does not have (the same change seen again on the tick, or a load that
// set up already, changes nothing).
void ZAudioPlugin::OnChangeOversamplingFactor(ZOnNotifyParams&) {
  if (!mOffline && GetOversamplingKey() != mSetUpOversampling) SetupAndUpdateLatency();
}

void ZAudioPlugin::OnChangeOversamplingFactorOffline(ZOnNotifyParams&) {
  if (mOffline && GetOversamplingKey() != mSetUpOversampling) SetupAndUpdateLatency();
}

void ZAudioPlugin::OnEditOversamplingFactor(ZOnNotifyParams& params) {
  // On the caller's thread but the audio thread's (which only hands the
  // change to the next main-thread call or tick).
  if (ZIsNoWaitThread()) return;
  if (mOffline)
    OnChangeOversamplingFactorOffline(params);
  else
    OnChangeOversamplingFactor(params);
}
