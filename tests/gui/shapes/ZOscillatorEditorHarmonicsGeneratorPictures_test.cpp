// The harmonics generator window as a user sees it in the default skin:
// before any sample (the analyser offers only "Load file") and with an
// analysed tone (its knobs, switcher, both images with the position mark,
// and the log).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "audiofiles/ZAudioBuffer.h"
#include "dsp/ZOscillator.h"
#include "gui/shapes/ZOscillatorEditor.h"
#include "gui/shapes/ZOscillatorEditorHarmonicsGenerator.h"
#include "support/ZSkinnedStyleTest.h"
#include "support/ZSnapshotTest.h"

namespace ZOscillatorEditorHarmonicsGeneratorPicturesTests {
namespace {

using P = ZVector2DT<int>;

class HarmonicsGeneratorPictures : public ZSkinnedStyleTest {
protected:
  ZBitmap Picture(ZOscillator& oscillator) {
    auto* editor = new ZOscillatorEditor(*Window, ZStringT<60>("Editor"));
    ZOscillatorEditorHarmonicsGenerator window(oscillator, *editor);
    window.Show();
    ZTestDrainUi();
    System->Pointer = P(-100, -100);
    EXPECT_LE(window.Size.x, Frame.GetWidth());
    EXPECT_LE(window.Size.y, Frame.GetHeight());
    ZBitmap picture = PaintWindowCut(window);
    ExpectReadableTexts("harmonics generator", OutsideEnabledValues(window));
    window.DestroySystemWindow();
    return picture;
  }
};

TEST_F(HarmonicsGeneratorPictures, TheWindowMatchesItsPicture) {
  UseDefaultSkin();
  Frame.Create(P(900, 900));
  ZOscillator empty;
  const ZBitmap before = Picture(empty);

  ZOscillator analysed;
  ZAudioBuffer& buffer = analysed.GetSampleBuffer();
  buffer.Create(1, 48000, 24000, 1);
  float* samples = buffer.GetChannel(0);
  for (int i = 0; i < 24000; ++i) {
    const double t = 2 * M_PI * 440 * i / 48000.0;
    samples[i] = float(0.6 * std::sin(t) + 0.25 * std::sin(2 * t) + 0.1 * std::sin(3 * t));
  }
  analysed.SamplePosition = 0.4;
  analysed.HarmonicGeneratorAnalyzeSample();
  const ZBitmap after = Picture(analysed);

  ZBitmap strip = PictureStrip({before, after});
  Window.reset();
  ZExpectSnapshot(strip,
                  std::filesystem::path(VANDRELL_TESTS_DIR) / "gui/shapes/snapshots/oscillator_harmonics_generator.png",
                  {"no sample", "analysed tone"}, 1);
}

}  // namespace
}  // namespace ZOscillatorEditorHarmonicsGeneratorPicturesTests
