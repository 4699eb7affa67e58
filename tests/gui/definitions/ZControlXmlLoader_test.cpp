#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ZException.h"
#include "data/ZXmlItem.h"
#include "gui/ZControl.h"
#include "gui/definitions/ZControlXmlLoader.h"
#include "gui/ZLayout.h"
#include "gui/values/ZValue.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZFlatTestStyle.h"
#include "support/ZStreamTest.h"
#include "support/ZStringTest.h"

namespace ZControlXmlLoaderTests {
namespace {

// Records the name it was found under.
class NamedCreator : public ZControlXmlLoader::Creator {
public:
  explicit NamedCreator(const char* name, std::vector<std::string>* made = nullptr)
      : Creator(ZStringT<60>(name)), Made(made) {}
  void Create(ZControl&, ZXmlItem&, char) override {
    if (Made) Made->push_back(Narrow(Name));
  }
  std::vector<std::string>* Made;
};

class MarkerValueCreator : public ZControlXmlLoader::ValueCreator {
public:
  MarkerValueCreator() : ValueCreator(ZStringT<60>("marker")) {}
  ZValue* Create(ZXmlItem&) override {
    ++Calls;
    return nullptr;
  }
  int Calls = 0;
};

TEST(ZControlXmlLoader, HashesFoldOnlyAsciiCapitals) {
  EXPECT_EQ(ZControlXmlLoader::Hash(ZStringT<60>("type")), 0x3165B05Du);
  EXPECT_EQ(ZControlXmlLoader::Hash(ZStringT<60>("id")), 0x1B60404Du);
  EXPECT_EQ(ZControlXmlLoader::Hash(ZStringT<60>("TyPe")), 0x3165B05Du);
  EXPECT_EQ(ZControlXmlLoader::CompareNames(ZStringT<60>(u"\u00C9cho"), ZStringT<60>(u"\u00E9cho")) != 0, true);
}

TEST(ZControlXmlLoader, FindsCreatorsWhateverTheAsciiCase) {
  ZControlXmlLoader loader;
  // Enough names that several buckets hold more than one entry.
  std::vector<std::string> names = {"grid", "top", "left", "right", "bottom", "corner", "vertical", "horizontal",
                                    "overlay", "occupyborder"};
  for (int i = 0; i < 40; ++i) names.push_back("control" + std::to_string(i));
  names.push_back("\xC3\xA9tiquette");  // "é" as UTF-8 bytes: only its own spelling finds it
  for (const std::string& n : names) loader.Register(new NamedCreator(n.c_str()));

  struct Case {
    const char16_t* element;
    const char* found;  // null: no creator
  };
  const Case cases[] = {{u"GRID", "grid"},           {u"gRiD", "grid"},       {u"OccupyBorder", "occupyborder"},
                        {u"CONTROL39", "control39"}, {u"control0", "control0"}, {u"gri", nullptr},
                        {u"grids", nullptr},         {u"\u00C9tiquette", nullptr}};
  for (const Case& c : cases) {
    ZXmlItem element{ZStringT<60>(c.element)};
    ZControlXmlLoader::Creator* creator = loader.GetCreator(element);
    if (!c.found) {
      EXPECT_EQ(creator, nullptr) << Narrow(ZStringT<60>(c.element));
    } else {
      ASSERT_NE(creator, nullptr) << c.found;
      EXPECT_EQ(Narrow(creator->Name), c.found);
    }
  }
  for (const std::string& n : names) {
    ZXmlItem element{ZStringT<60>(n.c_str())};
    EXPECT_NE(loader.GetCreator(element), nullptr) << n;
  }
}

TEST(ZControlXmlLoader, ValuesNeedATypeAndUnknownTypesBuildNothing) {
  ZControlXmlLoader loader;
  auto* marker = new MarkerValueCreator;
  loader.Register(marker);

  ZXmlItem untyped{ZStringT<60>("value")};
  try {
    loader.CreateValue(untyped);
    FAIL() << "no exception";
  } catch (const ZException& e) {
    EXPECT_EQ(Narrow(e.GetMessage()), "Could not find required attribute (type).");
  }
  ZXmlItem unknown{ZStringT<60>("value")};
  unknown.SetAttribute("type", ZVariant(ZStringT<60>("nothing")));
  EXPECT_EQ(loader.CreateValue(unknown), nullptr);
  EXPECT_EQ(marker->Calls, 0);
  ZXmlItem known{ZStringT<60>("value")};
  known.SetAttribute("type", ZVariant(ZStringT<60>("MARKER")));
  loader.CreateValue(known);
  EXPECT_EQ(marker->Calls, 1);
}

// A control of a fixed least size, made by the test creator "testbox".
class Box : public ZControl {
public:
  Box(ZControl& parent, const ZStringT<60>& id) : ZControl(parent, id) {}
  void GetMinimalClientAreaSize(int& x, int& y) override { x = y = 10; }
};

TEST(ZControlXmlLoader, DefinitionsReadAttributesAndBuildLayoutsWithTheirControls) {
  ZControlXmlLoader& loader = ZGetControlXmlLoader();
  for (const char* name : {"GRID", "Top", "left", "RIGHT", "bottom", "Corner", "vertical", "horizontal", "Overlay",
                           "OccupyBorder"})
    EXPECT_NE(loader.GetCreator(ZStringT<60>(name)), nullptr) << name;
  if (!loader.GetCreator(ZStringT<60>("testbox")))
    loader.Register(new ZControlXmlLoader::Control<Box>(ZStringT<60>("testbox")));

  ZWindowsModule module;
  ZFlatTestStyle style;
  module.DefaultStyle = &style;
  ZControl window(module.GetRootControl(), ZStringT<60>("W"));

  ZXmlItem definition{ZStringT<60>("window")};
  definition.SetAttribute("id", ZVariant(ZStringT<60>("Main")));
  definition.SetAttribute("controltype", ZVariant(ZStringT<60>("nosuchtype")));
  definition.SetAttribute("font", ZVariant(ZStringT<60>("BOLD")));
  definition.SetAttribute("layoutplacement", ZVariant(ZStringT<60>("right,bottom")));
  definition.SetAttribute("captiontype", ZVariant(ZStringT<60>("Large")));
  definition.SetAttribute("help", ZVariant(ZStringT<60>("Some help")));
  definition.SetAttribute("minclientsizex", ZVariant(int32(77)));
  auto* top = new ZXmlItem(ZStringT<60>("TOP"));
  definition.AddChild(top);
  auto* first = new ZXmlItem(ZStringT<60>("TestBox"));
  first->SetAttribute("id", ZVariant(ZStringT<60>("A")));
  first->SetAttribute("space", ZVariant(int32(6)));
  top->AddChild(first);
  top->AddChild(new ZXmlItem(ZStringT<60>("unknownelement")));
  auto* client = new ZXmlItem(ZStringT<60>("testbox"));
  client->SetAttribute("id", ZVariant(ZStringT<60>("C")));
  client->SetAttribute("clientlayout", ZVariant(int32(1)));
  top->AddChild(client);

  window.LoadDefinition(definition);
  EXPECT_EQ(Narrow(window.ID), "Main");
  EXPECT_EQ(window.ControlType, ZControlType::Window);
  EXPECT_EQ(window.Font, ZStdFont::Bold);
  EXPECT_EQ(window.LayoutPlacement, ZAlignment::Right | ZAlignment::Bottom);
  EXPECT_EQ(window.CaptionType, ZCaptionType::Large);
  EXPECT_EQ(window.CaptionFlags & 8, 8);
  EXPECT_EQ(window.MinClientSize.x, 77);
  ASSERT_EQ(window.Layouts.GetCount(), 1);
  ASSERT_EQ(window.GetChildCount(), 2);
  ZLayout& layout = *window.Layouts[0];
  ASSERT_EQ(layout.Controls.GetCount(), 1);
  EXPECT_EQ(Narrow(layout.Controls[0]->ID), "A");
  EXPECT_EQ(layout.Controls[0]->LayoutSpace, 6);
  EXPECT_EQ(window.ClientLayoutControl, window.GetChild(1));
  module.DefaultStyle = nullptr;
}

}  // namespace
}  // namespace ZControlXmlLoaderTests
