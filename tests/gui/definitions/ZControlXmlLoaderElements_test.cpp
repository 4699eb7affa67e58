// Every element a definition may name: the loader's table holds exactly
// the listed names, and each element builds, lays out, paints and dumps.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/ZXmlItem.h"
#include "gui/ZControl.h"
#include "gui/ZLayout.h"
#include "gui/definitions/ZControlXmlLoader.h"
#include "support/ZControlPixelsTest.h"
#include "support/ZStreamTest.h"
#include "support/ZStringTest.h"

namespace ZControlXmlLoaderElementsTests {
namespace {

// The element names in registration order: ten layouts, then the controls.
const char* const Layouts[] = {"grid",     "top",        "left",    "right",       "bottom",
                               "corner",   "vertical",   "horizontal", "overlay", "occupyborder"};
const char* const Controls[] = {"control",          "panel",         "display",      "editor",
                                "container",        "static",        "label",        "multilinestatic",
                                "button",           "repeaterbutton", "checkbox",    "comboedit",
                                "edit",             "multilineedit", "tabset",       "listbox",
                                "treecontrol",      "menubar",       "progressbar",  "scrollbar",
                                "tracker",          "vtracker",      "rotator",      "knob",
                                "valuebutton",      "zoomer",        "splitter",     "switcher",
                                "selector",         "directorytree", "coloreditor",  "colorselectbutton",
                                "filelistbox",      "fileselector",  "grapheditor",  "signalgeneratoreditor",
                                "vector2deditor"};
// Listed names whose controls land with other work still under way.
const std::set<std::string> Pending = {};

std::vector<std::string> ListedNames() {
  std::vector<std::string> names(std::begin(Layouts), std::end(Layouts));
  names.insert(names.end(), std::begin(Controls), std::end(Controls));
  return names;
}

TEST(ZControlXmlLoaderElements, TheTableHoldsExactlyTheListedElements) {
  const std::vector<std::string> listed = ListedNames();
  ASSERT_EQ(listed.size(), 47u);
  ZControlXmlLoader loader;
  std::vector<std::string> registered;
  for (int b = 0; b < ZControlXmlLoader::CreatorBuckets; ++b) {
    const auto& bucket = loader.GetCreatorBucket(b);
    for (int i = 0; i < bucket.GetCount(); ++i) {
      registered.push_back(Narrow(bucket[i]->Name));
      EXPECT_EQ(int(ZControlXmlLoader::Hash(bucket[i]->Name) % ZControlXmlLoader::CreatorBuckets), b);
    }
  }
  EXPECT_EQ(int(registered.size()), loader.GetCreatorCount());
  for (const std::string& name : registered)
    EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << name << " is not a listed element";
  for (const std::string& name : listed) {
    const bool found = loader.GetCreator(ZStringT<60>(name.c_str())) != nullptr;
    EXPECT_EQ(found, !Pending.count(name)) << name;
  }
  EXPECT_EQ(loader.GetCreatorCount(), int(listed.size() - Pending.size()));
}

class AllElements : public ZControlPixelsTest {
protected:
  static ZXmlItem* Element(const std::string& name, const char* id) {
    auto* item = new ZXmlItem(ZStringT<60>(name.c_str()));
    item->SetAttribute(ZStringT<60>("id"), ZVariant(ZStringT<60>(id)));
    return item;
  }
  // Puts the element into a host control covering the window: a layout
  // element holding a label "E", a control element "E" inside a vertical
  // layout. Returns the host, laid out.
  ZControl* Build(const std::string& name, bool layout) {
    auto* host = new ZControl(Window, ZStringT<60>("Host"));
    host->Size = ZVector2DT<int>(Width, Height);
    std::unique_ptr<ZXmlItem> definition(new ZXmlItem(ZStringT<60>("host")));
    if (layout) {
      ZXmlItem* element = new ZXmlItem(ZStringT<60>(name.c_str()));
      ZXmlItem* label = Element("label", "E");
      label->SetAttribute(ZStringT<60>("text"), ZVariant(ZStringT<60>("Label")));
      label->SetAttribute(ZStringT<60>("target"), ZVariant(ZStringT<60>("left")));
      element->AddChild(label);
      definition->AddChild(element);
    } else {
      ZXmlItem* vertical = new ZXmlItem(ZStringT<60>("vertical"));
      vertical->AddChild(Element(name, "E"));
      definition->AddChild(vertical);
    }
    host->LoadDefinition(*definition);
    host->DetectMinimalSize();
    host->InitializeAllControls();
    return host;
  }
};

TEST_F(AllElements, EveryRegisteredElementBuildsLaysOutPaintsAndDumps) {
  const ZControlXmlLoader& loader = ZGetControlXmlLoader();
  int built = 0;
  for (const std::string& name : ListedNames()) {
    if (!loader.GetCreator(ZStringT<60>(name.c_str()))) continue;
    SCOPED_TRACE(name);
    const bool layout = std::find(std::begin(Layouts), std::end(Layouts), name) != std::end(Layouts);
    ZControl* host = Build(name, layout);
    ASSERT_EQ(host->GetChildCount(), 1);
    ASSERT_EQ(host->Layouts.GetCount(), 1);
    ZControl& element = *host->GetChild(0);
    EXPECT_EQ(Narrow(element.ID), "E");
    // Placed by the layout in the host: at least its least size, and room
    // along the axes where it takes a share.
    if (!layout) {
      EXPECT_EQ(host->Layouts[0]->Controls.GetCount(), 1);
    }
    if (element.LayoutRatio.x > 0) {
      EXPECT_GT(element.Size.x, 0);
    }
    if (element.LayoutRatio.y > 0) {
      EXPECT_GT(element.Size.y, 0);
    }
    EXPECT_GE(element.Size.x, element.MinSize.x);
    EXPECT_GE(element.Size.y, element.MinSize.y);
    EXPECT_GE(element.Pos.x, 0);
    EXPECT_GE(element.Pos.y, 0);
    EXPECT_LT(element.Pos.x, Width);
    EXPECT_LT(element.Pos.y, Height);

    Frame.Fill(ZColor(0, 0, 0, 0));
    PaintWhole();

    ZXmlItem dump{ZStringT<60>("ControlStructure")};
    host->GenerateControlStructure_(dump);
    const ZXmlItem* control = dump.GetChildren().GetFirst();
    while (control && Narrow(control->Name) != "control") control = control->GetNext();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(Narrow(control->GetAttribute("ID", ZStringT<60>())), "E");

    Window.DestroyControls(0);
    ++built;
  }
  // Other tests may add creators of their own to the process's loader.
  EXPECT_EQ(built, int(ListedNames().size() - Pending.size()));
}

}  // namespace
}  // namespace ZControlXmlLoaderElementsTests
