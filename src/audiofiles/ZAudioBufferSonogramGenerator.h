#pragma once
// ZAudioBufferSpectrumBitmapGenerator: paints a spectrogram of channel 0 of
// an audio buffer into a bitmap, one column per time position, each from a
// Hann-windowed FFT of about 85 ms around it, mapped onto a logarithmic
// 20 Hz ... 20 kHz axis, converted to dB, scaled into the level range and
// coloured through a five-colour map.
//
// Threads: GenerateBitmap runs on the caller's thread and shares the columns
// out among tasks of ZGlobalsInstance.ThreadPool, waiting (busy) until they
// are done. Nobody may change the buffer or the settings meanwhile. It
// allocates on the first call and when the FFT size changes.
#include <memory>
#include <vector>

#include "core/ZThreadPool.h"
#include "core/ZTypes.h"
#include "dsp/ZFFT.h"
#include "dsp/ZLogScaleConvertor.h"
#include "dsp/ZSignalWindow.h"
#include "graphics/ZColor.h"

class ZAudioBuffer;
class ZBitmap;

class ZAudioBufferSpectrumBitmapGenerator {
public:
  class ZProcessingTask;

  ZAudioBufferSpectrumBitmapGenerator();
  ~ZAudioBufferSpectrumBitmapGenerator();
  ZAudioBufferSpectrumBitmapGenerator(const ZAudioBufferSpectrumBitmapGenerator&) = delete;
  ZAudioBufferSpectrumBitmapGenerator& operator=(const ZAudioBufferSpectrumBitmapGenerator&) = delete;

  // Paints the whole bitmap. Throws ZException "Bitmap is not initialized."
  // for an empty (or palettised) bitmap. An empty buffer, or one without a
  // positive sample rate, gives a transparent picture. A message a task
  // threw is rethrown here once all tasks are done.
  void GenerateBitmap(ZAudioBuffer& buffer, ZBitmap& bitmap);

  // FFT size used for a sample rate: about 85 ms, a power of two in
  // 4 ... 65536.
  static int FFTSizeForRate(double rate);
  // Tasks made for a machine with that many hardware threads.
  static int TaskCountForCPUs(int cpus);
  int GetTaskCount() const { return int(mTasks.size()); }

  // 0: time left to right, frequency bottom to top; 1: time bottom to top,
  // frequency left to right.
  uint8 Vertical = 0;
  // Sample positions of the first and the last column's centre.
  int32 From = 0, To = 2147483647;
  // Shown part of the 20 Hz ... 20 kHz log axis, as fractions 0 ... 1.
  double Low = 0.0, High = 1.0;
  // Level range in dB; set before painting.
  double MinimumLevel = -140.0, MaximumLevel = 0.0;
  ZColor ColorMap[5];

  // The colour of a cell at that level in dB, as GenerateBitmap paints it
  // (for a legend).
  ZColor ColorForLevel(double decibels) const;
  // The colour of a position 0 ... 1 of the level range (the top fifth is
  // the last colour).
  ZColor ColorForPosition(float position) const;

private:
  std::vector<std::unique_ptr<ZProcessingTask>> mTasks;
};

class ZAudioBufferSpectrumBitmapGenerator::ZProcessingTask : public ZThreadPool::Task {
public:
  explicit ZProcessingTask(ZAudioBufferSpectrumBitmapGenerator& generator) : mGenerator(generator) {}
  void ProcessTask() override;

private:
  friend class ZAudioBufferSpectrumBitmapGenerator;
  void Prepare(int fftSize, double rate);

  ZAudioBufferSpectrumBitmapGenerator& mGenerator;
  const ZAudioBuffer* mBuffer = nullptr;
  ZBitmap* mBitmap = nullptr;
  int mFirstColumn = 0, mEndColumn = 0;
  ZFFT<float> mFFT;
  ZSignalWindow<float> mWindow;
  // FFT frame, then the 1024 log-axis values.
  std::vector<float> mWork;
  ZLogScaleConvertor<float> mConvertor;
};
