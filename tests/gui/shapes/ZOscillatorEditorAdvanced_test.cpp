// The advanced settings window of an oscillator: its panels and controls,
// each control bound to its setting with its change wiring, the custom
// sample loaded from files and cleared, the folded transformations, and
// presets that hold only the advanced settings.
#include "gui/shapes/ZOscillatorEditorAdvanced.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/ZXmlItem.h"
#include "dsp/ZOscillator.h"
#include "gui/ZCaptionButton.h"
#include "gui/ZControlValue.h"
#include "gui/ZLayoutGrid.h"
#include "gui/controls/ZButton.h"
#include "gui/controls/ZCheckBox.h"
#include "gui/controls/ZPanel.h"
#include "gui/dialogs/ZFileDialog.h"
#include "gui/dialogs/ZFileSelector.h"
#include "gui/shapes/ZEnvelopeEditorControl.h"
#include "gui/shapes/ZOscillatorEditor.h"
#include "support/ZChooseFile.h"
#include "support/ZDialogWatcher.h"
#include "support/ZFloatWav.h"
#include "support/ZFindControl.h"
#include "ZOscillatorWindowTest.h"
#include "support/ZShownWindowTest.h"
#include "support/ZTempFolder.h"
#include "support/ZUiTick.h"

namespace ZOscillatorEditorAdvancedTests {
namespace {

using S = ZStringT<60>;

// One period of a sine of that peak over n samples.
std::vector<float> Sine(int n, float peak) {
  std::vector<float> out(static_cast<size_t>(n));
  // The samples run from i = 0 to n - 1, so the point that would close the period is left out and
  // the wave can repeat without a doubled zero. The peak falls at i = n / 4: for n = 8192 that is
  // index 2048, where sin(pi / 2) is 1.
  for (int i = 0; i < n; ++i) out[size_t(i)] = peak * float(std::sin(2 * M_PI * i / n));
  return out;
}

// Searches the owner's own caption buttons only, not those of its children, and gives the first
// match. The result is null when no button has the name, so a test can also use it to check that a
// button exists.
ZCaptionButton* CaptionButton(ZControl& owner, const std::string& name) {
  for (int i = 0; i < owner.CaptionButtons.GetCount(); ++i)
    if (ZDialogNarrow(owner.CaptionButtons[i]->Name) == name) return owner.CaptionButtons[i];
  return nullptr;
}

// A click on a caption button as its bar button delivers it.
void ClickCaption(ZControl& owner, ZCaptionButton& button) {
  ZControl bar(owner, S("Bar"));
  // The bar button is a stand-alone child of the owner, and this tag is what ties it to the
  // caption button being clicked. It has to be set before the handler is called with the bar as
  // the sender.
  bar.Tags.SetReference(ZCaptionButton::CaptionButtonTag, &button);
  ZOnNotifyParams click(&bar);
  owner.OnCaptionButtonClickHandler(click);
}

// Every oscillator event the window may fire, in firing order, with the
// item of item events; and the renders (queued notifications).
struct OscillatorLog : ZEventTarget {
  // One target per event, because the parameters of a notification do not tell which event it came
  // from. The entry carries the name and adds it to the shared list, which keeps the firing order
  // across all events.
  struct Entry : ZEventTarget {
    std::string Name;
    OscillatorLog* Log = nullptr;
    void OnNotify(ZOnNotifyParams&) { Log->Fired.push_back(Name); }
    // The item is added after a blank, so a change of item 3 is logged as "HarmonicPhase 3" and a
    // wrong index shows up as a wrong string.
    void OnItem(ZOnItemParams<int>& p) { Log->Fired.push_back(Name + " " + std::to_string(p.Item)); }
  };
  explicit OscillatorLog(ZOscillator& o) {
    const std::pair<const char*, ZEvent<ZOnNotifyParams>*> notify[] = {
        {"Invert", &o.OnInvertChange},        {"Depth", &o.OnCustomSampleDepthChange},
        {"Phase", &o.OnPhaseChange},          {"Skew", &o.OnSkewChange},
        {"FullSkew", &o.OnFullSkewChange},    {"Halve", &o.OnHalveChange},
        {"Offset", &o.OnPostAddChange},       {"Scale", &o.OnPostScaleChange}};
    for (const auto& [name, event] : notify) {
      // The events keep the address of the entry. Each entry therefore lives in its own
      // allocation, which stays put when the vector grows; entries stored by value would move.
      auto& entry = *Entries.emplace_back(std::make_unique<Entry>());
      entry.Name = name;
      entry.Log = this;
      event->Add(&entry, &Entry::OnNotify);
    }
    const std::pair<const char*, ZEvent<ZOnItemParams<int>>*> items[] = {{"Harmonic", &o.OnHarmonicChange},
                                                                       {"HarmonicPhase", &o.OnHarmonicPhaseChange}};
    for (const auto& [name, event] : items) {
      auto& entry = *Entries.emplace_back(std::make_unique<Entry>());
      entry.Name = name;
      entry.Log = this;
      event->Add(&entry, &Entry::OnItem);
    }
    // Renders are counted apart from the named events, since they arrive through the queue and
    // would otherwise mix with events that fire at once.
    o.OnRendered.Add(this, &OscillatorLog::OnRendered);
  }
  void OnRendered(ZOnNotifyParams&) { ++Renders; }
  // Forgets what was logged but keeps the entries, so the log stays subscribed and can be cleared
  // between steps of a test.
  void Clear() {
    Fired.clear();
    Renders = 0;
  }
  std::vector<std::unique_ptr<Entry>> Entries;
  std::vector<std::string> Fired;
  int Renders = 0;
};

struct WindowLog : ZEventTarget {
  void OnChange(ZOnNotifyParams&) { ++Changes; }
  int Changes = 0;
};

class OscillatorEditorAdvanced : public ZOscillatorWindowTest<ZOscillatorEditorAdvanced> {
protected:
  ZOscillatorEditorAdvanced& Open() {
    // The logs are cleared after the window has been built, so whatever opening it sets off is not
    // counted as a change made by the test.
    OpenWindow().OnChange.Add(&Changes, &WindowLog::OnChange);
    Log.Clear();
    Changes.Changes = 0;
    return *Window;
  }
  // Finds the control by its ID and checks its class in the same step; a control of another class
  // is reported with the ID that was asked for.
  template <class C>
  C& ControlAs(const std::string& id) {
    auto* c = dynamic_cast<C*>(&Control(id));
    EXPECT_NE(c, nullptr) << id;
    return *c;
  }
  // A button's click as the mouse ends it, and what it queued.
  void Click(const std::string& id) {
    ControlAs<ZButton>(id).Click(ZVector2DT<int>(1, 1));
    // Draining here means that callers can read Changes and Log.Renders right after the click.
    ZTestDrainUi();
  }
  // Loads name through the window's Load button.
  void LoadSample(const std::string& name) {
    // The choice is set for this one click and taken back afterwards. A later plain Click("Load")
    // then finds no file chosen, which is how the test of cancelling gets its cancelled dialog.
    Choose = ZChooseFileIn(Folder, name);
    Click("Load");
    Choose = nullptr;
  }
  // The largest magnitude of the oscillator's custom sample.
  float SamplePeak() const {
    // Starts at 0, so an oscillator without sample data gives 0. Magnitudes are compared, so a
    // negative peak counts as much as a positive one.
    float peak = 0;
    for (float v : Oscillator.Normal.CustomSample) peak = std::max(peak, std::fabs(v));
    return peak;
  }

  // Oscillator belongs to the base fixture and is therefore built before this member, which
  // subscribes to its events in its constructor.
  OscillatorLog Log{Oscillator};
  WindowLog Changes;
};

TEST_F(OscillatorEditorAdvanced, IsAWindowOverTheEditorWithItsPanelsInPlace) {
  ZOscillatorEditorAdvanced& w = Open();
  EXPECT_TRUE(w.IsTopLevel());
  EXPECT_EQ(w.OwnerWindow, Main);
  EXPECT_EQ(ZDialogNarrow(w.ID), "SignalGenerator_AdvancedSettings");
  EXPECT_EQ(ZDialogNarrow(w.Caption), "Advanced settings");
  EXPECT_EQ(w.MinClientSize.x, 300);
  ASSERT_EQ(w.DefaultButtons.GetCount(), 1);
  EXPECT_EQ(ZDialogButtonText(*dynamic_cast<ZButton*>(w.DefaultButtons[0])), "Close");
  EXPECT_EQ(ZDialogNarrow(w.PresetManager.Name), "ShapeAdvancedSettings");
  EXPECT_EQ(w.PresetManager.Owner, &w);
  EXPECT_TRUE(w.PresetManager.Path.IsEmpty());
  EXPECT_NE(CaptionButton(w, "Presets"), nullptr);

  // Left above Right's side: the two columns, each panel in its own band.
  ZControl& left = Control("Left");
  ZControl& right = Control("Right");
  EXPECT_EQ(left.Parent, &w);
  EXPECT_EQ(right.Parent, &w);
  // Sharing one placing layout is what makes the two controls columns of the same row arrangement,
  // not two independent areas.
  EXPECT_EQ(left.PlacingLayout, right.PlacingLayout);
  const std::pair<const char*, const char*> panels[] = {{"Settings", "Settings"},
                                                        {"CustomSample", "Custom sample"},
                                                        {"Shape", "Shape"},
                                                        {"Harmonics", "Harmonics"},
                                                        {"PostProcessing", "Post-processing"}};
  for (const auto& [id, caption] : panels) {
    SCOPED_TRACE(id);
    ZControl& panel = Control(id);
    EXPECT_EQ(panel.Parent, std::string(id) == "Harmonics" || std::string(id) == "PostProcessing" ? &right : &left);
    EXPECT_EQ(ZDialogNarrow(panel.Caption), caption);
    EXPECT_FALSE(panel.HelpMessage.IsEmpty());
  }
  EXPECT_EQ(w.ClientLayoutControl, &Control("Transformations"));

  // Harmonic rows: label, level, phase; the first without a phase.
  auto& grid = *dynamic_cast<ZLayoutGrid*>(Control("Harmonics").Layouts[0]);
  ASSERT_EQ(grid.GetColumnCount(), 3);
  EXPECT_EQ(grid.GetCell(0, 0), &Control("1Label"));
  EXPECT_EQ(grid.GetCell(0, 1), &Control("1"));
  EXPECT_EQ(grid.GetCell(0, 2), nullptr);
  // Harmonics 2 to 8 carry a number in HarmonicTag that packs index and kind: 2 * (n - 2) for the
  // level, one more for the phase. Harmonic 5 has 6 and 7, so half the tag, rounded down, is the
  // array index 3 and an odd tag means phase. The tags of all rows run from 0 to 13.
  for (int n = 2; n <= 8; ++n) {
    SCOPED_TRACE(n);
    const std::string number = std::to_string(n);
    EXPECT_EQ(grid.GetCell(n - 1, 0), &Control(number + "Label"));
    EXPECT_EQ(grid.GetCell(n - 1, 1), &Control(number));
    EXPECT_EQ(grid.GetCell(n - 1, 2), &Control(number + "phase"));
    EXPECT_EQ(reinterpret_cast<intptr_t>(Control(number).Tags.Get(ZOscillatorEditorAdvanced::HarmonicTag)),
              2 * (n - 2));
    EXPECT_EQ(reinterpret_cast<intptr_t>(Control(number + "phase").Tags.Get(ZOscillatorEditorAdvanced::HarmonicTag)),
              2 * (n - 2) + 1);
  }

  // The graphs edit the oscillator's own envelopes.
  ASSERT_NE(w.Transform, nullptr);
  ASSERT_NE(w.AmplitudeTransform, nullptr);
  // Comparing addresses proves that the graph works on the oscillator's envelope itself and not on
  // a copy, so an edit in the graph needs no writing back.
  EXPECT_EQ(w.Transform->Graph.GetEnvelope(), &Oscillator.Normal.Transform);
  EXPECT_EQ(w.AmplitudeTransform->Graph.GetEnvelope(), &Oscillator.Normal.AmplitudeTransform);
  EXPECT_EQ(ZDialogNarrow(w.Transform->Caption), "Shape");
  EXPECT_EQ(ZDialogNarrow(w.AmplitudeTransform->Caption), "Amplitude");
  EXPECT_EQ(w.Transform->Editor->MinClientSize, ZVector2DT<int>(220, 220));
  EXPECT_NE(CaptionButton(*w.Transform, "Enable"), nullptr);
  EXPECT_NE(CaptionButton(*w.AmplitudeTransform, "Enable"), nullptr);

  // No position is fed: no "Show position".
  EXPECT_EQ(ZFindControl(w, "Position"), nullptr);
}

TEST_F(OscillatorEditorAdvanced, ShowPositionExistsOnlyForAnOscillatorFedAPosition) {
  // Must be set before the window is opened, because the check box is looked for right after
  // opening, without any further notification.
  Oscillator.HighlightPosition = 0.25;
  Open();
  EXPECT_NE(ZFindControl(*Window, "Position"), nullptr);
}

// Changing each control: the setting it writes, the oscillator's events,
// the window's change notifications and the renders that follow.
TEST_F(OscillatorEditorAdvanced, EveryControlWritesItsSettingWithItsChangeWiring) {
  // Position 0 counts as being fed a position, unlike the value an untouched oscillator has.
  // Without this line the "Position" case below would find no check box.
  Oscillator.HighlightPosition = 0;
  // Both flags are set before opening. The sample makes "Depth" usable, as it is disabled without
  // one, and the transformation starts switched on, so the click on its "Enable" is expected to
  // switch it off.
  Oscillator.Normal.CustomSampleAvailable = true;
  Oscillator.Normal.TransformEnable = true;
  ZOscillatorEditorAdvanced& w = Open();
  ZOscillator& o = Oscillator;
  ZOscillator::ParameterSetNormal& e = o.EditedNormal;
  // This flag belongs to the class and not to one oscillator, so it outlives the test. Its value
  // is kept to derive the expected result of the click and to be restored at the end.
  const bool positionBefore = ZOscillator::ShowHighlightPosition;

  struct Case {
    std::string Id;
    // A check box clicked; a value control set to the ratio 0.75; a caption
    // button of the named owner clicked; or an edit of a graph.
    enum Kind { Check, Value, Caption, Graph } How;
    // Called after the control was changed, so it has to read the live setting and not a value
    // taken when the table was built.
    std::function<double()> Setting;
    double Expected;
    std::vector<std::string> Fired;
    int Changes;
    int Renders;
    std::string Owner = "";
  };
  // The inner lambdas refer to the setting that was passed in, not to the helper's parameter, so
  // they stay usable after the helper has returned. The setting must be a variable that outlives
  // the table.
  auto flag = [](const bool& b) { return [&b] { return b ? 1.0 : 0.0; }; };
  auto number = [](const double& d) { return [&d] { return d; }; };
  // The cases share one window and run in this order, so the expected value of a switch is the
  // opposite of its state at the start. For the sliders the ratio 0.75 gives 0.75 on a range from
  // 0 to 1 and -1 + 2 * 0.75 = 0.5 on a range from -1 to 1. Value controls with an oscillator
  // event of their own expect no render here; "1" has no such event and expects one.
  std::vector<Case> cases = {
      {"Normalize", Case::Check, flag(o.Normalize), 0, {}, 0, 1},
      {"Invert", Case::Check, [&] { return double(o.Invert); }, 1, {"Invert"}, 0, 1},
      {"Crossfading", Case::Check, flag(o.InterpolateShapeChanges), 0, {}, 0, 1},
      {"Position", Case::Check, flag(ZOscillator::ShowHighlightPosition), positionBefore ? 0.0 : 1.0, {}, 0, 0},
      {"Interpolate10", Case::Check, flag(o.Interpolate10), 0, {}, 0, 1},
      {"Depth", Case::Value, number(e.CustomSampleDepth), 0.75, {"Depth"}, 1, 0},
      {"Phase", Case::Value, number(e.Phase), 0.5, {"Phase"}, 1, 0},
      {"Skew", Case::Value, number(e.Skew), 0.5, {"Skew"}, 1, 0},
      {"FullSkew", Case::Value, number(e.FullSkew), 0.5, {"FullSkew"}, 1, 0},
      {"Halve", Case::Value, number(e.Halve), 0.5, {"Halve"}, 1, 0},
      {"Offset", Case::Value, number(e.PostAdd), 0.5, {"Offset"}, 1, 0},
      {"Scale", Case::Value, number(e.PostScale), 7.5, {"Scale"}, 1, 0},
      {"1", Case::Value, number(o.Normal.Fundamental), 0.5, {}, 1, 1},
      {"Wrap", Case::Caption, flag(e.PostWrap), 1, {}, 1, 1, "PostProcessing"},
      {"Enable", Case::Caption, flag(e.PostEnable), 1, {}, 1, 1, "PostProcessing"},
      {"Enable", Case::Caption, flag(o.Normal.TransformEnable), 0, {}, 1, 1, "Transform"},
      {"Enable", Case::Caption, flag(o.Normal.AmplitudeTransformEnable), 1, {}, 1, 1, "AmplitudeTransform"},
      {"Transform", Case::Graph, [&] { return o.Normal.Transform.GetItem(0).y; }, 0.25, {}, 1, 1},
      {"AmplitudeTransform", Case::Graph, [&] { return o.Normal.AmplitudeTransform.GetItem(0).y; }, 0.25, {}, 1, 1},
  };
  // Harmonic 1 is the separate Fundamental, so the arrays begin with harmonic 2 at index 0. The
  // event reports that index: the control "8" writes Harmonic[6] and is logged as "Harmonic 6".
  for (int n = 2; n <= 8; ++n) {
    const std::string k = std::to_string(n - 2);
    cases.push_back({std::to_string(n), Case::Value, number(e.Harmonic[n - 2]), 0.5, {"Harmonic " + k}, 1, 0});
    cases.push_back(
        {std::to_string(n) + "phase", Case::Value, number(e.HarmonicPhase[n - 2]), 0.75, {"HarmonicPhase " + k}, 1, 0});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.Id + " " + c.Owner);
    // Each case starts from empty logs, so its counts are those of one single change.
    Log.Clear();
    Changes.Changes = 0;
    switch (c.How) {
      case Case::Check:
        ControlAs<ZCheckBox>(c.Id).Click(ZVector2DT<int>(1, 1));
        break;
      case Case::Value:
        ControlAs<ZControlValue>(c.Id).SetRatio(0.75, 0);
        break;
      case Case::Caption: {
        ZControl& owner = Control(c.Owner);
        ZCaptionButton* button = CaptionButton(owner, c.Id);
        ASSERT_NE(button, nullptr);
        ClickCaption(owner, *button);
        break;
      }
      case Case::Graph: {
        auto& control = ControlAs<ZEnvelopeEditorControl>(c.Id);
        // The point is written directly into the envelope, past the graph, so the graph's change
        // events have to be run by hand as they would be after an edit with the mouse.
        control.Graph.GetEnvelope()->GetItem(0).y = 0.25;
        control.Graph.ExecuteOnChangeEvents();
        break;
      }
    }
    // Compared before the queue is drained: the named events must already have fired, in this
    // order, while the control was being changed.
    EXPECT_EQ(Log.Fired, c.Fired);
    EXPECT_EQ(c.Setting(), c.Expected);
    ZTestDrainUi();
    EXPECT_EQ(Changes.Changes, c.Changes);
    EXPECT_EQ(Log.Renders, c.Renders);
    // A render takes the edited settings over.
    if (c.Renders) {
      // Checked only for cases that render. After a case such as "Phase" the edited value is ahead
      // of the processed one until a later render takes it over.
      EXPECT_EQ(o.ProcessingNormal.Phase, e.Phase);
    }
  }
  // Harmonic 5's phase fires the phase event of item 3.
  Log.Clear();
  // The loop above left this control at the ratio 0.75, so 0.5 is a real change of its value.
  ControlAs<ZControlValue>("5phase").SetRatio(0.5, 0);
  EXPECT_EQ(Log.Fired, std::vector<std::string>{"HarmonicPhase 3"});
  // The "Enable" switches enable what they belong to.
  EXPECT_FALSE(Control("Transform").EnabledSubControls);
  // These two were off when the window opened and were switched on by their cases in the loop.
  EXPECT_TRUE(Control("AmplitudeTransform").EnabledSubControls);
  EXPECT_TRUE(Control("PostProcessing").EnabledSubControls);
  // Puts the class-wide flag back, so that tests running later in the same process see the value
  // this one found.
  ZOscillator::ShowHighlightPosition = positionBefore;
  (void)w;
}

TEST_F(OscillatorEditorAdvanced, TheWheelOnAKnobReachesTheSettingAndItsEvent) {
  Open();
  ZControl& knob = Control("Skew");
  ZSystemEventParams wheel;
  // The event goes to the window and names only a position. The window has to find the knob under
  // it, so the point lies 4 pixels inside the knob's left edge and halfway down its height.
  wheel.control = Window.get();
  wheel.type = ZSystemEventParams::MouseWheel;
  wheel.position = ZVector2DT<int>(knob.TotalPos.x + 4, knob.TotalPos.y + knob.Size.y / 2);
  wheel.wheelDelta = 120;
  Window->EventDispatcher(wheel);
  // Only the direction is checked, so the size of a wheel step can change without breaking this
  // test.
  EXPECT_GT(Oscillator.EditedNormal.Skew, 0.0);
  EXPECT_EQ(Log.Fired, std::vector<std::string>{"Skew"});
  ZTestDrainUi();
  EXPECT_EQ(Changes.Changes, 1);
}

TEST_F(OscillatorEditorAdvanced, TheOscillatorsNotificationRefreshesTheShownValues) {
  ZOscillatorEditorAdvanced& w = Open();
  auto& phase = ControlAs<ZControlValue>("Phase");
  const std::string before = ZDialogContentText(phase.Content);
  // Written past the control, which leaves the shown text out of date until the oscillator's
  // notification arrives.
  Oscillator.EditedNormal.Phase = 0.25;
  // Runs the handlers at once, so the new text can be read without draining the queue.
  Oscillator.OnShapeOperationsNotify.ExecuteImmediately(ZOnNotifyParams());
  EXPECT_NE(ZDialogContentText(phase.Content), before);
  EXPECT_EQ(ZDialogContentText(phase.Content), ZDialogNarrow(phase.Value->GetText()));
  (void)w;
}

TEST_F(OscillatorEditorAdvanced, ASampleIsLoadedScaledDownOnlyAboveFullScaleAndCleared) {
  // One file peaks below full scale and one above it. The first must keep its 0.5 and not be
  // raised to 1, and the second must come down from 2 to 1.
  ZTempFolder::Put(Folder / "half.wav", ZFloatWav(Sine(8192, 0.5f)));
  ZTempFolder::Put(Folder / "double.wav", ZFloatWav(Sine(2048, 2.0f)));
  Open();
  ZControl& depth = Control("Depth");
  ZControl& clear = Control("Clear");
  EXPECT_FALSE(depth.IsEnabled());
  EXPECT_FALSE(clear.IsEnabled());
  EXPECT_TRUE(Control("Load").IsEnabled());

  LoadSample("half.wav");
  EXPECT_EQ(Dialogs, std::vector<std::string>{"File_AudioFileAnalysis Load a custom sample"});
  EXPECT_TRUE(Oscillator.Normal.CustomSampleAvailable);
  EXPECT_FLOAT_EQ(SamplePeak(), 0.5f);
  // A quarter of the 8192 samples into the sine is its top, so finding 0.5 at this index shows
  // that the samples arrived in place as well as at the right level.
  EXPECT_FLOAT_EQ(Oscillator.Normal.CustomSample[2048], 0.5f);
  EXPECT_TRUE(depth.IsEnabled());
  EXPECT_TRUE(clear.IsEnabled());
  EXPECT_EQ(Changes.Changes, 1);
  EXPECT_EQ(Log.Renders, 1);

  Changes.Changes = 0;
  LoadSample("double.wav");
  EXPECT_NEAR(SamplePeak(), 1.0f, 1e-6);
  EXPECT_EQ(Changes.Changes, 1);

  // Clear: no sample, the controls disabled again, a render.
  Changes.Changes = 0;
  Log.Clear();
  Click("Clear");
  EXPECT_FALSE(Oscillator.Normal.CustomSampleAvailable);
  EXPECT_FALSE(depth.IsEnabled());
  EXPECT_FALSE(clear.IsEnabled());
  EXPECT_EQ(Changes.Changes, 1);
  EXPECT_EQ(Log.Renders, 1);
  EXPECT_TRUE(Errors.Shown.empty());
}

TEST_F(OscillatorEditorAdvanced, AnEmptySampleIsShownAsAnErrorAndCancelChangesNothing) {
  // Two bytes of data: not one whole frame.
  ZTempFolder::Put(Folder / "empty.wav", ZFloatWav({}, 48000, 2));
  Open();
  LoadSample("empty.wav");
  // An assertion that ends the test, because the next lines read the first entry.
  ASSERT_EQ(Errors.Shown.size(), 1u);
  EXPECT_EQ(Errors.Shown[0].Caption, "Error");
  EXPECT_EQ(Errors.Shown[0].Text, "The specified sample is empty.");
  EXPECT_FALSE(Oscillator.Normal.CustomSampleAvailable);
  EXPECT_FALSE(Control("Depth").IsEnabled());
  EXPECT_EQ(Changes.Changes, 0);
  EXPECT_EQ(Log.Renders, 0);

  // Cancelling the dialog: nothing happens.
  Click("Load");
  // Two dialogs were opened, one for the empty file and one for the cancelled try, but the list of
  // errors still holds only the first one's message.
  EXPECT_EQ(Dialogs.size(), 2u);
  EXPECT_EQ(Errors.Shown.size(), 1u);
  EXPECT_EQ(Changes.Changes, 0);
}

// The window keeps no state of its controls: the next window (over this or
// another oscillator) shows the oscillator as it is.
TEST_F(OscillatorEditorAdvanced, TransformationsStartFoldedOnlyWhileBothAreOff) {
  Open();
  EXPECT_TRUE(Control("Transformations").IsCollapsed());
  EXPECT_TRUE(Control("Transformations").Collapsable);
  // Leaves the old window's control at the top of its range, a value that differs from the -0.5
  // given to the oscillator below. If the control's state were carried over, the last check would
  // find it.
  ControlAs<ZControlValue>("Phase").SetRatio(1, 0);
  Window->Close();
  Window->DestroySystemWindow();
  // The old window is gone before the settings change, so only the next window's opening can react
  // to them.
  Window.reset();
  // One of the two transformations is enough to unfold the panel; the other stays off and keeps
  // its contents disabled.
  Oscillator.Normal.AmplitudeTransformEnable = true;
  Oscillator.EditedNormal.Phase = -0.5;
  Open();
  EXPECT_FALSE(Control("Transformations").IsCollapsed());
  EXPECT_FALSE(Control("Transform").EnabledSubControls);
  EXPECT_TRUE(Control("AmplitudeTransform").EnabledSubControls);
  EXPECT_TRUE(Oscillator.Normal.AmplitudeTransformEnable);
  // Building the controls must not write anything back into the settings they show.
  EXPECT_EQ(Oscillator.EditedNormal.Phase, -0.5);
}

TEST_F(OscillatorEditorAdvanced, PresetsHoldTheAdvancedSettingsAndLeaveTheSwitchesAlone) {
  ZTempFolder::Put(Folder / "half.wav", ZFloatWav(Sine(8192, 0.5f)));
  ZOscillatorEditorAdvanced& w = Open();
  LoadSample("half.wav");
  ZOscillator::ParameterSetNormal& e = Oscillator.EditedNormal;
  // The settings are written directly, without events, so the preset has to be saved from the
  // oscillator and not from what the controls last reported. They cover the edited set as well as
  // values in Normal.
  e.CustomSampleDepth = 0.5;
  e.Phase = 0.25;
  e.Harmonic[3] = -0.5;
  e.HarmonicPhase[6] = 0.125;
  e.PostScale = 2;
  e.PostEnable = true;
  Oscillator.Normal.Fundamental = 0.75;
  Oscillator.Normal.TransformEnable = true;

  ZXmlItem preset(S("preset"));
  ASSERT_TRUE(w.SavePreset(preset, 0, w, 1, S("Mine")));
  EXPECT_TRUE(preset.GetExistingSubItem(S("Operations")));
  ZXmlItem* sample = preset.GetExistingSubItem(S("CustomSample"));
  ASSERT_NE(sample, nullptr);
  EXPECT_TRUE(sample->HasAttribute(ZStringAndHashT<24>("flac")));
  // These five switches are left out when saving, which is why loading the preset cannot bring
  // them back later in this test.
  for (const char* key : {"Normalize", "Invert", "InterpolateShapeChanges", "ShowHighlightPosition", "Interpolate10"})
    EXPECT_FALSE(preset.HasAttribute(ZStringAndHashT<24>(key))) << key;

  // Everything else changed, the switches too; then the preset again.
  Click("Clear");
  // Every setting compared after loading is first moved away from its saved value; one left alone
  // would pass even if the preset did not contain it.
  e.Phase = -0.5;
  e.Harmonic[3] = 0;
  e.HarmonicPhase[6] = 0;
  e.PostScale = 1;
  e.PostEnable = false;
  Oscillator.Normal.Fundamental = 1;
  Oscillator.Normal.TransformEnable = false;
  // The switches are set to the opposite of the state a new oscillator starts with, so a load that
  // reset them to their defaults would be noticed too.
  Oscillator.Normalize = false;
  Oscillator.Invert = 1;
  Oscillator.InterpolateShapeChanges = false;
  Oscillator.Interpolate10 = false;
  Changes.Changes = 0;
  // The click on "Clear" has already been drained, so the render counted at the end comes from
  // loading the preset.
  Log.Clear();
  // Makes sure that the control really is disabled at this point; otherwise finding it enabled
  // after the load would prove nothing.
  ASSERT_FALSE(Control("Depth").IsEnabled());

  preset.SetFlags(1);
  EXPECT_TRUE(w.PresetManager.LoadPreset(preset, &w));
  EXPECT_EQ(e.Phase, 0.25);
  EXPECT_EQ(e.Harmonic[3], -0.5);
  EXPECT_EQ(e.HarmonicPhase[6], 0.125);
  EXPECT_EQ(e.PostScale, 2);
  EXPECT_TRUE(e.PostEnable);
  EXPECT_EQ(Oscillator.Normal.Fundamental, 0.75);
  EXPECT_TRUE(Oscillator.Normal.TransformEnable);
  EXPECT_TRUE(Oscillator.Normal.CustomSampleAvailable);
  EXPECT_EQ(e.CustomSampleDepth, 0.5);
  // The sample went through the preset's "flac" data, which holds integer samples, so the peak
  // comes back slightly rounded and is compared with a tolerance.
  EXPECT_NEAR(SamplePeak(), 0.5f, 1e-4);
  // The switches stay as they were set.
  EXPECT_FALSE(Oscillator.Normalize);
  EXPECT_EQ(Oscillator.Invert, 1);
  EXPECT_FALSE(Oscillator.InterpolateShapeChanges);
  EXPECT_FALSE(Oscillator.Interpolate10);
  // Rendered at once, the sample's controls enabled, the change queued.
  EXPECT_EQ(Oscillator.ProcessingNormal.Phase, 0.25);
  EXPECT_TRUE(Control("Depth").IsEnabled());
  ZTestDrainUi();
  // Loading may report more than one change to the window, so only a lower bound is checked, while
  // the render must happen exactly once.
  EXPECT_GE(Changes.Changes, 1);
  EXPECT_EQ(Log.Renders, 1);
}

}  // namespace
}  // namespace ZOscillatorEditorAdvancedTests
