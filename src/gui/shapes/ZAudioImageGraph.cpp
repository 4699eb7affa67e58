/*
 * Renders the visible part of a borrowed audio buffer into a cached picture and blends that
 * picture over the editor's field. Paint calls ActualiseBitmap each time, which returns early
 * while the picture is not dirty and still matches the field's size. Otherwise it maps the
 * editor's view window to sample positions and an amplitude or frequency range, then hands both to
 * the spectrogram generator or to the buffer's own waveform renderer. The duration text is drawn
 * last, on top of the picture and independently of it.
 */
#include "gui/shapes/ZAudioImageGraph.h"

#include <algorithm>
#include <cmath>

#include "core/ZStringFormatter.h"
#include "graphics/ZDrawer.h"
#include "gui/graphs/ZGraphEditor.h"

ZAudioImageGraph::ZAudioImageGraph() { Opacity = 0.75f; }

ZAudioImageGraph::~ZAudioImageGraph() = default;

namespace {

// A sample position of the view window: truncated and kept inside the
// buffer, also for windows far outside it.
int ZAudioImageSamplePosition(double position, int count) {
  // The negated test also sends a NaN position to 0, where the cast to int would be undefined.
  if (!(position > 0)) return 0;
  if (position >= double(count - 1)) return count - 1;
  return int(position);
}

}  // namespace

void ZAudioImageGraph::ActualiseBitmap(ZGraphEditor& editor, ZDrawer& drawer) {
  const ZRectT<int>& field = editor.Field;
  // The field's edges are inclusive, hence the + 1; 64 bits keep extreme coordinates from
  // overflowing.
  const int64 w = int64(field.right) - field.left + 1, h = int64(field.bottom) - field.top + 1;
  // A buffer without samples has no first sample to show.
  if (!Buffer || w < 1 || h < 1 || Buffer->GetLength() < 1 || Buffer->GetChannelCount() < 1) {
    Image.Clear();
    return;
  }
  if (!(ImageFlags & Dirty) && Image.GetWidth() == w && Image.GetHeight() == h) return;
  ImageFlags &= uint8(~Dirty);
  // Only -1 stands for every channel; any other number must name one.
  if (Channel < -1 || Channel >= Buffer->GetChannelCount()) {
    Image.Clear();
    return;
  }
  Image.Create(ZVector2DT<int>(int(w), int(h)));
  Image.Fill(ZColor(255, 255, 255, 0));

  ZColor c = GetColorValue(editor, drawer);
  // Rendered opaque because Paint applies the colour's alpha when blending; keeping it here would
  // apply it twice.
  c.A = 255;
  ZColor c1 = c, c2 = c;
  uint8 hue, saturation, value;
  c.GetHSV(hue, saturation, value);
  if (Color.A != 0) {
    // The hue wraps around in 8 bits: 230 + 40 gives 14.
    c2.SetHSV(uint8(hue + 40), saturation, value);
  } else {
    // With a value of 0 both hues would come out black, so brightness has a floor.
    const uint8 v = std::max<uint8>(value, 64);
    c1.SetHSV(uint8(0), uint8(255), v);
    c2.SetHSV(uint8(96), uint8(255), v);
  }

  const int n = Buffer->GetLength();
  const bool vertical = (ImageFlags & Vertical) != 0;
  const double t0 = vertical ? editor.MinY.Get() : editor.MinX.Get();
  const double t1 = vertical ? editor.MaxY.Get() : editor.MaxX.Get();
  const double v0 = vertical ? editor.MinX.Get() : editor.MinY.Get();
  const double v1 = vertical ? editor.MaxX.Get() : editor.MaxY.Get();
  // With n = 1000 a view of 0.25 to 0.5 gives samples 250 to 500; an end of 1.0 gives 1000,
  // limited to 999.
  const int first = ZAudioImageSamplePosition(t0 * n, n), last = ZAudioImageSamplePosition(t1 * n, n);

  ZAudioBuffer channel;
  ZAudioBuffer* source = Buffer;
  float* samples = nullptr;
  if (Channel >= 0) {
    samples = Buffer->GetChannel(Channel);
    channel.Attach(&samples, 1, n, 0);
    channel.SetSampleRate(Buffer->GetSampleRate());
    source = &channel;
  }

  if (ImageFlags & Spectrogram) {
    Generator.Vertical = vertical ? 1 : 0;
    Generator.From = first;
    Generator.To = last;
    Generator.Low = v0;
    Generator.High = v1;
    Generator.MinimumLevel = LevelRange[0];
    Generator.MaximumLevel = LevelRange[1];
    Generator.GenerateBitmap(*source, Image);
  } else {
    float low = float(v0), high = float(v1);
    // Untransformed samples run from -1 to 1 while the view runs from 0 to 1: a view of 0.25 to
    // 0.75 becomes -0.5 to 0.5.
    if (Transformation == ZAudioBuffer::BitmapTransformation::AudioSampleTransformNone) {
      low = 2.0f * low - 1.0f;
      high = 2.0f * high - 1.0f;
    }
    source->CreateBitmap(Image, vertical ? 1 : 0, first, last, low, high, c1, c2, Transformation);
  }
  Image.SetChanged();
}

ZStringT<60> ZAudioImageGraph::GetDurationText(const ZAudioBuffer& buffer) {
  const double rate = buffer.GetSampleRate();
  if (!(rate > 0)) return ZStringT<60>();
  // Past any real length the text stays a number.
  const double ms = std::min(std::rint(double(buffer.GetLength()) * 1000.0 / rate), 1e15);
  const long long whole = (long long)ms;
  // 66150 samples at 44100 Hz are 1500 ms, shown as "1.500"; the padding keeps 1005 ms from
  // reading "1.5".
  return ZStringFormatter("{0}.{1:03}").arg(whole / 1000).arg(whole % 1000).GetString();
}

void ZAudioImageGraph::Paint(ZGraphEditor& editor, ZDrawer& drawer) {
  if (!Buffer || Buffer->GetLength() < 1) return;
  ActualiseBitmap(editor, drawer);
  if (Image.GetWidth() >= 1) {
    const uint8 alpha = GetColorValue(editor, drawer).A;
    drawer.StretchBlt(editor.Field, Image, ZRectT<int>(0, 0, Image.GetWidth() - 1, Image.GetHeight() - 1), alpha,
                      ZColorOp::AlphaBlend);
  }
  if (ImageFlags & ShowDuration) {
    const ZStringT<60> text = GetDurationText(*Buffer);
    ZFont* font = drawer.GetFont(DurationFont);
    if (text.IsEmpty() || !font) return;
    ZColor colour = drawer.GetColor(StdColor);
    colour.A = 255;
    drawer.AlignedTextOut(*font, editor.Field, text, ZSet<char>(char(2)), colour, ZColorOp::AlphaBlend);
  }
}
