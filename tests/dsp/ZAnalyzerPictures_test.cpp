// The analyser in a graph editor of the default skin, compared with its
// committed pictures (tests/data/fixtures/skin/grapheditor/analyzer.png):
// the spectrum of four tones with the frequency and dB axes, the note
// read-out at the cursor and the peak labels; and the sonogram of a rising
// sweep over a held tone.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "dsp/ZAnalyzer.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "support/ZSkinnedStyleTest.h"
#include "support/ZSnapshotTest.h"

namespace ZAnalyzerPicturesTests {
namespace {

using Advanced = ZSpectralAnalyzerAdvancedT<float, 1024>;
using P = ZVector2DT<int>;

// The software drawer, keeping the texts it writes.
class TextKeepingDrawer : public ZDrawerToZBitmap {
public:
  using ZDrawerToZBitmap::ZDrawerToZBitmap;
  void AlignedTextOutCore(ZFont& font, ZRectT<int> rect, const ZStringT<60>& text, ZSet<char> flags, ZColor colour,
                          ZColorOp::Enum op) override {
    std::string narrow;
    for (int i = 0; i < text.GetLength(); ++i) narrow += text[i] < 128 ? char(text[i]) : '?';
    Texts.push_back(narrow);
    ZDrawerToZBitmap::AlignedTextOutCore(font, rect, text, flags, colour, op);
  }
  std::vector<std::string> Texts;
};

class AnalyzerPictures : public ZSkinnedStyleTest {
protected:
  static constexpr int W = 480, H = 200;
  static constexpr double Rate = 48000;

  // A fresh editor filling the window, configured for a.
  ZGraphEditor& Open(Advanced& a) {
    UseDefaultSkin();
    Frame.Create(P(W, H));
    System->Drawer = &Texts;
    auto* editor = new ZGraphEditor(*Window, ZStringT<60>("graph"));
    Window->SetClientLayout(editor);
    Window->Size = P(W, H);
    a.ConfigureGraphEditor(editor);
    Window->Initialized = false;
    Window->FirstInitialize();
    editor->Actualise();
    return *editor;
  }
  ZBitmap Paint(P pointer) {
    System->Pointer = Window->Pos + pointer;
    Texts.Texts.clear();
    return PaintWindowCut(*Window);
  }
  static void Feed(Advanced& a, std::vector<float>& samples) {
    float* mono[1] = {samples.data()};
    a.Process(mono, mono, mono, int(samples.size()), 1);
  }
  bool Wrote(const std::string& part) const {
    for (const std::string& t : Texts.Texts)
      if (t.find(part) != std::string::npos) return true;
    return false;
  }

  TextKeepingDrawer Texts{&Frame};
};

TEST_F(AnalyzerPictures, SpectrumAndSonogramMatchTheirPictures) {
  std::vector<ZBitmap> cells;

  // Four tones, the loudest lowest, over a little noise.
  Advanced spectrum;
  spectrum.FFTSizePow = 13;
  Open(spectrum);
  spectrum.Initialize(Rate, true);
  std::vector<float> tones(48000);
  unsigned noise = 1;
  for (size_t i = 0; i < tones.size(); ++i) {
    const double t = double(i) / Rate;
    noise = noise * 1103515245u + 12345u;
    tones[i] = float(0.5 * std::sin(2 * M_PI * 55 * t) + 0.3 * std::sin(2 * M_PI * 440 * t) +
                     0.15 * std::sin(2 * M_PI * 1760 * t) + 0.08 * std::sin(2 * M_PI * 5000 * t) +
                     0.002 * (double(noise >> 16) / 32768.0 - 1));
  }
  Feed(spectrum, tones);
  cells.push_back(Paint(P(265, 95)));
  // Labels name the peaks by frequency and note; the cursor's read-out
  // names its note with cents.
  EXPECT_TRUE(Wrote("A1"));
  EXPECT_TRUE(Wrote("A4"));
  EXPECT_TRUE(Wrote("A6"));
  EXPECT_TRUE(Wrote("cents"));

  // The sonogram alone: a sweep from 100 Hz to 10 kHz over a held 440 Hz.
  Advanced sonogram;
  sonogram.Enabled = false;
  sonogram.SonogramEnabled = true;
  sonogram.FFTSizePow = 11;
  sonogram.AverageLength = 0.01;  // one row a frame, hardly smeared
  Open(sonogram);
  sonogram.Initialize(Rate, true);
  Paint(P(-100, -100));  // sizes the history to the plot
  const int rows = sonogram.SonogramGraph.RingSize;
  ASSERT_GT(rows, 50);
  const int total = rows * 512;
  std::vector<float> block(8192);
  double phase = 0;
  for (int at = 0; at < total; at += int(block.size())) {
    for (size_t i = 0; i < block.size(); ++i) {
      const double progress = double(at + int(i)) / total;
      phase += 2 * M_PI * 100 * std::pow(100.0, progress) / Rate;
      block[i] = float(0.4 * std::sin(phase) + 0.2 * std::sin(2 * M_PI * 440 * (at + double(i)) / Rate));
    }
    Feed(sonogram, block);
    Paint(P(-100, -100));
  }
  cells.push_back(Paint(P(-100, -100)));

  ZBitmap strip = PictureStrip(cells);
  ZExpectSnapshot(strip, std::filesystem::path(VANDRELL_TESTS_DIR) / "data/fixtures/skin/grapheditor/analyzer.png",
                  {"spectrum", "sonogram"}, 2);
}

// Of five peaks four get labels, the loudest drawn last; silence gets none.
TEST_F(AnalyzerPictures, FourLabelsAtMostTheLoudestOnTop) {
  Advanced a;
  a.FFTSizePow = 13;
  a.Slope = 0;  // the levels as they are, unsmoothed
  a.Smoothness = 0;
  a.UpdateSmoothness();
  Open(a);
  a.Initialize(Rate, true);
  const double hertz[5] = {60, 250, 1000, 3000, 9000};
  const double level[5] = {0.1, 0.3, 0.5, 0.2, 0.15};
  std::vector<float> tones(48000);
  for (size_t i = 0; i < tones.size(); ++i) {
    double v = 0;
    for (int k = 0; k < 5; ++k) v += level[k] * std::sin(2 * M_PI * hertz[k] * double(i) / Rate);
    tones[i] = float(v);
  }
  Feed(a, tones);
  Paint(P(-100, -100));  // no read-out
  std::vector<std::string> labels;
  for (const std::string& t : Texts.Texts)
    if (t.find(" Hz\n") != std::string::npos || t.find(" kHz\n") != std::string::npos) labels.push_back(t);
  ASSERT_EQ(labels.size(), 4u);
  EXPECT_EQ(labels.back().substr(0, 3), "100");  // 1000 Hz
  for (const std::string& t : labels) EXPECT_EQ(t.find("59."), std::string::npos) << t;  // the quietest

  Advanced silent;
  Open(silent);
  silent.Initialize(Rate, true);
  std::vector<float> zeros(16384, 0.0f);
  Feed(silent, zeros);
  Paint(P(-100, -100));
  for (const std::string& t : Texts.Texts) EXPECT_EQ(t.find("Hz\n"), std::string::npos) << t;
}

}  // namespace
}  // namespace ZAnalyzerPicturesTests
