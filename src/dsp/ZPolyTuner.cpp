#include "dsp/ZPolyTuner.h"

#include <algorithm>

#include "dsp/ZAnalysisUtils.h"

namespace {

// The nearest power of two, at most the largest FFT: rates far above
// 192 kHz would otherwise fail the plug-in's whole set-up for a display.
int ZTunerFFTSize(double n) {
  return std::min(ZTunerNearestPowerOfTwo(int(std::clamp(n, 0.0, 1e9))), ZFFT<float>::MaxSize);
}

}  // namespace

// --- ZTuner -------------------------------------------------------------------------------

ZTuner::ZTuner() {
  ZAudioFFTReader::Size = 0;
  ZAudioFFTReader::Overlap = 0.8;
  StabilisationTime = 0.1;
  UpdateStabilization();
  Speed = 0.75;
  UpdateSpeed();
  Threshold = 0.001;
  Harmonics = 8;
}

void ZTuner::Initialize(double sampleRate, int size) {
  ZLockerT<1> held(Lock, true, 1);
  if (!(sampleRate >= 1.0)) return;
  if (size != 0) {
    const int n = ZTunerFFTSize(std::rint(sampleRate / 48000.0 * size));
    if (n != ZAudioFFTReader::Size) {
      ZAudioFFTReader::Size = n;
      ZAudioFFTReader::Actualise();
    }
  }
  InitializePitchDetector(ZAudioFFTReader::Overlap, sampleRate, ZAudioFFTReader::Size);
  ZAudioFFTReader::Reset();
}

// --- ZPolyTuner ---------------------------------------------------------------------------

ZPolyTuner::ZPolyTuner() {
  Overlap = 0.875;
  UpdateFrequencies();
}

void ZPolyTuner::UpdateFrequencies() {
  for (int s = 0; s < StringCount; ++s)
    Frequencies[s] = Notes[s] < 0 ? -1.0 : ReferencePitch * std::pow(2.0, (Notes[s] - 69) * 0.08333333333333333);
}

void ZPolyTuner::Initialize(double sampleRate) {
  if (!(sampleRate >= 1.0)) return;
  SampleRate = sampleRate;
  const int n = ZTunerFFTSize(std::rint(0.3413333333333333 * sampleRate));
  if (n != Size) {
    Size = n;
    Actualise();
  }
  Reset();
  Transformer.MinimumFrequency = 20.0;
  Transformer.MaximumFrequency = 20000.0;
  Transformer.VoiceCount = 0;
  Transformer.Initialize(Overlap, sampleRate, Size);
  // The frame's storage, so that frames allocate nothing.
  const std::size_t harmonics = std::size_t(std::max(HarmonicCount, 1));
  mCandidates.resize(MaxCandidates);
  mAssigned.resize(harmonics);
  mBest.resize(harmonics);
  mEstimates.resize(harmonics);
}

void ZPolyTuner::ClearFound() noexcept {
  for (auto& found : Found) found.store(0, std::memory_order_relaxed);
}

int ZPolyTuner::FindBase(int count, double low, double high, int q, bool includeUsed) noexcept {
  const int b = HarmonicCount;
  const Candidate* c = mCandidates.data();
  int base = -1;
  double bestError = 0.0;
  for (int j = 0; j < count; ++j) {
    if (!includeUsed && c[j].Used) continue;
    const double o = c[j].Frequency;
    if (o < low) continue;
    if (o >= high) break;
    double amplitude = c[j].Amplitude, error = 0.0;
    mAssigned[std::size_t(q - 1)] = j;
    bool matched = true;
    for (int k = 1; k <= b && matched; ++k) {
      if (k == q) continue;
      const double expected = k * o / q;
      // The nearest candidate, a used one counting twice as far; the
      // candidates ascend, so the first one above the expected frequency
      // ends the search.
      int nearest = -1;
      double distance = 0.0;
      for (int i = 0; i < count; ++i) {
        double d = std::fabs(c[i].Frequency - expected);
        if (c[i].Used) d *= 2.0;
        if (nearest < 0 || d < distance) {
          nearest = i;
          distance = d;
        }
        if (c[i].Frequency > expected) break;
      }
      const double real = std::fabs(c[nearest].Frequency - expected);
      if (real >= HarmonicTolerance * expected) {
        matched = false;
        break;
      }
      error += real / expected;
      amplitude += c[nearest].Amplitude;
      mAssigned[std::size_t(k - 1)] = nearest;
    }
    if (!matched || amplitude < b * MinimalAmplitude) continue;
    if (base < 0 || error < bestError) {
      base = j;
      bestError = error;
      std::copy(mAssigned.begin(), mAssigned.end(), mBest.begin());
    }
  }
  return base;
}

void ZPolyTuner::ProcessFFT(int n, float* spectrum) noexcept {
  const int b = HarmonicCount;
  const int half = n / 2;
  if (n != Size || half < 1 || Transformer.GetAnalysisSize() != n || Transformer.PeakBins.size() < std::size_t(half) ||
      mCandidates.size() < std::size_t(MaxCandidates) || b < 1 || mBest.size() != std::size_t(b))
    return;
  Transformer.PitchRequest = 0;
  Transformer.ProcessFFTBinAnalysis(spectrum, 1, half);
  if (Transformer.PitchRequest) Transformer.ProcessPitchDetector();
  const float* magnitudes = Transformer.GetMagnitudes();
  const double* frequencies = Transformer.GetTrueFrequencies();
  const int peaks = ZSpectralUtils::DetectPeaks<float>(magnitudes, half, Transformer.PeakBins.data(),
                                                       Transformer.PeakBounds.data(), half);
  Transformer.PeakCount = peaks;
  ZSpectralUtils::GenerateSpectralEnvelope(magnitudes, Transformer.SpectralEnvelope.data(), half, SampleRate,
                                           Transformer.EnvelopeWork(half));

  const int32* bins = Transformer.PeakBins.data();
  double largest = 0.0;
  for (int p = 0; p < peaks; ++p) largest = std::max(largest, double(magnitudes[bins[p]]));
  if (peaks == 0 || largest < 10.0) {
    ClearFound();
    return;
  }
  int count = 0;
  for (int p = 0; p < peaks && count < MaxCandidates; ++p) {
    const double m = magnitudes[bins[p]];
    if (m >= PeakThreshold * largest) mCandidates[std::size_t(count++)] = {frequencies[bins[p]], std::max(m / largest, 1e-10), false};
  }
  if (count < b) {
    ClearFound();
    return;
  }

  for (int s = 0; s < StringCount; ++s) {
    const double k = Frequencies[s];
    if (!(k > 0.0)) continue;
    const int q = s < 3 ? 1 : b;
    const double low = k * q * 0.943874313, high = k * q * 1.059463094;
    int base = FindBase(count, low, high, q, false);
    if (base < 0) base = FindBase(count, low, high, q, true);
    if (base < 0) {
      Found[s].store(0, std::memory_order_relaxed);
      continue;
    }
    Found[s].store(1, std::memory_order_relaxed);
    const double inverse = 1.0 / k;
    for (int h = 1; h <= b; ++h) {
      const double estimate = mCandidates[std::size_t(mBest[std::size_t(h - 1)])].Frequency / h;
      mEstimates[std::size_t(h - 1)] = std::log(estimate * inverse) * 1.4426950408889634 * 12.0;
    }
    std::sort(mEstimates.begin(), mEstimates.end());
    const double raw = mEstimates[std::size_t(std::min((b + 1) / 2, b - 1))];
    if (std::fabs(raw - LastRawDeviations[s]) < 0.1) Deviations[s].store(raw, std::memory_order_relaxed);
    LastRawDeviations[s] = raw;
    for (int h = 0; h < b; ++h) mCandidates[std::size_t(mBest[std::size_t(h)])].Used = true;
  }
}

// --- ZTunerProcessors ---------------------------------------------------------------------

void ZTunerProcessors::Initialize(double sampleRate) {
  const double reference = ReferencePitch.load(std::memory_order_relaxed);
  {
    ZLockerT<1> held(Mono.Lock, true, 1);
    Mono.ReferencePitch = reference;
  }
  Poly.ReferencePitch = reference;
  Poly.UpdateFrequencies();
  Mono.Initialize(sampleRate, 4096);
  Poly.Initialize(sampleRate);
}

void ZTunerProcessors::Process(const float* samples, int count) noexcept {
  if (!On.load(std::memory_order_relaxed)) return;
  {
    ZTryLocker held(Mono.Lock, 1);
    if (held.IsHeld()) Mono.Process(samples, count);
  }
  if (!PolyOff.load(std::memory_order_relaxed)) Poly.Process(samples, count);
}
