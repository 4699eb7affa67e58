// The macro control's settings document: its attributes, older editor-mode
// keys, bank values of its bindings.
#include <gtest/gtest.h>

#include <cstring>

#include "data/ZXmlStore.h"
#include "plugin/ZMultiParameter.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZStringTest.h"

namespace ZMultiParameterStoreTests {

using ZMultiParameter = ZAudioPlugin::ZMultiParameter;
using ZMultiParameterItem = ZAudioPlugin::ZMultiParameterItem;

// "key=value;" for every attribute, in document order.
std::u16string Attributes(const ZXmlItem& item) {
  // A single string lets one check compare the whole attribute set and its order.
  std::u16string out;
  for (const ZAttribute* a = item.GetAttributes().GetFirst(); a; a = a->GetNext())
    out += U16(ZStringT<60>(a->Name.GetString())) + u"=" + U16(a->Value.GetString()) + u";";
  return out;
}

// A percent target "A" and one macro control.
class ZRangePlugin : public TestAudioPlugin {
public:
  ZRangePlugin() {
    A.SetD(this, "A", "", "");
    CreateMultiParameters(1);
    InitializeParameters(1);
  }
  ZParameterDoubleT<ZValuePercents, double> A{0.0, 1.0};
};

class MultiParameterStoreTest : public AudioPluginFixture {
protected:
  // Saving runs settings and then parameters into one item. Load runs the same pair in the same
  // order with flags 0, so the same calls read the document back.
  ZXmlItem Save(ZMultiParameter& multi) {
    ZXmlItem item(ZStringT<60>("MultiParameter0"));
    ZXmlStore store(item, ZXmlStore::Saving);
    multi.StoreSettings(store);
    multi.StoreParameters(store);
    return item;
  }
  void Load(ZMultiParameter& multi, ZXmlItem& item) {
    ZXmlStore store(item, 0);
    multi.StoreSettings(store);
    multi.StoreParameters(store);
  }
  TestAudioPlugin Plugin;
  // A macro control built directly on the plugin, outside the plugin's own list.
  ZMultiParameter Multi{Plugin};
};

TEST_F(MultiParameterStoreTest, UndefinedWritesOnlyWhatIsAlwaysWritten) {
  Multi.SetUndefined();
  // After SetUndefined only these six attributes are written, with no child items.
  const ZXmlItem item = Save(Multi);
  EXPECT_EQ(Attributes(item),
            u"Mode=Normal;ValueMode=Percents;Speed=0;GUIEditorMode2=Normal;GUISameRow=0;"
            u"ParameterRangesEnabled=0;");
  EXPECT_EQ(item.GetChildren().GetFirst(), nullptr);
}

TEST_F(MultiParameterStoreTest, EverySettingTravels) {
  // Name is trimmed when saved, while the expressions below keep their blanks.
  Multi.Name = "  Drive ";
  Multi.Group = "Main#Tone";
  Multi.Info = "Drives.";
  Multi.Enabled.SetOn(false);
  Multi.Mode = ZMultiParameter::ModeBanks;
  Multi.XYPad4Banks = true;
  Multi.BankValuePower = 2;
  Multi.XYRatioPower = 1.5;
  Multi.ValueMode = ZMultiParameterValueMode::Expression;
  Multi.VMExpression = " {x*2} ";
  Multi.VMExpressionToValue = "x/2";
  Multi.MinIsOff = Multi.MaxIsOff = true;
  Multi.SwitchTime.SetParameterEdited(0.5);
  Multi.StepCount.Value.Storage.Set(5);
  Multi.Speed.SetParameterEdited(0.1);
  Multi.ValueParameter.Value.Default = 0.25;
  Multi.ValueParameter.Value.Origin = 0.5;
  Multi.SetValueAndEdited(0.75);
  Multi.EditorMode = ZMultiParameterEditorMode::Selector;
  Multi.SameRow = true;
  Multi.SeparateCollapse = Multi.Collapsed = Multi.ResizableY = Multi.FineControl = Multi.Advanced = true;
  Multi.Visible.SetOn(false);
  Multi.Resizable = Multi.ShowName = Multi.Randomizable = Multi.MachineLearning = false;
  Multi.Storable = Multi.StorableInPresets = Multi.GenerateDoc = false;
  Multi.AllowSteppedContinuous = Multi.FunctionalWhenDisabled = Multi.ControlsMPs = true;
  Multi.Color = ZColor(1, 2, 3, 4);
  Multi.GroupColor = ZColor(5, 6, 7, 0);  // no alpha: saved as unset
  Multi.SelectedTab = 2;
  Multi.PanelType = ZMultiParameterPanelType::Display2;
  Multi.BankCount = 6;
  Multi.UpdateBankNames();
  Multi.BankNames[1] = "Low";
  Multi.BankNamesCheck[4] = "High";
  Multi.CyclicMode = true;
  Multi.ParameterRangesEnabled = true;
  auto* binding = new ZMultiParameterItem(Plugin);
  binding->Interpolate = false;
  for (int i = 0; i < 6; ++i) binding->BankValues[i] = i * 0.125;
  Multi.Bindings.Add(binding);

  ZXmlItem item = Save(Multi);
  EXPECT_EQ(U16(Multi.Name), u"Drive");
  // Saving turns the group colour with no alpha into grey with alpha 0 and writes no
  // GUIGroupColor.
  EXPECT_EQ(Multi.GroupColor, ZColor(0x80, 0x80, 0x80, 0));
  // Empty bank names are not written, so only set names travel.
  EXPECT_FALSE(item.HasAttribute("BankName0"));
  EXPECT_FALSE(item.HasAttribute("BankNameCheck1"));
  EXPECT_FALSE(item.HasAttribute("GUIGroupColor"));
  ZXmlItem* parameter = item.GetExistingSubItem(ZStringT<60>("Parameter"));
  ASSERT_NE(parameter, nullptr);
  // The binding's child item carries ExtRes 1 with the bank values. The float test below shows
  // that documents without it are read as floats.
  EXPECT_EQ(parameter->GetAttribute("ExtRes", ZStringT<60>()).GetInt32(), 1);

  ZMultiParameter loaded(Plugin);
  Load(loaded, item);
  EXPECT_EQ(U16(loaded.Name), u"Drive");
  EXPECT_EQ(U16(loaded.Group), u"Main#Tone");
  EXPECT_EQ(U16(loaded.Info), u"Drives.");
  EXPECT_FALSE(loaded.Enabled.IsOn());
  EXPECT_EQ(loaded.Mode, ZMultiParameter::ModeBanks);
  EXPECT_TRUE(loaded.XYPad4Banks);
  EXPECT_DOUBLE_EQ(loaded.BankValuePower, 2);
  EXPECT_DOUBLE_EQ(loaded.XYRatioPower, 1.5);
  EXPECT_EQ(loaded.ValueMode, ZMultiParameterValueMode::Expression);
  EXPECT_EQ(U16(loaded.VMExpression), u" {x*2} ");  // expressions keep their blanks
  EXPECT_EQ(U16(loaded.VMExpressionToValue), u"x/2");
  EXPECT_TRUE(loaded.MinIsOff && loaded.MaxIsOff);
  EXPECT_DOUBLE_EQ(loaded.SwitchTime.GetEditedValue(), Multi.SwitchTime.GetEditedValue());
  EXPECT_EQ(loaded.StepCount.GetInt(), 5);
  EXPECT_DOUBLE_EQ(loaded.Speed.GetEditedValue(), Multi.Speed.GetEditedValue());
  EXPECT_DOUBLE_EQ(loaded.ValueParameter.GetParameterDefaultValue(), 0.25);
  EXPECT_DOUBLE_EQ(loaded.ValueParameter.Value.Origin, 0.5);
  EXPECT_DOUBLE_EQ(loaded.ValueParameter.GetEditedValue(), 0.75);
  EXPECT_DOUBLE_EQ(loaded.GetValue(), 0.75);
  // The loaded value is applied as well as edited.
  EXPECT_DOUBLE_EQ(loaded.AppliedValue, 0.75);
  EXPECT_EQ(loaded.EditorMode, ZMultiParameterEditorMode::Selector);
  EXPECT_TRUE(loaded.SameRow && loaded.SeparateCollapse && loaded.Collapsed && loaded.ResizableY);
  EXPECT_TRUE(loaded.FineControl && loaded.Advanced && loaded.AllowSteppedContinuous);
  EXPECT_TRUE(loaded.FunctionalWhenDisabled && loaded.ControlsMPs);
  EXPECT_FALSE(loaded.Visible.IsOn());
  EXPECT_FALSE(loaded.Resizable || loaded.ShowName || loaded.Randomizable || loaded.MachineLearning);
  EXPECT_FALSE(loaded.Storable || loaded.StorableInPresets || loaded.GenerateDoc);
  // Fine control sets the value increment to 0.000025.
  EXPECT_DOUBLE_EQ(loaded.ValueParameter.Value.Inc, 0.000025);  // fine control
  EXPECT_EQ(loaded.Color, ZColor(1, 2, 3, 4));
  EXPECT_EQ(loaded.GroupColor, ZColor(0x80, 0x80, 0x80, 0));
  EXPECT_EQ(loaded.SelectedTab, 2);
  EXPECT_EQ(loaded.PanelType, ZMultiParameterPanelType::Display2);
  EXPECT_EQ(loaded.BankCount, 6);
  EXPECT_TRUE(loaded.CyclicMode);
  ASSERT_EQ(loaded.BankNames.GetCount(), 6);
  ASSERT_EQ(loaded.BankNamesCheck.GetCount(), 6);
  EXPECT_EQ(U16(loaded.BankNames[1]), u"Low");
  EXPECT_EQ(U16(loaded.BankNamesCheck[4]), u"High");
  EXPECT_TRUE(loaded.BankNames[0].IsEmpty() && loaded.BankNamesCheck[1].IsEmpty());
  EXPECT_TRUE(loaded.ParameterRangesEnabled);
  ASSERT_EQ(loaded.Bindings.GetCount(), 1);
  EXPECT_FALSE(loaded.Bindings[0]->Interpolate);
  for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(loaded.Bindings[0]->BankValues[i], i * 0.125);

  // The mode-bound settings go back to their defaults outside their modes.
  item.SetAttribute("Mode", ZVariant(ZStringT<60>("Normal")));
  item.SetAttribute("ValueMode", ZVariant(ZStringT<60>("No such mode")));
  Load(loaded, item);
  EXPECT_FALSE(loaded.XYPad4Banks);
  EXPECT_DOUBLE_EQ(loaded.XYRatioPower, 3);
  EXPECT_EQ(loaded.BankCount, 4);
  EXPECT_EQ(loaded.ValueMode, ZMultiParameterValueMode::Percents);
  EXPECT_EQ(U16(loaded.VMExpression), u" {x*2} ");  // neither read nor cleared
}

TEST_F(MultiParameterStoreTest, AbsentKeysLoadTheirDefaults) {
  ZXmlItem item(ZStringT<60>("MultiParameter0"));
  // StepCount 0 lies below the range and loads as 1. ParameterRangesEnabled 1 is dropped because
  // this macro control has no binding.
  item.SetAttribute("StepCount", ZVariant(0));
  item.SetAttribute("ParameterRangesEnabled", ZVariant(char(1)));
  Multi.SetUndefined();
  Load(Multi, item);
  EXPECT_DOUBLE_EQ(Multi.Speed.GetEditedValue(), 0.2);  // while a reset gives 0
  EXPECT_EQ(Multi.StepCount.GetInt(), 1);               // limited to the range
  EXPECT_FALSE(Multi.ParameterRangesEnabled);           // no binding to keep ranges for
  EXPECT_TRUE(Multi.Enabled.IsOn() && Multi.Visible.IsOn());
  EXPECT_DOUBLE_EQ(Multi.GetEditedValue(), 0.5);
  EXPECT_EQ(Multi.EditorMode, ZMultiParameterEditorMode::Big);  // oldest documents: "GUISize" absent

  // With the plugin-wide same-row setting on, the same document loads with SameRow and the Normal
  // editor mode instead of Big.
  Plugin.MultiParametersSameRow = true;
  Load(Multi, item);
  EXPECT_TRUE(Multi.SameRow);
  EXPECT_EQ(Multi.EditorMode, ZMultiParameterEditorMode::Normal);
}

// Older keys map onto the current editor modes. Each case sets GUISize to 1 first, so the rule for
// a missing GUISize, which picks Big, does not decide the mode.
TEST_F(MultiParameterStoreTest, OlderEditorModeKeys) {
  struct Case {
    const char* key;
    const char* text;
    ZMultiParameterEditorMode::Enum mode;
  } cases[] = {
      {"GUIEditorMode", "XY-pad big", ZMultiParameterEditorMode::XYPad3},
      {"GUIEditorMode", "XY-pad", ZMultiParameterEditorMode::XYPad3},
      {"GUIEditorMode", "XY-pad bigger", ZMultiParameterEditorMode::XYPad3},
      {"GUIEditorMode", "XYZ-pad big", ZMultiParameterEditorMode::XYPad1},
      {"GUIEditorMode", "Slider", ZMultiParameterEditorMode::Slider},
      {"GUIEditorMode", "Knob", ZMultiParameterEditorMode::Normal},
      {"GUIEditorMode", "", ZMultiParameterEditorMode::Normal},
      {"GUICheckBoxes", "1", ZMultiParameterEditorMode::CheckBoxes},
      {"GUISize", "0", ZMultiParameterEditorMode::Normal},
  };
  for (const Case& c : cases) {
    ZXmlItem item(ZStringT<60>("MultiParameter0"));
    item.SetAttribute("GUISize", ZVariant(char(1)));
    // Keys with 'C' or 'S' at index 3 (GUICheckBoxes, GUISize) store the text's digit as a number,
    // and the others store the text itself.
    if (c.key[3] == 'C' || c.key[3] == 'S')
      item.SetAttribute(ZStringT<60>(c.key), ZVariant(char(c.text[0] - '0')));
    else
      item.SetAttribute(ZStringT<60>(c.key), ZVariant(ZStringT<60>(c.text)));
    ZXmlStore store(item, 0);
    Multi.StoreSettings(store);
    EXPECT_EQ(Multi.EditorMode, c.mode) << c.key << " " << c.text;
  }
}

TEST_F(MultiParameterStoreTest, BankValuesLoadWithinTheirRange) {
  Multi.Mode = ZMultiParameter::ModeBanks;
  ZXmlItem item = Save(Multi);
  ZXmlItem& parameter = item.GetSubItem(ZStringT<60>("Parameter"));
  parameter.SetAttribute("ParameterName", ZVariant(ZStringT<60>("")));

  // Older documents: floats without "ExtRes".
  parameter.DeleteAttribute("ExtRes");
  // Float bank values outside 0..1 are clamped on load: 1.5 becomes 1 and −1 becomes 0.
  const float floats[4] = {0.25f, 1.5f, -1.0f, 0.5f};
  parameter.SetValue(floats, sizeof floats, 0);
  Load(Multi, item);
  ASSERT_EQ(Multi.Bindings.GetCount(), 1);
  const double expected[4] = {0.25, 1.0, 0.0, 0.5};
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(Multi.Bindings[0]->BankValues[i], expected[i]) << i;

  // The next save is doubles.
  ZXmlItem again = Save(Multi);
  ZXmlItem& saved = *again.GetExistingSubItem(ZStringT<60>("Parameter"));
  double doubles[4] = {};
  // GetValue returns the number of bytes read, here those of four doubles.
  EXPECT_EQ(saved.GetValue(doubles, sizeof doubles, 0, 0), int(sizeof doubles));
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(doubles[i], expected[i]) << i;

  // A short value or one that is no number loads zeros there.
  const double shortValue[2] = {std::nan(""), 0.75};
  saved.SetValue(shortValue, sizeof shortValue, 0);
  Load(Multi, again);
  const double zeros[4] = {0, 0.75, 0, 0};
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(Multi.Bindings[0]->BankValues[i], zeros[i]) << i;
}

TEST_F(MultiParameterStoreTest, HostChangesOfRangeProxiesProcess) {
  ZRangePlugin plugin;
  ZMultiParameter& multi = *plugin.GetMultiParameters()[0];
  auto* binding = new ZMultiParameterItem(plugin);
  binding->TargetID = ZStringT<60>("A");
  binding->UpdateParameterAssociation();
  {
    ZLockerT<1> lock(multi.Lock, true, 1);
    multi.Bindings.Add(binding);
    multi.PrepareParameters();
  }
  multi.ParameterRangesEnabled = true;
  // Enabling ranges with a binding makes UpdateParameterSet create range proxies. It returns true
  // only when the set changes.
  EXPECT_TRUE(multi.UpdateParameterSet());
  ASSERT_NE(multi.RangeProxies, nullptr);
  EXPECT_FALSE(multi.UpdateParameterSet());  // kept while wanted
  multi.SetValueAndEdited(1.0);
  // The first binding's "MaxValue" through its proxy: the target follows.
  auto& proxy = multi.RangeProxies->Get(1);
  // With the value at 1.0 the target sits at MaxValue, so setting the proxy to 0.4 puts A at 0.4.
  proxy.SetParameterEdited(0.4);
  proxy.SetParameterProcessing(0.4);
  EXPECT_DOUBLE_EQ(plugin.A.GetParameterEdited(), 0.4);
  multi.ParameterRangesEnabled = false;
  // Turning ranges off removes the proxies and again reports a change.
  EXPECT_TRUE(multi.UpdateParameterSet());
  EXPECT_EQ(multi.RangeProxies, nullptr);
}

}  // namespace ZMultiParameterStoreTests
