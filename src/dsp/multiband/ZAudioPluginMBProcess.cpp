// The multiband processing road and the gain-reduction reports. Audio
// thread, under the state lock: nothing here allocates or waits; every
// buffer comes from the storage Setup_Locked made.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/ZException.h"
#include "dsp/multiband/ZAudioPluginMB.h"

namespace {

// Pointer slots of one pointer array (buses x channel slots per bus).
constexpr int MBMaxSlots = 64;
constexpr double MBNeper = 0.11512925464970228;

double MBGain(double decibels) { return std::exp(decibels * MBNeper); }

// The block's begin and end of a parameter under the ramp rule; the
// previous value follows the processing value.
template <class P>
void MBRamp(P& parameter, double& begin, double& end) {
  const double current = double(parameter.GetProcessingValue());
  const double previous = double(parameter.GetPreviousValue());
  if (std::fabs(current - previous) >= 1e-10) {
    begin = previous;
    end = current;
    parameter.SetPreviousValue(typename P::Number(current));
  } else {
    begin = end = current;
  }
}

// dst = src * (g0 + i * step); a constant factor, a copy or nothing where the
// ramp or the factor vanishes.
void MBApplyGain(const float* src, float* dst, int n, float g0, float step) {
  if (std::fabs(step) >= 1e-10f) {
    for (int i = 0; i < n; ++i) dst[i] = src[i] * float(double(g0) + double(i) * double(step));
  } else if (std::fabs(g0 - 1.0f) >= 1e-10f) {
    for (int i = 0; i < n; ++i) dst[i] = src[i] * g0;
  } else if (src != dst) {
    std::memmove(dst, src, sizeof(float) * std::size_t(n));
  }
}

void MBCopy(const float* src, float* dst, int n) {
  if (src && dst && src != dst) std::memmove(dst, src, sizeof(float) * std::size_t(n));
}

void MBAdd(const float* src, float* dst, int n) {
  for (int i = 0; i < n; ++i) dst[i] += src[i];
}

}  // namespace

void ZAudioPluginMB::ProcessBasicPlugin(float** inputs, float** outputs, int samples) {
  ZGuard("ZAudioPluginMB::ProcessBasicPlugin", [&] {
    const int stride = std::max(2, GetBusStride());
    const int inSlots = std::max(1, GetInputBusCount()) * stride;
    const int outSlots = std::max(1, GetOutputBusCount()) * stride;
    if (samples <= 0 || mScratchBlock < 1 || inSlots > MBMaxSlots || outSlots > MBMaxSlots) return;
    // Blocks longer than the set-up's limit run in pieces.
    float* in[MBMaxSlots];
    float* out[MBMaxSlots];
    for (int done = 0; done < samples;) {
      const int n = std::min(mScratchBlock, samples - done);
      for (int s = 0; s < inSlots; ++s) in[s] = inputs[s] ? inputs[s] + done : nullptr;
      for (int s = 0; s < outSlots; ++s) out[s] = outputs[s] ? outputs[s] + done : nullptr;
      ProcessBlock(in, out, n);
      done += n;
    }
  });
}

void ZAudioPluginMB::ProcessBlock(float** inputs, float** outputs, int n) {
  if (mCrossoverReinit.exchange(false, std::memory_order_relaxed)) {
    // The state lock is held by the caller. A rebuild that needs new
    // storage (another kind, band count or filter layout) is the timer's;
    // the old crossover runs on meanwhile.
    const int type = std::clamp(CrossoverType.GetIndex(), 0, int(ZCrossoverType::Serial));
    if (!BuildCrossover(ZCrossoverType::Enum(type), false, false)) {
      mDeferredRebuild.store(true, std::memory_order_relaxed);
      SetLatencyCountdown(0);
    }
  }

  const int S = std::max(2, GetBusStride());
  const int C = std::min(std::max(1, GetChannelCount()), S);
  const int I = std::max(1, GetInputBusCount());
  const int O = std::max(1, GetOutputBusCount());
  const int B = std::min(mBandCount, mBandPlugins.GetCount());
  if (B < 1) return;
  const int T = mCrossoverKind;

  const bool analyse = !HasMBOption(MBFixedBands) &&
                       ((GetEditorWindow() && IsPluginWindowDisplayed()) || Analyzer.EnableWhenHidden);
  if (analyse) Analyzer.ProcessInput(inputs, I == 2 ? inputs + S : inputs, n, C);

  // Gains.
  MultiBandProcessingState state;
  double inBegin = InputFactor, inEnd = InputFactor, outBegin = OutputFactor, outEnd = OutputFactor;
  double b0, b1;
  if (HasMBOption(MBInputGain)) {
    MBRamp(InputGain, b0, b1);
    inBegin *= MBGain(b0);
    inEnd *= MBGain(b1);
  }
  if (HasMBOption(MBOutputGain)) {
    MBRamp(OutputGain, b0, b1);
    outBegin *= MBGain(b0);
    outEnd *= MBGain(b1);
  }
  if (HasMBOption(MBTemporaryGain)) {
    MBRamp(TemporaryGain, b0, b1);
    inBegin *= MBGain(b0);
    inEnd *= MBGain(b1);
    outBegin *= MBGain(-b0);
    outEnd *= MBGain(-b1);
  }
  state.InputGainBegin = inBegin;
  state.InputGainEnd = inEnd;
  if (HasMBOption(MBDryWet)) {
    if (DryWet100 || DryWet0) {
      state.WetBegin = DryWet100 ? 1.0f : 0.0f;
    } else {
      MBRamp(DryWetParameter, b0, b1);
      state.WetBegin = float(b0);
      state.WetStep = float((b1 - b0) / n);
      state.WetRamping = b0 != b1;
    }
    state.WetEnd = state.WetBegin + float(n) * state.WetStep;
  }
  if (HasMBOption(MBDry)) {
    if (DryWet2100 || DryWet20) {
      state.DryBegin = DryWet2100 ? 1.0f : 0.0f;
    } else {
      MBRamp(DryParameter, b0, b1);
      state.DryBegin = float(b0);
      state.DryStep = float((b1 - b0) / n);
      state.DryRamping = b0 != b1;
    }
  }

  // Scratch sets: sum (O buses), work (I buses), band output (O buses).
  float* scratch = mScratch.GetData();
  const int block = mScratchBlock;
  float* sum[MBMaxSlots] = {};
  float* work[MBMaxSlots] = {};
  float* bandOut[MBMaxSlots] = {};
  std::size_t next = 0;
  for (int bus = 0; bus < O; ++bus)
    for (int c = 0; c < C; ++c) {
      sum[bus * S + c] = scratch + (next++) * std::size_t(block);
      std::memset(sum[bus * S + c], 0, sizeof(float) * std::size_t(n));
    }
  for (int bus = 0; bus < I; ++bus)
    for (int c = 0; c < C; ++c) work[bus * S + c] = scratch + (next++) * std::size_t(block);
  for (int bus = 0; bus < O; ++bus)
    for (int c = 0; c < C; ++c) bandOut[bus * S + c] = scratch + (next++) * std::size_t(block);
  float* levels = scratch + std::size_t(mScratchChannels - 1) * block;

  // The merged gain-reduction curves start at no reduction every block.
  if (n <= mGainReductionBlock)
    for (int c = 0; c < mMeterChannels; ++c)
      std::fill_n(mGainReduction.GetData() + std::size_t(c) * mGainReductionBlock, n, 1.0f);

  if (T == ZCrossoverType::Level && B >= 2) {
    InitCrossover(ZCrossoverType::Level, true);
    double v0, v1;
    MBRamp(LevelCrossoverValue, v0, v1);
    for (int i = 0; i < n; ++i) {
      const double v = v0 + i * (v1 - v0) / n;
      levels[i] = float(8.685889638065037 * std::log(std::max(v * v, 0.0001)));
    }
  }

  float** master = mMaster && !(HasMBOption(MBMasterSwitch) && !MasterEnabled) ? sum : nullptr;
  float** result = nullptr;
  if (B == 1) {
    result = mMaster ? sum : outputs;
    ProcessMultiBand_Crossover(state, 0, inputs, work, n, levels);
    ProcessMultiBand_Band(state, 0, work, result, sum, n);
  } else if (T == ZCrossoverType::Serial) {
    // The outputs start as the input, so a bypassed first band passes it.
    for (int bus = 0; bus < I; ++bus)
      for (int c = 0; c < C; ++c) MBCopy(inputs[bus * S + c], work[bus * S + c], n);
    for (int bus = 0; bus < O; ++bus)
      for (int c = 0; c < C; ++c)
        MBCopy(bus < I ? inputs[bus * S + c] : work[c], outputs[bus * S + c], n);
    for (int b = 0; b < B; ++b) {
      ProcessMultiBand_Crossover(state, b, work, work, n, levels);
      ProcessMultiBand_Band(state, b, work, outputs, outputs, n);
      for (int bus = 0; bus < std::min(I, O); ++bus)
        for (int c = 0; c < C; ++c) MBCopy(outputs[bus * S + c], work[bus * S + c], n);
    }
    result = outputs;
  } else {
    for (int b = 0; b < B; ++b) {
      ProcessMultiBand_Crossover(state, b, inputs, work, n, levels);
      ProcessMultiBand_Band(state, b, work, bandOut, sum, n);
    }
    result = sum;
  }

  // Output gain, on the summed bands before the master.
  if (std::fabs(outBegin - 1.0) >= 1e-10 || std::fabs(outEnd - 1.0) >= 1e-10) {
    if (HasMBOption(MBDryWet) && MBDryWetAffectsOutputGain) {
      outBegin = 1.0 - state.WetBegin + state.WetBegin * outBegin;
      outEnd = 1.0 - state.WetEnd + state.WetEnd * outEnd;
    }
    float g0 = float(outBegin), step = float((outEnd - outBegin) / n);
    if (std::fabs(outEnd - outBegin) < 1e-10) step = 0.0f;
    for (int bus = 0; bus < O; ++bus)
      for (int c = 0; c < C; ++c)
        if (float* ch = result[bus * S + c]) MBApplyGain(ch, ch, n, g0, step);
  }

  if (mMaster) {
    if (master)
      mMaster->Full_Process(result, outputs, n, GetMIDIState());
    else
      for (int bus = 0; bus < O; ++bus)
        for (int c = 0; c < C; ++c) MBCopy(result[bus * S + c], outputs[bus * S + c], n);
  } else if (result != outputs) {
    for (int bus = 0; bus < O; ++bus)
      for (int c = 0; c < C; ++c) MBCopy(result[bus * S + c], outputs[bus * S + c], n);
  }

  if (analyse) Analyzer.ProcessOutput(outputs, n, C);
  if (HasOption(OptionGainReductionReport)) ProcessMeterGainReduction(std::min(mMeterChannels, C), n);
}

void ZAudioPluginMB::ProcessMultiBand_Crossover(const MultiBandProcessingState& state, int band, float** source,
                                                float** destination, int count, const float* levels) {
  const int n = count;
  const int S = std::max(2, GetBusStride());
  const int C = std::min(std::max(1, GetChannelCount()), S);
  const int I = std::max(1, GetInputBusCount());
  const int B = std::min(mBandCount, mBandPlugins.GetCount());
  const int T = mCrossoverKind;

  double bg0, bg1;
  MBRamp(*BandGains[band], bg0, bg1);
  bg0 = MBGain(bg0);
  bg1 = MBGain(bg1);
  auto combined = [&](double ig, double w, double bg) {
    if (HasMBOption(MBDryWet) && DryWetAffectsInputGain)
      return MBDryWetAffectsInputGain ? 1.0 - w + w * (ig * bg) : ig * (1.0 - w + w * bg);
    return ig * bg;
  };
  const double begin = combined(state.InputGainBegin, state.WetBegin, bg0);
  const double end = combined(state.InputGainEnd, state.WetEnd, bg1);
  const float g0 = float(begin), step = float((end - begin) / n);

  auto src = [&](int bus, int c) { return source[bus * S + c]; };
  auto dst = [&](int bus, int c) { return destination[bus * S + c]; };
  auto gainAll = [&]() {
    for (int bus = 0; bus < I; ++bus)
      for (int c = 0; c < C; ++c)
        if (src(bus, c) && dst(bus, c)) MBApplyGain(src(bus, c), dst(bus, c), n, g0, step);
  };

  if (B == 1 || T == ZCrossoverType::Parallel || T == ZCrossoverType::Serial) {
    gainAll();
  } else if (T == ZCrossoverType::Analog && mAnalogStatesActive) {
    const int split = mSplitSideChain ? I : 1;
    for (int bus = 0; bus < split; ++bus)
      for (int c = 0; c < C; ++c) {
        if (!src(bus, c) || !dst(bus, c)) continue;
        mAnalog.ProcessOptimized(mAnalogStates[bus * S + c], band, src(bus, c), dst(bus, c), n);
        MBApplyGain(dst(bus, c), dst(bus, c), n, g0, step);
      }
    for (int bus = split; bus < I; ++bus)
      for (int c = 0; c < C; ++c) MBCopy(dst(0, c), dst(bus, c), n);
  } else if (T >= ZCrossoverType::AnalogLP && T <= ZCrossoverType::Hybrid && mFIRStatesActive && mFIR &&
             band < mFIR->Filters.GetCount()) {
    gainAll();
    const int split = mSplitSideChain ? I : 1;
    ZFIRFFT<float>& filter = *mFIR->Filters[band];
    for (int bus = 0; bus < split; ++bus)
      for (int c = 0; c < C; ++c) {
        ZCrossoverFIRFFT<float>::State& state = *mFIRStates[bus * S + c];
        if (dst(bus, c) && band < state.Bands.GetCount()) filter.ProcessSamplesFFT(*state.Bands[band], dst(bus, c), dst(bus, c), n);
      }
    for (int bus = split; bus < I; ++bus)
      for (int c = 0; c < C; ++c) MBCopy(dst(0, c), dst(bus, c), n);
  } else if (T == ZCrossoverType::Level) {
    gainAll();
    const bool varying = n > 1 && levels[0] != levels[1];
    const float constant = varying ? 1.0f : float(MBGain(mLevel.GetGain(band, double(levels[0]))));
    for (int bus = 0; bus < I; ++bus)
      for (int c = 0; c < C; ++c) {
        float* d = dst(bus, c);
        if (!d) continue;
        if (varying)
          mLevel.Process(band, d, d, n, levels);
        else
          for (int i = 0; i < n; ++i) d[i] *= constant;
      }
  } else if (T == ZCrossoverType::Panorama || T == ZCrossoverType::MidSide) {
    gainAll();
    if (C > 1)
      for (int bus = 0; bus < I; ++bus) {
        if (!dst(bus, 0) || !dst(bus, 1)) continue;
        mPanorama.Process(band, dst(bus, 0), dst(bus, 1), dst(bus, 0), dst(bus, 1), n);
        const float share = 1.0f / float(B);
        for (int c = 2; c < C; ++c)
          for (int i = 0; i < n; ++i) dst(bus, c)[i] *= share;
      }
  } else if ((T == ZCrossoverType::Spectrum || T == ZCrossoverType::TonalTransient) && GetSpectralCrossover(I - 1)) {
    for (int bus = 0; bus < I; ++bus) {
      GetSpectralCrossover(bus)->Process(band, source + bus * S, destination + bus * S, n);
      for (int c = 0; c < C; ++c)
        if (dst(bus, c)) MBApplyGain(dst(bus, c), dst(bus, c), n, g0, step);
    }
  } else {
    gainAll();
  }

  if (T != ZCrossoverType::Serial && HasMBOption(MBLatencyAlignment) && mCrossoverDelaysActive)
    for (int bus = 0; bus < I; ++bus)
      for (int c = 0; c < C; ++c)
        if (float* d = dst(bus, c)) mCrossoverDelays[band * mLinesPerBand + bus * C + c].ProcessSamples(d, n);

  // Band panorama (stereo only): moves signal from one side to the other,
  // keeping L + R.
  if (C == 2) {
    PanParameter& pan = *BandPanoramas[band];
    double p0, p1;
    MBRamp(pan, p0, p1);
    double start = p0, pstep = (p1 - p0) / n;
    if (HasMBOption(MBDryWet) && DryWetAffectsInputPan) {
      start *= state.WetBegin;
      pstep *= state.WetBegin;
    }
    if (std::fabs(pstep) >= 1e-10 || std::fabs(start) >= 1e-10)
      for (int bus = 0; bus < I; ++bus) {
        float* l = dst(bus, 0);
        float* r = dst(bus, 1);
        if (!l || !r) continue;
        for (int i = 0; i < n; ++i) {
          const float p = float(start + i * pstep);
          const float L = l[i], R = r[i];
          if (p >= 0.0f) {
            l[i] = (1.0f - p) * L;
            r[i] = R + p * L;
          } else {
            l[i] = L - p * R;
            r[i] = (1.0f + p) * R;
          }
        }
      }
  }
}

void ZAudioPluginMB::ProcessMultiBand_Band(const MultiBandProcessingState& state, int band, float** bandInput,
                                           float** bandOutput, float** sum, int count) {
  const int n = count;
  const int S = std::max(2, GetBusStride());
  const int C = std::min(std::max(1, GetChannelCount()), S);
  const int I = std::max(1, GetInputBusCount());
  const int O = std::max(1, GetOutputBusCount());
  const int B = std::min(mBandCount, mBandPlugins.GetCount());
  const int T = mCrossoverKind;
  const int shared = std::min(I, O);
  const bool bypassed = BandBypasses[band]->IsOn();
  const bool muted = BandMutes[band]->IsOn();

  if (!bypassed) {
    mBandPlugins[band]->Full_Process(bandInput, bandOutput, n, GetMIDIState());
    if (HasMBOption(MBDryWet)) {
      const bool delayed = T != ZCrossoverType::Serial && HasMBOption(MBLatencyAlignment) && mDryDelaysActive;
      float* dryScratch = mScratch.GetData() + std::size_t(mScratchChannels - 2) * mScratchBlock;
      const bool separate = HasMBOption(MBDry);
      const bool perSample = std::fabs(state.WetStep) >= 1e-10f || (separate && std::fabs(state.DryStep) >= 1e-10f);
      for (int bus = 0; bus < shared; ++bus)
        for (int c = 0; c < C; ++c) {
          const float* x = bandInput[bus * S + c];
          float* y = bandOutput[bus * S + c];
          if (!x || !y) continue;
          if (delayed) {
            mDryDelays[band * mLinesPerBand + bus * C + c].ProcessSamples(x, dryScratch, n);
            x = dryScratch;
          }
          const bool ramping = delayed || state.WetRamping || (separate && state.DryRamping);
          if (!separate) {
            if (!ramping && std::fabs(state.WetBegin - 1.0f) < 1e-10f) continue;
            for (int i = 0; i < n; ++i) {
              const float w = perSample ? state.WetBegin + float(i) * state.WetStep : state.WetBegin;
              y[i] = x[i] * (1.0f - w) + y[i] * w;
            }
          } else if (ramping) {
            for (int i = 0; i < n; ++i) {
              const float w = perSample ? state.WetBegin + float(i) * state.WetStep : state.WetBegin;
              const float d = perSample ? state.DryBegin + float(i) * state.DryStep : state.DryBegin;
              y[i] = y[i] * w + x[i] * d;
            }
          } else {
            if (std::fabs(state.WetBegin - 1.0f) >= 1e-10f)
              for (int i = 0; i < n; ++i) y[i] *= state.WetBegin;
            if (std::fabs(state.DryBegin) >= 1e-10f)
              for (int i = 0; i < n; ++i) y[i] += x[i] * state.DryBegin;
          }
        }
    }
  }

  if (T == ZCrossoverType::Serial && B >= 2) return;
  if (B >= 2) {
    if (muted) return;
    if (bypassed) {
      for (int bus = 0; bus < shared; ++bus)
        for (int c = 0; c < C; ++c)
          if (bandInput[bus * S + c] && sum[bus * S + c]) MBAdd(bandInput[bus * S + c], sum[bus * S + c], n);
    } else {
      for (int bus = 0; bus < O; ++bus)
        for (int c = 0; c < C; ++c)
          if (bandOutput[bus * S + c] && sum[bus * S + c]) MBAdd(bandOutput[bus * S + c], sum[bus * S + c], n);
    }
    return;
  }
  if (muted) {
    for (int bus = 0; bus < shared; ++bus)
      for (int c = 0; c < C; ++c)
        if (float* y = bandOutput[bus * S + c]) std::memset(y, 0, sizeof(float) * std::size_t(n));
  } else if (bypassed) {
    for (int bus = 0; bus < shared; ++bus)
      for (int c = 0; c < C; ++c) MBCopy(bandInput[bus * S + c], bandOutput[bus * S + c], n);
  }
}

void ZAudioPluginMB::ProcessBypassed(float* samples, int count, int channel) {
  ZGuard("ZAudioPluginMB::ProcessBypassed", [&] {
    if (mBandCount < 2 || mCrossoverKind != ZCrossoverType::Analog || !mAnalogStatesActive || channel < 0 ||
        channel >= mAnalogStates.GetCount() || count <= 0)
      return;
    // The slot must be below the band count; a channel beyond it uses slot
    // 0 of its own state.
    const int slot = channel < mBandCount ? channel : 0;
    mAnalog.ProcessBypassed(mAnalogStates[channel], slot, samples, samples, count);
  });
}

// --- Meters ------------------------------------------------------------------------------------

float ZAudioPluginMB::GetMeterInputGain() {
  double g = InputFactor;
  if (HasMBOption(MBInputGain)) g *= MBGain(InputGain.GetEditedValue());
  return float(g);
}

float ZAudioPluginMB::GetMeterOutputGain() {
  double g = OutputFactor;
  if (HasMBOption(MBOutputGain)) g *= MBGain(OutputGain.GetEditedValue());
  return float(g);
}

const float* ZAudioPluginMB::GetGainReductionCurve(int channel) const {
  if (channel < 0 || channel >= mMeterChannels || mGainReductionBlock < 1) return nullptr;
  return mGainReduction.GetData() + std::size_t(channel) * mGainReductionBlock;
}

void ZAudioPluginMB::ProcessGainReport(ZAudioPlugin& reporter, float** gains, int count, int channels) {
  (void)channels;
  if (!ZAudioPlugin_Meters || !HasOption(OptionGainReductionReport)) return;
  const int index = reporter.GetSubPluginIndex();
  if (&reporter == mMaster.get() || index < 0 || index >= std::min(mBandCount, mBandPlugins.GetCount())) return;
  if (mBandPlugins[index] != &reporter) return;
  const int m = std::min(mMeterChannels, std::max(1, GetChannelCount()));
  if (m <= 0 || BandMutes[index]->IsOn()) return;
  for (int c = 0; c < m; ++c) {
    if (count > mGainReductionBlock) return;
    float* meter = mGainReduction.GetData() + std::size_t(c) * mGainReductionBlock;
    const float* g = gains ? gains[c] : nullptr;
    if (!g) continue;
    if (index == 0)
      std::memcpy(meter, g, sizeof(float) * std::size_t(count));
    else
      for (int i = 0; i < count; ++i) meter[i] = std::min(meter[i], g[i]);
  }
}

void ZAudioPluginMB::ProcessMeterGainReduction(int channels, int count) {
  if (count <= 0 || count > mGainReductionBlock || mMeterChannels < 1) return;
  channels = std::min(channels, mMeterChannels);
  if (HasMBOption(MBDryWet)) {
    const float w = DryWet100 ? 1.0f : (DryWet0 ? 0.0f : float(DryWetParameter.GetProcessingValue()));
    for (int c = 0; c < channels; ++c) {
      float* g = mGainReduction.GetData() + std::size_t(c) * mGainReductionBlock;
      for (int i = 0; i < count; ++i) g[i] = g[i] * w + (1.0f - w);
    }
  }
  if (ZAudioPlugin* parent = GetParentPlugin()) {
    float* curves[MBMaxSlots] = {};
    for (int c = 0; c < channels && c < MBMaxSlots; ++c)
      curves[c] = mGainReduction.GetData() + std::size_t(c) * mGainReductionBlock;
    parent->ProcessGainReport(*this, curves, count, channels);
  }
}

void ZAudioPluginMB::ProcessUpdate() {
  ZGuard("ZAudioPluginMB::ProcessUpdate", [this] {
    if (GetEditorWindow() && IsPluginWindowDisplayed()) ZAudioPlugin::ProcessUpdate();
  });
}
