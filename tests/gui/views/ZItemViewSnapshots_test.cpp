// Committed pictures of the item views with the default skin: each view in
// its states side by side, one PNG per view under
// tests/data/fixtures/skin/views. Every state is a fresh view in a fresh
// window, laid out by the window's own first initialisation. Texts are
// drawn, so the font rasteriser's tolerance (2 per channel) applies.
//
// To regenerate the pictures after an intended change of the views, the
// skin or the painting, run
//   VANDRELL_UPDATE_SNAPSHOTS=1 zgui_tests --gtest_filter='ItemViewSnapshots.*'
// and look at them before committing.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/views/ZListBox.h"
#include "gui/views/ZMenu.h"
#include "gui/views/ZMenuBar.h"
#include "gui/views/ZSplitter.h"
#include "gui/views/ZTabSet.h"
#include "gui/views/ZTreeControl.h"
#include "gui/controls/ZPanel.h"
#include "support/ZSkinnedStyleTest.h"
#include "support/ZSnapshotTest.h"

namespace ZItemViewSnapshotsTests {
namespace {

using V = ZVector2DT<int>;
using R = ZRectT<int>;

constexpr int Margin = 4;

struct State {
  const char* Name;
  // Builds the view in the window; Apply then sets the state once laid out.
  std::function<ZControl*(ZControl& window)> Make;
  std::function<void(ZControl& window, ZControl& view)> Apply = nullptr;
};

// --- List boxes: rows normal, current, checked, undetermined and disabled.

ZListBox* Rows(ZControl& window, bool checks, int current = 1) {
  auto* box = new ZListBox(window, ZStringT<60>("L"));
  const char* texts[] = {"Normal", "Current", "Checked", "Mixed", "Disabled", "Sixth", "Seventh", "Eighth"};
  for (const char* text : texts) {
    auto* item = new ZListBoxItem;
    item->Content = ZContent(ZStringT<60>(text));
    box->GetItems().Add(item);
  }
  box->SetChecksShown(checks);
  box->GetItem(2).Check = 1;
  box->GetItem(3).Check = 2;
  box->GetItem(4).Enabled = 0;
  box->GetItem(5).HasCheckBox = 0;
  box->Current = box->Anchor = current;
  return box;
}

const State ListBoxStates[] = {
    {"plain", [](ZControl& w) { return Rows(w, false); }},
    {"checks", [](ZControl& w) { return Rows(w, true); }},
    {"focused", [](ZControl& w) { return Rows(w, true); },
     [](ZControl& w, ZControl& c) { w.FocusedControl = &c; }},
    {"multiselect",
     [](ZControl& w) {
       ZListBox* box = Rows(w, true, 2);
       box->SetOption(ZListBox::MultiSelect, true);
       box->GetItem(1).Selected = box->GetItem(2).Selected = 1;
       return box;
     }},
    {"columns",
     [](ZControl& w) {
       ZListBox* box = Rows(w, false, 3);
       box->ColumnCount = 2;
       return box;
     }},
    {"scrolled", [](ZControl& w) { return Rows(w, true, 6); },
     [](ZControl&, ZControl& c) { static_cast<ZListBox&>(c).SetFirstVisible(3); }},
    {"disabled", [](ZControl& w) { return Rows(w, true); }, [](ZControl&, ZControl& c) { c.Enabled = false; }},
};

// --- Tab sets: the selected tab, a hovered one, and the layouts.

ZTabSet* Tabs(ZControl& window, int count, uint8 options = ZTabSet::EnableButtons) {
  auto* tabs = new ZTabSet(window, ZStringT<60>("T"), 0);
  tabs->Options = options;
  const char* texts[] = {"Input", "EQ", "Dynamics", "Output", "Meters", "Settings"};
  for (int i = 0; i < count; ++i) tabs->AddButton(ZContent(ZStringT<60>(texts[i])), nullptr);
  return tabs;
}

void Select(ZControl& c, int position) {
  static_cast<ZTabSet&>(c).SetSelected(ZTypeStorage<int, int>(position, 1), 0);
}

const State TabSetStates[] = {
    {"first", [](ZControl& w) { return Tabs(w, 3); }},
    {"hovered",
     [](ZControl& w) { return Tabs(w, 3); },
     [](ZControl&, ZControl& c) {
       Select(c, 1);
       static_cast<ZTabSet&>(c).HoverPosition = 2;
     }},
    {"fitall", [](ZControl& w) { return Tabs(w, 3, ZTabSet::FitAllButtons); }, [](ZControl&, ZControl& c) { Select(c, 2); }},
    {"equal", [](ZControl& w) { return Tabs(w, 3, ZTabSet::FitAllButtons | ZTabSet::EqualButtons); }},
    {"scrolling", [](ZControl& w) { return Tabs(w, 6); }, [](ZControl&, ZControl& c) { Select(c, 4); }},
    {"disabled", [](ZControl& w) { return Tabs(w, 3); }, [](ZControl&, ZControl& c) { c.Enabled = false; }},
};

// Vertical tabs are a layout of the fit-all mode.
constexpr uint8 Stacked = ZTabSet::VerticalTabs | ZTabSet::FitAllButtons;
const State VerticalTabSetStates[] = {
    {"first", [](ZControl& w) { return Tabs(w, 3, Stacked); }},
    {"hovered", [](ZControl& w) { return Tabs(w, 3, Stacked); },
     [](ZControl&, ZControl& c) {
       Select(c, 1);
       static_cast<ZTabSet&>(c).HoverPosition = 2;
     }},
    {"equal", [](ZControl& w) { return Tabs(w, 3, Stacked | ZTabSet::EqualButtons); }, [](ZControl&, ZControl& c) { Select(c, 2); }},
    {"disabled", [](ZControl& w) { return Tabs(w, 3, Stacked); }, [](ZControl&, ZControl& c) { c.Enabled = false; }},
};

// --- Splitters: a 2 x 2 grid of panels, still and with a bar dragged.

ZSplitter* Grid(ZControl& window) {
  auto* splitter = new ZSplitter(window, ZStringT<60>("S"), 0);
  splitter->SetCount(V(2, 2));
  for (int i = 0; i < 4; ++i) splitter->SetCell(V(i % 2, i / 2), new ZPanel(*splitter, ZStringT<60>("P"), 1));
  return splitter;
}

const State SplitterStates[] = {
    {"still", Grid},
    {"column", Grid, [](ZControl&, ZControl& c) { static_cast<ZSplitter&>(c).DraggedColumn = 0; }},
    {"row", Grid, [](ZControl&, ZControl& c) { static_cast<ZSplitter&>(c).DraggedRow = 0; }},
};

// --- Pop-up menus: a window of their own, painted where they are shown.
// Rows with an icon, a sub-menu's arrow, a separator, a disabled row; the
// current row is the selected one.

ZMenu* Menu(ZControl& window, int current) {
  auto* menu = new ZMenu(window, ZStringT<60>("M"));
  menu->AddItem(new ZMenuItem(ZStringT<60>("Open"), ZStdIcon::load, 1, 0));
  auto* recent = new ZMenuItem(ZStringT<60>("Recent"), ZStdIcon::Enum(-1), 2, 0);
  recent->SubMenu = new ZMenu(*menu, ZStringT<60>("Sub"));
  recent->OwnsSubMenu = true;
  static_cast<ZMenu*>(recent->SubMenu)->AddItem(new ZMenuItem(ZStringT<60>("a.wav"), ZStdIcon::Enum(-1), 21, 0));
  menu->AddItem(recent);
  menu->AddSeparator();
  auto* disabled = new ZMenuItem(ZStringT<60>("Disabled"), ZStdIcon::save, 3, 0);
  disabled->Enabled = 0;
  menu->AddItem(disabled);
  menu->AddItem(new ZMenuItem(ZStringT<60>("Quit"), ZStdIcon::Enum(-1), 4, 1));
  menu->Current = current;
  return menu;
}

const State MenuStates[] = {
    {"first", [](ZControl& w) -> ZControl* { return Menu(w, 0); }},
    {"selected", [](ZControl& w) -> ZControl* { return Menu(w, 4); }},
};

// --- Menu bars: at rest and with a row selected.

ZMenuBar* Bar(ZControl& window) {
  auto* bar = new ZMenuBar(window, ZStringT<60>("B"));
  for (const char* text : {"File", "Edit", "Help"}) bar->AddItem(ZContent(ZStringT<60>(text)), nullptr);
  return bar;
}

const State MenuBarStates[] = {
    {"rest", Bar},
    {"selected", Bar, [](ZControl&, ZControl& c) { static_cast<ZMenuBar&>(c).SelectedRow = 1; }},
};

// --- Trees: lines, open and closed crosses, check boxes in their three
// states, a disabled item and the selected row.

ZTreeControl* Tree(ZControl& window, bool checks) {
  auto* tree = new ZTreeControl(window, ZStringT<60>("Tr"));
  tree->CreateRoot();
  tree->Root->Content = ZContent(ZStringT<60>("Effects"));
  auto add = [](ZTreeControlItem* parent, const char* text) {
    auto* item = new ZTreeControlItem;
    item->Content = ZContent(ZStringT<60>(text));
    parent->AddChild(item);
    return item;
  };
  ZTreeControlItem* dynamics = add(tree->Root, "Dynamics");
  add(dynamics, "Compressor")->SetCheck(1);
  add(dynamics, "Gate")->SetCheck(2);
  ZTreeControlItem* filters = add(tree->Root, "Filters");
  add(filters, "Low pass");
  filters->SetOpen(false);
  ZTreeControlItem* off = add(tree->Root, "Disabled");
  off->SetFlag(ZListItemState::Enabled, false);
  tree->SetChecksShown(checks);
  tree->SetSelectedItem(dynamics->GetChild(1), 0);
  return tree;
}

const State TreeStates[] = {
    {"lines", [](ZControl& w) -> ZControl* { return Tree(w, false); }},
    {"checks", [](ZControl& w) -> ZControl* { return Tree(w, true); }},
    {"focused", [](ZControl& w) -> ZControl* { return Tree(w, true); },
     [](ZControl& w, ZControl& c) { w.FocusedControl = &c; }},
};

struct View {
  const char* Name;
  V Size;
  const State* States;
  size_t Count;
};

template <size_t N>
View Of(const char* name, V size, const State (&states)[N]) {
  return View{name, size, states, N};
}

class ItemViewSnapshots : public ZSkinnedStyleTest {
protected:
  // Room for the widest strip's views.
  void SetUp() override {
    ZSkinnedStyleTest::SetUp();
    Frame.Create({320, 160});
  }
  // The states of view side by side, each with a margin around the view.
  ZBitmap PaintStates(const View& view) {
    const V cell(view.Size.x + 2 * Margin, view.Size.y + 2 * Margin);
    ZBitmap strip;
    strip.Create(V(cell.x * int(view.Count), cell.y));
    for (size_t s = 0; s < view.Count; ++s) {
      const State& state = view.States[s];
      MakeWindow();
      ZControl* made = state.Make(*Window);
      if (auto* menu = dynamic_cast<ZMenu*>(made)) {
        // A menu is its own window: shown at the origin, painted alone.
        std::unique_ptr<ZMenu> owned(menu);
        const int current = menu->Current;
        menu->ShowMenu(0, 0, nullptr);
        menu->FirstInitialize();
        menu->Current = current;
        if (state.Apply) state.Apply(*Window, *menu);
        Frame.Fill(ZColor(40, 40, 40, 255));
        menu->WholeFramePainting = true;
        menu->PerformPaintDispatch();
        menu->WholeFramePainting = false;
        for (int y = 0; y < cell.y; ++y)
          for (int x = 0; x < cell.x; ++x)
            strip.At(int(s) * cell.x + x, y) = x >= Margin && y >= Margin && x - Margin < menu->Size.x &&
                                                       y - Margin < menu->Size.y
                                                   ? Frame.At(x - Margin, y - Margin)
                                                   : ZColor(40, 40, 40, 255);
        owned.reset();
        Window.reset();
        continue;
      }
      ZControl* c = Place(made, R(Margin, Margin, Margin + view.Size.x - 1, Margin + view.Size.y - 1));
      Window->Initialized = false;
      Window->FirstInitialize();
      if (state.Apply) state.Apply(*Window, *c);
      PaintWhole();
      // The window's first initialisation puts its client area inside a
      // border: the cell is taken around the view where it was painted.
      const V at(c->TotalPos.x - Margin, c->TotalPos.y - Margin);
      for (int y = 0; y < cell.y; ++y)
        for (int x = 0; x < cell.x; ++x) strip.At(int(s) * cell.x + x, y) = Frame.At(at.x + x, at.y + y);
      Window.reset();
    }
    return strip;
  }
};

TEST_F(ItemViewSnapshots, EveryViewInItsStatesMatchesItsPicture) {
  UseDefaultSkin();
  const View views[] = {Of("listbox", V(100, 84), ListBoxStates), Of("tabset", V(300, 24), TabSetStates),
                        Of("tabset-vertical", V(72, 80), VerticalTabSetStates),
                        Of("splitter", V(120, 80), SplitterStates), Of("menu", V(150, 150), MenuStates),
                        Of("menubar", V(120, 22), MenuBarStates), Of("tree", V(150, 110), TreeStates)};
  const std::filesystem::path folder = std::filesystem::path(VANDRELL_TESTS_DIR) / "data/fixtures/skin/views";
  for (const View& view : views) {
    SCOPED_TRACE(view.Name);
    ZBitmap drawn = PaintStates(view);
    std::vector<std::string> names;
    for (size_t s = 0; s < view.Count; ++s) names.push_back(view.States[s].Name);
    ZExpectSnapshot(drawn, folder / (std::string(view.Name) + ".png"), names, 2);
  }
}

}  // namespace
}  // namespace ZItemViewSnapshotsTests
