// An oscillator editor open over a running modulator's shape: the blocks
// only store the cycle position; the modulator's user-interface update
// repaints the editor's picture, which marks that position.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "dsp/ZOscillator.h"
#include "graphics/ZDrawer.h"
#include "gui/shapes/ZOscillatorEditor.h"
#include "gui/shapes/ZOscillatorViewer.h"
#include "plugin/lfo/ZLFOTestPlugin.h"
#include "support/ZShownWindowTest.h"
#include "support/ZUiTick.h"

namespace ZOscillatorEditorPositionTests {
namespace {

// Keeps the columns of the filled rectangles a paint draws: the viewer
// fills only its position mark.
struct MarkRecorder : ZDrawer {
  void FillRectangle(ZRectT<int> r, ZColor, ZColorOp::Enum) override { Columns.push_back(r.left); }
  std::vector<int> Columns;
};

class EditorOverModulator : public ZShownWindowTest {
protected:
  void SetUp() override {
    ZShownWindowTest::SetUp();
    Plugin = std::make_unique<ZLFOTestSupport::LFOPlugin>();
    Plugin->LFO().Enabled.SetOn(true);
    Editor = new ZOscillatorEditor(*Main, ZStringT<60>("Editor"), Plugin->LFO().Signal);
    Main->SetClientLayout(Editor);
    Main->Show();
    ZTestDrainUi();
  }
  void TearDown() override {
    ZOscillator::ShowHighlightPosition = true;
    ZTestDrainUi();
    ZShownWindowTest::TearDown();
    Plugin.reset();
  }
  // Whether the viewer's area is due to be repainted; clears the request.
  bool ViewerRepaintDue() {
    const ZRectT<int> due = Main->WindowRepaintRect;
    const bool pending = Main->WindowRepaintPending;
    Main->WindowRepaintPending = false;
    Main->WindowRepaintRect = ZRectT<int>();
    const ZVector2DT<int> at = Editor->Viewer->TotalPos;
    // A window painted whole repaints whole.
    if (Main->WholeFramePainting) return pending;
    return pending && due.left <= at.x && due.top <= at.y && due.right > at.x + Editor->Viewer->ClientRect.right &&
           due.bottom > at.y + Editor->Viewer->ClientRect.bottom;
  }
  // The column of the viewer's position mark, or -1 without one.
  int MarkColumn() {
    MarkRecorder d;
    Editor->Viewer->Paint(d);
    EXPECT_LE(d.Columns.size(), 1u);
    return d.Columns.empty() ? -1 : d.Columns[0];
  }
  int ExpectedColumn(double p) const {
    const ZRectT<int> r = Editor->Viewer->ClientRect;
    return r.left + 5 + int(std::rint((r.right - 1 - r.left - 8) * p));
  }

  std::unique_ptr<ZLFOTestSupport::LFOPlugin> Plugin;
  ZOscillatorEditor* Editor = nullptr;
};

struct Heard : ZEventTarget {
  void On(ZOnNotifyParams& p) {
    ++Count;
    Object = p.Control;
  }
  int Count = 0;
  ZControl* Object = nullptr;
};

TEST_F(EditorOverModulator, TheUserInterfaceUpdateRepaintsTheRunningPosition) {
  ZAudioPlugin::ZLFO& lfo = Plugin->LFO();
  ASSERT_EQ(&Editor->Viewer->GetOscillator(), &lfo.Signal);
  ASSERT_GT(Editor->Viewer->ClientRect.right - Editor->Viewer->ClientRect.left, 100);
  lfo.Frequency.SetFrequency(10.0);
  lfo.Phase = 0;
  for (int block = 0; block < 3; ++block) lfo.Process(nullptr, 256, 2);
  ZTestDrainUi();
  ViewerRepaintDue();
  Heard heard;
  lfo.Signal.OnPositionChange.Add(&heard, &Heard::On);
  // The blocks stored the position of the last block's start without a
  // repaint of their own.
  const double p = lfo.Signal.HighlightPosition.load();
  EXPECT_NEAR(p, 2 * 256 * lfo.PhaseIncrement, 1e-12);
  EXPECT_GT(p, 0.05);
  EXPECT_FALSE(ViewerRepaintDue());
  EXPECT_EQ(heard.Count, 0);
  EXPECT_EQ(MarkColumn(), ExpectedColumn(p));

  // Two user-interface updates before the queue runs: one event, with
  // the oscillator as its object, and the picture is due again.
  for (int block = 0; block < 20; ++block) lfo.Process(nullptr, 256, 2);
  const double later = lfo.Signal.HighlightPosition.load();
  ASSERT_NE(ExpectedColumn(later), ExpectedColumn(p));
  lfo.ProcessUpdate();
  lfo.ProcessUpdate();
  EXPECT_EQ(heard.Count, 0);
  ZTestDrainUi();
  EXPECT_EQ(heard.Count, 1);
  EXPECT_EQ(heard.Object, reinterpret_cast<ZControl*>(&lfo.Signal));
  EXPECT_TRUE(ViewerRepaintDue());
  EXPECT_EQ(MarkColumn(), ExpectedColumn(later));

  // Positions hidden: the update repaints nothing and no mark is drawn.
  ZOscillator::ShowHighlightPosition = false;
  lfo.Process(nullptr, 256, 2);
  lfo.ProcessUpdate();
  ZTestDrainUi();
  EXPECT_EQ(heard.Count, 1);
  EXPECT_FALSE(ViewerRepaintDue());
  EXPECT_EQ(MarkColumn(), -1);
}

// The owner keeps and stores its oscillator: the editor's window state
// neither writes nor loads it.
TEST_F(EditorOverModulator, TheEditorsStateLeavesTheOwnersOscillatorAlone) {
  ZOscillator& signal = Plugin->LFO().Signal;
  ZXmlItem state;
  Editor->SaveState(state);
  EXPECT_EQ(state.GetExistingSubItem(ZStringT<60>("value")), nullptr);
  const double before = signal.EditedNormal.Value;
  ZXmlItem loaded;
  ZXmlStore store(loaded.GetSubItem(ZStringT<60>("value")), ZXmlStore::Saving);
  ZOscillator other;
  other.EditedNormal.Value = before == 1 ? 2 : 1;
  other.Store(store);
  Editor->LoadState(loaded);
  EXPECT_EQ(signal.EditedNormal.Value, before);
}

}  // namespace
}  // namespace ZOscillatorEditorPositionTests
