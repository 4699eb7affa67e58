// The waveform picture of an audio buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "audiofiles/ZAudioBuffer.h"
#include "graphics/ZBitmap.h"
#include "support/ZAllocationCounter.h"
#include "support/ZAudioPictureScenes.h"
#include "support/ZStreamTest.h"

namespace ZAudioBufferBitmapTests {
namespace {

using T = ZAudioBuffer::BitmapTransformation;
const ZColor Red(255, 0, 0, 255), Blue(0, 0, 255, 255);
const ZColor Clear(255, 255, 255, 0);

ZBitmap Picture(int w, int h) {
  ZBitmap b;
  b.Create({w, h});
  b.Fill(Clear);
  return b;
}

void FillMono(ZAudioBuffer& buffer, int length, const std::function<float(int)>& f) {
  buffer.Allocate(1, length);
  for (int i = 0; i < length; ++i) buffer.GetChannel(0)[i] = f(i);
}

// Pixels drawn with partial coverage (alpha between 0 and the pen's floor).
int PartialPixels(const ZBitmap& b) {
  int n = 0;
  for (int y = 0; y < b.GetHeight(); ++y)
    for (int x = 0; x < b.GetWidth(); ++x) n += b.At(x, y).A > 0 && b.At(x, y).A < 240;
  return n;
}

bool ColumnDrawn(const ZBitmap& b, int x) {
  for (int y = 0; y < b.GetHeight(); ++y)
    if (b.At(x, y).A != 0) return true;
  return false;
}

TEST(ZAudioBufferBitmap, EmptyBitmapFails) {
  ZAudioBuffer buffer;
  FillMono(buffer, 10, [](int) { return 0.0f; });
  ZBitmap empty;
  EXPECT_EQ(CatchZ([&] { buffer.CreateBitmap(empty, 0, 0, 9, -1, 1, Red, Blue, T::AudioSampleTransformNone); }),
            (ZCaught{"Bitmap is not initialized.", 0}));
}

TEST(ZAudioBufferBitmap, FewSamplesDrawAPolylineManyDrawColumns) {
  ZAudioBuffer buffer;
  const auto ramp = [](int n) { return [n](int i) { return float(std::sin(i * 6.283185307179586 / n)); }; };
  FillMono(buffer, 100, ramp(100));
  ZBitmap poly = Picture(400, 100);
  buffer.CreateBitmap(poly, 0, 0, 99, -1, 1, Red, Blue, T::AudioSampleTransformNone);
  EXPECT_GT(PartialPixels(poly), 100);  // anti-aliased edges
  EXPECT_TRUE(poly.IsChanged());
  // The first segment runs from the middle of the left edge.
  EXPECT_EQ(poly.At(0, 50).A, 255);

  FillMono(buffer, 1000, ramp(1000));
  ZBitmap columns = Picture(400, 100);
  buffer.CreateBitmap(columns, 0, 0, 999, -1, 1, Red, Blue, T::AudioSampleTransformNone);
  EXPECT_EQ(PartialPixels(columns), 0);
  for (int x = 0; x < 400; ++x) EXPECT_TRUE(ColumnDrawn(columns, x)) << x;
}

TEST(ZAudioBufferBitmap, SingleSampleDrawsFullLengthLines) {
  struct Case {
    float sample;
    T::Enum transform;
    double min, max;
    int row;  // -1: nothing drawn
  };
  const Case cases[] = {
      {0.5f, T::AudioSampleTransformNone, -1, 1, 25},
      {1.0f, T::AudioSampleTransformNone, -1, 1, 0},      // max on the near edge
      {-1.0f, T::AudioSampleTransformNone, -1, 1, -1},    // min on row H: clipped
      {0.1f, T::AudioSampleTransformdBLR1, 0, 1, 24},     // 0.75 + 2e-9 (0.1f is a hair above -20 dB)
      {1e-5f, T::AudioSampleTransformdBLR1, 0, 1, -1},    // -100 dB maps to 0
      {-0.5f, T::AudioSampleTransformAbs, 0, 1, 50},
      {-0.5f, T::AudioSampleTransformSqr, 0, 1, 75},
      {NAN, T::AudioSampleTransformNone, -1, 1, 50},      // non-finite counts as 0
      {0.5f, T::AudioSampleTransformNone, 1, 1, -1},      // no amplitude axis
  };
  for (const Case& c : cases) {
    ZAudioBuffer buffer;
    FillMono(buffer, 1, [&](int) { return c.sample; });
    for (char vertical : {0, 1}) {
      ZBitmap b = Picture(100, 100);
      buffer.CreateBitmap(b, vertical, 0, 0, c.min, c.max, Red, Blue, c.transform);
      for (int t = 0; t < 100; ++t)
        for (int a = 0; a < 100; ++a) {
          const ZColor p = vertical ? b.At(a, t) : b.At(t, a);
          // The clipped end pixel at t = 99 is not drawn.
          EXPECT_EQ(p.A, a == c.row && t < 99 ? 255 : 0) << c.sample << " v" << int(vertical) << " " << t << "," << a;
        }
    }
  }
}

TEST(ZAudioBufferBitmap, TransformedColumnsReachTheFarEdge) {
  // Two columns from four samples: column 0 spans -0.5 .. 0.8.
  ZAudioBuffer buffer;
  const float samples[] = {-0.5f, 0.8f, 0.0f, 0.0f};
  FillMono(buffer, 4, [&](int i) { return samples[i]; });
  ZBitmap absolute = Picture(2, 100);
  buffer.CreateBitmap(absolute, 0, 0, 3, 0, 1, Red, Blue, T::AudioSampleTransformAbs);
  ZBitmap plain = Picture(2, 100);
  buffer.CreateBitmap(plain, 0, 0, 3, -1, 1, Red, Blue, T::AudioSampleTransformNone);
  for (int y = 0; y < 100; ++y) {
    EXPECT_EQ(absolute.At(0, y).A, y >= 19 ? 255 : 0) << y;  // A(0.8f) = 19 .. H - 1
    EXPECT_EQ(plain.At(0, y).A, y >= 9 && y <= 75 ? 255 : 0) << y;
  }
}

TEST(ZAudioBufferBitmap, FirstColumnJoinsZero) {
  ZAudioBuffer buffer;
  FillMono(buffer, 200, [](int i) { return i < 2 ? 0.5f + 0.3f * float(i) : 0.8f; });
  ZBitmap b = Picture(100, 100);
  buffer.CreateBitmap(b, 0, 0, 199, -1, 1, Red, Blue, T::AudioSampleTransformNone);
  for (int y = 0; y < 100; ++y) EXPECT_EQ(b.At(0, y).A, y >= 9 && y <= 50 ? 255 : 0) << y;
  for (int y = 0; y < 100; ++y) EXPECT_EQ(b.At(5, y).A, y == 9 ? 255 : 0) << y;
}

TEST(ZAudioBufferBitmap, ChannelsUseTheirColoursAndAverage) {
  ZAudioBuffer buffer;
  buffer.Allocate(2, 1);
  buffer.GetChannel(0)[0] = buffer.GetChannel(1)[0] = 0.0f;
  ZBitmap b = Picture(10, 10);
  b.At(3, 5) = ZColor(0, 255, 0, 100);
  buffer.CreateBitmap(b, 0, 0, 0, -1, 1, Red, Blue, T::AudioSampleTransformNone);
  // Transparent pixels take the first pen, then average with the second.
  EXPECT_EQ(b.At(0, 5).R, 127);
  EXPECT_EQ(b.At(0, 5).B, 127);
  EXPECT_EQ(b.At(0, 5).A, 255);
  // An alpha-100 pixel averages twice and reaches the floor 240.
  EXPECT_EQ(b.At(3, 5), ZColor(63, 63, 127, 240));
}

TEST(ZAudioBufferBitmap, DrawsWithoutAllocating) {
  ZAudioBuffer buffer;
  buffer.Allocate(2, 1000);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 1000; ++i) buffer.GetChannel(c)[i] = float(std::sin(i * 0.05 + c));
  ZBitmap b = Picture(400, 100);
  const long long before = ZTestThreadAllocations();
  for (char vertical : {0, 1}) {
    buffer.CreateBitmap(b, vertical, 0, 999, -1, 1, Red, Blue, T::AudioSampleTransformdBLR1);
    buffer.CreateBitmap(b, vertical, 0, 99, -1, 1, Red, Blue, T::AudioSampleTransformNone);
  }
  EXPECT_EQ(ZTestThreadAllocations(), before);
}

TEST(ZAudioBufferBitmap, VerticalTimeRunsUpward) {
  // A rising ramp: low values first, at the bottom and on the right.
  ZAudioBuffer buffer;
  FillMono(buffer, 11, [](int i) { return -0.8f + 0.16f * float(i); });
  ZBitmap b = Picture(100, 100);
  buffer.CreateBitmap(b, 1, 0, 10, -1, 1, Red, Blue, T::AudioSampleTransformNone);
  int top = 0, bottom = 0;
  for (int x = 0; x < 100; ++x) {
    if (b.At(x, 0).A) {
      EXPECT_LT(x, 20) << x;
      ++top;
    }
    if (b.At(x, 95).A) {
      EXPECT_GT(x, 75) << x;
      ++bottom;
    }
  }
  EXPECT_GT(top, 0);
  EXPECT_GT(bottom, 0);
}

TEST(ZAudioBufferBitmap, WaveformsAndSpectrogramsMatchTheStoredPictures) {
  for (const ZAudioPictureScene& scene : ZAudioPictureScenes()) {
    ZBitmap drawn, stored;
    ZRenderAudioPictureScene(scene, drawn);
    const std::string path = std::string(VANDRELL_TESTS_DIR) + "/data/fixtures/audiopictures/" + scene.Name + ".png";
    stored.LoadPNG(ZStringT<60>(path.c_str()));
    stored.MakeNonpalletized();
    ASSERT_EQ(stored.GetWidth(), drawn.GetWidth()) << scene.Name;
    ASSERT_EQ(stored.GetHeight(), drawn.GetHeight()) << scene.Name;
    int worst = 0, painted = 0;
    for (int y = 0; y < drawn.GetHeight(); ++y)
      for (int x = 0; x < drawn.GetWidth(); ++x) {
        const ZColor a = drawn.At(x, y), b = stored.At(x, y);
        worst = std::max({worst, std::abs(a.R - b.R), std::abs(a.G - b.G), std::abs(a.B - b.B),
                          std::abs(a.A - b.A)});
        painted += !(a == ZColor(16, 16, 24, 255));
      }
    EXPECT_LE(worst, 2) << scene.Name;
    EXPECT_GT(painted, 250) << scene.Name;
  }
}

}  // namespace
}  // namespace ZAudioBufferBitmapTests
