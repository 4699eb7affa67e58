// The storage rules every parameter kind shares: attribute names and
// schemes, the preset mark, and the plug-in's walks over its parameters.
#include <gtest/gtest.h>

#include <vector>

#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "plugin/ZParameter.h"
#include "plugin/ZPlugin.h"
#include "support/ZStringTest.h"
#include "support/ZXmlDocumentTest.h"

// Own namespace: the file shares a unity batch with other tests.
namespace ZParameterStoreTests {

namespace {

// A switch-like kind stored as an 8-bit integer through the shared rules.
class StoredFlag : public ZParameterWithGUI {
public:
  // Type defaults to 4; the group tests pass 7 for the parameters that head a block. Initialize
  // with a plug-in adds the flag to that plug-in's parameter list, and with nullptr it joins no
  // list.
  StoredFlag(ZPlugin* plugin, const char* name, int type = 4) : Type(type) {
    Initialize(plugin, ZStringT<4>(name), ZStringT<4>(), ZStringT<60>());
  }
  int GetParameterType() const override { return Type; }
  // GetStoreAttribute supplies the attribute name for the current scheme, or returns false when
  // this parameter must not be stored at all. On saving, a generic store writes every value and a
  // normal store writes only values that differ from Default. On loading, a missing attribute
  // resets Value to Default instead of keeping the current value.
  void Store(ZXmlStore& store, bool generic) override {
    ZStringT<60> name;
    if (!GetStoreAttribute(store, generic, name)) return;
    ZXmlItem& item = store.GetItem();
    if (store.IsSaving()) {
      if (generic || Value != Default) item.SetAttribute(name, ZVariant(char(Value)));
      return;
    }
    // Any non-zero stored integer counts as on, so the 5 written under the old scheme in the
    // marker test loads as true.
    Value = item.HasAttribute(name) ? item.GetAttribute().GetInt32() != 0 : Default;
    // Loads only grows when GetStoreAttribute let the load through, which is how the tests prove
    // that a parameter was skipped.
    ++Loads;
  }
  // SectionStart is on by default, so the group test clears it to make a section group part of the
  // block before it.
  void SetSectionStart(bool on) {
    InterfaceSettings = on ? (InterfaceSettings | SectionStart) : (InterfaceSettings & ~uint32(SectionStart));
  }
  int Type;
  bool Value = false;
  bool Default = false;
  int Loads = 0;
};

// Empty load hooks: only ZPlugin's walks over its parameters are under test.
class TestPlugin : public ZPlugin {
  void LoadUpdate() override {}
  void LoadUpdateGUI() override {}
};

}  // namespace

// The first flag picks the scheme: true gives the "#" prefix and false gives the "parameter"
// prefix. The second flag strips the trailing number for generic storage, so "Band 12" becomes
// "Band".
TEST(ParameterStorage, IdentifierSchemesAndGenericStripping) {
  StoredFlag p(nullptr, "Band 12");
  EXPECT_EQ(U16(p.GetStorageIdentifier(true, false)), u"#Band 12");
  EXPECT_EQ(U16(p.GetStorageIdentifier(false, false)), u"parameterBand 12");
  EXPECT_EQ(U16(p.GetStorageIdentifier(true, true)), u"#Band");
  EXPECT_EQ(U16(p.GetStorageIdentifier(false, true)), u"parameterBand");
}

// Each case puts the right value in the attribute of the expected scheme and a zero in the other
// one. Only loading from the expected attribute can therefore make Value true.
TEST(ParameterStorage, SchemeMarkerChoosesTheAttributeOnLoading) {
  for (bool marked : {false, true}) {
    TestPlugin plugin;
    StoredFlag p(&plugin, "Gate");
    ZXmlItem item("State");
    if (marked) item.SetAttribute("#", ZVariant(char(1)));
    item.SetAttribute("#Gate", ZVariant(char(marked ? 1 : 0)));
    item.SetAttribute("parameterGate", ZVariant(char(marked ? 0 : 5)));
    ZXmlStore load(item, 0);
    plugin.Store(load);
    EXPECT_TRUE(p.Value) << "marked " << marked;
  }
}

// Saving writes the "#" marker first. a still equals its Default and is skipped, b changed to true
// and is written as "#B", and the "~" identifier is never written.
TEST(ParameterStorage, SavingWritesTheMarkerAndOnlyChangedValues) {
  TestPlugin plugin;
  StoredFlag a(&plugin, "A"), b(&plugin, "B"), hidden(&plugin, "~");
  b.Value = true;
  ZXmlItem item("State");
  ZXmlStore save(item, ZXmlStore::Saving);
  plugin.Store(save);
  EXPECT_EQ(AttributeNames(item), (std::vector<std::string>{"#", "#B"}));
  EXPECT_EQ(hidden.Loads, 0);
}

TEST(ParameterStorage, IdentifiersThatStripToNothingAreNeverStored) {
  // "#1" in generic mode (and an empty identifier) would overwrite the
  // scheme marker and make the whole state load under the old scheme.
  TestPlugin plugin;
  // Type 7 with GenericGroupStore makes "Group" head a block. "1" strips to nothing in generic
  // mode, so it is neither written nor loaded and keeps its true Value.
  StoredFlag group(&plugin, "Group", 7), digits(&plugin, "1");
  group.SetSetting(ZParameter::GenericGroupStore, true);
  digits.Value = true;
  ZXmlItem item("Block");
  ZXmlStore save(item, ZXmlStore::Saving);
  ASSERT_TRUE(plugin.StoreGroup(group, save));
  EXPECT_EQ(AttributeNames(item), (std::vector<std::string>{"#", "#Group"}));
  ZXmlStore load(item, 0);
  ASSERT_TRUE(plugin.StoreGroup(group, load));
  EXPECT_EQ(digits.Loads, 0);
  EXPECT_TRUE(digits.Value);
}

// The preset mark is the flag set on the root item, not on the child being stored. With it set,
// the parameter whose InPresets is off is left out although its value changed.
TEST(ParameterStorage, PresetMarkSkipsParametersKeptOutOfPresets) {
  TestPlugin plugin;
  StoredFlag kept(&plugin, "Kept"), local(&plugin, "Local");
  kept.Value = local.Value = true;
  local.SetSetting(ZParameter::InPresets, false);
  ZXmlItem root("Preset");
  ZXmlItem* child = new ZXmlItem("Plugin");
  root.AddChild(child);
  root.SetFlags(1);
  ZXmlStore save(*child, ZXmlStore::Saving);
  plugin.Store(save);
  EXPECT_EQ(AttributeNames(*child), (std::vector<std::string>{"#", "#Kept"}));
}

// g1's block ends at g2, the next section group. Generic names drop the numbers, so the block
// saved from g1 loads into g2's block and m2 takes m1's value.
TEST(ParameterStorage, GroupBlocksStopAtTheNextSectionGroupAndShareGenericNames) {
  TestPlugin plugin;
  StoredFlag g1(&plugin, "Band 1", 7), m1(&plugin, "Gain 1"), g2(&plugin, "Band 2", 7), m2(&plugin, "Gain 2");
  for (StoredFlag* p : {&g1, &m1, &g2, &m2}) p->SetSetting(ZParameter::GenericGroupStore, true);
  m1.Value = true;
  ZXmlItem block("Block");
  ZXmlStore save(block, ZXmlStore::Saving);
  ASSERT_TRUE(plugin.StoreGroup(g1, save));
  // Generic blocks hold every member, defaults included.
  EXPECT_EQ(AttributeNames(block), (std::vector<std::string>{"#", "#Band", "#Gain"}));
  ZXmlStore load(block, 0);
  ASSERT_TRUE(plugin.StoreGroup(g2, load));
  EXPECT_TRUE(m2.Value);

  // A section group that is not a section start belongs to the block.
  g2.SetSectionStart(false);
  // With g1 no longer generic, the names keep their numbers and only changed values are written.
  // The unchanged heads g1 and g2 drop out, and m2 is now in the block.
  ZXmlItem whole("Block");
  ZXmlStore saveWhole(whole, ZXmlStore::Saving);
  g1.SetSetting(ZParameter::GenericGroupStore, false);
  m2.Value = true;
  ASSERT_TRUE(plugin.StoreGroup(g1, saveWhole));
  EXPECT_EQ(AttributeNames(whole), (std::vector<std::string>{"#", "#Gain 1", "#Gain 2"}));

  // A parameter that belongs to no plug-in makes StoreGroup fail, and only the scheme marker was
  // written.
  StoredFlag stranger(nullptr, "Stranger", 7);
  ZXmlItem empty("Block");
  ZXmlStore saveEmpty(empty, ZXmlStore::Saving);
  EXPECT_FALSE(plugin.StoreGroup(stranger, saveEmpty));
  EXPECT_EQ(AttributeNames(empty), (std::vector<std::string>{"#"}));
}

}  // namespace ZParameterStoreTests
