#pragma once
// The analyser's graphs: each pulls one spectrum from the engine, post-
// processes it, normalises it to a common peak and maps it to the 0 ... 1
// display range over the analyser's floor. The function graphs paint their
// peak labels, the strip of value colours and then the curve or the bars
// through the curve painter; the sonogram queues one spectrum per analysed
// block and shows its history as rows rendered into bitmap strips, the
// oldest at the top.
//
// Threads: everything runs on the drawing thread except the sonogram's
// BlockProcessed, which runs on the audio thread under the state's lock: it
// only tries the sonogram's lock (busy: the row is dropped) and allocates
// nothing: the first paint sizes the queue to its limit.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/ZException.h"
#include "core/ZLocale.h"
#include "core/ZLock.h"
#include "dsp/ZSmoothingGauss.h"
#include "dsp/ZAnalyzerEngine.h"
#include "dsp/kernels/ZArrayGain.h"
#include "graphics/ZBitmap.h"
#include "gui/graphs/ZArrayGraph.h"
#include "gui/graphs/ZFunctionGraph.h"
#include "gui/graphs/ZGraphEditor.h"
#include "gui/graphs/ZGraphWithRanges.h"

// The pixel transform of the ranged base follows the editor's zoom.
class ZSpectralAnalyzerT<float, 1024>::GraphBaseC : public ZGraphWithRanges<ZGraphWithRangesBase>,
                                                    public ZSpectralAnalyzerT<float, 1024>::PostProcessor {
public:
  // How a pixel column reads the display array.
  enum Reading { Interpolated = 0, Max = 1, ArrayMax = 2 };

  GraphBaseC() { GraphFlags = 0x73; }

  virtual void ProcessBeforeMax() { ProcessResultPre(Values); }
  virtual void ProcessBeforePainting() { NormalizeValues(); }
  // This graph's current spectrum (1024 linear magnitudes).
  virtual void ProcessInput(Result& result) = 0;
  // Brings the values up to date (peak hold with a decay) and returns
  // their maximum.
  virtual float ProcessSource() {
    if (!Decay) {
      ProcessInput(Values);
      if (Analyzer) Analyzer->PostProcessResults(Values);
    } else {
      Result fresh;
      ProcessInput(fresh);
      if (Analyzer) Analyzer->PostProcessResults(fresh);
      const float d = float(std::sqrt(std::max(*Decay, 0.0)));
      for (int i = 0; i < Points; ++i) Hold[i] = std::max(Hold[i] * d, fresh[i]);
      Values = Hold;
    }
    ProcessBeforeMax();
    return *std::max_element(Values.Values, Values.Values + Points);
  }

  // Normalisation: to the shared reference when it is set and enabled,
  // else to the graph's own maximum, never dividing by less than 0.0001.
  void NormalizeValues() {
    if (!IsNormalize()) return;
    float reference;
    if (Reference && (!ReferenceEnable || *ReferenceEnable))
      reference = *Reference;
    else
      reference = *std::max_element(Values.Values, Values.Values + Points);
    const float f = 1.0f / std::max(reference, 0.0001f);
    for (float& v : Values.Values) v *= f;
  }

  double GetFloor() const { return Analyzer ? Analyzer->DisplayFloor : -80.0; }

  // Normalised values in dB, mapped so the floor is 0 and 0 dB is 1.
  void MapToDisplay() {
    NormalizeValues();
    MapValuesToDisplay();
  }
  // The values as they stand, mapped the same way.
  void MapValuesToDisplay() {
    Display = Values;
    Display.ConvertTodB();
    const double floor = GetFloor();
    if (!(floor < 0)) {
      Display.Clear();
      return;
    }
    ZArray_AddThenMultiplyAndLimit_FloatPtr(Display.Values, Display.Values, Points, float(-floor), float(-1 / floor),
                                            0.0f, 1.0f);
  }

  // The reading for the editor's zoom: points per pixel d at most 1
  // interpolate, up to 3 take the larger neighbour, above that the maximum
  // over d / 2 points each side.
  void ChooseReading(ZGraphEditor& editor) {
    Actualise(editor);
    const int width = editor.Field.right - editor.Field.left + 1;
    const double span = (GraphFlags & FollowZoomX) ? (editor.MaxX.Get() - editor.MinX.Get()) * (MaxX - MinX) : (MaxX - MinX);
    SetReading(width > 0 ? span * 1024 / width : 1);
  }
  void SetReading(double pointsPerPixel) {
    Reader.Display = Display.Values;
    if (pointsPerPixel <= 1) {
      ReadingKind = Interpolated;
      Reader.HalfWidth = -1;
    } else if (pointsPerPixel <= 3) {
      ReadingKind = Max;
      Reader.HalfWidth = 0;
    } else {
      ReadingKind = ArrayMax;
      Reader.HalfWidth = int(pointsPerPixel) / 2;
    }
  }
  // The curve painter's function: the display array read at x.
  double GetValue(double x) const { return ReadDisplay(x); }
  double ReadDisplay(double x) const {
    switch (ReadingKind) {
      case Max:
        return Reader.GetValue_Max(x);
      case ArrayMax:
        return Reader.GetValue_ArrayMax(x);
      default:
        return Reader.GetValue_Interpolated(x);
    }
  }

  // One peak label: where, what and in which colours.
  struct TrackPeak {
    int32 Bin = 0;
    float Value = 0;
  };
  struct PeakLabel {
    int32 Bin = 0;
    double Frequency = 0;
    double PixelX = 0, PixelY = 0;
    ZStringT<60> Text;
    ZColor Box, TextColor;
  };
  // Up to four labels of the display array's strongest peaks, the largest
  // first: strict maxima over two bins each side above a tenth of the top,
  // placed by a parabola through the peak and its neighbours, inside 20 Hz
  // ... 20 kHz and the plot. colour is the graph colour with its alpha.
  int SelectPeakLabels(ZGraphEditor& editor, ZColor colour, PeakLabel* labels) {
    const float* d = Display.Values;
    const float top = *std::max_element(d, d + Points);
    if (!(top > 1e-10f) || !Analyzer) return 0;
    const float threshold = 0.1f * top;
    Candidates.clear();
    for (int j = 2; j <= Points - 3; ++j) {
      const float v = d[j];
      if (v - 1e-10f > threshold && v > d[j - 2] && v > d[j - 1] && v > d[j + 1] && v > d[j + 2])
        Candidates.push_back({j, v});
    }
    std::stable_sort(Candidates.begin(), Candidates.end(),
                     [](const TrackPeak& a, const TrackPeak& b) { return a.Value > b.Value + 1e-10f; });
    const int luminance = (colour.R * 19595 + colour.G * 38469 + colour.B * 7471) / 65536;
    const uint8 box = luminance < 128 ? 255 : 0;
    const float* f = Analyzer->GetFrequencies();
    Actualise(editor);
    const ZRectT<int>& field = editor.Field;
    int count = 0;
    for (int rank = 0; rank < int(Candidates.size()) && rank < 4; ++rank) {
      const int j = Candidates[std::size_t(rank)].Bin;
      const double a = std::exp(double(d[j - 1])), b = std::exp(double(d[j])), c = std::exp(double(d[j + 1]));
      const double den = a + c - 2 * b;
      const double p = std::abs(den / 2) < 1e-10 ? 0 : (a - c) / (2 * den);
      const double lj = std::log10(double(f[j]));
      const double w = p >= 0 ? lj + p * (std::log10(double(f[j + 1])) - lj) : lj + p * (lj - std::log10(double(f[j - 1])));
      const double hertz = std::pow(10.0, w);
      if (hertz < 20 || hertz > 20000) continue;
      const double x = XToPixel(w / 3 - 0.4336766652213271);
      const double y = YToPixel(d[j]);
      if (x < field.left || x > field.right || y < field.top || y > field.bottom) continue;
      PeakLabel& label = labels[count++];
      label.Bin = j;
      label.Frequency = hertz;
      label.PixelX = x;
      label.PixelY = y;
      label.Text = ZFREQUENCYTOSTRING(hertz);
      label.Text << ZStringT<60>("\n") << ZFREQUENCYTOSTRINGASNOTE(hertz);
      const int rankAlpha = (225 * rank - 1) & 255;
      const uint8 alpha = uint8(((colour.A + 1) * rankAlpha) / 256);
      label.Box = ZColor(box, box, box, alpha);
      label.TextColor = ZColor(uint8(255 - box), uint8(255 - box), uint8(255 - box), alpha);
    }
    return count;
  }

  // The value-strip colour of a display value, its alpha scaled by alpha.
  ZColor StripColor(double v, uint8 alpha) const {
    ZColor c = Analyzer ? Analyzer->Colors.GetColor(float(v)) : ZColor();
    c.A = uint8(((c.A + 1) * alpha) / 256);
    return c;
  }

  Result Values;
  Result Display;
  Interpolator Reader;
  Reading ReadingKind = Interpolated;
  ZSpectralAnalyzerT<float, 1024>* Analyzer = nullptr;
  bool* PeakLabels = nullptr;
  bool ShowColorValues = true;
  bool ColorValuesFill = false;
  int32 ColorStripRow = 0;
  Result Hold;
  double* Decay = nullptr;

protected:
  std::vector<TrackPeak> Candidates;
};

// A curve (or bars) of one spectrum.
class ZSpectralAnalyzerT<float, 1024>::GraphFunctionBase
    : public ZFunctionGraphT<ZSpectralAnalyzerT<float, 1024>::GraphBaseC> {
public:
  // The bar count of a paint: the override when positive, else the type's.
  int GetPaintBarCount() const {
    if (BarCount && *BarCount > 0) return *BarCount;
    return BarGraphType ? PostProcessor::GetBarGraphCount(*BarGraphType) : 0;
  }
  // Normalises and maps the values, then (with an analyser and as a curve)
  // the peak labels and the value strip, then the curve or the bars. The
  // labels and texts allocate; nothing throws.
  void Paint(ZGraphEditor& editor, ZDrawer& drawer) override;

private:
  void PaintPeakLabels(ZGraphEditor& editor, ZDrawer& drawer, ZColor colour);
  void PaintValueStrip(ZGraphEditor& editor, ZDrawer& drawer, ZColor colour);
};

// A graph of one analyser state and block-processor type.
template <class Base>
class ZSpectralAnalyzerT<float, 1024>::GraphStateT : public Base {
public:
  void ProcessInput(Result& result) override {
    if (!this->Analyzer || !StateToRead) {
      result.Clear();
      return;
    }
    this->Analyzer->GetResults(*StateToRead, result, Type, this->Deharmonize ? *this->Deharmonize : 0);
  }
  State* StateToRead = nullptr;
  int32 Type = 0;
};

// A graph of a fixed spectrum (the comparison curve).
template <class Base>
class ZSpectralAnalyzerT<float, 1024>::GraphStateConstantT : public Base {
public:
  void ProcessInput(Result& result) override {
    if (Spectrum)
      result = *Spectrum;
    else
      result.Clear();
  }
  const Result* Spectrum = nullptr;
};

// The sonogram: a scrolling picture of recent spectra, one pixel row per
// analysed block, the newest at the bottom.
class ZSpectralAnalyzerT<float, 1024>::GraphSonogramBase : public ZSpectralAnalyzerT<float, 1024>::GraphBaseC,
                                                           public ZSpectralAnalyzerT<float, 1024>::Listener {
public:
  static constexpr int MaxQueued = 256;
  static constexpr int StripRows = 64;

  ~GraphSonogramBase() override { Clear(); }

  void ProcessBeforeMax() override {}
  void ProcessBeforePainting() override {}
  void ProcessInput(Result& result) override { (void)result; }
  float ProcessSource() override { return 0; }

  // Audio thread: copies the state's current result into the queue.
  void BlockProcessed(State& state) override {
    (void)state;
    if (RingSize == 0) return;
    ZTryLocker locker(&mLock, 1);
    if (!locker.IsHeld()) return;
    if (QueueCount >= MaxQueued || QueueCount >= int(Queue.size())) return;
    QueueSpectrum(*Queue[std::size_t(QueueCount)]);
    ++QueueCount;
  }

  // Update, then the strips blitted at the graph's opacity, the oldest row
  // at the top of the plot and the newest at its bottom.
  void Paint(ZGraphEditor& editor, ZDrawer& drawer) override;

  // Moves queued spectra into the ring (under the lock), resizes the ring to
  // a plot of rows x columns and renders what is new, or everything when
  // the plot, zoom, post-processing, floor or colour map changed.
  void Update(ZGraphEditor& editor) {
    const int rows = editor.Field.bottom - editor.Field.top + 1;
    const int columns = editor.Field.right - editor.Field.left + 1;
    if (rows <= 0 || columns <= 0) return;
    ChooseReadingForSize(editor);
    bool all = false;
    const double slope = Slope ? *Slope : 0, gain = Gain ? *Gain : 0;
    const double width = Smoother ? Smoother->GetWidth() : 0;
    const double floor = GetFloor();
    const auto differs = [](double a, double b) { return std::abs(a - b) >= 1e-10; };
    if (rows != RingSize || columns != mColumns || differs(slope, mSlope) || differs(gain, mGain) ||
        differs(width, mWidth) || differs(editor.MinX.Get(), mZoomStart) || differs(editor.MaxX.Get(), mZoomEnd) ||
        differs(floor, mFloor) || !(Analyzer && Analyzer->Colors == mColors))
      all = true;
    if (all) {
      mColumns = columns;
      mSlope = slope;
      mGain = gain;
      mWidth = width;
      mZoomStart = editor.MinX.Get();
      mZoomEnd = editor.MaxX.Get();
      mFloor = floor;
      if (Analyzer) mColors = Analyzer->Colors;
      if (rows != RingSize) Resize(rows);
    }
    {
      ZLockerT<1> locker(&mLock, true, 1);
      for (int q = 0; q < QueueCount; ++q) {
        *Ring[std::size_t(WritePosition)] = *Queue[std::size_t(q)];
        WritePosition = (WritePosition + 1) % RingSize;
      }
      QueueCount = 0;
    }
    if (all) {
      for (int r = 0; r < RingSize; ++r) CreateBitmap(editor, r);
      RenderedPosition = WritePosition;
      return;
    }
    while (RenderedPosition != WritePosition) {
      CreateBitmap(editor, RenderedPosition);
      RenderedPosition = (RenderedPosition + 1) % RingSize;
    }
  }

  // Renders ring row r into row r mod 64 of its strip. An exception ends
  // the row: a ZException quietly, any other reported.
  void CreateBitmap(ZGraphEditor& editor, int r) {
    (void)editor;
    ZGuard("Sonogram::CreateBitmap", [&] {
      ZBitmap& strip = *Strips[std::size_t(r / StripRows)];
      if (strip.GetWidth() != mColumns) strip.Create(ZVector2DT<int>(mColumns, StripRows));
      strip.SetChanged();
      Values = *Ring[std::size_t(r)];
      if (Analyzer) Analyzer->PostProcessResults(Values);
      ProcessResultPre(Values);
      MapValuesToDisplay();
      const int y = r % StripRows;
      const double span = mZoomEnd - mZoomStart;
      for (int x = 0; x < mColumns; ++x) {
        const double position = mZoomStart + span * (mColumns > 1 ? double(x) / (mColumns - 1) : 0);
        strip.At(x, y) = Analyzer ? Analyzer->Colors.GetColor(float(ReadDisplay(position))) : ZColor();
      }
    });
  }

  // Drops every row, strip and queued spectrum; the next paint rebuilds.
  void Clear() {
    ZLockerT<1> locker(&mLock, true, 1);
    for (Result* r : Ring) delete r;
    for (ZBitmap* b : Strips) delete b;
    for (Result* q : Queue) delete q;
    Ring.clear();
    Strips.clear();
    Queue.clear();
    RingSize = WritePosition = RenderedPosition = QueueCount = 0;
  }

  std::vector<Result*> Ring;
  std::vector<ZBitmap*> Strips;
  int32 RingSize = 0;
  int32 WritePosition = 0;
  int32 RenderedPosition = 0;
  std::vector<Result*> Queue;
  int32 QueueCount = 0;

protected:
  // The spectrum a block queues (the state's current result).
  virtual void QueueSpectrum(Result& into) { ProcessInput(into); }

private:
  void ChooseReadingForSize(ZGraphEditor& editor) {
    const int width = editor.Field.right - editor.Field.left + 1;
    SetReading(width > 0 ? (editor.MaxX.Get() - editor.MinX.Get()) * 1024 / width : 1);
  }
  // The ring resized to rows spectra (kept rows stay, new ones are clear),
  // ceil(rows / 64) strips, positions restarted; the queue gets all its
  // buffers now, so the audio thread never allocates.
  void Resize(int rows) {
    ZLockerT<1> locker(&mLock, true, 1);
    while (int(Ring.size()) > rows) {
      delete Ring.back();
      Ring.pop_back();
    }
    while (int(Ring.size()) < rows) Ring.push_back(new Result());
    const int strips = (rows + StripRows - 1) / StripRows;
    while (int(Strips.size()) > strips) {
      delete Strips.back();
      Strips.pop_back();
    }
    while (int(Strips.size()) < strips) Strips.push_back(new ZBitmap());
    for (ZBitmap* b : Strips) b->Create(ZVector2DT<int>(mColumns, StripRows));
    while (int(Queue.size()) < MaxQueued) Queue.push_back(new Result());
    RingSize = rows;
    WritePosition = RenderedPosition = 0;
  }

  ZLock mLock;
  int32 mColumns = 0;
  double mSlope = 0, mGain = 0, mWidth = 0, mZoomStart = 0, mZoomEnd = 1, mFloor = 0;
  ZValueToColor<5> mColors;
};

// The sonogram of one analyser state. Its result assembly runs on the audio
// thread, in scratch the owner sizes on its set-up path.
template <>
class ZSpectralAnalyzerT<float, 1024>::GraphStateT<ZSpectralAnalyzerT<float, 1024>::GraphSonogramBase>
    : public ZSpectralAnalyzerT<float, 1024>::GraphSonogramBase {
public:
  void ProcessInput(Result& result) override {
    if (!Analyzer || !StateToRead) {
      result.Clear();
      return;
    }
    Analyzer->GetResults(*StateToRead, result, Type, Deharmonize ? *Deharmonize : 0, Scratch);
  }
  State* StateToRead = nullptr;
  int32 Type = 0;
  ResultScratch Scratch;
};
