// The multiband plug-in's crossover set-up, band set-up, latency
// alignment and the latency, tail and sleep reports.
#include <algorithm>
#include <cmath>

#include "core/ZException.h"
#include "core/ZLock.h"
#include "dsp/multiband/ZAudioPluginMB.h"

namespace {

// The nearest power of two (a tie goes to the smaller); lengths below 3
// stay.
int MBPowerOfTwo(double length) {
  const long long l = (long long)length;
  if (l < 3) return int(l);
  long long p = 1;
  while (p < l) p <<= 1;
  return std::llabs(p - l) < std::llabs(p / 2 - l) ? int(p) : int(p / 2);
}

// 20 log10(max(t^2, 0.0001)): the level of a band-limit position.
double MBLevelOfPosition(double t) { return 8.685889638065037 * std::log(std::max(t * t, double(0.0001f))); }

constexpr double MBPositionOffset = 0.4336766652213271;

}  // namespace

void ZAudioPluginMB::InitCrossover(ZCrossoverType::Enum type, bool reset) {
  const int n = mBandCount;
  const int slots = std::max(1, GetInputBusCount()) * std::max(2, GetBusStride());
  const double rate = GetProcessingSampleRate() > 0 ? GetProcessingSampleRate() : 44100.0;
  ZValue* form = nullptr;
  if (n < 2) {
    mAnalogStatesActive = false;
    mFIRStatesActive = false;
    mSpectral.Clear(0, 0);
    mCrossoverLatency = 0;
    mCrossoverKind = type;
  } else {
    double x[MaxBands - 1] = {};
    for (int e = 0; e + 1 < n && e < BandLimits.GetCount(); ++e) x[e] = BandLimits[e]->GetProcessingValue();
    if (type <= ZCrossoverType::Hybrid) {
      mSpectral.Clear(0, 0);
      const int slope = std::clamp(CrossoverAnalogMode.GetIndex(), 0, 7);
      mCrossoverKind = type == ZCrossoverType::AnalogLP && slope <= ZCrossoverGeneralized6B ? int(ZCrossoverType::Analog)
                                                                                              : int(type);
      double f[MaxBands - 1] = {};
      for (int e = 0; e + 1 < n; ++e) f[e] = std::clamp(std::pow(10.0, x[e]), 20.0, 20000.0);
      mCrossoverLatency = 0;
      if (mCrossoverKind == ZCrossoverType::Analog || mCrossoverKind == ZCrossoverType::AnalogLP)
        mAnalog.Initialize(n, f, rate, ZCrossoverGeneralizedType(slope));
      if (mCrossoverKind == ZCrossoverType::Analog) {
        if (reset || !mAnalogStatesActive)
          for (int s = 0; s < mAnalogStates.GetCount(); ++s) {
            mAnalogStates[s].State::Clear();
            mAnalogStates[s].SetBandCount(n);
          }
        mAnalogStatesActive = slots <= mAnalogStates.GetCount();
        mFIRStatesActive = false;
      } else {
        if (!mFIR) mFIR = std::make_unique<ZCrossoverFIRFFT<float>>();
        if (mCrossoverKind == ZCrossoverType::AnalogLP) {
          const double length = std::rint((std::max(slope, 4) * 2048.0 - 6144.0) * rate / 48000.0);
          mFIR->InitializeByCrossover(n, mAnalog, MBPowerOfTwo(length));
        } else {
          mFIR->Initialize(n, f, rate, MBPowerOfTwo(std::rint(0.042666666666666665 * rate)),
                           mCrossoverKind == ZCrossoverType::Hybrid);
        }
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
      if (type <= ZCrossoverType::Parallel) mSpectral.Clear(0, 0);
      double t[MaxBands - 1] = {};
      for (int e = 0; e + 1 < n; ++e) t[e] = x[e] / 3.0 - MBPositionOffset;
      double levels[MaxBands - 1] = {};
      for (int e = 0; e + 1 < n; ++e) levels[e] = MBLevelOfPosition(t[e]);
      const double s = LevelCrossoverSlope.GetProcessingValue();
      const double slope = 10.0 * s * s * s + 0.1;
      mCrossoverLatency = 0;
      if (type == ZCrossoverType::Level) {
        mLevel.Initialize(n, levels, slope);
      } else if (type == ZCrossoverType::Panorama || type == ZCrossoverType::MidSide) {
        if (reset) mPanorama.Reset();
        mPanorama.Initialize(n, t, type == ZCrossoverType::MidSide);
      } else if (type == ZCrossoverType::Spectrum || type == ZCrossoverType::TonalTransient) {
        const double resolution = CrossoverSpectralResolution.GetProcessingValue();
        const int size = MBPowerOfTwo(std::rint(std::exp2(std::rint(4.0 * resolution) + 9.0) * rate / 48000.0));
        const int buses = std::max(1, GetInputBusCount());
        mSpectral.SetCount(buses, 1);
        while (mSpectral.GetCount() > buses) mSpectral.Delete(mSpectral.GetCount() - 1, 0, 0);
        for (int b = 0; b < buses; ++b) {
          ZCrossoverSpectral::Settings settings;
          settings.Mode = type - ZCrossoverType::Spectrum;
          settings.Channels = std::max(1, GetChannelCount());
          settings.Stride = std::max(2, GetBusStride());
          settings.FFTSize = size;
          settings.Bands = n;
          settings.SampleRate = rate;
          settings.Overlap = 0.6 + 0.3 * resolution;
          for (int e = 0; e + 1 < n; ++e) settings.Levels.Add(levels[e]);
          settings.Slope = slope;
          settings.Tilt = CrossoverTone.GetProcessingValue();
          const double m = CrossoverSmoothing.GetProcessingValue();
          settings.Smoothing = int(std::rint(m * m * 0.25 * size));
          settings.TransientWindow = CrossoverTransientResolution.GetProcessingValue();
          settings.TransientRelease = CrossoverTransientRelease.GetProcessingValue();
          settings.MaximumBlock = std::max(1, GetMaxBlockSize());
          mSpectral[b]->Initialize(settings);
        }
        mCrossoverLatency = mSpectral.GetCount() > 0 ? mSpectral[0]->GetSettings().FFTSize : 0;
      }
      mCrossoverKind = type;
    }
  }
  switch (mCrossoverKind) {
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
  for (LimitParameter* limit : BandLimits)
    if (limit->GetProxy() != form) limit->SetProxy(form);
}

void ZAudioPluginMB::ReInitializeCrossover(char ignored, char reset) {
  (void)ignored;
  ZGuard("ZAudioPluginMB::ReInitializeCrossover", [&] {
    ZLockerT<1> lock(GetStateLock(), true, 1);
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
  mScratch.SetCountZeroIfChanged(mScratchChannels * block);

  const int slots = std::max(1, GetInputBusCount()) * stride;
  while (mAnalogStates.GetCount() < slots) mAnalogStates.Add(ZCrossoverGeneralized::StateOptimized());
  for (ZCrossoverGeneralized::StateOptimized& state : mAnalogStates) state.Reserve(block);

  mLinesPerBand = std::max(1, GetInputBusCount()) * channels;
  const int lines = MaxBands * mLinesPerBand;
  while (mCrossoverDelays.GetCount() < lines) mCrossoverDelays.Add(ZAlignmentDelay());
  while (mDryDelays.GetCount() < lines) mDryDelays.Add(ZAlignmentDelay());

  mGainReductionBlock = block;
  mGainReduction.SetCountZeroIfChanged(std::max(0, mMeterChannels) * block);
  for (float& g : mGainReduction) g = 1.0f;
}

void ZAudioPluginMB::Setup_Locked() {
  ZGuard("ZAudioPluginMB::Setup_Locked", [this] {
    ZAudioPlugin::Setup_Locked();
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
    ApplyAlignment(true);
    if (mPanorama.Bands > 0)
      for (uint8& r : mPanorama.Ramp) r = 0;
    for (ZCrossoverSpectral* spectral : mSpectral) spectral->ResetCrossover();
  });
}

void ZAudioPluginMB::SetupGUI() {
  ZGuard("ZAudioPluginMB::SetupGUI", [this] { ZAudioPlugin::SetupGUI(); });
}

void ZAudioPluginMB::UpdateMaxBlockSize() {
  ZGuard("ZAudioPluginMB::UpdateMaxBlockSize", [this] {
    ZAudioPlugin::UpdateMaxBlockSize();
    int limit = GetMaxBlockSize();
    if (mMaster) limit = std::min(limit, mMaster->GetMaxBlockSize());
    for (ZAudioPlugin* band : mBandPlugins) limit = std::min(limit, band->GetMaxBlockSize());
    SetMaxBlockSize(std::max(1, limit));
  });
}

int ZAudioPluginMB::PreProcessAudioInitial(int samples) {
  const int limit = ZAudioPlugin::PreProcessAudioInitial(samples);
  InitMultiBandLatencyCompensation();
  bool split = false;
  if (GetInputBusCount() >= 2) {
    if (mMaster && (!HasMBOption(MBMasterSwitch) || MasterEnabled) && mMaster->GetInputBusCount() > 1) split = true;
    for (int b = 0; b < mBandPlugins.GetCount() && !split; ++b)
      if (mBandPlugins[b]->GetInputBusCount() >= 2) split = true;
  }
  mSplitSideChain = split;
  return limit;
}

int ZAudioPluginMB::GetBandAlignmentLatency(int band) {
  if (band < BandBypasses.GetCount() && BandBypasses[band]->IsOn()) return 0;
  return mBandPlugins[band]->GetFull_Latency();
}

bool ZAudioPluginMB::ApplyAlignment(bool mayAllocate) {
  const int count = std::min(mBandCount, mBandPlugins.GetCount());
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
    hi = std::max(hi, mBandPlugins[b]->GetFull_Latency());
    lo = std::min(lo, lat[b]);
  }
  const bool crossover = hi != lo;
  const bool dry = HasMBOption(MBDryWet) && hi != 0;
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
    if (!ApplyAlignment(false)) {
      mDeferredAlignment.store(true, std::memory_order_relaxed);
      SetLatencyCountdown(0);
    }
  });
}

int ZAudioPluginMB::GetCrossoverDelay(int band) const {
  if (!mCrossoverDelaysActive || band < 0 || band >= mBandCount) return 0;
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
    latency = mCrossoverKind == ZCrossoverType::Serial ? latency + l : std::max(latency, l);
  }
  if (mMaster && MasterEnabled) latency += mMaster->GetFull_Latency();
  return latency + mCrossoverLatency;
}

int ZAudioPluginMB::GetSilenceDetectionSamples() {
  int samples = 0;
  for (ZAudioPlugin* band : mBandPlugins) {
    const int s = band->GetSilenceDetectionSamples();
    samples = mCrossoverKind == ZCrossoverType::Serial ? samples + s : std::max(samples, s);
  }
  if (mMaster && MasterEnabled) samples += mMaster->GetSilenceDetectionSamples();
  return samples + mCrossoverLatency;
}

int ZAudioPluginMB::GetTailSamples() {
  long long tail = 0;
  for (ZAudioPlugin* band : mBandPlugins) {
    const int t = band->GetTailSamples();
    if (t < 0) return -1;
    tail = mCrossoverKind == ZCrossoverType::Serial ? tail + t : std::max<long long>(tail, t);
  }
  if (mMaster) {
    const int t = mMaster->GetTailSamples();
    if (t < 0) return -1;
    tail += t;
  }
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
  return int(std::min<long long>(tail, 0x7FFFFFFF));
}

void ZAudioPluginMB::PerformDetectSleepOnSilenceAvailable() {
  ZAudioPlugin::PerformDetectSleepOnSilenceAvailable();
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
  const bool rebuild = mDeferredRebuild.exchange(false, std::memory_order_relaxed);
  const bool align = mDeferredAlignment.exchange(false, std::memory_order_relaxed);
  if (!rebuild && !align) return;
  ZGuard("ZAudioPluginMB::ServiceDeferredWork", [&] {
    ZLockerT<1> lock(GetStateLock(), true, 1);
    if (rebuild) ReInitializeCrossover(0, 0);
    if (align) ApplyAlignment(true);
  });
}

void ZAudioPluginMB::OnTimer() {
  ZAudioPlugin::OnTimer();
  ServiceDeferredWork();
}
