// Resampling of an audio buffer to a new length.
#include <cmath>
#include <algorithm>
#include <cstring>

#include "audiofiles/ZArrayOp.h"
#include "audiofiles/ZAudioBuffer.h"
#include "dsp/ZEnvelope.h"
#include "dsp/ZInterpolation.h"
#include "dsp/kernels/ZArrayExtra.h"
#include "dsp/kernels/ZArrayPanorama.h"
#include "dsp/kernels/ZArraySplit.h"

namespace {
// Taps on each side of the interpolated position and the block walked at a
// time; the work area (history, block, look-ahead) stays on the stack.
constexpr int ZResampleTaps = 18;
constexpr int ZResampleBlock = 1024;
}  // namespace

void ZAudioBuffer::ResampleToLength(int length, char sinc, char scale) {
  if (length == mLength) return;
  const int m = mLength;
  const double ratio = length > 0 ? double(m) / length : 0.0;
  const float gain = scale ? float(ratio) : 1.0f;
  ZAudioBuffer result;
  result.mSampleRate = mSampleRate;
  result.Allocate(mChannelCount, length > 0 ? length : 0);
  if (!sinc) {
    if (length > 0) result.TransferStretch(0, length, *this, 0.0, ratio, gain, 0.0f, 1.0f, nullptr, 0);
    TakeOver(result);
    return;
  }
  float work[ZResampleTaps + ZResampleBlock + ZResampleTaps + 1];
  for (int c = 0; c < mChannelCount; ++c) {
    const float* x = mSamples[c];
    float* y = result.mSamples[c];
    std::memset(work, 0, sizeof work);
    double p = 0.0;
    int j = 0;
    for (int o = 0; o < m && j < length; o += ZResampleBlock) {
      // History, then the block and its look-ahead (zeros past the end).
      for (int i = 0; i < ZResampleBlock + ZResampleTaps + 1; ++i) {
        const int s = o + i;
        work[ZResampleTaps + i] = s < m ? x[s] : 0.0f;
      }
      const int end = o + (m - o < ZResampleBlock ? m - o : ZResampleBlock);
      const float* w = work + ZResampleTaps - o;
      while (p < end && j < length) {
        const int k = int(std::floor(p));
        const double f = p - k;
        double sum = w[k] * ZInterpolation::Sinc(f);
        for (int d = 1; d <= ZResampleTaps; ++d)
          sum += w[k - d] * ZInterpolation::Sinc(d + f) + w[k + d] * ZInterpolation::Sinc(d - f);
        y[j++] = float(sum);
        p += ratio;
      }
      std::memcpy(work, work + ZResampleBlock, sizeof(float) * ZResampleTaps);
    }
    for (; j < length; ++j) y[j] = 0.0f;
    if (scale)
      for (int i = 0; i < length; ++i) y[i] *= gain;
  }
  TakeOver(result);
}

namespace {
constexpr int ZStretchPiece = 1024;

void ZStretchZero(ZAudioBuffer& b, int offset, int count) {
  for (int c = 0; c < b.GetChannelCount(); ++c) std::memset(b.GetChannel(c) + offset, 0, sizeof(float) * size_t(count));
}
}  // namespace

double ZAudioBuffer::TransferStretch(int offset, int count, ZAudioBuffer& source, double position, double step,
                                     float gain, float pan, float width, ZEnvelopeComputer* envelope, char add) {
  // Pieces of at most 1024 outputs keep the work arrays on the stack.
  while (count > ZStretchPiece) {
    position = TransferStretch(offset, ZStretchPiece, source, position, step, gain, pan, width, envelope, add);
    offset += ZStretchPiece;
    count -= ZStretchPiece;
  }
  if (count <= 0) return position;
  if (position < 0) {
    const int z = int(std::min(double(count), std::ceil(-position / step)));
    if (!add) ZStretchZero(*this, offset, z);
    position += z * step;
    if (position < 0) position = 0;
    offset += z;
    count -= z;
    if (count <= 0) return position;
  }
  const float sourceLength = float(source.GetLength());
  double outputs = std::floor((double(sourceLength) - 1.0 - position) / step);
  const int e = !(outputs > 0) ? 0 : (outputs > count ? count : int(outputs));
  if (e > 0) {
    const int dstChannels = mChannelCount, srcChannels = source.GetChannelCount();
    const bool stereo = dstChannels == 2 && (std::fabs(pan) >= 1e-10 || std::fabs(width - 1.0f) >= 1e-10);
    float levels[ZStretchPiece];
    const float* env = nullptr;
    if (envelope) {
      if (position < envelope->CurrentX) envelope->SegmentIndex = 0;
      envelope->GetIncreasing(levels, position, step, e);
      envelope->CurrentX = position + e * step;
      for (int i = 0; i < e; ++i) levels[i] *= gain;
      env = levels;
      gain = 1.0f;
    }
    float first[ZStretchPiece], second[ZStretchPiece];
    const int limit = int(sourceLength) - 2;
    const auto read = [&](float* out, int channel) {
      ZArrayStretch_CubicFastPtr(out, e, source.GetChannel(channel), limit, position, step);
    };
    float* d0 = GetChannel(0) + offset;
    if (stereo) {
      read(first, 0);
      if (srcChannels == 1)
        ZArray_PanoramaWidening_FloatPtr(d0, GetChannel(1) + offset, first, first, e, gain, pan, 0.0f, add, env);
      else {
        read(second, 1);
        ZArray_PanoramaWidening_FloatPtr(d0, GetChannel(1) + offset, first, second, e, gain, pan, width, add, env);
      }
    } else if (dstChannels == 2 && srcChannels == 1) {
      read(first, 0);
      float* d1 = GetChannel(1) + offset;
      if (env)
        (add ? ZArray_MultiplyArrays2DstAdd_FloatPtr : ZArray_MultiplyArrays2Dst_FloatPtr)(d0, d1, first, env, e);
      else
        (add ? ZArray_Multiply2DstAdd_FloatPtr : ZArray_Multiply2Dst_FloatPtr)(d0, d1, first, e, gain);
    } else {
      // Channel c from source channel c (modulo the source's count).
      for (int c = 0; c < dstChannels && srcChannels > 0; ++c) {
        read(first, c % srcChannels);
        float* d = GetChannel(c) + offset;
        if (env)
          ZArrayOp::MultiplyArraysOrAdd(d, first, env, e, add);
        else
          ZArrayOp::MultiplyOrAdd(d, first, e, gain, add);
      }
    }
  }
  if (!add && e < count) ZStretchZero(*this, offset + e, count - e);
  return position + e * step;
}
