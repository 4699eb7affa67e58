// The product's editor as a user sees it: at the display's double scale,
// resized larger and smaller, and in each state a click or a drag leaves
// it in, against committed pictures. Each state differs from the default
// picture only inside the controls it changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data/ZFile.h"
#include "plugin/ZParameterBool.h"
#include "product/ZProductEditorTest.h"
#include "support/ZScopedEnvironment.h"
#include "support/ZSingleThreadedTest.h"
#include "support/ZSnapshotTest.h"
#include "support/ZStreamTest.h"
#include "support/ZTempFolder.h"
#include "support/ZUiTick.h"

namespace ZCustomEditorProductStatesTests {
namespace {

using namespace ZProductEditorTest;
using E = ZSystemEventParams;

const std::string Snapshots = std::string(VANDRELL_TESTS_DIR) + "/product/snapshots/";

class ProductEditorStates : public ProductEditorFixture {
protected:
  // The window rectangle of a placed control.
  ZRectT<int> RectOf(PlacedIndex index) {
    const ZVector2DT<int> p = At(index, 0, 0);
    const ZVector2DT<int> s = Placed(index).GetEffectiveSize();
    return ZRectT<int>(p.x, p.y, p.x + s.x - 1, p.y + s.y - 1);
  }
  // Pixels of b that differ from a outside every rectangle.
  static int DifferencesOutside(const ZBitmap& a, const ZBitmap& b, const std::vector<ZRectT<int>>& inside) {
    int count = 0;
    for (int y = 0; y < a.GetHeight(); ++y)
      for (int x = 0; x < a.GetWidth(); ++x) {
        const ZColor p = a.At(x, y), q = b.At(x, y);
        if (p.R == q.R && p.G == q.G && p.B == q.B) continue;
        const bool within = std::any_of(inside.begin(), inside.end(), [&](const ZRectT<int>& r) {
          return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
        });
        if (!within) ++count;
      }
    return count;
  }
  static int Differences(const ZBitmap& a, const ZBitmap& b) { return DifferencesOutside(a, b, {}); }
  // The mean relative luminance (sRGB made linear) of a frame.
  static double MeanLuminance(const ZBitmap& a) {
    const auto linear = [](int v) {
      const double c = v / 255.0;
      return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    double sum = 0;
    for (int y = 0; y < a.GetHeight(); ++y)
      for (int x = 0; x < a.GetWidth(); ++x) {
        const ZColor p = a.At(x, y);
        sum += 0.2126 * linear(p.R) + 0.7152 * linear(p.G) + 0.0722 * linear(p.B);
      }
    return sum / (double(a.GetWidth()) * a.GetHeight());
  }
  // The largest channel difference between a committed host frame and a
  // frame of the software drawer (-1 when the sizes differ or the file is
  // missing).
  static int WorstAgainstHost(const std::string& file, const ZBitmap& frame) {
    if (!std::filesystem::exists(file)) return -1;
    ZBitmap host;
    host.LoadPNG(ZStringT<60>(file.c_str()));
    host.MakeNonpalletized();
    if (host.Size != frame.Size) return -1;
    int worst = 0;
    for (int y = 0; y < host.GetHeight(); ++y)
      for (int x = 0; x < host.GetWidth(); ++x) {
        const ZColor a = host.At(x, y), b = frame.At(x, y);
        worst = std::max({worst, std::abs(a.R - b.R), std::abs(a.G - b.G), std::abs(a.B - b.B)});
      }
    return worst;
  }
  static void CopyCell(ZBitmap& strip, int cell, const ZBitmap& frame) {
    for (int y = 0; y < frame.GetHeight(); ++y)
      for (int x = 0; x < frame.GetWidth(); ++x) strip.At(cell * frame.GetWidth() + x, y) = frame.At(x, y);
  }
};

TEST_F(ProductEditorStates, DoubleScaleAndResizedFrames) {
  ZSKIP_SINGLE_THREADED_UNDER_TSAN();
  // At DPI factor 2 the editor opens at the background's own pixels and
  // its controls at scale 1.
  Open(2.0);
  EXPECT_EQ(Editor->GetDefaultSize(), ZVector2DT<int>(1188, 1292));
  EXPECT_EQ(Editor->GetEffectiveSize(), ZVector2DT<int>(1188, 1292));
  EXPECT_EQ(Placed(MixSlider).Pos, ZVector2DT<int>(376, 270));
  Paint();
  ZBitmap scale2 = Paint();
  ZExpectSnapshot(scale2, Snapshots + "editor-scale2.png", {"scale 2"}, 2);
  // The hosts' frame at that scale (the OpenGL road, vandrell-host editor
  // --scale 2) is the same picture within the OpenGL drawer's rounding.
  {
    const int worst = WorstAgainstHost(Snapshots + "editor_host_scale2.png", scale2);
    EXPECT_GE(worst, 0) << "missing, or the sizes differ";
    EXPECT_LE(worst, 8);
  }
  // The delay on and bypass at that scale.
  {
    ZBitmap strip;
    strip.Create(ZVector2DT<int>(1188 * 2, 1292));
    Click(DelaySwitch);
    CopyCell(strip, 0, Paint());
    Click(DelaySwitch);
    Click(BypassSwitch);
    const ZBitmap bypassed = Paint();
    EXPECT_LE(MeanLuminance(bypassed), 0.85 * MeanLuminance(scale2));
    CopyCell(strip, 1, bypassed);
    Click(BypassSwitch);
    EXPECT_EQ(Differences(scale2, Paint()), 0);
    ZExpectSnapshot(strip, Snapshots + "editor-scale2-states.png", {"delay on", "bypassed"}, 2);
  }
  Close();

  // Resized at DPI factor 1: the height follows the width.
  Open(1.0);
  struct Case {
    const char* Name;
    ZVector2DT<int> Asked, Made;
  };
  const Case cases[] = {{"larger", {1000, 700}, {643, 700}}, {"smaller", {500, 400}, {367, 400}}};
  for (const Case& c : cases) {
    Resize(c.Asked);
    ASSERT_EQ(Editor->GetEffectiveSize(), c.Made) << c.Name;
    Paint();
    ZBitmap frame = Paint();
    ZExpectSnapshot(frame, Snapshots + "editor-" + c.Name + ".png", {c.Name}, 2);
  }
}

// A host that keeps its view wider than the editor at 50 % (Ardour's
// 438 x 323): the whole editor at the left, nothing cut off below.
TEST_F(ProductEditorStates, AHostsWiderViewShowsTheWholeEditor) {
  Open(1.0);
  Editor->SetSize(ZVector2DT<int>(438, 323));
  Editor->InitializeControl();
  for (int i = 0; i < Editor->Children.GetCount(); ++i) Editor->Children[i]->InitializeControl();
  ASSERT_EQ(Editor->GetEffectiveSize(), ZVector2DT<int>(438, 323));
  EXPECT_EQ(Editor->CurrentScale, ZVector2DT<double>(0.25, 0.25));
  for (const ZAudioPlugin::ZCustomEditor::ZPlacedControl& placed : Editor->PlacedControls) {
    ZControl& c = *placed.Control;
    EXPECT_LE(c.Pos.y + c.GetEffectiveSize().y, 323) << Narrow(c.ID);
    EXPECT_LE(c.Pos.x + c.GetEffectiveSize().x, 297) << Narrow(c.ID);
  }
  Paint();
  ZBitmap frame = Paint();
  ZExpectSnapshot(frame, Snapshots + "editor-host-wider.png", {"wider"}, 2);
}

TEST_F(ProductEditorStates, EachStateChangesOnlyItsControls) {
  ZSKIP_SINGLE_THREADED_UNDER_TSAN();
  // An empty preset folder of its own: "next" finds nothing to load.
  ZTempFolder home;
  ZScopedEnvironment environment;
  UsePresetFolderIn(home.Path, environment);
  Open(1.0);
  // The first frame of an image narrower than 16 pixels at half size is
  // drawn from a half-size copy, later frames from the image itself.
  Paint();
  const ZBitmap initial = Paint();
  const double out = Multi(10).GetValue();
  std::vector<double> start;
  for (ZAudioPlugin::ZMultiParameter* multi : Plugin->GetMultiParameters()) start.push_back(multi->GetValue());
  struct State {
    const char* Name;
    std::function<void()> Enter;
    std::vector<PlacedIndex> Changed;
    std::function<void()> Leave;
  };
  const std::vector<State> states = {
      {"slot B", [&] { Click(SlotB); }, {SlotA, SlotB}, [&] { Click(SlotA); }},
      // Bypass dims the whole face; no list of controls.
      {"bypass", [&] { Click(BypassSwitch); }, {}, [&] { Click(BypassSwitch); }},
      {"delay on",
       [&] { Click(DelaySwitch); },
       {DelaySwitch, TimeImage, TimeUnits, SyncImage, SyncMenu, ModeImage, ModeMenu, FeedbackImage, FeedbackUnits},
       [&] { Click(DelaySwitch); }},
      {"next pushed",
       [&] {
         Inject(E::MouseMove, At(PresetNext));
         Inject(E::LeftButtonDown, At(PresetNext), E::ButtonLeft);
       },
       {PresetNext},
       [&] {
         Inject(E::LeftButtonUp, At(PresetNext));
         Inject(E::MouseMove, Away);
       }},
      // The dice triggers: it shows its lit frame while held.
      {"dice held",
       [&] {
         Inject(E::MouseMove, At(DiceSwitch));
         Inject(E::LeftButtonDown, At(DiceSwitch), E::ButtonLeft);
       },
       {DiceSwitch},
       [&] {
         Inject(E::LeftButtonUp, At(DiceSwitch));
         Inject(E::MouseMove, Away);
         for (int n : {2, 3, 12}) Multi(n).SetValueAndEdited(start[size_t(n - 1)]);
         UpdateAll();
       }},
      {"pad dragged",
       [&] {
         const ZVector2DT<int> from = At(Pad);
         Inject(E::MouseMove, from);
         Inject(E::LeftButtonDown, from, E::ButtonLeft);
         Inject(E::MouseMove, ZVector2DT<int>(from.x + 60, from.y - 50), E::ButtonLeft);
         Inject(E::LeftButtonUp, ZVector2DT<int>(from.x + 60, from.y - 50));
         Inject(E::MouseMove, Away);
       },
       {Pad},
       [&] {
         Multi(2).SetValueAndEdited(0.5);
         Multi(3).SetValueAndEdited(0.5);
         UpdateAll();
       }},
      {"units stepped",
       [&] {
         Inject(E::MouseMove, At(OutUnits));
         Inject(E::MouseWheel, At(OutUnits), 0, 3 * E::WheelStep);
         Inject(E::MouseMove, Away);
       },
       {OutUnits},
       [&] {
         Multi(10).SetValueAndEdited(out);
         UpdateAll();
       }},
      {"menu changed",
       [&] {
         Multi(11).SetValueAndEdited(0.0);
         UpdateAll();
       },
       {LimiterMenu},
       [&] {
         Multi(11).SetValueAndEdited(1.0);
         UpdateAll();
       }},
  };
  const int w = initial.GetWidth(), h = initial.GetHeight();
  ZBitmap strip;
  strip.Create(ZVector2DT<int>(w * int(states.size() + 1), h));
  CopyCell(strip, 0, initial);
  std::vector<std::string> names = {"default"};
  for (size_t i = 0; i < states.size(); ++i) {
    const State& s = states[i];
    s.Enter();
    const ZBitmap frame = Paint();
    EXPECT_GT(Differences(initial, frame), 0) << s.Name << " shows nothing";
    if (s.Changed.empty()) {
      // Seen from across the room: at least 15 % darker.
      EXPECT_LE(MeanLuminance(frame), 0.85 * MeanLuminance(initial)) << s.Name;
    } else {
      std::vector<ZRectT<int>> inside;
      for (PlacedIndex c : s.Changed) inside.push_back(RectOf(c));
      EXPECT_EQ(DifferencesOutside(initial, frame, inside), 0) << s.Name;
    }
    CopyCell(strip, int(i + 1), frame);
    names.push_back(s.Name);
    s.Leave();
    EXPECT_EQ(Differences(initial, Paint()), 0) << "after " << s.Name;
  }
  ZExpectSnapshot(strip, Snapshots + "editor-states.png", names, 2);

  // The product's images have no hover frames: hovering a button changes
  // nothing.
  Inject(E::MouseMove, At(PresetNext));
  EXPECT_EQ(Differences(initial, Paint()), 0);
  ZFile::SystemPath::ResetForTesting();
}

// Bypass turned by the host (automation, a state) reaches the editor as the
// parameter's change: the whole face repaints, dimmed, and repaints again
// when bypass ends.
TEST_F(ProductEditorStates, BypassFromTheHostRepaintsTheWholeFace) {
  Open(1.0);
  const ZBitmap initial = Paint();
  const ZVector2DT<int> size = Editor->GetEffectiveSize();
  // The window's pending repaint covers the whole face (right and bottom
  // one past the last pixel).
  const auto wholeInvalidated = [&] {
    const bool whole = Editor->WindowRepaintPending && Editor->WindowRepaintRect.left <= 0 &&
                       Editor->WindowRepaintRect.top <= 0 && Editor->WindowRepaintRect.right >= size.x &&
                       Editor->WindowRepaintRect.bottom >= size.y;
    Editor->WindowRepaintPending = false;
    return whole;
  };
  ZParameterBool& bypass = *Plugin->GetBypassParameter();
  Editor->WindowRepaintPending = false;
  bypass.SetParameterEdited(1.0);
  ZTestDrainUi();
  EXPECT_TRUE(wholeInvalidated());
  EXPECT_LE(MeanLuminance(Paint()), 0.85 * MeanLuminance(initial));
  bypass.SetParameterEdited(0.0);
  ZTestDrainUi();
  EXPECT_TRUE(wholeInvalidated());
  EXPECT_EQ(Differences(initial, Paint()), 0);
}

// The interactive states as the hosts' ctests (vandrell_host_product_editor_input_*)
// make them: the same points, through each format's view and the OpenGL
// road. Each committed host frame is this editor's software frame after
// the same input within the OpenGL drawer's rounding. The hosts drag the
// pad before its first frame is drawn; the handle lands where it does
// here all the same.
TEST_F(ProductEditorStates, HostInputFramesAreTheSoftwareFramesOfTheSameInput) {
  // The preset folder holds one preset, which "next" loads.
  ZTempFolder home;
  ZScopedEnvironment environment;
  const std::string presets = UsePresetFolderIn(home.Path, environment);
  ZTempFolder::Put(presets + "/Warm Room.preset", "<preset/>");

  enum Kind { Press, Clicked, Wheel, Drag };
  struct Case {
    const char* Name;
    Kind Type;
    PlacedIndex Control;
    ZVector2DT<int> At;
    int Notches;
    ZVector2DT<int> To = ZVector2DT<int>();
  };
  const Case cases[] = {
      {"next-pushed", Press, PresetNext, {366, 64}, 0},
      {"dice-held", Press, DiceSwitch, {297, 464}, 0},
      {"pad-dragged", Drag, Pad, {297, 310}, 0, {357, 260}},
      {"units-wheel", Wheel, OutUnits, {486, 63}, 1},
      {"menu", Wheel, LimiterMenu, {171, 63}, -1},
      {"preset", Clicked, PresetNext, {366, 64}, 0},
  };
  for (const Case& c : cases) {
    Open(1.0);
    Paint();
    const ZBitmap initial = Paint();
    const ZRectT<int> inside(At(c.Control, 0, 0).x, At(c.Control, 0, 0).y, At(c.Control, 1, 1).x - 1,
                             At(c.Control, 1, 1).y - 1);
    EXPECT_TRUE(inside.Contains(c.At)) << c.Name << ": " << At(c.Control).x << "," << At(c.Control).y;
    Inject(E::MouseMove, c.At);
    switch (c.Type) {
      case Press: Inject(E::LeftButtonDown, c.At, E::ButtonLeft); break;
      case Clicked: Click(c.At); break;
      case Wheel:
        Inject(E::MouseWheel, c.At, 0, c.Notches * E::WheelStep);
        Inject(E::MouseMove, Away);
        break;
      case Drag:
        Inject(E::LeftButtonDown, c.At, E::ButtonLeft);
        Inject(E::MouseMove, c.To, E::ButtonLeft);
        Inject(E::LeftButtonUp, c.To);
        Inject(E::MouseMove, Away);
        // 60 pixels right and 50 up over the pad's 188-pixel field (its
        // 220 pixels less half the handle on each side) move the values
        // by the 200-pixel least travel; the pad's Y grows upwards.
        EXPECT_NEAR(Multi(2).GetValue(), 0.8, 1e-9);
        EXPECT_NEAR(Multi(3).GetValue(), 0.75, 1e-9);
        break;
    }
    if (c.Type == Clicked) {
      EXPECT_EQ(Narrow(Plugin->GetCustomPresetName(ZStringT<60>())), "Warm Room");
    }
    // As the host's tick does: the controls show their parameters' values.
    UpdateAll();
    const ZBitmap frame = Paint();
    EXPECT_GT(Differences(initial, frame), 0) << c.Name << " shows nothing";
    const int worst = WorstAgainstHost(Snapshots + "editor_host_" + c.Name + ".png", frame);
    EXPECT_GE(worst, 0) << c.Name << ": missing, or the sizes differ";
    EXPECT_LE(worst, 8) << c.Name;
    if (c.Type == Press) Inject(E::LeftButtonUp, c.At);
    Close();
  }
  ZFile::SystemPath::ResetForTesting();
}

}  // namespace
}  // namespace ZCustomEditorProductStatesTests
