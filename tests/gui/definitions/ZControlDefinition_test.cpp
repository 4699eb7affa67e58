// The shared definition attributes of controls: defaults, reading forms,
// fallbacks of the enumerations, the order of the rows, and the children
// handed to their creators.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/ZException.h"
#include "data/ZXmlItem.h"
#include "gui/ZControl.h"
#include "gui/definitions/ZControlXmlLoader.h"
#include "gui/ZLayout.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZFlatTestStyle.h"
#include "support/ZStreamTest.h"

namespace ZControlDefinitionTests {
namespace {

// A control element the tests register ("defleaf"), and one whose creator
// throws after building its control ("defbroken").
class Leaf : public ZControl {
public:
  using ZControl::ZControl;
};
// The base load runs before the throw, so the control already carries its attributes when the
// exception leaves; AFailingChildKeepsWhatWasBuilt expects to find the "broken" id on it
// afterwards.
class Broken : public ZControl {
public:
  using ZControl::ZControl;
  void LoadDefinition(ZXmlItem& item) override {
    ZControl::LoadDefinition(item);
    throw ZException(ZStringT<60>(), ZStringT<60>("Broken child."));
  }
};

// Each test gets a fresh module, style and window, but the creators go into the process-wide
// loader returned by ZGetControlXmlLoader, so they outlive the fixture.
class Definitions : public ::testing::Test {
protected:
  Definitions() {
    ZControlXmlLoader& loader = ZGetControlXmlLoader();
    // The loader is shared by every test in the process, so each name is registered only when
    // GetCreator finds no creator for it yet.
    if (!loader.GetCreator(ZStringT<60>("defleaf")))
      loader.Register(new ZControlXmlLoader::Control<Leaf>(ZStringT<60>("defleaf")));
    if (!loader.GetCreator(ZStringT<60>("defbroken")))
      loader.Register(new ZControlXmlLoader::Control<Broken>(ZStringT<60>("defbroken")));
    Module.DefaultStyle = &Style;
  }
  // The destructor body runs before any member is destroyed, so the module's pointer is cleared
  // while Style still exists.
  ~Definitions() override { Module.DefaultStyle = nullptr; }

  // Returning the new child lets callers nest further elements inside it; the depth test builds
  // its chains this way.
  static ZXmlItem& Add(ZXmlItem& parent, const char* name, std::vector<std::pair<const char*, const char*>> attributes = {}) {
    auto* child = new ZXmlItem(ZStringT<60>(name));
    for (const auto& [key, value] : attributes) child->SetAttribute(ZStringAndHashT<24>(key), ZVariant(ZStringT<60>(value)));
    parent.AddChild(child);
    return *child;
  }
  // A control loaded from an element with the attributes.
  ZControl& Load(std::vector<std::pair<const char*, const char*>> attributes) {
    // The element's name plays no part here: LoadDefinition is called directly on a Leaf, so only
    // the reading of the attributes is exercised, not any creator.
    ZXmlItem element{ZStringT<60>("defleaf")};
    for (const auto& [key, value] : attributes) element.SetAttribute(ZStringAndHashT<24>(key), ZVariant(ZStringT<60>(value)));
    // Each call adds a new child to Window, so every table case reads its attributes into a
    // control that still holds all defaults.
    auto* control = new Leaf(Window, ZStringT<60>());
    control->LoadDefinition(element);
    return *control;
  }

  ZWindowsModule Module;
  ZFlatTestStyle Style;
  ZControl Window{Module.GetRootControl(), ZStringT<60>("W")};
};

TEST_F(Definitions, ABareElementLeavesEveryDefault) {
  ZXmlItem definition{ZStringT<60>("window")};
  Add(definition, "defleaf");
  Window.LoadDefinition(definition);
  ASSERT_EQ(Window.GetChildCount(), 1);
  const ZControl& c = *Window.GetChild(0);
  EXPECT_EQ(Narrow(c.ID), "");
  EXPECT_TRUE(c.Visible);
  EXPECT_TRUE(c.Enabled);
  EXPECT_TRUE(c.TabStop);
  EXPECT_EQ(c.ControlType, ZControlType::Control);
  EXPECT_EQ(c.Font, ZStdFont::Normal);
  EXPECT_EQ(c.Pos, ZVector2DT<int>());
  EXPECT_EQ(c.Size, ZVector2DT<int>());
  EXPECT_EQ(c.MinClientSize, ZVector2DT<int>());
  EXPECT_EQ(c.LayoutRatio, ZVector2DT<int>(100, 100));
  EXPECT_EQ(c.LayoutBorder, ZVector2DT<int>());
  EXPECT_EQ(c.LayoutPlacement, ZAlignment::Left);
  EXPECT_EQ(c.CaptionType, ZCaptionType::None);
  EXPECT_EQ(c.Caption.GetLength(), 0);
  // Bit 8 of CaptionFlags is the one the show-help tests set and clear; a bare element leaves it
  // set.
  EXPECT_TRUE(c.CaptionFlags & 8);
  EXPECT_TRUE(c.AutoDetectMinSizeX && c.AutoDetectMinSizeY);
  EXPECT_FALSE(c.OverlayControl || c.Plastic || c.PlasticAdaptSize || c.Collapsable || c.IsCollapsed());
  EXPECT_FALSE(c.IsClientLayoutControl || c.UseParentHelp || c.LayoutSaveRatioX || c.LayoutSaveRatioY);
  EXPECT_TRUE(c.CloseOnEscape && c.MoveToScreenCenter);
  EXPECT_TRUE(c.AutoSaveState && c.SaveWindowPos && c.SaveWindowSize && c.EnableSaveState && c.SaveSubControlState);
  // A bare element gives the child the same colorize value as its parent window.
  EXPECT_EQ(Narrow(c.ColorizeValue.GetString()), Narrow(Window.ColorizeValue.GetString()));
}

// The table contrasts the reading forms: an absent controltype keeps Control while an empty or
// unknown one gives Window; attribute names match in any case; flags expect "2" to clear and "3"
// to set while "visible" takes "2" as shown; integers take their leading digits, so "-12px" is
// -12, "x" is 0 and "007" is 7.
TEST_F(Definitions, ValuesAreReadByTheirFormsWithTheEnumerationsFallbacks) {
  using Check = std::function<bool(const ZControl&)>;
  struct Case {
    std::vector<std::pair<const char*, const char*>> Attributes;
    Check Holds;
    const char* What;
  } cases[] = {
      {{}, [](const ZControl& c) { return c.ControlType == ZControlType::Control; }, "no controltype"},
      {{{"controltype", ""}}, [](const ZControl& c) { return c.ControlType == ZControlType::Window; }, "empty type"},
      {{{"controltype", "nosuch"}}, [](const ZControl& c) { return c.ControlType == ZControlType::Window; }, "unknown"},
      {{{"CONTROLTYPE", "Panel"}}, [](const ZControl& c) { return c.ControlType == ZControlType::Panel; }, "capitals"},
      {{{"font", "LARGE2"}}, [](const ZControl& c) { return c.Font == ZStdFont::Large2; }, "font"},
      {{{"font", "huge"}}, [](const ZControl& c) { return c.Font == ZStdFont::Normal; }, "unknown font"},
      {{{"layoutplacement", "Right,Top"}},
       [](const ZControl& c) { return c.LayoutPlacement == (ZAlignment::Right | ZAlignment::Top); }, "placement"},
      {{{"layoutplacement", "middle"}},
       [](const ZControl& c) { return c.LayoutPlacement == ZAlignment::Center; }, "unknown placement"},
      {{{"tabstop", "2"}}, [](const ZControl& c) { return !c.TabStop; }, "flag 2 clears"},
      {{{"tabstop", "0"}, {"plastic", "3"}}, [](const ZControl& c) { return !c.TabStop && c.Plastic; }, "flag 3 sets"},
      {{{"overlaycontrol", "yes"}}, [](const ZControl& c) { return !c.OverlayControl; }, "flag without digits"},
      {{{"visible", "2"}}, [](const ZControl& c) { return c.Visible; }, "switch 2 shows"},
      {{{"visible", "0"}, {"enabled", "0"}}, [](const ZControl& c) { return !c.Visible && !c.Enabled; }, "switches"},
      {{{"collapsed", "5"}}, [](const ZControl& c) { return c.IsCollapsed(); }, "collapsed"},
      {{{"showhelp", "0"}}, [](const ZControl& c) { return (c.CaptionFlags & 8) != 0; }, "showhelp 0 keeps"},
      {{{"autodetectminimalsize", "0"}},
       [](const ZControl& c) { return !c.AutoDetectMinSizeX && !c.AutoDetectMinSizeY; }, "both detections"},
      {{{"posx", "-12px"}, {"posy", "x"}, {"sizex", "40"}, {"sizey", "007"}},
       [](const ZControl& c) { return c.Pos == ZVector2DT<int>(-12, 0) && c.Size == ZVector2DT<int>(40, 7); },
       "integers by their leading digits"},
      {{{"minclientsizex", "5"}, {"layoutratiox", "0"}, {"layoutbordery", "3"}},
       [](const ZControl& c) {
         // Only the x part of LayoutRatio is given, so y keeps its default: "0" yields (0, 100).
         return c.MinClientSize.x == 5 && c.LayoutRatio == ZVector2DT<int>(0, 100) && c.LayoutBorder.y == 3;
       },
       "sizes and weights"},
      {{{"colorize", "FF804020"}},
       [](const ZControl& c) {
         // The eight hex digits are read as byte pairs in R, G, B, A order: FF is 255, 80 is 128,
         // 40 is 64 and 20 is 32.
         return c.ColorizeValue.R == 0xFF && c.ColorizeValue.G == 0x80 && c.ColorizeValue.B == 0x40 &&
                c.ColorizeValue.A == 0x20;
       },
       "colour"},
      {{{"caption", "Title"}},
       [](const ZControl& c) { return Narrow(c.Caption) == "Title" && c.CaptionType == ZCaptionType::Normal; },
       "caption alone is normal"},
      {{{"caption", "Title"}, {"captiontype", "small"}},
       [](const ZControl& c) { return Narrow(c.Caption) == "Title" && c.CaptionType == ZCaptionType::Small; },
       "captiontype read after caption"},
      {{{"captiontype", "large"}},
       [](const ZControl& c) { return c.Caption.GetLength() == 0 && c.CaptionType == ZCaptionType::Large; },
       "captiontype alone"},
      {{{"captiontype", "tiny"}}, [](const ZControl& c) { return c.CaptionType == ZCaptionType::None; },
       "unknown captiontype"},
      {{{"help", "Explains"}, {"useparenthelp", "1"}},
       [](const ZControl& c) { return Narrow(c.HelpMessage) == "Explains" && c.UseParentHelp; },
       "useparenthelp read after help"},
      {{{"closeonescape", "0"}, {"movetoscreencenter", "0"}, {"autosavestate", "0"}, {"savewindowpos", "0"},
        {"savewindowsize", "0"}, {"enablesavestate", "0"}, {"savesubcontrolstate", "0"}},
       [](const ZControl& c) {
         return !c.CloseOnEscape && !c.MoveToScreenCenter && !c.AutoSaveState && !c.SaveWindowPos &&
                !c.SaveWindowSize && !c.EnableSaveState && !c.SaveSubControlState;
       },
       "window and state flags"},
      {{{"ID", "Named"}, {"unknownattribute", "1"}}, [](const ZControl& c) { return Narrow(c.ID) == "Named"; },
       "id in capitals, unknown attribute ignored"},
  };
  // Load makes a fresh control for each case, so no case sees attributes left by another; What
  // names the failing case in the report.
  for (const Case& c : cases) EXPECT_TRUE(c.Holds(Load(c.Attributes))) << c.What;
}

TEST_F(Definitions, TheDefinitionOnlyEverSetsTheShowHelpFlag) {
  // Code cleared the show-help flag and set the parent-help flag.
  ZControl& control = Load({});
  // ~8 is an int; the uint8 cast keeps the mask within the byte, so only that one bit of
  // CaptionFlags is cleared.
  control.CaptionFlags &= uint8(~8);
  control.UseParentHelp = true;
  control.HelpMessage = ZStringT<60>("old");
  ZXmlItem empty{ZStringT<60>("defleaf")};
  empty.SetAttribute("help", ZVariant(ZStringT<60>()));
  empty.SetAttribute("showhelp", ZVariant(ZStringT<60>("0")));
  // An empty help text with showhelp "0" clears the message but changes neither UseParentHelp nor
  // the show-help bit.
  control.LoadDefinition(empty);
  EXPECT_EQ(control.HelpMessage.GetLength(), 0);
  EXPECT_TRUE(control.UseParentHelp);
  EXPECT_FALSE(control.CaptionFlags & 8);

  // Without "showhelp" the flag is set again.
  ZXmlItem bare{ZStringT<60>("defleaf")};
  // An element with no attributes at all sets the show-help bit again and still leaves
  // UseParentHelp alone.
  control.LoadDefinition(bare);
  EXPECT_TRUE(control.CaptionFlags & 8);
  EXPECT_TRUE(control.UseParentHelp);

  control.CaptionFlags &= uint8(~8);
  ZXmlItem text{ZStringT<60>("defleaf")};
  text.SetAttribute("showhelp", ZVariant(ZStringT<60>("0")));
  text.SetAttribute("help", ZVariant(ZStringT<60>("Explains")));
  // A non-empty help text clears UseParentHelp and sets the show-help bit, even though showhelp is
  // "0".
  control.LoadDefinition(text);
  EXPECT_FALSE(control.UseParentHelp);
  EXPECT_TRUE(control.CaptionFlags & 8);
}

TEST_F(Definitions, ChildrenFollowTheDocumentAndOnlyCreatorsBuild) {
  ZXmlItem definition{ZStringT<60>("window")};
  Add(definition, "defleaf", {{"id", "first"}, {"clientlayout", "1"}});
  // Neither "value" nor "layout" makes a control; the expected ids list only the four defleaf
  // elements, and Layouts ends up with one entry.
  Add(definition, "value", {{"type", "int"}});
  Add(definition, "layout");
  Add(definition, "defleaf", {{"id", "second"}, {"clientlayout", "7"}});
  // The "top" element's children become children of Window itself, placed after the earlier
  // defleaf elements.
  ZXmlItem& top = Add(definition, "top");
  Add(top, "defleaf", {{"id", "inTop"}});
  Add(top, "defleaf", {{"id", "client"}, {"clientlayout", "1"}});
  Window.LoadDefinition(definition);

  std::vector<std::string> ids;
  for (int i = 0; i < Window.GetChildCount(); ++i) ids.push_back(Narrow(Window.GetChild(i)->ID));
  EXPECT_EQ(ids, (std::vector<std::string>{"first", "second", "inTop", "client"}));
  ZControl& first = *Window.GetChild(0);
  ZControl& client = *Window.GetChild(3);
  // The last control marked wins; the earlier ones lose the mark.
  EXPECT_EQ(Window.ClientLayoutControl, &client);
  EXPECT_FALSE(first.IsClientLayoutControl);
  EXPECT_FALSE(Window.GetChild(1)->IsClientLayoutControl);
  EXPECT_TRUE(client.IsClientLayoutControl);
  ASSERT_EQ(Window.Layouts.GetCount(), 1);
  // "client" sits inside "top" but is not among the layout's members; the only member is "inTop".
  ASSERT_EQ(Window.Layouts[0]->Controls.GetCount(), 1);
  EXPECT_EQ(Narrow(Window.Layouts[0]->Controls[0]->ID), "inTop");

  // Without a parent "clientlayout" does nothing.
  ZXmlItem alone{ZStringT<60>("window")};
  alone.SetAttribute("clientlayout", ZVariant(ZStringT<60>("1")));
  ZControl window(Module.GetRootControl(), ZStringT<60>("Alone"));
  // Here the clientlayout attribute sits on the element that is loaded into the window itself, not
  // on a child element.
  window.LoadDefinition(alone);
  EXPECT_FALSE(window.IsClientLayoutControl);
}

TEST_F(Definitions, AFailingChildKeepsWhatWasBuilt) {
  ZXmlItem definition{ZStringT<60>("window")};
  definition.SetAttribute("id", ZVariant(ZStringT<60>("Main")));
  Add(definition, "defleaf", {{"id", "before"}});
  Add(definition, "defbroken", {{"id", "broken"}});
  Add(definition, "defleaf", {{"id", "after"}});
  try {
    // The exception from Broken passes out of LoadDefinition unchanged.
    Window.LoadDefinition(definition);
    ADD_FAILURE() << "no exception";
  } catch (const ZException& e) {
    EXPECT_EQ(Narrow(e.GetMessage()), "Broken child.");
  }
  // The window's own attributes are applied before its children are built, so its id is set
  // despite the failure.
  EXPECT_EQ(Narrow(Window.ID), "Main");
  // Building stops at the child that threw: "before" and "broken" remain, and "after" is never
  // made.
  ASSERT_EQ(Window.GetChildCount(), 2);
  EXPECT_EQ(Narrow(Window.GetChild(1)->ID), "broken");
}

TEST_F(Definitions, DefinitionsNestedTooDeeplyAreRefusedBeforeBuilding) {
  struct Case {
    const char* Element;
    int Depth;
    bool Refused;
  } cases[] = {{"defleaf", 256, false}, {"defleaf", 257, true}, {"top", 100000, true}, {"unknown", 300, true}};
  for (const Case& c : cases) {
    // A new window per case keeps the sub-control counts of the cases apart.
    ZControl window(Module.GetRootControl(), ZStringT<60>("Deep"));
    ZXmlItem definition{ZStringT<60>("window")};
    definition.SetAttribute("id", ZVariant(ZStringT<60>("Read")));
    ZXmlItem* at = &definition;
    // Each new element is added inside the previous one, so the chain is Depth levels deep.
    for (int i = 0; i < c.Depth; ++i) at = &Add(*at, c.Element);
    bool refused = false;
    try {
      window.LoadDefinition(definition);
    } catch (const ZException& e) {
      refused = true;
      EXPECT_EQ(Narrow(e.GetMessage()), "The definition is nested too deeply.");
    }
    EXPECT_EQ(refused, c.Refused) << c.Element << " " << c.Depth;
    // A refused definition leaves even the window's own id unread, so nothing is applied before
    // the depth check.
    EXPECT_EQ(Narrow(window.ID), c.Refused ? "Deep" : "Read");
    // An accepted chain produces one control per level, and GetSubControlTotalCount counts them
    // all: 256 in the accepted case.
    EXPECT_EQ(window.GetSubControlTotalCount(), c.Refused ? 0 : c.Depth);
  }
}

}  // namespace
}  // namespace ZControlDefinitionTests
