// The advanced settings window as a user sees it in the default skin: the
// settings, custom sample, shape, harmonics and post-processing panels
// above the two transformation graphs, and the same window with the
// transformations folded away.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "dsp/ZOscillator.h"
#include "gui/ZCaptionButton.h"
#include "gui/shapes/ZOscillatorEditor.h"
#include "gui/shapes/ZOscillatorEditorAdvanced.h"
#include "support/ZSkinnedStyleTest.h"
#include "support/ZSnapshotTest.h"

namespace ZOscillatorEditorAdvancedPicturesTests {
namespace {

using P = ZVector2DT<int>;

ZControl* Find(ZControl& root, const char* id) {
  for (int i = 0; i < root.Children.GetCount(); ++i) {
    ZControl& child = *root.Children[i];
    if (child.ID.CompareCS(ZStringT<60>(id)) == 0) return &child;
    if (ZControl* found = Find(child, id)) return found;
  }
  return nullptr;
}

class OscillatorEditorAdvancedPictures : public ZSkinnedStyleTest {
protected:
  ZBitmap Picture(ZOscillator& oscillator) {
    auto* editor = new ZOscillatorEditor(*Window, ZStringT<60>("Editor"));
    ZOscillatorEditorAdvanced window(oscillator, *editor);
    window.Show();
    ZTestDrainUi();
    System->Pointer = P(-100, -100);
    EXPECT_LE(window.Size.x, Frame.GetWidth());
    EXPECT_LE(window.Size.y, Frame.GetHeight());
    // The columns side by side, their panels one below the other, the
    // graphs below both.
    auto top = [&](const char* id) { return Find(window, id)->TotalPos.y; };
    EXPECT_LT(Find(window, "Left")->TotalPos.x + Find(window, "Left")->Size.x, Find(window, "Right")->TotalPos.x + 1);
    EXPECT_LT(top("Settings"), top("CustomSample"));
    EXPECT_LT(top("CustomSample"), top("Shape"));
    EXPECT_LT(top("Harmonics"), top("PostProcessing"));
    EXPECT_LT(top("Shape"), top("Transformations"));
    // An "Enable" switch of contents that are off can still be clicked; the
    // other caption buttons of those contents cannot.
    for (const char* id : {"PostProcessing", "Transform", "AmplitudeTransform"}) {
      ZControl& owner = *Find(window, id);
      for (int i = 0; i < owner.CaptionButtons.GetCount(); ++i) {
        ZCaptionButton& button = *owner.CaptionButtons[i];
        if (!button.ButtonControl) continue;
        const bool isEnable = button.Name.CompareCS(ZStringT<60>("Enable")) == 0;
        EXPECT_EQ(button.ButtonControl->IsEnabled(), isEnable || owner.EnabledSubControls) << id << " " << i;
      }
    }
    ZBitmap picture = PaintWindowCut(window);
    ExpectReadableTexts("advanced settings", OutsideEnabledValues(window));
    window.DestroySystemWindow();
    return picture;
  }
};

TEST_F(OscillatorEditorAdvancedPictures, TheWindowMatchesItsPicture) {
  UseDefaultSkin();
  Frame.Create(P(900, 900));
  ZOscillator open;
  open.HighlightPosition = 0.5;
  open.Normal.CustomSampleAvailable = true;
  open.EditedNormal.CustomSampleDepth = 0.4;
  open.EditedNormal.Phase = 0.25;
  open.EditedNormal.Skew = -0.3;
  open.EditedNormal.Harmonic[1] = 0.5;
  open.EditedNormal.HarmonicPhase[1] = 0.25;
  open.EditedNormal.PostEnable = true;
  open.EditedNormal.PostScale = 2;
  open.Normal.TransformEnable = true;
  open.Normal.Transform.GetItem(1).y = 0.6;
  const ZBitmap expanded = Picture(open);
  ZOscillator folded;
  const ZBitmap collapsed = Picture(folded);
  ZBitmap strip = PictureStrip({expanded, collapsed});
  Window.reset();
  ZExpectSnapshot(strip,
                  std::filesystem::path(VANDRELL_TESTS_DIR) / "gui/shapes/snapshots/oscillator_editor_advanced.png",
                  {"transformations shown", "transformations folded"}, 1);
}

}  // namespace
}  // namespace ZOscillatorEditorAdvancedPicturesTests
