// The editor definition reader: value forms, root and layout keys, layouts
// by number, the kinds and targets of control elements, menus, and the
// product's own document read through it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/ZEditorControlTest.h"
#include "editor/ZEditorDefinition.h"

namespace ZEditorDefinitionTests {
namespace {

using namespace ZEditorTest;
using Keys = std::vector<std::pair<const char*, const char*>>;

// Each row is read from a definition of its own. The rows pin down who decides the kind: a word as
// target makes a Command whatever the type says, so a slider on "Undo" is a Command. With a number
// or no target the type decides, a missing type gives a Knob and an unknown one Skip. A Lock is
// the exception, since its target "1,2" is a list and it still stays a Lock.
TEST(ZEditorDefinition, ControlElementsReadTheirKindTargetAndPlace) {
  using K = ZEditorControlKind;
  using C = ZEditorCommand;
  const struct {
    const char* Name;
    Keys Attributes;
    K::Enum Kind;
    C::Enum Command;
    // Zero whenever the target is a word, a list or absent, so 0 alone does not tell that a target
    // was given. Negative numbers are kept as they are.
    int Number;
    ZVector2DT<int> Pos;
  } cases[] = {
      {"knob", {{"target", "1"}, {"pos", "376,271"}}, K::Knob, C::None, 1, {376, 271}},
      {"semicolon pair", {{"target", "1"}, {"pos", "376;271"}}, K::Knob, C::None, 1, {376, 271}},
      {"pos without numbers", {{"target", "1"}, {"pos", "here"}}, K::Knob, C::None, 1, {0, 0}},
      {"missing pos", {{"target", "2"}}, K::Knob, C::None, 2, {0, 0}},
      {"slider in capitals", {{"type", "SLIDER"}, {"target", "3"}}, K::Slider, C::None, 3, {0, 0}},
      {"xy pad", {{"type", "XYPad"}, {"target", "2"}}, K::XYPad, C::None, 2, {0, 0}},
      {"switch on bypass", {{"type", "Switch"}, {"target", "BYPASS"}}, K::Command, C::Bypass, 0, {0, 0}},
      {"knob on presets", {{"target", "Presets"}}, K::Command, C::Presets, 0, {0, 0}},
      {"slider on undo: the target decides", {{"type", "slider"}, {"target", "Undo"}}, K::Command, C::Undo, 0, {0, 0}},
      {"unknown command", {{"target", "nothing"}}, K::Command, C::Other, 0, {0, 0}},
      {"unknown type, numeric target", {{"type", "dial"}, {"target", "4"}}, K::Skip, C::None, 4, {0, 0}},
      {"lock with a list", {{"type", "Lock"}, {"target", "1,2"}}, K::Lock, C::None, 0, {0, 0}},
      {"analyser without target", {{"type", "analyzer"}, {"source", "1"}}, K::Analyzer, C::None, 0, {0, 0}},
      {"text without target", {{"type", "text"}}, K::Text, C::None, 0, {0, 0}},
      {"negative target", {{"type", "units"}, {"target", "-2"}}, K::Units, C::None, -2, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Definition d;
    const ZEditorControlKeys keys = ZEditorDefinition::ReadControl(d.Control(c.Attributes));
    EXPECT_EQ(keys.Kind, c.Kind);
    EXPECT_EQ(keys.Command, c.Command);
    EXPECT_EQ(keys.TargetNumber, c.Number);
    EXPECT_EQ(keys.Pos, c.Pos);
  }
  // Diacritics count for nothing either.
  Definition d;
  // The helper takes plain char text, so the accented attributes are set directly from UTF-16
  // literals on an element that starts without any.
  ZXmlItem& accented = d.Control({});
  accented.SetAttribute(ZStringAndHashT<24>("type"), ZVariant(ZStringT<60>(u"Sw\u00EDtch")));
  accented.SetAttribute(ZStringAndHashT<24>("target"), ZVariant(ZStringT<60>(u"3")));
  EXPECT_EQ(ZEditorDefinition::ReadControl(accented).Kind, K::Switch);
  // Setting the key again replaces the "3". The type is still the accented "Switch", but the
  // target is now a word, so the command is what counts.
  accented.SetAttribute(ZStringAndHashT<24>("target"), ZVariant(ZStringT<60>(u"\u00DCNDO")));
  EXPECT_EQ(ZEditorDefinition::ReadControl(accented).Command, C::Undo);
}

TEST(ZEditorDefinition, CommonKeysOfAControl) {
  Definition d;
  ZEditorControlKeys keys = ZEditorDefinition::ReadControl(d.Control({{"target", "1"}}));
  // Absence is told by HasSize and HasSortIndex, not by a special value, because numbers such as 0
  // or -3 can be given on purpose.
  EXPECT_FALSE(keys.HasSize);
  EXPECT_TRUE(keys.ShowHelp);
  EXPECT_FALSE(keys.Static);
  EXPECT_FALSE(keys.HasSortIndex);
  EXPECT_FALSE(keys.HideOnBypass);
  // The forms are varied on purpose: a semicolon separates the size as well as a comma does,
  // "STATIC" shows that the case of attribute names is ignored, and "2" shows that a switch is on
  // for a number other than 1.
  keys = ZEditorDefinition::ReadControl(d.Control({{"target", "1"},
                                                    {"size", "440;440"},
                                                    {"showhelp", "0"},
                                                    {"STATIC", "1"},
                                                    {"sortindex", "-3"},
                                                    {"hideonbypass", "2"},
                                                    {"followprevctrl", "1"}}));
  EXPECT_TRUE(keys.HasSize);
  EXPECT_EQ(keys.Size, ZVector2DT<int>(440, 440));
  EXPECT_FALSE(keys.ShowHelp);
  EXPECT_TRUE(keys.Static);
  EXPECT_TRUE(keys.HasSortIndex);
  EXPECT_EQ(keys.SortIndex, -3);
  EXPECT_TRUE(keys.HideOnBypass);
  EXPECT_TRUE(keys.FollowPreviousControl);
  // A sort index keeps its low byte as a signed number.
  EXPECT_EQ(ZEditorDefinition::ReadControl(d.Control({{"target", "1"}, {"sortindex", "200"}})).SortIndex, -56);
}

TEST(ZEditorDefinition, RootAndLayoutKeysWithTheirDefaults) {
  Definition plain;
  // The reader hands out the caller's own items, as the address comparisons below show, so the
  // Definition has to outlive it.
  ZEditorDefinition definition(plain.Root);
  const ZEditorRootKeys& root = definition.GetRootKeys();
  EXPECT_EQ(root.GUICount, 1);
  EXPECT_FALSE(root.HasResizingBorderSize);
  EXPECT_TRUE(root.Resizable);
  // The default is 30, yet an explicit "0" further down is read as 0. A zero must therefore not be
  // taken for a missing key.
  EXPECT_EQ(root.DisabledAlpha, 30);
  EXPECT_FALSE(root.HasColor[0]);
  // The root has no "GUI0" child, so layout 0 is the root itself and its keys are read from there.
  const ZEditorLayoutKeys layout = ZEditorDefinition::ReadLayoutKeys(definition.GetLayout(0));
  EXPECT_EQ(Narrow(layout.Background), "plugin");
  EXPECT_EQ(layout.BottomStretch, 0);
  EXPECT_EQ(layout.BottomColor, ZColor(0, 0, 0, 0));
  EXPECT_TRUE(layout.AllowEnlarging);
  EXPECT_FALSE(layout.AllowCentering);

  Definition set({{"guicount", "3"},
                  {"ResizingBorderSize", "-4"},
                  {"resizable", "0"},
                  {"color2", "333333FF"},
                  {"disabledalpha", "0"},
                  {"Background", "root"}});
  // Layouts count from 0, so with a guicount of 3 this is the last one. Its keys come from its own
  // element, not from the root's "Background".
  set.Add("GUI2", {{"background", "small"}, {"BottomStretch", "12"}, {"BottomColor", "102030FF"}});
  ZEditorDefinition three(set.Root);
  EXPECT_EQ(three.GetRootKeys().GUICount, 3);
  EXPECT_TRUE(three.GetRootKeys().HasResizingBorderSize);
  EXPECT_EQ(three.GetRootKeys().ResizingBorderSize, -4);
  EXPECT_FALSE(three.GetRootKeys().Resizable);
  // The number in the key is the index itself: "color2" fills slot 2, not the second slot.
  EXPECT_TRUE(three.GetRootKeys().HasColor[2]);
  EXPECT_EQ(three.GetRootKeys().Colors[2], ZColor(0x33, 0x33, 0x33, 0xFF));
  EXPECT_EQ(three.GetRootKeys().DisabledAlpha, 0);
  // "GUI1" is missing: the root is layout 1.
  EXPECT_EQ(&three.GetLayout(1), &set.Root);
  EXPECT_EQ(Narrow(ZEditorDefinition::ReadLayoutKeys(three.GetLayout(1)).Background), "root");
  const ZEditorLayoutKeys second = ZEditorDefinition::ReadLayoutKeys(three.GetLayout(2));
  EXPECT_EQ(Narrow(second.Background), "small");
  EXPECT_EQ(second.BottomStretch, 12);
  // The four different bytes prove the order of the digits: "102030FF" gives 0x10, 0x20, 0x30 and
  // 0xFF in the order of the constructor's arguments.
  EXPECT_EQ(second.BottomColor, ZColor(0x10, 0x20, 0x30, 0xFF));
  // Numbers past the end wrap around, here 7 % 3 = 1. A negative number comes back unchanged and
  // is not wrapped to the last layout, so -1 is no valid index afterwards.
  EXPECT_EQ(three.ReduceLayoutNumber(7), 1);
  EXPECT_EQ(three.ReduceLayoutNumber(-1), -1);

  // Counts below 1 are raised to 1, which leaves at least the root as a layout and makes every
  // reduction of a positive number end at 0, as 5 does here.
  for (const char* count : {"0", "-3"}) {
    Definition none(Keys{{"GUICount", count}});
    const ZEditorDefinition one(none.Root);
    EXPECT_EQ(one.GetRootKeys().GUICount, 1) << count;
    EXPECT_EQ(one.ReduceLayoutNumber(5), 0) << count;
  }
}

// The root plays two parts here: it holds "GUI0" and, as "GUI1" is missing, is itself layout 1.
// The targets 7 and 1 tell which element each control was read from.
TEST(ZEditorDefinition, TwoLayoutsWithoutGUI1UseTheRootForTheSecond) {
  Definition d(Keys{{"GUICount", "2"}});
  d.Control({{"target", "1"}});
  ZXmlItem& first = d.Add("GUI0", {});
  // Built by hand because the helper only adds to the root. The capital in "Control" also shows
  // that element names match in either case.
  ZXmlItem* inner = new ZXmlItem(ZStringT<60>("Control"));
  inner->SetAttribute(ZStringAndHashT<24>("target"), ZVariant(ZStringT<60>("7")));
  first.AddChild(inner);
  ZEditorDefinition definition(d.Root);
  ASSERT_EQ(&definition.GetLayout(0), &first);
  EXPECT_EQ(&definition.GetLayout(1), &d.Root);
  const std::vector<ZXmlItem*> controls0 = ZEditorDefinition::GetControls(definition.GetLayout(0));
  ASSERT_EQ(controls0.size(), 1u);
  EXPECT_EQ(ZEditorDefinition::ReadControl(*controls0[0]).TargetNumber, 7);
  const std::vector<ZXmlItem*> controls1 = ZEditorDefinition::GetControls(definition.GetLayout(1));
  // Only direct children count: the control inside "GUI0" is not found from the root, and "GUI0"
  // itself is not taken for a control.
  ASSERT_EQ(controls1.size(), 1u);
  EXPECT_EQ(ZEditorDefinition::ReadControl(*controls1[0]).TargetNumber, 1);
}

TEST(ZEditorDefinition, ValueFormsAndMenus) {
  // The flag decides whether a semicolon separates numbers too. Without it the 3 after the
  // semicolon is dropped, not joined to the 2.
  EXPECT_EQ(ZReadDefinitionNumberList(ZStringT<60>("1,2;3"), false), (std::vector<int>{1, 2}));
  EXPECT_EQ(ZReadDefinitionNumberList(ZStringT<60>("1,2;3"), true), (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(ZReadDefinitionNumberList(ZStringT<60>(), true).empty());
  // The last argument caps the length: of four numbers the first two are kept.
  EXPECT_EQ(ZReadDefinitionNumberList(ZStringT<60>("1,2,3,4"), false, 2).size(), 2u);
  EXPECT_TRUE(ZIsNumericTarget(ZStringT<60>("12")));
  // An empty target counts as numeric, which agrees with the controls without a target above:
  // their type decides the kind and they do not become commands.
  EXPECT_TRUE(ZIsNumericTarget(ZStringT<60>("")));
  EXPECT_FALSE(ZIsNumericTarget(ZStringT<60>("1a")));
  Definition d;
  d.Add("menu", {{"target", "oversampling"}});
  d.Control({{"target", "1"}});
  d.Add("MENU", {{"target", "other"}});
  const std::vector<ZStringT<60>> menus = ZEditorDefinition(d.Root).GetMenuTargets();
  // Menus come in document order, found in either case, with the control between them passed over.
  // The assertion guards the two index accesses below.
  ASSERT_EQ(menus.size(), 2u);
  EXPECT_EQ(Narrow(menus[0]), "oversampling");
  EXPECT_EQ(Narrow(menus[1]), "other");
  // The target is required.
  d.Add("menu", {});
  // One menu without a target fails the whole call, although the two before it are complete. The
  // text is compared exactly, so a change of wording has to be made here too.
  EXPECT_EQ(ZEditorTest::MessageOf([&] { ZEditorDefinition(d.Root).GetMenuTargets(); }),
            "Could not find required attribute (target).");
}

// The numbers below describe the document as it stands, so adding, removing or moving a control
// there means changing them here.
TEST(ZEditorDefinition, TheProductsOwnDocument) {
  ZXmlItem root;
  root.Load(ZStringT<60>(VANDRELL_TESTS_DIR "/../src/product/documents/CustomPluginDefinition.xml"));
  ZEditorDefinition definition(root);
  EXPECT_EQ(definition.GetRootKeys().DisabledAlpha, 0);
  EXPECT_EQ(&definition.GetLayout(0), &root);
  const std::vector<ZXmlItem*> controls = ZEditorDefinition::GetControls(root);
  ASSERT_EQ(controls.size(), 25u);
  // One slot more than Count, so a kind equal to Count would still land inside the array. The six
  // totals below add up to 10 + 5 + 2 + 3 + 4 + 1 = 25, which leaves no control for Skip or
  // another kind.
  int kinds[ZEditorControlKind::Count + 1] = {};
  for (ZXmlItem* control : controls) ++kinds[ZEditorDefinition::ReadControl(*control).Kind];
  EXPECT_EQ(kinds[ZEditorControlKind::Command], 10);
  EXPECT_EQ(kinds[ZEditorControlKind::Knob], 5);
  EXPECT_EQ(kinds[ZEditorControlKind::Switch], 2);
  EXPECT_EQ(kinds[ZEditorControlKind::Menu], 3);
  EXPECT_EQ(kinds[ZEditorControlKind::Units], 4);
  EXPECT_EQ(kinds[ZEditorControlKind::XYPad], 1);
  // Controls are addressed by their place in the document, so one inserted earlier shifts this
  // index and the 10 below.
  const ZEditorControlKeys pad = ZEditorDefinition::ReadControl(*controls[14]);
  EXPECT_EQ(pad.Pos, ZVector2DT<int>(374, 401));
  EXPECT_EQ(pad.Size, ZVector2DT<int>(440, 440));
  EXPECT_EQ(ZEditorDefinition::ReadControl(*controls[10]).Command, ZEditorCommand::Bypass);
  ASSERT_EQ(definition.GetMenuTargets().size(), 1u);
}

}  // namespace
}  // namespace ZEditorDefinitionTests
