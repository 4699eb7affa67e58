#include "modules/ZSaturatorPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "editor/ZPluginWindow.h"
#include "modules/ZModulePlugins.h"
#include "modules/ZModuleTest.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZGraphEditorTest.h"
#include "support/ZLockHolder.h"

namespace ZSaturatorPluginTests {
namespace {

using namespace ZModuleTest;

// The saturator has no descriptor: tests make it as the multiband limiter
// does.
ZAudioPlugin& MakeSaturator(ZPluginCreateParams& params) {
  return ZMakeModulePlugin<ZSaturatorPluginBasic>(params, true);
}

using SaturatorTest = ModuleFixture<ZSaturatorPlugin, MakeSaturator>;

std::vector<std::string> Identifiers(ZAudioPlugin& plugin) {
  std::vector<std::string> ids;
  for (int i = 0; i < plugin.GetParameterList().GetCount(); ++i) {
    const std::string id = Text(plugin.GetParameterList()[i]->GetStorageIdentifier(true, false));
    if (id != "#") ids.push_back(id);  // the core's own, unstored ones
  }
  return ids;
}

void Apply(ZSaturatorPlugin& plugin) { plugin.SetChangePending(); }

TEST_F(SaturatorTest, StandAloneRegistersEverythingButTheCeiling) {
  ZSaturatorPlugin& plugin = Open();
  EXPECT_EQ(Text(plugin.GetPluginID()), "Ombrisk");
  EXPECT_EQ(Text(plugin.GetDataName()), "Faldren");
  EXPECT_FALSE(plugin.CeilingMode);
  const std::vector<std::string> expected = {
      "#Gain",     "#OutputGain", "#depth", "#threshold", "#evenharmonics", "#mode",           "#Clip",
      "#ClipAtEnd", "#Antialiasing", "#Harmonics", "#HGain", "#H2",           "#H3",             "#H4",
      "#H5",       "#EnableCompander", "#CompanderDryWet", "#CompanderOutput", "#CompanderThreshold",
      "#CompanderRatio", "#CompanderAttack", "#CompanderRelease"};
  EXPECT_EQ(Identifiers(plugin), expected);
  EXPECT_EQ(plugin.DryWet.GetProcessingValue(), 1.0);
  EXPECT_EQ(plugin.Mode.GetParameterValueCount(), 10);
  EXPECT_EQ(plugin.EvenHarmonics.GetProcessingValue(), 0.5);
  EXPECT_EQ(plugin.CompanderRatio.GetProcessingValue(), 20.0);
  // A module alone (Basic, no full plug-in above it): gains span 24 dB.
  EXPECT_EQ(plugin.InputGain.Value.Min, -24.0);
}

// Every mode but "Disabled" saturates; each runs the same curve as
// ZSaturation itself, with the input gain before and the output gain after.
TEST_F(SaturatorTest, TheChainIsInputGainCurveAndOutputGain) {
  for (int mode = 0; mode < ZSaturationMode::Count; ++mode) {
    SCOPED_TRACE(mode);
    ZRecordingHost host;
    ZSaturatorPlugin& plugin = OpenModule<ZSaturatorPlugin>(host, MakeSaturator);
    plugin.Mode.SetParameterEdited(double(mode) / (ZSaturationMode::Count - 1));
    ASSERT_EQ(plugin.Mode.GetIndex(), mode);
    plugin.EvenHarmonics.SetEditedAndProcessing(0.0);
    plugin.InputGain.SetEditedAndProcessing(6.0);
    plugin.OutputGain.SetEditedAndProcessing(-6.0);
    plugin.Threshold.SetEditedAndProcessing(0.5);
    Apply(plugin);
    RunBlocks(host, plugin, {Noise(64, 9, 1e-3), Noise(64, 9, 1e-3)}, 64);  // ramps settle
    const Signal in = Noise(2048, 4, 0.9);
    const std::vector<Signal> out = RunBlocks(host, plugin, {in, in}, 256);
    EXPECT_EQ(plugin.SaturationEnabled, mode != ZSaturationMode::Disabled);

    ZSaturation reference;
    reference.Initialize(mode, 0.25, true, true);
    ZSaturationState state;
    Signal expected(in.size());
    const float up = float(std::exp(6.0 * 0.11512925464970228)), down = float(std::exp(-6.0 * 0.11512925464970228));
    // "Disabled" skips the input gain with the curve.
    for (size_t i = 0; i < in.size(); ++i) expected[i] = mode == ZSaturationMode::Disabled ? in[i] : in[i] * up;
    if (mode != ZSaturationMode::Disabled) reference.ProcessSamples(state, expected.data(), expected.data(), 2048, 1.0, 0.0);
    for (size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(out[0][i], expected[i] * down, 2e-6f) << i;
  }
}

// The clipper after the curve only acts where the mix or the even term can
// leave full scale; "Clipping at the end" moves it behind the harmonics.
TEST_F(SaturatorTest, ClippingFollowsTheSwitchesAndTheMix) {
  struct Case {
    bool ClipAtEnd;
    double Mix;
    bool Clipped;
  };
  for (const Case c : {Case{false, 1.0, false}, Case{true, 1.0, false}, Case{true, 0.5, true},
                       Case{false, 0.5, false}}) {
    SCOPED_TRACE(testing::Message() << c.ClipAtEnd << " " << c.Mix);
    ZRecordingHost host;
    ZSaturatorPlugin& plugin = OpenModule<ZSaturatorPlugin>(host, MakeSaturator);
    // No curve: a loud input stays loud unless a clipper runs at the end.
    plugin.Mode.SetParameterEdited(1.0);
    plugin.ClipAtEnd.SetOn(c.ClipAtEnd);
    plugin.DryWet.SetEditedAndProcessing(c.Mix);
    Apply(plugin);
    RunBlocks(host, plugin, {Noise(64, 9, 1e-3), Noise(64, 9, 1e-3)}, 64);
    const Signal in = Sine(4800, 100.0, 48000.0, 3.0);
    const std::vector<Signal> out = RunBlocks(host, plugin, {in, in}, 480);
    float most = 0.0f;
    for (float x : out[0]) most = std::max(most, std::fabs(x));
    if (c.Clipped)
      EXPECT_FLOAT_EQ(most, 1.0f);
    else
      EXPECT_GT(most, 2.9f);
  }
}

// Compressed before the curve and expanded after it: without a curve the
// compander gives the input back.
TEST_F(SaturatorTest, TheCompanderUndoesItselfAndAnInfiniteRatioAt20) {
  ZSaturatorPlugin& plugin = Open();
  plugin.Mode.SetParameterEdited(1.0);
  plugin.Compander.SetOn(true);
  struct Case {
    double Ratio, Expected;
  };
  for (const Case c : {Case{20.0, 1.7e308}, Case{19.5, 19.5}, Case{1.0, 1.0}}) {
    SCOPED_TRACE(c.Ratio);
    plugin.CompanderRatio.SetEditedAndProcessing(c.Ratio);
    Apply(plugin);
    const Signal in = Sine(4800, 220.0, 48000.0, 0.8);
    const std::vector<Signal> out = RunBlocks(Host, plugin, {in, in}, 480);
    EXPECT_EQ(plugin.GetCompanderRatio(), c.Expected);
    EXPECT_TRUE(plugin.CompanderActive);
    for (size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(out[1][i], in[i], 1e-5f * (1.0f + std::fabs(in[i]))) << i;
  }
}

TEST_F(SaturatorTest, TheVoicePathSaturatesLikeTheBlockPath) {
  ZSaturatorPlugin& plugin = Open();
  plugin.EvenHarmonics.SetEditedAndProcessing(0.0);
  Apply(plugin);
  RunBlocks(Host, plugin, {Noise(64, 9, 1e-7), Noise(64, 9, 1e-7)}, 64);  // the even term's ramp
  const Signal in = Noise(512, 3, 0.9);
  const std::vector<Signal> blocks = RunBlocks(Host, plugin, {in, in}, 512);

  const std::vector<Signal> voice = RunVoice(plugin, in, in);
  for (size_t i = 0; i < 512; ++i) ASSERT_NEAR(voice[0][i], blocks[0][i], 1e-5f) << i;
}

TEST_F(SaturatorTest, NeitherAllocatesNorWaitsWithEveryParameterAutomated) {
  ZSaturatorPlugin& plugin = Open();
  plugin.Compander.SetOn(true);
  plugin.Harmonics.SetOn(true);
  Apply(plugin);
  ExpectNeitherAllocationNorWait(Host, plugin);
}

TEST_F(SaturatorTest, TagsAndTheCompanderPanelColour) {
  ZSaturatorPlugin& plugin = Open();
  const std::pair<ZParameter*, int> tags[] = {
      {&plugin.InputGain, 0},          {&plugin.Mode, 0},           {&plugin.Clip, 110000},
      {&plugin.ClipAtEnd, 140400},     {&plugin.Harmonics, 6},      {&plugin.HarmonicsGain, 6},
      {&plugin.Harmonic5, 6},          {&plugin.Compander, 140500}, {&plugin.CompanderDryWet, 140500},
      {&plugin.CompanderRelease, 140500}};
  for (const auto& [parameter, tag] : tags)
    EXPECT_EQ(parameter->GetVersion(), tag) << Text(ZStringT<60>(parameter->GetIdentifier()));
  EXPECT_EQ(plugin.Compander.GetColor(), ZColor(127, 93, 0, 255));
  EXPECT_EQ(plugin.CompanderRatio.GetColor().A, 0);
}

// Inside a plug-in that gives its modules reader/writer locks the
// compander's curve is rebuilt under the state lock. The audio thread only
// tries it: with another reader in, a change waits for a later block; with
// a writer in, the block runs without the compander. Neither waits nor
// allocates.
TEST_F(SaturatorTest, TheCompanderLockIsOnlyTriedOnTheAudioThread) {
  ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
  std::unique_ptr<ZSaturatorPlugin> made(&dynamic_cast<ZSaturatorPlugin&>(MakeSaturator(params)));
  made->UseReaderWriterLocks();
  ZSaturatorPlugin& plugin = Host.Open(std::move(made));
  ASSERT_EQ(plugin.GetCompanderLock(), &plugin.GetStateLock());
  plugin.Mode.SetParameterEdited(1.0);
  plugin.Antialiasing.SetOn(false);
  plugin.Compander.SetOn(true);
  plugin.CompanderRatio.SetEditedAndProcessing(4.0);
  Apply(plugin);
  const Signal in = Sine(512, 220.0, 48000.0, 0.8);
  RunBlocks(Host, plugin, {in, in}, 512);
  ASSERT_EQ(plugin.GetCompanderRatio(), 4.0);

  plugin.CompanderRatio.SetEditedAndProcessing(2.0);
  Apply(plugin);
  {
    const int stride = std::max(plugin.GetBusStride(), 2);
    ZHostBuffers inBuffers(1, stride, 512), outBuffers(1, stride, 512);
    for (int c = 0; c < 2; ++c) std::copy(in.begin(), in.end(), inBuffers.Channel(0, c));
    ZTestLockHolder reader(plugin.GetStateLock(), 0);
    const long long allocations = ZTestThreadAllocations();
    const int64 waits = ZLockWaitCount();
    Host.ProcessBlock(inBuffers.Get(), outBuffers.Get(), 512);
    EXPECT_EQ(ZTestThreadAllocations() - allocations, 0);
    EXPECT_EQ(ZLockWaitCount() - waits, 0);
    EXPECT_EQ(plugin.GetCompanderRatio(), 4.0);
    EXPECT_TRUE(plugin.IsChangePending());
  }
  RunBlocks(Host, plugin, {in, in}, 512);
  EXPECT_EQ(plugin.GetCompanderRatio(), 2.0);

  // A writer in: the block is the curve alone, as with the compander off.
  Signal l = in, r = in, with(512), without(512), spare(512);
  float* inputs[2] = {l.data(), r.data()};
  float* outputs[2] = {with.data(), spare.data()};
  {
    ZTestLockHolder writer(plugin.GetStateLock(), 1);
    const int64 waits = ZLockWaitCount();
    plugin.ProcessBasicPlugin(inputs, outputs, 512);
    EXPECT_EQ(ZLockWaitCount() - waits, 0);
  }
  plugin.CompanderActive = 0;
  outputs[0] = without.data();
  plugin.ProcessBasicPlugin(inputs, outputs, 512);
  for (size_t i = 0; i < 512; ++i) ASSERT_EQ(with[i], without[i]) << i;
}

// Without the global meters setting the saturator feeds no gain-reduction
// meter; with it, every block reports.
TEST_F(SaturatorTest, TheGlobalMetersSettingSwitchesTheReports) {
  EXPECT_GE(CountMeterReports<ZSaturatorPlugin>(true).first, 8);
  EXPECT_EQ(CountMeterReports<ZSaturatorPlugin>(false).first, 0);
}


// The saturator's curve in a 200 x 100 editor, with the level line over it.
class SaturatorCurveTest : public SaturatorTest {
protected:
  static constexpr ZColor CurveColour = ZColor(250, 250, 0, 255);
  static constexpr ZColor LineColour = ZColor(0, 250, 250, 255);

  // An editor window showing plugin's curve; the plug-in owns the window.
  ZSaturatorPlugin& OpenWithEditor() {
    ZSaturatorPlugin& plugin = Open();
    auto window = std::make_unique<ZAudioPlugin::ZPluginWindow>(W.Module.GetRootControl(), ZStringT<60>("W"), plugin);
    window->ID = ZStringT<60>("W");
    ZGraphEditor& editor = W.Attach(*window);
    editor.AddGraph(plugin.CurveGraph, true);
    // The first graph added lies on top; the line goes over it in the
    // second pass.
    plugin.LevelIndicator.GraphFlags |= ZGraph::OnTop;
    editor.AddGraph(plugin.LevelIndicator, false);
    plugin.CurveGraph.Color = CurveColour;
    plugin.LevelIndicator.Color = LineColour;
    plugin.CurveEditor = &editor;
    plugin.SetEditorWindow(std::move(window));
    Plugin = &plugin;
    return plugin;
  }
  // Mode and threshold (the curve's, the square of the parameter); a mix
  // and even term the curve must not show.
  void Set(ZSaturatorPlugin& plugin, int mode, double threshold) {
    plugin.Mode.SetParameterEdited(double(mode) / (ZSaturationMode::Count - 1));
    plugin.Threshold.SetEditedAndProcessing(std::sqrt(threshold));
    plugin.DryWet.SetEditedAndProcessing(0.3);
    plugin.EvenHarmonics.SetEditedAndProcessing(3.0);
    Apply(plugin);
    RunBlocks(Host, plugin, {Noise(64, 9, 1e-3), Noise(64, 9, 1e-3)}, 64);
  }
  // The row the curve crosses in each of the 200 columns.
  std::vector<double> CurveRows() {
    std::vector<double> rows(200, -1);
    for (int px = 0; px < 200; ++px) {
      // The drawer smooths the line: the centre of its coverage (red
      // over the grey background).
      double sum = 0, weight = 0;
      for (int row = 0; row < 100; ++row) {
        const double w = (W.At(px, row).R - 40) / double(CurveColour.R - 40);
        sum += w * row;
        weight += w;
      }
      if (weight > 0.5) rows[size_t(px)] = sum / weight;
    }
    return rows;
  }
  // Each column's row, within a pixel, is that of ZSaturation's own curve
  // for the mode and threshold at mix 1, normalised, without anti-aliasing
  // or the even term.
  static void ExpectRowsOfCurve(const std::vector<double>& rows, int mode, double threshold) {
    ZSaturation reference;
    reference.Initialize(mode, threshold, true, false);
    reference.EvenHarmonics = 0.0f;
    reference.DryWet = 1.0f;
    ZSaturationState state;
    for (int px = 0; px < 200; ++px) {
      const double y = reference.ProcessSample(state, float(px / 199.0));
      if (y > 1.0) continue;  // above the field
      ASSERT_NEAR(rows[size_t(px)], 99 - 99 * y, 1.0) << px;
    }
  }
  void TearDown() override {
    // The window goes before the window system the test made.
    if (Plugin) {
      Plugin->CurveEditor = nullptr;
      Plugin->SetEditorWindow(nullptr);
    }
  }

  ZGraphEditorTestWindow W;
  ZSaturatorPlugin* Plugin = nullptr;
};

TEST_F(SaturatorCurveTest, TheEditorPlotsTheVoicesCurveWithoutMixOrEvenTerm) {
  ZSaturatorPlugin& plugin = OpenWithEditor();
  plugin.LevelIndicator.SetVisible(false);  // at level 0 it covers column 0
  Set(plugin, ZSaturationMode::Clip1, 0.5);
  W.PaintWhole();
  const std::vector<double> rows = CurveRows();
  ExpectRowsOfCurve(rows, ZSaturationMode::Clip1, 0.5);
  // Linear up to the threshold: even steps of rows through the origin.
  const double slope = (rows[10] - rows[90]) / 80;
  EXPECT_GT(slope, 0.3);
  for (int px = 0; px <= 98; px += 7) EXPECT_NEAR(rows[size_t(px)], 99 - slope * px, 1.0) << px;
  // Above it the curve bends over: the last tenth rises far less than a
  // tenth below the threshold, and input 1 reaches the top.
  EXPECT_LT(rows[179] - rows[199], 0.5 * (rows[70] - rows[90]));
  EXPECT_NEAR(rows[199], 0, 1.0);

  // Another mode, another curve; the same after the next paint.
  Set(plugin, ZSaturationMode::Soft1, 0.5);
  W.PaintWhole();
  const std::vector<double> soft = CurveRows();
  ExpectRowsOfCurve(soft, ZSaturationMode::Soft1, 0.5);
  int differing = 0;
  for (int px = 100; px < 200; ++px) differing += std::fabs(soft[size_t(px)] - rows[size_t(px)]) > 1.5;
  EXPECT_GT(differing, 20);
}

TEST_F(SaturatorCurveTest, TheLevelLineFollowsTheProcessing) {
  ZSaturatorPlugin& plugin = OpenWithEditor();
  EXPECT_EQ(plugin.LevelIndicator.LineCount, 1);
  Set(plugin, ZSaturationMode::Clip1, 0.5);
  W.PaintWhole();
  const std::vector<ZColor> before = W.Pixels();

  // Blocks of a 0.4 peak: the smoothed level settles there.
  RunBlocks(Host, plugin, {Sine(4800, 480.0, 48000.0, 0.4), Sine(4800, 480.0, 48000.0, 0.4)}, 480);
  const double level = plugin.GetIndicatorPosition();
  EXPECT_NEAR(level, 0.4, 1e-3);
  W.System.Take();
  plugin.ProcessUpdate();
  EXPECT_EQ(plugin.LevelIndicator.Values[0], level);
  // The editor was invalidated; the next tick hands that over.
  plugin.CurveEditor->Update();
  const std::vector<std::string> calls = W.System.Take();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "Update W");
  W.Window->PerformPaintDispatch();

  const int column = int(std::lround(level * 199));
  for (int row = 0; row < 100; ++row) ASSERT_EQ(W.At(column, row), LineColour) << row;
  // Only the line's old column (level 0: the left edge) and its new one
  // changed.
  EXPECT_NE(W.At(0, 10), LineColour);
  const std::vector<ZColor> after = W.Pixels();
  for (size_t i = 0; i < after.size(); ++i) {
    if (before[i] == after[i]) continue;
    const int x = int(i % ZGraphEditorTestWindow::Width) - ZGraphEditorTestWindow::EditorX;
    ASSERT_TRUE(x == 0 || x == column) << x;
  }

  // Without an editor showing the curve nothing is repainted.
  ZGraphEditor* editor = plugin.CurveEditor;
  plugin.CurveEditor = nullptr;
  plugin.ProcessUpdate();
  editor->Update();
  for (const std::string& call : W.System.Take()) EXPECT_EQ(call.rfind("Invalidate", 0), std::string::npos) << call;
}


// The audio thread processes and takes new settings while the editor's
// thread moves the level line and paints the curve: the editor reads only
// what the processing publishes (ThreadSanitizer build).
TEST_F(SaturatorCurveTest, TheEditorPaintsWhileTheAudioThreadRuns) {
  ZSaturatorPlugin& plugin = OpenWithEditor();
  Set(plugin, ZSaturationMode::Clip1, 0.5);
  std::atomic<bool> done{false};
  std::thread audio([&] {
    const Signal in = Sine(256, 480.0, 48000.0, 0.4);
    for (int round = 0; round < 200; ++round) {
      if (round % 10 == 0) {
        // A new curve each time, set up on this thread as by automation.
        const int mode = round % 20 == 0 ? ZSaturationMode::Soft1 : ZSaturationMode::Clip1;
        plugin.Mode.SetParameterEdited(double(mode) / (ZSaturationMode::Count - 1));
        plugin.SetChangePending();
      }
      RunBlocks(Host, plugin, {in, in}, 64);
    }
    done = true;
  });
  int paints = 0;
  while (!done || paints < 3) {
    plugin.ProcessUpdate();
    W.PaintWhole();
    ++paints;
  }
  audio.join();
  EXPECT_NEAR(plugin.GetIndicatorPosition(), 0.4, 1e-3);
}

}  // namespace
}  // namespace ZSaturatorPluginTests
