// Committed pictures of the default skin: every control type the textured
// style paints, in every state (normal, highlighted, focused, clicked,
// disabled, inverted, colourised), side by side in one PNG per type under
// tests/data/fixtures/skin. A type whose painting draws no text must match
// its picture exactly; where text is drawn the font rasteriser's tolerance
// (2 per channel) applies. No state changes a pixel outside the control,
// and every state changes some pixel inside it, but for the states listed
// as painted like normal with their reason.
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
#include "gui/controls/ZEdit.h"
#include "gui/controls/ZPanel.h"
#include "gui/controls/ZScrollBar.h"
#include "gui/controls/ZSelector.h"
#include "gui/controls/ZValueControls.h"
#include "gui/values/ZValueList.h"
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
       panel->ShowHoverState = true;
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
    {"edit", V(48, 20), true, [](ZControl& w) { return new ZEdit(w, ZStringT<60>("E"), ZStringT<60>("Text")); }},
    {"button", V(48, 20), true, [](ZControl& w) { return new ZButton(w, ZStringT<60>("B"), ZContent("OK")); }},
    {"captionbutton", V(20, 20), false,
     [](ZControl& w) {
       auto* button = new ZButton(w, ZStringT<60>("CB"), ZContent(ZStdIcon::close));
       button->ControlType = ZControlType::CaptionButton;
       return button;
     }},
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
    {"value", V(48, 20), true, [](ZControl& w) { return new ZValueButton(w, ZStringT<60>("V"), Ratio(0.5), 1); }},
    {"switcher", V(48, 20), true,
     [](ZControl& w) {
       // A switcher shows no hover unless asked to.
       auto* switcher = new ZSwitcher(w, ZStringT<60>("S"), Ratio(0.5), 1);
       switcher->ShowHoverState = true;
       return switcher;
     }},
    {"selector", V(48, 20), true,
     [](ZControl& w) {
       static const char* const names[] = {"A", "B"};
       static const char* const* table = names;
       auto* list = new ZValueStaticStringList;
       list->SetNamesReference(&table);
       list->Count = 2;
       list->SetAvailableValue(1);
       auto* selector = new ZSelector(w, ZStringT<60>("Sel"), list, 1, 1);
       selector->ShowHoverState = true;  // none of its own either
       return selector;
     },
     // Its items take their places when it is initialised.
     [](ZTexturedStyle&, ZControl& selector) { selector.InitializeControl(); }},
    {"progressbar", V(64, 16), true,
     [](ZControl& w) {
       // As a definition makes it; hover shown so that the test reaches
       // that state (a definition's bar lets the mouse through).
       auto* bar = new ZProgressBar(w, ZStringT<60>("P"));
       bar->ControlType = ZControlType::ProgressBar;
       bar->ShowHoverState = true;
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

// The states that look like normal, and why.
const struct {
  const char* Kind;
  const char* State;
  const char* Reason;
} SameAsNormal[] = {
    // Inversion only recolours what a control paints over its background
    // (texts, marks, items); these paint nothing of their own here.
    {"window", "inverted", "no content of its own"},
    {"panel", "inverted", "its caption is the caption bar's, which inverts by its own painter"},
    {"control", "inverted", "no content of its own"},
    {"display", "inverted", "no content of its own"},
    {"hscrollbar", "inverted", "a scroll bar draws no content"},
    {"vscrollbar", "inverted", "a scroll bar draws no content"},
    {"tabset", "inverted", "its tabs are painted by the tab set, not here"},
    {"menubar", "inverted", "its items are painted by the menu bar, not here"},
};

bool PaintedLikeNormal(const char* kind, const char* state) {
  for (const auto& same : SameAsNormal)
    if (std::string(same.Kind) == kind && std::string(same.State) == state) return true;
  return false;
}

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
      // Every state has a look of its own, but where the table says why not.
      int inside = 0;
      for (int y = Margin; y < Margin + kind.Size.y; ++y)
        for (int x = Margin; x < Margin + kind.Size.x; ++x)
          inside += !(drawn.At(int(s) * cellWidth + x, y) == drawn.At(x, y));
      if (PaintedLikeNormal(kind.Name, States[s].Name))
        EXPECT_EQ(inside, 0) << States[s].Name << " is listed as painted like normal";
      else
        EXPECT_GT(inside, 0) << States[s].Name << " is painted like normal";
    }
    ZExpectSnapshot(drawn, folder / (std::string(kind.Name) + ".png"), names, kind.DrawsText ? 2 : 0);
  }
}

}  // namespace
}  // namespace ZTexturedStyleSnapshotsTests
