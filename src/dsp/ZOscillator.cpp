#include "dsp/ZOscillator.h"
#include "dsp/ZOscillatorLock.h"
#include "dsp/ZOscillatorPeak.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <mutex>

#include "audiofiles/ZAudioBuffer.h"
#include "core/ZKeywordResolver.h"
#include "core/ZNoWaitScope.h"
#include "core/ZRand.h"
#include "core/ZStringFormatter.h"
#include "dsp/ZInterpolation.h"
#include "dsp/kernels/ZArrayCombine.h"
#include "dsp/kernels/ZArrayGain.h"
#include "gui/values/ZValue.h"

namespace {
constexpr int ZOscN = ZOscillator::TableSize;
constexpr double ZOscPi = 3.14159265358979323846;
// Depths below this count as off, from 1 - this as full.
constexpr double ZOscDepthOff = 0.00001;
constexpr double ZOscDepthFull = 0.99999;
constexpr double ZOscActive = 1e-10;

double ZOscClamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Linear read of a table at r (0 <= r <= 8191), wrapping to sample 0 after
// the last sample.
float ZOscRead(const float* b, double r) {
  int j = int(r);
  if (j < 0) j = 0;
  if (j > ZOscN - 1) j = ZOscN - 1;
  const double b0 = b[j];
  return float(b0 + (double(b[(j + 1) & (ZOscN - 1)]) - b0) * (r - j));
}

// Fills shape with an odd shape from its half-wave profile f(k), k = 1..2048.
template <class F>
void ZOscOddShape(float* shape, F profile) {
  shape[0] = 0;
  shape[4096] = 0;
  for (int k = 1; k <= 2048; ++k) {
    const float v = float(profile(k));
    shape[k] = v;
    shape[4096 - k] = v;
  }
  for (int k = 1; k < 4096; ++k) shape[4096 + k] = -shape[k];
}

std::once_flag ZOscShapesOnce;

ZStringT<60> ZOscShapeText(double shape) { return ZOscillator::GetText(shape); }
}  // namespace

// --- Names ---------------------------------------------------------------------

int ZOscillatorMode::Resolve(const ZStringT<60>& name) {
  static ZKeywordResolver<2, 2, int> resolver(Names);
  const int v = resolver.Get(name);
  return v < 1 ? 0 : v;
}

int ZOscillator::ZHarmonicDetectionMode::Resolve(const ZStringT<60>& name) {
  static ZKeywordResolver<3, 2, int> resolver(Names);
  return resolver.Get(name);
}

// --- FFT pool ------------------------------------------------------------------

ZLock ZOscillatorFFTTemp::Lock;
ZList<ZFFTTempType, 0> ZOscillatorFFTTemp::Temps;
ZStaticList<ZFFTTempType*, 0> ZOscillatorFFTTemp::TempsAvailable;

ZOscillatorFFTTemp::ZOscillatorFFTTemp() {
  ZLockerT<1> lock(Lock, true, 1);
  if (!TempsAvailable.IsEmpty()) {
    const int last = TempsAvailable.GetCount() - 1;
    Record = TempsAvailable[last];
    TempsAvailable.Delete(last, 1, 0);
    return;
  }
  std::unique_ptr<ZFFTTempType> record(new ZFFTTempType);
  record->FFT.SetSize(ZOscN);
  // Room for the record's return, so the destructor never allocates.
  TempsAvailable.AllocateUp(Temps.GetCount() + 1);
  Record = Temps.Add(record.release());
}

ZOscillatorFFTTemp::~ZOscillatorFFTTemp() {
  ZLockerT<1> lock(Lock, true, 1);
  TempsAvailable.Add(Record);
}

// --- Construction ------------------------------------------------------------------

ZOscillator::SettingsNormal::SettingsNormal() { Clear(); }

void ZOscillator::SettingsNormal::Clear() {
  CreateDefaultCustomShape();
  CustomSampleAvailable = false;
  std::memset(CustomSample, 0, sizeof CustomSample);
  StepItemCount = 8;
  StepBaseLowest = true;
  StepQuantization = 1;
  for (int32& t : Types) t = 0;
  Fundamental = 1.0;
  TransformEnable = false;
  AmplitudeTransformEnable = false;
  Transform.DeleteAll();
  Transform.BumpChangeCounter();
  Transform.AddEnvelopePoints(0, 1);
  AmplitudeTransform.DeleteAll();
  AmplitudeTransform.BumpChangeCounter();
  AmplitudeTransform.MinX = -1;
  AmplitudeTransform.MinY = -1;
  AmplitudeTransform.AddEnvelopePoints(-1, 1);
}

void ZOscillator::SettingsNormal::CreateDefaultCustomShape() {
  ZEnvelope& e = CustomShape;
  e.DeleteAll();
  e.BumpChangeCounter();
  e.MinY = -1;
  e.AddEnvelopePoints(0, 0);
  for (int i = 0; i < e.GetCount(); ++i) e.GetItem(i).flags |= ZEnvelopeItem::FixedY;
  e.Points.Insert(1, new ZEnvelopeItem(0.25, 1.0, 0));
  e.Points.Insert(2, new ZEnvelopeItem(0.75, -1.0, 0));
  e.RefreshFastCopy();
  e.BumpChangeCounter();
}

ZOscillator::ZOscillator() : mProcessingWork(new float[3 * ZOscN]) {
  InitializeEssentialShapes();
  mSampleBuffer = std::make_unique<ZAudioBuffer>();
  mPeriodBuffer = std::make_unique<ZAudioBuffer>();
  // What an audio-thread render uses comes with the oscillator.
  mProcessingFFT.FFT.SetSize(ZOscN);
  mProcessingFFT.FFT.SetApplyReciprocal(false);
  mBandLimitedFFT.FFT.SetSize(ZOscN);
  mBandLimitedFFT.FFT.SetApplyReciprocal(false);
  Smoother.Reserve(ZOscN, 256);
  for (ZEnvelopeComputer* c : {&mCustomShapeComputer, &mTransformComputer, &mAmplitudeTransformComputer})
    c->Reserve(64);
  Interpolator.Table = TableData + 1;
  SetDefault();
  PresetManager.Initialize(*this, ZStringT<60>(PresetFolder), nullptr, ZStringT<60>());
  PresetManager.OnRandomize.Add(this, &ZOscillator::OnRandomizeHandler);
  Synchronizer = &RWLock;
}

ZOscillator::~ZOscillator() {
  BandLimited.Clear(0, 1);
  Clear();
}

void ZOscillator::InitializeEssentialShapes() {
  std::call_once(ZOscShapesOnce, [] {
    ZValueHooks::GetShapeText = &ZOscShapeText;
    const double step = 2.0 * ZOscPi / ZOscN;
    auto s = [](int k) { return std::sin(k * ZOscPi / 4096.0); };
    float(*e)[ZOscN] = Essentials;
    for (int j = 0; j < ZOscN; ++j) EssentialsRectangleHFO[j] = j < 4096 ? 1.0f : -1.0f;
    ZOscOddShape(e[0], [](int k) {
      const double x = k / 2048.0;
      return (x * x) * (x * x);
    });
    Triangle = 1.0;
    ZOscOddShape(e[1], [](int k) { return k / 2048.0; });
    ZOscOddShape(e[2], [&](int k) {
      const double q = s(k) * s(k);
      return (q * q) * (q * q);
    });
    ZOscOddShape(e[3], [&](int k) {
      const double q = s(k) * s(k);
      return q * q;
    });
    ZOscOddShape(e[4], [&](int k) { return s(k) * s(k); });
    Sine = 5.0;
    Default = 5.0;
    ZOscOddShape(e[5], s);
    for (int j = 0; j < ZOscN; ++j) {
      const double x = j * step;
      e[6][j] = float(0.5 * std::sin(x) + 0.3 * std::sin(2 * x) + 0.1 * std::sin(4 * x));
      e[7][j] = float(double(e[6][j]) + 0.05 * std::sin(8 * x) + 0.02 * std::sin(16 * x));
      e[8][j] = float(0.3 * std::sin(x) + 0.2 * (std::sin(1.1 * x) + std::sin(1.2 * x) + std::sin(1.3 * x)) +
                      0.1 * std::sin(1.4 * x));
    }
    for (int k = 0; k < 1024; ++k) {
      const float w = float(k / 1023.0);
      e[8][k] *= w;
      e[8][ZOscN - 1 - k] *= w;
    }
    ZOscOddShape(e[9], [&](int k) { return std::sqrt(s(k)); });
    ZOscOddShape(e[10], [&](int k) { return std::pow(s(k), 0.2); });
    Rectangle = 11.0;
    std::memcpy(e[11], EssentialsRectangleHFO, sizeof EssentialsRectangleHFO);
    for (int k = 0; k < 16; ++k) {
      const float v = float(k / 15.0);
      e[11][k] = v;
      e[11][4095 - k] = v;
      e[11][4096 + k] = -v;
      e[11][8191 - k] = -v;
    }
    for (int j = 0; j < ZOscN; ++j) e[12][j] = float(std::min(1.0, std::max(-1.0, 2.0 - j / 2048.0)));
    Saw = 13.0;
    for (int j = 0; j < ZOscN; ++j) e[13][j] = float(1.0 - j / 4096.0);
    uint32 r = 0;
    for (int j = 0; j < ZOscN; ++j) {
      r = r * 214013u + 2531011u;
      const uint32 q = (r >> 16) & 32767u;
      e[14][j] = float((q % 32767u) * (2.0 / 32767.0) - 1.0);
    }
    for (int j = 0; j < ZOscN; ++j) {
      const uint32 h = (uint32(j) * 1111917978u) ^ 0xCCDD1122u;
      e[15][j] = float((h % 1000000u) * 0.000002 - 1.0);
    }
    PrecomputationDone.store(1, std::memory_order_release);

    float(*t)[StepShapeSize] = StepSequencerShapes;
    auto mirror = [&](int k) {
      for (int i = 0; i < StepShapeSize; ++i) t[k][i] = t[k - 1][StepShapeSize - 1 - i];
    };
    for (int i = 0; i < StepShapeSize; ++i) {
      const double u = i / 1023.0;
      t[0][i] = 1.0f;
      t[1][i] = float(u);
      t[3][i] = float(u * u);
      t[5][i] = float((u * u) * (u * u));
      t[7][i] = float(std::sqrt(u));
      t[9][i] = float(std::sqrt(std::sqrt(u)));
      t[11][i] = float(0.5 + 0.5 * std::sin(i * ZOscPi / 1023.0 - ZOscPi / 2));
      double c = 0.5 + 0.5 * std::cos(i * ZOscPi / 1023.0 - ZOscPi / 2);
      c *= c;
      c *= c;
      c *= c;
      t[13][i] = float(c);
      t[15][i] = i >= 512 ? 1.0f : 0.0f;
      t[17][i] = float(1.0 - std::fabs(2.0 * i / 1023.0 - 1.0));
      t[18][i] = 1.0f - t[17][i];
      t[19][i] = float(0.5 + 0.5 * std::sin(i * 2.0 * ZOscPi / 1023.0 - ZOscPi / 2));
      t[20][i] = 1.0f - t[19][i];
      const double w = i * (1.0 / 1023.0);
      const double amplitude = 0.8 + i * (0.2 / 1023.0);
      t[21][i] = float(std::pow(w, 1.6));
      t[25][i] = float(std::pow(w, 0.625));
      for (int n = 2; n <= 4; ++n) {
        const double nu = (n * i) * (1.0 / 1023.0);
        const double frac = nu - std::floor(nu);
        t[20 + n][i] = float(amplitude * std::pow(frac, 1.6));
        t[24 + n][i] = float(amplitude * std::pow(frac, 0.625));
      }
    }
    for (int k : {2, 4, 6, 8, 10, 12, 14, 16}) mirror(k);
    for (int k = 0; k < 4; ++k) {
      for (int i = 0; i < StepShapeSize; ++i) {
        t[29 + k][i] = t[21 + k][StepShapeSize - 1 - i];
        t[33 + k][i] = t[25 + k][StepShapeSize - 1 - i];
      }
    }
  });
}

void ZOscillator::SetDefault() {
  Mode = ZOscillatorMode::Normal;
  Normal.Clear();
  ProcessingNormal = ParameterSetNormal();
  EditedNormal = ParameterSetNormal();
  ProcessingNormal.Value = EditedNormal.Value = Sine;
  Count = 32;
  uint32 seed = ZRandT<ZRandBase, uint32>::Next();
  if (seed == 0xFFFFFFFFu) seed = 0;
  Seed = int64(seed);
  SamplePosition = 0.2;
  SampleAveraging = 1.0;
  DetectionMode = ZHarmonicDetectionMode::AccurateByPitch;
  SampleAvailable = 0;
  mSampleBuffer->Clear();
  mPeriodBuffer->Clear();
  std::memset(SampleMagnitudes, 0, sizeof SampleMagnitudes);
  std::memset(SamplePhases, 0, sizeof SamplePhases);
  ProcessingHarmonics = ParameterSetHarmonics();
  EditedHarmonics = ParameterSetHarmonics();
  InitializeByEdited();
  Initialize();
}

ZStringT<60> ZOscillator::GetText(double position) {
  const double x = std::isnan(position) ? 0.0 : ZOscClamp(position, 0, 15);
  const int c = x >= 15 ? 14 : int(x);
  const double d = x >= 15 ? 100.0 : 100.0 * (x - int(x));
  const int e = int(std::nearbyint(d));
  if (e == 100) return ZStringT<60>(TypeNames[c + 1]);
  if (e == 0) return ZStringT<60>(TypeNames[c]);
  return ZStringFormatter(ZStringT<60>("{0}% {1}, {2}% {3}"))
      .arg(100 - e)
      .arg(ZStringT<60>(TypeNames[c]))
      .arg(e)
      .arg(ZStringT<60>(TypeNames[c + 1]));
}

void ZOscillator::OnRandomizeHandler(ZOnNotifyParams& params) {
  (void)params;
  RequestRender(true);
}

// --- Rendering -----------------------------------------------------------------------

void ZOscillator::WriteGuards() {
  float* t = TableData + 1;
  if (Interpolate10) {
    t[-1] = t[ZOscN - 1];
    t[ZOscN] = t[0];
    t[ZOscN + 1] = t[1];
  } else {
    t[-1] = t[0];
    t[ZOscN] = t[ZOscN - 1];
    t[ZOscN + 1] = t[ZOscN - 1];
  }
}

void ZOscillator::Initialize() {
  const bool noWait = ZIsNoWaitThread();
  // A render that cannot run now keeps the old table and asks again.
  bool done = false;
  try {
    ZOscillatorExclusive lock(Synchronizer, noWait);
    if (!lock.IsHeld()) {
      RenderPending = true;
      return;
    }
    float* table = TableData + 1;
    if (Mode == ZOscillatorMode::Harmonics) {
      if (GeneratorPending) {
        GeneratorPending = false;
        HarmonicGenerator(ProcessingHarmonics);
      }
      RenderHarmonicsWith(mProcessingFFT, mProcessingWork.get(), table, ProcessingHarmonics, 1);
    } else if (Mode == ZOscillatorMode::Normal) {
      GeneratorPending = false;
      RenderContext context;
      context.Work = mProcessingWork.get();
      context.CustomShape = &mCustomShapeComputer;
      context.Transform = &mTransformComputer;
      context.AmplitudeTransform = &mAmplitudeTransformComputer;
      context.FFT = &mProcessingFFT;
      context.NoWait = noWait;
      if (!RenderNormalWith(context, table, ProcessingNormal, 1)) {
        RenderPending = true;
        return;
      }
    }
    WriteGuards();
    Ratio = RangeB / RangeA;
    ScaledLength = ZOscN * RangeA / RangeB;
    if (BandLimitedActive) {
      Spectrum[1] = 0;
      InvalidateBandLimited();
    }
    done = true;
  } catch (const ZException&) {
    if (!noWait) throw;
    RenderPending = true;
  }
  if (done) OnRendered.ExecuteOnceNoCheck(ZEventProcessor::Global, ZOnNotifyParams());
}

void ZOscillator::RenderEdited(float* out) {
  if (Mode == ZOscillatorMode::Harmonics) {
    if (GeneratorPending) {
      GeneratorPending = false;
      HarmonicGenerator(EditedHarmonics);
    }
    ZOscillatorFFTTemp fft;
    std::unique_ptr<float[]> scratch(new float[2 * ZOscN]);
    RenderHarmonicsWith(fft.Get(), scratch.get(), out, EditedHarmonics, 0);
  } else if (Mode == ZOscillatorMode::Normal) {
    RenderNormal(out, EditedNormal, 0);
  }
}

bool ZOscillator::RenderNormal(float* out, ParameterSetNormal& set, char forProcessing) {
  ZOscillatorFFTTemp fft;
  std::unique_ptr<float[]> work(new float[3 * ZOscN]);
  ZEnvelopeComputer customShape, transform, amplitudeTransform;
  RenderContext context;
  context.Work = work.get();
  context.CustomShape = &customShape;
  context.Transform = &transform;
  context.AmplitudeTransform = &amplitudeTransform;
  context.FFT = &fft.Get();
  context.NoWait = ZIsNoWaitThread();
  return RenderNormalWith(context, out, set, forProcessing);
}

void ZOscillator::LimitNormal(ParameterSetNormal& set) {
  static const ParameterSetNormal defaults;
  auto limit = [](double& v, double fallback, double lo, double hi) {
    if (!std::isfinite(v)) v = fallback;
    v = ZOscClamp(v, lo, hi);
  };
  auto finite = [](double& v, double fallback) {
    if (!std::isfinite(v)) v = fallback;
  };
  limit(set.Value, defaults.Value, 0, 15);
  limit(set.EnvelopeDepth, 0, 0, 1);
  limit(set.StepDepth, 0, 0, 1);
  limit(set.Smoothness, 0, 0, 1);
  limit(set.CustomSampleDepth, 0, 0, 1);
  limit(set.Phase, 0, -1, 1);
  limit(set.Skew, 0, -1, 1);
  limit(set.FullSkew, 0, -1, 1);
  limit(set.Halve, 0, -1, 1);
  for (int i = 0; i < ShapeHarmonicCount; ++i) {
    finite(set.Harmonic[i], 0);
    limit(set.HarmonicPhase[i], 0, 0, 1);
  }
  for (int i = 0; i < StepCount; ++i) finite(set.Item[i], defaults.Item[i]);
  finite(set.PostScale, 1.0);
  finite(set.PostAdd, 0);
}

bool ZOscillator::RenderNormalWith(RenderContext& context, float* out, ParameterSetNormal& set,
                                    char forProcessing) {
  float* A = context.Work;
  float* B = A + ZOscN;
  float* C = B + ZOscN;
  LimitNormal(set);

  // Shape position and the morph of its two essential shapes.
  const double v = set.Value;
  const int M = v >= 15 ? 14 : int(v);
  const double L = v >= 15 ? 1.0 : v - int(v);
  MorphFraction = L;
  const float* lower = Essentials[M];
  const float* upper = Essentials[M + 1];
  if (HFO) {
    if (M == int(Rectangle)) lower = EssentialsRectangleHFO;
    if (M + 1 == int(Rectangle)) upper = EssentialsRectangleHFO;
  }

  const double e = set.EnvelopeDepth;
  const double s = set.StepDepth;
  if (!Normal.CustomSampleAvailable) set.CustomSampleDepth = 0;
  const double k = set.CustomSampleDepth;
  const bool sampleLoaded = Normal.CustomSampleAvailable;
  const bool eOff = e < ZOscDepthOff, eFull = e >= ZOscDepthFull;
  const bool sOff = s < ZOscDepthOff, sFull = s >= ZOscDepthFull;
  const bool kOff = k < ZOscDepthOff, kFull = k >= ZOscDepthFull;

  // Envelopes whose lock is not ours are only tried on a no-wait thread.
  auto evaluatorReady = [&](ZEnvelope& envelope, ZEnvelopeComputer& computer, ZTryLocker& guard) {
    if (context.NoWait && !guard.IsHeld()) return false;
    computer.Initialize(envelope, 0, 0);
    return true;
  };

  if (sampleLoaded && kFull) {
    std::memcpy(A, Normal.CustomSample, sizeof(float) * ZOscN);
  } else {
    const bool needShape = !sFull && !eOff;
    if (needShape) {
      ZTryLocker guard(context.NoWait ? Normal.CustomShape.Synchronizer : nullptr, 0);
      if (!evaluatorReady(Normal.CustomShape, *context.CustomShape, guard)) return false;
      context.CustomShape->GetIncreasing<float>(B, 0.0, 1.0 / ZOscN, ZOscN);
    }
    if (!sOff) RenderStepSequencer(set, C, s);
    if (sFull) {
      std::memcpy(A, C, sizeof(float) * ZOscN);
    } else if (eFull) {
      std::memcpy(A, B, sizeof(float) * ZOscN);
    } else {
      ZArray_Combine_FloatPtr(A, lower, upper, ZOscN, float(1.0 - L), float(L));
      if (!eOff) ZArray_Combine_FloatPtr(A, A, B, ZOscN, float(1.0 - e), float(e));
    }
    if (!sOff && !sFull) ZArray_Combine_FloatPtr(A, A, C, ZOscN, float(1.0 - s), float(s));
    if (sampleLoaded && !kOff) ZArray_Combine_FloatPtr(A, A, Normal.CustomSample, ZOscN, float(1.0 - k), float(k));
  }

  // Phase: a whole-sample rotation.
  if (std::fabs(set.Phase) >= ZOscActive) {
    int q = int(std::nearbyint(set.Phase * ZOscN));
    if (q < 0) q += ZOscN;
    if (q >= 1 && q <= ZOscN - 1) {
      std::memcpy(B, A, sizeof(float) * ZOscN);
      std::memcpy(A + q, B, sizeof(float) * size_t(ZOscN - q));
      std::memcpy(A, B + (ZOscN - q), sizeof(float) * size_t(q));
    }
  }

  // Skew: the cubic through (0, 0) and (1, 1) with slope 3^Skew at both ends.
  if (std::fabs(set.Skew) >= ZOscActive) {
    std::memcpy(B, A, sizeof(float) * ZOscN);
    const double s3 = std::exp2(set.Skew * 1.584962500721156);
    ZInterpolation::Cubic curve;
    curve.InitializeByDerivatives(ZInterpolation::Point(0, 0), s3, ZInterpolation::Point(1, 1), s3);
    for (int i = 0; i < ZOscN; ++i) {
      const double x = i / 8191.0;
      const double y = ((curve.C3 * x + curve.C2) * x + curve.C1) * x + curve.C0;
      const double r = double(float(y)) * 8191.0;
      A[i] = ZOscRead(B, r);
    }
  }

  if (std::fabs(set.FullSkew) >= ZOscActive) {
    std::memcpy(B, A, sizeof(float) * ZOscN);
    const double f = set.FullSkew;
    const double g = std::exp2(std::fabs(f) * 3.321928094887362);
    for (int i = 0; i < ZOscN; ++i) {
      const double x = i / 8191.0;
      const double r = f > 0 ? std::pow(x, g) * 8191.0 : 8191.0 - std::pow(1.0 - x, g) * 8191.0;
      A[i] = ZOscRead(B, r);
    }
  }

  // Halve: the middle of the cycle moves to sample m + 4096.
  if (std::fabs(set.Halve) >= ZOscActive) {
    const int m = int(set.Halve * 4094);
    if (m != 0) {
      std::memcpy(B, A, sizeof(float) * ZOscN);
      const int na = m + 4095, nb = 4095 - m;
      auto part = [](float* dst, const float* src, int n) {
        const double step = 4095.0 / n;
        double p = step;
        for (int i = 1; i < n; ++i, p += step) {
          const int j = std::min(int(p), 4094);
          dst[i] = float(double(src[j]) + (double(src[j + 1]) - src[j]) * (p - j));
        }
      };
      A[0] = B[0];
      part(A, B, na);
      A[na] = B[4095];
      A[na + 1] = B[4096];
      part(A + na + 1, B + 4096, nb);
      A[ZOscN - 1] = B[ZOscN - 1];
    }
  }

  // Added harmonics 2 .. 8 of the shape.
  bool anyHarmonic = false;
  for (double h : set.Harmonic) anyHarmonic = anyHarmonic || std::fabs(h) >= ZOscActive;
  if (anyHarmonic) {
    std::memcpy(B, A, sizeof(float) * ZOscN);
    const double fundamental = std::isfinite(Normal.Fundamental) ? Normal.Fundamental : 1.0;
    if (std::fabs(fundamental - 1) >= ZOscActive)
      for (int i = 0; i < ZOscN; ++i) A[i] *= float(fundamental);
    for (int j = 0; j < ShapeHarmonicCount; ++j) {
      const double a = set.Harmonic[j];
      if (std::fabs(a) < ZOscActive) continue;
      const unsigned n = unsigned(j + 2);
      const double w = std::fmod(set.HarmonicPhase[j], 1.0);
      if (std::fabs(w) >= ZOscActive) {
        const unsigned q = unsigned(w * ZOscN);
        const double phi = w * ZOscN - q;
        for (unsigned i = 0; i < unsigned(ZOscN); ++i) {
          const double b0 = B[(q + n * i) & (ZOscN - 1)];
          const double b1 = B[(q + n * i + 1) & (ZOscN - 1)];
          A[i] += float(a * (b0 + (b1 - b0) * phi));
        }
      } else {
        const float af = float(a);
        for (unsigned i = 0; i < unsigned(ZOscN); ++i) A[i] += B[(n * i) & (ZOscN - 1)] * af;
      }
    }
  }

  if (Normal.TransformEnable) {
    ZTryLocker guard(context.NoWait ? Normal.Transform.Synchronizer : nullptr, 0);
    if (!evaluatorReady(Normal.Transform, *context.Transform, guard)) return false;
    std::memcpy(B, A, sizeof(float) * ZOscN);
    context.Transform->GetIncreasing<float>(C, 0.0, 1.0 / 8191.0, ZOscN);
    for (int i = 0; i < ZOscN; ++i) {
      const float c = std::isnan(C[i]) ? 0.0f : std::min(1.0f, std::max(0.0f, C[i]));
      const float r = c * float(ZOscN);
      const int j = int(r);
      const float b0 = B[j & (ZOscN - 1)];
      A[i] = b0 + (B[(j + 1) & (ZOscN - 1)] - b0) * (r - float(j));
    }
  }

  if (set.Smoothness - ZOscActive > 0) {
    ZOscillatorExclusive lock(&SmootherLock, context.NoWait);
    if (!lock.IsHeld()) return false;
    const double width = std::max(1.0, std::min(256.0, set.Smoothness * 256.0));
    Smoother.Initialize(width, 0);
    Smoother.ProcessWrapped(A, A, ZOscN, 1);
  }

  // The transfer curve's lock is taken and its evaluator built before out
  // is written, so nothing after this point can stop the render.
  ZTryLocker amplitudeGuard(
      context.NoWait && Normal.AmplitudeTransformEnable ? Normal.AmplitudeTransform.Synchronizer : nullptr, 0);
  if (!amplitudeGuard.IsHeld()) return false;
  if (Normal.AmplitudeTransformEnable) context.AmplitudeTransform->Initialize(Normal.AmplitudeTransform, 0, 0);

  if (Normalize) {
    const float g = std::max(ZOscillatorPeak(A, ZOscN), 0.1f);
    const float scale = 1.0f / g;
    for (int i = 0; i < ZOscN; ++i) out[i] = A[i] * scale;
  } else if (out != A) {
    std::memcpy(out, A, sizeof(float) * ZOscN);
  }

  if (Normal.AmplitudeTransformEnable) context.AmplitudeTransform->GetByIndices<float>(out, out, ZOscN);

  if (set.PostEnable) {
    const float scale = float(set.PostScale);
    const float add = float((set.PostScale + 1) * set.PostAdd);
    for (int i = 0; i < ZOscN; ++i) {
      const float x = out[i] * scale + add;
      out[i] = set.PostWrap ? float(x - 2.0f * std::nearbyint(x / 2.0f)) : std::min(1.0f, std::max(-1.0f, x));
    }
  }

  if (forProcessing) {
    if (BandLimitedActive) {
      std::memcpy(Spectrum, out, sizeof(float) * ZOscN);
      context.FFT->FFT.Forward(Spectrum);
    }
    HarmonicLimit = 2147483647;
  }

  if (Invert) ZArray_NegI_FloatPtr(out, ZOscN);
  return true;
}

void ZOscillator::RenderStepSequencer(const ParameterSetNormal& set, float* out, double depth) const {
  // Counts and shapes outside their ranges would leave the table unwritten
  // or read past the shapes.
  const int n = std::min(StepCount, std::max(1, int(Normal.StepItemCount)));
  int a = 0;
  for (int i = 0; i < n; ++i) {
    const int b = int((i + 1) * double(ZOscN) / n);
    const int len = b - a;
    const double v = set.Item[i] * depth;
    int c = Normal.Types[i];
    if (c < 0 || c >= StepSequencerTypeCount) c = 0;
    if (c == 0) {
      for (int m = 0; m < len; ++m) out[a + m] = float(v);
    } else if (Normal.StepBaseLowest) {
      const float* shape = StepSequencerShapes[c];
      for (int m = 0; m < len; ++m) out[a + m] = float(shape[(m * StepShapeSize) / len] * (v + 1)) - 1.0f;
    } else {
      const float* shape = StepSequencerShapes[c];
      for (int m = 0; m < len; ++m) out[a + m] = float(shape[(m * StepShapeSize) / len] * v);
    }
    a = b;
  }
}

// --- Band-limited tables ------------------------------------------------------------

ZOscillator::ZBandLimited::ZBandLimited(int harmonics)
    : ValueCount(2 * harmonics + 2), Buffer(new float[TableSize + 3 + 8]()) {
  // Sample 0 on a 32-byte boundary, so the transform runs in place.
  const uintptr_t first = reinterpret_cast<uintptr_t>(Buffer.get() + 1);
  Table = reinterpret_cast<float*>((first + 31) & ~uintptr_t(31));
}

bool ZOscillator::ZBandLimited::Initialize(ZFFTTempType& fft, const float* spectrum, char normalize, char invert) {
  const bool noWait = ZIsNoWaitThread();
  ZOscillatorExclusive lock(&Lock, noWait);
  if (!lock.IsHeld()) return false;
  if (Built.load(std::memory_order_acquire)) return true;
  float* t = const_cast<float*>(Table);
  std::memcpy(t, spectrum, sizeof(float) * size_t(ValueCount));
  std::memset(t + ValueCount, 0, sizeof(float) * size_t(TableSize - ValueCount));
  fft.FFT.Inverse(t);
  // The transform's 1/8192 (when the record leaves it out), the
  // normalisation and the inversion in one pass.
  const float unscaled = fft.FFT.GetApplyReciprocal() ? 1.0f : 1.0f / TableSize;
  float factor = unscaled;
  if (normalize) {
    const float peak = ZOscillatorPeak(t, TableSize) * unscaled;
    if (peak > 1e-10f) factor = unscaled / peak;
  }
  if (invert) factor = -factor;
  if (factor != 1.0f)
    for (int i = 0; i < TableSize; ++i) t[i] *= factor;
  t[-1] = t[TableSize - 1];
  t[TableSize] = t[0];
  t[TableSize + 1] = t[1];
  Built.store(true, std::memory_order_release);
  return true;
}

void ZOscillator::ActivateBandLimited() {
  if (BandLimitedActive) return;
  static const double third = std::exp2(1.0 / 3.0);
  BandLimited.AllocateUp(BandLimitedCount);
  for (double d = 5; d < 740; d *= third) BandLimited.Add(new ZBandLimited(std::min(4094, int(d))));
  for (ZBandLimited* entry : BandLimited) mRenderedCount = std::max(mRenderedCount, entry->ValueCount);
  mRenderedSpectrum.reset(new float[size_t(mRenderedCount)]());
  mRenderedValid = false;
  BandLimitedActive = true;
}

void ZOscillator::InvalidateBandLimited() {
  // A render that repeats the shape (a host sending the same value again,
  // automation that moves nothing the spectrum shows) keeps the entries, so
  // the audio thread does not rebuild them every block. Compared by bits:
  // the same render gives the same bits, NaN included.
  if (mRenderedValid && Normalize == mRenderedNormalize && Invert == mRenderedInvert) {
    const auto bits = [](float v) { return std::bit_cast<uint32>(v); };
    int i = 0;
    while (i < mRenderedCount && bits(Spectrum[i]) == bits(mRenderedSpectrum[i])) ++i;
    if (i == mRenderedCount) return;
  }
  for (ZBandLimited* entry : BandLimited) entry->Built.store(false, std::memory_order_release);
  std::memcpy(mRenderedSpectrum.get(), Spectrum, sizeof(float) * size_t(mRenderedCount));
  mRenderedNormalize = Normalize;
  mRenderedInvert = Invert;
  mRenderedValid = true;
}

int ZOscillator::GetBandLimitedIndex20000(double frequency, double sampleRate, char force) const {
  if (!HFO || !(frequency >= 1)) return -1;
  const double n = std::trunc(20000.0 / frequency) + 1;
  if (!force && HarmonicLimit <= n) return -1;
  const double d = std::log(n * 0.2);
  const double e = sampleRate >= 60000 ? 3 * std::ceil(d * 1.4426950408889634) : std::ceil(d * 4.32808512266689);
  if (e < 0) return 0;
  const int count = BandLimited.GetCount();
  if (force) return int(std::min(e, double(count - 1)));
  return e < count ? int(e) : -1;
}

ZOscillator::ZBandLimited* ZOscillator::GetBandLimited(int index) {
  if (index < 0 || index >= BandLimited.GetCount()) return nullptr;
  ZBandLimited* entry = BandLimited[index];
  if (!entry->Built.load(std::memory_order_acquire)) {
    // The oscillator's own FFT record: the audio-rate owner builds without
    // borrowing; another thread building at the same time waits or, on a
    // no-wait thread, reads the full table for now.
    ZOscillatorExclusive lock(&mBandLimitedFFTLock, ZIsNoWaitThread());
    if (!lock.IsHeld()) return nullptr;
    if (!entry->Initialize(mBandLimitedFFT, Spectrum, Normalize, Invert)) return nullptr;
  }
  entry->Used.store(true, std::memory_order_relaxed);
  return entry;
}
