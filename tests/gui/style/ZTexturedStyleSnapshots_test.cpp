// Committed pictures of the default skin: every control type the textured
// style paints, in every state (normal, highlighted, focused, clicked,
// disabled, inverted, colourised), side by side in one PNG per type under
// tests/data/fixtures/skin. A type whose painting draws no text must match
// its picture exactly; where text is drawn the font rasteriser's tolerance
// (2 per channel) applies. No state changes a pixel outside the control.
//
// To regenerate the pictures after an intended change of the skin or the
// painting, run
//   VANDRELL_UPDATE_SNAPSHOTS=1 zgui_tests --gtest_filter='TexturedSnapshots.*'
// which writes them into the source tree instead of comparing, then look
// at them before committing.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "gui/ZCaptionButton.h"
#include "gui/ZControlValue.h"
#include "gui/controls/ZButton.h"
#include "gui/controls/ZCheckBox.h"
#include "gui/controls/ZPanel.h"
#include "gui/controls/ZScrollBar.h"
#include "gui/controls/ZValueControls.h"
#include "gui/values/ZValueNumber.h"
#include "support/ZSkinnedStyleTest.h"
#include "support/ZSnapshotTest.h"

namespace ZTexturedStyleSnapshotsTests {
namespace {

using V = ZVector2DT<int>;
using R = ZRectT<int>;
using FloatValue = ZValueNumber<double, double, 0, 0>;

FloatValue* Ratio(double ratio) {
  auto* v = new FloatValue(ZTypeStorage<double>(0, 1), 0, 1);
  v->SetRatio(ratio);
  return v;
}

// The grey around each control in a picture.
constexpr int Margin = 4;

struct Kind {
  const char* Name;
  V Size;
  bool DrawsText;
  std::function<ZControl*(ZControl& window)> Make;
  // What the style and the layout do once the control is placed.
  std::function<void(ZTexturedStyle& style, ZControl& c)> Prepare = nullptr;
};

struct State {
  const char* Name;
  std::function<void(ZControl& window, ZControl& c)> Apply;
};

std::function<ZControl*(ZControl&)> Typed(ZControlType::Enum type) {
  return [type](ZControl& window) {
    auto* c = new ZControl(window, ZStringT<60>("C"));
    c->ControlType = type;
    c->ShowHoverState = true;
    return c;
  };
}

// The knob's text area, as the style's layout leaves it.
void KnobClientArea(ZTexturedStyle& style, ZControl& knob) {
  knob.ClientRect = style.GetRotatorDescriptor(knob).GetClientRect(style, knob);
}

const Kind Kinds[] = {
    {"window", V(48, 32), false, Typed(ZControlType::Window)},
    {"panel", V(64, 40), true,
     [](ZControl& w) {
       auto* panel = new ZPanel(w, ZStringT<60>("P"), 1);
       panel->CaptionType = ZCaptionType::Normal;
       panel->Caption = ZStringT<60>("Panel");
       return panel;
     },
     [](ZTexturedStyle& style, ZControl& panel) {
       style.InitControl(panel);
       auto* bar = static_cast<ZTexturedStyle::ControlCaptionInstance*>(
           panel.Tags.Get(ZTexturedStyle::CaptionInstanceTag));
       ASSERT_TRUE(bar && bar->CaptionPanel);
       bar->Update(style, panel);
       bar->CaptionPanel->DetectMinimalSize();
       bar->CaptionPanel->ExecuteLayout();
       bar->CaptionPanel->Dummy->ExecuteLayout();
     }},
    {"control", V(48, 32), false, Typed(ZControlType::Control)},
    {"display", V(48, 32), false, Typed(ZControlType::Display)},
    {"edit", V(48, 20), false, Typed(ZControlType::Edit)},
    {"button", V(48, 20), true, [](ZControl& w) { return new ZButton(w, ZStringT<60>("B"), ZContent("OK")); }},
    {"captionbutton", V(20, 20), false, Typed(ZControlType::CaptionButton)},
    {"checkbox", V(48, 20), true, [](ZControl& w) { return new ZCheckBox(w, ZStringT<60>("X"), ZContent("Box")); }},
    {"radiobutton", V(48, 20), true,
     [](ZControl& w) {
       auto* box = new ZCheckBox(w, ZStringT<60>("X"), ZContent("Radio"));
       box->Options |= ZCheckBox::RadioButton;
       return box;
     }},
    {"tracker", V(96, 16), true, 
     [](ZControl& w) { return new ZTracker(w, ZStringT<60>("T"), Ratio(0.4), 1); }},
    {"vtracker", V(18, 48), false,
     [](ZControl& w) {
       auto* t = new ZVTracker(w, ZStringT<60>("VT"));
       t->SetValue(Ratio(0.6), 1);
       return t;
     }},
    {"knob", V(56, 56), true,
     [](ZControl& w) {
       auto* k = new ZKnob(w, ZStringT<60>("K"), Ratio(0.3), 1);
       k->SetLabelContent(ZContent("Cut"));
       return k;
     },
     KnobClientArea},
    {"rotator", V(80, 60), true,
     [](ZControl& w) {
       auto* k = new ZRotator(w, ZStringT<60>("R"), Ratio(0.7), 1);
       k->SetLabelContent(ZContent("Mix"));
       return k;
     },
     KnobClientArea},
    {"hscrollbar", V(64, 16), false,
     [](ZControl& w) { return new ZScrollBar(w, ZStringT<60>("H"), ZOrientation::Horizontal, 0, 100, 30, 20); }},
    {"vscrollbar", V(16, 48), false,
     [](ZControl& w) { return new ZScrollBar(w, ZStringT<60>("V"), ZOrientation::Vertical, 0, 100, 30, 20); }},
    {"value", V(48, 20), false, Typed(ZControlType::Value)},
    {"switcher", V(48, 20), false, Typed(ZControlType::Switcher)},
    {"selector", V(48, 20), false, Typed(ZControlType::Selector)},
    {"progressbar", V(64, 16), true,
     [](ZControl& w) {
       auto* bar = new ZProgressBar(w, ZStringT<60>("P"));
       bar->Value = 40;
       bar->Maximum = 100;
       return bar;
     }},
    {"tabset", V(48, 20), false, Typed(ZControlType::TabSet)},
    {"menubar", V(48, 20), false, Typed(ZControlType::MenuBar)},
};

const State States[] = {
    {"normal", [](ZControl&, ZControl&) {}},
    {"highlighted", [](ZControl&, ZControl& c) { c.MouseInside = true; }},
    {"focused", [](ZControl& w, ZControl& c) { w.FocusedControl = &c; }},
    {"clicked",
     [](ZControl&, ZControl& c) {
       c.LeftPressed = true;
       if (auto* button = dynamic_cast<ZButton*>(&c)) button->ButtonFlags |= ZButton::PushedByMouse;
     }},
    {"disabled", [](ZControl&, ZControl& c) { c.Enabled = false; }},
    {"inverted",
     [](ZControl&, ZControl& c) {
       c.KeepInversion = true;
       c.Inverted = true;
     }},
    {"colourised", [](ZControl&, ZControl& c) { c.ColorizeValue = ZColor(200, 60, 40, 255); }},
};

class TexturedSnapshots : public ZSkinnedStyleTest {
protected:
  // The states of kind side by side, each a margin wider than the control
  // on every side.
  ZBitmap PaintStates(const Kind& kind) {
    const V cell(kind.Size.x + 2 * Margin, kind.Size.y + 2 * Margin);
    ZBitmap strip;
    strip.Create(V(cell.x * int(std::size(States)), cell.y));
    int column = 0;
    for (const State& state : States) {
      ZControl* c = Place(kind.Make(*Window), R(Margin, Margin, Margin + kind.Size.x - 1, Margin + kind.Size.y - 1));
      if (kind.Prepare) kind.Prepare(*Style, *c);
      state.Apply(*Window, *c);
      PaintWhole();
      for (int y = 0; y < cell.y; ++y)
        for (int x = 0; x < cell.x; ++x) strip.At(column * cell.x + x, y) = Frame.At(x, y);
      Window->FocusedControl = nullptr;
      delete c;
      ++column;
    }
    return strip;
  }
};

TEST_F(TexturedSnapshots, EveryControlTypeInEveryStateMatchesItsPictureAndStaysInsideItself) {
  UseDefaultSkin();
  const std::filesystem::path folder = std::filesystem::path(VANDRELL_TESTS_DIR) / "data/fixtures/skin";
  std::vector<std::string> names;
  for (const State& state : States) names.push_back(state.Name);
  for (const Kind& kind : Kinds) {
    SCOPED_TRACE(kind.Name);
    ZBitmap drawn = PaintStates(kind);
    // No state reaches outside the control.
    const int cellWidth = drawn.GetWidth() / int(std::size(States));
    for (size_t s = 1; s < std::size(States); ++s) {
      int outside = 0;
      for (int y = 0; y < drawn.GetHeight(); ++y)
        for (int x = 0; x < cellWidth; ++x) {
          const bool inside = x >= Margin && x < Margin + kind.Size.x && y >= Margin && y < Margin + kind.Size.y;
          outside += !inside && !(drawn.At(int(s) * cellWidth + x, y) == drawn.At(x, y));
        }
      EXPECT_EQ(outside, 0) << States[s].Name;
    }
    ZExpectSnapshot(drawn, folder / (std::string(kind.Name) + ".png"), names, kind.DrawsText ? 2 : 0);
  }
}

}  // namespace
}  // namespace ZTexturedStyleSnapshotsTests
