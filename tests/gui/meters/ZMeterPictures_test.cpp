// The classic meter panel and the tuner view in the default skin, compared
// with their committed pictures: a stereo level meter fed two levels, and
// the tuner's string display, its note display and its switched-off face.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dsp/ZPolyTuner.h"
#include "gui/controls/ZPolyTunerView.h"
#include "gui/meters/ZMetersViews.h"
#include "support/ZSkinnedStyleTest.h"
#include "support/ZSnapshotTest.h"

namespace ZMeterPicturesTests {
namespace {

using P = ZVector2DT<int>;

const std::filesystem::path Snapshots = std::filesystem::path(VANDRELL_TESTS_DIR) / "gui/meters/snapshots";

// A level source with a value per channel, on the meter scale of the
// modulators' level view (1 + dB / 80).
struct StereoLevels : ZMeters::ZSourceTransformLog1<ZMeters::ZSourceSingleValueMultiChannelMaximize> {
  StereoLevels() { ValueKind = 2; }
};

// A mono tuner that reports a chosen pitch.
class FixedPitch : public ZTuner {
public:
  void Set(double f) { mPitch = f; }
};

class MeterPictures : public ZSkinnedStyleTest {
protected:
  // The window at size with one child filling it, laid out and painted.
  ZBitmap PaintFilled(ZControl& child, P size) {
    Window->SetClientLayout(&child);
    Window->Size = size;
    Window->RequestedSize = size;
    Window->FirstInitialized = false;
    Window->Initialized = false;
    Window->FirstInitialize();
    EXPECT_EQ(Window->Size, size);
    Frame.Create(Window->Size);
    ZBitmap picture = PaintWindowCut(*Window);
    ExpectReadableTexts("meters", OutsideEnabledValues(*Window));
    return picture;
  }
};

TEST_F(MeterPictures, AClassicMeterPanelWithTwoChannels) {
  UseDefaultSkin();
  auto* layout = new ZControl(*Window, ZStringT<60>("Meters"));
  layout->ControlType = ZControlType::NoBackground;
  ZMeters panel;
  panel.MeterLayout = layout;
  auto* source = new StereoLevels;
  panel.AddSource(*source);
  auto* meter = new ZMeters::ZMeterClassic("Level");
  meter->Source = source;
  meter->BarHeight = 100;
  meter->BarWidth = 14;
  panel.AddMeter(*meter);
  panel.Initialize(2, 48000);
  panel.Reset();
  panel.Shown = true;
  // Left at -6 dB (into the red above 8/9 of the scale), right at -20 dB.
  std::vector<float> left(4800, 0.5f), right(4800, 0.1f);
  float* channels[2] = {left.data(), right.data()};
  source->ProcessChannels(channels, 4800, 2);
  panel.Update();
  ASSERT_EQ(meter->BarControls.size(), 2u);
  EXPECT_NEAR(*meter->Bars2[0].To, 1 - 6.0206 / 80, 1e-4);
  EXPECT_NEAR(*meter->Bars2[1].To, 1 - 20.0 / 80, 1e-4);
  EXPECT_EQ(U16(meter->ValueText), U16(ZVOLUMETOSTRING(0.5)));
  ZBitmap picture = PaintFilled(*layout, P(90, 120));
  ZExpectSnapshot(picture, Snapshots / "classic_meter_panel.png", {"two channels"}, 2);
  Window->SetClientLayout(nullptr);
  delete layout;
}

TEST_F(MeterPictures, TheTunerViewOnAndOff) {
  UseDefaultSkin();
  ZPolyTuner poly;
  FixedPitch mono;
  std::vector<ZBitmap> cells;
  const auto picture = [&](uint8 flags) {
    auto* view = new ZPolyTunerView(*Window, ZStringT<60>("Tuner"), &poly, &mono);
    // As the editor makes it: rows, scalable fonts, a click switches it.
    view->Flags = flags;
    view->ControlType = ZControlType::NoBackground;
    view->MinClientSize = P(300, 160);  // as a definition's "size" places it
    cells.push_back(PaintFilled(*view, P(308, 168)));
    Window->SetClientLayout(nullptr);
    delete view;
  };
  // Six strings, five found: two flat, one in tune, two sharp.
  const double deviations[] = {0, -0.2, -0.05, 0.0, 0.06, 0.18, 0};
  for (int s = 0; s < ZPolyTuner::StringCount; ++s) {
    poly.Found[s].store(s >= 1 && s <= 5 ? 1 : 0);
    poly.Deviations[s].store(deviations[s % 7]);
  }
  constexpr uint8 editor = ZPolyTunerView::ScalableFonts | ZPolyTunerView::ClickToggles;
  picture(editor | ZPolyTunerView::On | ZPolyTunerView::Automatic);
  mono.Set(445.0);
  picture(editor | ZPolyTunerView::On | ZPolyTunerView::PolyOff);
  picture(editor);
  ZBitmap strip = PictureStrip(cells);
  ZExpectSnapshot(strip, Snapshots / "tuner_view.png", {"strings", "single note", "off"}, 2);
}

}  // namespace
}  // namespace ZMeterPicturesTests
