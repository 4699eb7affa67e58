// The modulator's level detector: its set-up, the detector run per block,
// the pitch and transient blends, the follower of mode "Envelope" and the
// audio gate of mode "MIDI Envelope".
#include "plugin/lfo/ZLFODynamics.h"

#include <algorithm>
#include <cmath>

#include "accelerate/vForce.h"
#include "core/ZLock.h"
#include "core/ZNoWaitScope.h"
#include "dsp/kernels/ZArrayCombine.h"
#include "dsp/kernels/ZArrayGain.h"
#include "plugin/lfo/ZLFOFollower.h"

namespace {
// Channels one detector run handles (pointer arrays live on the stack).
constexpr int ZLFODetectorMaxChannels = 32;
// The level floor of the logarithmic blends (the single-precision 0.0001).
constexpr float ZLFOLevelFloor = 0.0001f;

// Raises every value below 0.0001 to 0.0001, so the vvlogf calls that follow never take the log of
// zero or a negative level.
void ZLFOFloor(float* x, int n) {
  for (int i = 0; i < n; ++i) x[i] = x[i] < ZLFOLevelFloor ? ZLFOLevelFloor : x[i];
}

// Turns decibels into amplitude gain as exp(dB·ln10/20), i.e. 10^(dB/20); for example -20 dB gives
// 0.1 and 0 dB gives 1.
double ZLFODecibelsToGain(double dB) { return std::exp(dB * 0.11512925464970228); }
}  // namespace

// --- Side-chain filter hook -----------------------------------------------------------------------

std::atomic<ZLFOSideChainFilter::FactoryFunction> ZLFOSideChainFilter::Factory{nullptr};

// Returns null when no factory has been installed; the detector then works on its unfiltered
// inputs.
std::unique_ptr<ZLFOSideChainFilter> ZLFOSideChainFilter::Create(ZAudioPlugin& plugin) {
  const FactoryFunction factory = Factory.load(std::memory_order_acquire);
  return std::unique_ptr<ZLFOSideChainFilter>(factory ? factory(plugin) : nullptr);
}

// --- Detector object ------------------------------------------------------------------------------

ZAudioPlugin::ZLFO::ZLFODynamics::ZLFODynamics(ZAudioPlugin& plugin)
    : Preprocessor(ZLFOSideChainFilter::Create(plugin)) {
  Initialize(plugin);
}

ZAudioPlugin::ZLFO::ZLFODynamics::~ZLFODynamics() = default;

// Channels are clamped to 1..32 because ProcessDetector and ProcessAudioGate hold per-channel
// pointers in fixed stack arrays of that size.
void ZAudioPlugin::ZLFO::ZLFODynamics::Initialize(ZAudioPlugin& plugin) {
  const double rate = plugin.GetSampleRate();
  const int channels = std::clamp(plugin.GetChannelCount(), 1, ZLFODetectorMaxChannels);
  Follower.ResetState(FollowerState);
  Follower.synchronizer = &plugin.GetStateLock();
  if (Preprocessor) Preprocessor->Reset(rate, channels);
  Transients.SetupWindows(0.05, rate);
  // The plug-in's longest block in one piece; longer ones (a feedback
  // record) run in pieces.
  mCapacity = std::clamp(plugin.GetMaxBlockSize(), 256, 8192);
  mChannels = channels;
  Levels.SetCountZeroIfChanged(mCapacity);
  Work.SetCountZeroIfChanged(mCapacity);
  // Filtered holds one capacity-long slice per channel, and ProcessDetector addresses it at
  // k·capacity.
  Filtered.SetCountZeroIfChanged(mCapacity * channels);
}

// --- Set-up ---------------------------------------------------------------------------------------

void ZAudioPlugin::ZLFO::InitializeDetector() {
  // A plug-in without input buses never gets a detector.
  if (Owner->GetInputBusCount() == 0) return;
  if (!mDynamics) {
    // A detector is created only in modes Envelope, MIDI Envelope and Pitch. Once it exists, it is
    // kept and reconfigured whatever the mode.
    if (Mode != ZLFOMode::Envelope && Mode != ZLFOMode::MIDIEnvelope && Mode != ZLFOMode::Pitch) return;
    mDynamics = std::make_unique<ZLFODynamics>(*Owner);
  }
  ConfigureDetector(*mDynamics);
}

void ZAudioPlugin::ZLFO::ConfigureDetector(ZLFODynamics& dynamics) {
  const double rate = Owner->GetSampleRate();
  // Rebuilds only when the channel count, rate or block capacity differ. The clamps repeat the
  // ones in Initialize so that equal settings compare equal.
  if (dynamics.GetChannels() != std::clamp(Owner->GetChannelCount(), 1, ZLFODetectorMaxChannels) ||
      std::fabs(dynamics.FollowerSettings.SampleRate - rate) >= 1e-10 ||
      dynamics.GetCapacity() != std::clamp(Owner->GetMaxBlockSize(), 256, 8192))
    dynamics.Initialize(*Owner);
  // Only MIDI Envelope takes its timings from EnvelopeSettings; every other mode, Pitch included,
  // uses FollowerSettings.
  const bool envelope = Mode == ZLFOMode::MIDIEnvelope;
  const ZLFODetectorSettings& source =
      envelope ? static_cast<const ZLFODetectorSettings&>(EnvelopeSettings) : FollowerSettings;
  ZDynamicsProcessorFollower::Settings& settings = dynamics.FollowerSettings;
  settings.SampleRate = rate;
  settings.Attack = source.Attack.GetProcessingValue();
  settings.Release = source.Release.GetProcessingValue();
  settings.ReleaseTimeMode = std::clamp(source.ReleaseTimeMode, 0, 5);
  settings.RMSLength = source.RMSLength.GetProcessingValue();
  settings.PeakHold = source.Hold.GetProcessingValue();
  dynamics.Follower.Initialize(settings);
  dynamics.Follower.InitializeState(dynamics.FollowerState);
  // The follower delay is given in seconds and turned into samples; for example 0.01 s at 48000 Hz
  // gives 480. MIDI Envelope never delays.
  const double delay = envelope ? 0.0 : FollowerSettings.Delay.GetProcessingValue() * rate;
  // A delay under one sample, or one too large for an int, becomes no delay.
  dynamics.Delay.SetCount(delay >= 1 && delay < 2147483647.0 ? int(delay) : 0);
  if (dynamics.Preprocessor) dynamics.Preprocessor->Initialize(rate, dynamics.GetChannels());
  (envelope ? mEnvelopeInitialization : mFollowerInitialization).store(false, std::memory_order_relaxed);
}

void ZAudioPlugin::ZLFO::BindDetectorHandlers() {
  // AddAvoidDuplicates keeps repeated binding from calling a handler twice. Only the follower set
  // registers Delay, since ConfigureDetector ignores delay for the envelope.
  for (ZParameter* p : {static_cast<ZParameter*>(&FollowerSettings.Attack), static_cast<ZParameter*>(&FollowerSettings.Release),
                        static_cast<ZParameter*>(&FollowerSettings.Hold), static_cast<ZParameter*>(&FollowerSettings.RMSLength),
                        static_cast<ZParameter*>(&FollowerSettings.Delay)})
    p->OnChangeGUI.AddAvoidDuplicates(this, &ZLFO::OnNeedFollowerInitialization);
  for (ZParameter* p : {static_cast<ZParameter*>(&EnvelopeSettings.Attack), static_cast<ZParameter*>(&EnvelopeSettings.Release),
                        static_cast<ZParameter*>(&EnvelopeSettings.Hold), static_cast<ZParameter*>(&EnvelopeSettings.RMSLength)})
    p->OnChangeGUI.AddAvoidDuplicates(this, &ZLFO::OnNeedEnvelopeInitialization);
}

void ZAudioPlugin::ZLFO::OnNeedFollowerInitialization(ZOnNotifyParams& params) {
  (void)params;
  mFollowerInitialization.store(true, std::memory_order_relaxed);
  // On a no-wait thread only the flag is set, because RunDetectorInitialization takes the
  // processing and state locks.
  if (!ZIsNoWaitThread()) RunDetectorInitialization();
}

void ZAudioPlugin::ZLFO::OnNeedEnvelopeInitialization(ZOnNotifyParams& params) {
  (void)params;
  mEnvelopeInitialization.store(true, std::memory_order_relaxed);
  if (!ZIsNoWaitThread()) RunDetectorInitialization();
}

void ZAudioPlugin::ZLFO::RunDetectorInitialization() {
  // The follower's windows and the delay line may grow: never on the audio
  // thread, which meets the detector only between these locks.
  const bool follower = Mode == ZLFOMode::Envelope && mFollowerInitialization.load(std::memory_order_relaxed);
  const bool envelope = Mode == ZLFOMode::MIDIEnvelope && mEnvelopeInitialization.load(std::memory_order_relaxed);
  if (!follower && !envelope) return;
  // The processing lock is taken before the state lock.
  ZLockerT<1> processing(Owner->GetProcessingLock(), true, 1);
  ZLockerT<1> state(Owner->GetStateLock(), true, 1);
  if (envelope) EnvelopeSettings.Envelope.Changed = 1;
  InitializeDetector();
}

// --- Detector run ---------------------------------------------------------------------------------

float* ZAudioPlugin::ZLFO::ProcessDetector(float** inputs, int n, int c, bool midpoint, double bandMin,
                                           double bandMax, double q, bool maximize, int* pieceCount) {
  if (pieceCount) *pieceCount = 0;
  ZLFODynamics* dynamics = mDynamics.get();
  if (n <= 0 || !inputs || !dynamics) return nullptr;
  // A caller asking for more channels than the detector was built for is cut down to the
  // detector's own count.
  c = std::clamp(c, 1, dynamics->GetChannels());
  ZLFOSideChainFilter* filter = dynamics->Preprocessor.get();
  // The band-pass is handed its corners on every run; the filter redesigns only when they change.
  if (filter) filter->SetBandPass(bandMin, bandMax, q, c);
  const bool filtered = filter && filter->IsEnabled();
  const int capacity = dynamics->GetCapacity();
  const float threshold = float(FollowerSettings.Threshold.GetProcessingValue());
  // Scaling the channel sum of squares by 1/c gives the mean square; for example two channels at
  // 0.5 each sum to 0.5, and scaling gives 0.25.
  const float scale = float(1.0 / c);
  float low = 0, high = 0;
  bool extremes = false;
  float* levels = nullptr;
  // Inputs longer than the capacity run in pieces; for example n = 10000 with capacity 8192 runs
  // 8192 samples, then 1808, and the follower state carries across the pieces.
  for (int done = 0, piece = 0; done < n; done += piece) {
    piece = std::min(capacity, n - done);
    float* raw[ZLFODetectorMaxChannels];
    float* source[ZLFODetectorMaxChannels];
    for (int k = 0; k < c; ++k) {
      // raw always points at the unfiltered input. It is what the pitch blend reads, while source
      // points at the filtered slice when filtering is on.
      raw[k] = inputs[k] + done;
      source[k] = raw[k];
      if (filtered) {
        source[k] = dynamics->Filtered.GetData() + std::ptrdiff_t(k) * capacity;
        filter->ProcessSamples(k, raw[k], source[k], piece);
      }
    }
    // Direct mode only gathers the lowest and highest sample over all channels and pieces. It
    // skips the follower, the delay and the blends.
    if (midpoint) {
      for (int k = 0; k < c; ++k) {
        for (int i = 0; i < piece; ++i) {
          const float x = source[k][i];
          if (!extremes) {
            low = high = x;
            extremes = true;
          }
          low = std::min(low, x);
          high = std::max(high, x);
        }
      }
      continue;
    }
    float* level = dynamics->Levels.GetData();
    ZArray_SumSquares_FloatPtr(level, source, c, piece);
    // Maximize compares the unscaled sum of squares with the threshold, so after scaling each
    // level is either 0 or 1/c.
    if (maximize)
      for (int i = 0; i < piece; ++i) level[i] = level[i] < threshold ? 0.0f : 1.0f;
    for (int i = 0; i < piece; ++i) level[i] *= scale;
    const bool blended = PerformLevelModulation(raw, piece, level);
    dynamics->Follower.ProcessFollower(dynamics->FollowerState, level, piece);
    dynamics->Delay.ProcessSamples(level, piece);
    // After a transient blend the followed and delayed level is squared.
    if (blended)
      for (int i = 0; i < piece; ++i) level[i] *= level[i];
    // Only the last sample of the last piece becomes DetectorValue. The returned pointer and
    // pieceCount likewise cover only that last piece, because Levels is reused for each piece.
    DetectorValue = double(level[piece - 1]);
    levels = level;
    if (pieceCount) *pieceCount = piece;
  }
  if (midpoint) {
    // The midpoint of the extremes; for example extremes -0.2 and 0.6 give 0.2. n > 0 guarantees
    // that at least one sample set them.
    DetectorValue = double(float(high + low)) / 2;
    return nullptr;
  }
  return levels;
}

bool ZAudioPlugin::ZLFO::PerformLevelModulation(float** inputs, int n, float* level) {
  if (n <= 0) return false;
  const double p = PitchModulation.GetProcessingValue();
  if (std::fabs(p) >= 1e-10) {
    // Only a non-negative pitch result takes part in the blend.
    const double f = ProcessPitchDetector(inputs, n, true);
    if (f >= 0) {
      // For amounts other than 1, the level is blended geometrically as level^(1-p)·(f²)^p. For
      // example p = 0.5, level 0.04 and f = 0.5 give sqrt(0.04·0.25) = 0.1. f² is floored at
      // 0.0001 to match the level floor.
      if (std::fabs(p - 1) >= 1e-10) {
        ZLFOFloor(level, n);
        vvlogf(level, level, &n);
        const double addend = p * std::log(std::max(f * f, 0.0001));
        ZArray_MultiplyThenAdd_FloatPtr(level, level, n, float(1 - p), float(addend));
        vvexpf(level, level, &n);
      } else {
        // An amount of exactly 1 replaces every level with f².
        std::fill(level, level + n, float(f * f));
      }
    }
  }
  const double t = TransientModulation.GetProcessingValue();
  // The result reports only the transient blend; a pitch blend alone returns false, so the caller
  // does not square.
  if (std::fabs(t) < 1e-10) return false;
  const bool whole = std::fabs(t - 1) < 1e-10;
  // A full amount lets the transient detector write straight over the level; otherwise its output
  // goes to Work so both can be blended.
  float* out = whole ? level : mDynamics->Work.GetData();
  ZTransientDetector& detector = mDynamics->Transients;
  switch (TransientMode) {
    case ZLFOTransientMode::Basic: detector.ProcessSamples<1, float>(level, out, n, 0); break;
    case ZLFOTransientMode::EnhancedAttackOnly: detector.ProcessSamples<0, float>(level, out, n, 1); break;
    case ZLFOTransientMode::BasicAttackOnly: detector.ProcessSamples<0, float>(level, out, n, 0); break;
    // Any other mode, Enhanced included, takes this branch.
    default: detector.ProcessSamples<1, float>(level, out, n, 1); break;
  }
  ZLFOFloor(level, n);
  // A partial amount blends the two geometrically as level^(1-t)·out^t. For example t = 0.25,
  // level 0.01 and out 1 give 0.01^0.75 ≈ 0.0316.
  if (!whole) {
    vvlogf(level, level, &n);
    for (int i = 0; i < n; ++i) level[i] *= float(1 - t);
    ZLFOFloor(out, n);
    vvlogf(out, out, &n);
    ZArray_MultiplyAdd_FloatPtr(level, out, n, float(t));
    vvexpf(level, level, &n);
  }
  return true;
}

// --- Modes ----------------------------------------------------------------------------------------

float** ZAudioPlugin::ZLFO::SelectAnalysedChannels(float** inputs, int& samples, int& channels, float** feedback) {
  // Without samples, inputs or an input bus, samples is set to 0 and null is returned.
  if (samples <= 0 || !inputs || Owner->GetInputBusCount() == 0) {
    samples = 0;
    return nullptr;
  }
  float** analysed = inputs;
  // With side-chain on and two input buses, the second bus is analysed.
  if (SideChain.IsOn() && Owner->GetInputBusCount() == 2) analysed += Owner->GetBusStride();
  const int slot = GetFeedbackChannelIndex();
  ZPluginFeedbackState* state = Owner->GetShared().Feedback.get();
  if (slot < 0 || !state || !Owner->HasOption(ZAudioPlugin::OptionFeedbackBus)) return analysed;
  // Each filled record is analysed once.
  ZPluginFeedbackState::Channel& record = state->Channels[slot];
  // Feedback analysis uses at most the channels the caller allows, the channels the record holds
  // and the state's maximum. The sample count is the shortest among the buffers used.
  const int held = std::min({channels, record.ChannelCount, int(ZPluginFeedbackState::MaxAudioChannels)});
  int count = held > 0 ? record.Count : 0;
  for (int k = 0; k < held; ++k) {
    feedback[k] = record.Buffers[k].GetData();
    count = std::min(count, record.Buffers[k].GetCount());
  }
  // The record's counts are emptied before it is analysed.
  record.Count = 0;
  record.ChannelCount = 0;
  samples = std::max(count, 0);
  channels = held;
  // When a feedback record is in use, the live inputs are not analysed, even if the record was
  // empty.
  return samples > 0 ? feedback : nullptr;
}

double ZAudioPlugin::ZLFO::ProcessFollower(float** analysed, int samples, int channels, double lfo) {
  const ZLFOFollowerSettings& settings = FollowerSettings;
  // The value written comes from the previous block's input.
  const double d = DetectorValue;
  double s;
  // Projecting reads the shape at d·interval + phase. Otherwise the 0..1 detector value is made
  // bipolar; for example d = 0.75 gives 0.5.
  if (settings.Project)
    s = ReadShape(d * settings.IntervalSize.GetProcessingValue() + settings.Phase.GetProcessingValue());
  else
    s = std::clamp(2 * d - 1, -1.0, 1.0);
  // LFO modulation crossfades from the detected value (0) to the LFO (1).
  const double value = s + (lfo - s) * settings.LFOModulation.GetProcessingValue();
  // A block finding no detector holds its source.
  if (!mDynamics) return value;
  if (samples > 0 && analysed) {
    // Follower mode Direct asks ProcessDetector for the midpoint of the extremes instead of a
    // followed level.
    ProcessDetector(analysed, samples, channels, settings.FollowerMode == ZLFOFollowerMode::Direct,
                    settings.BandPassMin.GetProcessingValue(), settings.BandPassMax.GetProcessingValue(),
                    settings.BandPassQ.GetProcessingValue(), settings.Maximize);
    FollowerSettings.MeterPanel.FeedLevel(DetectorValue, samples);
    FollowerSettings.MeterPanel.FeedOutput(value, samples, analysed, samples);
  }
  // The mapped 0..1 value is what the next block reads back as d.
  DetectorValue = ZLFOFollowerLevel::Map(DetectorValue, settings.FollowerMode, settings.LevelMin.GetProcessingValue(),
                                         settings.LevelMax.GetProcessingValue());
  return value;
}

void ZAudioPlugin::ZLFO::ProcessAudioGate(float** analysed, int samples, int channels) {
  if (!mDynamics || !analysed || samples <= 0) return;
  ZLFOEnvelopeSettings& settings = EnvelopeSettings;
  // The gate thresholds are in dB, converted to gain before being compared with the followed
  // levels.
  const double on = ZLFODecibelsToGain(settings.ThresholdOn.GetProcessingValue());
  const double off = ZLFODecibelsToGain(settings.ThresholdOff.GetProcessingValue());
  const int capacity = mDynamics->GetCapacity();
  channels = std::clamp(channels, 1, ZLFODetectorMaxChannels);
  bool changed = false;
  for (int done = 0, piece = 0; done < samples; done += piece) {
    piece = std::min(capacity, samples - done);
    float* part[ZLFODetectorMaxChannels];
    for (int k = 0; k < channels; ++k) part[k] = analysed[k] + done;
    const float* levels =
        ProcessDetector(part, piece, channels, false, settings.BandPassMin.GetProcessingValue(),
                        settings.BandPassMax.GetProcessingValue(), settings.BandPassQ.GetProcessingValue(), false);
    // No levels means nothing was detected for this piece.
    if (!levels) continue;
    const int count = piece;
    const auto feedMeter = [&] {
      // The shown level is the square root of each followed level.
      if (!settings.MeterPanel.LevelView.Created) return;
      float* shown = mDynamics->Work.GetData();
      for (int i = 0; i < count; ++i) shown[i] = std::sqrt(levels[i] > 0 ? levels[i] : 0.0f);
      settings.MeterPanel.LevelView.ProcessSamples(0, shown, count);
    };
    // A block changes the gate at most once.
    if (changed) {
      feedMeter();
      continue;
    }
    // NoteCounter serves as the gate's open flag.
    int& open = settings.NoteCounter;
    // Hysteresis: a closed gate opens above the on threshold, and an open gate closes below the
    // off threshold. Scanning stops at the first change.
    for (int i = 0; i < piece && !changed; ++i) {
      if (!open && levels[i] > on) {
        open = 1;
        changed = true;
      } else if (open && levels[i] < off) {
        open = 0;
        changed = true;
      }
    }
    feedMeter();
  }
  // The envelope is triggered once, after all pieces, with the gate's final state.
  if (changed) TriggerEnvelope(settings.NoteCounter != 0);
}
