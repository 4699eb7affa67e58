// The oscillator editor as a user sees it in the default skin: the normal
// page with its knobs, quick shapes and the picture of the cycle, the
// harmonics page with its two bar graphs, and the shape menu with the
// pictures of the 16 base shapes.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "dsp/ZOscillator.h"
#include "gui/controls/ZButton.h"
#include "gui/shapes/ZOscillatorEditor.h"
#include "gui/shapes/ZOscillatorViewer.h"
#include "gui/views/ZMenu.h"
#include "support/ZSkinnedStyleTest.h"
#include "support/ZSnapshotTest.h"

namespace ZOscillatorEditorPicturesTests {
namespace {

using P = ZVector2DT<int>;
using S = ZStringT<60>;

class OscillatorEditorPictures : public ZSkinnedStyleTest {
protected:
  // A window holding an editor in mode m.
  ZBitmap Picture(int m) {
    ZControl host(Module->GetRootControl(), S("Host"));
    host.MakeWindow(nullptr, S("Oscillator"), 1, P(0, 0), P(460, 300), 0);
    auto* editor = new ZOscillatorEditor(host, S("Editor"));
    host.SetClientLayout(editor);
    ZOscillator& o = *editor->Oscillator;
    o.EditedNormal.Value = 11.4;
    o.EditedNormal.Smoothness = 0.2;
    o.InitializeByEdited();
    o.Initialize();
    host.Show();
    ZOnClickParams click(editor->ConvertToHarmonics, P(1, 1));
    if (m == 1) editor->OnConvertShapeToHarmonics(click);
    editor->Actualise();
    ZTestDrainUi();
    System->Pointer = P(-100, -100);
    ZBitmap picture = PaintWindowCut(host);
    ExpectReadableTexts("oscillator editor", OutsideEnabledValues(host));
    host.DestroySystemWindow();
    return picture;
  }
};

TEST_F(OscillatorEditorPictures, BothModesMatchTheirPictures) {
  UseDefaultSkin();
  Frame.Create(P(700, 500));
  const ZBitmap normal = Picture(0);
  const ZBitmap harmonics = Picture(1);
  ZBitmap strip = PictureStrip({normal, harmonics});
  Window.reset();
  ZExpectSnapshot(strip, std::filesystem::path(VANDRELL_TESTS_DIR) / "gui/shapes/snapshots/oscillator_editor.png",
                  {"normal", "harmonics"}, 1);
}

TEST_F(OscillatorEditorPictures, TheShapeMenuShowsEveryShape) {
  UseDefaultSkin();
  Frame.Create(P(900, 700));
  ZControl host(Module->GetRootControl(), S("Host"));
  host.MakeWindow(nullptr, S("Oscillator"), 1, P(0, 0), P(460, 300), 0);
  auto* editor = new ZOscillatorEditor(host, S("Editor"));
  host.SetClientLayout(editor);
  host.Show();
  ZTestDrainUi();
  ZOnClickParams click(editor->Viewer, P(5, 5));
  editor->OnContextMenu(click);
  ZTestDrainUi();
  ZMenu* menu = editor->ShapeMenu.get();
  ASSERT_NE(menu, nullptr);
  System->Pointer = P(-100, -100);
  ZBitmap picture = PaintWindowCut(*menu);
  menu->Hide();
  host.DestroySystemWindow();
  Window.reset();
  ZExpectSnapshot(picture, std::filesystem::path(VANDRELL_TESTS_DIR) / "gui/shapes/snapshots/oscillator_shape_menu.png",
                  {"menu"}, 1);
}

}  // namespace
}  // namespace ZOscillatorEditorPicturesTests
