// The waveform picture of an audio buffer.
#include <algorithm>
#include <cmath>

#include "audiofiles/ZAudioBuffer.h"
#include "core/ZException.h"
#include "graphics/ZBitmap.h"
#include "graphics/raster/ZBitmapLine.h"

namespace ZAudioBufferBitmapDetail {

using Pen = ZCompoundProcessor<ZColorOp::AverageOp, ZAlphaOp::Max>;
// Alpha every drawn pixel reaches at full coverage.
constexpr uint8 PenAlphaFloor = 240;

// Non-finite samples count as 0.
inline double Finite(float v) { return std::isfinite(v) ? double(v) : 0.0; }

// Maps a sample onto the scale the amplitude axis uses. The dB cases take 20·log10 of the
// magnitude, divide it by the dB span and add 1. A sample of 0.1 is -20 dB, so dBLR1 gives 1 -
// 20/80 = 0.75. Magnitudes below the -80 dB (or -120 dB) floor give 0.
double Transform(double v, int transform) {
  switch (transform) {
    case ZAudioBuffer::BitmapTransformation::AudioSampleTransformAbs:
      return std::fabs(v);
    case ZAudioBuffer::BitmapTransformation::AudioSampleTransformSqr:
      return v * v;
    case ZAudioBuffer::BitmapTransformation::AudioSampleTransformdBLR1: {
      const double a = std::fabs(v);
      return a >= double(1e-4f) ? std::log(a) * 0.10857362047581297 + 1.0 : 0.0;
    }
    case ZAudioBuffer::BitmapTransformation::AudioSampleTransformdBLR0: {
      const double a = std::fabs(v);
      return a >= double(1e-6f) ? std::log(a) * 0.07238241365054197 + 1.0 : 0.0;
    }
    default:
      return v;
  }
}

// Amplitude coordinate of a value: max at 0, min at extent. Far values are
// held to a range the line clipping handles in 64 bits.
struct AmplitudeAxis {
  double Max, Scale;
  int Transformation;
  int operator()(double v) const {
    // With max 1, min -1 and a 200-pixel amplitude axis, Scale is 100, so a value of 0 lands at
    // 100, 1 lands at 0 and -1 lands at 200.
    const double a = (Max - Transform(v, Transformation)) * Scale;
    return int(std::clamp(a, -1073741824.0, 1073741824.0));
  }
};

// Blends a run from a to b (either order, both included) at time coordinate step, clipped to the
// clip rectangle, whose right and bottom edges count as inside. When vertical, step is a row and
// the run spans columns; otherwise step is a column and the run spans rows.
void PaintColumn(ZBitmap& bitmap, bool vertical, int step, int a, int b, const Pen& pen) {
  const ZRectT<int>& clip = bitmap.ClipRect;
  if (a > b) std::swap(a, b);
  if (vertical) {
    if (step < clip.top || step > clip.bottom) return;
    for (int x = std::max(a, clip.left), end = std::min(b, clip.right); x <= end; ++x) pen.Apply(bitmap.At(x, step), 255);
  } else {
    if (step < clip.left || step > clip.right) return;
    for (int y = std::max(a, clip.top), end = std::min(b, clip.bottom); y <= end; ++y) pen.Apply(bitmap.At(step, y), 255);
  }
}

}  // namespace ZAudioBufferBitmapDetail

void ZAudioBuffer::CreateBitmap(ZBitmap& bitmap, char vertical, int from, int to, double min, double max,
                                ZColor colour1, ZColor colour2, BitmapTransformation::Enum transform) const {
  using namespace ZAudioBufferBitmapDetail;
  const int width = bitmap.GetWidth(), height = bitmap.GetHeight();
  if (width <= 0 || height <= 0 || !bitmap.GetPixels())
    throw ZException(ZStringT<60>(), ZStringT<60>("Bitmap is not initialized."));
  if (mLength <= 0 || mChannelCount <= 0) return;
  // A range outside the buffer would be read outside the channel blocks.
  if (from < 0 || to >= mLength) return;
  // With max equal to min there is no amplitude axis to place values on.
  if (!(max != min) || !std::isfinite(max) || !std::isfinite(min)) return;
  const int timeExtent = vertical ? height : width, ampExtent = vertical ? width : height;
  const AmplitudeAxis axis{max, double(ampExtent) / (max - min), int(transform)};
  // k is the number of steps from the first sample to the last; from greater than to makes it
  // negative, and then nothing is drawn.
  const int64 k = int64(to) - from;
  bitmap.SetChanged();
  for (int c = 0; c < mChannelCount; ++c) {
    const Pen pen{(c & 1) ? colour2 : colour1, PenAlphaFloor};
    const float* x = mSamples[c] + from;
    if (k < timeExtent) {
      if (k < 0) return;
      if (k == 0) {
        const int a = axis(Finite(x[0]));
        if (vertical)
          ZBitmapLine::Draw(bitmap, {a, 0}, {a, height}, pen);
        else
          ZBitmapLine::Draw(bitmap, {0, a}, {width, a}, pen);
        continue;
      }
      // The pen starts at the middle of the amplitude axis at the start of time, so each channel's
      // polyline begins with a segment from there to its first sample.
      bitmap.PenPosition = vertical ? ZVector2DT<int>{ampExtent / 2, timeExtent - 1} : ZVector2DT<int>{0, ampExtent / 2};
      // With a 100-pixel time axis and k = 50, perStep is 2: sample i lands at pixel 2i and the
      // last at 100. When vertical, the time coordinate is (k - i) · perStep, so sample 0 sits at
      // the bottom.
      const double perStep = double(timeExtent) * (1.0 / double(k));
      for (int64 i = 0; i <= k; ++i) {
        const int a = axis(Finite(x[i]));
        const ZVector2DT<int> point = vertical ? ZVector2DT<int>{a, int(double(k - i) * perStep)}
                                               : ZVector2DT<int>{int(double(i) * perStep), a};
        if (point.x == bitmap.PenPosition.x && point.y == bitmap.PenPosition.y) continue;
        ZBitmapLine::Draw(bitmap, bitmap.PenPosition, point, pen);
        bitmap.PenPosition = point;
      }
      continue;
    }
    double pmin = 0.0, pmax = 0.0;
    int64 begin = 0;
    for (int j = 1; j <= timeExtent; ++j) {
      // Splits the k + 1 samples into timeExtent runs: 1000 samples over 300 pixels give end 3 for
      // j = 1, so each run holds 3 or 4 samples. A run's extremes are held to -1 .. +1.
      const int64 end = int64(j) * (k + 1) / timeExtent;
      double lo = 0.0, hi = 0.0;
      if (end > begin) {
        float fmin = x[begin], fmax = x[begin];
        for (int64 i = begin; i < end; ++i) {
          const float v = std::isfinite(x[i]) ? x[i] : 0.0f;
          fmin = i == begin ? v : std::min(fmin, v);
          fmax = i == begin ? v : std::max(fmax, v);
        }
        lo = std::max(double(fmin), -1.0);
        hi = std::min(double(fmax), 1.0);
      }
      begin = end;
      // Each column reaches the previous one's value, so there are no gaps.
      hi = std::max(hi, pmin);
      // If the previous column spanned -0.2 .. -0.1 and this one spans 0.3 .. 0.5, lo drops to
      // -0.1, so the column is drawn from -0.1 to 0.5.
      lo = std::min(lo, pmax);
      pmin = lo;
      pmax = hi;
      int a, b;
      // With a transform the axis holds transformed values, so a run that crosses zero is drawn
      // from its larger magnitude to the last pixel of the amplitude axis.
      if (transform != BitmapTransformation::AudioSampleTransformNone && lo < 0.0 && hi > 0.0) {
        a = axis(std::max(-lo, hi));
        b = ampExtent - 1;
      } else {
        a = axis(hi);
        b = axis(lo);
      }
      // Column j = 1 goes to time pixel 0, or to the bottom row (timeExtent - 1) when vertical.
      PaintColumn(bitmap, vertical != 0, vertical ? timeExtent - j : j - 1, a, b, pen);
    }
  }
}
