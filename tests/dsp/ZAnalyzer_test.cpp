// The advanced analyser: set-up, audio entries, graphs and stored settings.
#include "dsp/ZAnalyzer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "core/ZLock.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "support/ZAllocationCount.h"
#include "support/ZGraphEditorTest.h"
#include "support/ZSignalTest.h"

namespace ZAnalyzerTests {
namespace {

using Advanced = ZSpectralAnalyzerAdvancedT<float, 1024>;
using Result = ZFFTState<1024, float, -200>;

// An analyser that analyses without an editor, single stage, log domain.
void Prepare(Advanced& a, double rate = 48000) {
  a.EnableWhenHidden = true;
  a.FFTSizePow = 11;
  a.Initialize(rate, true);
}

TEST(ZAnalyzer, RealSourceByOptionFlags) {
  Advanced a;
  EXPECT_EQ(a.GetRealSource(), 1);
  a.Options = Advanced::InputAvailable;
  const int inputOnly[6] = {0, 1, 3, 3, 3, 3};
  for (int s = 0; s < 6; ++s) {
    a.Source = s;
    EXPECT_EQ(a.GetRealSource(), inputOnly[s]);
  }
  a.Options = Advanced::SideChainAvailable;
  const int sideOnly[6] = {1, 2, 5, 1, 1, 1};
  for (int s = 0; s < 6; ++s) {
    a.Source = s;
    EXPECT_EQ(a.GetRealSource(), sideOnly[s]);
  }
  a.Options = Advanced::InputAvailable | Advanced::SideChainAvailable;
  a.Source = 9;  // kept in 0 ... 5 where used
  EXPECT_EQ(a.GetRealSource(), 5);
}

TEST(ZAnalyzer, RatesBelowOneAndCurveVisibility) {
  Advanced a;
  a.Initialize(0.5, true);
  EXPECT_EQ(a.GetRate(), 0);
  EXPECT_FALSE(a.Active);

  a.Options = Advanced::InputAvailable;
  a.Source = 2;
  a.AppearanceEnabled[1] = true;
  a.Initialize(48000, true);
  EXPECT_TRUE(a.Active);
  EXPECT_TRUE(a.Curves[0][0].IsVisible());
  EXPECT_TRUE(a.Curves[0][1].IsVisible());
  EXPECT_EQ(a.Curves[0][0].Color, a.Appearances[0].Color0);
  EXPECT_EQ(a.Curves[0][1].Color, a.Appearances[0].Color1);
  EXPECT_FALSE(a.Curves[2][0].IsVisible());
  a.Source = 0;
  a.Initialize(48000, true);
  EXPECT_FALSE(a.Curves[0][1].IsVisible());
  EXPECT_EQ(a.Curves[0][0].Color, a.Appearances[0].Color1);

  a.Enabled = false;
  a.SonogramEnabled = true;
  a.Initialize(48000, true);
  for (int k = 0; k < 5; ++k) EXPECT_FALSE(a.Curves[k][0].IsVisible() || a.AppliedAppearanceEnabled[k]);
  EXPECT_TRUE(a.MainState.HasProcessor(0, 0));  // the sonogram reads the average
}

TEST(ZAnalyzer, PrefilterAndSmoothness) {
  Advanced a;
  a.Initialize(48000, true);
  EXPECT_FALSE(a.PrefilterActive);  // flat at 0 dB with Depth 1
  a.Depth = 0;
  a.Initialize(48000, false);
  EXPECT_TRUE(a.PrefilterActive);
  for (float v : a.PrefilterCurve) ASSERT_EQ(v, 1.0f);

  a.Smoothness = 0.002;
  a.UpdateSmoothness();
  EXPECT_EQ(a.Smoother.GetWidth(), 1);
  a.Smoothness = 2;
  a.UpdateSmoothness();
  EXPECT_EQ(a.Smoother.GetWidth(), 1024);
}

TEST(ZAnalyzer, MixDividesByTheChannelCountAndLongBlocksEqualPieces) {
  // Six channels of the same tone mix to the tone itself.
  Advanced six, one;
  Prepare(six);
  Prepare(one);
  std::vector<float> tone(4096);
  for (int i = 0; i < 4096; ++i) tone[size_t(i)] = float(0.5 * std::sin(2 * M_PI * 1000 * i / 48000.0));
  std::vector<float*> channels(6, tone.data());
  six.Process(channels.data(), channels.data(), channels.data(), 4096, 6);
  float* mono[1] = {tone.data()};
  one.Process(mono, mono, mono, 4096, 1);
  // Log-domain magnitudes: the sum of six rounds a little differently.
  for (int k = 0; k < 1024; ++k)
    ASSERT_NEAR(std::exp(six.GetMagnitudes()[k]), std::exp(one.GetMagnitudes()[k]), 1e-6) << k;
  EXPECT_NEAR(six.GetMagnitudes()[43], one.GetMagnitudes()[43], 1e-5);

  // "Mix" of a 2000-sample block equals two blocks of 1000.
  Advanced whole, halves;
  whole.MaximumBlockSize = 512;  // the long block runs in pieces
  Prepare(whole);
  Prepare(halves);
  const auto left = ZTestNoise(2000, 1), right = ZTestNoise(2000, 2);
  float* both[2] = {const_cast<float*>(left.data()), const_cast<float*>(right.data())};
  whole.Process(both, both, both, 2000, 2);
  for (int h = 0; h < 2; ++h) {
    float* part[2] = {both[0] + 1000 * h, both[1] + 1000 * h};
    halves.Process(part, part, part, 1000, 2);
  }
  Result a, b;
  whole.GetResults(whole.MainState, a, 0, 0);
  halves.GetResults(halves.MainState, b, 0, 0);
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(a[i], b[i]) << i;
}

// A set-up starts the averaging over: after a second of noise (the history
// filled and wrapped), a set-up and a tone, the results are those of an
// analyser that only heard the tone.
TEST(ZAnalyzer, ASetUpForgetsTheAveragedFrames) {
  Advanced used, fresh;
  Prepare(used);
  Prepare(fresh);
  const auto noise = ZTestNoise(48000, 3);
  float* noisy[1] = {const_cast<float*>(noise.data())};
  used.Process(noisy, noisy, noisy, 48000, 1);
  used.Initialize(48000, true);
  std::vector<float> tone(8192);
  for (int i = 0; i < 8192; ++i) tone[size_t(i)] = float(0.5 * std::sin(2 * M_PI * 1000 * i / 48000.0));
  float* toned[1] = {tone.data()};
  used.Process(toned, toned, toned, 8192, 1);
  fresh.Process(toned, toned, toned, 8192, 1);
  Result a, b;
  used.GetResults(used.MainState, a, 0, 0);
  fresh.GetResults(fresh.MainState, b, 0, 0);
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(a[i], b[i]) << i;
}

TEST(ZAnalyzer, ChannelModesAndEntries) {
  Advanced a;
  Prepare(a);
  std::vector<float> silent(2048, 0.0f);
  std::vector<float> loud(2048);
  for (int i = 0; i < 2048; ++i) loud[size_t(i)] = float(std::sin(2 * M_PI * 100 * i / 2048.0));
  float* stereo[2] = {silent.data(), loud.data()};
  a.AnalyzerChannelMode = ZSpectralAnalyzerChannelMode::Right;
  a.Process(stereo, stereo, stereo, 2048, 2);
  EXPECT_NEAR(a.GetMagnitudes()[100], std::log(0.5), 0.01);
  // Output only: ProcessInput does nothing.
  const int64 before = a.GetProcessedSamples();
  a.ProcessInput(stereo, stereo, 2048, 2);
  EXPECT_EQ(a.GetProcessedSamples(), before);
  // Freeze with an editor and without EnableWhenHidden stops the analysis.
  Advanced frozen;
  frozen.FFTSizePow = 11;
  frozen.Initialize(48000, true);
  ZGraphEditorHost host;
  ZGraphEditor& editor = host.Editor;
  frozen.ConfigureGraphEditor(&editor);
  frozen.Freeze = true;
  frozen.Process(stereo, stereo, stereo, 2048, 2);
  EXPECT_EQ(frozen.GetMagnitudes()[100], 0);
}

TEST(ZAnalyzer, PeakMaxNormalisesEveryCurveToOneLevel) {
  Advanced a;
  Prepare(a);
  a.Slope = 0;
  std::vector<float> tone(8192);
  for (int i = 0; i < 8192; ++i) tone[size_t(i)] = float(0.25 * std::sin(2 * M_PI * 1000 * i / 48000.0));
  float* mono[1] = {tone.data()};
  a.Process(mono, mono, mono, 8192, 1);
  a.ComputePeakMax();
  EXPECT_GT(a.NormalisationReference, 0.01f);
  Advanced::Curve& curve = a.Curves[0][0];
  curve.MapToDisplay();
  EXPECT_NEAR(*std::max_element(curve.Display.Values, curve.Display.Values + 1024), 1.0f, 1e-5);
  ZGraphEditorHost host;
  ZGraphEditor& editor = host.Editor;
  editor.Field = ZRectT<int>(0, 0, 399, 299);
  curve.ChooseReading(editor);
  EXPECT_EQ(curve.ReadingKind, Advanced::GraphBaseC::Max);
  Advanced::GraphBaseC::PeakLabel labels[4];
  const int n = curve.SelectPeakLabels(editor, ZColor(0, 0, 0, 255), labels);
  ASSERT_GE(n, 1);
  EXPECT_NEAR(labels[0].Frequency, 1000, 15);
  EXPECT_EQ(labels[0].Box, ZColor(255, 255, 255, 255));
}

// The owner's synchronizer, recording how it is entered and how deep it is
// held.
class RecordingLock : public ZSynchronizer {
public:
  bool Enter(bool wait, int mode, bool) override {
    Entries.push_back({wait, mode});
    ++Depth;
    return true;
  }
  void Exit(int) override { --Depth; }
  struct Entry {
    bool Wait;
    int Mode;
  };
  std::vector<Entry> Entries;
  int Depth = 0;
};

// A graph of the analyser's list that notes whether the owner's lock is
// held while it pulls its spectrum.
class LockProbe : public Advanced::GraphBaseC {
public:
  explicit LockProbe(const RecordingLock& lock) : Lock(lock) {}
  void ProcessInput(Result& result) override {
    HeldWhilePulled.push_back(Lock.Depth > 0);
    for (float& v : result.Values) v = 0.5f;
  }
  const RecordingLock& Lock;
  std::vector<bool> HeldWhilePulled;
};

TEST(ZAnalyzer, PeakMaxPullsTheResultsUnderTheOwnersLock) {
  Advanced a;
  Prepare(a);
  RecordingLock lock;
  a.SetStateLock(&lock);
  LockProbe probe(lock);
  probe.Reference = &a.NormalisationReference;
  a.AdditionalGraphs.push_back(&probe);
  a.ComputePeakMax();
  a.AdditionalGraphs.pop_back();
  EXPECT_EQ(probe.HeldWhilePulled, std::vector<bool>{true});
  EXPECT_EQ(lock.Depth, 0);
  // Once, waiting, shared: set-up holds it exclusively.
  ASSERT_EQ(lock.Entries.size(), 1u);
  EXPECT_TRUE(lock.Entries[0].Wait);
  EXPECT_EQ(lock.Entries[0].Mode, 0);
}

TEST(ZAnalyzer, DefaultSaveWritesOnlyTheAlwaysWrittenKeys) {
  Advanced a;
  a.Source = 3;
  a.Smoothness = 0.01;
  a.AppearanceEnabled[0] = false;
  a.Appearances[0].Peaks = false;
  a.Appearances[0].ShowColorValues = false;
  ZXmlItem item("Analyzer");
  {
    ZXmlStore store(item, ZXmlStore::Saving);
    a.Store(store);
  }
  EXPECT_EQ(item.GetAttributes().GetCount(), 3);
  EXPECT_TRUE(item.HasAttribute("WindowType"));
  EXPECT_TRUE(item.HasAttribute("AxisColor"));
  EXPECT_TRUE(item.HasAttribute("GridColor"));
  ASSERT_EQ(item.GetChildren().GetCount(), 1);
  EXPECT_NE(item.GetExistingSubItem("Prefiltering"), nullptr);
  // With neither input nor side chain, Source becomes 0 after saving.
  EXPECT_EQ(a.Source, 0);

  Advanced fresh;
  ZXmlItem constructed("Analyzer");
  {
    ZXmlStore store(constructed, ZXmlStore::Saving);
    fresh.Store(store);
  }
  EXPECT_TRUE(constructed.HasAttribute("Source"));
  EXPECT_TRUE(constructed.HasAttribute("Smoothness"));
  ASSERT_NE(constructed.GetExistingSubItem("AP0"), nullptr);
  EXPECT_EQ(constructed.GetExistingSubItem("AP0")->GetAttributes().GetCount(), 3);
}

TEST(ZAnalyzer, LoadingReadsLegacyKeysNamesAndComparison) {
  ZXmlItem item("Analyzer");
  item.SetAttribute("FFTSize", ZVariant(3000));
  item.SetAttribute("AnalyzerChannelMode", ZVariant(ZStringT<60>("LEFT AND RIGHT")));
  item.SetAttribute("WindowType", ZVariant(ZStringT<60>("no such window")));
  item.SetAttribute("ShowComparison", ZVariant(char(1)));
  std::vector<float> half(512, 0.5f);
  item.GetSubItem("Comparison").SetValue(half.data(), 2048, 0);
  Advanced a;
  a.Options = Advanced::InputAvailable;
  {
    ZXmlStore store(item, 0);
    a.Store(store);
  }
  EXPECT_EQ(a.FFTSizePow, 11);
  EXPECT_EQ(a.AnalyzerChannelMode, ZSpectralAnalyzerChannelMode::LeftAndRight);
  EXPECT_EQ(a.WindowType, ZSignalWindowType::Hann);
  EXPECT_TRUE(a.ComparisonEnable);
  EXPECT_EQ(a.ComparisonSpectrum[1023], 0.5f);
  EXPECT_TRUE(a.AppearanceEnabled[0]);  // none enabled: the first is
  EXPECT_EQ(a.Source, 3);

  // Values beyond the ranges load as they are and are kept in range where
  // used: no shift past 31 bits, no gigabytes of history.
  ZXmlItem wild("Analyzer");
  wild.SetAttribute("FFTSizePow", ZVariant(40));
  wild.SetAttribute("AverageLength", ZVariant(3600.0));
  wild.SetAttribute("OverlapPow", ZVariant(-3));
  Advanced b;
  b.EnableWhenHidden = true;
  {
    ZXmlStore store(wild, 0);
    b.Store(store);
  }
  EXPECT_EQ(b.FFTSizePow, 40);
  b.Initialize(48000, true);
  EXPECT_EQ(b.GetFFTSize(), 65536);
  EXPECT_LE(double(b.MainState.GetHistory(0)) * 32768, double(1 << 24));
}

TEST(ZAnalyzer, AudioThreadNeitherAllocatesNorWaitsWhileResultsArePulled) {
  Advanced a;
  a.SuperResolution = true;
  a.SonogramEnabled = true;
  a.Options = Advanced::InputAvailable;
  a.Source = 2;
  a.Deharmonize = 0.5;
  a.MaximumBlockSize = 1024;
  Prepare(a);
  ZGraphEditorHost host;
  ZGraphEditor& editor = host.Editor;
  editor.Field = ZRectT<int>(0, 0, 299, 99);
  a.SonogramGraph.Update(editor);  // the first paint sizes the sonogram
  std::atomic<bool> stop{false};
  std::thread drawer([&] {
    while (!stop.load()) {
      a.ComputePeakMax();
      a.SonogramGraph.Update(editor);
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
  });
  const auto noise = ZTestNoise(1024, 7);
  std::vector<float> left(noise), right(noise);
  float* channels[2] = {left.data(), right.data()};
  // Warm-up block, then count.
  a.Process(channels, channels, channels, 1024, 2);
  const long long allocations = ZTestThreadAllocations();
  const int64 waits = ZLockWaitCount();
  for (int block = 0; block < 400; ++block) a.Process(channels, channels, channels, 1024, 2);
  EXPECT_EQ(ZTestThreadAllocations(), allocations);
  EXPECT_EQ(ZLockWaitCount(), waits);
  stop = true;
  drawer.join();
  EXPECT_GT(a.SonogramGraph.RingSize, 0);
}

}  // namespace
}  // namespace ZAnalyzerTests

namespace ZAnalyzerTests {
namespace {

// The sonogram of an analyser that analyses frames of 2048 samples.
struct SonogramFixture {
  SonogramFixture() {
    analyzer.SonogramEnabled = true;
    Prepare(analyzer);
    editor.Field = ZRectT<int>(0, 0, 99, 9);  // 10 rows of 100 columns
  }
  void Frames(int count) {
    std::vector<float> x(size_t(2048 * count), 0.1f);
    float* mono[1] = {x.data()};
    analyzer.Process(mono, mono, mono, 2048 * count, 1);
  }
  Advanced analyzer;
  ZGraphEditorHost host;
  ZGraphEditor& editor = host.Editor;
};

TEST(ZAnalyzerSonogram, QueuesOnlyAfterTheFirstPaintAndAtMost256) {
  SonogramFixture f;
  Advanced::Sonogram& s = f.analyzer.SonogramGraph;
  f.Frames(3);
  EXPECT_EQ(s.QueueCount, 0);
  s.Update(f.editor);
  EXPECT_EQ(s.RingSize, 10);
  EXPECT_EQ(s.Strips.size(), 1u);
  f.Frames(300);
  EXPECT_EQ(s.QueueCount, 256);
  s.Update(f.editor);
  EXPECT_EQ(s.QueueCount, 0);
  EXPECT_EQ(s.WritePosition, 256 % 10);  // the ring wrapped; the newest 10 rows stay
  EXPECT_EQ(s.RenderedPosition, s.WritePosition);
}

TEST(ZAnalyzerSonogram, PlotAndColourChangesRenderEveryRowAgain) {
  SonogramFixture f;
  Advanced::Sonogram& s = f.analyzer.SonogramGraph;
  s.Update(f.editor);
  f.Frames(4);
  s.Update(f.editor);
  EXPECT_EQ(s.WritePosition, 13 % 10);  // frames at 2048, then every 512 samples
  f.analyzer.Colors.Colors[0] = ZColor(1, 2, 3, 4);
  f.analyzer.Colors.Colors[1] = ZColor(1, 2, 3, 4);
  f.analyzer.Colors.Colors[2] = ZColor(1, 2, 3, 4);
  f.analyzer.Colors.Colors[3] = ZColor(1, 2, 3, 4);
  f.analyzer.Colors.Colors[4] = ZColor(1, 2, 3, 4);
  s.Update(f.editor);
  EXPECT_EQ(s.Strips[0]->At(50, 9), ZColor(1, 2, 3, 4));  // an empty row, re-rendered
  f.editor.Field = ZRectT<int>(0, 0, 99, 69);
  s.Update(f.editor);
  EXPECT_EQ(s.RingSize, 70);
  EXPECT_EQ(s.Strips.size(), 2u);
  EXPECT_EQ(s.WritePosition, 0);
  s.Clear();
  EXPECT_EQ(s.RingSize, 0);
  f.Frames(2);
  EXPECT_EQ(s.QueueCount, 0);
}

}  // namespace
}  // namespace ZAnalyzerTests
