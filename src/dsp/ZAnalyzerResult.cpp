// Result records and the post-processing on their way to the screen.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "data/ZMemoryStream.h"
#include "data/ZXmlStore.h"
#include "dsp/ZInterpolation.h"
#include "dsp/ZSmoothingGauss.h"
#include "dsp/ZAnalyzerEngine.h"

using ZAnalyzerResult1024 = ZFFTState<1024, float, -200>;

void ZAnalyzerResult1024::Clear() { std::fill(Values, Values + Count, 0.0f); }

void ZAnalyzerResult1024::ConvertToLog() {
  // Values below FloorAmplitude are raised to it first, so a zero or negative bin never reaches
  // log and the result is bounded below by log(FloorAmplitude).
  for (float& v : Values) v = std::log(v < FloorAmplitude ? FloorAmplitude : v);
}

void ZAnalyzerResult1024::ConvertTodB() {
  // 8.685889 is 20 / ln 10, so this gives 20·log10 of the clamped amplitude; an amplitude of 10
  // gives 20 dB.
  for (float& v : Values) v = std::log(v < FloorAmplitude ? FloorAmplitude : v) * 8.685889f;
}

void ZAnalyzerResult1024::Store(ZXmlStore& store) {
  ZXmlItem& item = store.GetItem();
  if (store.IsSaving()) {
    // Each float is written as its raw bit pattern, lowest byte first, independent of the host
    // byte order.
    uint8 bytes[Count * 4];
    for (int i = 0; i < Count; ++i) {
      uint32 w;
      std::memcpy(&w, &Values[i], 4);
      for (int b = 0; b < 4; ++b) bytes[4 * i + b] = uint8(w >> (8 * b));
    }
    item.SetValue(bytes, sizeof bytes, 0);
    return;
  }
  ZMemoryStream stream;
  item.GetValue(stream, 0);
  const int64 size = stream.GetSize();
  // Fewer than 4 bytes leaves the current values untouched, and trailing bytes past a multiple of
  // four are ignored.
  if (size < 4) return;
  const int64 count = size / 4;
  const uint8* bytes = stream.GetData();
  const auto read = [bytes](int64 i) {
    const uint32 w = uint32(bytes[4 * i]) | uint32(bytes[4 * i + 1]) << 8 | uint32(bytes[4 * i + 2]) << 16 |
                     uint32(bytes[4 * i + 3]) << 24;
    float f;
    std::memcpy(&f, &w, 4);
    return f;
  };
  if (count == Count) {
    for (int i = 0; i < Count; ++i) Values[i] = read(i);
    return;
  }
  if (count > INT32_MAX / 4) return;
  std::vector<float> stored(static_cast<std::size_t>(count));
  for (int64 i = 0; i < count; ++i) stored[std::size_t(i)] = read(i);
  // A record of another length, for example 512 floats, is resampled onto the 1024 bins instead of
  // being rejected.
  ZInterpolation::ResizeBufferOutPlace<float>(stored.data(), int(count), Values, Count);
}

// --- Post-processor ---------------------------------------------------------------------

using ZAnalyzerPost1024 = ZSpectralAnalyzerT<float, 1024>;

int ZAnalyzerPost1024::PostProcessor::GetBarGraphCount(int type) {
  return type >= 0 && type < 3 ? BarGraphTypeCount[type] : 0;
}

void ZAnalyzerPost1024::PostProcessor::ProcessResultPre(Result& result) {
  float* v = result.GetData();
  const int n = Result::Count;
  // Bin i is multiplied by c to the power i, a geometric tilt across the spectrum. A slope under
  // 1e-4 in magnitude leaves c at 1 and skips the loop.
  if (Slope) {
    const double s = *Slope;
    const double c = std::abs(s) >= 1e-4 ? std::exp(s * 0.0011204639902226592) : 1.0;
    if (std::abs(c - 1) >= 1e-10) {
      double power = 1;
      for (int i = 0; i < n; ++i) {
        v[i] = float(v[i] * power);
        power *= c;
      }
    }
  }
  if (Gain) {
    // Gain is in decibels: 6 dB gives g = 10^0.3 ≈ 1.995.
    const float g = float(std::pow(10.0, *Gain / 20));
    for (int i = 0; i < n; ++i) v[i] *= g;
  }
  if (Smoother && Smoother->GetWidth() > 1) {
    if (MaximizedSmoothing && *MaximizedSmoothing)
      Smoother->ProcessMaximized(v, v, n, 0);
    else
      Smoother->ProcessSamples(v, v, n, 1);
  }
  int bars = 0;
  // A positive BarCount takes precedence over BarGraphType, and only types 1 and 2 select a count
  // from the table.
  if (BarCount && *BarCount > 0)
    bars = *BarCount;
  else if (BarGraphType && (*BarGraphType == 1 || *BarGraphType == 2))
    bars = BarGraphTypeCount[*BarGraphType];
  if (bars > n) bars = n;
  for (int j = 0; j < bars; ++j) {
    // Bar j covers bins n·j/bars up to but excluding n·(j+1)/bars. With 3 bars these are 0–340,
    // 341–681 and 682–1023, and each bar is flattened to its peak.
    const int from = n * j / bars, to = n * (j + 1) / bars;
    if (to <= from) continue;
    const float m = *std::max_element(v + from, v + to);
    std::fill(v + from, v + to, m);
  }
}

// --- Interpolator ----------------------------------------------------------------------------

namespace {
int ZAnalyzerReadIndex(double x, double& p) {
  // x runs from 0 to 1 over the 1024 bins. i is held in 0 ... 1022, and a not-a-number x gives 0,
  // so Display[i + 1] always exists.
  p = x * 1023;
  double i = std::floor(p);
  if (!(i >= 0)) i = 0;
  if (i > 1022) i = 1022;
  return int(i);
}
}  // namespace

double ZAnalyzerPost1024::Interpolator::GetValue_Interpolated(double x) const {
  double p;
  const int i = ZAnalyzerReadIndex(x, p);
  // t is not clamped: x = 1 gives i = 1022 and t = 1, which yields Display[1023].
  const float t = float(p - i);
  return Display[i] + (Display[i + 1] - Display[i]) * t;
}

double ZAnalyzerPost1024::Interpolator::GetValue_Max(double x) const {
  double p;
  const int i = ZAnalyzerReadIndex(x, p);
  return std::max(Display[i], Display[i + 1]);
}

double ZAnalyzerPost1024::Interpolator::GetValue_ArrayMax(double x) const {
  double p;
  const int i = ZAnalyzerReadIndex(x, p);
  const int w = std::max(HalfWidth, 0);
  const int from = std::max(i - w, 0), to = std::min(i + w, 1023);
  float m = Display[from];
  for (int k = from + 1; k <= to; ++k) m = std::max(m, Display[k]);
  return m;
}
