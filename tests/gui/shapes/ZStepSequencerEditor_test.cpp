// The step sequencer window: its controls with and without an oscillator,
// drawing with several pointers, fine adjustment, the right action, random
// values and shapes, Cancel, its axes, the type pictures, its presets and
// the envelope menu's conversion of steps into points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/ZRand.h"
#include "data/ZXmlItem.h"
#include "dsp/ZEnvelope.h"
#include "dsp/ZOscillator.h"
#include "gui/ZCaptionButton.h"
#include "gui/ZControlValue.h"
#include "gui/ZSystemEventParams.h"
#include "gui/controls/ZButton.h"
#include "gui/graphs/ZGraphEditor.h"
#include "gui/shapes/ZEnvelopeGraph.h"
#include "gui/shapes/ZEnvelopeGraphMenu.h"
#include "gui/shapes/ZStepSequencerEditor.h"
#include "gui/style/ZWindowsModule.h"
#include "gui/views/ZMenu.h"
#include "support/ZDialogWatcher.h"
#include "support/ZMenuTest.h"
#include "support/ZSTMLDump.h"
#include "support/ZSkinnedStyleTest.h"
#include "support/ZSnapshotTest.h"

namespace ZStepSequencerEditorTests {
namespace {

using P = ZVector2DT<int>;
using ZEv = ZSystemEventParams;
using ZRand = ZRandT<ZRandBase, unsigned int>;

// Searches depth first below root, root itself excluded. A child is compared before its own
// children, so the first match in that order wins; null means that no control has the ID.
ZControl* FindId(ZControl& root, const std::string& id) {
  for (int i = 0; i < root.GetChildCount(); ++i) {
    ZControl* c = root.GetChild(i);
    if (ZSTMLNarrow(c->ID) == id) return c;
    if (ZControl* found = FindId(*c, id)) return found;
  }
  return nullptr;
}

// Caption buttons are looked up by Name in the window's own list, not by ID among its children as
// in FindId. Returns null when there is none.
ZCaptionButton* FindCaption(ZControl& window, const std::string& name) {
  for (ZCaptionButton* b : window.CaptionButtons)
    if (ZSTMLNarrow(b->Name) == name) return b;
  return nullptr;
}

// The labels shown before any zooming in.
std::vector<std::string> Labels(ZAxisRendererList& renderer) {
  std::vector<std::string> out;
  for (auto* label : renderer.Labels)
    if (label->ZoomLevel <= 0) out.push_back(ZSTMLNarrow(label->Content.GetText()));
  return out;
}

// The generator's rule, stepped on a copy of its state.
struct ZModelRand {
  // The seed is taken as the state itself, without scrambling, so a test can store the same number
  // in the global generator and follow it draw by draw.
  explicit ZModelRand(uint64 seed) : State(seed) {}
  uint32 Next() {
    // A 48-bit linear congruential step. The product may overflow 64 bits, which does no harm:
    // unsigned arithmetic wraps and the mask keeps the low 48 bits. The result is the upper 32 of
    // those bits.
    State = (State * 25214903917ull + 11) & ((uint64(1) << 48) - 1);
    return uint32(State >> 16);
  }
  uint64 State;
};

// Fixture for the step sequencer windows. It turns steps and values into pixels and sends pointer
// events straight to the graph, so the tests can speak of steps and not of coordinates.
class StepSequencer : public ZSkinnedStyleTest {
protected:
  void SetUp() override {
    ZSkinnedStyleTest::SetUp();
    UseDefaultSkin();
    Frame.Create(P(700, 600));
    System->Pointer = P(-100, -100);
    // Fine adjustment puts the pointer back where it was pressed, which needs a system pointer
    // that can be moved.
    System->PointerMovable = true;
    // A setting shared by the whole program; TearDown puts it back so that later tests do not
    // inherit a changed value.
    SavedRightClick = ZWindows::RightClickDefault;
  }
  void TearDown() override {
    ZWindows::RightClickDefault = SavedRightClick;
    System->ModalTurn = nullptr;
    ZSkinnedStyleTest::TearDown();
  }
  // Shown and laid out.
  void ShowIt(ZStepSequencerEditor& editor) {
    // The layout has to be done before At is used, since At reads the pixel field of the graph
    // editor.
    editor.Show();
    ZTestDrainUi();
  }
  // The centre of a step and the pixel row of a value (editor pixels).
  P At(ZStepSequencerEditor& e, int step, double value) {
    // The field's right edge is inclusive, hence the + 1. With a width of 400 and 8 steps, the
    // centre of step 1 lies int(1.5 * 400 / 8) = 75 pixels from the left edge.
    const ZRectT<int>& f = e.Editor->Field;
    const int width = f.right - f.left + 1;
    const int x = f.left + int((step + 0.5) * width / *e.Graph.Count);
    // The value as a share of the graph's range, 0 at Minimum and 1 at Maximum: in -1 to 1 the
    // value 0 gives 0.5. The range must not be empty.
    const double ratio = (value - e.Graph.Minimum) / (e.Graph.Maximum - e.Graph.Minimum);
    return P(x, int(std::lround(e.Editor->ViewToPixelY(ratio))));
  }
  // Takes p in editor pixels and adds the editor's position, as the event carries window
  // coordinates. The tests read the result as 1 for an event the graph used and 0 for one it
  // ignored.
  int Send(ZStepSequencerEditor& e, int32 type, P p, uint8 flags, int pointer = 0) {
    ZSystemEventParams ev;
    ev.type = type;
    ev.position = p + e.Editor->TotalPos;
    ev.flags = flags;
    ev.pointerDevice = pointer;
    return e.Graph.Event(*e.Editor, ev);
  }
  bool SavedRightClick = false;
};

TEST_F(StepSequencer, ControlsWithAndWithoutAnOscillatorAndTheCountLimits) {
  ZOscillator oscillator;
  // One count below and one above the limits of 2 and 32. The constructor writes the limited count
  // back into the oscillator.
  for (int given : {1, 40}) {
    SCOPED_TRACE(given);
    oscillator.Normal.StepItemCount = given;
    ZOscillatorStepSequencerEditor editor(*Window, oscillator, nullptr);
    EXPECT_EQ(oscillator.Normal.StepItemCount, given < 2 ? 2 : 32);
    EXPECT_EQ(ZSTMLNarrow(editor.ID), "SignalGenerator_StepSequencer");
    EXPECT_EQ(ZSTMLNarrow(editor.Caption), "Step sequencer");
    for (const char* id : {"graph", "Count", "Quantization", "Types", "Type0", "Type36", "RandomValues",
                           "RandomShapes"})
      EXPECT_NE(FindId(editor, id), nullptr) << id;
    EXPECT_EQ(ZDialogButtonText(*editor.OkButton), "Ok");
    EXPECT_EQ(ZDialogButtonText(*editor.CancelButton), "Cancel");
    EXPECT_NE(FindCaption(editor, "StepBaseLowest"), nullptr);
    // Shapes are numbered 0 to 36, so -1 means that none is selected at first.
    EXPECT_EQ(editor.Graph.SelectedType, -1);
    // The default is taken after the limiting: 2 and 32 here, not 1 and 40.
    EXPECT_EQ(editor.CountValue.Default, oscillator.Normal.StepItemCount);
    EXPECT_EQ(ZSTMLNarrow(editor.QuantizationValue.GetText()), "Off");
    EXPECT_EQ(ZSTMLNarrow(editor.PresetManager.Name), "StepPatterns");
  }
  // Without an oscillator the steps live in variables of the caller, and the count of 0 is raised
  // to 2 in place. The controls for quantization, shapes, random values and the base are then left
  // out, as they act on oscillator settings.
  int count = 0;
  ZArray<double, 32> values;
  ZStepSequencerEditor plain(*Window, "Plain", "Steps", count, &values, nullptr, nullptr);
  EXPECT_EQ(count, 2);
  EXPECT_NE(FindId(plain, "graph"), nullptr);
  EXPECT_NE(FindId(plain, "Count"), nullptr);
  for (const char* id : {"Quantization", "Types", "Type0", "RandomValues", "RandomShapes"})
    EXPECT_EQ(FindId(plain, id), nullptr) << id;
  EXPECT_EQ(FindCaption(plain, "StepBaseLowest"), nullptr);
}

TEST_F(StepSequencer, PointersDrawSnapAndAdjustFinely) {
  int count = 8;
  ZArray<double, 32> values;
  ZStepSequencerEditor editor(*Window, "Steps", "Steps", count, &values, nullptr, nullptr);
  ShowIt(editor);
  std::vector<int> changed;
  struct Log : ZEventTarget {
    std::vector<int>* Out;
    void On(ZOnItemParams<int>& p) { Out->push_back(p.Item); }
  } log;
  // The target writes through this pointer, so it must be set before the first step changes.
  log.Out = &changed;
  editor.Graph.OnStepChange.Add(&log, &Log::On);

  // Pointers 0 and 3 draw at once: each moves on its own steps.
  EXPECT_EQ(Send(editor, ZEv::LeftButtonDown, At(editor, 1, 1), ZEv::ButtonLeft, 0), 1);
  EXPECT_EQ(Send(editor, ZEv::LeftButtonDown, At(editor, 5, -1), ZEv::ButtonLeft, 3), 1);
  EXPECT_EQ(Send(editor, ZEv::MouseMove, At(editor, 2, 1), ZEv::ButtonLeft, 0), 1);
  EXPECT_EQ(Send(editor, ZEv::MouseMove, At(editor, 6, -1), ZEv::ButtonLeft, 3), 1);
  EXPECT_EQ(Send(editor, ZEv::LeftButtonUp, At(editor, 2, 1), 0, 0), 1);
  EXPECT_EQ(Send(editor, ZEv::MouseMove, At(editor, 3, 1), 0, 0), 0);  // released: nothing
  EXPECT_EQ(Send(editor, ZEv::LeftButtonUp, At(editor, 6, -1), 0, 3), 1);
  // The first release already made the graph forget pointer 3, so a second one finds nothing to
  // end.
  EXPECT_EQ(Send(editor, ZEv::LeftButtonUp, At(editor, 6, -1), 0, 3), 0);
  EXPECT_EQ(values[1], 1.0);
  EXPECT_EQ(values[2], 1.0);
  EXPECT_EQ(values[5], -1.0);
  EXPECT_EQ(values[6], -1.0);
  EXPECT_EQ(values[3], 0.0);
  // A step is reported once when a pointer presses on it or enters it, in the order of the events
  // from both pointers; the releases add nothing.
  EXPECT_EQ(changed, (std::vector<int>{1, 5, 2, 6}));

  // The cursor while pointer 0 holds a button: the pen, hollow with Command.
  EXPECT_EQ(editor.Graph.GetCursor(*editor.Editor, P(0, 0), nullptr), ZStdCursor::Arrow);
  Send(editor, ZEv::LeftButtonDown, At(editor, 0, 0), ZEv::ButtonLeft);
  // The pen follows from the press the graph has seen: System->Buttons is not set yet. The hollow
  // pen below needs the Command flag in System->Buttons, because GetCursor receives no event.
  EXPECT_EQ(editor.Graph.GetCursor(*editor.Editor, P(0, 0), nullptr), ZStdCursor::Pen);
  System->Buttons = ZEv::ButtonLeft | ZEv::ModifierCommand;
  EXPECT_EQ(editor.Graph.GetCursor(*editor.Editor, P(0, 0), nullptr), ZStdCursor::Hollow);
  // Cleared again so that the following parts do not run with Command held.
  System->Buttons = 0;
  Send(editor, ZEv::LeftButtonUp, At(editor, 0, 0), 0);
  EXPECT_EQ(editor.Graph.GetCursor(*editor.Editor, P(0, 0), nullptr), ZStdCursor::Arrow);

  // Five levels: a drawn value snaps to -1, -0.5, 0, 0.5 or 1.
  editor.Graph.QuantizationLevels = 5;
  Send(editor, ZEv::LeftButtonDown, At(editor, 4, 0.3), ZEv::ButtonLeft);
  Send(editor, ZEv::MouseMove, At(editor, 7, -0.6), ZEv::ButtonLeft);
  Send(editor, ZEv::LeftButtonUp, At(editor, 7, -0.6), 0);
  // The levels lie 0.5 apart, counted from -1: 0.3 is 2.6 levels up and rounds to 3, which is 0.5;
  // -0.6 is 0.8 up and rounds to 1, which is -0.5.
  EXPECT_EQ(values[4], 0.5);
  EXPECT_EQ(values[7], -0.5);

  // Fine: 0.002 per pixel upwards, no snapping; the mouse goes back to the
  // anchor after each step, so moves count from there.
  values[0] = 0.1;
  const P anchor = At(editor, 0, 0);
  const uint8 fine = ZEv::ButtonLeft | ZEv::ModifierCommand;
  Send(editor, ZEv::LeftButtonDown, anchor, fine);
  EXPECT_EQ(values[0], 0.1);
  Send(editor, ZEv::MouseMove, anchor + P(40, -10), fine);  // off the step sideways: still step 0
  // Ten pixels up add 0.02. The value passes through a float, and the expectation repeats that
  // rounding so that the comparison can be exact.
  EXPECT_EQ(values[0], double(float(0.1 + 0.02)));
  // The pointer is set in screen terms: the anchor in the editor, plus the editor's place in the
  // window, plus the window's position.
  EXPECT_EQ(System->Pointer, anchor + editor.Editor->TotalPos + editor.Pos);
  // Five pixels below the anchor take off 0.01. Counted from the last move, which was 10 pixels
  // above it, this would be 15 pixels and 0.03.
  Send(editor, ZEv::MouseMove, anchor + P(0, 5), fine);
  EXPECT_EQ(values[0], double(float(double(float(0.1 + 0.02)) - 0.01)));
  Send(editor, ZEv::MouseMove, anchor, fine);  // no movement
  EXPECT_EQ(values[0], double(float(double(float(0.1 + 0.02)) - 0.01)));
  Send(editor, ZEv::LeftButtonUp, anchor, 0);
  // A touch pointer cannot be moved back: its moves count from the last.
  values[3] = 0;
  Send(editor, ZEv::LeftButtonDown, At(editor, 3, 0), fine, 3);
  Send(editor, ZEv::MouseMove, At(editor, 3, 0) + P(0, -10), fine, 3);
  Send(editor, ZEv::MouseMove, At(editor, 3, 0) + P(0, -15), fine, 3);
  // The second move lies 15 pixels above the press but 5 above the first move, so it adds 0.01 and
  // not 0.03.
  EXPECT_EQ(values[3], double(float(double(float(0.02)) + 0.01)));
  // Losing the focus forgets every pointer.
  ZSystemEventParams lost;
  lost.type = ZEv::FocusLost;
  // Pointer 3 is still down from the fine drag, so its release is ignored only if losing the focus
  // dropped it.
  editor.Graph.Event(*editor.Editor, lost);
  EXPECT_EQ(Send(editor, ZEv::LeftButtonUp, At(editor, 3, 0), 0, 3), 0);
}

TEST_F(StepSequencer, TheRightActionResetsOrOffersTheDefaultMenu) {
  ZOscillator oscillator;
  oscillator.Normal.StepItemCount = 4;
  // Every step starts away from the default of 0, so that a reset can be told from a step left
  // alone.
  for (int i = 0; i < 4; ++i) oscillator.EditedNormal.Item[i] = 0.75;
  ZOscillatorStepSequencerEditor editor(*Window, oscillator, nullptr);
  ShowIt(editor);
  int menus = 0;
  std::vector<std::string> rows;
  // Answers every menu by choosing its default row, until a later part replaces the handler. The
  // counter tells a reset made through the menu from a direct one, as both end in the value 0.
  System->ModalTurn = [&](ZControl& w) {
    ++menus;
    auto* menu = dynamic_cast<ZMenu*>(&w);
    ASSERT_NE(menu, nullptr);
    rows = ZMenuTexts(*menu);
    ZMenuClickRow(*menu, ZMenuRowOfId(*menu, 1));  // "Default value"
  };
  // Every set step reaches the oscillator's events and the window's.
  struct Events : ZEventTarget {
    std::vector<int> Values, Types;
    int Changes = 0;
    void OnValue(ZOnItemParams<int>& p) { Values.push_back(p.Item); }
    void OnType(ZOnItemParams<int>& p) { Types.push_back(p.Item); }
    void OnChange(ZOnNotifyParams&) { ++Changes; }
  } events;
  oscillator.OnItemChange.Add(&events, &Events::OnValue);
  oscillator.OnTypeChange.Add(&events, &Events::OnType);
  editor.OnChange.Add(&events, &Events::OnChange);
  // The setting on: a right drag resets every step it passes, with the
  // selected type.
  ZWindows::RightClickDefault = true;
  editor.Graph.SelectedType = 7;
  Send(editor, ZEv::RightButtonDown, At(editor, 0, 0), ZEv::ButtonRight);
  // The drag jumps from step 0 to step 2 with no event over step 1. Steps in between are not
  // filled in.
  Send(editor, ZEv::MouseMove, At(editor, 2, 0), ZEv::ButtonRight);
  Send(editor, ZEv::RightButtonUp, At(editor, 2, 0), 0);
  EXPECT_EQ(menus, 0);
  EXPECT_EQ(oscillator.EditedNormal.Item[0], 0.0);
  EXPECT_EQ(oscillator.EditedNormal.Item[1], 0.75);  // not passed over
  EXPECT_EQ(oscillator.EditedNormal.Item[2], 0.0);
  EXPECT_EQ(oscillator.Normal.Types[0], 7);
  EXPECT_EQ(oscillator.Normal.Types[1], 0);
  // Each of the two steps is reported once for its value, once for its type and once as a change
  // of the window.
  EXPECT_EQ(events.Values, (std::vector<int>{0, 2}));
  EXPECT_EQ(events.Types, (std::vector<int>{0, 2}));
  EXPECT_EQ(events.Changes, 2);
  // Command alone flips the setting: the menu, whose first row resets.
  editor.Graph.SelectedType = -1;
  Send(editor, ZEv::RightButtonDown, At(editor, 1, 0), ZEv::ButtonRight | ZEv::ModifierCommand);
  EXPECT_EQ(menus, 1);
  EXPECT_EQ(rows, (std::vector<std::string>{"Default value"}));  // the graph editor has no help text
  EXPECT_EQ(oscillator.EditedNormal.Item[1], 0.0);
  // The menu took the release: moving on opens no second menu.
  Send(editor, ZEv::MouseMove, At(editor, 3, 0), ZEv::ButtonRight | ZEv::ModifierCommand);
  EXPECT_EQ(menus, 1);
  // Step 3 keeps 0.75: after the menu the graph no longer treats the right button as held, even
  // though the move still carries its flag.
  EXPECT_EQ(oscillator.EditedNormal.Item[3], 0.75);
  // The setting off: the menu; Command with Shift does not flip it.
  ZWindows::RightClickDefault = false;
  // Had Shift not cancelled the flip, the step would have been reset directly and the menu count
  // would have stayed at 1.
  Send(editor, ZEv::RightButtonDown, At(editor, 3, 0), ZEv::ButtonRight | ZEv::ModifierCommand | ZEv::ModifierShift);
  EXPECT_EQ(menus, 2);
  EXPECT_EQ(oscillator.EditedNormal.Item[3], 0.0);
  // With a help text on the graph editor the menu offers it too.
  editor.Editor->SetHelpMessage(ZStringT<60>("<name>Steps</name> help."));
  System->ModalTurn = [&](ZControl& w) {
    ++menus;
    rows = ZMenuTexts(*dynamic_cast<ZMenu*>(&w));
    w.EndModal(ZModalCancel);
  };
  // Step 2 was reset earlier, so it gets a new value; 0.5 afterwards shows that opening and
  // cancelling the menu leaves the step as it was.
  oscillator.EditedNormal.Item[2] = 0.5;
  Send(editor, ZEv::RightButtonDown, At(editor, 2, 0), ZEv::ButtonRight);
  EXPECT_EQ(rows, (std::vector<std::string>{"Default value", "Help"}));
  EXPECT_EQ(oscillator.EditedNormal.Item[2], 0.5);
  EXPECT_EQ(menus, 3);
  oscillator.EditedNormal.Item[3] = 0.5;
  Send(editor, ZEv::RightButtonDown, At(editor, 3, 0), ZEv::ButtonRight | ZEv::ModifierCommand);
  // With the setting off, Command alone flips it the other way: the step is reset at once and no
  // third handler call is added to the count.
  EXPECT_EQ(menus, 3);
  EXPECT_EQ(oscillator.EditedNormal.Item[3], 0.0);
}

TEST_F(StepSequencer, RandomValuesFallOnTheLevelsAndShapesLeaveLaterSteps) {
  ZOscillator oscillator;
  oscillator.Normal.StepItemCount = 3;
  ZOscillatorStepSequencerEditor editor(*Window, oscillator, nullptr);
  // Fills all 32 places, not just the three in use, so that writes past the step count would show.
  for (int i = 0; i < 32; ++i) {
    oscillator.EditedNormal.Item[i] = 0.25;
    oscillator.Normal.Types[i] = 5;
  }
  ZOnClickParams click;
  // 1 means no quantization, 2 leaves just the ends -1 and 1, and 5 also has levels in between.
  for (int q : {1, 2, 5}) {
    SCOPED_TRACE(q);
    oscillator.Normal.StepQuantization = q;
    const uint64 seed = 0x123456789ABull + uint64(q);
    // The generator is global, so it is seeded right before the call; any other draw in between
    // would shift the sequence away from the model's.
    ZRand::Global.store(seed);
    editor.OnRandomValues(click);
    ZModelRand model(seed);
    for (int i = 0; i < 3; ++i) {
      uint32 u = model.Next();
      // The highest draw is treated as 0 and so gives -1, the bottom of the range.
      if (u == 0xFFFFFFFFu) u = 0;
      double expected;
      if (q == 1) {
        // The draw is spread linearly over -1 to 1 and rounded to float, as the stored value is.
        expected = float(u * (2.0 / 4294967295.0) - 1);
      } else {
        // The draw is scaled to 0 to q - 1 and rounded to the nearest level. With q = 5 a draw of
        // 1073741824, a quarter of the range, gives k = 1 and the value -0.5. The two end levels
        // come up half as often as the inner ones, since rounding gives them half an interval.
        const double k = std::nearbyint(double(u) * (q - 1) / 4294967295.0);
        expected = -1 + 2 * k / (q - 1);
      }
      EXPECT_EQ(oscillator.EditedNormal.Item[i], expected) << i;
      if (q == 2) {
        EXPECT_EQ(std::fabs(oscillator.EditedNormal.Item[i]), 1.0);
      }
    }
    EXPECT_EQ(oscillator.EditedNormal.Item[3], 0.25);
    // Equal states mean that exactly one number was drawn for each step in use and none for the
    // others.
    EXPECT_EQ(ZRand::Global.load(), model.State);
  }
  ZRand::Global.store(77);
  editor.OnRandomTypes(click);
  ZModelRand model(77);
  // A shape takes one draw as well, reduced to 0 to 36 by the remainder.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(oscillator.Normal.Types[i], int(model.Next() % 37)) << i;
  for (int i = 3; i < 32; ++i) EXPECT_EQ(oscillator.Normal.Types[i], 5) << i;
}

TEST_F(StepSequencer, CancelRestoresCountValuesAndTypesExactly) {
  ZOscillator oscillator;
  oscillator.Normal.StepItemCount = 6;
  for (int i = 0; i < 32; ++i) {
    oscillator.EditedNormal.Item[i] = std::sin(i + 0.3);
    oscillator.Normal.Types[i] = i % 37;
  }
  // All 32 places are kept for comparison, including those beyond the count of 6, because Cancel
  // has to restore them too.
  std::vector<double> before(oscillator.EditedNormal.Item, oscillator.EditedNormal.Item + 32);
  std::vector<int> types(oscillator.Normal.Types, oscillator.Normal.Types + 32);
  ZOscillatorStepSequencerEditor editor(*Window, oscillator, nullptr);
  int changes = 0;
  struct Count : ZEventTarget {
    int* N;
    void On(ZOnNotifyParams&) { ++*N; }
  } counter;
  counter.N = &changes;
  editor.OnChange.Add(&counter, &Count::On);
  ZOnClickParams click;
  editor.OnRandomValues(click);
  editor.OnRandomTypes(click);
  // Written past the window's controls, and the value in a place that even the raised count of 20
  // does not use. The state to return to therefore has to be a full copy, not a record of the
  // user's edits.
  oscillator.Normal.StepItemCount = 20;
  oscillator.EditedNormal.Item[31] = 0.5;
  System->ModalTurn = [&](ZControl&) { ZDialogClick(*editor.CancelButton); };
  // The edits were made before DoModal, so the copy that Cancel restores must date from the
  // construction of the window.
  EXPECT_EQ(editor.DoModal(), ZModalCancel);
  EXPECT_EQ(oscillator.Normal.StepItemCount, 6);
  EXPECT_EQ(std::vector<double>(oscillator.EditedNormal.Item, oscillator.EditedNormal.Item + 32), before);
  EXPECT_EQ(std::vector<int>(oscillator.Normal.Types, oscillator.Normal.Types + 32), types);
  // One change for the random values, one for the random shapes and one for the restoring; the
  // direct writes report nothing.
  EXPECT_EQ(changes, 3);
  // The oscillator renders the restored sequence.
  float rendered[8192];
  oscillator.RenderStepSequencer(oscillator.ProcessingNormal, rendered, 1.0);
  // The exact comparison shows that the restored values also reach the data used for rendering,
  // not just the edited ones.
  EXPECT_EQ(oscillator.ProcessingNormal.Item[0], before[0]);
}

TEST_F(StepSequencer, TheAxesFollowQuantizationAndTheBase) {
  ZOscillator oscillator;
  oscillator.Normal.StepItemCount = 4;
  oscillator.Normal.StepBaseLowest = false;
  ZOscillatorStepSequencerEditor editor(*Window, oscillator, nullptr);
  EXPECT_EQ(editor.Editor->XAxisRenderer, &editor.HorizontalRenderer);
  // Four steps carry numbers counted from 1, and a fifth label is blank.
  EXPECT_EQ(Labels(editor.HorizontalRenderer), (std::vector<std::string>{"1", "2", "3", "4", ""}));
  struct Case {
    int quantization;
    bool base;
    double rangeMin;
    std::vector<std::string> labels;
  } cases[] = {
      {1, false, -1, {"-100%", "-80%", "-60%", "-40%", "-20%", "0%", "20%", "40%", "60%", "80%", "100%"}},
      {1, true, 0, {"0%", "20%", "40%", "60%", "80%", "100%"}},
      {5, false, -1, {"0", "1", "2", "3", "4"}},
      {5, true, 0, {"0", "1", "2", "3", "4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quantization * 10 + c.base);
    oscillator.Normal.StepQuantization = c.quantization;
    // Stands in for a click on the caption button: the state is set first, then the handler copies
    // it into the oscillator. The same call also picks up the quantization written directly above,
    // which the checks of the levels and the renderer rely on.
    editor.BaseLowest = char(c.base);
    ZOnItemParams<ZCaptionButton*> item(editor.BaseButton);
    editor.OnStepBaseLowest(item);
    EXPECT_EQ(oscillator.Normal.StepBaseLowest, c.base);
    EXPECT_EQ(editor.Editor->RangeMinY, c.rangeMin);
    EXPECT_EQ(editor.Editor->RangeMaxY, 1.0);
    EXPECT_EQ(editor.Graph.QuantizationLevels, c.quantization);
    ZAxisRendererList& vertical =
        c.quantization > 1 ? static_cast<ZAxisRendererList&>(editor.LevelRenderer) : editor.PercentRenderer;
    EXPECT_EQ(editor.Editor->YAxisRenderer, &vertical);
    EXPECT_EQ(Labels(vertical), c.labels);
    if (c.quantization > 1) {
      // Labels are placed by their share of the axis, not by value: level 1 of 5 lies at 1 / (5 -
      // 1) = 0.25 with either base.
      EXPECT_EQ(vertical.Labels[1]->Value, 0.25);
    }
  }
}

// A narrowed value range labels its own span, so bars drawn from the
// value 0 start at the label 0%, not at -100%.
TEST_F(StepSequencer, TheValueAxisSpansTheGraphsRange) {
  int count = 4;
  ZArray<double, 32> values;
  ZStepSequencerEditor editor(*Window, "Steps", "Steps", count, &values, nullptr, nullptr);
  struct Case {
    double minimum, maximum;
    std::vector<std::string> labels;
  } cases[] = {
      {0, 1, {"0%", "20%", "40%", "60%", "80%", "100%"}},
      {-1, 1, {"-100%", "-80%", "-60%", "-40%", "-20%", "0%", "20%", "40%", "60%", "80%", "100%"}},
      {-0.4, 0.6, {"-40%", "-20%", "0%", "20%", "40%", "60%"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minimum);
    editor.Graph.Minimum = c.minimum;
    editor.Graph.Maximum = c.maximum;
    // Writing Minimum and Maximum changes neither the editor's range nor its labels until this
    // call, so it must follow them.
    editor.ActualiseAxisRenderer();
    EXPECT_EQ(editor.Editor->RangeMinY, c.minimum);
    EXPECT_EQ(editor.Editor->RangeMaxY, c.maximum);
    EXPECT_EQ(editor.Editor->YAxisRenderer, &editor.PercentRenderer);
    EXPECT_EQ(Labels(editor.PercentRenderer), c.labels);
    // The label 0% sits where the bars start.
    for (const auto* label : editor.PercentRenderer.Labels) {
      if (ZSTMLNarrow(label->Content.GetText()) == "0%") {
        // The share of the axis below the value 0: 0 for the range 0 to 1, 0.5 for -1 to 1 and 0.4
        // for -0.4 to 0.6. The rounding of the division calls for a tolerance.
        EXPECT_NEAR(label->Value, -c.minimum / (c.maximum - c.minimum), 1e-12);
      }
    }
  }
}

TEST_F(StepSequencer, ThumbnailsShowEachStepShape) {
  ZOscillator oscillator;
  ZOscillatorStepSequencerEditor editor(*Window, oscillator, nullptr);
  const ZColor shape = editor.GetColor(ZStdColor::Shape);
  const ZColor contrast = ZGraphEditor::GetContrastColor(shape);
  for (int type : {0, 1, 12, 17, 36}) {
    SCOPED_TRACE(type);
    ZBitmap& picture = editor.GetThumbnail(type);
    // The same address twice means that the picture is kept and reused. A caller gets a reference
    // to it, not a copy.
    EXPECT_EQ(&picture, &editor.GetThumbnail(type));  // made once
    ASSERT_EQ(picture.GetWidth(), 32);
    ASSERT_EQ(picture.GetHeight(), 32);
    // The row of the curve in a column, taken from every 32nd entry of the shape table: the value
    // 1 falls on row 0, the top, and 0 on row 31. Clamping lets the first column ask for a
    // neighbour outside the picture.
    auto row = [&](int x) {
      x = std::clamp(x, 0, 31);
      return 31 - 31 * double(ZOscillator::StepSequencerShapes[type][32 * x]);
    };
    for (int x = 0; x < 30; ++x) {
      // The line joins the neighbouring columns' points.
      const double top = std::min({row(x - 1), row(x), row(x + 1)});
      const double bottom = std::max({row(x - 1), row(x), row(x + 1)});
      // Clear above the curve, the contrast colour under it, away from the
      // line's reach.
      for (int y = 0; y < 32; ++y) {
        const ZColor c = picture.At(x, y);
        // Rows within 2.5 pixels of the curve are left unchecked, as the line itself may colour
        // them.
        if (y < top - 2.5) {
          EXPECT_EQ(c.A, 0) << x << "," << y;
        }
        if (y > bottom + 2.5) {
          EXPECT_TRUE(c == contrast) << x << "," << y;
        }
      }
    }
  }
}

TEST_F(StepSequencer, PresetsStoreEveryValueAndLoadInsideTheRanges) {
  ZOscillator oscillator;
  oscillator.Normal.StepItemCount = 4;
  for (int i = 0; i < 32; ++i) {
    // Step 2 has the value 0 and step 1 the shape 0, to show that a zero value is saved while a
    // zero shape is left out.
    oscillator.EditedNormal.Item[i] = i == 2 ? 0.0 : i * 0.01;
    oscillator.Normal.Types[i] = i == 1 ? 0 : 3;
  }
  ZOscillatorStepSequencerEditor editor(*Window, oscillator, nullptr);
  ZXmlItem saved("preset");
  ASSERT_TRUE(editor.SavePreset(saved, 0, editor, 1, ZStringT<60>("Four")));
  int items = 0, typeCount = 0;
  for (const ZAttribute* a = saved.GetAttributes().GetFirst(); a; a = a->GetNext()) {
    const std::string name = ZSTMLNarrow(a->Name.GetString());
    // rfind with position 0 tests whether the name starts with the word, so the numbered
    // attributes are counted whatever their number.
    if (name.rfind("Item", 0) == 0) ++items;
    if (name.rfind("Types", 0) == 0) ++typeCount;
  }
  // All 32 values are saved although the count is 4, while shapes are saved just for steps in use.
  EXPECT_EQ(items, 32);
  EXPECT_EQ(typeCount, 3);  // steps 0, 2 and 3; step 1 is flat
  EXPECT_TRUE(saved.HasAttribute("Types3"));
  EXPECT_FALSE(saved.HasAttribute("Types4"));
  // Quantization that is off is saved by leaving the attribute out, and loading reads a missing
  // attribute as off.
  EXPECT_FALSE(saved.HasAttribute("Quantization"));
  EXPECT_EQ(saved.GetExistingAttribute("Count").GetInt32(), 4);
  EXPECT_EQ(saved.GetExistingAttribute("Item2").GetDouble(), 0.0);

  // Damaged values are kept inside the ranges.
  ZXmlItem preset("preset");
  preset.SetAttribute("Count", int32(40));
  preset.SetAttribute("Quantization", int32(500));
  preset.SetAttribute("Item0", "nan");
  preset.SetAttribute("Item1", 5.0);
  preset.SetAttribute("Item2", "-inf");
  preset.SetAttribute("Item3", "abc");
  // The older form: a sub-item with a "value" attribute in place of an attribute of its own. The
  // decimal comma is read like a point, giving 0.5.
  preset.GetSubItem("Item4").SetAttribute("value", "0,5");
  preset.SetAttribute("Types0", int32(40));
  preset.SetAttribute("Types1", int32(-3));
  preset.SetAttribute("Types31", int32(36));
  ASSERT_TRUE(editor.LoadPreset(preset, nullptr));
  EXPECT_EQ(oscillator.Normal.StepItemCount, 32);
  EXPECT_EQ(oscillator.Normal.StepQuantization, 100);
  // A finite value outside the range goes to the nearest limit, so 5 becomes 1. "nan", "-inf" and
  // text that is no number become 0, and so does the absent Item5, which held 0.05 before.
  const double expected[] = {0, 1, 0, 0, 0.5, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(oscillator.EditedNormal.Item[i], expected[i]) << i;
  // A shape number outside 0 to 36 becomes 0 and is not moved to the nearest valid one: 40 does
  // not turn into 36.
  EXPECT_EQ(oscillator.Normal.Types[0], 0);
  EXPECT_EQ(oscillator.Normal.Types[1], 0);
  EXPECT_EQ(oscillator.Normal.Types[2], 0);  // absent
  EXPECT_EQ(oscillator.Normal.Types[31], 36);
  EXPECT_EQ(editor.Graph.QuantizationLevels, 100);

  // Without "Quantization": off; a quantization below the range is 1.
  ZXmlItem plain("preset");
  ASSERT_TRUE(editor.LoadPreset(plain, nullptr));
  EXPECT_EQ(oscillator.Normal.StepQuantization, 1);
  EXPECT_EQ(oscillator.Normal.StepItemCount, 32);  // count unchanged
  plain.SetAttribute("Quantization", int32(0));
  plain.SetAttribute("Count", int32(1));
  ASSERT_TRUE(editor.LoadPreset(plain, nullptr));
  EXPECT_EQ(oscillator.Normal.StepQuantization, 1);
  EXPECT_EQ(oscillator.Normal.StepItemCount, 2);

  // An older-form value without "value" fails before anything changes.
  ZXmlItem broken("preset");
  broken.SetAttribute("Count", int32(9));
  broken.GetSubItem("Item7");
  EXPECT_THROW(editor.LoadPreset(broken, nullptr), ZException);
  // The preset also asked for a count of 9. That it is still 2 shows that the items are read
  // before anything is written.
  EXPECT_EQ(oscillator.Normal.StepItemCount, 2);

  // Over an envelope's range the values are limited to it.
  int count = 4;
  ZArray<double, 32> values;
  ZStepSequencerEditor steps(*Window, "Steps", "Steps", count, &values, nullptr, nullptr);
  steps.Graph.Minimum = 0.2;
  steps.Graph.Maximum = 0.6;
  ZXmlItem loaded("preset");
  loaded.SetAttribute("Item0", -1.0);
  loaded.SetAttribute("Item1", 0.4);
  loaded.SetAttribute("Item2", "nan");
  // This window has no shapes, so the attribute has nowhere to go; loading must still succeed.
  loaded.SetAttribute("Types0", int32(5));
  ASSERT_TRUE(steps.LoadPreset(loaded, nullptr));
  EXPECT_EQ(values[0], 0.2);
  EXPECT_EQ(values[1], 0.4);
  // "nan" is first read as 0, which lies below the range and is then raised to 0.2. The limiting
  // has to come after the replacement.
  EXPECT_EQ(values[2], 0.2);
  EXPECT_EQ(values[3], 0.2);  // absent: 0, then limited
}

// --- The envelope menu's conversion -------------------------------------------------

class EnvelopeSteps : public StepSequencer {
protected:
  void SetUp() override {
    StepSequencer::SetUp();
    Editor = new ZGraphEditor(*Window, ZStringT<60>("E"));
    Editor->AddGraph(Graph, 1);
  }
  void TearDown() override {
    // Deleted before the base class takes down Window, on which the editor was made, and while the
    // graph it shows still exists.
    delete Editor;
    StepSequencer::TearDown();
  }
  // Runs the step button of a menu over all points; turn answers the
  // step window.
  void Run(std::function<void(ZStepSequencerEditor&)> turn) {
    ZPointerList<ZEnvelopeItem, 8> list;
    Graph.GetSelectedItems(list);
    ZEnvelopeGraphMenu menu(*Editor, Graph, P(5, 5), list, 1);
    // Counts the step windows of this run. The checks in the hook are not reached if no window
    // opens, so the tests compare Opened with 1.
    Opened = 0;
    System->ModalTurn = [&](ZControl& w) {
      auto* steps = dynamic_cast<ZStepSequencerEditor*>(&w);
      // Any other modal window is cancelled, so that it cannot keep the run waiting.
      if (!steps) return w.EndModal(ZModalCancel);
      ++Opened;
      EXPECT_EQ(ZSTMLNarrow(steps->ID), "EnvelopeStepSequencerEditor");
      EXPECT_EQ(ZSTMLNarrow(steps->Caption), "Step sequencer");
      // The window's values become the y of the points, so its range and default must be the
      // envelope's by the time it is shown.
      EXPECT_EQ(steps->Graph.Minimum, Graph.GetEnvelope()->MinY);
      EXPECT_EQ(steps->Graph.Maximum, Graph.GetEnvelope()->MaxY);
      EXPECT_EQ(steps->Graph.DefaultValue, Graph.GetEnvelope()->DefaultY);
      turn(*steps);
    };
    ZOnNotifyParams params;
    menu.OnStepSequencer(params);
    // The hook refers to turn, which ends with this call.
    System->ModalTurn = nullptr;
    menu.DestroySystemWindow();
  }
  std::vector<std::pair<double, double> > Points() {
    std::vector<std::pair<double, double> > out;
    ZEnvelope& e = *Graph.GetEnvelope();
    for (int i = 0; i < e.GetCount(); ++i) out.emplace_back(e.GetItem(i).x, e.GetItem(i).y);
    return out;
  }
  ZEnvelopeGraph Graph;
  ZGraphEditor* Editor = nullptr;
  int Opened = 0;
};

TEST_F(EnvelopeSteps, FirstUseMakesEightStepsOfTheBaseValue) {
  ZEnvelope& e = *Graph.GetEnvelope();
  e.MinX = 2;
  e.MaxX = 10;
  e.AddItem(new ZEnvelopeItem(2, 0.5, 0));
  e.AddItem(new ZEnvelopeItem(6, 0.2, 0));
  e.AddItem(new ZEnvelopeItem(10, 0.7, 0));
  // Different flags on the first and the last point show what survives the replacement: the new
  // first point takes over FixedX, while FixedY on the last one is dropped.
  e.GetItem(0).flags |= ZEnvelopeItem::FixedX;
  e.GetItem(2).flags |= ZEnvelopeItem::FixedY;
  const int32 counter = e.ChangeCounter;
  Run([](ZStepSequencerEditor& w) { w.EndModal(ZModalOk); });
  EXPECT_EQ(Opened, 1);
  EXPECT_EQ(Graph.StepCount, 8);
  // Eight steps need nine points, one at the start of each step and one that closes the last step
  // at MaxX. Over 2 to 10 they lie 1 apart.
  ASSERT_EQ(e.GetCount(), 9);
  for (int k = 0; k < 9; ++k) {
    EXPECT_EQ(e.GetItem(k).x, 2 + k * 8.0 / 8);
    EXPECT_EQ(e.GetItem(k).y, 0.0);
    EXPECT_EQ(e.GetItem(k).type, uint32(ZEnvelopeItemType::Stairs));
    EXPECT_EQ(e.GetItem(k).c, 0.0);
  }
  EXPECT_TRUE(e.GetItem(0).flags & ZEnvelopeItem::FixedX);
  EXPECT_FALSE(e.GetItem(8).flags & ZEnvelopeItem::FixedX);
  EXPECT_FALSE(e.GetItem(8).flags & ZEnvelopeItem::FixedY);
  // Bumping a second envelope from the same start yields the expected counter without assuming by
  // how much one bump raises it.
  ZEnvelope model;
  model.ChangeCounter = counter;
  model.BumpChangeCounter();  // the deletion
  model.BumpChangeCounter();  // the notification
  EXPECT_EQ(e.ChangeCounter, model.ChangeCounter);
}

TEST_F(EnvelopeSteps, GivenStepsBecomePointsAndCancelChangesNothing) {
  ZEnvelope& e = *Graph.GetEnvelope();
  e.AddItem(new ZEnvelopeItem(0, 0.3, 0));
  e.AddItem(new ZEnvelopeItem(1, 0.3, 0));
  e.GetItem(1).flags |= ZEnvelopeItem::FixedX;
  // With a count already stored, the window opens on these steps instead of the eight made at
  // first use.
  Graph.StepCount = 4;
  const double given[] = {0.1, 0.5, 0.2, 0.9};
  for (int i = 0; i < 4; ++i) Graph.StepValues[i] = given[i];

  // Cancel after an edit: the envelope and the steps stay.
  const int32 counter = e.ChangeCounter;
  Run([](ZStepSequencerEditor& w) {
    // Edits both a value and the count, the two things that Cancel has to undo.
    w.Graph.Values[0] = 0.8;
    *w.Graph.Count = 7;
    ZDialogClick(*w.CancelButton);
  });
  EXPECT_EQ(Opened, 1);
  EXPECT_EQ(Points(), (std::vector<std::pair<double, double> >{{0, 0.3}, {1, 0.3}}));
  // An unchanged counter shows that Cancel left the envelope alone, and did not replace the points
  // with equal ones.
  EXPECT_EQ(e.ChangeCounter, counter);
  EXPECT_EQ(Graph.StepCount, 4);
  EXPECT_EQ(Graph.StepValues[0], 0.1);

  Run([](ZStepSequencerEditor& w) { ZDialogClick(*w.OkButton); });
  // Four steps over 0 to 1 start 0.25 apart. The closing point at 1 repeats the last step's 0.9,
  // and it takes over FixedX from the old last point.
  EXPECT_EQ(Points(),
            (std::vector<std::pair<double, double> >{{0, 0.1}, {0.25, 0.5}, {0.5, 0.2}, {0.75, 0.9}, {1, 0.9}}));
  EXPECT_FALSE(e.GetItem(0).flags & ZEnvelopeItem::FixedX);
  EXPECT_TRUE(e.GetItem(4).flags & ZEnvelopeItem::FixedX);
}

// --- Pictures -------------------------------------------------------------------------

TEST_F(StepSequencer, TheWindowsMatchTheirPictures) {
  std::vector<ZBitmap> pictures;
  {
    ZOscillator oscillator;
    oscillator.Normal.StepItemCount = 8;
    const double v[] = {0.8, -0.4, 0.5, 0.1, -0.9, 0.6, -0.2, 0.3};
    for (int i = 0; i < 8; ++i) {
      oscillator.EditedNormal.Item[i] = v[i];
      // Gives the eight steps the shapes 0, 5, 10 and so on up to 35, all different.
      oscillator.Normal.Types[i] = (i * 5) % 37;
    }
    oscillator.Normal.StepQuantization = 5;
    ZOscillatorStepSequencerEditor editor(*Window, oscillator, nullptr);
    editor.Graph.SelectedType = 5;
    ShowIt(editor);
    // The window has to fit the 700 by 600 frame, or part of it would be missing from the picture.
    ASSERT_LE(editor.Size.x, 700);
    ASSERT_LE(editor.Size.y, 600);
    pictures.push_back(PaintWindowCut(editor));
    ExpectReadableTexts("step sequencer", OutsideEnabledValues(editor));
  }
  {
    int count = 6;
    ZArray<double, 32> values;
    const double v[] = {0.2, 0.9, 0.5, 0.0, 0.7, 0.35};
    for (int i = 0; i < 6; ++i) values[i] = v[i];
    ZStepSequencerEditor editor(*Window, "EnvelopeStepSequencerEditor", "Step sequencer", count, &values, nullptr,
                                nullptr);
    editor.Graph.Minimum = 0;
    editor.Graph.Maximum = 1;
    // Brings the axis to the range 0 to 1 set just above, before the window is laid out and
    // painted.
    editor.ActualiseAxisRenderer();
    ShowIt(editor);
    pictures.push_back(PaintWindowCut(editor));
    ExpectReadableTexts("step sequencer", OutsideEnabledValues(editor));
  }
  // Both editors were made on this window and have ended with their blocks, so it can go now.
  Window.reset();
  ZBitmap strip = PictureStrip(pictures);
  ZExpectSnapshot(strip,
                  std::filesystem::path(VANDRELL_TESTS_DIR) / "gui/shapes/snapshots/step_sequencer_editor.png",
                  {"with an oscillator", "without"}, 2);
}

}  // namespace
}  // namespace ZStepSequencerEditorTests
