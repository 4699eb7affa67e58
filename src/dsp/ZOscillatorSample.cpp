// The custom sample of the shape form and the sample analysis of the
// harmonic generator.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "audiofiles/ZAudioBuffer.h"
#include "core/ZException.h"
#include "core/ZLocale.h"
#include "core/ZStringFormatter.h"
#include "dsp/ZInterpolation.h"
#include "dsp/ZOscillator.h"
#include "dsp/ZPitchDetectorFFT.h"
#include "dsp/kernels/ZArrayGain.h"

namespace {
constexpr int ZSampleN = ZOscillator::TableSize;
// The double nearest 1/8191: the last destination sample lands on the end
// of the period.
constexpr double ZSampleInverse8191 = 0.00012208521548040532;
}  // namespace

void ZOscillator::LoadCustomSample(ZAudioBuffer& buffer) {
  if (buffer.GetLength() < 1 || buffer.GetChannelCount() < 1)
    throw ZException(ZStringT<60>(), ZStringT<60>("The specified sample is empty."));
  buffer.ResampleToLength(ZSampleN, 1, 0);
  const float* in = buffer.GetChannel(0);
  float peak = 0;
  for (int i = 0; i < ZSampleN; ++i) {
    Normal.CustomSample[i] = std::isfinite(in[i]) ? in[i] : 0.0f;
    peak = std::max(peak, std::fabs(Normal.CustomSample[i]));
  }
  if (peak > 1) {
    const float scale = 1.0f / peak;
    for (float& v : Normal.CustomSample) v *= scale;
  }
  Normal.CustomSampleAvailable = true;
  RenderPending = true;
  GeneratorPending = false;
  OnChange.ExecuteOnceNoCheck(ZEventProcessor::Global, ZOnNotifyParams());
}

void ZOscillator::ClearCustomSample() {
  Normal.CustomSampleAvailable = false;
  RenderPending = true;
  GeneratorPending = false;
  OnChange.ExecuteOnceNoCheck(ZEventProcessor::Global, ZOnNotifyParams());
}

int ZOscillator::GetAnalysisFFTSize(double sampleRate) {
  const long long l = std::llround(0.08533333333333333 * sampleRate);
  long long m = l;
  if (l >= 3) {
    m = 1;
    while (m < l) m <<= 1;
  }
  return int(std::llabs(m - l) < std::llabs(m / 2 - l) ? m : m / 2);
}

void ZOscillator::HarmonicGeneratorAnalyzeSample() {
  ZLockerT<1> lock(Synchronizer, true, 1);
  ZAudioBuffer& sample = *mSampleBuffer;
  const int n = sample.GetChannelCount() >= 1 ? sample.GetLength() : 0;
  const double R = sample.GetSampleRate();
  if (n < ZSampleN) {
    AnalysisStatus = ZStringT<60>("Sample was not loaded or is too short.");
    SampleAvailable = 0;
    OnSampleNotify.ExecuteOnceNoCheck(ZEventProcessor::Global, ZOnNotifyParams());
    return;
  }
  const double position = std::isfinite(SamplePosition) ? std::min(1.0, std::max(0.0, SamplePosition)) : 0.2;
  const int start = std::max(0, std::min(int(n * position), n - 16384));
  const float* x = sample.GetChannel(0) + start;
  const int count = n - start;

  double f = -1;
  if (R >= 1) {
    ZPitchDetectorFFT detector;
    detector.ZAudioFFTReader::Overlap = 0.5;
    detector.ZAudioFFTReader::Size = GetAnalysisFFTSize(R);
    detector.SampleRate = R;
    detector.MinimumFrequency = 20.0;
    detector.Actualise();
    const long long fed = std::max<long long>(ZSampleN, std::min<long long>(std::llround(R), count));
    detector.Process(x, int(std::min<long long>(fed, count)));
    f = detector.GetPitch();
  }
  if (!(f > 10)) {
    AnalysisStatus = ZStringT<60>("Unable to detect the sample pitch.");
    SampleAvailable = 0;
    OnSampleNotify.ExecuteOnceNoCheck(ZEventProcessor::Global, ZOnNotifyParams());
    return;
  }
  const double P = R / f;
  const int Pi = int(std::min(std::trunc(P), double(ZSampleN)));

  int t = count;
  for (int i = 1; i < count; ++i)
    if (x[i - 1] < 0 && x[i] >= 0) {
      t = i;
      break;
    }
  const float c0 = t < count ? x[t] : 0.0f;

  std::vector<float> accumulator(ZSampleN, 0.0f);
  // Grows before a longer period is copied into it.
  std::vector<float> scratch(ZSampleN);
  double a = std::isfinite(SampleAveraging) ? SampleAveraging : 1.0;
  int cycles = 0;
  int L = 0;
  while (a > 0.1) {
    if (t + Pi - 1 >= count) {
      L = Pi - 2;
      break;
    }
    // The next rising crossing of the level c0.
    int j = std::max(Pi - 2, 1);
    bool found = false;
    for (; t + j + 1 < count; ++j)
      if (x[t + j - 1] < c0 && c0 <= x[t + j]) {
        found = true;
        break;
      }
    L = j;
    if (!found) break;
    switch (DetectionMode) {
      case ZHarmonicDetectionMode::Quick:
        if (int(scratch.size()) < j) scratch.resize(size_t(j));
        std::memcpy(scratch.data(), x + t, sizeof(float) * size_t(j));
        ZInterpolation::ResizeBuffer<float>(scratch.data(), j, ZSampleN);
        break;
      case ZHarmonicDetectionMode::AccurateByDetection:
        ZInterpolation::ResizeBufferPeriodic<float>(x + t, j, scratch.data(), 0,
                                                    double(float(j - 1) + c0) * ZSampleInverse8191, 0);
        break;
      default:
        ZInterpolation::ResizeBufferPeriodic<float>(x + t, j, scratch.data(), 0, P * ZSampleInverse8191, 0);
    }
    ZArray_MultiplyAdd_FloatPtr(accumulator.data(), scratch.data(), ZSampleN, a >= 1 ? 1.0f : float(a));
    t += j;
    ++cycles;
    a -= 1;
  }

  float peak = 0;
  for (float v : accumulator) peak = std::max(peak, std::fabs(v));
  if (peak > 0.0001f)
    for (float& v : accumulator) v /= peak;
  mPeriodBuffer->Create(1, R, ZSampleN, 0);
  std::memcpy(mPeriodBuffer->GetChannel(0), accumulator.data(), sizeof(float) * ZSampleN);
  ConvertBufferToHarmonics(accumulator.data(), SampleMagnitudes, SamplePhases);

  AnalysisStatus = ZStringFormatter(ZStringT<60>("Sample was analyzed successfully.\nDetected pitch {0} Hz ({4}), "
                                                 "length of a period {1} samples ({2}), analyzed {3}"))
                       .arg(f)
                       .arg(L)
                       .arg(Locale.TimeToStringMS(L / R))
                       .arg(Locale.TimeToStringMS(double(L) * cycles / R))
                       .arg(ZFREQUENCYTOSTRINGASNOTEWITHCENTS(f));
  SampleAvailable = 1;
  OnSampleNotify.ExecuteOnceNoCheck(ZEventProcessor::Global, ZOnNotifyParams());
}
