// The spectrogram picture of an audio buffer.
#include "audiofiles/ZAudioBufferSonogramGenerator.h"

#include <algorithm>
#include <cmath>

#include "audiofiles/ZAudioBuffer.h"
#include "core/ZException.h"
#include "core/ZGlobals.h"
#include "core/ZSystemInformation.h"
#include "graphics/ZBitmap.h"

namespace ZSpectrumBitmapDetail {
constexpr int AxisPoints = 1024;
constexpr int HannWindow = 2;
}  // namespace ZSpectrumBitmapDetail

ZAudioBufferSpectrumBitmapGenerator::ZAudioBufferSpectrumBitmapGenerator()
    : ColorMap{ZColor(0, 0, 0, 0), ZColor(20, 60, 120, 255), ZColor(190, 110, 0, 255), ZColor(255, 190, 0, 255),
               ZColor(255, 255, 255, 255)} {}

ZAudioBufferSpectrumBitmapGenerator::~ZAudioBufferSpectrumBitmapGenerator() {
  // A task still queued or running would touch freed memory.
  for (auto& task : mTasks) task->TaskWait(false);
}

int ZAudioBufferSpectrumBitmapGenerator::FFTSizeForRate(double rate) {
  const double n0 = std::rint(std::clamp(rate, 0.0, 1e9) * 0.08533333333333333);
  double p = n0;
  if (n0 >= 3) {
    p = 4;
    while (p < n0) p *= 2;
  }
  const double n = std::fabs(p - n0) < std::fabs(p / 2 - n0) ? p : p / 2;
  return int(std::clamp(n, 4.0, double(ZFFT<float>::MaxSize)));
}

int ZAudioBufferSpectrumBitmapGenerator::TaskCountForCPUs(int cpus) { return cpus < 3 ? 1 : cpus - 1; }

void ZAudioBufferSpectrumBitmapGenerator::GenerateBitmap(ZAudioBuffer& buffer, ZBitmap& bitmap) {
  const int width = bitmap.GetWidth(), height = bitmap.GetHeight();
  if (width <= 0 || height <= 0 || !bitmap.GetPixels())
    throw ZException(ZStringT<60>(), ZStringT<60>("Bitmap is not initialized."));
  // Without a positive rate there is no frequency axis to show.
  const double rate = buffer.GetSampleRate();
  if (buffer.GetLength() < 1 || buffer.GetChannelCount() < 1 || !(rate > 0) || !std::isfinite(rate)) {
    bitmap.Fill(ZColor(0, 0, 0, 0));
    return;
  }
  const int columns = Vertical ? height : width;
  ZThreadPool& pool = ZGlobalsInstance.ThreadPool;
  if (mTasks.empty()) {
    pool.Initialize(-1);
    const int count = TaskCountForCPUs(ZSystemInformation::GetCPUCount());
    for (int t = 0; t < count; ++t) mTasks.push_back(std::make_unique<ZProcessingTask>(*this));
  }
  const int n = std::min(int(mTasks.size()), columns);
  if (n < 1) return;
  // Set-ups allocate: done here, not on the workers.
  const int fftSize = FFTSizeForRate(rate);
  for (int t = 0; t < n; ++t) mTasks[t]->Prepare(fftSize, rate);
  for (int t = 0; t < n; ++t) {
    ZProcessingTask& task = *mTasks[t];
    task.mBuffer = &buffer;
    task.mBitmap = &bitmap;
    task.mFirstColumn = int(int64(t) * columns / n);
    task.mEndColumn = int(int64(t + 1) * columns / n);
    // A pool without workers queues nothing: the column share runs here.
    if (!pool.AddTask(task, 0, 1)) task.Process(pool, nullptr);
  }
  for (int t = 0; t < n; ++t) mTasks[t]->TaskWait(false);
  bitmap.SetChanged();
  for (int t = 0; t < n; ++t)
    if (!mTasks[t]->GetErrorText().IsEmpty()) throw ZException(ZStringT<60>(), mTasks[t]->GetErrorText());
}

void ZAudioBufferSpectrumBitmapGenerator::ZProcessingTask::Prepare(int fftSize, double rate) {
  using namespace ZSpectrumBitmapDetail;
  mConvertor.Initialize(fftSize, AxisPoints, rate, 20.0, 20000.0);
  mWindow.Actualise(fftSize, HannWindow, false);
  mFFT.SetSize(fftSize);
  mWork.resize(size_t(fftSize) + AxisPoints + mConvertor.GetWorkLength());
}

void ZAudioBufferSpectrumBitmapGenerator::ZProcessingTask::ProcessTask() {
  using namespace ZSpectrumBitmapDetail;
  const ZAudioBufferSpectrumBitmapGenerator& g = mGenerator;
  const ZAudioBuffer& buffer = *mBuffer;
  ZBitmap& bitmap = *mBitmap;
  const int n = mFFT.GetSize();
  const int64 length = buffer.GetLength();
  const float* samples = buffer.GetChannel(0);
  const int width = bitmap.GetWidth(), height = bitmap.GetHeight();
  const int columns = g.Vertical ? height : width;
  const int rows = g.Vertical ? width : height;

  const double mn = g.MinimumLevel, mx = std::max(mn + 1.0, g.MaximumLevel);
  const float lmin = float(std::exp(mn * 0.11512925464970228)), lmax = float(std::exp(mx * 0.11512925464970228));
  const float levelScale = float(1.0 / (mx - mn)), levelOffset = float(mn);

  const float* window = mWindow.GetData();
  const float windowSum = mWindow.GetSum();
  const bool normalise = std::fabs(1.0f / windowSum - 1.0f) >= 1e-10f;
  const float normaliser = 1.0f / windowSum;
  float* frame = mWork.data();
  float* p = frame + n;
  float* convertWork = p + AxisPoints;
  float* magnitudes = mConvertor.GetMagnitudeArray();

  const double span = double(g.To) - double(g.From);
  const double perColumn = columns > 1 ? 1.0 / (columns - 1) : 0.0;
  const double low = g.Low * AxisPoints, axisStep = (g.High - g.Low) * AxisPoints * (1.0 / rows);

  for (int i = mFirstColumn; i < mEndColumn; ++i) {
    const int64 centre = int64(std::rint(i * span * perColumn)) + g.From;
    // Samples centre - N/2 ... centre + N/2 - 2; the last index stays 0.
    std::fill(frame, frame + n, 0.0f);
    const int64 start = centre - n / 2;
    const int64 first = std::max<int64>(start, 0), end = std::min<int64>(centre + n / 2 - 1, length);
    for (int64 s = first; s < end; ++s) frame[s - start] = samples[s];
    for (int k = 0; k < n; ++k) frame[k] *= window[k];
    // Our forward transform is the plain DFT already.
    mFFT.Forward(frame);
    magnitudes[0] = std::sqrt(frame[0] * frame[0] + frame[1] * frame[1]);
    for (int k = 1; k < n / 2; ++k)
      magnitudes[k] = std::sqrt(frame[2 * k] * frame[2 * k] + frame[2 * k + 1] * frame[2 * k + 1]);
    if (normalise)
      for (int k = 0; k < n / 2; ++k) magnitudes[k] *= normaliser;
    mConvertor.ConvertMagnitudes<float, float>(magnitudes, p, 0, 0, convertWork);
    for (int k = 0; k < AxisPoints; ++k) {
      const float v = std::max(std::clamp(p[k], lmin, lmax), 1e-15f);
      p[k] = (std::log(v) * 8.685889f - levelOffset) * levelScale;
    }
    for (int j = 0; j < rows; ++j) {
      const double u = std::clamp(low + axisStep * j, 0.0, double(AxisPoints - 1));
      const int a = int(u);
      const float f = float(u - a);
      const float v = a >= AxisPoints - 1 ? p[AxisPoints - 1] : p[a] + (p[a + 1] - p[a]) * f;
      const ZColor c = g.ColorForPosition(v);
      if (g.Vertical)
        bitmap.At(j, height - 1 - i) = c;
      else
        bitmap.At(i, height - 1 - j) = c;
    }
  }
}

ZColor ZAudioBufferSpectrumBitmapGenerator::ColorForPosition(float position) const {
  const float level = std::clamp(position * 5.0f, 0.0f, 4.0f);
  const int k = std::min(int(level), 3);
  const int s = int(std::lrint((level - float(k)) * 255.0f));
  const ZColor& c0 = ColorMap[k];
  const ZColor& c1 = ColorMap[k + 1];
  ZColor c = c0;
  if (s == 255) {
    c = c1;
  } else if (s != 0) {
    c.R = uint8((c1.R * s + c0.R * (255 - s)) / 256);
    c.G = uint8((c1.G * s + c0.G * (255 - s)) / 256);
    c.B = uint8((c1.B * s + c0.B * (255 - s)) / 256);
    c.A = uint8((c1.A * s + c0.A * (255 - s)) / 256);
  }
  return c;
}

ZColor ZAudioBufferSpectrumBitmapGenerator::ColorForLevel(double decibels) const {
  const double span = MaximumLevel - MinimumLevel;
  return ColorForPosition(span > 0 ? float((decibels - MinimumLevel) / span) : 0.0f);
}
