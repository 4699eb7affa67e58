// The envelope editor control as a user sees it in the default skin: a
// given envelope over percent axes with the preset buttons in the caption,
// and the control a "grapheditor" definition makes (the editor's own axes).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dsp/ZEnvelope.h"
#include "gui/shapes/ZEnvelopeEditorControl.h"
#include "support/ZSkinnedStyleTest.h"
#include "support/ZSnapshotTest.h"

namespace ZEnvelopeEditorControlPicturesTests {
namespace {

using P = ZVector2DT<int>;

class EnvelopeEditorControlPictures : public ZSkinnedStyleTest {
protected:
  // A fresh control filling a 280 x 170 window, painted with the pointer
  // outside.
  ZBitmap Picture(ZEnvelope* envelope, bool defined) {
    UseDefaultSkin();
    Frame.Create(P(280, 170));
    auto* control = new ZEnvelopeEditorControl(*Window, ZStringT<60>("envelope"), envelope, 0, 1);
    if (defined) {
      control->SetEnabled(true);
      control->Graph.GetEnvelope()->AddEnvelopePoints(0, 1);
    }
    control->CaptionType = ZCaptionType::Small;
    control->Caption = ZStringT<60>("Envelope");
    Window->SetClientLayout(control);
    Window->Size = P(280, 170);
    Window->Initialized = false;
    Window->FirstInitialize();
    control->Editor->Actualise();
    System->Pointer = P(-100, -100);
    return PaintWindowCut(*Window);
  }
};

TEST_F(EnvelopeEditorControlPictures, TheControlMatchesItsPictures) {
  ZEnvelope envelope;
  envelope.MinY = -1;
  envelope.AddItem(new ZEnvelopeItem(0, -0.5, 0.6));
  envelope.AddItem(new ZEnvelopeItem(0.35, 0.8, -0.4));
  envelope.AddItem(new ZEnvelopeItem(0.7, 0.1, 0));
  envelope.AddItem(new ZEnvelopeItem(1, 0.6, 0));
  std::vector<ZBitmap> cells;
  cells.push_back(Picture(&envelope, false));
  cells.push_back(Picture(nullptr, true));
  Window.reset();
  ZBitmap strip = PictureStrip(cells);
  ZExpectSnapshot(strip,
                  std::filesystem::path(VANDRELL_TESTS_DIR) / "gui/shapes/snapshots/envelope_editor_control.png",
                  {"given envelope", "defined"}, 2);
}

}  // namespace
}  // namespace ZEnvelopeEditorControlPicturesTests
