// Committed pictures of the default skin: every control type the textured
// style paints, in every state (normal, highlighted, focused, clicked,
// disabled, inverted, colourised), side by side in one PNG per type under
// tests/data/fixtures/skin. Each control is made as a window makes it: its
// definition element (placement and minimal size) read by the control,
// placed into a layout built from its own element, and sized and placed by
// the window's first initialisation. No text pixel lies under a control's
// own moving parts or outside its text box. A type whose painting draws no text must match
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
#include "data/ZXmlItem.h"
#include "gui/ZControlValue.h"
#include "gui/controls/ZButton.h"
#include "gui/controls/ZCheckBox.h"
#include "gui/controls/ZEdit.h"
#include "gui/controls/ZPanel.h"
#include "gui/controls/ZScrollBar.h"
#include "gui/controls/ZSelector.h"
#include "gui/controls/ZValueControls.h"
#include "gui/definitions/ZControlXmlLoader.h"
#include "gui/values/ZValueList.h"
#include "gui/values/ZValueNumber.h"
#include "gui/views/ZMenuBar.h"
#include "gui/views/ZTabSet.h"
#include "support/ZSkinnedStyleTest.h"
#include "support/ZSnapshotTest.h"
#include "support/ZTextContrastDrawer.h"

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

// The grey around each control in a picture (the layout's border).
constexpr int Margin = 4;

// Which parts of a control its texts must keep clear of.
enum class Parts {
  Box,      // the control's own rectangle only
  Check,    // the box or circle left of the label
  Tracker,  // the track the handle moves along; texts in the value box
  VTracker, // the same, the box below the track
  Knob,     // the knob and its pointer; the name above the value box, the value in it
};

using Attributes = std::vector<std::pair<const char*, const char*>>;

struct Kind {
  const char* Name;
  // The attributes of its definition element: what a window's definition
  // gives the control (its minimal client size, its layout ratios).
  Attributes Definition;
  bool DrawsText;
  std::function<ZControl*(ZControl& window)> Make;
  // What the style and the layout do once the control is placed.
  std::function<void(ZTexturedStyle& style, ZControl& c)> Prepare = nullptr;
  Parts Keep = Parts::Box;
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

// A definition element's sizes: the minimal client size where the control
// has none of its own to give, and layout ratios 0 so that the layout keeps
// it at its minimal size, as a window's row of controls does.
Attributes Sized(const char* x = nullptr, const char* y = nullptr) {
  Attributes a = {{"layoutratiox", "0"}, {"layoutratioy", "0"}};
  if (x) a.push_back({"minclientsizex", x});
  if (y) a.push_back({"minclientsizey", y});
  return a;
}

Attributes Scroll(const char* vertical) {
  Attributes a = Sized(vertical[0] == '0' ? "64" : "16", vertical[0] == '0' ? "16" : "48");
  for (const auto& pair : Attributes{{"vertical", vertical}, {"mmin", "0"}, {"mmax", "100"}, {"position", "30"},
                                     {"pagesize", "20"}})
    a.push_back(pair);
  return a;
}

const Kind Kinds[] = {
    {"window", Sized("48", "32"), false, Typed(ZControlType::Window)},
    {"panel", Sized("64", "24"), true,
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
    {"control", Sized("48", "32"), false, Typed(ZControlType::Control)},
    {"display", Sized("48", "32"), false, Typed(ZControlType::Display)},
    {"edit", Sized("48"), true, [](ZControl& w) { return new ZEdit(w, ZStringT<60>("E"), ZStringT<60>("Text")); }},
    {"button", Sized("40"), true, [](ZControl& w) { return new ZButton(w, ZStringT<60>("B"), ZContent("OK")); }},
    {"captionbutton", Sized(), false,
     [](ZControl& w) {
       auto* button = new ZButton(w, ZStringT<60>("CB"), ZContent(ZStdIcon::close));
       button->ControlType = ZControlType::CaptionButton;
       return button;
     }},
    {"checkbox", Sized(), true, [](ZControl& w) { return new ZCheckBox(w, ZStringT<60>("X"), ZContent("Box")); },
     nullptr, Parts::Check},
    {"radiobutton", Sized(), true,
     [](ZControl& w) {
       auto* box = new ZCheckBox(w, ZStringT<60>("X"), ZContent("Radio"));
       box->Options |= ZCheckBox::RadioButton;
       return box;
     },
     nullptr, Parts::Check},
    {"tracker", Sized("120"), true, [](ZControl& w) { return new ZTracker(w, ZStringT<60>("T"), Ratio(0.4), 1); },
     nullptr, Parts::Tracker},
    {"vtracker", Sized(nullptr, "64"), true,
     [](ZControl& w) {
       auto* t = new ZVTracker(w, ZStringT<60>("VT"));
       t->SetValue(Ratio(0.6), 1);
       return t;
     },
     nullptr, Parts::VTracker},
    {"knob", Sized(), true,
     [](ZControl& w) {
       auto* k = new ZKnob(w, ZStringT<60>("K"), Ratio(0.3), 1);
       k->SetLabelContent(ZContent("Cut"));
       return k;
     },
     nullptr, Parts::Knob},
    {"rotator", Sized(), true,
     [](ZControl& w) {
       auto* k = new ZRotator(w, ZStringT<60>("R"), Ratio(0.7), 1);
       k->SetLabelContent(ZContent("Mix"));
       return k;
     },
     nullptr, Parts::Knob},
    // A scroll bar's definition gives its orientation and range.
    {"hscrollbar", Scroll("0"), false,
     [](ZControl& w) { return new ZScrollBar(w, ZStringT<60>("H"), ZOrientation::Horizontal, 0, 100, 30, 20); }},
    {"vscrollbar", Scroll("1"), false,
     [](ZControl& w) { return new ZScrollBar(w, ZStringT<60>("V"), ZOrientation::Vertical, 0, 100, 30, 20); }},
    {"value", Sized("48"), true, [](ZControl& w) { return new ZValueButton(w, ZStringT<60>("V"), Ratio(0.5), 1); }},
    {"switcher", Sized("48"), true,
     [](ZControl& w) {
       // A switcher shows no hover unless asked to.
       auto* switcher = new ZSwitcher(w, ZStringT<60>("S"), Ratio(0.5), 1);
       switcher->ShowHoverState = true;
       return switcher;
     }},
    {"selector", Sized(), true,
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
     }},
    {"progressbar", Sized("64", "12"), true,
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
    {"tabset", Sized(), true,
     [](ZControl& w) {
       auto* tabs = new ZTabSet(w, ZStringT<60>("TS"), 0);
       tabs->Options = ZTabSet::FitAllButtons;
       tabs->ShowHoverState = true;
       for (const char* text : {"Input", "EQ", "Output"}) tabs->AddButton(ZContent(ZStringT<60>(text)), nullptr);
       return tabs;
     }},
    {"menubar", Sized("120"), true,
     [](ZControl& w) {
       auto* bar = new ZMenuBar(w, ZStringT<60>("MB"));
       bar->ShowHoverState = true;
       for (const char* text : {"File", "Edit", "Help"}) bar->AddItem(ZContent(ZStringT<60>(text)), nullptr);
       return bar;
     }},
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

// The software drawer that also notes where each text it draws puts ink:
// one mask per text, in the frame's pixels, within the clip of the moment.
// It notes the contrast of each text too (ZTextContrastDrawer).
class TextFootprintDrawer : public ZTextContrastDrawer {
public:
  explicit TextFootprintDrawer(ZBitmap* target) : ZTextContrastDrawer(target) { ZTextContrastDrawer::Noting = false; }
  void AlignedTextOutCore(ZFont& font, ZRectT<int> rect, const ZStringT<60>& text, ZSet<char> flags, ZColor colour,
                          ZColorOp::Enum op) override {
    ZTextContrastDrawer::Noting = Noting;
    ZTextContrastDrawer::AlignedTextOutCore(font, rect, text, flags, colour, op);
    if (!Noting) return;
    ZBitmap ink;
    ink.Create(V(Canvas->GetWidth(), Canvas->GetHeight()));
    ink.Fill(ZColor(0, 0, 0, 255));
    ZDrawerToZBitmap scratch(&ink);
    scratch.SetClipRect(GetClipRect());
    scratch.ZDrawerToZBitmap::AlignedTextOutCore(font, rect, text, flags, ZColor(255, 255, 255, 255),
                                                 ZColorOp::AlphaBlend);
    std::vector<bool> mask(size_t(ink.GetWidth()) * size_t(ink.GetHeight()));
    for (int y = 0; y < ink.GetHeight(); ++y)
      for (int x = 0; x < ink.GetWidth(); ++x) mask[size_t(y) * size_t(ink.GetWidth()) + size_t(x)] = ink.At(x, y).R > 0;
    Texts.push_back(std::move(mask));
  }
  bool Noting = false;
  std::vector<std::vector<bool>> Texts;
};

// Counts the text pixels of mask inside (or, with outside set, outside) r.
int InkIn(const std::vector<bool>& mask, int width, R r, bool outside = false) {
  int n = 0;
  for (size_t i = 0; i < mask.size(); ++i) {
    if (!mask[i]) continue;
    const int x = int(i % size_t(width)), y = int(i / size_t(width));
    const bool in = x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
    n += in != outside;
  }
  return n;
}

R Moved(R r, V by) { return R(r.left + by.x, r.top + by.y, r.right + by.x, r.bottom + by.y); }

class TexturedSnapshots : public ZSkinnedStyleTest {
protected:
  void SetUp() override {
    ZSkinnedStyleTest::SetUp();
    // Room for the widest control's laid-out size (the tab set's tabs).
    Frame.Create({320, 100});
    System->Drawer = &Footprints;
  }

  // Builds the kind as a window's definition would: a layout from its
  // element, the control reading its own element and placed into that
  // layout, then the window's first initialisation lays it out.
  ZControl* Build(const Kind& kind) {
    MakeWindow();
    Window->Size = V(Frame.GetWidth(), Frame.GetHeight());
    ZXmlItem layout{ZStringT<60>("left")};
    ZSetText(layout, {{"layoutborderx", "4"}, {"layoutbordery", "4"}});
    ZControlXmlLoader::Creator* creator = ZGetControlXmlLoader().GetCreator(layout);
    EXPECT_NE(creator, nullptr);
    creator->Create(*Window, layout, 0);
    ZControl* c = kind.Make(*Window);
    ZXmlItem element{ZStringT<60>(kind.Name)};
    ZSetText(element, kind.Definition);
    c->LoadDefinition(element);
    ZControlXmlLoader::Place(*Window, *c, element);
    Window->Initialized = false;
    Window->FirstInitialize();
    if (kind.Prepare) kind.Prepare(*Style, *c);
    return c;
  }
  static void ZSetText(ZXmlItem& item, const Attributes& attributes) {
    for (const auto& [key, value] : attributes) item.SetAttribute(ZStringAndHashT<24>(key), ZVariant(ZStringT<60>(value)));
  }

  // The texts of c (painted last into Frame) against the parts they must
  // keep clear of; failures name the state.
  void CheckTexts(const Kind& kind, ZControl& c, const char* state) {
    const int width = Frame.GetWidth();
    const V at = c.TotalPos;
    const V size = c.GetEffectiveSize();
    const R whole(at.x, at.y, at.x + size.x - 1, at.y + size.y - 1);
    const auto& texts = Footprints.Texts;
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(InkIn(texts[i], width, whole, true), 0) << state << ": text " << i << " outside the control";
    switch (kind.Keep) {
      case Parts::Box:
        break;
      case Parts::Check: {
        // The mark is the "on" painter's width from the left edge.
        const int box = Style->CheckBox.On.Painters[0].PainterDefaults.Width;
        for (size_t i = 0; i < texts.size(); ++i)
          EXPECT_EQ(InkIn(texts[i], width, R(whole.left, whole.top, whole.left + box - 1, whole.bottom)), 0)
              << state << ": text over the mark";
        break;
      }
      case Parts::Tracker:
      case Parts::VTracker: {
        const bool vertical = kind.Keep == Parts::VTracker;
        const R button = Moved(vertical ? Style->GetVTrackerButtonArea(static_cast<ZVTracker&>(c))
                                        : Style->GetTrackerButtonArea(static_cast<ZTracker&>(c)),
                               at);
        ASSERT_TRUE(button.left <= button.right && button.top <= button.bottom) << "no value box";
        // The track: left of the box, or above it.
        const R track = vertical ? R(whole.left, whole.top, whole.right, button.top - 1)
                                 : R(whole.left, whole.top, button.left - 1, whole.bottom);
        EXPECT_FALSE(texts.empty()) << state;
        for (size_t i = 0; i < texts.size(); ++i) {
          EXPECT_EQ(InkIn(texts[i], width, button, true), 0) << state << ": value text outside its box";
          EXPECT_EQ(InkIn(texts[i], width, track), 0) << state << ": value text over the track";
        }
        break;
      }
      case Parts::Knob: {
        ZTexturedStyle::RotatorDescriptor& d = Style->GetRotatorDescriptor(c);
        const R client = c.ClientRect;
        const V border = Style->GetBorderSize(c.ControlType, false);
        const int l = client.left + 1 - Style->ConvertStandardX(border.x);
        const int m = client.top - Style->ConvertStandardY(border.y);
        const int t = (m + l - 1 + m) / 2;
        const int j = Style->ConvertStandardY(d.ValueButton.Painters[0].PainterDefaults.Height);
        const int top = t - j / 2 + d.ValueButtonOffsetY;
        const R box = Moved(R(l - 1 + d.ValueButtonOffsetX, top, size.x - 1, top + j - 1), at);
        const R knob = Moved(R(0, m, l - 2, m + l - 1), at);
        // Painted in this order: the name, then the value.
        ASSERT_EQ(texts.size(), 2u) << state;
        EXPECT_GT(InkIn(texts[0], width, whole), 0) << state << ": no name";
        EXPECT_EQ(InkIn(texts[0], width, box), 0) << state << ": name over the value box";
        EXPECT_EQ(InkIn(texts[1], width, box, true), 0) << state << ": value outside its box";
        for (size_t i = 0; i < texts.size(); ++i)
          EXPECT_EQ(InkIn(texts[i], width, knob), 0) << state << ": text over the knob";
        break;
      }
    }
  }

  // The states of kind side by side, each with a margin around the control
  // as the layout placed it; size is the control's laid-out size.
  ZBitmap PaintStates(const Kind& kind, V& size) {
    ZBitmap strip;
    V cell;
    int column = 0;
    for (const State& state : States) {
      ZControl* c = Build(kind);
      if (column == 0) {
        size = c->GetEffectiveSize();
        cell = V(size.x + 2 * Margin, size.y + 2 * Margin);
        strip.Create(V(cell.x * int(std::size(States)), cell.y));
      }
      EXPECT_EQ(c->GetEffectiveSize(), size) << state.Name << " is laid out otherwise";
      state.Apply(*Window, *c);
      Footprints.Texts.clear();
      Footprints.ZTextContrastDrawer::Texts.clear();
      Footprints.Noting = true;
      PaintWhole();
      Footprints.Noting = false;
      CheckTexts(kind, *c, state.Name);
      // An enabled control's text can be read in every state the user
      // meets (highlighted, focused, clicked too). Not checked: disabled
      // (greyed on purpose), colourised (the strip's test red) and inverted
      // (the flag a light ground sets, forced here over the dark skin).
      const std::string name = state.Name;
      if (name != "disabled" && name != "colourised" && name != "inverted")
        ExpectReadableTexts(Footprints.ZTextContrastDrawer::Texts, std::string(kind.Name) + " " + state.Name);
      const V at(c->TotalPos.x - Margin, c->TotalPos.y - Margin);
      for (int y = 0; y < cell.y; ++y)
        for (int x = 0; x < cell.x; ++x) strip.At(column * cell.x + x, y) = Frame.At(at.x + x, at.y + y);
      Window->FocusedControl = nullptr;
      Window.reset();
      ++column;
    }
    return strip;
  }

  TextFootprintDrawer Footprints{&Frame};
};

TEST_F(TexturedSnapshots, EveryControlTypeInEveryStateMatchesItsPictureAndStaysInsideItself) {
  UseDefaultSkin();
  const std::filesystem::path folder = std::filesystem::path(VANDRELL_TESTS_DIR) / "data/fixtures/skin";
  std::vector<std::string> names;
  for (const State& state : States) names.push_back(state.Name);
  for (const Kind& kind : Kinds) {
    SCOPED_TRACE(kind.Name);
    V size;
    ZBitmap drawn = PaintStates(kind, size);
    // No state reaches outside the control.
    const int cellWidth = drawn.GetWidth() / int(std::size(States));
    for (size_t s = 1; s < std::size(States); ++s) {
      int outside = 0;
      for (int y = 0; y < drawn.GetHeight(); ++y)
        for (int x = 0; x < cellWidth; ++x) {
          const bool inside = x >= Margin && x < Margin + size.x && y >= Margin && y < Margin + size.y;
          outside += !inside && !(drawn.At(int(s) * cellWidth + x, y) == drawn.At(x, y));
        }
      EXPECT_EQ(outside, 0) << States[s].Name;
      // Every state has a look of its own, but where the table says why not.
      int inside = 0;
      for (int y = Margin; y < Margin + size.y; ++y)
        for (int x = Margin; x < Margin + size.x; ++x)
          inside += !(drawn.At(int(s) * cellWidth + x, y) == drawn.At(x, y));
      if (PaintedLikeNormal(kind.Name, States[s].Name))
        EXPECT_EQ(inside, 0) << States[s].Name << " is listed as painted like normal";
      else
        EXPECT_GT(inside, 0) << States[s].Name << " is painted like normal";
    }
    ZExpectSnapshot(drawn, folder / (std::string(kind.Name) + ".png"), names, kind.DrawsText ? 2 : 0);
  }
}

// The skin's red marks a list's current entry (a value's pop-up list); it
// reads on the pop-up's own fill, in the skin's colours and in the tinted
// ones the product gives it.
TEST_F(TexturedSnapshots, TheRedOfACurrentEntryReadsOnAPopUpsFill) {
  struct Case {
    const char* Name;
    std::vector<std::pair<const char*, const char*>> MainColors;
  };
  const Case cases[] = {
      {"default", {}},
      {"product", {{"MainColor0", "A0643CFF"}, {"MainColor1", "9C8266FF"}, {"MainColor2", "E2DDD6FF"},
                   {"MainColor3", "F4944AFF"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Window.reset();
    auto* library = new ZResourceLibrary;  // the style takes it
    library->Load(ZGlobalsInstance.ResourceLibrary.Get(ZStringT<60>("zstyle")).GetStream());
    ZXmlItem defaults(ZStringT<60>("D"));
    for (const auto& [key, value] : c.MainColors)
      defaults.SetAttribute(ZStringAndHashT<24>(ZStringT<60>(key)), ZVariant(ZStringT<60>(value)));
    *library += defaults;
    Style = std::make_unique<ZTexturedStyle>();
    Style->SetResourceLibrary(*library);
    ZXmlItem settings(ZStringT<60>("StyleConfiguration"));
    Style->LoadConfiguration(settings);
    Style->Initialize(*Module);
    MakeWindow();
    Frame.Fill(ZColor(40, 40, 40, 255));
    Style->MenuPainter.Paint(*Window, Drawer, *Style, ZRectT<int>(0, 0, Width - 1, Height - 1), ZControlState::Set());
    const ZColor fill = Frame.At(Width / 2, Height / 2);
    EXPECT_GE(ZContrastRatio(Style->Colors[ZStdColor::Red], fill), 4.5)
        << "red (" << int(Style->Colors[ZStdColor::Red].R) << ", " << int(Style->Colors[ZStdColor::Red].G) << ", "
        << int(Style->Colors[ZStdColor::Red].B) << ") over (" << int(fill.R) << ", " << int(fill.G) << ", "
        << int(fill.B) << ")";
  }
}

}  // namespace
}  // namespace ZTexturedStyleSnapshotsTests
