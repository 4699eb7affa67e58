// Resampling of an audio buffer to a new length.
#include <cmath>
#include <cstring>

#include "audiofiles/ZAudioBuffer.h"
#include "core/ZException.h"
#include "dsp/ZInterpolation.h"

namespace {
// Taps on each side of the interpolated position and the block walked at a
// time; the work area (history, block, look-ahead) stays on the stack.
constexpr int ZResampleTaps = 18;
constexpr int ZResampleBlock = 1024;
}  // namespace

void ZAudioBuffer::ResampleToLength(int length, char sinc, char scale) {
  if (length == mLength) return;
  if (!sinc)
    throw ZException(ZStringT<60>(), ZStringT<60>("Resampling without the interpolator is not available."));
  const int m = mLength;
  const double ratio = length > 0 ? double(m) / length : 0.0;
  const float gain = scale ? float(ratio) : 1.0f;
  ZAudioBuffer result;
  result.mSampleRate = mSampleRate;
  result.Allocate(mChannelCount, length > 0 ? length : 0);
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
