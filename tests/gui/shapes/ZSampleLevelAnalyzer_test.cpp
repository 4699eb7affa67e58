/*
 * Checks how a window turns the level of audio into envelope points, with the audio written
 * straight into the window or loaded from a WAV file built in memory. The fixture gives the
 * envelope known ranges; the tests set audio, marks and detail, call Generate or an event that
 * leads to it, and compare the points with positions and heights worked out beforehand. Modal
 * windows are answered through the system's ModalTurn hook, which has to be set before the call
 * that opens them. The last test compares pictures of the empty and the loaded window with a
 * stored snapshot.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "dsp/ZEnvelope.h"
#include "gui/dialogs/ZFileDialog.h"
#include "gui/shapes/ZEnvelopeGraphMenu.h"
#include "gui/shapes/ZSampleLevelAnalyzer.h"
#include "gui/graphs/ZGraphEditor.h"
#include "support/ZChooseFile.h"
#include "support/ZSkinnedStyleTest.h"
#include "support/ZSnapshotTest.h"
#include "support/ZDialogWatcher.h"
#include "support/ZTempFolder.h"
#include "ZEnvelopeGraphTest.h"

namespace ZSampleLevelAnalyzerTests {
namespace {

using Analyzer = ZEnvelopeGraphMenu::ZSampleLevelAnalyzer;

// A 16-bit PCM WAV file of the channels (samples -1 .. 1).
std::string WavBytes(const std::vector<std::vector<float>>& channels, int rate) {
  // The first channel sets the frame count for all, so there must be at least one channel and none
  // may be shorter than the first.
  const uint32_t frames = uint32_t(channels[0].size()), count = uint32_t(channels.size());
  std::string b;
  // Appends the low n bytes of v, lowest byte first, as RIFF requires: le(0x1234, 2) adds 0x34,
  // then 0x12.
  auto le = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b += char((v >> (8 * i)) & 0xFF);
  };
  b += "RIFF";
  // The RIFF size leaves out its own 8 leading bytes, so the 44-byte header counts as 36. For 4800
  // stereo frames it is 36 + 19200 = 19236.
  le(36 + frames * count * 2, 4);
  b += "WAVEfmt ";
  le(16, 4);
  le(1, 2);
  le(count, 2);
  le(uint32_t(rate), 4);
  le(uint32_t(rate) * count * 2, 4);
  le(count * 2, 2);
  le(16, 2);
  b += "data";
  le(frames * count * 2, 4);
  // Samples are interleaved, one of every channel per frame. 0.5 becomes 16384, and 1 - 1/32768
  // becomes 32767, the largest positive 16-bit sample.
  for (uint32_t i = 0; i < frames; ++i)
    for (const auto& c : channels) le(uint32_t(int32_t(std::lrint(c[i] * 32768.0f))) & 0xFFFF, 2);
  return b;
}

// Fixture with an analyzer over a graph whose envelope spans 2 in x and 4 in y. A level relative
// to the loudest window is therefore expected at y = level * 4 - 1: full level at 3, half level at
// 1, silence at -1.
class SampleLevelAnalyzer : public ZEnvelopeGraphFixture {
protected:
  SampleLevelAnalyzer() {
    Envelope().MinX = 0.5;
    Envelope().MaxX = 2.5;
    Envelope().MinY = -1;
    Envelope().MaxY = 3;
    SetPoints({{1, 1}, {2, 2}});
    A = std::make_unique<Analyzer>(Window, Graph);
  }
  ~SampleLevelAnalyzer() override {
    // The hook may hold a lambda that captures this fixture or a test's locals, so it is dropped
    // before the window is taken down.
    W.System.ModalTurn = nullptr;
    A->DestroySystemWindow();
  }
  void SetAudio(const std::vector<std::vector<float>>& channels, double rate) {
    // The buffer gets the length of the first channel, while the loop copies every channel whole;
    // the channels must therefore be equally long.
    A->Audio.Create(int(channels.size()), rate, int(channels[0].size()), 1);
    for (size_t c = 0; c < channels.size(); ++c)
      std::copy(channels[c].begin(), channels[c].end(), A->Audio.GetChannel(int(c)));
  }
  std::vector<double> Xs() {
    std::vector<double> out;
    for (int i = 0; i < Envelope().GetCount(); ++i) out.push_back(Envelope().GetItem(i).x);
    return out;
  }
  std::vector<double> Ys() {
    std::vector<double> out;
    for (int i = 0; i < Envelope().GetCount(); ++i) out.push_back(Envelope().GetItem(i).y);
    return out;
  }
  // The files the next dialogs choose; none: cancelled.
  void ChooseFiles(const std::string& name) {
    // An empty name leaves Choose null, so the hook below finds the dialog unanswered and cancels
    // it. Choose is read when a dialog opens, not when the hook is set.
    Choose = name.empty() ? nullptr : ZChooseFileIn(Folder, name);
    W.System.ModalTurn = [this](ZControl& w) {
      auto* dialog = dynamic_cast<ZFileDialog*>(&w);
      if (!dialog) return;
      DialogIds.push_back(ZDialogNarrow(dialog->ID));
      DialogTitles.push_back(ZDialogNarrow(dialog->Caption));
      if (Choose) Choose(*dialog);
      if (dialog->ModalValue == ZModalNone) dialog->EndModal(ZModalCancel);
    };
  }

  std::unique_ptr<Analyzer> A;
  ZTempFolder Folder;
  std::function<void(ZFileDialog&)> Choose;
  // One entry per file dialog, in the order they opened; other modal windows are not logged.
  std::vector<std::string> DialogIds, DialogTitles;
};

TEST_F(SampleLevelAnalyzer, OpensEmptyWithItsDefaults) {
  EXPECT_EQ(ZDialogNarrow(A->ID), "SampleLevelAnalyzer");
  EXPECT_EQ(ZDialogNarrow(A->Caption), "Convert audio level into graph");
  EXPECT_FALSE(A->SampleEditor->Visible);
  EXPECT_EQ(A->StartPosition, 0);
  EXPECT_EQ(A->EndPosition, 1);
  EXPECT_EQ(A->Detail.GetValue(), 0.01);
  EXPECT_EQ(A->Detail.Min, 1e-4);
  EXPECT_EQ(A->Detail.Max, 1);
  EXPECT_EQ(ZDialogNarrow(A->StartMark.Name), "Start");
  EXPECT_EQ(ZDialogNarrow(A->EndMark.Name), "End");
  EXPECT_EQ(A->SampleEditor->RangeMinY, -1);
  EXPECT_EQ(A->SampleEditor->RangeMaxY, 1);
  // Without audio nothing is generated.
  A->Generate();
  // The two points set by the fixture are still there, so Generate returned before emptying the
  // envelope.
  EXPECT_EQ(Xs(), (std::vector<double>{1, 2}));
}

// A detail of 0.01 s at 48 kHz is a window of 480 samples, so 48000 samples give 100 points. The
// last sample, 47999, stands for the right edge, which puts the last point at 0.5 + 47520 * 2 /
// 47999, about 2.48. The constant level is its own peak and so lands on the top, 3.
TEST_F(SampleLevelAnalyzer, OneSecondAtHalfLevelGivesAHundredPointsAtTheTop) {
  SetAudio({std::vector<float>(48000, 0.5f)}, 48000);
  const int32 before = Envelope().ChangeCounter;
  A->Generate();
  ASSERT_EQ(Envelope().GetCount(), 100);
  for (int k = 0; k < 100; ++k) {
    EXPECT_DOUBLE_EQ(Envelope().GetItem(k).x, 0.5 + k * 480 * (2.0 / 47999)) << k;
    EXPECT_EQ(Envelope().GetItem(k).y, 3) << k;
    EXPECT_EQ(Envelope().GetItem(k).c, 0);
  }
  // Emptied, repaired, then counted once more; no change event.
  EXPECT_EQ(Envelope().ChangeCounter, before + 3);
  EXPECT_TRUE(Log.Indexes.empty());
}

TEST_F(SampleLevelAnalyzer, PortionsLevelsAndWindows) {
  struct Case {
    const char* name;
    std::vector<std::vector<float>> audio;
    double rate, start, end, detail;
    std::vector<double> xs, ys;
  };
  std::vector<float> rising(10);
  // The samples are negative and grow in size from 0.05 to 0.5, so the expected rising heights
  // also show that the sign does not count.
  for (int i = 0; i < 10; ++i) rising[i] = -0.05f * float(i + 1);
  std::vector<double> oneX, oneY;
  // Ten samples give nine windows, because a window has to start before the end mark at sample 9.
  // The loudest is then sample 8 with 0.45, so sample p lies at (p + 1) / 9 of the height.
  for (int p = 0; p < 9; ++p) {
    oneX.push_back(0.5 + p * (2.0 / 9));
    oneY.push_back((p + 1) / 9.0 * 4 - 1);
  }
  // The cases run in this order on one envelope: the two without a portion expect no points
  // although the case before them left 25. In the last case the end is sample 4 and the windows
  // start at 0 and 3, with levels 0.1 and 0.2, giving y 1 and 3. Had the 0.4 at sample 6 counted,
  // it would have lowered both.
  const Case cases[] = {
      // 0.25 s against an end at 1 s: the end is the last sample, 11999.
      {"short file", {std::vector<float>(12000, 0.25f)}, 48000, 0, 1, 0.01, {}, {}},
      {"start after end", {std::vector<float>(12000, 0.25f)}, 48000, 0.2, 0.1, 0.01, {}, {}},
      {"start at end", {std::vector<float>(12000, 0.25f)}, 48000, 0.1, 0.1, 0.01, {}, {}},
      {"silence at the bottom", {std::vector<float>(1000, 0.f)}, 1000, 0, 1, 0.25, {0.5, 0.5 + 500.0 / 999, 0.5 + 1000.0 / 999, 0.5 + 1500.0 / 999}, {-1, -1, -1, -1}},
      {"the first channel only", {std::vector<float>(1000, 0.f), std::vector<float>(1000, 1.f)}, 1000, 0, 1, 0.5, {0.5, 0.5 + 1000.0 / 999}, {-1, -1}},
      // 0.1 ms at 4 kHz rounds to no sample: windows of one sample, up to
      // the end mark at the last sample (9).
      {"a window of one sample", {rising}, 4000, 0, 1, 1e-4, oneX, oneY},
      // The last window reaches past the end mark, not past the audio.
      {"last window past the end", {{0.1f, 0.1f, 0.1f, 0.2f, 0.2f, 0.2f, 0.4f}}, 10, 0, 0.4, 0.3, {0.5, 2.0}, {1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetAudio(c.audio, c.rate);
    A->StartPosition = c.start;
    A->EndPosition = c.end;
    A->Detail.Storage.Set(c.detail);
    A->Generate();
    // Too many points to list: starts run in steps of 480 below 11999, the last being 24 * 480 =
    // 11520.
    if (std::string(c.name) == "short file") {
      ASSERT_EQ(Envelope().GetCount(), 25);  // windows from 0 to 11520
      EXPECT_DOUBLE_EQ(Envelope().GetItem(24).x, 0.5 + 11520 * (2.0 / 11999));
      continue;
    }
    ASSERT_EQ(Envelope().GetCount(), int(c.xs.size()));
    for (size_t i = 0; i < c.xs.size(); ++i) {
      EXPECT_NEAR(Envelope().GetItem(int(i)).x, c.xs[i], 1e-12) << i;
      EXPECT_NEAR(Envelope().GetItem(int(i)).y, c.ys[i], 1e-6) << i;
    }
  }
}

TEST_F(SampleLevelAnalyzer, LoadingAStereoFileShowsItAndAnalysesItsFirstChannel) {
  // The right channel is nearly at full scale. If it took part, the left channel's 0.5 would no
  // longer reach the top of the envelope.
  std::vector<float> left(4800, 0.5f), right(4800, 1.0f - 1.0f / 32768);
  std::fill(left.begin() + 2400, left.end(), 0.25f);
  ZTempFolder::Put(Folder / "level.wav", WavBytes({left, right}, 48000));
  ChooseFiles("level.wav");
  ZOnNotifyParams params(A.get());
  A->OnLoadSample(params);
  EXPECT_EQ(DialogIds, std::vector<std::string>({"File_SampleLevelAnalyzerLoad"}));
  EXPECT_EQ(DialogTitles, std::vector<std::string>({"Convert audio level into graph"}));
  EXPECT_EQ(ZDialogNarrow(A->FileName), Folder / "level.wav");
  EXPECT_EQ(A->Waveform.Buffer, &A->Audio);
  EXPECT_TRUE(A->SampleEditor->Visible);
  EXPECT_DOUBLE_EQ(A->SampleEditor->RangeMaxX, 0.1);
  EXPECT_DOUBLE_EQ(A->StartMark.MaxX, 0.1);
  EXPECT_DOUBLE_EQ(A->EndMark.MaxX, 0.1);
  // The end mark at 1 s lies past the audio: the last sample ends it.
  ASSERT_EQ(Envelope().GetCount(), 10);
  // The 0.1 s file gives ten windows. The first five hold the peak, 0.5, and the others half of
  // it: 0.5 * 4 - 1 = 1.
  for (int k = 0; k < 10; ++k) EXPECT_NEAR(Envelope().GetItem(k).y, k < 5 ? 3.0 : 1.0, 1e-6) << k;

  // A mark moved: generated again over the new portion.
  A->StartMark.OnChange.ExecuteImmediately(ZOnNotifyParams(A->SampleEditor));
  EXPECT_EQ(Envelope().GetCount(), 10);
  // 0.05 s is sample 2400, where the quieter half begins. Its five points still reach 3, because
  // the peak is taken from the marked portion and not from the whole file.
  A->StartPosition = 0.05;
  A->StartMark.OnChange.ExecuteImmediately(ZOnNotifyParams(A->SampleEditor));
  ASSERT_EQ(Envelope().GetCount(), 5);
  EXPECT_EQ(Ys(), std::vector<double>(5, 3.0));

  // Cancelled: the audio and the waveform go; the view and the points stay.
  ChooseFiles("");
  A->OnLoadSample(params);
  EXPECT_EQ(A->Audio.GetLength(), 0);
  // The waveform must let go of the buffer when the audio is emptied, or it would go on drawing
  // from it.
  EXPECT_EQ(A->Waveform.Buffer, nullptr);
  EXPECT_TRUE(A->SampleEditor->Visible);
  EXPECT_EQ(Envelope().GetCount(), 5);
}

TEST_F(SampleLevelAnalyzer, TheMenuRunsTheWindowAndForgetsIt) {
  std::vector<std::string> shown;
  W.System.ModalTurn = [&](ZControl& w) {
    if (auto* a = dynamic_cast<Analyzer*>(&w)) {
      shown.push_back(ZDialogNarrow(a->ID));
      EXPECT_EQ(a->Graph, &Graph);
      w.EndModal(ZModalCancel);
    }
  };
  ZPointerList<ZEnvelopeItem, 8> list;
  ZEnvelopeGraphMenu menu(Editor, Graph, ZVector2DT<int>(5, 5), list, 1);
  ZOnNotifyParams params(&menu);
  menu.OnAnalyseAudio(params);
  // A second run on the same menu shows that the first window left nothing behind that would keep
  // another from opening.
  menu.OnAnalyseAudio(params);
  EXPECT_EQ(shown, std::vector<std::string>({"SampleLevelAnalyzer", "SampleLevelAnalyzer"}));
  EXPECT_EQ(Xs(), (std::vector<double>{1, 2}));
}

class SampleLevelAnalyzerPicture : public ZSkinnedStyleTest {};

// Empty, then with a second of decaying tone loaded and marked from 0.2 s
// to 0.8 s.
TEST_F(SampleLevelAnalyzerPicture, TheWindowMatchesItsPicture) {
  UseDefaultSkin();
  Frame.Create(ZVector2DT<int>(900, 600));
  auto* editor = new ZGraphEditor(*Window, ZStringT<60>("Editor"));
  ZEnvelopeGraph graph;
  editor->AddGraph(graph, 1);
  std::vector<ZBitmap> pictures;
  System->Pointer = ZVector2DT<int>(-100, -100);
  System->ModalTurn = [&](ZControl& w) {
    auto* a = dynamic_cast<Analyzer*>(&w);
    if (!a) return;
    pictures.push_back(PaintWindowCut(w));
    ExpectReadableTexts("sample level analyser", OutsideEnabledValues(w));
    a->Audio.Create(1, 48000, 48000, 1);
    // The tone falls from 0.9 to about 0.045 over the second, so the generated points differ
    // visibly in height.
    for (int i = 0; i < 48000; ++i)
      a->Audio.GetChannel(0)[i] = float(0.9 * std::exp(-3.0 * i / 48000) * std::sin(i * 0.02));
    a->StartPosition = 0.2;
    a->EndPosition = 0.8;
    // Does by hand what loading a file would do: hand the buffer to the waveform, generate the
    // points and bring the sample view up to date.
    a->Waveform.Buffer = &a->Audio;
    a->Generate();
    a->ActualiseSample();
    w.Size = w.MinSize;
    w.Initialize();
    pictures.push_back(PaintWindowCut(w));
    ExpectReadableTexts("sample level analyser", OutsideEnabledValues(w));
    w.EndModal(ZModalCancel);
  };
  ZPointerList<ZEnvelopeItem, 8> list;
  ZEnvelopeGraphMenu menu(*editor, graph, ZVector2DT<int>(10, 10), list, 1);
  ZOnNotifyParams params(&menu);
  menu.OnAnalyseAudio(params);
  menu.DestroySystemWindow();
  // The hook captures locals of this test by reference, so it must not stay set after they are
  // gone.
  System->ModalTurn = nullptr;
  ASSERT_EQ(pictures.size(), 2u);
  ZBitmap strip = PictureStrip(pictures);
  ZExpectSnapshot(strip, std::string(VANDRELL_TESTS_DIR) + "/gui/shapes/snapshots/sample_level_analyzer.png",
                  {"empty", "loaded"}, 2);
}

}  // namespace
}  // namespace ZSampleLevelAnalyzerTests
