#pragma once
// The golden audio pictures: waveforms (a polyline and min-max columns) and
// spectrograms of a fixed stereo signal, in both orientations. The tests
// compare them with the PNGs that tools/gen_audio_picture_goldens wrote from
// the same scenes (tests/data/fixtures/audiopictures).
#include <cmath>
#include <vector>

#include "audiofiles/ZAudioBuffer.h"
#include "audiofiles/ZAudioBufferSonogramGenerator.h"
#include "graphics/ZBitmap.h"

struct ZAudioPictureScene {
  const char* Name;
  bool Spectrogram;
  char Vertical;
  int Length;  // samples drawn
  ZAudioBuffer::BitmapTransformation::Enum Transform;
};

inline const std::vector<ZAudioPictureScene>& ZAudioPictureScenes() {
  using T = ZAudioBuffer::BitmapTransformation;
  static const std::vector<ZAudioPictureScene> scenes{
      {"waveform_polyline_horizontal", false, 0, 90, T::AudioSampleTransformNone},
      {"waveform_polyline_vertical", false, 1, 90, T::AudioSampleTransformNone},
      {"waveform_columns_horizontal", false, 0, 24000, T::AudioSampleTransformNone},
      {"waveform_columns_vertical_dB", false, 1, 24000, T::AudioSampleTransformdBLR1},
      {"spectrogram_horizontal", true, 0, 24000, T::AudioSampleTransformNone},
      {"spectrogram_vertical", true, 1, 24000, T::AudioSampleTransformNone},
  };
  return scenes;
}

// 0.5 s at 48 kHz: a rising chirp with a decaying envelope on the left, a
// chord of 220, 660 and 2500 Hz on the right.
inline void ZAudioPictureSignal(ZAudioBuffer& buffer) {
  const int length = 24000;
  const double rate = 48000, pi2 = 6.283185307179586;
  buffer.Allocate(2, length);
  buffer.SetSampleRate(rate);
  for (int i = 0; i < length; ++i) {
    const double t = i / rate;
    const double phase = pi2 * (100 * t + 0.5 * 8000 * t * t);  // 100 Hz rising by 8 kHz per second
    buffer.GetChannel(0)[i] = float(0.9 * std::exp(-3 * t) * std::sin(phase));
    buffer.GetChannel(1)[i] =
        float(0.4 * std::sin(pi2 * 220 * t) + 0.2 * std::sin(pi2 * 660 * t) + 0.05 * std::sin(pi2 * 2500 * t));
  }
}

// Draws a scene into out: 160 x 64 (time along 160 pixels).
inline void ZRenderAudioPictureScene(const ZAudioPictureScene& scene, ZBitmap& out) {
  ZAudioBuffer buffer;
  ZAudioPictureSignal(buffer);
  const int along = 160, across = 64;
  out.Create(scene.Vertical ? ZVector2DT<int>{across, along} : ZVector2DT<int>{along, across});
  out.Fill(ZColor(16, 16, 24, 255));
  if (scene.Spectrogram) {
    ZAudioBufferSpectrumBitmapGenerator generator;
    generator.Vertical = uint8(scene.Vertical);
    generator.From = 0;
    generator.To = scene.Length - 1;
    generator.GenerateBitmap(buffer, out);
  } else {
    const bool dB = scene.Transform != ZAudioBuffer::BitmapTransformation::AudioSampleTransformNone;
    buffer.CreateBitmap(out, scene.Vertical, 0, scene.Length - 1, dB ? 0.0 : -1.0, 1.0, ZColor(90, 200, 255, 200),
                        ZColor(255, 140, 60, 200), scene.Transform);
  }
}
