#include "gui/shapes/ZEnvelopeEditorControl.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "core/ZEvent.h"
#include "data/ZXmlItem.h"
#include "dsp/ZEnvelope.h"
#include "gui/ZCaptionButton.h"
#include "gui/ZControl.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZFlatTestStyle.h"

namespace ZEnvelopeEditorControlTests {
namespace {

std::string Narrow(const ZStringT<60>& s) {
  std::string out;
  for (int i = 0; i < s.GetLength(); ++i) out += char(s[i]);
  return out;
}

std::string LabelText(const ZAxisRendererPercents& renderer, int index) {
  return Narrow(renderer.Labels[index]->Content.GetText());
}

struct ChangeCounter : ZEventTarget {
  void OnChange(ZOnNotifyParams&) { ++Changes; }
  int Changes = 0;
};

class EnvelopeEditorControl : public ::testing::Test {
protected:
  EnvelopeEditorControl() { Module.DefaultStyle = &Style; }
  ~EnvelopeEditorControl() override { Module.DefaultStyle = nullptr; }
  // Runs what was queued on the global processor (the on-change events).
  static void Tick() { ZEventProcessor::Global.ExecuteEvents(); }

  ZWindowsModule Module;
  ZFlatTestStyle Style;
  ZControl Window{Module.GetRootControl(), ZStringT<60>("W")};
};

// A "grapheditor" element: an enabled control over an envelope of its own,
// the line from 0 to 1, in the child editor with its own axes.
TEST_F(EnvelopeEditorControl, TheDefinedEditorEditsItsOwnStraightLine) {
  ZXmlItem definition(ZStringT<60>("window"));
  auto* element = new ZXmlItem(ZStringT<60>("grapheditor"));
  element->SetAttribute(ZStringT<60>("id"), ZVariant(ZStringT<60>("G")));
  definition.AddChild(element);
  Window.LoadDefinition(definition);
  auto* control = dynamic_cast<ZEnvelopeEditorControlEnabled*>(Window.GetChild(0));
  ASSERT_NE(control, nullptr);
  EXPECT_TRUE(control->Enabled);
  EXPECT_EQ(control->ControlType, ZControlType::Display);
  ZEnvelope* own = control->Graph.GetEnvelope();
  ASSERT_NE(own, nullptr);
  ASSERT_EQ(own->GetCount(), 2);
  EXPECT_EQ(own->GetItem(0).x, 0.0);
  EXPECT_EQ(own->GetItem(0).y, 0.0);
  EXPECT_EQ(own->GetItem(1).x, 1.0);
  EXPECT_EQ(own->GetItem(1).y, 1.0);

  ZGraphEditor* editor = control->Editor;
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(Narrow(editor->ID), "EnvelopeEditorGraph");
  EXPECT_EQ(editor->Parent, control);
  EXPECT_EQ(control->ClientLayoutControl, editor);
  EXPECT_EQ(editor->ControlType, ZControlType::NoBackground);
  EXPECT_EQ(Narrow(editor->HelpMessage), "<name>Graph editor</name> lets you edit the envelope graph.");
  EXPECT_EQ(editor->MinClientSize, ZVector2DT<int>(0, 0));
  // Without an envelope of the caller's the editor keeps its own axes.
  EXPECT_NE(editor->XAxisRenderer, &control->XAxisRenderer);
  EXPECT_NE(editor->YAxisRenderer, &control->YAxisRenderer);
  ASSERT_EQ(editor->Graphs.GetCount(), 1);
  EXPECT_EQ(editor->Graphs[0], &control->Graph);
  EXPECT_EQ(Narrow(control->PresetManager.Name), "zenvelope");
  EXPECT_EQ(control->PresetManager.Owner, static_cast<ZPresetBase*>(&control->Graph));
  EXPECT_EQ(control->PresetManager.Control, control);
  std::string buttons;
  for (int i = 0; i < control->CaptionButtons.GetCount(); ++i) buttons += Narrow(control->CaptionButtons[i]->Name) + " ";
  EXPECT_EQ(buttons, "Presets Previous Next Random ");
  // A notification of the envelope repaints the editor.
  EXPECT_EQ(own->OnChanged.GetHandlerCount(), 1);
}

TEST_F(EnvelopeEditorControl, WithoutAnEnvelopeItIsDisabledOverAnEmptyOneOfItsOwn) {
  ZEnvelopeEditorControl control(Window, ZStringT<60>("C"), nullptr, 0, 1);
  EXPECT_FALSE(control.Enabled);
  ASSERT_NE(control.Graph.GetEnvelope(), nullptr);
  EXPECT_EQ(control.Graph.GetEnvelope()->GetCount(), 0);
  EXPECT_EQ(control.PresetManager.ShowName, 1);
  EXPECT_EQ(LabelText(control.XAxisRenderer, 0), "0%");
  EXPECT_EQ(LabelText(control.XAxisRenderer, control.XAxisRenderer.Labels.GetCount() - 1), "100%");
}

// A given envelope: percent axes over its ranges, the editor's minimal
// size, every item event a change of the control, and nothing of the
// control left on the envelope when it goes.
TEST_F(EnvelopeEditorControl, AGivenEnvelopeGetsPercentAxesAndReportsItsChanges) {
  ZEnvelope envelope;
  envelope.MaxX = 2;
  envelope.MinY = -1;
  envelope.AddEnvelopePoints(0, 1);
  ZRWLock lock;
  envelope.Synchronizer = &lock;
  ChangeCounter counter;
  {
    ZEnvelopeEditorControl control(Window, ZStringT<60>("C"), &envelope, 220, 0);
    control.OnChange.Add(&counter, &ChangeCounter::OnChange);
    EXPECT_TRUE(control.Enabled);
    EXPECT_EQ(control.Graph.GetEnvelope(), &envelope);
    EXPECT_EQ(control.Editor->MinClientSize, ZVector2DT<int>(220, 220));
    EXPECT_EQ(control.Editor->XAxisRenderer, &control.XAxisRenderer);
    EXPECT_EQ(control.Editor->YAxisRenderer, &control.YAxisRenderer);
    const ZAxisRendererPercents& x = control.XAxisRenderer;
    const ZAxisRendererPercents& y = control.YAxisRenderer;
    EXPECT_EQ(LabelText(x, 0), "0%");
    EXPECT_EQ(LabelText(x, x.Labels.GetCount() - 1), "200%");
    EXPECT_EQ(LabelText(y, 0), "-100%");
    EXPECT_EQ(LabelText(y, y.Labels.GetCount() - 1), "100%");
    EXPECT_EQ(envelope.OnChanged.GetHandlerCount(), 1);

    // An edit of the graph (its item event) is one change.
    control.Graph.ExecuteOnChangeEvents(1);
    Tick();
    EXPECT_EQ(counter.Changes, 1);

    // A preset loaded through the manager is one change, with the event's
    // index -1 for the whole envelope.
    ZXmlItem preset(ZStringT<60>("preset"));
    ZEnvelope other;
    other.MinY = -1;
    other.AddItem(new ZEnvelopeItem(0, 0.5, 0));
    other.AddItem(new ZEnvelopeItem(0.5, -0.5, 0));
    ZEnvelopeGraph source;
    source.SetEnvelope(&other, 0);
    source.SavePreset(preset, 0, control, 1, ZStringT<60>());
    struct Indexes : ZEventTarget {
      void On(ZOnItemParams<int>& p) { Seen.push_back(p.Item); }
      std::vector<int> Seen;
    } indexes;
    envelope.OnItemChanged.Add(&indexes, &Indexes::On);
    ASSERT_TRUE(control.PresetManager.LoadPreset(preset, &control));
    Tick();
    EXPECT_EQ(counter.Changes, 2);
    EXPECT_EQ(indexes.Seen, std::vector<int>{-1});
    ASSERT_EQ(envelope.GetCount(), 2);
    EXPECT_DOUBLE_EQ(envelope.GetItem(1).x, 1.0);  // x 0 .. 1 onto 0 .. 2
    EXPECT_DOUBLE_EQ(envelope.GetItem(1).y, -0.5);
    source.SetEnvelope(nullptr, 0);
  }
  // The caller's envelope outlives the control and keeps no handler of it.
  EXPECT_EQ(envelope.GetCount(), 2);
  EXPECT_EQ(envelope.OnChanged.GetHandlerCount(), 0);
  envelope.OnItemChanged.ExecuteImmediately(ZOnItemParams<int>());
  Tick();
  EXPECT_EQ(counter.Changes, 2);
}

// Ranges far outside the int range give percent axes at its ends; no
// number gives 0.
TEST_F(EnvelopeEditorControl, PercentAxesSaturateAtTheIntRange) {
  struct Case {
    double min, max;
    const char* first;
  };
  const Case cases[] = {
      {1e300, 1e300, "2147483647%"},
      {-1e300, -1e300, "-2147483648%"},
      {std::nan(""), std::nan(""), "0%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    ZEnvelope envelope;
    envelope.MinX = envelope.MinY = c.min;
    envelope.MaxX = envelope.MaxY = c.max;
    ZEnvelopeEditorControl control(Window, ZStringT<60>("C"), &envelope, 0, 0);
    ASSERT_GE(control.XAxisRenderer.Labels.GetCount(), 1);
    EXPECT_EQ(LabelText(control.XAxisRenderer, 0), c.first);
    EXPECT_EQ(LabelText(control.YAxisRenderer, 0), c.first);
  }
}

}  // namespace
}  // namespace ZEnvelopeEditorControlTests
