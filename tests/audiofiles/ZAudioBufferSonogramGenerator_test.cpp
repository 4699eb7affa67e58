// The spectrogram picture of an audio buffer.
#include <gtest/gtest.h>

#include <cmath>

#include "audiofiles/ZAudioBuffer.h"
#include "audiofiles/ZAudioBufferSonogramGenerator.h"
#include "graphics/ZBitmap.h"
#include "support/ZStreamTest.h"

namespace ZAudioBufferSonogramGeneratorTests {
namespace {

void Sine(ZAudioBuffer& buffer, int length, double rate, double frequency, double amplitude) {
  buffer.Allocate(1, length);
  buffer.SetSampleRate(rate);
  for (int i = 0; i < length; ++i)
    buffer.GetChannel(0)[i] = float(amplitude * std::sin(6.283185307179586 * frequency * i / rate));
}

ZBitmap Picture(int w, int h) {
  ZBitmap b;
  b.Create({w, h});
  b.Fill(ZColor(1, 2, 3, 4));
  return b;
}

int Brightness(ZColor c) { return c.R + c.G + c.B + c.A; }

// Row (counted from the bottom) of the brightest pixel of column x.
int BrightestRow(const ZBitmap& b, int x) {
  int best = 0;
  for (int j = 1; j < b.GetHeight(); ++j)
    if (Brightness(b.At(x, b.GetHeight() - 1 - j)) > Brightness(b.At(x, b.GetHeight() - 1 - best))) best = j;
  return best;
}

TEST(ZAudioBufferSpectrumBitmapGenerator, RefusesAnEmptyBitmapAndClearsForAnEmptyBuffer) {
  ZAudioBufferSpectrumBitmapGenerator g;
  ZAudioBuffer buffer;
  Sine(buffer, 100, 48000, 1000, 1);
  ZBitmap empty;
  EXPECT_EQ(CatchZ([&] { g.GenerateBitmap(buffer, empty); }), (ZCaught{"Bitmap is not initialized.", 0}));

  ZAudioBuffer none;
  ZBitmap b = Picture(5, 4);
  g.GenerateBitmap(none, b);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(b.At(x, y), ZColor(0, 0, 0, 0));
}

TEST(ZAudioBufferSpectrumBitmapGenerator, FFTSizeFollowsTheRateWithinBounds) {
  const struct {
    double rate;
    int size;
  } cases[] = {{44100, 4096}, {48000, 4096}, {96000, 8192}, {0, 4}, {1, 4}, {9999999, 65536}, {768000, 65536}};
  for (const auto& c : cases) EXPECT_EQ(ZAudioBufferSpectrumBitmapGenerator::FFTSizeForRate(c.rate), c.size) << c.rate;
  EXPECT_EQ(ZAudioBufferSpectrumBitmapGenerator::TaskCountForCPUs(2), 1);
  EXPECT_EQ(ZAudioBufferSpectrumBitmapGenerator::TaskCountForCPUs(8), 7);
}

TEST(ZAudioBufferSpectrumBitmapGenerator, ASineLightsItsRowInBothOrientations) {
  ZAudioBuffer buffer;
  Sine(buffer, 48000, 48000, 1000, 1);
  ZAudioBufferSpectrumBitmapGenerator g;
  g.From = 0;
  g.To = buffer.GetLength() - 1;
  ZBitmap h = Picture(16, 200);
  g.GenerateBitmap(buffer, h);
  EXPECT_TRUE(h.IsChanged());
  // 1 kHz on the 20 Hz ... 20 kHz log axis: log(50) / log(1000) = 56.6 %.
  for (int x = 4; x < 12; ++x) EXPECT_NEAR(BrightestRow(h, x), 0.566 * 200, 1.5) << x;
  EXPECT_EQ(h.At(8, 200 - 1 - 113), ZColor(255, 255, 255, 255));  // 0 dB and above: white
  EXPECT_EQ(h.At(8, 0).A, 0);                                      // far from the tone: transparent

  g.Vertical = 1;
  ZBitmap v = Picture(200, 16);
  g.GenerateBitmap(buffer, v);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 200; ++x) EXPECT_EQ(v.At(x, y), h.At(15 - y, 199 - x)) << x << "," << y;
}

TEST(ZAudioBufferSpectrumBitmapGenerator, ColumnsAreCentredFromFirstToLastPosition) {
  // A tone only at the end: the last column (centred on the last sample)
  // sees half a window of it, the one-column picture centred on From none.
  ZAudioBuffer buffer;
  Sine(buffer, 20000, 48000, 1000, 1);
  for (int i = 0; i < 18000; ++i) buffer.GetChannel(0)[i] = 0;
  ZAudioBufferSpectrumBitmapGenerator g;
  g.From = 0;
  g.To = 19999;
  ZBitmap b = Picture(5, 100);
  g.GenerateBitmap(buffer, b);
  EXPECT_EQ(b.At(0, 100 - 1 - 57).A, 0);
  EXPECT_GT(b.At(4, 100 - 1 - 57).A, 0);

  ZBitmap one = Picture(1, 100);
  g.From = 19999;
  g.GenerateBitmap(buffer, one);
  EXPECT_GT(one.At(0, 100 - 1 - 57).A, 0);
  g.From = 0;
  g.GenerateBitmap(buffer, one);
  EXPECT_EQ(one.At(0, 100 - 1 - 57).A, 0);
}

TEST(ZAudioBufferSpectrumBitmapGenerator, LevelsOutsideTheRangeTakeTheEndColours) {
  ZAudioBuffer buffer;
  Sine(buffer, 8192, 48000, 1000, 1e-9);  // -180 dB
  ZAudioBufferSpectrumBitmapGenerator g;
  g.To = 8191;
  ZBitmap b = Picture(3, 50);
  g.GenerateBitmap(buffer, b);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(b.At(x, y), ZColor(0, 0, 0, 0));
  g.MinimumLevel = -300;
  g.MaximumLevel = -290;
  g.GenerateBitmap(buffer, b);
  EXPECT_EQ(b.At(1, 50 - 1 - 28), ZColor(255, 255, 255, 255));
}

}  // namespace
}  // namespace ZAudioBufferSonogramGeneratorTests
