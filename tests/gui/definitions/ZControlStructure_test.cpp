// The control-structure dump: which attributes a control writes, in which
// order, the pair texts, the layout member lists and the recursion.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/ZXmlItem.h"
#include "gui/ZControl.h"
#include "gui/ZLayout.h"
#include "gui/ZLayoutClient.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZFlatTestStyle.h"
#include "support/ZStreamTest.h"

namespace ZControlStructureTests {
namespace {

using V = ZVector2DT<int>;

// A control that can be resized both ways (a plain leaf without layouts
// answers neither).
class Resizable : public ZControl {
public:
  using ZControl::ZControl;
  // With this answer the dump leaves out ResizableX and ResizableY; a plain ZControl, as in the
  // "not resizable" case, writes both as 0.
  ZSet<char> DetectResizability() override { return ZSet<char>(3); }
};

// "name=value" of every attribute, in order.
std::vector<std::string> Attributes(const ZXmlItem& item) {
  // The attributes are walked as a linked list from GetFirst through GetNext, which keeps the
  // order in which the dump wrote them.
  std::vector<std::string> out;
  for (const ZAttribute* a = item.GetAttributes().GetFirst(); a; a = a->GetNext())
    out.push_back(Narrow(a->Name.GetString()) + "=" + Narrow(a->Value.GetString()));
  return out;
}

std::vector<std::string> ChildNames(const ZXmlItem& item) {
  std::vector<std::string> out;
  for (const ZXmlItem* c = item.GetChildren().GetFirst(); c; c = c->GetNext()) out.push_back(Narrow(c->Name));
  return out;
}

class Structure : public ::testing::Test {
protected:
  Structure() {
    Module.DefaultStyle = &Style;
    Window.Size = V(200, 100);
  }
  ~Structure() override { Module.DefaultStyle = nullptr; }

  ZWindowsModule Module;
  ZFlatTestStyle Style;
  Resizable Window{Module.GetRootControl(), ZStringT<60>("W")};
};

TEST_F(Structure, APlainLeafWritesOnlyItsIdentityAndGeometry) {
  auto* leaf = new Resizable(Window, ZStringT<60>("Leaf"));
  leaf->Pos = V(3, 4);
  leaf->TotalPos = V(13, 14);
  leaf->MinSize = V(5, 6);
  leaf->Size = V(30, 20);
  ZXmlItem item{ZStringT<60>("ControlStructure")};
  // The dump fills the given item in place: attributes, child elements and value all go onto it.
  leaf->GenerateControlStructure_(item);
  // The seven plain attributes come in this fixed order, with TotalPos after Size, and LayoutRatio
  // is written even at its default of 100,100.
  EXPECT_EQ(Attributes(item), (std::vector<std::string>{"ID=Leaf", "SUBCONTROLS=0", "Pos=3,4", "MinSize=5,6",
                                                        "Size=30,20", "TotalPos=13,14", "LayoutRatio=100,100"}));
  EXPECT_TRUE(ChildNames(item).empty());
  EXPECT_EQ(item.Value.GetString().GetLength(), 0);
}

TEST_F(Structure, ConditionalAttributesMarkWhatDiffersFromAPlainControl) {
  using Setup = std::function<ZControl&(ZControl& parent)>;
  // Every case's control is a 10x10 Resizable, so "Size=10,10" is treated as plain and any other
  // size shows up as extra.
  const auto leaf = [](ZControl& parent) -> ZControl& {
    auto* c = new Resizable(parent, ZStringT<60>("c"));
    c->Size = V(10, 10);
    return *c;
  };
  struct Case {
    const char* What;
    Setup Make;
    std::vector<std::string> Extra;  // beyond the seven plain attributes
  } cases[] = {
      {"width 0", [&](ZControl& p) -> ZControl& { ZControl& c = leaf(p); c.Size = V(0, 10); return c; },
       {"Visible=0", "Size=0,10"}},
      {"hidden parent",
       [&](ZControl& p) -> ZControl& { ZControl& mid = leaf(p); mid.Visible = false; return leaf(mid); },
       {"Visible=0"}},
      {"hidden itself", [&](ZControl& p) -> ZControl& { ZControl& c = leaf(p); c.Visible = false; return c; },
       {"Visible=0", "VisibleControl=0"}},
      {"disabled parent",
       [&](ZControl& p) -> ZControl& { ZControl& mid = leaf(p); mid.Enabled = false; return leaf(mid); },
       {"Enabled=0"}},
      {"parent switched its sub-controls off",
       [&](ZControl& p) -> ZControl& { ZControl& mid = leaf(p); mid.EnabledSubControls = false; return leaf(mid); },
       {"Enabled=0"}},
      {"kept enabled",
       [&](ZControl& p) -> ZControl& {
         // With the parent's EnabledSubControls off, a child normally dumps Enabled=0;
         // KeepsEnabled on the child removes that entry.
         ZControl& mid = leaf(p);
         mid.EnabledSubControls = false;
         ZControl& c = leaf(mid);
         c.KeepsEnabled = true;
         return c;
       },
       {}},
      {"flags",
       [&](ZControl& p) -> ZControl& {
         ZControl& c = leaf(p);
         // Each flag moved away from its default adds one entry, in the order Plastic,
         // UseParentHelp, HelpRoot, ShowSubControlHelp, EnabledSubControls.
         c.Plastic = c.UseParentHelp = c.HelpRoot = true;
         c.ShowSubControlHelp = c.EnabledSubControls = false;
         return c;
       },
       {"Plastic=1", "UseParentHelp=1", "HelpRoot=1", "ShowSubControlHelp=0", "EnabledSubControls=0"}},
      {"collapsed", [&](ZControl& p) -> ZControl& {
         ZControl& c = leaf(p);
         c.CollapsedSize = V(4, 3);
         // The dumped size becomes 10,3: the height takes CollapsedSize.y while the width stays
         // 10.
         c.SetCollapsed(ZTypeStorage<char, char>(1, 1));
         return c;
       },
       {"Collapsed=1", "Size=10,3"}},
      {"not resizable", [](ZControl& p) -> ZControl& {
         auto* c = new ZControl(p, ZStringT<60>("c"));
         c->Size = V(10, 10);
         return *c;
       },
       {"ResizableX=0", "ResizableY=0"}},
  };
  // A zero width alone yields Visible=0; a hidden parent also yields Visible=0, but
  // VisibleControl=0 appears only when the control's own flag is off.
  for (const Case& c : cases) {
    // Emptying Window first leaves each case's control as its only child.
    Window.DestroyControls(0);
    ZControl& control = c.Make(Window);
    ZXmlItem item{ZStringT<60>("control")};
    control.GenerateControlStructure_(item);
    std::vector<std::string> extra;
    for (const std::string& a : Attributes(item))
      if (a.rfind("ID=", 0) != 0 && a.rfind("SUBCONTROLS=", 0) != 0 && a.rfind("Pos=", 0) != 0 &&
          a.rfind("MinSize=", 0) != 0 && a != "Size=10,10" && a.rfind("TotalPos=", 0) != 0 &&
          a.rfind("LayoutRatio=", 0) != 0)
        extra.push_back(a);
    EXPECT_EQ(extra, c.Extra) << c.What;
  }
}

TEST_F(Structure, LayoutsListTheirMembersBeforeTheChildElements) {
  auto* layout = new ZLayoutVertical(Window);
  // An empty layout is still dumped, as a "layout" element with an empty value.
  new ZLayoutTop(Window);  // empty
  ZControl* children[3];
  const char* ids[3] = {"a", "", "b"};
  for (int i = 0; i < 3; ++i) {
    children[i] = new Resizable(Window, ZStringT<60>(ids[i]));
    children[i]->Size = V(10, 10);
    layout->Add(*children[i]);
  }
  // Two grandchildren under "a" let the test check the recursion into child elements.
  for (int i = 0; i < 2; ++i) new Resizable(*children[0], ZStringT<60>("g"));
  auto* client = new Resizable(Window, ZStringT<60>("client"));
  Window.SetClientLayout(client);

  ZXmlItem item{ZStringT<60>("ControlStructure")};
  Window.GenerateControlStructure_(item);
  // SUBCONTROLS counts every descendant: the three members, client and the two grandchildren make
  // 6.
  EXPECT_EQ(Narrow(item.GetAttribute("SUBCONTROLS", ZStringT<60>())), "6");
  EXPECT_EQ(Narrow(item.GetAttribute("ClientLayout", ZStringT<60>())), "client");
  // Both layout elements come first, then one "control" element for each of the four direct
  // children.
  EXPECT_EQ(ChildNames(item), (std::vector<std::string>{"layout", "layout", "control", "control", "control", "control"}));
  const ZXmlItem* first = item.GetChildren().GetFirst();
  // Each member id is followed by ", ", and an empty id still leaves its slot: "a" + ", " + "" +
  // ", " + "b" + ", ".
  EXPECT_EQ(Narrow(first->Value.GetString()), "a, , b, ");
  EXPECT_TRUE(first->GetAttributes().GetFirst() == nullptr);
  EXPECT_EQ(Narrow(first->GetNext()->Value.GetString()), "");
  // The recursion: the first child's element holds its two children.
  const ZXmlItem* a = first->GetNext()->GetNext();
  EXPECT_EQ(Narrow(a->GetAttribute("ID", ZStringT<60>())), "a");
  EXPECT_EQ(Narrow(a->GetAttribute("SUBCONTROLS", ZStringT<60>())), "2");
  EXPECT_EQ(ChildNames(*a), (std::vector<std::string>{"control", "control"}));
  // The default "x" separates a missing attribute from the empty ID that the second child writes.
  EXPECT_EQ(Narrow(a->GetNext()->GetAttribute("ID", ZStringT<60>("x"))), "");
}

}  // namespace
}  // namespace ZControlStructureTests
