// The harmonics form: rendering a harmonic record, analysing a cycle into
// one, and the harmonic generator.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/ZNoWaitScope.h"
#include "core/ZRand.h"
#include "dsp/ZOscillator.h"
#include "dsp/ZOscillatorLock.h"
#include "dsp/ZOscillatorPeak.h"
#include "dsp/kernels/ZArrayGain.h"

namespace {
constexpr int ZHarmN = ZOscillator::TableSize;
constexpr int ZHarmCount = ZOscillator::HarmonicCount;
constexpr double ZHarmPi = 3.14159265358979323846;

// Closeness of each interval above the fundamental, in semitones modulo 12.
constexpr double SemitoneHarmonicity[12] = {1.0, 0.1, 0.6, 0.3, 0.3, 0.5, 0.15, 0.8, 0.15, 0.4, 0.45, 0.2};

// The generator's own 64-bit linear congruential source.
struct ZHarmonicRandom {
  explicit ZHarmonicRandom(int64 seed) {
    const uint64 s = uint64(seed);
    State = 0xABCDEF12ull * s * (s + 1);
  }
  uint64 Draw() {
    State = State * 214013ull + 2531011ull;
    return State == ~uint64(0) ? 0 : State;
  }
  double Uniform() { return double(Draw()) * 0x1p-64; }
  double Signed() { return double(Draw()) * 0x1p-63 - 1.0; }
  uint64 State;
};

// The global generator's draws for the randomiser.
uint32 ZHarmGlobalDraw() {
  const uint32 r = ZRandT<ZRandBase, uint32>::Next();
  return r == 0xFFFFFFFFu ? 0 : r;
}
double ZHarmGlobalUniform() { return ZHarmGlobalDraw() * 2.3283064370807974e-10; }
double ZHarmGlobalSigned() { return ZHarmGlobalDraw() * 4.656612874161595e-10 - 1.0; }

}  // namespace

void ZOscillator::RenderHarmonics(float* table, ParameterSetHarmonics& set, char forProcessing) {
  ZOscillatorFFTTemp fft;
  std::unique_ptr<float[]> scratch(new float[2 * ZHarmN]);
  RenderHarmonicsWith(fft.Get(), scratch.get(), table, set, forProcessing);
}

void ZOscillator::RenderHarmonicsWith(ZFFTTempType& fft, float* scratch, float* table, ParameterSetHarmonics& set,
                                      char forProcessing) {
  // The sines and cosines of the phases, then the spectrum, built and
  // transformed in the scratch (aligned for the transform); the table gets
  // the result and its gain in one pass.
  float* S = scratch;
  float* C = scratch + ZHarmCount;
  float* x = scratch + ZHarmN;
  const int n = std::min(ZHarmCount, std::max(1, int(Count)));
  for (int i = 0; i < n; ++i) {
    const float a = set.Phases[i] * float(2 * ZHarmPi);
    S[i] = std::sin(a);
    C[i] = std::cos(a);
  }
  std::memset(x, 0, sizeof(float) * ZHarmN);
  for (int i = 0; i < n; ++i) {
    const float m2 = set.Magnitudes[i] * set.Magnitudes[i];
    x[2 * (i + 1)] = m2 * S[i];
    x[2 * (i + 1) + 1] = -m2 * C[i];
  }
  const bool spectrum = forProcessing && BandLimitedActive;
  if (spectrum) {
    std::memcpy(Spectrum, x, sizeof(float) * ZHarmN);
    float largest = 0;
    for (int i = 0; i < n; ++i) largest = std::max(largest, set.Magnitudes[i]);
    int limit = 1;
    for (int i = n - 1; i >= 1; --i)
      if (set.Magnitudes[i] > 1e-6f * largest) {
        limit = i + 1;
        break;
      }
    HarmonicLimit = limit;
  }
  fft.FFT.Inverse(x);
  const float unscaled = fft.FFT.GetApplyReciprocal() ? 1.0f : 1.0f / ZHarmN;
  const float peak = ZOscillatorPeak(x, ZHarmN) * unscaled;
  float gain = 1.0f;
  if (Normalize)
    gain = peak > 1e-10f ? 1.0f / peak : 1.0f;
  else
    gain = peak * 4096.0f <= 1.0f ? 4096.0f : 1.0f / peak;
  const float factor = (Invert ? -gain : gain) * unscaled;
  for (int i = 0; i < ZHarmN; ++i) table[i] = x[i] * factor;
  if (spectrum && gain != 1.0f)
    for (int i = 0; i < ZHarmN; ++i) Spectrum[i] *= gain;
}

void ZOscillator::ConvertBufferToHarmonics(const float* buffer, float (&magnitudes)[HarmonicCount],
                                           float (&phases)[HarmonicCount]) {
  std::unique_ptr<float[]> x(new float[ZHarmN]);
  float M[ZHarmCount], phi[ZHarmCount];
  {
    ZOscillatorFFTTemp fft;
    ZLockerT<1> lock(Synchronizer, true, 1);
    std::memcpy(x.get(), buffer, sizeof(float) * ZHarmN);
    fft.Get().FFT.Forward(x.get());
  }
  for (int i = 0; i < ZHarmCount; ++i) {
    const double re = x[2 * (i + 1)], im = x[2 * (i + 1) + 1];
    M[i] = float(std::sqrt(re * re + im * im));
    phi[i] = float(std::atan2(im, re));
  }
  if (Normalize) {
    const float lo = *std::min_element(M, M + ZHarmCount);
    const float hi = *std::max_element(M, M + ZHarmCount);
    if (hi - lo >= 1e-10f) ZArray_AddThenMultiply_FloatPtr(M, M, ZHarmCount, -lo, 1.0f / (hi - lo));
  } else {
    for (float& m : M) m *= 0x1p-12f;
    ZArray_Limit_FloatPtr(M, M, ZHarmCount, 0.0f, 1.0f);
  }
  for (int i = 0; i < ZHarmCount; ++i) {
    const float m = std::sqrt(M[i]);
    magnitudes[i] = m;
    float p = 0;
    if (m > 0.001f) {
      p = float(std::fmod(double(phi[i]) + 2.5 * ZHarmPi, 2 * ZHarmPi) / (2 * ZHarmPi));
      if (p >= 0.99999f) p = 0;
    }
    phases[i] = p;
  }
  Mode = ZOscillatorMode::Harmonics;
  Count = ZHarmCount;
  InitializeByEdited();
  Initialize();
}

void ZOscillator::ConvertShapeToHarmonics() {
  if (Mode != ZOscillatorMode::Normal) return;
  ConvertBufferToHarmonics(TableData + 1, EditedHarmonics.Magnitudes, EditedHarmonics.Phases);
  InitializeByEdited();
  Mode = ZOscillatorMode::Harmonics;
  InitializeByEdited();
  Initialize();
}

void ZOscillator::HarmonicGenerator(ParameterSetHarmonics& set) {
  ZOscillatorExclusive lock(Synchronizer);
  if (!lock.IsHeld()) return;
  float* magnitudes = set.Magnitudes;
  float* phases = set.Phases;
  double S = 0;
  if (SampleAvailable) {
    std::memcpy(magnitudes, SampleMagnitudes, sizeof SampleMagnitudes);
    std::memcpy(phases, SamplePhases, sizeof SamplePhases);
    S = set.SampleRatio;
  }
  const double A = 1 - S;
  ZHarmonicRandom random(Seed);

  if (std::fabs(A) >= 1e-10) {
    const double H = set.Harmonicity, L = set.Slope, F = set.Fullness, B = set.FundamentalMinimum;
    float G[ZHarmCount];
    const double w = std::pow(1 - F, 10);
    const double e = 10 * L * L;
    G[0] = float(B + (1 - B) * random.Uniform());
    phases[0] = float(phases[0] * S);
    for (int i = 1; i < ZHarmCount; ++i) {
      const int n = i + 1;
      phases[i] = float(phases[i] * S + A * random.Uniform());
      const double st = std::log(double(n)) * 17.31234049066756;
      const double r = std::nearbyint(st);
      const double d = st - r;
      const double h = std::max(SemitoneHarmonicity[int(r) % 12] - (2 * d) * (2 * d), 0.0);
      double R;
      if (H >= 0.5)
        R = std::pow(h, 8 * H - 3);
      else if (H >= 0)
        R = 2 * H * h + (1 - 2 * H);
      else if (H > -0.5)
        R = 1 + 2 * H * h;
      else
        R = std::pow(1 - h, -3 - 8 * H);
      const double Q = std::min(1.0, std::max(0.0, random.Uniform() * (1 + 1200 * w) - 1000 * w));
      double T = 1;
      if (L != 0) T = std::pow(L < 0 ? 1 - i / 256.0 : i / 256.0, e);
      G[i] = float(T * Q * R);
    }
    if (std::fabs(A - 1) < 1e-10) {
      std::memcpy(magnitudes, G, sizeof G);
    } else {
      const float s = float(S);
      for (int i = 0; i < ZHarmCount; ++i) magnitudes[i] *= s;
      ZArray_MultiplyAdd_FloatPtr(magnitudes, G, ZHarmCount, float(A));
    }
  }

  const float largest = *std::max_element(magnitudes, magnitudes + ZHarmCount);
  if (largest > 1e-10f) {
    const float scale = 1.0f / largest;
    for (int i = 0; i < ZHarmCount; ++i) magnitudes[i] *= scale;
  }

  bool post = false;
  if (std::fabs(set.Sharpen) >= 1e-10) {
    post = true;
    const float E = float(std::exp2(2 * set.Sharpen));
    for (int i = 0; i < ZHarmCount; ++i) magnitudes[i] = std::pow(magnitudes[i], E);
  }
  if (set.Noise > 1e-5) {
    post = true;
    const float a = float(set.Noise);
    for (int i = 1; i < ZHarmCount; ++i)
      magnitudes[i] = std::min(1.0f, std::max(0.0f, magnitudes[i] + float(random.Signed()) * a));
  }
  if (set.Clean > 1e-5) {
    post = true;
    const float c = float(set.Clean);
    const float t = 0.9f * c;
    for (int i = 0; i < ZHarmCount; ++i) {
      float& x = magnitudes[i];
      if (x < t)
        x = 0;
      else if (x < c)
        x = (x - t) * 9.999998f;
    }
  }
  if (set.Compress > 1e-5) {
    post = true;
    const float k = float(0.5 - 0.499 * set.Compress);
    for (int i = 0; i < ZHarmCount; ++i) {
      float& x = magnitudes[i];
      x = x < k ? x * (1 - k) / k : (x - k) * k / (1 - k) + (1 - k);
    }
  }
  if (set.Harmonize > 1e-5) {
    post = true;
    const float c = float(set.Harmonize);
    for (int i = 127; i >= 0; --i) {
      const float x = magnitudes[i];
      if (x < 1e-5f) continue;
      float amount = x;
      for (int harmonic = 2 * (i + 1); harmonic <= ZHarmCount; harmonic *= 2) {
        amount *= c;
        magnitudes[harmonic - 1] += amount;
        if (harmonic > 128 || amount < 1e-5f) break;
      }
    }
  }
  if (post) ZArray_Limit_FloatPtr(magnitudes, magnitudes, ZHarmCount, 0.0f, 1.0f);
}

void ZOscillator::RandomizeHarmonicGenerator(double strength) {
  ParameterSetHarmonics& set = EditedHarmonics;
  if (strength >= 0.9999999999) {
    set.Harmonicity = 2 * std::sqrt(ZHarmGlobalUniform()) - 1;
    const double slope = ZHarmGlobalUniform();
    set.Slope = 2 * slope * slope - 1;
    set.Fullness = ZHarmGlobalUniform();
    set.FundamentalMinimum = std::sqrt(ZHarmGlobalUniform());
    Seed = int64(ZHarmGlobalDraw());
    if (ZHarmGlobalUniform() > 0.5)
      set.Sharpen = -1;
    else
      set.Sharpen = ZHarmGlobalSigned();
    for (double* v : {&set.Noise, &set.Clean, &set.Compress, &set.Harmonize, &set.SampleRatio})
      *v = ZHarmGlobalUniform() > 0.5 ? 0.0 : ZHarmGlobalUniform();
    return;
  }
  struct Nudge {
    double* Value;
    double Low;
  };
  const Nudge nudges[] = {{&set.Harmonicity, -1}, {&set.Slope, -1},   {&set.Fullness, 0}, {&set.FundamentalMinimum, 0},
                          {&set.Sharpen, -1},     {&set.Noise, 0},    {&set.Clean, 0},    {&set.Compress, 0},
                          {&set.Harmonize, 0},    {&set.SampleRatio, 0}};
  for (const Nudge& n : nudges) {
    const double z = ZHarmGlobalSigned();
    *n.Value = std::min(1.0, std::max(n.Low, *n.Value + z * strength));
  }
}
