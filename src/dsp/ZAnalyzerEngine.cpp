/*
 * Collects samples into frames, turns each frame into a magnitude spectrum and folds that spectrum
 * into running averages and maxima, from which a 1024-point result is assembled on request.
 * Samples pass through optional input decimation into stage 0. Each full buffer first sends its
 * fresh part, filtered and halved in rate, to the next stage, then is windowed, transformed and
 * handed to that stage's block processors. Results travel the other way: summaries are copied out
 * under the state's lock, mapped to the log axis and cross-faded. Initialize has to come before
 * InitializeState, because stage sizes and frame rates derive from the engine's FFT size and
 * analysis rate.
 */
#include "dsp/ZAnalyzerEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <emmintrin.h>

#include "dsp/ZSmoothingGauss.h"

namespace {
// ln(1e-4) (-80 dB): a frame whose maximum lies below is silence.
constexpr float ZAnalyzerSilenceGate = -9.210340372f;
// ln(1e-10) (-200 dB): the result of an average without frames.
constexpr float ZAnalyzerEmptyAverage = -23.0258503f;
// Lies far below the natural log of the 1e-10 magnitude floor (about -23), so the first frame
// replaces it in every bin that holds a number.
constexpr float ZAnalyzerInitialMaximum = -400.0f;
// Section Qs of an eighth-order Butterworth low-pass built from four second-order sections; the
// input decimation and the stage halving both use them.
constexpr double ZAnalyzerButterworthQ[4] = {2.5629154477, 0.8999762231, 0.6013448869, 0.5097955791};

// Reads v[0] unconditionally, so n must be at least 1. A NaN in v[0] stays the result, because
// every comparison with it is false; a NaN further on is passed over.
float ZAnalyzerMaximumOf(const float* v, int n) {
  float m = v[0];
  for (int i = 1; i < n; ++i) m = v[i] > m ? v[i] : m;
  return m;
}

// 0.5 ln p over n powers (n a multiple of 4), each first raised to 1e-20:
// the exponent split off and a polynomial on the mantissa (relative error
// about 1e-7), four at a time in SSE2 (the baseline). Returns false when a
// power is not finite (the caller then takes the exact route).
bool ZAnalyzerHalfLogs(float* v, int n) {
  const __m128 floor = _mm_set1_ps(1e-20f), largest = _mm_set1_ps(3.0e38f), one = _mm_set1_ps(1.0f);
  const __m128 sqrtHalf = _mm_set1_ps(0.707106781186547524f), half = _mm_set1_ps(0.5f);
  const __m128i mantissa = _mm_set1_epi32(0x807FFFFF), exponentHalf = _mm_set1_epi32(0x3F000000);
  const __m128i bias = _mm_set1_epi32(126), byte = _mm_set1_epi32(0xFF);
  static constexpr float c[9] = {7.0376836292e-2f, -1.1514610310e-1f, 1.1676998740e-1f,
                                 -1.2420140846e-1f, 1.4249322787e-1f, -1.6668057665e-1f,
                                 2.0000714765e-1f, -2.4999993993e-1f, 3.3333331174e-1f};
  __m128 bad = _mm_setzero_ps();
  for (int k = 0; k < n; k += 4) {
    const __m128 raw = _mm_loadu_ps(v + k);
    // Not-less-or-equal is also true for NaN, so infinities, NaN and powers above 3.0e38 all mark
    // their lane.
    bad = _mm_or_ps(bad, _mm_cmpnle_ps(raw, largest));
    bad = _mm_or_ps(bad, _mm_cmpunord_ps(raw, raw));
    // With the floor as second operand a NaN lane becomes the floor. Every x is thus a positive
    // normal number, which the exponent extraction below relies on.
    const __m128 x = _mm_max_ps(raw, floor);
    const __m128i bits = _mm_castps_si128(x);
    // The bias is 126, not 127, because the mantissa is placed in 0.5 ... 1. For x = 8 the
    // exponent field is 130, so e = 4 and m = 0.5.
    __m128 e = _mm_cvtepi32_ps(_mm_sub_epi32(_mm_and_si128(_mm_srli_epi32(bits, 23), byte), bias));
    const __m128 m = _mm_castsi128_ps(_mm_or_si128(_mm_and_si128(bits, mantissa), exponentHalf));
    const __m128 low = _mm_cmplt_ps(m, sqrtHalf);
    // A mantissa below sqrt(1/2) is doubled and its exponent lowered by one, which keeps t within
    // about -0.29 ... 0.41, where the polynomial holds. For x = 8 this gives e = 3 and t = 0, so r
    // = 3 ln 2 = 2.0794 and the stored half is 1.0397.
    e = _mm_sub_ps(e, _mm_and_ps(low, one));
    const __m128 t = _mm_add_ps(_mm_sub_ps(m, one), _mm_and_ps(low, m));
    const __m128 z = _mm_mul_ps(t, t);
    __m128 y = _mm_set1_ps(c[0]);
    for (int i = 1; i < 9; ++i) y = _mm_add_ps(_mm_mul_ps(y, t), _mm_set1_ps(c[i]));
    y = _mm_mul_ps(_mm_mul_ps(y, t), z);
    // ln 2 is split in two: 0.693359375 has few significant bits, so its product with e is exact,
    // and the small remainder is added here among the small terms to limit rounding.
    y = _mm_add_ps(y, _mm_mul_ps(_mm_set1_ps(-2.12194440e-4f), e));
    y = _mm_sub_ps(y, _mm_mul_ps(half, z));
    const __m128 r = _mm_add_ps(_mm_add_ps(t, y), _mm_mul_ps(_mm_set1_ps(0.693359375f), e));
    _mm_storeu_ps(v + k, _mm_mul_ps(half, r));
  }
  return _mm_movemask_ps(bad) == 0;
}

void ZAnalyzerFill(std::vector<float>& v, int n, float value) {
  v.assign(std::size_t(n), value);
}
}  // namespace

// --- Block processors ---------------------------------------------------------

using ZAnalyzer1024 = ZSpectralAnalyzerT<float, 1024>;

// Mean over a ring of the last H frames. A running sum makes the cost per frame independent of H:
// the frame leaving the ring is subtracted as the new one is added. The ring owns its frames as
// raw arrays, freed by Release.
class ZSpectralAnalyzerT<float, 1024>::BlockProcessorAverage : public BlockProcessor {
public:
  ~BlockProcessorAverage() override { Release(); }
  void Initialize(int history, int fftSize, double) override {
    const int bins = fftSize / 2;
    // An unchanged size keeps the frames gathered so far; clearing them is the task of Reset.
    if (bins == mBins && history == int(mHistory.size())) return;
    Release();
    mBins = bins;
    ZAnalyzerFill(mSum, bins, 0);
    mFilled = 0;
    mIndex = 0;
    mHistory.reserve(std::size_t(history));
    // The trailing parentheses zero the frame. Process subtracts a slot before it is first
    // written, so the slot has to start at zero.
    for (int i = 0; i < history; ++i) mHistory.push_back(new float[std::size_t(bins)]());
  }
  void Reset(char) override {
    // Frames from mFilled on were not written since they were last zeroed
    // (the index runs from 0 and mFilled counts up with it).
    for (int i = 0; i < mFilled && i < int(mHistory.size()); ++i)
      std::fill(mHistory[std::size_t(i)], mHistory[std::size_t(i)] + mBins, 0.0f);
    mFilled = 0;
    mIndex = 0;
    std::fill(mSum.begin(), mSum.end(), 0.0f);
  }
  void Process(const float* x, int bins) override {
    const int h = int(mHistory.size());
    if (h == 0 || bins != mBins) return;
    float* old = mHistory[std::size_t(mIndex)];
    float* sum = mSum.data();
    // Must run before the copy below, which overwrites the outgoing frame. With H = 3 the fourth
    // frame replaces slot 0, and the sum then covers frames 2 to 4.
    for (int i = 0; i < bins; ++i) sum[i] = sum[i] - old[i] + x[i];
    std::memcpy(old, x, sizeof(float) * std::size_t(bins));
    mIndex = (mIndex + 1) % h;
    mFilled = std::min(mFilled + 1, h);
  }
  void Get(float* out, int bins) override {
    const int n = std::min(bins, mBins);
    if (mFilled == 0) {
      std::fill(out, out + n, ZAnalyzerEmptyAverage);
      return;
    }
    // Divides by the frames received, not by the ring's length, so a partly filled ring gives a
    // true mean: 4 frames out of 10 use the factor 0.25.
    const float f = 1.0f / float(mFilled);
    for (int i = 0; i < n; ++i) out[i] = mSum[std::size_t(i)] * f;
  }
  int GetHistoryLength() const { return int(mHistory.size()); }

private:
  void Release() {
    for (float* frame : mHistory) delete[] frame;
    mHistory.clear();
  }
  std::vector<float> mSum;
  std::vector<float*> mHistory;
  int32 mFilled = 0;
  int32 mIndex = 0;
};

// Mean of all frames since the last reset that pass the silence gate, kept as a sum and a count.
// The gate is a natural-log level; linear magnitudes are not negative and therefore pass it.
class ZSpectralAnalyzerT<float, 1024>::BlockProcessorAverageInfinite : public BlockProcessor {
public:
  void Initialize(int, int fftSize, double) override {
    if (fftSize / 2 == mBins) return;
    mBins = fftSize / 2;
    ZAnalyzerFill(mSum, mBins, 0);
    mCount = 0;
  }
  void Reset(char) override {
    std::fill(mSum.begin(), mSum.end(), 0.0f);
    mCount = 0;
  }
  void Process(const float* x, int bins) override {
    // An empty frame has to leave here, since the maximum search below reads the first element.
    if (bins != mBins || bins <= 0) return;
    // Silence, and a frame whose maximum is not a number, are skipped.
    if (!(ZAnalyzerMaximumOf(x, bins) >= ZAnalyzerSilenceGate)) return;
    float* sum = mSum.data();
    for (int i = 0; i < bins; ++i) sum[i] += x[i];
    ++mCount;
  }
  void Get(float* out, int bins) override {
    const int n = std::min(bins, mBins);
    if (mCount == 0) {
      std::fill(out, out + n, ZAnalyzerEmptyAverage);
      return;
    }
    const float f = 1.0f / float(mCount);
    for (int i = 0; i < n; ++i) out[i] = mSum[std::size_t(i)] * f;
  }

private:
  std::vector<float> mSum;
  int32 mCount = 0;
};

// Peak hold that sinks by a fixed step per frame. In the log domain a constant step is a constant
// fall in dB.
class ZSpectralAnalyzerT<float, 1024>::BlockProcessorMaximum : public BlockProcessor {
public:
  void Initialize(int, int fftSize, double framesPerSecond) override {
    if (fftSize / 2 != mBins) {
      mBins = fftSize / 2;
      ZAnalyzerFill(mMaximum, mBins, ZAnalyzerInitialMaximum);
    }
    // One unit per second: at 50 frames per second each frame lowers the hold by 0.02, which for
    // natural logs is about 8.7 dB per second. It is set outside the size test because the frame
    // rate can change while the FFT size stays the same.
    mDecay = float(-1.0 / framesPerSecond);
  }
  void Reset(char) override { std::fill(mMaximum.begin(), mMaximum.end(), ZAnalyzerInitialMaximum); }
  void Process(const float* x, int bins) override {
    if (bins != mBins) return;
    float* m = mMaximum.data();
    const float d = mDecay;
    for (int i = 0; i < bins; ++i) {
      const float v = m[i] + d;
      // The old value sinks before the comparison. A NaN input fails the test and leaves the
      // sunken value in place.
      m[i] = x[i] > v ? x[i] : v;
    }
  }
  void Get(float* out, int bins) override {
    std::memcpy(out, mMaximum.data(), sizeof(float) * std::size_t(std::min(bins, mBins)));
  }
  float GetDecay() const { return mDecay; }

private:
  std::vector<float> mMaximum;
  float mDecay = 0;
};

class ZSpectralAnalyzerT<float, 1024>::BlockProcessorMaximumInfinite : public BlockProcessor {
public:
  void Initialize(int, int fftSize, double) override {
    if (fftSize / 2 == mBins) return;
    mBins = fftSize / 2;
    ZAnalyzerFill(mMaximum, mBins, ZAnalyzerInitialMaximum);
  }
  void Reset(char) override { std::fill(mMaximum.begin(), mMaximum.end(), ZAnalyzerInitialMaximum); }
  void Process(const float* x, int bins) override {
    if (bins != mBins) return;
    float* m = mMaximum.data();
    for (int i = 0; i < bins; ++i) m[i] = x[i] > m[i] ? x[i] : m[i];
  }
  void Get(float* out, int bins) override {
    std::memcpy(out, mMaximum.data(), sizeof(float) * std::size_t(std::min(bins, mBins)));
  }

private:
  std::vector<float> mMaximum;
};

// Shows how far each bin's peak rises above its own mean, moved so that the highest point sits at
// the level of the held maximum.
class ZSpectralAnalyzerT<float, 1024>::BlockProcessorMaximumMinusAverageInfinite : public BlockProcessor {
public:
  void Initialize(int, int fftSize, double) override {
    if (fftSize / 2 == mBins) return;
    mBins = fftSize / 2;
    ZAnalyzerFill(mSum, mBins, 0);
    ZAnalyzerFill(mMaximum, mBins, ZAnalyzerInitialMaximum);
    mCount = 0;
  }
  void Reset(char) override {
    std::fill(mSum.begin(), mSum.end(), 0.0f);
    std::fill(mMaximum.begin(), mMaximum.end(), ZAnalyzerInitialMaximum);
    mCount = 0;
  }
  void Process(const float* x, int bins) override {
    if (bins != mBins || bins <= 0) return;
    // Silence is kept out of the mean only; the maximum below takes every frame.
    if (ZAnalyzerMaximumOf(x, bins) >= ZAnalyzerSilenceGate) {
      float* sum = mSum.data();
      for (int i = 0; i < bins; ++i) sum[i] += x[i];
      ++mCount;
    }
    float* m = mMaximum.data();
    for (int i = 0; i < bins; ++i) m[i] = x[i] > m[i] ? x[i] : m[i];
  }
  void Get(float* out, int bins) override {
    const int n = std::min(bins, mBins);
    if (n <= 0) return;
    const float f = mCount ? 1.0f / float(mCount) : 0.0f;
    for (int i = 0; i < n; ++i) {
      const float average = mCount ? mSum[std::size_t(i)] * f : ZAnalyzerEmptyAverage;
      out[i] = mMaximum[std::size_t(i)] - average;
    }
    // Example: maxima -2 and -5 with means -4 and -6 differ by 2 and 1; the shift is -2 - 2 = -4,
    // giving -2 and -3. With no counted frame the constant average cancels out here and the maxima
    // themselves come back, up to rounding.
    const float shift = ZAnalyzerMaximumOf(mMaximum.data(), n) - ZAnalyzerMaximumOf(out, n);
    for (int i = 0; i < n; ++i) out[i] += shift;
  }

private:
  std::vector<float> mSum;
  std::vector<float> mMaximum;
  int32 mCount = 0;
};

// The caller owns the new processor; State deletes it in ClearStage or its destructor. The plain
// average has no case of its own and comes from the default.
ZAnalyzer1024::BlockProcessor* ZAnalyzer1024::BlockProcessorType::Create(int type) {
  switch (type) {
    case ZSpectralAnalyzerBlockProcessorType::AverageInfinite:
      return new BlockProcessorAverageInfinite;
    case ZSpectralAnalyzerBlockProcessorType::Maximum:
      return new BlockProcessorMaximum;
    case ZSpectralAnalyzerBlockProcessorType::MaximumInfinite:
      return new BlockProcessorMaximumInfinite;
    case ZSpectralAnalyzerBlockProcessorType::MaximumMinusAverageInfinite:
      return new BlockProcessorMaximumMinusAverageInfinite;
    default:
      return new BlockProcessorAverage;
  }
}

// --- Listeners and states --------------------------------------------------------

ZAnalyzer1024::Listener::~Listener() {
  // Listener and State each hold pointers to the other, so whichever is destroyed first unlinks
  // itself from the survivor. A double registration made two entries on both sides, and each pass
  // removes one.
  for (std::vector<Listener*>* list : mRegistrations) {
    auto it = std::find(list->begin(), list->end(), this);
    if (it != list->end()) list->erase(it);
  }
}

ZAnalyzer1024::State::~State() {
  for (Listener* listener : Listeners) {
    auto& registrations = listener->mRegistrations;
    auto it = std::find(registrations.begin(), registrations.end(), &Listeners);
    if (it != registrations.end()) registrations.erase(it);
  }
  for (int s = 0; s < StageCount; ++s)
    for (BlockProcessor*& p : Stages[s].Processors) {
      delete p;
      p = nullptr;
    }
}

// InitializeState already holds this lock when it calls here, so the lock has to admit nested
// entry by the same thread. The stage's input starts afresh, while a processor whose size is
// unchanged may keep what it has accumulated.
void ZAnalyzer1024::State::InitializeStage(int stage, int history, int fftSize, double framesPerSecond) {
  ZLockerT<1> locker(this, true, 1);
  StageInput& input = Inputs[stage];
  input.Buffer.assign(std::size_t(fftSize), 0.0f);
  input.Fill = 0;
  for (ZFilterState& f : input.Filters) f = ZFilterState();
  mHistory[stage] = history;
  for (BlockProcessor* p : Stages[stage].Processors)
    if (p) p->Initialize(history, fftSize, framesPerSecond);
}

void ZAnalyzer1024::State::ClearStage(int stage) {
  ZLockerT<1> locker(this, true, 1);
  // Swapping with an empty vector releases the memory, which clear() need not do. The empty buffer
  // also marks the stage as unused: Cascade returns when its target is not sized to the FFT.
  std::vector<float>().swap(Inputs[stage].Buffer);
  Inputs[stage].Fill = 0;
  mHistory[stage] = 0;
  for (BlockProcessor*& p : Stages[stage].Processors) {
    delete p;
    p = nullptr;
  }
}

// The listener stores the address of the Listeners member itself. State cannot be copied or moved,
// so that address holds for the state's lifetime.
void ZAnalyzer1024::State::RegisterListener(Listener& listener) {
  Listeners.push_back(&listener);
  listener.mRegistrations.push_back(&Listeners);
}

// --- Engine ------------------------------------------------------------------------

ZAnalyzer1024::ZSpectralAnalyzerT() {
  Colors.Colors[0] = ZColor(0, 0, 0, 0);
  Colors.Colors[1] = ZColor(20, 60, 120, 255);
  Colors.Colors[2] = ZColor(190, 110, 0, 255);
  Colors.Colors[3] = ZColor(255, 190, 0, 255);
  Colors.Colors[4] = ZColor(255, 255, 255, 255);
}

ZAnalyzer1024::~ZSpectralAnalyzerT() = default;

// Yields 1 up to 100 kHz, and for NaN through the negated test; above that a power of two that
// leaves at least 50 kHz. Example: 192000 gives 3, rounded up to 4; 48000 would be too low, so the
// factor is 2 and the analysis runs at 96000.
int ZAnalyzer1024::DecimationFactorFor(double rate) {
  if (!(rate > 100000)) return 1;
  // Bounds the value before the cast, which is undefined for a double outside the integer's range.
  const long long r = rate < 1e15 ? (long long)rate : 1000000000000000LL;
  long long f = r / 50000;
  if (r >= 150000) {
    long long p = 1;
    while (p < f) p <<= 1;
    f = p;
  }
  if (rate / double(f) < 50000) f /= 2;
  return int(std::max<long long>(1, std::min<long long>(f, 1 << 20)));
}

void ZAnalyzer1024::Initialize(double rate, int fftSize, int maxFrequency, double timeResolution) {
  // Comes first because it throws for an unsupported size; the members set below are then still
  // unchanged.
  mFFT.SetSize(fftSize);
  mInputRate = rate;
  mDecimation = DecimationFactorFor(rate);
  // The 24900 Hz cutoff lies just under 25000 Hz, half the lowest rate that DecimationFactorFor
  // leaves when it decimates.
  if (mDecimation > 1) {
    for (int i = 0; i < SectionCount; ++i)
      mInputFilters[i].Initialize(ZFilterType::LowPass, 0, 24900, double(float(rate)), ZAnalyzerButterworthQ[i]);
  }
  mAnalysisRate = rate / mDecimation;
  const int n = fftSize;
  // Shortest window: 20 ms of samples, or the whole frame if that is shorter.
  const int g = std::min(n, int(0.02 * mAnalysisRate));
  const double t = std::min(1.0, std::max(0.0, timeResolution));
  // The length falls with the square of 1 - t, from the full frame at t = 0 to g at t = 1. With n
  // = 4096 at 48 kHz, g is 960, and t = 0.5 gives 960 + 0.25 * 3136 = 1744.
  int length = g + int((1 - t) * (1 - t) * (n - g));
  length = std::max(g, std::min(n, length));
  if (length < 1) length = std::min(n, 1);
  if (length != mWindow.GetLength()) mWindow.Initialize(length, mWindow.GetType(), false);
  // Dividing by the window's sum keeps levels comparable when the window's length or type changes.
  mWindowNormalisation = mWindow.GetSum() != 0 ? 1.0f / mWindow.GetSum() : 1.0f;
  mFrame.assign(std::size_t(n), 0.0f);
  mMagnitudes.assign(std::size_t(n / 2), 0.0f);
  mCascade.resize(std::size_t(n));
  mConvertor.Initialize(n, Points, mAnalysisRate, 20, maxFrequency);
  // A cutoff of 1 at a rate of 4 is a ratio, a quarter of the stage's own rate and so half the
  // rate after halving. One set of coefficients therefore serves every stage; the filter memories
  // live in each StageInput.
  for (int i = 0; i < SectionCount; ++i) mStageFilters[i].Initialize(ZFilterType::LowPass, 0, 1, 4, ZAnalyzerButterworthQ[i]);
  const float* f = mConvertor.GetFrequencies();
  // Each stage gets a table for its own stretch of the axis, with end frequencies read from the
  // full table, so mConvertor must be initialised before this. Stage 0 covers points 613 to 1023,
  // which is 411 points.
  for (int s = 0; s < StageCount; ++s)
    mStageConvertors[s].Initialize(n, StageHighest[s] - StageLowest[s] + 1, mAnalysisRate / double(1 << s),
                                   f[StageLowest[s]], f[StageHighest[s]]);
}

void ZAnalyzer1024::SetWindowType(int type) {
  if (type == mWindow.GetType()) return;
  mWindow.Initialize(std::max(mWindow.GetLength(), 0), type, false);
  mWindowNormalisation = mWindow.GetSum() != 0 ? 1.0f / mWindow.GetSum() : 1.0f;
}

// Depends on the decimation factor, so it has to follow Initialize. The buffer grows but does not
// shrink.
void ZAnalyzer1024::PrepareBlock(int maxBlock) {
  if (mDecimation > 1 && int(mDecimated.size()) < maxBlock) mDecimated.resize(std::size_t(maxBlock));
}

void ZAnalyzer1024::InitializeState(State& state, const StateSettings& settings) {
  ZLockerT<1> locker(&state, true, 1);
  const int n = mFFT.GetSize();
  state.AveragingTime = settings.AveragingTime;
  state.Staged = settings.Staged;
  state.LogDomain = settings.LogDomain;
  // The upper limit 1 - 1/n leaves at least one fresh sample per frame; without it the hop, and
  // with it the frame rate's divisor below, could reach zero.
  const double overlap = std::min(std::max(settings.Overlap, 0.0), 1.0 - 1.0 / std::max(n, 1));
  // Rounded down to a multiple of 4: n = 2048 with overlap 0.3 gives 614, then 612.
  state.OverlapSamples = (int(n * overlap) / 4) * 4;
  const int stages = settings.Staged ? StageCount : 1;
  for (int t = 0; t < TypeCount; ++t) {
    for (int s = 0; s < StageCount; ++s) {
      BlockProcessor*& p = state.Stages[s].Processors[t];
      // A wanted processor that already exists is kept, so its history can survive a change of
      // settings. Unwanted ones are deleted; wanted types in stages beyond the active count are
      // left to ClearStage below.
      if (settings.ProcessorTypes[t] && s < stages) {
        if (!p) p = BlockProcessorType::Create(t);
      } else if (s < stages || !settings.ProcessorTypes[t]) {
        delete p;
        p = nullptr;
      }
    }
  }
  for (int s = 0; s < stages; ++s) {
    const double fps = (mAnalysisRate / double(1 << s)) / ((1 - overlap) * n);
    const double h = settings.AveragingTime * fps;
    // Stages run at halved rates, so one averaging time means fewer frames further down. At 48
    // kHz, n = 4096, overlap 0.75 and 0.5 s, stage 0 has 46.875 frames per second and keeps 23;
    // stage 4 comes to 1.46 and keeps 1. The upper bound is tested before the conversion to int.
    int history = h < 2 ? 1 : (h < 1 << 24 ? int(h) : 1 << 24);
    // A windowed average keeps at most 2^24 values per stage.
    if (double(history) * (n / 2) > double(1 << 24)) history = std::max(1, (1 << 24) / std::max(n / 2, 1));
    state.InitializeStage(s, history, n, fps);
  }
  for (int s = stages; s < StageCount; ++s) state.ClearStage(s);
}

// Clears the summaries only. Input buffers, fill levels and filter memories stay, so the next
// frame can still contain samples from before the reset.
void ZAnalyzer1024::ResetState(State& state) {
  ZLockerT<1> locker(&state, true, 1);
  const int stages = state.Staged ? StageCount : 1;
  for (int t = 0; t < TypeCount; ++t)
    for (int s = 0; s < stages; ++s)
      if (BlockProcessor* p = state.Stages[s].Processors[t]) p->Reset(char(state.LogDomain));
}

void ZAnalyzer1024::ProcessSamples(State& state, const float* samples, int count) {
  if (count <= 0 || !samples || mFFT.GetSize() == 0) return;
  if (!state.IsInitialized()) InitializeState(state, StateSettings());
  const int f = mDecimation;
  if (f < 2) {
    ProcessStage0(state, samples, count);
    return;
  }
  if (int(mDecimated.size()) < count) mDecimated.resize(std::size_t(count));
  float* d = mDecimated.data();
  // Every input sample has to pass the filter, even those dropped below: the recursive sections
  // need the full stream, and dropping unfiltered samples would fold high frequencies into the
  // spectrum.
  ZFilterMultiProcessSamplesPtr(mInputFilters, state.InputFilters, SectionCount, samples, d, count, 0);
  // Keep every f-th filtered sample; the phase carries over so no sample is
  // lost between blocks whose length is not a multiple of f.
  int kept = 0;
  int phase = state.DecimationPhase;
  for (int i = 0; i < count; ++i) {
    // Compacts in place; kept does not exceed i, so no unread sample is overwritten. With f = 4 a
    // block of 10 keeps samples 0, 4 and 8 and ends at phase 2, and the next block first keeps its
    // sample 2.
    if (phase == 0) d[kept++] = d[i];
    if (++phase == f) phase = 0;
  }
  state.DecimationPhase = phase;
  ProcessStage0(state, d, kept);
}

void ZAnalyzer1024::ProcessStage0(State& state, const float* samples, int count) {
  const int n = mFFT.GetSize();
  StageInput& input = state.Inputs[0];
  // A state still sized for another FFT length ignores its input until InitializeState runs again.
  if (int(input.Buffer.size()) != n) return;
  while (count > 0) {
    const int m = std::min(count, n - input.Fill);
    std::memcpy(input.Buffer.data() + input.Fill, samples, sizeof(float) * std::size_t(m));
    input.Fill += m;
    samples += m;
    count -= m;
    // ProcessBuffer lowers Fill to the overlap, which is at most n - 1, so each turn of the loop
    // has room for at least one sample.
    if (input.Fill >= n) ProcessBuffer(state, 0);
  }
}

void ZAnalyzer1024::ProcessBuffer(State& state, int stage) {
  const int n = mFFT.GetSize();
  if (!state.IsInitialized()) InitializeState(state, StateSettings());
  StageInput& input = state.Inputs[stage];
  if (int(input.Buffer.size()) != n) return;
  const int ov = std::min(std::max(state.OverlapSamples, 0), n - 1);
  const int hop = n - ov;
  // Runs before the lock attempt, so deeper stages receive their samples even when this frame is
  // skipped, and before the buffer is shifted below. A hop of 1 has no pair of samples to halve.
  if (stage <= 3 && state.Staged && hop >= 2) Cascade(state, stage, hop);
  {
    // The drawing side may be copying results out: then this frame goes
    // unanalysed rather than the audio thread waiting.
    ZTryLocker locker(&state, 1);
    if (locker.IsHeld()) {
      AnalyseFrame(state, stage);
      // Deeper stages have finished by now, since Cascade ran first, so during the callback
      // mMagnitudes holds the spectrum of stage 0.
      if (stage == 0)
        for (Listener* listener : state.Listeners) listener->BlockProcessed(state);
    }
  }
  float* b = input.Buffer.data();
  // Source and destination overlap whenever the overlap is longer than the hop, hence memmove.
  std::memmove(b, b + hop, sizeof(float) * std::size_t(ov));
  input.Fill = ov;
}

// Passes on the last hop samples of the buffer, because once the stream runs the ones before them
// were already in the previous frame. With n = 4096 and an overlap of 3072, stage 1 gains 512
// samples per frame of stage 0 and completes a frame of its own every second time.
void ZAnalyzer1024::Cascade(State& state, int stage, int hop) {
  const int n = mFFT.GetSize();
  StageInput& from = state.Inputs[stage];
  StageInput& to = state.Inputs[stage + 1];
  if (int(to.Buffer.size()) != n) return;
  const float* fresh = from.Buffer.data() + (n - hop);
  const int half = hop / 2;
  int produced = 0;
  float* work = mCascade.data();
  while (produced < half) {
    // Limited by the room left in the next buffer, so a hop may be split; the filter memory in
    // from.Filters carries across the pieces.
    const int m = std::min(half - produced, n - to.Fill);
    ZFilterMultiProcessSamplesPtr(mStageFilters, from.Filters, SectionCount, fresh + 2 * produced, work, 2 * m, 0);
    float* dst = to.Buffer.data() + to.Fill;
    for (int i = 0; i < m; ++i) dst[i] = work[2 * i];
    to.Fill += m;
    produced += m;
    // May recurse down to the last stage, and each level uses the same mCascade. That works
    // because this piece has already been copied out of it.
    if (to.Fill >= n) ProcessBuffer(state, stage + 1);
  }
}

void ZAnalyzer1024::AnalyseFrame(State& state, int stage) {
  const int n = mFFT.GetSize();
  const int length = std::min(mWindow.GetLength(), n);
  const float* w = mWindow.GetData();
  const float* b = state.Inputs[stage].Buffer.data();
  float* frame = mFrame.data();
  // The window covers the oldest samples of the frame and zeros fill the rest. Working in mFrame
  // leaves the state's buffer intact, which the overlap shift still needs.
  for (int i = 0; i < length; ++i) frame[i] = b[i] * w[i];
  std::fill(frame + length, frame + n, 0.0f);
  mFFT.Forward(frame);
  ProcessBuffer(state, frame, stage);
}

// Bin k from 1 up is the pair at 2k and 2k + 1; bin 0 is the single real value in slot 0.
void ZAnalyzer1024::ProcessBuffer(State& state, float* spectrum, int stage) {
  const int n = mFFT.GetSize();
  const int bins = n / 2;
  float* m = mMagnitudes.data();
  const float norm = mWindowNormalisation;
  spectrum[1] = 0;
  // Peak detection compares and scales linear magnitudes, so the shortcut through powers applies
  // only while it is off.
  if (state.LogDomain && !(PeakDetection > 1e-10)) {
    // ln |X| = ln(|X|^2) / 2: no square root, one fast logarithm per bin;
    // the floor 1e-10 on magnitudes is 1e-20 on powers.
    const float norm2 = norm * norm;
    m[0] = spectrum[0] * spectrum[0] * norm2;
    for (int k = 1; k < bins; ++k) {
      const float re = spectrum[2 * k], im = spectrum[2 * k + 1];
      m[k] = (re * re + im * im) * norm2;
    }
    // The vector routine takes groups of four; up to three remaining bins go through std::log with
    // the same floor.
    const int whole = bins & ~3;
    bool usual = ZAnalyzerHalfLogs(m, whole);
    for (int k = whole; k < bins; ++k) {
      usual = usual && m[k] <= 3.0e38f;
      m[k] = 0.5f * std::log(std::max(m[k], 1e-20f));
    }
    if (!usual) {
      // Overflowing or not-a-number frames take the exact route.
      m[0] = std::log(std::max(std::fabs(spectrum[0]) * norm, 1e-10f));
      for (int k = 1; k < bins; ++k) {
        const float re = spectrum[2 * k], im = spectrum[2 * k + 1];
        const float v = std::sqrt(re * re + im * im) * norm;
        m[k] = std::log(v < 1e-10f ? 1e-10f : v);
      }
    }
  } else {
    m[0] = std::fabs(spectrum[0]) * norm;
    for (int k = 1; k < bins; ++k) {
      const float re = spectrum[2 * k], im = spectrum[2 * k + 1];
      m[k] = std::sqrt(re * re + im * im) * norm;
    }
    if (PeakDetection > 1e-10) {
      const float top = ZAnalyzerMaximumOf(m, bins);
      const float threshold = float(top * std::pow(10.0, PeakDetectionThreshold / 20));
      // The attenuation outside peaks is 120 dB times the setting: 0.5 gives a factor of 0.001, or
      // -60 dB.
      const float a = float(std::pow(10.0, -6 * PeakDetection));
      int from = 0;
      if (n >= 10) {
        const int last = std::max(bins, 5) - 3;
        for (int k = 2; k <= last && k + 2 < bins; ++k) {
          // A peak needs two rising steps before it and two falling steps after it, above the
          // threshold. Scaling in place does not upset later tests: the next possible peak is at
          // least three bins on and reads bins from k + 1, which are still unscaled.
          if (m[k] > threshold && m[k] > m[k - 1] && m[k] > m[k + 1] && m[k - 1] > m[k - 2] && m[k + 1] > m[k + 2]) {
            for (int j = from; j < k; ++j) m[j] *= a;
            from = k + 1;
          }
        }
      }
      for (int j = from; j < bins; ++j) m[j] *= a;
    }
    if (state.LogDomain)
      for (int k = 0; k < bins; ++k) m[k] = std::log(m[k] < 1e-10f ? 1e-10f : m[k]);
  }
  for (BlockProcessor* p : state.Stages[stage].Processors)
    if (p) p->Process(m, bins);
}

// Neighbouring stages get weights that add up to 1 at each shared point. Stages 0 and 1 share
// points 613 to 818, 206 in all: at 716, k is 103, so each counts one half. The values are
// logarithms, so this blends levels in dB.
void ZAnalyzer1024::PerformStageCrossFade(float* scratch, int s) {
  const int* B = BandBoundaries;
  if (s <= 3) {
    const int count = B[s + 1] - B[s + 2] + 1;
    for (int k = 0; k < count; ++k) scratch[B[s + 2] + k] *= float(k) / float(count);
  }
  if (s >= 1) {
    const int count = B[s] - B[s + 1] + 1;
    for (int k = 0; k < count; ++k) scratch[B[s + 1] + k] *= 1 - float(k) / float(count);
  }
}

void ZAnalyzer1024::ResultScratch::Reserve(int fftSize) {
  const int bins = std::max(fftSize / 2, 1);
  if (int(Summaries.size()) < StageCount * bins) Summaries.resize(std::size_t(StageCount * bins));
  if (int(Work.size()) < bins + 2) Work.resize(std::size_t(bins + 2));
  if (int(Deharmonize.size()) < bins) Deharmonize.resize(std::size_t(bins));
}

void ZAnalyzer1024::GetResults(State& state, Result& result, int type, double deharmonize) {
  thread_local ResultScratch scratch;
  scratch.Reserve(mFFT.GetSize());
  GetResults(state, result, type, deharmonize, scratch);
}

void ZAnalyzer1024::GetResults(State& state, Result& result, int type, double deharmonize, ResultScratch& memory) {
  result.Clear();
  if (type < 0 || type >= TypeCount) return;
  const int n = mFFT.GetSize();
  const int bins = n / 2;
  if (bins <= 0) return;
  // Scratch that is too small leaves the result cleared instead of being enlarged, which keeps
  // this overload free of allocation for callers on the audio thread.
  if (int(memory.Summaries.size()) < StageCount * bins || int(memory.Deharmonize.size()) < bins) return;
  // Summaries are copied out under the state's lock; everything else runs
  // in the caller's memory.
  float* summaries = memory.Summaries.data();
  bool present[StageCount] = {};
  bool staged, logDomain;
  {
    ZLockerT<1> locker(&state, true, 1);
    // Both flags are copied under the lock, so they match the summaries taken with them even if
    // the state is set up anew afterwards.
    staged = state.Staged;
    logDomain = state.LogDomain;
    const int stages = staged ? StageCount : 1;
    for (int s = 0; s < stages; ++s) {
      BlockProcessor* p = state.Stages[s].Processors[type];
      if (!p || p->GetBinCount() != bins) continue;
      p->Get(summaries + s * bins, bins);
      present[s] = true;
    }
  }
  // Works on the stage's summary in place, so it may run once per stage and call. Logs become
  // linear first, as the harmonic weighting and the axis conversion take magnitudes.
  const auto prepare = [&](int s, const ZLogScaleConvertor<float>& convertor, float* out) {
    float* m = summaries + s * bins;
    if (logDomain)
      for (int k = 0; k < bins; ++k) m[k] = std::exp(m[k]);
    PerformDeharmonize(m, bins, deharmonize, memory.Deharmonize.data());
    if (int(memory.Work.size()) < convertor.GetWorkLength()) return false;
    convertor.ConvertMagnitudes<float, float>(m, out, 1, 0, memory.Work.data());
    return true;
  };
  float* r = result.GetData();
  if (!staged) {
    if (present[0] && mConvertor.GetCount() == Points) prepare(0, mConvertor, r);
    return;
  }
  float scratch[Points];
  for (int s = 0; s < StageCount; ++s) {
    if (!present[s]) continue;
    const ZLogScaleConvertor<float>& convertor = mStageConvertors[s];
    const int lo = StageLowest[s], hi = StageHighest[s];
    if (convertor.GetCount() != hi - lo + 1) continue;
    std::fill(scratch, scratch + Points, 0.0f);
    if (!prepare(s, convertor, scratch + lo)) continue;
    for (int i = 0; i < Points; ++i) scratch[i] = std::log(scratch[i] < 1e-10f ? 1e-10f : scratch[i]);
    if (s >= 1) {
      // The lift is added to natural logs, so it multiplies the magnitude: about 1.37 per stage,
      // or 3.54 for stage 4.
      const float lift = float(s) * 0.31622776f;
      for (int i = lo; i <= hi; ++i) scratch[i] += lift;
    }
    PerformStageCrossFade(scratch, s);
    // Adds weighted logarithms, so r has to start from the Clear at the top; the exponential below
    // turns the sum back into magnitudes.
    for (int i = lo; i <= hi; ++i) r[i] += scratch[i];
  }
  for (int i = 0; i < Points; ++i) r[i] = std::exp(r[i]);
}

void ZAnalyzer1024::PerformDeharmonize(float* v, int n, double amount, float* scratch) {
  if (amount <= 1e-10 || n <= 0) return;
  const float top = ZAnalyzerMaximumOf(v, n);
  // Leaves a nearly silent spectrum untouched, as well as one whose maximum is NaN.
  if (!(top > 1e-5f)) return;
  float stack[1024];
  thread_local std::vector<float> heap;
  float* c = scratch ? scratch : stack;
  if (!scratch && n > 1024) {
    if (int(heap.size()) < n) heap.resize(std::size_t(n));
    c = heap.data();
  }
  // The weights must come from the unmodified spectrum, since v is rewritten while the loops run
  // and is scaled twice.
  std::memcpy(c, v, sizeof(float) * std::size_t(n));
  const float g = float(std::pow(1 - amount, 16));
  const auto at = [&](int i) { return i < n ? c[i] : 0.0f; };
  if (n < 2) {
    v[0] *= g;
    v[0] *= g;
  } else {
    const int t = (n - 2) / 2;
    for (int i = 1; i <= t + 1 && i < n; ++i) {
      const float S = at(2 * i - 1) + at(2 * i);
      const float C = v[i] * S;
      // Equals v * (g + S * (1 - g)): the more energy sits around twice the frequency, the more of
      // the bin survives. With amount 0.1, g is 0.185; v = 0.5 and S = 0.4 give C = 0.2 and a
      // result of about 0.256.
      v[i] = (v[i] - C) * g + C;
    }
    v[0] *= g;
    // Twice the frequency of these bins lies past the spectrum's end, so they have no supporting
    // energy and take the full reduction. The second pass does the same for three times the
    // frequency.
    for (int i = t + 2; i < n; ++i) v[i] *= g;
    const int u = (n - 2) / 3;
    for (int i = 1; i <= u + 1 && i < n; ++i) {
      const float S = at(3 * i - 2) + at(3 * i - 1) + at(3 * i);
      const float C = v[i] * S;
      v[i] = (v[i] - C) * g + C;
    }
    v[0] *= g;
    for (int i = u + 2; i < n; ++i) v[i] *= g;
  }
  const float now = ZAnalyzerMaximumOf(v, n);
  if (now > 1e-20f) {
    // Restores the original maximum, so the process changes the balance between bins and not the
    // overall peak level.
    const float f = top / now;
    for (int i = 0; i < n; ++i) v[i] *= f;
  }
}
