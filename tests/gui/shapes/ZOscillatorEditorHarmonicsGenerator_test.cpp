// The harmonics generator window of an oscillator: the analyser's parts
// shown only with a sample, generation with and without the processing
// copy, the random seed, the analysis log, presets whose sample is gone,
// paths that must not be opened, and the detection mode's value.
#include "gui/shapes/ZOscillatorEditorHarmonicsGenerator.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audiofiles/ZAudioBuffer.h"
#include "core/ZRand.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "dsp/ZOscillator.h"
#include "gui/ZControlValue.h"
#include "gui/controls/ZButton.h"
#include "gui/controls/ZEdit.h"
#include "gui/controls/ZValueControls.h"
#include "gui/dialogs/ZFileDialog.h"
#include "gui/graphs/ZGraphEditor.h"
#include "gui/shapes/ZOscillatorEditor.h"
#include "gui/values/ZValueEnum.h"
#include "plugin/ZParameterExtOscillator.h"
#include "plugin/ZParameterExtOscillatorAdvanced.h"
#include "support/ZChooseFile.h"
#include "support/ZDialogWatcher.h"
#include "support/ZFloatWav.h"
#include "support/ZFindControl.h"
#include "ZOscillatorWindowTest.h"
#include "support/ZShownWindowTest.h"
#include "support/ZTempFolder.h"
#include "support/ZUiTick.h"

namespace ZOscillatorEditorHarmonicsGeneratorTests {
namespace {

using S = ZStringT<60>;
using ZMode = ZOscillator::ZHarmonicDetectionMode;

// n samples of a tone of that frequency with two overtones.
std::vector<float> Tone(int n, double frequency) {
  std::vector<float> out(size_t(n), 0.0f);
  for (int i = 0; i < n; ++i) {
    // Phase in radians of sample i at 48000 samples per second; 440 Hz repeats about every 109
    // samples. The three amplitudes add up to 0.95, so the tone stays inside -1 to 1.
    const double t = 2 * M_PI * frequency * i / 48000.0;
    out[size_t(i)] = float(0.6 * std::sin(t) + 0.25 * std::sin(2 * t) + 0.1 * std::sin(3 * t));
  }
  return out;
}

// The global generator's state whose next draw is u.
uint64 StateBefore(uint32_t u) {
  using R = ZRandT<ZRandBase, unsigned int>;
  // Multiplier's inverse modulo 2^48 by Newton's iteration.
  uint64 inverse = R::Multiplier;
  // Each round doubles the number of correct low bits. An odd multiplier is its own inverse modulo
  // 8, so the bits go 3, 6, 12, 24, 48, and the sixth round fills all 64. Unsigned wraparound is
  // what makes the arithmetic modular.
  for (int i = 0; i < 6; ++i) inverse *= 2 - R::Multiplier * inverse;
  // The draw sits above the low 16 bits of the state, which may hold anything and are left zero: u
  // = 12345 gives 809041920.
  const uint64 next = uint64(u) << 16;
  // Undoes the step next = state * Multiplier + Addend. The subtraction may wrap below zero, which
  // does no harm because the mask keeps only the state's own bits.
  return ((next - R::Addend) * inverse) & R::Mask;
}

// Drives the window through its controls, found by ID, and checks the outcome on the fixture's
// Oscillator. The window works on that same object, so a test can prepare settings before Open()
// and read the results straight from it afterwards.
class HarmonicsGenerator : public ZOscillatorWindowTest<ZOscillatorEditorHarmonicsGenerator> {
protected:
  ZOscillatorEditorHarmonicsGenerator& Open() { return OpenWindow(); }
  void Click(const std::string& id) {
    // The cast to a reference throws when the control is not a button, so a wrong ID type fails
    // the test at once. Draining the queue then lets deferred work finish before the caller checks
    // anything.
    dynamic_cast<ZButton&>(Control(id)).Click(ZVector2DT<int>(1, 1));
    ZTestDrainUi();
  }
  void LoadSample(const std::string& name) {
    // The chooser must be in place before the click, since it answers the file dialog that the
    // click opens. It is cleared afterwards so that a later dialog does not pick this file again.
    Choose = ZChooseFileIn(Folder, name);
    Click("File");
    Choose = nullptr;
  }
  // Visibility of the analyser's parts, in a fixed order.
  std::vector<bool> AnalyzerShown() {
    std::vector<bool> shown;
    // Expected vectors elsewhere rely on this order: {true, true, false, ...} means that just
    // "File" and "SampleRatio" are visible.
    for (const char* id : {"File", "SampleRatio", "SampleAveraging", "DetectionMode", "Sample", "SamplePeriod", "Log"})
      shown.push_back(Control(id).Visible != 0);
    return shown;
  }
  // A preset of the oscillator's generator settings as the window saves it.
  void Preset(ZXmlItem& item) {
    // The store writes the oscillator's state as it is at this moment, so fields must be set
    // before the call; later changes do not reach the item.
    ZXmlStore store(item, ZXmlStore::Saving);
    Oscillator.StoreHarmonicGenerator(store);
  }

};

TEST_F(HarmonicsGenerator, IsAWindowWithItsPanelsAndOnlyLoadFileBeforeASample) {
  ZOscillatorEditorHarmonicsGenerator& w = Open();
  EXPECT_TRUE(w.IsTopLevel());
  EXPECT_EQ(ZDialogNarrow(w.ID), "SignalGenerator_Harmonics_Generator");
  EXPECT_EQ(ZDialogNarrow(w.Caption), "Harmonics generator");
  EXPECT_EQ(ZDialogNarrow(w.PresetManager.Name), "ShapeHarmonicGenerator");
  EXPECT_TRUE(w.PresetManager.Path.IsEmpty());
  EXPECT_EQ(w.ClientLayoutControl, &Control("SampleAnalyzer"));
  const std::pair<const char*, const char*> panels[] = {
      {"Generator", "Generator"}, {"PostProcessor", "Post-processor"}, {"SampleAnalyzer", "Sample analyzer"}};
  for (const auto& [id, caption] : panels) {
    EXPECT_EQ(ZDialogNarrow(Control(id).Caption), caption) << id;
    EXPECT_FALSE(Control(id).HelpMessage.IsEmpty()) << id;
  }
  for (const char* id : {"Sample", "SamplePeriod"}) {
    auto& graph = dynamic_cast<ZGraphEditor&>(Control(id));
    EXPECT_EQ(graph.MinClientSize, ZVector2DT<int>(250, 150)) << id;
    EXPECT_EQ(graph.YAxisRenderer, &w.PercentRenderer) << id;
    EXPECT_EQ(graph.RangeMinY, -1) << id;
    EXPECT_EQ(graph.RangeMaxY, 1) << id;
  }
  // The mark points at the oscillator's own field and keeps no copy, so the oscillator has to
  // outlive the window.
  EXPECT_EQ(w.PositionMark.ValuePointer, &Oscillator.SamplePosition);
  EXPECT_EQ(w.PositionMark.StdColor, ZStdColor::Red);
  EXPECT_EQ(AnalyzerShown(), (std::vector<bool>{true, false, false, false, false, false, false}));

  ZTempFolder::Put(Folder / "tone.wav", ZFloatWav(Tone(24000, 440)));
  LoadSample("tone.wav");
  // An assertion that stops the test, because the next line indexes the first dialog.
  ASSERT_EQ(Dialogs.size(), 1u);
  EXPECT_EQ(Dialogs[0], "File_AudioFileAnalysis Analyse audio file");
  EXPECT_EQ(ZDialogNarrow(Oscillator.SampleFilePath), Folder / "tone.wav");
  EXPECT_EQ(Oscillator.GetSampleBuffer().GetLength(), 24000);
  // Compares addresses: the image shows the oscillator's buffer itself, so a reload into that
  // buffer needs no new pointer.
  EXPECT_EQ(w.SampleImage.Buffer, &Oscillator.GetSampleBuffer());
  EXPECT_EQ(AnalyzerShown(), std::vector<bool>(7, true));
  // Loading alone does not analyse.
  EXPECT_FALSE(Oscillator.SampleAvailable);
}

// A knob's change copies into the processing settings unless the
// oscillator is exposed as parameters and assignable.
TEST_F(HarmonicsGenerator, GenerateCopiesForProcessingUnlessAssignableParameters) {
  ZParameterExtOscillator set;
  struct Case {
    bool exposed, assignable, copies;
  };
  // The copy is withheld in just one combination, exposed and assignable together; either flag
  // alone still copies.
  for (const Case c : {Case{false, true, true}, Case{true, true, false}, Case{true, false, true}}) {
    SCOPED_TRACE(testing::Message() << c.exposed << c.assignable);
    Oscillator.ParameterSet = c.exposed ? &set : nullptr;
    Oscillator.Assignable = c.assignable;
    Open();
    int fired = 0;
    struct Counter : ZEventTarget {
      int* Count;
      void On(ZOnNotifyParams&) { ++*Count; }
    } counter;
    counter.Count = &fired;
    Oscillator.OnGeneratorChange[2].Add(&counter, &Counter::On);
    const double before = Oscillator.ProcessingHarmonics.Fullness;
    Oscillator.RenderPending = false;
    auto& knob = dynamic_cast<ZKnob&>(Control("Fullness"));
    knob.Value->SetRatio(0.9);
    // Runs the change handler within this call, so the checks below need no drain of the event
    // queue.
    knob.ExecuteOnChangeImmediately();
    EXPECT_DOUBLE_EQ(Oscillator.EditedHarmonics.Fullness, 0.9);
    EXPECT_DOUBLE_EQ(Oscillator.ProcessingHarmonics.Fullness, c.copies ? 0.9 : before);
    EXPECT_TRUE(Oscillator.RenderPending);
    EXPECT_EQ(fired, 1);
    // The window goes away completely, with its queued events, before the next case changes the
    // parameter set and opens a new one.
    Window->DestroySystemWindow();
    Window.reset();
    ZTestDrainUi();
    // Back to a value other than 0.9, so that the next case makes a real change and its "before"
    // can tell a copy from no copy.
    Oscillator.EditedHarmonics.Fullness = 0.5;
    Oscillator.ProcessingHarmonics.Fullness = 0.5;
  }
  // The set is local to this test while the oscillator belongs to the fixture and lives on through
  // teardown, so the pointer must not remain.
  Oscillator.ParameterSet = nullptr;
}

TEST_F(HarmonicsGenerator, RandomSeedChangesOnlyTheSeedAndNeverStoresAllOnes) {
  Open();
  ZOscillator::ParameterSetHarmonics settings = Oscillator.EditedHarmonics;
  using R = ZRandT<ZRandBase, unsigned int>;
  // The generator is shared by the whole process; its state is put back after the loop so that
  // later draws are not fixed by this test.
  const uint64 saved = R::Global.load();
  // The ordinary draw is stored as it is, while the largest 32-bit draw, 4294967295, is stored as
  // 0.
  for (const auto& [draw, stored] : {std::pair<uint32_t, int64>{12345u, 12345}, {4294967295u, 0}}) {
    R::Global.store(StateBefore(draw));
    // A start value that neither case expects, so a click that stored nothing would show.
    Oscillator.Seed = 7;
    Click("NewSeed");
    EXPECT_EQ(Oscillator.Seed, stored) << draw;
  }
  R::Global.store(saved);
  for (int i = 0; i < ZOscillator::GeneratorSettingCount; ++i)
    EXPECT_EQ(Oscillator.EditedHarmonics.Generator(i), settings.Generator(i)) << i;
}

TEST_F(HarmonicsGenerator, TheAnalysisLogTellsAShortSampleAndATone) {
  // 4000 samples are about 83 ms at the tone's rate, too short for the analyser; the 24000 of the
  // other file are half a second.
  ZTempFolder::Put(Folder / "short.wav", ZFloatWav(Tone(4000, 440)));
  ZTempFolder::Put(Folder / "tone.wav", ZFloatWav(Tone(24000, 440)));
  ZOscillatorEditorHarmonicsGenerator& w = Open();
  LoadSample("short.wav");
  // Set by hand so that the check below proves a failed analysis clears the flag, instead of
  // finding it never set.
  Oscillator.SampleAvailable = 1;
  ZOnNotifyParams params(&w);
  w.OnChangeSampleSettings(params);
  EXPECT_EQ(ZDialogNarrow(w.Log->GetText()), "Sample was not loaded or is too short.");
  EXPECT_FALSE(Oscillator.SampleAvailable);

  LoadSample("tone.wav");
  w.OnChangeSampleSettings(params);
  const std::string log = ZDialogNarrow(w.Log->GetText());
  // Searching backwards from position 0 can match only at the start, so this tests the log's
  // beginning. The detected pitch itself is left unchecked.
  EXPECT_EQ(log.rfind("Sample was analyzed successfully.\nDetected pitch ", 0), 0u) << log;
  EXPECT_NE(log.find(" Hz ("), std::string::npos) << log;
  EXPECT_TRUE(Oscillator.SampleAvailable);
  EXPECT_EQ(w.PeriodImage.Buffer, &Oscillator.GetPeriodBuffer());
}

// The stored analysis outlives its sample file: the preset restores it and
// "Sample ratio" stays, while the parts that need the audio hide.
TEST_F(HarmonicsGenerator, APresetWhoseSampleIsGoneKeepsItsAnalysis) {
  // No file of this name is created, so the path is valid text that leads nowhere.
  Oscillator.SampleFilePath = S((Folder / "gone.wav").c_str());
  Oscillator.SampleAvailable = 1;
  Oscillator.SampleMagnitudes[0] = 0.25f;
  Oscillator.SampleMagnitudes[3] = 0.75f;
  Oscillator.EditedHarmonics.SampleRatio = 1;
  ZXmlItem preset("Preset");
  Preset(preset);
  // Wiped after saving, so the flag and the magnitude found after loading can have come only from
  // the preset.
  Oscillator.SampleAvailable = 0;
  Oscillator.SampleMagnitudes[3] = 0;
  ZOscillatorEditorHarmonicsGenerator& w = Open();
  EXPECT_FALSE(Control("SampleRatio").Visible);
  EXPECT_TRUE(w.LoadPreset(preset, nullptr));
  EXPECT_TRUE(Oscillator.SampleAvailable);
  EXPECT_FLOAT_EQ(Oscillator.SampleMagnitudes[3], 0.75f);
  EXPECT_EQ(Oscillator.GetSampleBuffer().GetLength(), 0);
  EXPECT_EQ(AnalyzerShown(), (std::vector<bool>{true, true, false, false, false, false, false}));
  // A missing sample is an expected state here and must not raise an error message.
  EXPECT_TRUE(Errors.Texts().empty());
}

// A path naming a FIFO would block the user-interface thread: it counts as
// a sample that cannot be reloaded, on opening and on loading a preset.
TEST_F(HarmonicsGenerator, APathThatIsNoRegularFileIsNeverOpened) {
  const std::string fifo = Folder / "pipe.wav";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Oscillator.SampleFilePath = S(fifo.c_str());
  Oscillator.SampleAvailable = 1;
  ZXmlItem preset("Preset");
  Preset(preset);
  // With a path stored and the sample marked available, opening the window already attempts a
  // reload. Opening a FIFO for reading waits for a writer, so a mistake here shows as a hang.
  ZOscillatorEditorHarmonicsGenerator& w = Open();
  EXPECT_EQ(Oscillator.GetSampleBuffer().GetLength(), 0);
  EXPECT_TRUE(w.LoadPreset(preset, nullptr));
  EXPECT_EQ(Oscillator.GetSampleBuffer().GetLength(), 0);
  EXPECT_EQ(AnalyzerShown(), (std::vector<bool>{true, true, false, false, false, false, false}));
  // Both paths exist, so a check for existence alone would let them through: the first is a device
  // that never ends, the second a directory.
  for (const char* path : {"/dev/zero", "/"}) {
    ZAudioBuffer buffer;
    EXPECT_FALSE(ZOscillatorEditorHarmonicsGenerator::ReloadSample(buffer, S(path))) << path;
  }
}

TEST_F(HarmonicsGenerator, RandomizingReplacesTheSettingsAndDropsTheSample) {
  ZTempFolder::Put(Folder / "tone.wav", ZFloatWav(Tone(24000, 440)));
  ZOscillatorEditorHarmonicsGenerator& w = Open();
  LoadSample("tone.wav");
  ZOscillator::ParameterSetHarmonics before = Oscillator.EditedHarmonics;
  // The seed is kept outside the harmonics settings, so it needs its own copy for the comparison.
  const int64 seed = Oscillator.Seed;
  w.RandomizeUsingPresets();
  EXPECT_EQ(Oscillator.GetSampleBuffer().GetLength(), 0);
  // A random value may happen to equal the old one, so a single difference among the seed and the
  // settings is enough.
  bool changed = Oscillator.Seed != seed;
  for (int i = 0; i < ZOscillator::GeneratorSettingCount; ++i)
    changed |= Oscillator.EditedHarmonics.Generator(i) != before.Generator(i);
  EXPECT_TRUE(changed);
  EXPECT_FALSE(Control("Sample").Visible);
  // The processing side must have received the same magnitudes, byte for byte, not merely similar
  // ones.
  EXPECT_EQ(std::memcmp(Oscillator.ProcessingHarmonics.Magnitudes, Oscillator.EditedHarmonics.Magnitudes,
                        sizeof(Oscillator.EditedHarmonics.Magnitudes)),
            0);
}

// --- The detection mode's value ---------------------------------------------------

TEST(HarmonicDetectionModeValue, MembersFollowTheModeTable) {
  int mode = 0;
  // The value works directly on the local number, so the test can read its effect there and also
  // change it behind the value's back.
  ZValueEnumT<ZMode> value(ZTypeStorage<int>::Bind(mode, 0));
  EXPECT_EQ(value.Default, 2);
  EXPECT_EQ(mode, 0);  // the owner's number stays
  EXPECT_FALSE(value.IsDefault());
  EXPECT_TRUE(value.SetDefault());
  EXPECT_EQ(mode, 2);
  // The result tells whether anything changed; the mode is already the default.
  EXPECT_FALSE(value.SetDefault());

  EXPECT_TRUE(value.SetRatio(0.5));
  EXPECT_EQ(ZDialogNarrow(value.GetText_()), "Accurate by detection");
  EXPECT_DOUBLE_EQ(value.GetRatio(), 0.5);
  struct RatioCase {
    double ratio;
    int mode;
  };
  // Three modes split the range into thirds: 0.66 * 3 = 1.98 gives mode 1 and 0.67 * 3 = 2.01
  // gives mode 2. Ratio 1 would reach 3 and is held at 2, as are ratios beyond either end at the
  // nearest mode.
  for (const RatioCase c : {RatioCase{0, 0}, {0.3, 0}, {0.34, 1}, {0.66, 1}, {0.67, 2}, {1, 2}, {-3, 0}, {7, 2}}) {
    value.SetRatio(c.ratio);
    EXPECT_EQ(mode, c.mode) << c.ratio;
    EXPECT_EQ(ZDialogNarrow(value.GetRatioText(c.ratio)), ZMode::Names[c.mode]) << c.ratio;
  }

  // Names match regardless of letter case.
  EXPECT_TRUE(value.SetText_(S("quick")));
  EXPECT_EQ(mode, 0);
  EXPECT_TRUE(value.SetText_(S("Phase vocoder")));
  EXPECT_EQ(mode, 2);
  EXPECT_FALSE(value.SetText_(S("")));
  EXPECT_DOUBLE_EQ(value.ParseRatioText(S("ACCURATE BY DETECTION")), 0.5);
  // An unknown name yields the default's ratio: mode 2 of 0 to 2 is 1.0.
  EXPECT_DOUBLE_EQ(value.ParseRatioText(S("unknown")), 1.0);

  mode = 0;
  EXPECT_TRUE(value.Increase(3));  // below 8 steps: one mode
  EXPECT_EQ(mode, 1);
  EXPECT_TRUE(value.Increase(-12));  // 12 / 4 = 3 modes, held at 0
  EXPECT_EQ(mode, 0);
  // Already at the lowest mode, so nothing changes and the result is false.
  EXPECT_FALSE(value.Increase(-1));
  EXPECT_TRUE(value.UpDown(5, 0));
  EXPECT_EQ(mode, 2);
  // Written past the value's own setters, which would have held it in range; EnsureRange brings it
  // to the last mode.
  mode = 9;
  value.EnsureRange();
  EXPECT_EQ(mode, 2);

  EXPECT_EQ(value.GetAvailableValueCount(), 3);
  EXPECT_TRUE(value.SetAvailableValue(1));
  EXPECT_EQ(mode, 1);
  ZContent content;
  value.GetAvailableValueContent(0, content);
  EXPECT_EQ(content.GetData().TextFlags, 1 | 8 | 16);
}

TEST(HarmonicDetectionModeValue, DefinitionReadsNamesWithTheirFallback) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> attributes;
    int value, defaultValue;
  };
  // Each row gives the attributes, then the expected value and default. A "value" alone also
  // becomes the default, and a "default" alone also sets the value. An unknown "value" gives 2
  // even beside a "default" of 0, and an empty name counts as unknown.
  const Case cases[] = {{{}, 2, 2},
                        {{{"default", "quick"}}, 0, 0},
                        {{{"value", "Accurate by detection"}}, 1, 1},
                        {{{"default", "quick"}, {"value", "nonsense"}}, 2, 0},
                        {{{"default", ""}}, 2, 2}};
  for (const Case& c : cases) {
    // Built anew for each case, so a default read from one definition cannot carry over to the
    // next.
    ZValueEnumT<ZMode> value;
    ZXmlItem item("value");
    for (const auto& [name, text] : c.attributes) item.SetAttribute(ZStringAndHashT<24>(name), text);
    value.LoadDefinition(item);
    EXPECT_EQ(value.GetIndex(), c.value) << c.attributes.size();
    EXPECT_EQ(value.Default, c.defaultValue) << c.attributes.size();
  }
}

}  // namespace
}  // namespace ZOscillatorEditorHarmonicsGeneratorTests

namespace ZOscillatorEditorHarmonicsGeneratorTests {
namespace {

// Settings outside their ranges in a damaged preset load at the nearer end.
TEST_F(HarmonicsGenerator, ADamagedPresetLoadsInsideTheRanges) {
  ZXmlItem preset("Preset");
  // Nearly every entry is a number beyond one end of its range; the detection mode is an unknown
  // name instead and falls back to 2. The averaging of 1e12 would not even fit a 32-bit integer,
  // yet has to load as 256.
  const std::pair<const char*, const char*> attributes[] = {
      {"Harmonicity", "9"},         {"Slope", "-7"},           {"Fullness", "3"},
      {"FundamentalMinimum", "-2"}, {"SampleRatio", "40"},     {"SampleAveraging", "1e12"},
      {"SamplePosition", "5"},      {"DetectionMode", "what"}, {"PostProcess.Sharpen", "-4"},
      {"PostProcess.Noise", "2"},   {"PostProcess.Clean", "-1"}};
  for (const auto& [name, text] : attributes) preset.SetAttribute(ZStringAndHashT<24>(name), text);
  Open().LoadPreset(preset, nullptr);
  const ZOscillator::ParameterSetHarmonics& h = Oscillator.EditedHarmonics;
  EXPECT_EQ(h.Harmonicity, 1);
  // Slope and Sharpen reach down to -1, while FundamentalMinimum and Clean stop at 0.
  EXPECT_EQ(h.Slope, -1);
  EXPECT_EQ(h.Fullness, 1);
  EXPECT_EQ(h.FundamentalMinimum, 0);
  EXPECT_EQ(h.SampleRatio, 1);
  EXPECT_EQ(h.Sharpen, -1);
  EXPECT_EQ(h.Noise, 1);
  EXPECT_EQ(h.Clean, 0);
  EXPECT_EQ(Oscillator.SampleAveraging, 256);
  EXPECT_EQ(Oscillator.SamplePosition, 1);
  EXPECT_EQ(Oscillator.DetectionMode, 2);
}

}  // namespace
}  // namespace ZOscillatorEditorHarmonicsGeneratorTests

namespace ZOscillatorEditorHarmonicsGeneratorTests {
namespace {

// An automated generator parameter fires the oscillator's notification:
// the knobs show the new settings.
TEST_F(HarmonicsGenerator, TheOscillatorsNotificationRefreshesTheKnobs) {
  Open();
  auto& slope = dynamic_cast<ZControlValue&>(Control("Slope"));
  const std::string before = ZDialogContentText(slope.Content);
  // Written straight into the settings, bypassing the knob, so its text stays old until the
  // notification arrives.
  Oscillator.EditedHarmonics.Slope = 0.25;
  // Calls the listeners at once, without the event queue, so the knob can be checked on the next
  // line.
  Oscillator.OnGeneratorNotify.ExecuteImmediately(ZOnNotifyParams());
  EXPECT_NE(ZDialogContentText(slope.Content), before);
  EXPECT_EQ(ZDialogContentText(slope.Content), ZDialogNarrow(slope.Value->GetText()));
}

}  // namespace
}  // namespace ZOscillatorEditorHarmonicsGeneratorTests
