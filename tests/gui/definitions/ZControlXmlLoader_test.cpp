#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/ZException.h"
#include "data/ZXmlItem.h"
#include "gui/controls/ZButton.h"
#include "gui/controls/ZCheckBox.h"
#include "gui/controls/ZComboEdit.h"
#include "gui/controls/ZEdit.h"
#include "gui/controls/ZScrollBar.h"
#include "gui/controls/ZSelector.h"
#include "gui/controls/ZValueControls.h"
#include "gui/controls/ZZoomer.h"
#include "gui/controls/ZColorButton.h"
#include "gui/dialogs/ZColorEditor.h"
#include "gui/ZControl.h"
#include "gui/ZControlContent.h"
#include "gui/ZControlValue.h"
#include "gui/ZLayout.h"
#include "gui/ZLayoutClient.h"
#include "gui/ZLayoutCorner.h"
#include "gui/dialogs/ZDirectoryTreeControl.h"
#include "gui/shapes/ZEnvelopeEditorControl.h"
#include "gui/dialogs/ZFileListBox.h"
#include "gui/dialogs/ZFileSelector.h"
#include "gui/ZLayoutGrid.h"
#include "gui/views/ZListBox.h"
#include "gui/views/ZMenuBar.h"
#include "gui/shapes/ZOscillatorEditor.h"
#include "gui/views/ZSplitter.h"
#include "gui/views/ZTabSet.h"
#include "gui/views/ZTreeControl.h"
#include "gui/dialogs/ZVector2DEditor.h"
#include "gui/controls/ZPanel.h"
#include "gui/definitions/ZControlXmlLoader.h"
#include "gui/values/ZValue.h"
#include "gui/values/ZValueEnum.h"
#include "gui/values/ZValueScale.h"
#include "gui/values/ZValueUnits.h"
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
  // Enough names beside the standard ones that buckets grow long.
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) names.push_back("extra" + std::to_string(i));
  names.push_back("\xC3\xA9tiquette");  // "é" as UTF-8 bytes: only its own spelling finds it
  for (const std::string& n : names) loader.Register(new NamedCreator(n.c_str()));

  struct Case {
    const char16_t* element;
    const char* found;  // null: no creator
  };
  const Case cases[] = {{u"GRID", "grid"},         {u"gRiD", "grid"},         {u"OccupyBorder", "occupyborder"},
                        {u"EXTRA39", "extra39"},   {u"extra0", "extra0"},     {u"MultiLineStatic", "multilinestatic"},
                        {u"gri", nullptr},         {u"grids", nullptr},       {u"\u00C9tiquette", nullptr},
                        {u"", nullptr},            {u"value", nullptr},       {u"maxvalue", nullptr}};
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

ZXmlItem ValueItem(const char* type) {
  ZXmlItem item{ZStringT<60>("value")};
  if (type) item.SetAttribute("type", ZVariant(ZStringT<60>(type)));
  return item;
}

TEST(ZControlXmlLoader, ValuesNeedATypeAndUnknownTypesBuildNothing) {
  ZControlXmlLoader loader;
  EXPECT_EQ(loader.GetCreatorCount(), 47);
  EXPECT_EQ(loader.GetValueCreatorCount(), 30);
  auto* marker = new MarkerValueCreator;
  loader.Register(marker);

  ZXmlItem untyped = ValueItem(nullptr);
  untyped.SetAttribute("id", ZVariant(ZStringT<60>("Gain")));
  try {
    loader.CreateValue(untyped);
    FAIL() << "no exception";
  } catch (const ZException& e) {
    EXPECT_EQ(Narrow(e.GetMessage()), "Could not find required attribute (type).");
    EXPECT_EQ(Narrow(e.GetTitle()), "value 'Gain'");
  }
  ZXmlItem unknown = ValueItem("percent");
  EXPECT_EQ(loader.CreateValue(unknown), nullptr);
  EXPECT_EQ(marker->Calls, 0);
  ZXmlItem known = ValueItem("MARKER");
  loader.CreateValue(known);
  EXPECT_EQ(marker->Calls, 1);
  ZXmlItem percents = ValueItem("Percents");
  std::unique_ptr<ZValue> value(loader.CreateValue(percents));
  EXPECT_NE(dynamic_cast<ZValuePercents*>(value.get()), nullptr);
}

// Every value type builds its class in its start state; the item's keys
// then apply.
template <class V>
bool Is(const ZValue* value) {
  return dynamic_cast<const V*>(value) != nullptr;
}

struct NumberCase {
  const char* type;
  bool (*is)(const ZValue*);
  double value, min, max, inc, maxInc, def;  // NaN: not checked
};

// Checks the fields when the value has the number base N.
template <class N>
bool CheckNumber(const ZValue& value, const NumberCase& c) {
  const N* v = dynamic_cast<const N*>(&value);
  if (!v) return false;
  for (auto [expected, actual] : {std::pair{c.value, double(v->GetValue())}, std::pair{c.min, double(v->Min)},
                                  std::pair{c.max, double(v->Max)}, std::pair{c.inc, double(v->Inc)},
                                  std::pair{c.maxInc, double(v->MaxInc)}, std::pair{c.def, double(v->Default)}})
    if (!std::isnan(expected)) {
      EXPECT_NEAR(actual, expected, 1e-12);
    }
  EXPECT_TRUE(v->Storage.IsChanged());
  return true;
}

TEST(ZControlXmlLoader, ValueTypesBuildTheirClassesInTheirStartStates) {
  using Int = ZValueNumber<int, int, 1, 0>;
  using Double = ZValueNumber<double, double, 0, 0>;
  using Case = NumberCase;
  // After the definition inc and maxinc follow the range, also where the
  // class starts with others (shapes, linear frequencies).
  const double n = std::nan("");
  const Case cases[] = {
      {"int", Is<Int>, 0, 0, 1, 1, 10, 0},
      {"INT32", Is<Int>, 0, 0, 1, 1, 10, 0},
      {"int64", Is<ZValueNumber<long long, long long, 1, 0>>, 0, 0, 1, 1, 10, 0},
      {"int16", Is<ZValueNumber<short, int, 1, 0>>, 0, 0, 1, 1, 10, 0},
      {"float", Is<ZValueNumber<float, double, 0, 0>>, 0, 0, 1, double(0.00025f), double(0.0025f), 0},
      {"double", Is<Double>, 0, 0, 1, 0.00025, 0.0025, 0},
      {"stepdouble", Is<ZValueStepDouble>, 0, 0, 1, 0.00025, 0.0025, 0},
      {"percents", Is<ZValuePercents>, 0, 0, 1, 0.00025, 0.0025, 0},
      {"signalgeneratorshape", Is<ZValueSignalGeneratorShape>, 5, 0, 15, 0.00375, 0.0375, 5},
      {"frequency", Is<ZValueScaleLogT<ZValueFrequencyLinear>>, 20, 20, 20000, n, n, n},
      {"frequencylog", Is<ZValueFrequencyLog>, std::log10(440.0), std::log10(20.0), std::log10(20000.0), 0.00075,
       0.0075, std::log10(440.0)},
      {"frequencylinear", Is<ZValueFrequencyLinear>, 1000, 20, 20000, 4.995, 49.95, 1000},
      {"volume", Is<ZValueVolume>, 1, 0, 1, 0.00025, 0.0025, 1},
      {"panorama", Is<ZValuePanorama>, 0, -1, 1, 0.0005, 0.005, 0},
      {"pitch", Is<ZValuePitch>, 0, -12, 12, n, n, 0},
      {"timems", Is<ZValueTimeMS>, 1, 0, 1, 0.00025, 0.0025, 1},
  };
  ZControlXmlLoader loader;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ZXmlItem item = ValueItem(c.type);
    std::unique_ptr<ZValue> value(loader.CreateValue(item));
    ASSERT_TRUE(c.is(value.get()));
    EXPECT_EQ(Narrow(value->GetId()), "value");
    const bool checked = CheckNumber<Int>(*value, c) || CheckNumber<ZValueNumber<long long, long long, 1, 0>>(*value, c) ||
                         CheckNumber<ZValueNumber<short, int, 1, 0>>(*value, c) ||
                         CheckNumber<ZValueNumber<float, double, 0, 0>>(*value, c) ||
                         CheckNumber<Double>(*value, c) || CheckNumber<ZValueNumber<double, double, 0, 1>>(*value, c);
    EXPECT_TRUE(checked);
    EXPECT_EQ(value->IsDiscrete(), c.is == Is<Int> || std::string(c.type).starts_with("int"));
  }

  // Keys of the item apply after the start state.
  ZXmlItem ranged = ValueItem("double");
  ranged.SetAttribute("max", ZVariant(ZStringT<60>("10")));
  ranged.SetAttribute("value", ZVariant(ZStringT<60>("4")));
  std::unique_ptr<ZValue> value(loader.CreateValue(ranged));
  auto* number = dynamic_cast<ZValueNumber<double, double, 0, 0>*>(value.get());
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->Max, 10);
  EXPECT_EQ(number->GetValue(), 4);
}

TEST(ZControlXmlLoader, EnumerationsStartAtTheirFirstEnumeratorWithTheirUsualDefault) {
  struct Case {
    const char* type;
    int def;
  };
  const Case cases[] = {{"stdicon", 0},     {"stdbitmap", 0},   {"stdcursor", 0},    {"stdfont", 0},
                        {"stdcolor", 1},    {"horizontalobjectlayout", 1},          {"verticalobjectlayout", 1},
                        {"language", 31},   {"country", 0},     {"threadpriority", 3}, {"controltype", 2},
                        {"captiontype", 0}, {"modalvalue", 0},  {"checkboxstate", 0}};
  ZControlXmlLoader loader;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ZXmlItem item = ValueItem(c.type);
    std::unique_ptr<ZValue> value(loader.CreateValue(item));
    auto* list = dynamic_cast<ZValueListBaseT<int>*>(value.get());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetIndex(), 0);
    EXPECT_EQ(list->Default, c.def);
    EXPECT_TRUE(list->IsDiscrete());
  }
  ZXmlItem language = ValueItem("language");
  std::unique_ptr<ZValue> value(loader.CreateValue(language));
  EXPECT_EQ(Narrow(value->GetText_()), "Default");
  ASSERT_TRUE(value->SetDefault());
  EXPECT_EQ(Narrow(value->GetText_()), "English");
}

// A window under a module with the flat style, and definitions built from
// nested element lists.
class ZXmlCreatorsTest : public ::testing::Test {
protected:
  ZXmlCreatorsTest() { module.DefaultStyle = &style; }
  ~ZXmlCreatorsTest() override { module.DefaultStyle = nullptr; }

  struct Element {
    const char* name;
    std::vector<std::pair<const char*, const char*>> attributes;
    std::vector<Element> children;
  };
  static ZXmlItem* Make(const Element& e) {
    auto* item = new ZXmlItem(ZStringT<60>(e.name));
    for (auto& [key, text] : e.attributes) item->SetAttribute(ZStringT<60>(key), ZVariant(ZStringT<60>(text)));
    for (const Element& child : e.children) item->AddChild(Make(child));
    return item;
  }
  // Loads the element as the window's definition.
  void Load(const Element& e) {
    std::unique_ptr<ZXmlItem> item(Make(e));
    window.LoadDefinition(*item);
  }
  ZControl* Child(const char* id) {
    for (int i = 0; i < window.GetChildCount(); ++i)
      if (Narrow(window.GetChild(i)->ID) == id) return window.GetChild(i);
    return nullptr;
  }
  static std::vector<std::string> Ids(const ZLayout& layout) {
    std::vector<std::string> ids;
    for (int i = 0; i < layout.Controls.GetCount(); ++i) ids.push_back(Narrow(layout.Controls[i]->ID));
    return ids;
  }

  ZWindowsModule module;
  ZFlatTestStyle style;
  ZControl window{module.GetRootControl(), ZStringT<60>("W")};
};

template <class T>
bool IsControl(const ZControl* control) {
  return dynamic_cast<const T*>(control) != nullptr;
}

TEST_F(ZXmlCreatorsTest, ControlElementsBuildTheirClassesWithTheCreatorsSettings) {
  struct Case {
    const char* element;
    bool (*is)(const ZControl*);
    ZControlType::Enum type;
    int textFlags;  // -1: no content
  };
  const Case cases[] = {{"control", IsControl<ZControlContainer>, ZControlType::Control, -1},
                        {"Panel", IsControl<ZPanel>, ZControlType::Panel, -1},
                        {"display", IsControl<ZDisplayContainer>, ZControlType::Display, -1},
                        {"editor", IsControl<ZEditorContainer>, ZControlType::Editor, -1},
                        {"container", IsControl<ZContainer>, ZControlType::Empty, -1},
                        {"static", IsControl<ZStatic>, ZControlType::Static, 24},
                        {"label", IsControl<ZLabel>, ZControlType::Static, 24},
                        {"multilinestatic", IsControl<ZStaticMultiLine>, ZControlType::Static, 8},
                        {"button", IsControl<ZButton>, ZControlType::Button, 8},
                        {"repeaterbutton", IsControl<ZRepeaterButton>, ZControlType::Button, 24},
                        {"checkbox", IsControl<ZCheckBox>, ZControlType::CheckBox, 24},
                        {"comboedit", IsControl<ZComboEdit>, ZControlType::Edit, -1},
                        {"edit", IsControl<ZEdit>, ZControlType::Edit, -1},
                        {"multilineedit", IsControl<ZEditMultiLine>, ZControlType::Edit, -1},
                        {"tabset", IsControl<ZTabSet>, ZControlType::TabSet, -1},
                        {"listbox", IsControl<ZListBox>, ZControlType::Control, -1},
                        {"treecontrol", IsControl<ZTreeControl>, ZControlType::Control, -1},
                        {"menubar", IsControl<ZMenuBar>, ZControlType::MenuBar, -1},
                        {"progressbar", IsControl<ZProgressBar>, ZControlType::ProgressBar, -1},
                        {"scrollbar", IsControl<ZScrollBar>, ZControlType::VScrollBar, -1},
                        {"tracker", IsControl<ZTracker>, ZControlType::Tracker, 24},
                        {"vtracker", IsControl<ZVTracker>, ZControlType::VTracker, 24},
                        {"rotator", IsControl<ZRotator>, ZControlType::Rotator, 24},
                        {"knob", IsControl<ZKnob>, ZControlType::Knob, 24},
                        {"valuebutton", IsControl<ZValueButton>, ZControlType::Value, 24},
                        {"zoomer", IsControl<ZZoomer>, ZControlType::Empty, -1},
                        {"splitter", IsControl<ZSplitter>, ZControlType::NoBackground, -1},
                        {"switcher", IsControl<ZSwitcher>, ZControlType::Switcher, 24},
                        {"selector", IsControl<ZSelector>, ZControlType::Selector, 24},
                        {"directorytree", IsControl<ZDirectoryTreeControl>, ZControlType::Control, -1},
                        {"coloreditor", IsControl<ZColorEditor>, ZControlType::Panel, -1},
                        {"colorselectbutton", IsControl<ZColorSelectButton>, ZControlType::Button, 24},
                        {"filelistbox", IsControl<ZFileListBox>, ZControlType::Control, -1},
                        {"fileselector", IsControl<ZFileSelector>, ZControlType::Empty, -1},
                        {"grapheditor", IsControl<ZEnvelopeEditorControlEnabled>, ZControlType::Display, -1},
                        {"signalgeneratoreditor", IsControl<ZOscillatorEditor>, ZControlType::Display, -1},
                        {"vector2deditor", IsControl<ZVector2DEditor>, ZControlType::Display, -1}};
  std::vector<Element> children;
  for (const Case& c : cases) children.push_back({c.element, {{"id", c.element}}, {}});
  Load({"window", {}, children});
  ASSERT_EQ(window.GetChildCount(), int(std::size(cases)));
  for (int i = 0; i < int(std::size(cases)); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.element);
    ZControl* control = window.GetChild(i);
    EXPECT_TRUE(c.is(control));
    EXPECT_EQ(Narrow(control->ID), c.element);
    EXPECT_EQ(control->ControlType, c.type);
    if (c.textFlags >= 0) {
      auto* content = dynamic_cast<ZControlContent*>(control);
      ASSERT_NE(content, nullptr);
      EXPECT_EQ(static_cast<const ZContent&>(content->Content).GetData().TextFlags, c.textFlags);
    }
  }
  EXPECT_EQ(Child("static")->LayoutRatio.x, 0);
  EXPECT_EQ(Child("multilinestatic")->LayoutRatio, ZVector2DT<int>(100, 100));
  EXPECT_EQ(Child("progressbar")->LayoutRatio.y, 0);
  // Edits of definitions have the keyboard button; the multi-line one is
  // five lines high and takes the height.
  EXPECT_NE(dynamic_cast<ZEdit*>(Child("edit"))->KeyButton, nullptr);
  auto* multi = dynamic_cast<ZEdit*>(Child("multilineedit"));
  EXPECT_NE(multi->KeyButton, nullptr);
  EXPECT_TRUE(multi->IsMultiLine());
  EXPECT_EQ(multi->MinimalLineCount, 5);
  EXPECT_EQ(multi->LayoutRatio.y, 100);
  EXPECT_FALSE(Child("progressbar")->TabStop);
  // The zoomer makes its bar and four buttons from its element.
  EXPECT_EQ(Child("zoomer")->GetChildCount(), 5);
  EXPECT_FALSE(Child("zoomer")->TabStop);
  EXPECT_EQ(window.Layouts.GetCount(), 0);
}

// The stand-ins of item views, browsing and editors: what their creators
// construct them with before the definition is read.
TEST_F(ZXmlCreatorsTest, ViewBrowsingAndEditorElementsStartAsTheirCreatorsMakeThem) {
  std::vector<Element> children;
  for (const char* name : {"tabset", "menubar", "splitter", "directorytree", "filelistbox", "fileselector",
                           "coloreditor", "colorselectbutton", "grapheditor", "vector2deditor"})
    children.push_back({name, {{"id", name}}, {}});
  children.push_back({"grapheditor", {{"id", "disabled"}, {"enabled", "0"}}, {}});
  Load({"window", {}, children});

  auto* tabs = dynamic_cast<ZTabSet*>(Child("tabset"));
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->Options, ZTabSet::FitAllButtons | ZTabSet::EnableButtons);
  EXPECT_EQ(tabs->DetectResizability().GetBits(), 0);
  ZTabSet stretching(window, ZStringT<60>("T"), 0);
  EXPECT_EQ(stretching.DetectResizability().GetBits(), 3);

  auto* bar = dynamic_cast<ZMenuBar*>(Child("menubar"));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->LayoutRatio, ZVector2DT<int>(100, 0));
  EXPECT_TRUE(bar->ShowHoverState);
  EXPECT_EQ(bar->SelectedRow, -1);
  EXPECT_FALSE(bar->OpenMode);
  EXPECT_EQ(bar->OnMenu.GetHandlerCount(), 0);

  auto* tree = dynamic_cast<ZDirectoryTreeControl*>(Child("directorytree"));
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(Narrow(tree->GetRootPath()), "/");
  ASSERT_NE(tree->Root, nullptr);
  EXPECT_FALSE(tree->Root->HasOption(ZDirectoryTreeDynamic::ShowFilesOption));
  EXPECT_TRUE(tree->Root->HasOption(ZDirectoryTreeDynamic::IconsAndSettingsOption));
  EXPECT_EQ(tree->ItemHeight, 18);
  auto* files = dynamic_cast<ZFileListBox*>(Child("filelistbox"));
  ASSERT_NE(files, nullptr);
  EXPECT_FALSE(files->Folders);
  EXPECT_TRUE(files->Icons);
  EXPECT_EQ(files->ItemHeight, 18);
  // Without icons the rows keep the style's height.
  EXPECT_EQ(ZFileListBox(window, ZStringT<60>("L"), 1, 0).ItemHeight, 0);
  auto* selector = dynamic_cast<ZFileSelector*>(Child("fileselector"));
  ASSERT_NE(selector, nullptr);
  EXPECT_EQ(Narrow(selector->GetRootPath()), "/");
  EXPECT_EQ(selector->Filter, nullptr);
  EXPECT_EQ(selector->Options.GetBits(), 62);

  // Colours held in the control, opaque white and not set yet.
  for (const ZColorStorage* storage : {&dynamic_cast<ZColorEditor*>(Child("coloreditor"))->Color,
                                       &dynamic_cast<ZColorSelectButton*>(Child("colorselectbutton"))->Color}) {
    EXPECT_FALSE(storage->IsBound());
    EXPECT_FALSE(storage->IsChanged());
    EXPECT_EQ(storage->Get(), ZColor(255, 255, 255, 255));
  }
  auto* vector = dynamic_cast<ZVector2DEditor*>(Child("vector2deditor"));
  ASSERT_NE(vector, nullptr);
  EXPECT_FALSE(vector->Vector.IsBound());
  EXPECT_FALSE(vector->Vector.IsChanged());
  EXPECT_EQ(vector->Vector.Get(), ZVector2DT<double>(0, 0));
  EXPECT_TRUE(vector->TabStop);
  EXPECT_EQ(vector->LayoutRatio, ZVector2DT<int>(0, 0));
  EXPECT_EQ(vector->LayoutPlacement, ZAlignment::Center);

  // Enabled before the definition is read, which may disable it.
  EXPECT_TRUE(Child("grapheditor")->Enabled);
  EXPECT_FALSE(Child("disabled")->Enabled);
}

// A "listbox" element makes its items, then reads "selected" again.
TEST_F(ZXmlCreatorsTest, ListBoxElementsMakeTheirItems) {
  for (const auto& [items, current] : {std::pair<int, int>{3, 2}, std::pair<int, int>{0, 0}}) {
    std::vector<Element> rows;
    for (int i = 0; i < items; ++i) rows.push_back({"item", {{"text", i == 0 ? "Bass" : "Other"}}, {}});
    Load({"window", {}, {{"listbox", {{"id", "list"}, {"selected", "2"}}, rows}}});
    auto* list = dynamic_cast<ZListBox*>(Child("list"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), items);
    EXPECT_EQ(list->Current, current);
    window.DestroyControls(0);
  }
}

TEST_F(ZXmlCreatorsTest, ControlsOfAControlElementJoinNoLayout) {
  Load({"window",
        {},
        {{"panel",
          {{"id", "P"}},
          {{"top", {}, {{"label", {{"id", "L"}}, {}}}}, {"button", {{"id", "B"}}, {}}}}}});
  auto* panel = dynamic_cast<ZPanel*>(Child("P"));
  ASSERT_NE(panel, nullptr);
  ASSERT_EQ(panel->GetChildCount(), 2);
  ASSERT_EQ(panel->Layouts.GetCount(), 1);
  EXPECT_EQ(Ids(*panel->Layouts[0]), std::vector<std::string>{"L"});
  EXPECT_EQ(Narrow(panel->GetChild(1)->ID), "B");
  EXPECT_EQ(window.Layouts.GetCount(), 0);
}

TEST_F(ZXmlCreatorsTest, ControlsOfALayoutElementJoinTheLastLayout) {
  // After the nested "left" element, the outer element's static goes into
  // the left layout, the last one made.
  Load({"window",
        {},
        {{"top",
          {},
          {{"button", {{"id", "B"}}, {}},
           {"left", {}, {{"label", {{"id", "L"}}, {}}}},
           {"static", {{"id", "S"}}, {}},
           {"static", {{"id", "C"}, {"clientlayout", "1"}}, {}}}}}});
  ASSERT_EQ(window.Layouts.GetCount(), 2);
  EXPECT_NE(dynamic_cast<ZLayoutTop*>(window.Layouts[0]), nullptr);
  EXPECT_NE(dynamic_cast<ZLayoutLeft*>(window.Layouts[1]), nullptr);
  EXPECT_EQ(Ids(*window.Layouts[0]), std::vector<std::string>{"B"});
  EXPECT_EQ(Ids(*window.Layouts[1]), (std::vector<std::string>{"L", "S"}));
  EXPECT_EQ(window.GetChildCount(), 4);
  EXPECT_EQ(window.ClientLayoutControl, Child("C"));
}

TEST_F(ZXmlCreatorsTest, LayoutElementsBuildOneLayoutEach) {
  Load({"window",
        {},
        {{"corner", {}, {{"button", {{"id", "B"}, {"target", "LEFT"}}, {}}, {"static", {{"target", "corner2"}}, {}}}},
         {"grid", {{"columns", "3"}}, {}},
         {"overlay", {}, {}},
         {"occupyborder", {{"x1", "4"}}, {}},
         {"vertical", {}, {}},
         {"horizontal", {}, {}},
         {"right", {}, {}},
         {"bottom", {}, {}}}});
  ASSERT_EQ(window.Layouts.GetCount(), 8);
  auto* corner = dynamic_cast<ZLayoutCorner*>(window.Layouts[0]);
  ASSERT_NE(corner, nullptr);
  EXPECT_EQ(window.GetChildCount(), 2);
  auto* grid = dynamic_cast<ZLayoutGrid*>(window.Layouts[1]);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->Controls.GetCount(), 0);
  auto* overlay = dynamic_cast<ZLayoutSwitch*>(window.Layouts[2]);
  ASSERT_NE(overlay, nullptr);
  EXPECT_TRUE(overlay->MeasureAll);
  EXPECT_NE(dynamic_cast<ZLayoutOccupyBorder*>(window.Layouts[3]), nullptr);
  EXPECT_NE(dynamic_cast<ZLayoutVertical*>(window.Layouts[4]), nullptr);
  EXPECT_NE(dynamic_cast<ZLayoutHorizontal*>(window.Layouts[5]), nullptr);
  EXPECT_NE(dynamic_cast<ZLayoutRight*>(window.Layouts[6]), nullptr);
  EXPECT_NE(dynamic_cast<ZLayoutBottom*>(window.Layouts[7]), nullptr);
}

TEST_F(ZXmlCreatorsTest, FailuresCarryTheElementPathInTheTitle) {
  struct Case {
    Element definition;
    const char* title;
    const char* message;
  };
  const Case cases[] = {
      {{"window", {}, {{"panel", {{"id", "Main"}}, {{"knob", {{"id", "Gain"}}, {{"value", {}, {}}}}}}}},
       "panel 'Main' > knob 'Gain' > value",
       "Could not find required attribute (type)."},
      {{"window", {}, {{"top", {}, {{"knob", {}, {{"maxvalue", {{"id", "M"}}, {}}}}}}}},
       "top > knob > maxvalue 'M'",
       "Could not find required attribute (type)."},
      {{"window", {}, {{"control", {{"id", "C"}}, {{"corner", {}, {{"button", {{"id", "B"}, {"target", "middle"}}, {}}}}}}}},
       "control 'C' > corner > button 'B'",
       "Invalid target for corner layout."},
  };
  for (const Case& c : cases) {
    try {
      Load(c.definition);
      ADD_FAILURE() << "no exception for " << c.title;
    } catch (const ZException& e) {
      EXPECT_EQ(Narrow(e.GetTitle()), c.title);
      EXPECT_EQ(Narrow(e.GetMessage()), c.message);
    }
  }
  // What was built before the failure stays with its parent.
  EXPECT_NE(Child("C"), nullptr);
}

TEST_F(ZXmlCreatorsTest, AKnobTakesItsValueFromTheValueItem) {
  Load({"window", {}, {{"knob", {{"id", "K"}}, {{"value", {{"type", "percents"}, {"max", "0.5"}}, {}}}}}});
  auto* knob = dynamic_cast<ZKnob*>(Child("K"));
  ASSERT_NE(knob, nullptr);
  EXPECT_EQ(knob->GetChildCount(), 0);
  auto* value = dynamic_cast<ZValuePercents*>(knob->Value);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->Max, 0.5);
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
