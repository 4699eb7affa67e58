// The multiband plug-in's crossover set-up, band set-up, latency
// alignment and the latency, tail and sleep reports.
#include <algorithm>
#include <cmath>

#include "core/ZException.h"
#include "core/ZLock.h"
#include "dsp/multiband/ZAudioPluginMB.h"
#include "plugin/lfo/ZLFO.h"

namespace {

// The nearest power of two (a tie goes to the smaller); lengths below 3
// stay.
int MBPowerOfTwo(double length) {
  const long long l = (long long)length;
  if (l < 3) return int(l);
  long long p = 1;
  while (p < l) p <<= 1;
  // Truncates, finds the smallest power of two not below the length, then picks it or its half by
  // distance. For example, 3000 gives 4096 (1096 away) or 2048 (952 away), so 2048; for 3, both
  // are 1 away, so the tie gives 2.
  return std::llabs(p - l) < std::llabs(p / 2 - l) ? int(p) : int(p / 2);
}

// 20 log10(max(t^2, 0.0001)): the level of a band-limit position.
double MBLevelOfPosition(double t) { return 8.685889638065037 * std::log(std::max(t * t, double(0.0001f))); }

constexpr double MBPositionOffset = 0.4336766652213271;

}  // namespace

// The result is ignored because allocation is allowed, so the build always completes.
void ZAudioPluginMB::InitCrossover(ZCrossoverType::Enum type, bool reset) { BuildCrossover(type, reset, true); }

int ZAudioPluginMB::GetSpectralStep() const {
  // The resolution is scaled by 4, rounded and clamped to a valid step. For example, 0.6 becomes
  // 2.4 and then step 2.
  return std::clamp(int(std::rint(4.0 * CrossoverSpectralResolution.GetProcessingValue())), 0, SpectralSteps - 1);
}

ZCrossoverSpectral* ZAudioPluginMB::GetSpectralCrossover(int bus) const {
  // mSpectral is laid out step by step with mSpectralBuses entries each; an invalid bus or a
  // missing entry gives null.
  const int index = mSpectralStep * mSpectralBuses + bus;
  return bus >= 0 && bus < mSpectralBuses && index < mSpectral.GetCount() ? mSpectral[index] : nullptr;
}

bool ZAudioPluginMB::BuildCrossover(ZCrossoverType::Enum type, bool reset, bool mayAllocate) {
  const int n = mBandCount;
  const int slots = std::max(1, GetInputBusCount()) * std::max(2, GetBusStride());
  const double rate = GetProcessingSampleRate() > 0 ? GetProcessingSampleRate() : 44100.0;
  const int slope = std::clamp(CrossoverAnalogMode.GetIndex(), 0, 7);
  const int buses = std::max(1, GetInputBusCount());
  double x[MaxBands - 1] = {};
  // Limits beyond the band count stay 0.
  for (int e = 0; e + 1 < n && e < BandLimits.GetCount(); ++e) x[e] = BandLimits[e]->GetProcessingValue();
  const bool frequencyKind = type <= ZCrossoverType::Hybrid;
  // An AnalogLP request with a slope up to ZCrossoverGeneralized6B is built as the plain analog
  // crossover.
  const int kind = type == ZCrossoverType::AnalogLP && slope <= ZCrossoverGeneralized6B ? int(ZCrossoverType::Analog)
                                                                                          : int(type);
  const bool firKind = n >= 2 && kind >= ZCrossoverType::AnalogLP && kind <= ZCrossoverType::Hybrid;
  const bool spectralKind = n >= 2 && (type == ZCrossoverType::Spectrum || type == ZCrossoverType::TonalTransient);
  // For AnalogLP, the length grows with the slope (at least 4) and scales with the rate. Slope 4
  // gives 4*2048 - 6144 = 2048 at 48 kHz and 4096 at 96 kHz. The other FIR kinds give 2048 at 48
  // kHz.
  const int firLength = kind == ZCrossoverType::AnalogLP
                            ? MBPowerOfTwo(std::rint((std::max(slope, 4) * 2048.0 - 6144.0) * rate / 48000.0))
                            : MBPowerOfTwo(std::rint(0.042666666666666665 * rate));

  // Band-limit positions and their levels (level, panorama and spectral
  // kinds).
  double t[MaxBands - 1] = {};
  double levels[MaxBands - 1] = {};
  for (int e = 0; e + 1 < n; ++e) {
    // Positions and levels are computed for every limit, even by frequency kinds that ignore them.
    t[e] = x[e] / 3.0 - MBPositionOffset;
    levels[e] = MBLevelOfPosition(t[e]);
  }
  const double s = LevelCrossoverSlope.GetProcessingValue();
  // The slope is cubic in the parameter plus 0.1. For example, s = 0 gives 0.1 and s = 0.5 gives
  // 1.35.
  const double levelSlope = 10.0 * s * s * s + 0.1;
  const int step = GetSpectralStep();
  // The spectral settings of resolution step k (the one in force uses the
  // parameter itself).
  auto spectralSettings = [&](int k, ZCrossoverSpectral::Settings& settings) {
    // Steps other than the active one use k/4, the resolution that GetSpectralStep rounds to k.
    const double resolution = k == step ? CrossoverSpectralResolution.GetProcessingValue() : k / 4.0;
    // Mode is measured from Spectrum, so Spectrum is 0.
    settings.Mode = type - ZCrossoverType::Spectrum;
    settings.Channels = std::max(1, GetChannelCount());
    settings.Stride = std::max(2, GetBusStride());
    // 2^(k+9) is scaled by rate/48000 and rounded to a power of two. For k = 2 at 44.1 kHz:
    // 2048*0.91875 = 1881.6, which rounds to 1882 and then to 2048.
    settings.FFTSize = MBPowerOfTwo(std::rint(std::exp2(double(k) + 9.0) * rate / 48000.0));
    settings.Bands = n;
    settings.SampleRate = rate;
    settings.Overlap = 0.6 + 0.3 * resolution;
    settings.Levels.SetCountZeroIfChanged(std::max(0, n - 1));
    for (int e = 0; e + 1 < n; ++e) settings.Levels[e] = levels[e];
    settings.Slope = levelSlope;
    settings.Tilt = CrossoverTone.GetProcessingValue();
    const double m = CrossoverSmoothing.GetProcessingValue();
    // Smoothing is m^2/4 of the FFT size. For example, m = 1 with FFT size 2048 gives 512.
    settings.Smoothing = int(std::rint(m * m * 0.25 * settings.FFTSize));
    settings.TransientWindow = CrossoverTransientResolution.GetProcessingValue();
    settings.TransientRelease = CrossoverTransientRelease.GetProcessingValue();
    settings.MaximumBlock = std::max(1, GetMaxBlockSize());
    // Room for every later value of the transient resolution and overlap.
    settings.MaximumTransientWindow = double(CrossoverTransientResolution.Value.Max);
    settings.MaximumOverlap = 0.9;
  };

  // The form the band limits are shown in for the kind that results.
  ZValue* form = nullptr;
  // The requested type decides the form when there are fewer than two bands or the kind is not
  // frequency-based. Otherwise the resolved kind decides, and frequency kinds fall to the default,
  // a null form.
  switch (n < 2 || !frequencyKind ? int(type) : kind) {
    case ZCrossoverType::Level:
    case ZCrossoverType::Spectrum:
      form = &LevelForm;
      break;
    case ZCrossoverType::Panorama:
      form = &PanoramaForm;
      break;
    case ZCrossoverType::MidSide:
    case ZCrossoverType::Parallel:
    case ZCrossoverType::TonalTransient:
    case ZCrossoverType::Serial:
      form = &PercentForm;
      break;
    default:
      break;
  }

  if (!mayAllocate) {
    // Only a recomputation into the storage made so far may run here, and
    // switching the limits' form would wait for their text readers.
    if (form != mLimitForm) return false;
    // Leaving a spectral kind clears mSpectral, which is left to the allocating path.
    if (!spectralKind && mSpectral.GetCount() > 0) return false;
    // A non-allocating FIR rebuild needs the same kind already active, a state for each slot, and
    // filters that fit the new band count and length.
    if (firKind && !(mFIR && mFIRStatesActive && mCrossoverKind == kind && mFIRStates.GetCount() >= slots &&
                     mFIR->FitsWithoutAllocation(n, firLength, kind == ZCrossoverType::AnalogLP)))
      return false;
    if (spectralKind) {
      // The spectral layout (kind, buses, steps times buses) must be unchanged, and the active
      // step's crossovers must fit the new settings.
      if (mCrossoverKind != type || mSpectralBuses != buses || mSpectral.GetCount() != SpectralSteps * buses)
        return false;
      ZCrossoverSpectral::Settings settings;
      spectralSettings(step, settings);
      for (int b = 0; b < buses; ++b)
        if (!mSpectral[step * buses + b]->FitsWithoutAllocation(settings)) return false;
    }
  }

  // With fewer than two bands there is no crossover and no crossover latency.
  if (n < 2) {
    mAnalogStatesActive = false;
    mFIRStatesActive = false;
    mSpectral.Clear(0, 0);
    mSpectralBuses = 0;
    mCrossoverLatency = 0;
    mCrossoverKind = type;
  } else if (frequencyKind) {
    mSpectral.Clear(0, 0);
    mSpectralBuses = 0;
    mCrossoverKind = kind;
    double f[MaxBands - 1] = {};
    // Limits hold log10 frequencies, clamped to 20 to 20000 Hz. For example, 3 becomes 1000 Hz.
    for (int e = 0; e + 1 < n; ++e) f[e] = std::clamp(std::pow(10.0, x[e]), 20.0, 20000.0);
    mCrossoverLatency = 0;
    if (kind == ZCrossoverType::Analog || kind == ZCrossoverType::AnalogLP)
      mAnalog.Initialize(n, f, rate, ZCrossoverGeneralizedType(slope));
    if (kind == ZCrossoverType::Analog) {
      // States are cleared on reset, or when analog was not active, so stale filter memory is not
      // reused.
      if (reset || !mAnalogStatesActive)
        for (int i = 0; i < mAnalogStates.GetCount(); ++i) {
          mAnalogStates[i].State::Clear();
          mAnalogStates[i].SetBandCount(n);
        }
      // The analog path is enabled only when there is a state for each input slot.
      mAnalogStatesActive = slots <= mAnalogStates.GetCount();
      mFIRStatesActive = false;
    } else {
      if (!mFIR) mFIR = std::make_unique<ZCrossoverFIRFFT<float>>();
      if (kind == ZCrossoverType::AnalogLP)
        mFIR->InitializeByCrossover(n, mAnalog, firLength);
      else
        mFIR->Initialize(n, f, rate, firLength, kind == ZCrossoverType::Hybrid);
      // The reported crossover latency is the FIR's latency.
      mCrossoverLatency = mFIR->GetLatency();
      mAnalogStatesActive = false;
      while (mFIRStates.GetCount() < slots) mFIRStates.Add(new ZCrossoverFIRFFT<float>::State());
      for (ZCrossoverFIRFFT<float>::State* state : mFIRStates)
        state->Prepare(*mFIR, std::max(1, mScratchBlock), reset || !mFIRStatesActive);
      mFIRStatesActive = true;
    }
  } else {
    mAnalogStatesActive = false;
    mFIRStatesActive = false;
    // By the enum order, kinds up to Parallel use no spectral crossovers, so their storage is
    // dropped.
    if (type <= ZCrossoverType::Parallel) {
      mSpectral.Clear(0, 0);
      mSpectralBuses = 0;
    }
    mCrossoverLatency = 0;
    if (type == ZCrossoverType::Level) {
      mLevel.Initialize(n, levels, levelSlope);
    } else if (type == ZCrossoverType::Panorama || type == ZCrossoverType::MidSide) {
      if (reset) mPanorama.Reset();
      mPanorama.Initialize(n, t, type == ZCrossoverType::MidSide);
    } else if (spectralKind) {
      // One crossover per bus for each resolution step, so that automation
      // of the resolution only switches steps.
      const bool layout = mayAllocate && (mCrossoverKind != type || mSpectralBuses != buses ||
                                          mSpectral.GetCount() != SpectralSteps * buses);
      const int previous = mSpectralStep;
      if (mayAllocate) {
        mSpectral.SetCount(SpectralSteps * buses, 1);
        while (mSpectral.GetCount() > SpectralSteps * buses) mSpectral.Delete(mSpectral.GetCount() - 1, 0, 0);
      }
      mSpectralBuses = buses;
      mSpectralStep = step;
      for (int k = 0; k < SpectralSteps; ++k) {
        // Without allocation, only the active step is re-initialised.
        if (!mayAllocate && k != step) continue;
        ZCrossoverSpectral::Settings settings;
        spectralSettings(k, settings);
        for (int b = 0; b < buses; ++b) {
          ZCrossoverSpectral& spectral = *mSpectral[k * buses + b];
          spectral.Initialize(settings);
          // A step taken up again starts from silence (its frames are old).
          if (k == step && (layout || previous != step)) spectral.ResetCrossover();
        }
      }
      // The latency is the active step's FFT size, read from the crossover for bus 0.
      mCrossoverLatency = GetSpectralCrossover(0)->GetSettings().FFTSize;
    }
    mCrossoverKind = type;
  }
  // The limits' proxy changes only when the form actually changes.
  if (form != mLimitForm) {
    for (LimitParameter* limit : BandLimits) limit->SetProxy(form);
    mLimitForm = form;
  }
  return true;
}

void ZAudioPluginMB::ReInitializeCrossover(char ignored, char reset) {
  (void)ignored;
  ZGuard("ZAudioPluginMB::ReInitializeCrossover", [&] {
    ZLockerT<1> lock(GetStateLock(), true, 1);
    // Clearing the flag under the lock keeps the audio thread from repeating this build.
    mCrossoverReinit.store(false, std::memory_order_relaxed);
    const int type = std::clamp(CrossoverType.GetIndex(), 0, int(ZCrossoverType::Serial));
    InitCrossover(ZCrossoverType::Enum(type), reset != 0);
  });
}

void ZAudioPluginMB::PrepareProcessingStorage() {
  const int buses = std::max(1, std::max(GetInputBusCount(), GetOutputBusCount()));
  const int stride = std::max(2, GetBusStride());
  const int channels = std::max(1, GetChannelCount());
  const int block = std::max(1, GetMaxBlockSize());
  // Sum, work and band-output sets, a dry channel and the level curve.
  mScratchChannels = 3 * buses * channels + 2;
  mScratchBlock = block;
  // For example, 2 buses and 2 channels give 3*2*2 + 2 = 14 channels, each of one maximum block.
  mScratch.SetCountZeroIfChanged(mScratchChannels * block);

  const int slots = std::max(1, GetInputBusCount()) * stride;
  while (mAnalogStates.GetCount() < slots) mAnalogStates.Add(ZCrossoverGeneralized::StateOptimized());
  // Each analog state reserves a full block, so processing does not grow it.
  for (ZCrossoverGeneralized::StateOptimized& state : mAnalogStates) state.Reserve(block);

  // The delay lines cover every band for input buses times channels; ProcessMultiBand_Crossover
  // indexes them as band*mLinesPerBand + bus*C + c.
  mLinesPerBand = std::max(1, GetInputBusCount()) * channels;
  const int lines = MaxBands * mLinesPerBand;
  while (mCrossoverDelays.GetCount() < lines) mCrossoverDelays.Add(ZAlignmentDelay());
  while (mDryDelays.GetCount() < lines) mDryDelays.Add(ZAlignmentDelay());

  mGainReductionBlock = block;
  mGainReduction.SetCountZeroIfChanged(std::max(0, mMeterChannels) * block);
  // Every gain-reduction row starts at 1.0, meaning no reduction.
  for (float& g : mGainReduction) g = 1.0f;
}

void ZAudioPluginMB::Setup_Locked() {
  ZGuard("ZAudioPluginMB::Setup_Locked", [this] {
    // Sub-plug-ins are set up before UpdateMaxBlockSize reads their limits. Storage is prepared
    // before the crossover build, which uses mScratchBlock.
    ZAudioPlugin::Setup_Locked();
    // The split is decided again in PreProcessAudioInitial.
    mSplitSideChain = false;
    for (ZAudioPlugin* band : mBandPlugins) SetupSubPlugin(*band, true);
    if (mMaster) SetupSubPlugin(*mMaster, true);
    UpdateMaxBlockSize();
    PrepareProcessingStorage();
    ReInitializeCrossover(0, 1);
    Analyzer.SetStateLock(&GetStateLock());
    Analyzer.Initialize(GetProcessingSampleRate(), true);
    for (ZAlignmentDelay& line : mCrossoverDelays) line.Clear();
    for (ZAlignmentDelay& line : mDryDelays) line.Clear();
    // Delay lines are cleared first, so alignment starts from silence; this call may allocate.
    ApplyAlignment(true);
    if (mPanorama.Bands > 0)
      for (uint8& r : mPanorama.Ramp) r = 0;
    // Every spectral step restarts from silence, not only the active one.
    for (ZCrossoverSpectral* spectral : mSpectral) spectral->ResetCrossover();
  });
}

void ZAudioPluginMB::SetupGUI() {
  ZGuard("ZAudioPluginMB::SetupGUI", [this] { ZAudioPlugin::SetupGUI(); });
}

void ZAudioPluginMB::UpdateMaxBlockSize() {
  ZGuard("ZAudioPluginMB::UpdateMaxBlockSize", [this] {
    ZAudioPlugin::UpdateMaxBlockSize();
    // The block limit is the smallest of this plug-in's, the master's and each band's, and at
    // least 1. For example, 4096 with a band at 512 gives 512.
    int limit = GetMaxBlockSize();
    if (mMaster) limit = std::min(limit, mMaster->GetMaxBlockSize());
    for (ZAudioPlugin* band : mBandPlugins) limit = std::min(limit, band->GetMaxBlockSize());
    SetMaxBlockSize(std::max(1, limit));
  });
}

int ZAudioPluginMB::PreProcessAudioInitial(int samples) {
  const int limit = ZAudioPlugin::PreProcessAudioInitial(samples);
  // Alignment is recomputed without allocation; if it cannot fit, it is deferred to the timer.
  InitMultiBandLatencyCompensation();
  bool split = false;
  if (GetInputBusCount() >= 2) {
    // The side chain is split when the enabled master, an LFO listening to the side chain, or any
    // band plug-in takes a second input bus.
    if (mMaster && (!HasMBOption(MBMasterSwitch) || MasterEnabled) && mMaster->GetInputBusCount() > 1) split = true;
    // A modulator that listens to the side chain gets it split like the
    // main input.
    if (!split && AreLFOsToRun())
      for (ZLFO* lfo : GetLFOs())
        if (lfo->IsEnabled() && lfo->SideChain.IsOn()) split = true;
    for (int b = 0; b < mBandPlugins.GetCount() && !split; ++b)
      if (mBandPlugins[b]->GetInputBusCount() >= 2) split = true;
  }
  mSplitSideChain = split;
  return limit;
}

int ZAudioPluginMB::GetBandAlignmentLatency(int band) {
  // A bypassed band counts as zero latency, so it is delayed by the full target.
  if (band < BandBypasses.GetCount() && BandBypasses[band]->IsOn()) return 0;
  return mBandPlugins[band]->GetFull_Latency();
}

bool ZAudioPluginMB::ApplyAlignment(bool mayAllocate) {
  const int count = std::min(mBandCount, mBandPlugins.GetCount());
  // Without the option, bands, or enough lines, both delay kinds are turned off.
  if (!HasMBOption(MBLatencyAlignment) || count < 1 || mLinesPerBand < 1 ||
      mCrossoverDelays.GetCount() < count * mLinesPerBand) {
    mCrossoverDelaysActive = mDryDelaysActive = false;
    return true;
  }
  // The target is the largest latency of the bands in use, bypassed or
  // not: a bypassed band waits for all of it, so the output always leaves
  // at the latency GetLatency reports.
  int lat[MaxBands] = {};
  int hi = 0, lo = 0x7FFFFFFF;
  for (int b = 0; b < count; ++b) {
    lat[b] = GetBandAlignmentLatency(b);
    // hi uses each band's real latency, even when the band is bypassed.
    hi = std::max(hi, mBandPlugins[b]->GetFull_Latency());
    lo = std::min(lo, lat[b]);
  }
  // Crossover delays are needed only when the latencies differ. For example, band latencies 0, 64
  // and 128 give crossover delays 128, 64 and 0, and dry delays 0, 64 and 128.
  const bool crossover = hi != lo;
  // Dry delays are needed whenever dry/wet is on and any band has latency.
  const bool dry = HasMBOption(MBDryWet) && hi != 0;
  // Every line is checked before any is changed, so a failed check leaves the alignment untouched.
  if (!mayAllocate) {
    for (int b = 0; b < count; ++b)
      for (int i = 0; i < mLinesPerBand; ++i) {
        const int line = b * mLinesPerBand + i;
        if ((crossover && !mCrossoverDelays[line].FitsWithoutAllocation(hi - lat[b])) ||
            (dry && !mDryDelays[line].FitsWithoutAllocation(lat[b])))
          return false;
      }
  }
  for (int b = 0; b < count; ++b) {
    for (int i = 0; i < mLinesPerBand; ++i) {
      const int line = b * mLinesPerBand + i;
      if (mayAllocate) {
        // Reserving hi for both kinds lets later changes fit without allocation.
        mCrossoverDelays[line].Reserve(hi);
        mDryDelays[line].Reserve(hi);
      }
      if (crossover) mCrossoverDelays[line].SetCount(hi - lat[b]);
      if (dry) mDryDelays[line].SetCount(lat[b]);
    }
    mAlignedLatency[b] = lat[b];
  }
  mAlignedHigh = hi;
  mCrossoverDelaysActive = crossover;
  mDryDelaysActive = dry;
  return true;
}

void ZAudioPluginMB::InitMultiBandLatencyCompensation() {
  ZGuard("ZAudioPluginMB::InitMultiBandLatencyCompensation", [this] {
    // When the delays do not fit, the timer applies the alignment with allocation.
    if (!ApplyAlignment(false)) {
      mDeferredAlignment.store(true, std::memory_order_relaxed);
      SetLatencyCountdown(0);
    }
  });
}

int ZAudioPluginMB::GetCrossoverDelay(int band) const {
  if (!mCrossoverDelaysActive || band < 0 || band >= mBandCount) return 0;
  // Matches the delay ApplyAlignment set for the band's crossover lines.
  return mAlignedHigh - mAlignedLatency[band];
}

int ZAudioPluginMB::GetDryDelay(int band) const {
  if (!mDryDelaysActive || band < 0 || band >= mBandCount) return 0;
  return mAlignedLatency[band];
}

int ZAudioPluginMB::GetLatency() {
  const int count = std::min(mBandCount, mBandPlugins.GetCount());
  int latency = 0;
  for (int b = 0; b < count; ++b) {
    const int l = mBandPlugins[b]->GetFull_Latency();
    // Serial bands add their latencies; split bands take the largest. For example, 64 and 128 give
    // 192 in series and 128 otherwise.
    latency = mCrossoverKind == ZCrossoverType::Serial ? latency + l : std::max(latency, l);
  }
  if (mMaster && MasterEnabled) latency += mMaster->GetFull_Latency();
  return latency + mCrossoverLatency;
}

int ZAudioPluginMB::GetSilenceDetectionSamples() {
  int samples = 0;
  for (ZAudioPlugin* band : mBandPlugins) {
    const int s = band->GetSilenceDetectionSamples();
    // Silence detection combines the bands the same way latency does.
    samples = mCrossoverKind == ZCrossoverType::Serial ? samples + s : std::max(samples, s);
  }
  if (mMaster && MasterEnabled) samples += mMaster->GetSilenceDetectionSamples();
  return samples + mCrossoverLatency;
}

int ZAudioPluginMB::GetTailSamples() {
  long long tail = 0;
  for (ZAudioPlugin* band : mBandPlugins) {
    const int t = band->GetTailSamples();
    // A negative tail from any part makes the whole tail unreported (-1).
    if (t < 0) return -1;
    tail = mCrossoverKind == ZCrossoverType::Serial ? tail + t : std::max<long long>(tail, t);
  }
  if (mMaster) {
    const int t = mMaster->GetTailSamples();
    if (t < 0) return -1;
    tail += t;
  }
  // With a real split, FIR and spectral crossovers add twice their latency and the analog
  // crossover adds a fixed 4096 samples.
  if (mBandCount >= 2) {
    switch (mCrossoverKind) {
      case ZCrossoverType::AnalogLP:
      case ZCrossoverType::LinearPhase:
      case ZCrossoverType::Hybrid:
      case ZCrossoverType::Spectrum:
      case ZCrossoverType::TonalTransient:
        tail += 2LL * mCrossoverLatency;
        break;
      case ZCrossoverType::Analog:
        tail += 4096;
        break;
      default:
        break;
    }
  }
  // The sum is kept in 64 bits and clamped to the int range.
  return int(std::min<long long>(tail, 0x7FFFFFFF));
}

void ZAudioPluginMB::PerformDetectSleepOnSilenceAvailable() {
  ZAudioPlugin::PerformDetectSleepOnSilenceAvailable();
  // Sleep stays available only while every band, and an enabled master, allow it.
  if (!HasOption(OptionSleepOnSilenceAvailable)) return;
  for (ZAudioPlugin* band : mBandPlugins) {
    band->PerformDetectSleepOnSilenceAvailable();
    if (!band->HasOption(OptionSleepOnSilenceAvailable)) {
      SetOption(OptionSleepOnSilenceAvailable, false);
      return;
    }
  }
  if (mMaster && MasterEnabled) {
    mMaster->PerformDetectSleepOnSilenceAvailable();
    if (!mMaster->HasOption(OptionSleepOnSilenceAvailable)) SetOption(OptionSleepOnSilenceAvailable, false);
  }
}

void ZAudioPluginMB::ServiceDeferredWork() {
  // Both flags are taken at once; each is cleared, so work set again afterwards waits for the next
  // timer tick.
  const bool rebuild = mDeferredRebuild.exchange(false, std::memory_order_relaxed);
  const bool align = mDeferredAlignment.exchange(false, std::memory_order_relaxed);
  if (!rebuild && !align) return;
  ZGuard("ZAudioPluginMB::ServiceDeferredWork", [&] {
    // The state lock keeps the audio thread out while storage is rebuilt.
    ZLockerT<1> lock(GetStateLock(), true, 1);
    if (rebuild) ReInitializeCrossover(0, 0);
    if (align) ApplyAlignment(true);
  });
}

void ZAudioPluginMB::OnTimer() {
  ZAudioPlugin::OnTimer();
  // Deferred rebuilds and alignment run here, off the audio thread, where allocation is allowed.
  ServiceDeferredWork();
}
