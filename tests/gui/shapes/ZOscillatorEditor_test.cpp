// The oscillator editor: the control a definition makes, its two modes and
// the rule that ties pages and buttons to the oscillator's mode, the quick
// shapes, deferred and immediate rendering, the secondary windows opened
// through clicks, the shape menu, the harmonic axis labels and the saved
// state.
#include "gui/shapes/ZOscillatorEditor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/ZException.h"
#include "data/ZXmlItem.h"
#include "dsp/ZOscillator.h"
#include "gui/ZControlValue.h"
#include "gui/controls/ZButton.h"
#include "gui/controls/ZPanel.h"
#include "gui/graphs/ZGraphEditor.h"
#include "gui/shapes/ZOscillatorEditorAdvanced.h"
#include "gui/shapes/ZOscillatorEditorHarmonicsGenerator.h"
#include "gui/shapes/ZOscillatorEnvelopeEditor.h"
#include "gui/shapes/ZStepSequencerEditor.h"
#include "gui/views/ZMenu.h"
#include "gui/shapes/ZOscillatorViewer.h"
#include "plugin/ZParameterExtOscillator.h"
#include "plugin/ZParameterExtOscillatorAdvanced.h"
#include "support/ZDialogWatcher.h"
#include "support/ZMenuTest.h"
#include "support/ZFindControl.h"
#include "support/ZShownWindowTest.h"
#include "support/ZUiTick.h"

namespace ZOscillatorEditorTests {
namespace {

using S = ZStringT<60>;

// Depth-first search in which a child is tested before its own descendants and the root itself is
// not tested. A control that has the id but is not a ZButton is passed over, though its children
// are still searched. Null means no button matched.
ZButton* FindButton(ZControl& root, const std::string& id) {
  for (int i = 0; i < root.Children.GetCount(); ++i) {
    ZControl& child = *root.Children[i];
    if (auto* b = dynamic_cast<ZButton*>(&child); b && ZDialogNarrow(child.ID) == id) return b;
    if (ZButton* found = FindButton(child, id)) return found;
  }
  return nullptr;
}

struct Counter : ZEventTarget {
  void OnNotify(ZOnNotifyParams&) { ++Count; }
  int Count = 0;
};

// Renders whenever the oscillator asks for it, as an owning plug-in does.
struct Renderer : ZEventTarget {
  // The constructor subscribes to the oscillator's OnChange, so creating a Renderer in a test is
  // enough to stand in for the plug-in.
  explicit Renderer(ZOscillator& o) : Oscillator(o) { o.OnChange.Add(this, &Renderer::OnRender); }
  void OnRender(ZOnNotifyParams&) {
    ++Renders;
    // The pending flag is cleared before the render, which marks the request as taken. The
    // deferred test reads this same flag before the tick.
    Oscillator.RenderPending = false;
    Oscillator.Initialize();
  }
  ZOscillator& Oscillator;
  int Renders = 0;
};

// Every test gets a fresh editor laid out as the client of a shown Main window. The fixture holds
// a plain pointer to it and does not delete it.
class OscillatorEditor : public ZShownWindowTest {
protected:
  void SetUp() override {
    ZShownWindowTest::SetUp();
    Editor = new ZOscillatorEditor(*Main, S("Editor"));
    Main->SetClientLayout(Editor);
    Main->Show();
    // Work queued by laying out and showing the window runs here, so that it does not mix with
    // what the test body triggers.
    ZTestDrainUi();
  }
  void TearDown() override {
    // Queued work is run while the editor and its window still exist, before the base class takes
    // them down.
    ZTestDrainUi();
    ZShownWindowTest::TearDown();
  }
  ZOscillator& O() { return *Editor->Oscillator; }
  ZControl& Control(const std::string& id) {
    ZControl* found = ZFindControl(*Editor, id);
    EXPECT_NE(found, nullptr) << id;
    // A missing control records a failure and yields the editor itself, so the returned reference
    // stays valid and the test can go on.
    return found ? *found : *Editor;
  }
  ZButton& Button(const std::string& id) {
    ZButton* b = FindButton(*Editor, id);
    EXPECT_NE(b, nullptr) << id;
    return *b;
  }
  void Click(ZButton& button) {
    button.Click(ZVector2DT<int>(1, 1));
    // Clicks queue part of their effect, so draining here lets the caller check modes and windows
    // straight after the click.
    ZTestDrainUi();
  }
  void Click(const std::string& id) { Click(Button(id)); }
  // The "edit" button of the custom or step container.
  ZButton& EditOf(const std::string& box) {
    // The search starts at the container because "Custom" and "Step" both hold a button with the
    // id "edit"; the id alone does not tell them apart.
    auto* b = dynamic_cast<ZButton*>(ZFindControl(Control(box), "edit"));
    EXPECT_NE(b, nullptr) << box;
    return *b;
  }
  // States the mode rule in one place: mode 0 has the shape button down, the normal page visible
  // and Convert enabled; mode 1 has the harmonics button down, the harmonics page visible and
  // Convert disabled.
  void ExpectMode(int m) {
    EXPECT_EQ(O().Mode, m);
    EXPECT_EQ(Editor->ModeShapeButton->IsSwitched(), m == 0);
    EXPECT_EQ(Editor->ModeHarmonicsButton->IsSwitched(), m == 1);
    EXPECT_EQ(Editor->ModeNormal->Visible, m == 0);
    EXPECT_EQ(Editor->ModeHarmonics->Visible, m == 1);
    EXPECT_EQ(Editor->ConvertToHarmonics->Enabled, m == 0);
  }
  // Null counts as not showing, so a window that was not created and one that is hidden or has no
  // size give the same answer.
  static bool Showing(ZControl* w) { return w && w->Size.x > 0 && w->Size.y > 0 && w->IsVisibleButMayBeEmpty(); }

  ZOscillatorEditor* Editor = nullptr;
};

TEST(OscillatorEditorDefinition, TheElementMakesAWorkingEditor) {
  ZWindowsModule module;
  ZControl window(module.GetRootControl(), S("W"));
  ZXmlItem definition(S("window"));
  auto* element = new ZXmlItem(S("signalgeneratoreditor"));
  element->SetAttribute(S("id"), ZVariant(S("Osc")));
  definition.AddChild(element);
  window.LoadDefinition(definition);
  auto* editor = dynamic_cast<ZOscillatorEditor*>(window.GetChild(0));
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->ControlType, ZControlType::Display);
  ASSERT_NE(editor->Oscillator, nullptr);
  // With no oscillator supplied, the editor works on one it owns, and the public pointer refers to
  // that object.
  EXPECT_EQ(editor->Oscillator, editor->OwnedOscillator.get());
  // 5 is the sine, the same position the "sin" quick button sets.
  EXPECT_EQ(editor->Oscillator->EditedNormal.Value, 5.0);
  for (const char* id : {"ModeShape", "ConvertToHarmonics", "ModeHarmonics", "Trackers", "Shape", "sin", "tri",
                         "rect", "saw", "CustomShapeDepth", "StepDepth", "Smooth", "Advanced", "Presets", "Randomize",
                         "Viewer", "Harmonics", "Generator", "Random", "Magnitudes", "Phases"})
    EXPECT_NE(ZFindControl(*editor, id), nullptr) << id;
  EXPECT_TRUE(editor->DetectResizability().Contains(char(3)));
  // The quick shape icons come from their packed masks.
  for (ZAlphaMask* icon : {&editor->IconSine, &editor->IconRect, &editor->IconTriangle, &editor->IconSaw}) {
    EXPECT_EQ(icon->GetWidth(), 17);
    EXPECT_EQ(icon->GetHeight(), 11);
  }
}

TEST_F(OscillatorEditor, ModesFollowTheOscillator) {
  ExpectMode(0);
  Click(*Editor->ModeHarmonicsButton);
  ExpectMode(1);
  Click(*Editor->ModeShapeButton);
  ExpectMode(0);
  // Convert analyses the shape into harmonics and switches over.
  O().EditedNormal.Value = 11;
  O().InitializeByEdited();
  O().Initialize();
  Click(*Editor->ConvertToHarmonics);
  ExpectMode(1);
  // Index 0 is the fundamental, which is strong in a rectangle, so a value near zero would mean
  // the shape was not analysed.
  EXPECT_GT(O().EditedHarmonics.Magnitudes[0], 0.1f);
  // A mode that arrives from elsewhere shows on Actualise.
  O().Mode = 0;
  Editor->Actualise();
  ExpectMode(0);
}

// A change made anywhere else refreshes the editor, the custom shape's own
// change among the oscillator's.
TEST_F(OscillatorEditor, ChangesElsewhereRefreshTheEditor) {
  ExpectMode(0);
  // Writing the field does not refresh the editor. The custom shape's event that follows has to do
  // it, or the page would still be the normal one.
  O().Mode = 1;
  O().Normal.CustomShape.OnChanged.ExecuteImmediately(ZOnNotifyParams(nullptr));
  ZTestDrainUi();
  ExpectMode(1);
  O().Mode = 0;
  // The second event is tested in the opposite direction, so a page left over from the first half
  // cannot pass.
  O().OnPhaseChange.ExecuteImmediately(ZOnNotifyParams(nullptr));
  ZTestDrainUi();
  ExpectMode(0);
}

TEST_F(OscillatorEditor, QuickShapesSetThePosition) {
  Counter shapeChanges;
  O().OnValueChange.Add(&shapeChanges, &Counter::OnNotify);
  // Each pair is a quick button's id and the shape position it must set.
  const std::pair<const char*, double> cases[] = {{"sin", 5}, {"tri", 1}, {"rect", 11}, {"saw", 13}};
  for (const auto& [id, position] : cases) {
    Click(id);
    EXPECT_EQ(O().EditedNormal.Value, position) << id;
    EXPECT_EQ(O().ProcessingNormal.Value, position) << id;
  }
  // Four clicks give four notifications, although the first one sets the sine on an oscillator
  // that already starts at 5. The click notifies whether or not the value differs.
  EXPECT_EQ(shapeChanges.Count, 4);
  // With a parameter set the parameter renders: the processing copy waits.
  ZParameterExtOscillator set;
  O().ParameterSet = &set;
  Click("rect");
  EXPECT_EQ(O().EditedNormal.Value, 11);
  // 13 is the saw left by the last case above. The edited side has moved on to 11, while the
  // processing side still holds what was there before the parameter set was attached.
  EXPECT_EQ(O().ProcessingNormal.Value, 13);
  // The set is local to this test and the editor lives until TearDown, so the pointer is cleared
  // before the set goes out of scope.
  O().ParameterSet = nullptr;
}

TEST_F(OscillatorEditor, DeferredEditsRenderOnceOnTheNextTick) {
  Renderer renderer(O());
  ZParameterExtOscillator set;
  O().ParameterSet = &set;
  O().DeferredRender = true;
  ZOnNotifyParams edit(Editor->Shape);
  // Ten edits before a tick.
  for (int i = 0; i < 10; ++i) {
    // The values run from 1 to 10, so each edit differs from the one before and none can be
    // dropped as unchanged.
    O().EditedNormal.Value = 1.0 + i;
    Editor->OnMainShapeChange(edit);
  }
  EXPECT_TRUE(O().RenderPending);
  EXPECT_EQ(renderer.Renders, 0);
  ZTestDrainUi();
  // The ten edits share one pending request, so the tick delivers a single render.
  EXPECT_EQ(renderer.Renders, 1);

  // Without deferral each edit renders at once.
  O().DeferredRender = false;
  // A sample a quarter of the way through the table is kept for comparison. The last deferred
  // render used position 10, and the saw at 13 must change it.
  const float before = O().TableData[1 + ZOscillator::TableSize / 4];
  O().EditedNormal.Value = 13;
  Editor->OnMainShapeChange(edit);
  EXPECT_EQ(O().ProcessingNormal.Value, 13);
  EXPECT_NE(O().TableData[1 + ZOscillator::TableSize / 4], before);
  ZTestDrainUi();
  // The count stays at 1 because the immediate path renders by itself, without asking the owner
  // through OnChange, even after a tick.
  EXPECT_EQ(renderer.Renders, 1);
  O().ParameterSet = nullptr;
}

TEST_F(OscillatorEditor, AdvancedAndGeneratorWindowsToggle) {
  Click("Advanced");
  // The raw pointer is kept to compare identity. The first click creates the window, the second
  // hides it and the third shows the same object again, unlike the custom shape and step editors,
  // which are destroyed on closing.
  ZOscillatorEditorAdvanced* advanced = Editor->AdvancedWindow.get();
  ASSERT_NE(advanced, nullptr);
  EXPECT_TRUE(Showing(advanced));
  Click("Advanced");
  EXPECT_EQ(Editor->AdvancedWindow.get(), advanced);
  EXPECT_FALSE(Showing(advanced));
  Click("Advanced");
  EXPECT_EQ(Editor->AdvancedWindow.get(), advanced);
  EXPECT_TRUE(Showing(advanced));

  // A change in the window re-renders the editor's oscillator.
  Counter changes;
  Editor->OnChange.Add(&changes, &Counter::OnNotify);
  advanced->ExecuteOnChangeImmediately();
  ZTestDrainUi();
  // At least one notification is required; the exact number is left open.
  EXPECT_GE(changes.Count, 1);

  // The harmonics generator toggles the same way.
  Click(*Editor->ModeHarmonicsButton);
  Click("Generator");
  ZOscillatorEditorHarmonicsGenerator* generator = Editor->HarmonicsGenerator.get();
  ASSERT_NE(generator, nullptr);
  EXPECT_TRUE(Showing(generator));
  Click("Generator");
  EXPECT_EQ(Editor->HarmonicsGenerator.get(), generator);
  EXPECT_FALSE(Showing(generator));
}

TEST_F(OscillatorEditor, EditorsCloseOnTheSecondClickAndComeBackNew) {
  struct Case {
    const char* Box;
    // The two windows have different types, so each case fills one of the two owner pointers and
    // leaves the other null.
    std::unique_ptr<ZOscillatorEnvelopeEditor>* Envelope;
    std::unique_ptr<ZOscillatorStepSequencerEditor>* Step;
  };
  for (const Case& c : {Case{"Custom", &Editor->CustomShapeEditor, nullptr},
                        Case{"Step", nullptr, &Editor->StepSequencerEditor}}) {
    // The owner is read afresh on each call, because a click may destroy or replace the window and
    // a saved pointer would then dangle.
    auto window = [&]() -> ZControl* {
      return c.Envelope ? static_cast<ZControl*>(c.Envelope->get()) : static_cast<ZControl*>(c.Step->get());
    };
    Click(EditOf(c.Box));
    ASSERT_NE(window(), nullptr) << c.Box;
    EXPECT_TRUE(Showing(window())) << c.Box;
    Click(EditOf(c.Box));
    // Closing by the button releases the window, so the owner is null and not merely holding a
    // hidden window.
    EXPECT_EQ(window(), nullptr) << c.Box;
    Click(EditOf(c.Box));
    ASSERT_NE(window(), nullptr) << c.Box;
    EXPECT_TRUE(Showing(window())) << c.Box;
    // Hidden from elsewhere: the button makes a new one at once.
    window()->Hide();
    // The same click that closes a visible window must open one here, so the button has to go by
    // whether the window is showing, not by whether the owner is set.
    Click(EditOf(c.Box));
    ASSERT_NE(window(), nullptr) << c.Box;
    EXPECT_TRUE(Showing(window())) << c.Box;
  }
}

TEST_F(OscillatorEditor, ShapeMenuListsTheShapesAndChoosesOne) {
  // Control held: the phase goes back to 0 and no menu opens.
  O().EditedNormal.Phase = 0.5;
  System.Buttons = 0x10;
  ZOnClickParams click(Editor->Viewer, ZVector2DT<int>(5, 5));
  Editor->OnContextMenu(click);
  // The key is released again, otherwise the next OnContextMenu would reset the phase and open no
  // menu.
  System.Buttons = 0;
  EXPECT_EQ(O().EditedNormal.Phase, 0.0);
  // Without a parameter set the reset reaches the processing copy at once, as with the quick
  // shapes.
  EXPECT_EQ(O().ProcessingNormal.Phase, 0.0);
  EXPECT_EQ(Editor->ShapeMenu, nullptr);

  Editor->OnContextMenu(click);
  ZMenu* menu = Editor->ShapeMenu.get();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(ZDialogNarrow(menu->ID), "SignalTypeMenu");
  EXPECT_EQ(menu->ColumnCount, 4);
  ASSERT_EQ(menu->GetCount(), ZOscillator::TypeCount);
  for (int i = 0; i < ZOscillator::TypeCount; ++i) {
    EXPECT_EQ(ZDialogNarrow(menu->GetItem(i).Content.GetText()), ZOscillator::TypeNames[i]);
    // The item's id is the shape's index, which is what turns the chosen row into a position.
    EXPECT_EQ(menu->GetItem(i).Id, i);
    EXPECT_NE(Editor->MenuPictures[i], nullptr);
  }
  ZBitmap* first = Editor->MenuPictures[0].get();
  // The row is looked up by id 11, the rectangle, so the test does not depend on how rows are laid
  // out in the four columns.
  const int rectangle = ZMenuRowOfId(*menu, 11);
  ZMenuClickRow(*menu, rectangle);
  ZTestDrainUi();
  EXPECT_EQ(O().EditedNormal.Value, 11.0);
  EXPECT_EQ(O().ProcessingNormal.Value, 11.0);
  // A reopening keeps the pictures.
  Editor->OnContextMenu(click);
  // The same address shows that the bitmap was kept rather than drawn anew.
  EXPECT_EQ(Editor->MenuPictures[0].get(), first);
}

TEST_F(OscillatorEditor, HarmonicAxisLabelsCountFromZero) {
  for (int count : {1, 256}) {
    O().Count = count;
    Editor->ActualiseHarmonicsAxisRenderer();
    ZAxisRendererList& axis = Editor->Harmonics->Axis;
    // There is one label more than there are harmonics, because both ends are labelled. A count of
    // 1 gives "0" at 0.0 and "1" at 1.0; 256 gives 257 labels. The later lines index by count,
    // hence the assert.
    ASSERT_EQ(axis.Labels.GetCount(), count + 1) << count;
    EXPECT_EQ(axis.Labels[0]->Value, 0.0);
    EXPECT_EQ(ZDialogNarrow(axis.Labels[0]->Content.GetText()), "0");
    EXPECT_EQ(axis.Labels[count]->Value, 1.0);
    EXPECT_EQ(ZDialogNarrow(axis.Labels[count]->Content.GetText()), std::to_string(count));
    // Both graphs point to the one axis object, so rebuilding its labels serves magnitudes and
    // phases together.
    EXPECT_EQ(Editor->Harmonics->Magnitudes->XAxisRenderer, &axis);
    EXPECT_EQ(Editor->Harmonics->Phases->XAxisRenderer, &axis);
  }
}

TEST_F(OscillatorEditor, StateKeepsTheOscillator) {
  O().EditedNormal.Value = 11;
  O().EditedNormal.StepDepth = 0.3;
  ZXmlItem normal(S("state"));
  Editor->SaveState(normal);
  ASSERT_NE(normal.GetExistingSubItem(S("value")), nullptr);
  O().Mode = 1;
  O().Count = 64;
  // The second state is taken in harmonics mode with 64 harmonics, so the two states differ in
  // mode and can be loaded one after the other.
  ZXmlItem harmonics(S("state"));
  Editor->SaveState(harmonics);

  // A second editor starts from the defaults, so the values checked below can come from the loaded
  // state alone.
  auto* other = new ZOscillatorEditor(*Main, S("Other"));
  other->LoadState(normal);
  EXPECT_EQ(other->Oscillator->Mode, 0);
  EXPECT_EQ(other->Oscillator->EditedNormal.Value, 11.0);
  // Loading fills the processing copy as well as the edited one.
  EXPECT_EQ(other->Oscillator->ProcessingNormal.StepDepth, 0.3);
  EXPECT_TRUE(other->ModeNormal->Visible);
  other->LoadState(harmonics);
  EXPECT_EQ(other->Oscillator->Mode, 1);
  EXPECT_EQ(other->Oscillator->Count, 64);
  EXPECT_TRUE(other->ModeHarmonics->Visible);
  // 65 labels are 0 to 64, so loading also rebuilds the axis for the stored count.
  EXPECT_EQ(other->Harmonics->Axis.Labels.GetCount(), 65);

  // An item without "value" gives the defaults.
  ZXmlItem empty(S("state"));
  // The defaults are loaded over harmonics mode and a changed shape, which shows that they
  // overwrite earlier settings and do not merely leave a new editor alone.
  other->LoadState(empty);
  EXPECT_EQ(other->Oscillator->Mode, 0);
  EXPECT_EQ(other->Oscillator->EditedNormal.Value, 5.0);
  EXPECT_EQ(other->Oscillator->EditedNormal.StepDepth, 0.0);
  delete other;
}

TEST_F(OscillatorEditor, ATopLevelEditorWithoutContentStateKeepsOnlyItsWindow) {
  for (bool content : {false, true}) {
    auto* window = new ZOscillatorEditor(Module.GetRootControl(), S("Top"));
    window->MakeWindow(nullptr, S("Oscillator"), 1, ZVector2DT<int>(0, 0), ZVector2DT<int>(300, 240), 0);
    window->SaveSubControlState = content;
    window->Oscillator->EditedNormal.Value = 13;
    ZXmlItem state(S("state"));
    window->SaveState(state);
    EXPECT_EQ(state.GetExistingSubItem(S("value")) != nullptr, content);
    // 2 is a marker that differs from the saved 13 and the default 5. With content the load brings
    // back 13. Without it the 2 must survive, so a top-level window does not fall back to the
    // defaults as the child editor does.
    window->Oscillator->EditedNormal.Value = 2;
    window->LoadState(state);
    EXPECT_EQ(window->Oscillator->EditedNormal.Value, content ? 13.0 : 2.0);
    // The system window is destroyed first, while the control that made it still exists.
    window->DestroySystemWindow();
    delete window;
  }
}

TEST_F(OscillatorEditor, DamagedStatesKeepTheSettingsInRange) {
  ZXmlItem state(S("state"));
  ZXmlItem& value = state.GetSubItem(S("value"));
  // Each attribute is bad in its own way: a mode above 1, a position far above 15, a negative
  // smoothness, a depth that is not a number and far too many harmonics.
  value.SetAttribute(S("Mode"), ZVariant(S("7")));
  value.SetAttribute(S("value"), ZVariant(S("1e300")));
  value.SetAttribute(S("Smoothness"), ZVariant(S("-4")));
  value.SetAttribute(S("EnvelopeDepth"), ZVariant(S("nan")));
  value.SetAttribute(S("Harmonics"), ZVariant(S("100000")));
  // Rejecting the state with a ZException and repairing it are both accepted. Either way the
  // oscillator must be in range afterwards; another type of exception fails the test.
  try {
    Editor->LoadState(state);
  } catch (const ZException&) {
  }
  EXPECT_GE(O().Mode, 0);
  EXPECT_LE(O().Mode, 1);
  EXPECT_GE(O().Count, 1);
  EXPECT_LE(O().Count, ZOscillator::HarmonicCount);
  // These comparisons also fail for NaN, so they prove a real number as well as the range.
  EXPECT_GE(O().ProcessingNormal.Value, 0.0);
  EXPECT_LE(O().ProcessingNormal.Value, 15.0);
  EXPECT_EQ(O().ProcessingNormal.Smoothness, 0.0);
  EXPECT_EQ(O().ProcessingNormal.EnvelopeDepth, 0.0);
}

TEST_F(OscillatorEditor, HelpEndsWithTheDocumentationEntry) {
  ZXmlItem item(S("help"));
  Editor->GetHelpInfo(item);
  ASSERT_TRUE(item.HasAttribute(S(ZControl::HelpInfoInstanceAttribute)));
  // Without a help message the attribute is still written, with empty text.
  EXPECT_EQ(ZDialogNarrow(item.GetAttribute().GetString()), "");
  Editor->SetHelpMessage(S("Osc. "));
  ZXmlItem second(S("help"));
  Editor->GetHelpInfo(second);
  ASSERT_TRUE(second.HasAttribute(S(ZControl::HelpInfoInstanceAttribute)));
  // rfind with position 0 tests the prefix alone: it gives 0 if the text begins with "Osc. " and
  // npos otherwise. Whatever follows the prefix is left open.
  EXPECT_EQ(ZDialogNarrow(second.GetAttribute().GetString()).rfind("Osc. ", 0), 0u);
}

}  // namespace
}  // namespace ZOscillatorEditorTests
