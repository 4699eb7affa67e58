// The envelope editor window as a user sees it in the default skin: the
// caption with the preset buttons, the envelope over percent axes and the
// Ok and Cancel row.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "dsp/ZEnvelope.h"
#include "gui/shapes/ZEnvelopeEditor.h"
#include "support/ZSkinnedStyleTest.h"
#include "support/ZSnapshotTest.h"

namespace ZEnvelopeEditorPicturesTests {
namespace {

using P = ZVector2DT<int>;

class EnvelopeEditorPictures : public ZSkinnedStyleTest {};

TEST_F(EnvelopeEditorPictures, TheWindowMatchesItsPicture) {
  UseDefaultSkin();
  Frame.Create(P(640, 640));
  ZEnvelope envelope;
  envelope.MinY = -1;
  envelope.AddItem(new ZEnvelopeItem(0, -0.5, 0.6));
  envelope.AddItem(new ZEnvelopeItem(0.35, 0.8, -0.4));
  envelope.AddItem(new ZEnvelopeItem(0.7, 0.1, 0));
  envelope.AddItem(new ZEnvelopeItem(1, 0.6, 0));
  ZBitmap picture;
  {
    ZEnvelopeEditor editor(*Window, ZStringT<60>("EnvelopeEditor"), ZStringT<60>("Envelope"), envelope);
    editor.Show();
    ZTestDrainUi();
    System->Pointer = P(-100, -100);
    ASSERT_LE(editor.Size.x, 640);
    ASSERT_LE(editor.Size.y, 640);
    picture = PaintWindowCut(editor);
    ExpectReadableTexts("envelope editor", OutsideEnabledValues(editor));
  }
  Window.reset();
  ZExpectSnapshot(picture, std::filesystem::path(VANDRELL_TESTS_DIR) / "gui/shapes/snapshots/envelope_editor.png",
                  {"envelope editor"}, 1);
}

}  // namespace
}  // namespace ZEnvelopeEditorPicturesTests
