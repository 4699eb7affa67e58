/*
 * Splits a stereo pair into bands by per-band weights on the two channels, or on mid and side.
 * Initialize computes the weights and, when the band count is unchanged, arms a one-block ramp
 * from the old weights; Process applies one band per call.
 */
#include "dsp/ZCrossoverPanorama.h"

#include <cmath>
#include <cstring>

namespace {

template <class L>
void PanoramaResize(L& list, int count) {
  while (list.GetCount() < count) list.Add(0);
  if (list.GetCount() > count) list.DeleteRange(count, list.GetCount() - 1, 0, 0);
}

// out = in * (start + i * step), a constant factor or a copy where the
// ramp or the factor vanishes.
void PanoramaScale(const float* in, float* out, int n, double start, double step) {
  const float s = float(step);
  // A step that rounds below 1e-10 in float counts as no ramp, and a factor of 1 becomes a plain
  // copy.
  if (std::fabs(s) >= 1e-10f) {
    for (int i = 0; i < n; ++i) out[i] = in[i] * float(start + double(i) * double(s));
  } else if (std::fabs(start - 1.0) >= 1e-10) {
    const float g = float(start);
    for (int i = 0; i < n; ++i) out[i] = in[i] * g;
  } else if (in != out) {
    std::memmove(out, in, sizeof(float) * std::size_t(n));
  }
}

}  // namespace

void ZCrossoverPanorama::Initialize(int bands, const double* positions, bool midSide) {
  if (bands < 1) bands = 1;
  PanoramaResize(Ramp, bands);
  PanoramaResize(First, bands);
  PanoramaResize(Second, bands);
  PanoramaResize(PreviousFirst, bands);
  PanoramaResize(PreviousSecond, bands);
  // The old weights are saved before being overwritten, and a ramp is armed only when the band
  // count is unchanged.
  if (bands == Bands) {
    for (int i = 0; i < bands; ++i) {
      Ramp[i] = 1;
      PreviousFirst[i] = First[i];
      PreviousSecond[i] = Second[i];
    }
  }
  Bands = bands;
  MidSide = midSide;
  First[0] = 1.0;
  // First is 1, 1 - p0, ... and Second is p0, ..., 1, each scaled to sum to 1, or to 0.5 for
  // mid/side where m is in1 + in2. Example: two bands with p0 0.25 give First 0.571, 0.429 and
  // Second 0.2, 0.8.
  for (int i = 0; i + 1 < bands; ++i) First[i + 1] = 1.0 - positions[i];
  for (int i = 0; i + 1 < bands; ++i) Second[i] = positions[i];
  Second[bands - 1] = 1.0;
  const double unit = midSide ? 0.5 : 1.0;
  double sum1 = 0.0, sum2 = 0.0;
  for (int i = 0; i < bands; ++i) {
    sum1 += First[i];
    sum2 += Second[i];
  }
  for (int i = 0; i < bands; ++i) {
    First[i] *= unit / sum1;
    Second[i] *= unit / sum2;
  }
}

void ZCrossoverPanorama::Reset() {
  Bands = 0;
  for (uint8& r : Ramp) r = 0;
}

void ZCrossoverPanorama::Process(int band, const float* in1, const float* in2, float* out1, float* out2,
                                 int count) noexcept {
  if (count <= 0 || band < 0 || band >= Bands) return;
  const double a = First[band], c = Second[band];
  if (!Ramp[band]) {
    if (MidSide) {
      for (int i = 0; i < count; ++i) {
        const float m = in1[i] + in2[i], s = in1[i] - in2[i];
        const float ma = m * float(a), sc = s * float(c);
        out1[i] = ma + sc;
        out2[i] = ma - sc;
      }
    } else {
      PanoramaScale(in1, out1, count, a, 0.0);
      PanoramaScale(in2, out2, count, c, 0.0);
    }
    return;
  }
  // The ramp lasts one block: the flag clears here, and the weight steps by (new - old) / count,
  // ending one step short of the new weight, which the next block uses. Example: 0.4 to 0.6 over 4
  // samples gives 0.4, 0.45, 0.5, 0.55.
  Ramp[band] = 0;
  const double a0 = PreviousFirst[band], c0 = PreviousSecond[band];
  const double stepA = (a - a0) / count, stepC = (c - c0) / count;
  if (MidSide) {
    for (int i = 0; i < count; ++i) {
      const double m = double(in1[i]) + double(in2[i]), s = double(in1[i]) - double(in2[i]);
      const double wa = a0 + i * stepA, wc = c0 + i * stepC;
      out1[i] = float(m * wa + s * wc);
      out2[i] = float(m * wa - s * wc);
    }
  } else {
    PanoramaScale(in1, out1, count, a0, stepA);
    PanoramaScale(in2, out2, count, c0, stepC);
  }
}
