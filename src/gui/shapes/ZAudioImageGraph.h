#pragma once
// ZAudioImageGraph: an audio buffer shown in a graph editor as a waveform
// or a spectrogram. The visible part of the buffer is rendered into a
// picture the size of the editor's field, kept until the view window or the
// field size changes, and stretched over the field at every paint.
//
// User-interface thread. Rendering allocates (the picture, the spectrogram
// generator's tasks) and waits for the generator's pool tasks; Paint lets
// no ZException of the rendering out of the drawer's guard.
#include "audiofiles/ZAudioBuffer.h"
#include "audiofiles/ZAudioBufferSonogramGenerator.h"
#include "graphics/ZBitmap.h"
#include "gui/graphs/ZGraph.h"
#include "gui/style/ZStyle.h"

class ZAudioImageGraph : public ZGraph {
public:
  // ImageFlags bits.
  enum : uint8 {
    Vertical = 0x01,     // time along Y, amplitude along X
    Dirty = 0x02,        // render the picture again at the next paint
    Spectrogram = 0x04,  // a spectrogram instead of a waveform
    ShowDuration = 0x08, // the buffer's duration in the field's top-right corner
  };

  ZAudioImageGraph();
  // The generator's pending tasks go with it.
  ~ZAudioImageGraph() override;

  // Every zoom, scroll or resize renders again.
  void Zoomed(ZGraphEditor& editor) override {
    (void)editor;
    ImageFlags |= Dirty;
  }
  // Renders Image for the editor's field when it is dirty or of another
  // size. A field below one pixel, a buffer without samples or a channel
  // the buffer does not have leaves Image empty. Throws what the renderers
  // throw.
  void ActualiseBitmap(ZGraphEditor& editor, ZDrawer& drawer);
  void Paint(ZGraphEditor& editor, ZDrawer& drawer) override;

  // "seconds.milliseconds" of the buffer's length; empty without a positive
  // sample rate.
  static ZStringT<60> GetDurationText(const ZAudioBuffer& buffer);

  // Borrowed; the owner sets Dirty after changing it or any setting below.
  ZAudioBuffer* Buffer = nullptr;
  ZBitmap Image;
  uint8 ImageFlags = Dirty;
  // dB range of the spectrogram.
  double LevelRange[2] = {-140.0, 0.0};
  ZStdFont::Enum DurationFont = ZStdFont::Large1;
  ZAudioBuffer::BitmapTransformation::Enum Transformation =
      ZAudioBuffer::BitmapTransformation::AudioSampleTransformNone;
  // The channel shown; -1 all of them.
  int Channel = -1;
  ZAudioBufferSpectrumBitmapGenerator Generator;
};
