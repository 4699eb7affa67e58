// The custom shape editor window of a slow oscillator as a user sees it in
// the default skin: the oscillator's custom shape over musical positions.
#include <gtest/gtest.h>

#include <filesystem>

#include "dsp/ZOscillator.h"
#include "gui/shapes/ZOscillatorEnvelopeEditor.h"
#include "support/ZSkinnedStyleTest.h"
#include "support/ZSnapshotTest.h"

namespace ZOscillatorEnvelopeEditorPicturesTests {
namespace {

using P = ZVector2DT<int>;

class OscillatorEnvelopeEditorPictures : public ZSkinnedStyleTest {};

TEST_F(OscillatorEnvelopeEditorPictures, TheSlowOscillatorsWindowMatchesItsPicture) {
  UseDefaultSkin();
  Frame.Create(P(640, 640));
  ZOscillator oscillator;
  ZBitmap picture;
  {
    ZOscillatorEnvelopeEditor editor(*Window, oscillator);
    editor.Show();
    ZTestDrainUi();
    System->Pointer = P(-100, -100);
    ASSERT_LE(editor.Size.x, 640);
    ASSERT_LE(editor.Size.y, 640);
    picture = PaintWindowCut(editor);
    ExpectReadableTexts("oscillator envelope editor", OutsideEnabledValues(editor));
  }
  Window.reset();
  ZExpectSnapshot(picture,
                  std::filesystem::path(VANDRELL_TESTS_DIR) / "gui/shapes/snapshots/oscillator_envelope_editor.png",
                  {"custom shape editor"}, 1);
}

}  // namespace
}  // namespace ZOscillatorEnvelopeEditorPicturesTests
