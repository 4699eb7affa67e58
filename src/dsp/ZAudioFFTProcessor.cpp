/*
 * Cuts audio blocks of any length into overlapping windowed spectra and, in the multichannel
 * processor, adds the processed frames back into sound. Actualise sizes the FFT, window and
 * storage, Reset restarts the frame positions, and Process then only moves samples through that
 * storage. There, input fills a ring of N samples, each full ring is windowed, transformed and
 * passed to ProcessFFT, and the inverse transforms are summed into a ring of 2N that feeds the
 * output. The reader stops at the spectrum and keeps its frame in a plain buffer.
 */
#include "dsp/ZAudioFFTProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "accelerate/vDSP.h"
#include "core/ZException.h"
#include "dsp/kernels/ZArrayBins.h"
#include "ipp/ipps.h"

// Limits the overlap so that the hop is at least 1: a ratio of 0.875 with n = 1024 gives 896, and
// a ratio of 1.0 or more gives 1023. The limit is tested on the double, so the final cast sees
// only values that fit an int.
int ZFFTOverlapSamples(double overlap, int n) {
  if (n < 1) return 0;
  const double e = overlap * double(n);
  if (!(e > 0.0)) return 0;  // also for a ratio that is not a number
  if (e >= double(n - 1)) return n - 1;
  return int(e);
}

// --- ZAudioFFTProcessorBase -----------------------------------------------------------

bool ZAudioFFTProcessorBase::UpdateGeometry() {
  const int e = ZFFTOverlapSamples(Overlap, Size);
  const bool changed = e != mOverlapSamples;
  mOverlapSamples = e;
  mActualOverlap = Size > 0 ? double(e) / double(Size) : 0.0;
  mHopRatio = 1.0 - Overlap;
  return changed;
}

void ZAudioFFTProcessorBase::Actualise() {
  if (Size == 0) return;
  mFFT.SetSize(Size);  // validates N before anything else changes
  const bool changed = UpdateGeometry();
  if (mWindow.GetLength() != Size) {
    mWindow.Actualise(Size, ZSignalWindowType::Hann, true);
    // Reset is virtual: for the multichannel class this also zeroes its frames, still in their old
    // layout, before the derived Actualise resizes them.
    Reset();
  } else if (changed) {
    Reset();
  }
}

void ZAudioFFTProcessorBase::Reset() {
  if (Size == 0) return;
  UpdateGeometry();
  // With Size 8 and 6 overlap samples, two inputs complete the first frame, which is added from
  // ring position 2. Input 0 sits at frame index 6, so it lands at position 8 and leaves as output
  // 8, a delay of exactly Size.
  mFill = mOverlapSamples;
  // The e samples before the first input are the zeros in front of it.
  mInputPosition = mOverlapSamples;
  mReadPosition = 0;
  // Output is the input N samples later: the first frame's first sample
  // lands one hop in.
  mWritePosition = Size - mOverlapSamples;
}

// --- ZAudioFFTProcessorMultiChannel -----------------------------------------------------

void ZAudioFFTProcessorMultiChannel::Actualise() {
  if (Channels < 0) Channels = 0;
  if (InputBusses < 0) InputBusses = 0;
  if (OutputBusses < 0) OutputBusses = 0;
  if (InputBusses <= 1 && OutputBusses <= 1) Stride = Channels;
  // Slots bus x stride + channel must not reach into the next bus.
  if (Stride < Channels) Stride = Channels;
  const int64_t busses = InputBusses > OutputBusses ? InputBusses : OutputBusses;
  // Keeps the int products below in range: the largest block, the accumulators, stays within 2^26
  // floats. Two channels on one bus with Size 65536 count as 262144. A refusal comes before the
  // FFT, window or storage is touched, but the clamped settings stay.
  if (int64_t(Channels) * busses * 2 * int64_t(Size > 0 ? Size : 1) > (int64_t(1) << 26) ||
      int64_t(Stride) * busses > (int64_t(1) << 20))
    throw ZException("", "FFT processor configuration is too large.", ZException::CodeInvalidArgument);

  ZAudioFFTProcessorBase::Actualise();

  const int n = Size;
  // Slots between the channel count and the stride get no block below, so they are set to null
  // here.
  auto sizePointers = [](ZStaticList<float*, 0>& list, int count) {
    list.SetCountZeroIfChanged(count);
    if (count > 0) std::memset(static_cast<void*>(list.GetData()), 0, sizeof(float*) * std::size_t(count));
  };
  sizePointers(mInputFramePointers, InputBusses * Stride);
  sizePointers(mInputSpectrumPointers, InputBusses * Stride);
  sizePointers(mAccumulatorPointers, OutputBusses * Stride);
  sizePointers(mOutputSpectrumPointers, OutputBusses * Stride);
  mInputFrames.SetCountZeroIfChanged(Channels * InputBusses * n);
  mAccumulators.SetCountZeroIfChanged(Channels * OutputBusses * 2 * n);
  mInputSpectra.SetCountZeroIfChanged(Channels * InputBusses * n);
  mOutputSpectra.SetCountZeroIfChanged(Channels * OutputBusses * n);
  for (int b = 0; b < InputBusses; ++b)
    for (int j = 0; j < Channels; ++j) {
      // Storage is packed by channel count while the pointer lists are spaced by stride: with 2
      // channels and a stride of 8, channel 1 of bus 1 is block 3 but slot 9.
      const int block = b * Channels + j;
      mInputFramePointers[b * Stride + j] = mInputFrames.GetData() + block * n;
      mInputSpectrumPointers[b * Stride + j] = mInputSpectra.GetData() + block * n;
    }
  for (int b = 0; b < OutputBusses; ++b)
    for (int j = 0; j < Channels; ++j) {
      const int block = b * Channels + j;
      mAccumulatorPointers[b * Stride + j] = mAccumulators.GetData() + block * 2 * n;
      mOutputSpectrumPointers[b * Stride + j] = mOutputSpectra.GetData() + block * n;
    }
  // Recorded last: if SetSize throws for a new Size, this still holds the old one and Process
  // gives silence instead of running over buffers of another length.
  mLaidOutSize = n;
}

void ZAudioFFTProcessorMultiChannel::Reset() {
  if (Size == 0) return;
  ZAudioFFTProcessorBase::Reset();
  if (mInputFrames.GetCount() > 0)
    std::memset(mInputFrames.GetData(), 0, sizeof(float) * std::size_t(mInputFrames.GetCount()));
  if (mAccumulators.GetCount() > 0)
    std::memset(mAccumulators.GetData(), 0, sizeof(float) * std::size_t(mAccumulators.GetCount()));
}

// An override has to fill every used output spectrum completely, because the buffers can still
// hold what the previous frame's in-place inverse transform left there.
void ZAudioFFTProcessorMultiChannel::ProcessFFT(float**, float**, int) noexcept {}

void ZAudioFFTProcessorMultiChannel::Silence(float** out, int n) noexcept {
  if (!out || n < 1) return;
  for (int b = 0; b < OutputBusses; ++b)
    for (int j = 0; j < Channels; ++j)
      if (float* o = out[b * Stride + j]) std::memset(o, 0, sizeof(float) * std::size_t(n));
}

void ZAudioFFTProcessorMultiChannel::Process(float** in, float** out, int n) noexcept {
  const int size = Size;
  // Storage and FFT come from Actualise; a mismatch means the owner changed
  // settings without it, and the audio thread must not size anything.
  if (size < 2 || mLaidOutSize != size || mFFT.GetSize() != size ||
      mInputFramePointers.GetCount() != InputBusses * Stride ||
      mAccumulatorPointers.GetCount() != OutputBusses * Stride) {
    Silence(out, n);
    return;
  }
  const int e = mOverlapSamples, hop = size - e;
  // The actual hop, not the requested overlap: exact for any hop.
  const float sum = SynthesisWindowing ? mWindow.GetSumOfSquares() : mWindow.GetSum();
  // Overlapped frames add up to an average gain of sum / hop, which this scale divides out
  // together with the FFT length. With Size 1024, hop 128 and a window sum of 512 the gain is 4
  // and the scale 1/4096. Synthesis windowing applies the window twice, hence the sum of squares.
  mFFT.SetInverseScale(float(double(hop) / (double(size) * double(sum))));
  mFFT.SetApplyReciprocal(false);
  if (n < 1) return;

  const float* window = mWindow.GetData();
  // Twice the frame is enough: a new frame starts at most one hop past the read position, so it
  // ends within 2 x size of it and cannot wrap onto unread samples.
  const int ring = 2 * size;
  // Sends count samples of every accumulator from the read position to the
  // outputs at offset (when there are any) and clears them for their next
  // turn round the ring.
  auto drain = [&](int offset, int count) noexcept {
    if (count < 1) return;
    const int head = count < ring - mReadPosition ? count : ring - mReadPosition;
    for (int b = 0; b < OutputBusses; ++b)
      for (int j = 0; j < Channels; ++j) {
        float* accumulator = mAccumulatorPointers[b * Stride + j];
        if (float* o = out ? out[b * Stride + j] : nullptr) {
          ippsCopy_32f(accumulator + mReadPosition, o + offset, head);
          if (count > head) ippsCopy_32f(accumulator, o + offset + head, count - head);
        }
        // Cleared even without an output, because later frames are added to these samples rather
        // than stored over them.
        std::memset(accumulator + mReadPosition, 0, sizeof(float) * std::size_t(head));
        if (count > head) std::memset(accumulator, 0, sizeof(float) * std::size_t(count - head));
      }
    mReadPosition += count;
    if (mReadPosition >= ring) mReadPosition -= ring;
  };

  int inOffset = 0, outOffset = 0, inLeft = n, outLeft = n;
  while (inLeft > 0) {
    // The overlap is at most size - 1, so mFill is below size here and each pass takes at least
    // one sample.
    const int m = inLeft < size - mFill ? inLeft : size - mFill;
    const int inHead = m < size - mInputPosition ? m : size - mInputPosition;
    for (int b = 0; b < InputBusses; ++b)
      for (int j = 0; j < Channels; ++j) {
        float* frame = mInputFramePointers[b * Stride + j];
        const float* source = in ? in[b * Stride + j] : nullptr;
        if (source) {
          ippsCopy_32f(source + inOffset, frame + mInputPosition, inHead);
          if (m > inHead) ippsCopy_32f(source + inOffset + inHead, frame, m - inHead);
        } else {
          std::memset(frame + mInputPosition, 0, sizeof(float) * std::size_t(inHead));
          if (m > inHead) std::memset(frame, 0, sizeof(float) * std::size_t(m - inHead));
        }
      }
    mInputPosition += m;
    if (mInputPosition >= size) mInputPosition -= size;
    mFill += m;
    if (mFill < size) break;

    // The oldest sample of a full frame sits where the next input goes.
    const int oldest = mInputPosition, frameHead = size - oldest;
    for (int b = 0; b < InputBusses; ++b)
      for (int j = 0; j < Channels; ++j) {
        const float* frame = mInputFramePointers[b * Stride + j];
        float* spectrum = mInputSpectrumPointers[b * Stride + j];
        // Writes the ring in time order into the spectrum buffer and leaves the ring unwindowed,
        // since its newer samples return in the next frame under another part of the window. With
        // size 1024 and oldest 128, samples 128 to 1023 come first, then 0 to 127.
        ZArray_Multiply_FloatPtr(spectrum, frame + oldest, window, frameHead);
        if (oldest > 0) ZArray_Multiply_FloatPtr(spectrum + frameHead, frame, window + frameHead, oldest);
        mFFT.Forward(spectrum);
      }
    ProcessFFT(mInputSpectrumPointers.GetData(), mOutputSpectrumPointers.GetData(), size);

    if (out) {
      const int addHead = size < ring - mWritePosition ? size : ring - mWritePosition;
      for (int b = 0; b < OutputBusses; ++b)
        for (int j = 0; j < Channels; ++j) {
          float* spectrum = mOutputSpectrumPointers[b * Stride + j];
          float* accumulator = mAccumulatorPointers[b * Stride + j];
          mFFT.Inverse(spectrum);
          float* target = accumulator + mWritePosition;
          if (SynthesisWindowing) {
            ZArray_MultiplyAccumulate_FloatPtr(target, spectrum, window, addHead);
            if (size > addHead)
              ZArray_MultiplyAccumulate_FloatPtr(accumulator, spectrum + addHead, window + addHead, size - addHead);
          } else {
            vDSP_vadd(target, 1, spectrum, 1, target, 1, vDSP_Length(addHead));
            if (size > addHead)
              vDSP_vadd(accumulator, 1, spectrum + addHead, 1, accumulator, 1, vDSP_Length(size - addHead));
          }
        }
    }
    // Advances even when out is null, so the read and write positions stay in step.
    mWritePosition += hop;
    if (mWritePosition >= ring) mWritePosition -= ring;

    // Later frames start at the new write position or beyond, so up to one hop is now complete.
    // Output can run ahead of input: with a hop of 128 and 100 samples already waiting, this pass
    // takes 28 and gives up to 128.
    const int a = outLeft < hop ? outLeft : hop;
    drain(outOffset, a);
    inOffset += m;
    outOffset += a;
    outLeft -= a;
    inLeft -= m;
    // The last e inputs stay in place in the ring and count as the start of the next frame.
    mFill = e;
  }
  drain(outOffset, outLeft);
}

// --- ZAudioFFTReader ------------------------------------------------------------------

void ZAudioFFTReader::Actualise() {
  if (Size < 0) Size = 0;
  if (Size > 0) mFFT.SetSize(Size);  // validates N before anything else changes
  // A smaller Size keeps the oldest samples. If that leaves the frame full, the next Process with
  // input first analyses it without taking a sample, then goes on from e.
  if (mFill > Size) mFill = Size;
  mWindow.Actualise(Size, ZSignalWindowType::Hann, false);
  mOverlapSamples = ZFFTOverlapSamples(Overlap, Size);
  mActualOverlap = Size > 0 ? double(mOverlapSamples) / double(Size) : 0.0;
  mHopRatio = 1.0 - Overlap;
  if (mFrame.GetCount() < Size) mFrame.SetCountZeroIfChanged(Size);
  if (mWork.GetCount() < Size) mWork.SetCountZeroIfChanged(Size);
}

void ZAudioFFTReader::Reset() {
  if (Size == 0) return;
  mFill = 0;
  if (mFrame.GetCount() > 0) std::memset(mFrame.GetData(), 0, sizeof(float) * std::size_t(mFrame.GetCount()));
  if (mWork.GetCount() > 0) std::memset(mWork.GetData(), 0, sizeof(float) * std::size_t(mWork.GetCount()));
}

void ZAudioFFTReader::ProcessBeforeWindowing(int, float*) noexcept {}
void ZAudioFFTReader::ProcessBeforeFFT(int, float*) noexcept {}
void ZAudioFFTReader::ProcessFFT(int, float*) noexcept {}

void ZAudioFFTReader::Process(const float* x, int n) noexcept {
  const int size = Size;
  if (size < 2 || mFFT.GetSize() != size || mWindow.GetLength() != size || mFrame.GetCount() < size ||
      mWork.GetCount() < size || mFill > size)
    return;
  if (n < 1 || !x) return;
  float* frame = mFrame.GetData();
  float* work = mWork.GetData();
  const int e = mOverlapSamples;
  int offset = 0;
  while (offset < n) {
    const int m = n - offset < size - mFill ? n - offset : size - mFill;
    ippsCopy_32f(x + offset, frame + mFill, m);
    mFill += m;
    offset += m;
    if (mFill == size) {
      // This hook gets the frame itself, so changes it makes to the last e samples are seen again
      // by the next frame. The later hooks work on the windowed copy.
      ProcessBeforeWindowing(size, frame);
      ZArray_Multiply_FloatPtr(work, frame, mWindow.GetData(), size);
      ProcessBeforeFFT(size, work);
      mFFT.Forward(work);
      ProcessFFT(size, work);
      // Source and target overlap when e is more than half the frame (896 of 1024 moves samples
      // 128 to 1023 down), so a plain copy would not do.
      ippsMove_32f(frame + (size - e), frame, e);
      mFill = e;
    }
  }
}
